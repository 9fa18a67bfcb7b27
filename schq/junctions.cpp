// Junction dots computed from the wires and pins of a sheet, in exact fixed point: the points are
// sorted once by column and once by row, and walked side by side with the sorted segments of each
// axis, so that the work stays near linear in the points and segments.
#include "schq/junctions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace schq {
namespace {

using Key = JunctionFinder::Key;

// A point counted this high with a wire among its connections takes a dot.
constexpr std::uint8_t kDotCount = 3;
// Points tested against slanted segments, which are found by a scan of their x range: at most this
// many per point of the sheet, and a floor for small sheets. Past it slanted wires pass through
// nothing (real sheets draw their wires square).
constexpr std::size_t kSlantChecksPerPoint = 16;
constexpr std::size_t kMinSlantChecks = 65536;

// A segment along an axis: `at` is the coordinate that it keeps, from and to (from < to) the span of
// the other, and the points strictly inside the span are those it passes through.
struct Span {
    std::int64_t at;
    std::int64_t from;
    std::int64_t to;
    bool operator<(const Span& other) const { return at != other.at ? at < other.at : from < other.from; }
};

// The spans sorted, each run of overlapping spans of one line joined: what they pass through is
// then a set of disjoint open intervals in the same order as the points.
std::vector<Span> joined(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    std::size_t n = 0;
    for (const Span& s : spans) {
        if (n > 0 && spans[n - 1].at == s.at && s.from < spans[n - 1].to)
            spans[n - 1].to = std::max(spans[n - 1].to, s.to);
        else
            spans[n++] = s;
    }
    spans.resize(n);
    return spans;
}

// Calls inside(i) for every point i of `keys` (sorted by line and place along it, as `line` and
// `along` read them) that lies strictly inside one of the joined spans, walking both lists once.
template <typename Line, typename Along, typename Inside>
void passThrough(const std::vector<Key>& keys, const std::vector<Span>& spans, Line line, Along along,
                 Inside inside) {
    std::size_t i = 0;
    for (const Span& s : spans) {
        while (i < keys.size() &&
               (line(keys[i]) < s.at || (line(keys[i]) == s.at && along(keys[i]) <= s.from)))
            ++i;
        for (; i < keys.size() && line(keys[i]) == s.at && along(keys[i]) < s.to; ++i) inside(i);
    }
}

}  // namespace

void JunctionFinder::addWire(const std::vector<Point>& vertices) {
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Key at = fixedOf(vertices[i]);
        entries_.push_back({at, static_cast<std::uint8_t>(i == 0 || i + 1 == n ? 1 : 2), true});
        if (i > 0) {
            const Key from = entries_[entries_.size() - 2].at;
            if (from != at) segments_.push_back({from, at});
        }
    }
}

void JunctionFinder::addPinEnd(Point end) { entries_.push_back({fixedOf(end), 1, false}); }

std::vector<Point> JunctionFinder::dots() const {
    // Every point once, by column (keys order by x, then y), its counts summed (enough once they
    // reach a dot's).
    std::vector<Entry> points = entries_;
    std::sort(points.begin(), points.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    std::size_t n = 0;
    for (const Entry& e : points) {
        if (n > 0 && points[n - 1].at == e.at) {
            points[n - 1].count =
                static_cast<std::uint8_t>(std::min<int>(points[n - 1].count + e.count, kDotCount));
            points[n - 1].wire = points[n - 1].wire || e.wire;
        } else {
            points[n++] = e;
        }
    }
    points.resize(n);
    // A wire passing through a counted point adds 2 to its count, which is then at least 3.
    auto passed = [&points](std::size_t i) {
        points[i].count = kDotCount;
        points[i].wire = true;
    };

    // Upright and level segments, by the line they lie on; slanted ones apart.
    std::vector<Span> upright, level;
    std::vector<Segment> slanted;
    for (const Segment& s : segments_) {
        if (s.a.x == s.b.x)
            upright.push_back({s.a.x, std::min(s.a.y, s.b.y), std::max(s.a.y, s.b.y)});
        else if (s.a.y == s.b.y)
            level.push_back({s.a.y, std::min(s.a.x, s.b.x), std::max(s.a.x, s.b.x)});
        else
            slanted.push_back(s);
    }
    std::vector<Key> columns(n);
    for (std::size_t i = 0; i < n; ++i) columns[i] = points[i].at;
    passThrough(
        columns, joined(std::move(upright)), [](const Key& k) { return k.x; },
        [](const Key& k) { return k.y; }, passed);
    // The same by row: the points' keys turned (y, x) with their places, sorted.
    std::vector<std::pair<Key, std::size_t>> byRows(n);
    for (std::size_t i = 0; i < n; ++i) byRows[i] = {{points[i].at.y, points[i].at.x}, i};
    std::sort(byRows.begin(), byRows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Key> rows(n);
    for (std::size_t r = 0; r < n; ++r) rows[r] = byRows[r].first;
    passThrough(
        rows, joined(std::move(level)), [](const Key& k) { return k.x; }, [](const Key& k) { return k.y; },
        [&](std::size_t r) { passed(byRows[r].second); });

    // A slanted segment tests the points of its x range: on it exactly when a whole number of its
    // smallest steps away from its start.
    std::size_t slantChecks = std::max(kMinSlantChecks, n * kSlantChecksPerPoint);
    for (const Segment& s : slanted) {
        const std::int64_t x0 = std::min(s.a.x, s.b.x), x1 = std::max(s.a.x, s.b.x);
        const std::int64_t dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        const std::int64_t g = std::gcd(dx, dy);
        const std::int64_t stepX = dx / g, stepY = dy / g;
        auto first = std::lower_bound(columns.begin(), columns.end(),
                                      Key{x0 + 1, std::numeric_limits<std::int64_t>::min()});
        for (auto it = first; it != columns.end() && it->x < x1 && slantChecks > 0; ++it, --slantChecks) {
            const std::int64_t ox = it->x - s.a.x;
            if (ox % stepX == 0 && it->y - s.a.y == ox / stepX * stepY)
                passed(static_cast<std::size_t>(it - columns.begin()));
        }
    }

    std::vector<Point> dots;
    for (const Entry& e : points)
        if (e.count >= kDotCount && e.wire)
            dots.push_back(
                {static_cast<double>(e.at.x) / kFixedUnits, static_cast<double>(e.at.y) / kFixedUnits});
    return dots;
}

}  // namespace schq
