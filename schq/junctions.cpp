// Junction dots computed from the wires and pins of a sheet, in exact fixed point, by sorting the
// points once and finding those that a wire passes through by range, so that the work stays near
// linear in the points and segments.
#include "schq/junctions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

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

bool byColumn(const Key& a, const Key& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }
bool byRow(const Key& a, const Key& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// The positions of a sorted list that are still open; a closed one is skipped for good, so that
// many segments over the same points do not visit them again.
class OpenPositions {
public:
    explicit OpenPositions(std::size_t n) : next_(n + 1) {
        std::iota(next_.begin(), next_.end(), std::size_t{0});
    }
    // The first open position from i on (the list's size when none).
    std::size_t from(std::size_t i) {
        std::size_t root = i;
        while (next_[root] != root) root = next_[root];
        while (next_[i] != root) i = std::exchange(next_[i], root);
        return root;
    }
    void close(std::size_t i) { next_[i] = i + 1; }

private:
    std::vector<std::size_t> next_;
};

}  // namespace

void JunctionFinder::addWire(const std::vector<Point>& vertices) {
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Key at = fixedOf(vertices[i]);
        entries_.push_back({at, static_cast<std::uint8_t>(i == 0 || i + 1 == n ? 1 : 2), true});
        if (i > 0) {
            const Key from = entries_[entries_.size() - 2].at;
            if (from.x != at.x || from.y != at.y) segments_.push_back({from, at});
        }
    }
}

void JunctionFinder::addPinEnd(Point end) { entries_.push_back({fixedOf(end), 1, false}); }

std::vector<Point> JunctionFinder::dots() const {
    // Every point once, by column, its counts summed (enough once they reach a dot's).
    std::vector<Entry> points = entries_;
    std::sort(points.begin(), points.end(),
              [](const Entry& a, const Entry& b) { return byColumn(a.at, b.at); });
    std::size_t n = 0;
    for (const Entry& e : points) {
        if (n > 0 && points[n - 1].at.x == e.at.x && points[n - 1].at.y == e.at.y) {
            points[n - 1].count =
                static_cast<std::uint8_t>(std::min<int>(points[n - 1].count + e.count, kDotCount));
            points[n - 1].wire = points[n - 1].wire || e.wire;
        } else {
            points[n++] = e;
        }
    }
    points.resize(n);
    std::vector<std::size_t> rows(n);  // the points by row
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    std::sort(rows.begin(), rows.end(),
              [&](std::size_t a, std::size_t b) { return byRow(points[a].at, points[b].at); });
    std::vector<std::size_t> rowOf(n);
    for (std::size_t r = 0; r < n; ++r) rowOf[rows[r]] = r;

    // A point that has its dot needs no more looking at.
    OpenPositions openColumns(n), openRows(n);
    auto settle = [&](std::size_t i) {
        openColumns.close(i);
        openRows.close(rowOf[i]);
    };
    auto dotted = [](const Entry& e) { return e.count >= kDotCount && e.wire; };
    for (std::size_t i = 0; i < n; ++i)
        if (dotted(points[i])) settle(i);
    // A wire passing through a counted point adds 2 to its count, which is then at least 3.
    auto passThrough = [&](std::size_t i) {
        points[i].count = kDotCount;
        points[i].wire = true;
        settle(i);
    };
    auto columnAt = [&](Key k) {
        return static_cast<std::size_t>(
            std::lower_bound(points.begin(), points.end(), k,
                             [](const Entry& e, const Key& key) { return byColumn(e.at, key); }) -
            points.begin());
    };
    auto rowAt = [&](Key k) {
        return static_cast<std::size_t>(
            std::lower_bound(rows.begin(), rows.end(), k,
                             [&](std::size_t i, const Key& key) { return byRow(points[i].at, key); }) -
            rows.begin());
    };
    std::size_t slantChecks = std::max(kMinSlantChecks, n * kSlantChecksPerPoint);
    for (const Segment& s : segments_) {
        const std::int64_t x0 = std::min(s.a.x, s.b.x), x1 = std::max(s.a.x, s.b.x);
        const std::int64_t y0 = std::min(s.a.y, s.b.y), y1 = std::max(s.a.y, s.b.y);
        if (x0 == x1) {
            const std::size_t end = columnAt({x0, y1});
            for (std::size_t i = openColumns.from(columnAt({x0, y0 + 1})); i < end;
                 i = openColumns.from(i + 1))
                passThrough(i);
        } else if (y0 == y1) {
            const std::size_t end = rowAt({x1, y0});
            for (std::size_t r = openRows.from(rowAt({x0 + 1, y0})); r < end; r = openRows.from(r + 1))
                passThrough(rows[r]);
        } else {
            // On the segment exactly when a whole number of its smallest steps away from its start.
            const std::int64_t dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
            const std::int64_t g = std::gcd(dx, dy);
            const std::int64_t stepX = dx / g, stepY = dy / g;
            const std::size_t end = columnAt({x1, std::numeric_limits<std::int64_t>::min()});
            const std::size_t begin = columnAt({x0 + 1, std::numeric_limits<std::int64_t>::min()});
            for (std::size_t i = openColumns.from(begin); i < end && slantChecks > 0;
                 i = openColumns.from(i + 1)) {
                --slantChecks;
                const std::int64_t ox = points[i].at.x - s.a.x;
                if (ox % stepX == 0 && points[i].at.y - s.a.y == ox / stepX * stepY) passThrough(i);
            }
        }
    }
    std::vector<Point> dots;
    for (const Entry& e : points)
        if (dotted(e))
            dots.push_back(
                {static_cast<double>(e.at.x) / kFixedUnits, static_cast<double>(e.at.y) / kFixedUnits});
    return dots;
}

}  // namespace schq
