// The geometric records of a sheet: polylines, polygons, wires, buses and bus entries, ellipses,
// arcs, lines and rectangles.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "schq/sheet_builder.h"

namespace schq {
namespace {

constexpr std::uint32_t kDefaultArea = 0xFFB0F5FC;
// A bus is drawn visibly wider than the wires that it gathers: 3 units at the width of a thin wire.
constexpr double kBusWidening = 2;

// Solid, and not see-through: a transparent shape shows what lies beneath it.
bool isFilled(const RecordView& record) {
    return isTrue(record, "ISSOLID") && !isTrue(record, "TRANSPARENT");
}

constexpr std::string_view kArcs[] = {
    "AREACOLOR",       "COLOR",       "ENDANGLE",        "ENDANGLE_FRAC",        "ISSOLID",
    "LINEWIDTH",       "LOCATION.X",  "LOCATION.X_FRAC", "LOCATION.Y",           "LOCATION.Y_FRAC",
    "RADIUS",          "RADIUS_FRAC", "SECONDARYRADIUS", "SECONDARYRADIUS_FRAC", "STARTANGLE",
    "STARTANGLE_FRAC", "TRANSPARENT",
};
constexpr std::string_view kCornered[] = {
    "AREACOLOR",     "COLOR",           "CORNER.X",    "CORNER.X_FRAC", "CORNER.Y",
    "CORNER.Y_FRAC", "ISSOLID",         "LINEWIDTH",   "LOCATION.X",    "LOCATION.X_FRAC",
    "LOCATION.Y",    "LOCATION.Y_FRAC", "TRANSPARENT",
};
constexpr std::string_view kVertexLists[] = {"AREACOLOR", "COLOR",         "ISSOLID",
                                             "LINEWIDTH", "LOCATIONCOUNT", "TRANSPARENT"};
static_assert(std::is_sorted(std::begin(kArcs), std::end(kArcs)));
static_assert(std::is_sorted(std::begin(kCornered), std::end(kCornered)));
static_assert(std::is_sorted(std::begin(kVertexLists), std::end(kVertexLists)));

}  // namespace

const std::span<const std::string_view> kArcKeys = kArcs;
const std::span<const std::string_view> kCorneredKeys = kCornered;
const std::span<const std::string_view> kVertexListKeys = kVertexLists;

namespace {

// The values of one vertex's keys as written, by VertexField::Part; without data for a key missing.
using VertexText = std::array<std::string_view, 4>;

// A vertex as a sheet point, each coordinate read as getDouble reads a key and its "_FRAC" companion.
Point pointOf(const VertexText& v, double sheetHeight) {
    const auto held = [](std::string_view s) { return s.data() ? std::optional(s) : std::nullopt; };
    const auto coordinate = [&](VertexField::Part value, VertexField::Part fraction) {
        return realWithFraction(held(v[value]), held(v[fraction]), 0.0);
    };
    return {coordinate(VertexField::kX, VertexField::kXFraction),
            sheetHeight - coordinate(VertexField::kY, VertexField::kYFraction)};
}

// Vertex k (from 1) of a record as a sheet point, from the vertex fields that its view holds apart
// (the last of a key winning) or else from its keys X<k>, Y<k>.
Point vertexOf(const RecordView& record, int k, double sheetHeight) {
    if (record.hasVertexFields()) {
        VertexText v{};
        for (const VertexField& field : record.vertexFields())
            if (field.number == k) v[field.part] = field.value;
        return pointOf(v, sheetHeight);
    }
    char xKey[16] = "X";
    char yKey[16] = "Y";
    char* end = std::to_chars(xKey + 1, xKey + sizeof xKey - 1, k).ptr;
    std::copy(xKey + 1, end, yKey + 1);
    const auto length = static_cast<std::size_t>(end - xKey);
    return {getDouble(record, {xKey, length}, 0.0), sheetHeight - getDouble(record, {yKey, length}, 0.0)};
}

}  // namespace

std::vector<Point> readVertices(const RecordView& record, double sheetHeight) {
    const int n = std::clamp(getInt(record, "LOCATIONCOUNT", 0), 0, kMaxVertices);
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(n));
    if (record.hasVertexFields()) {
        // All vertices in one pass over the fields, in field order, so that the last of a key wins.
        std::vector<VertexText> vertices(static_cast<std::size_t>(n));
        for (const VertexField& field : record.vertexFields())
            if (field.number <= n) vertices[field.number - 1u][field.part] = field.value;
        for (const VertexText& v : vertices) points.push_back(pointOf(v, sheetHeight));
        return points;
    }
    for (int k = 1; k <= n; ++k) points.push_back(vertexOf(record, k, sheetHeight));
    return points;
}

void addVertexEnds(const RecordView& record, double sheetHeight, std::vector<FixedPoint>& ends) {
    const int n = std::clamp(getInt(record, "LOCATIONCOUNT", 0), 0, kMaxVertices);
    if (n < 2) return;
    for (const int k : {1, n}) ends.push_back(fixedOf(vertexOf(record, k, sheetHeight)));
}

const std::vector<Point>& ArcTurns::of(double startAngle, double sweepAngle, int n) {
    const auto startBits = std::bit_cast<std::uint64_t>(startAngle);
    const auto sweepBits = std::bit_cast<std::uint64_t>(sweepAngle);
    if (turns.empty() || startBits != start || sweepBits != sweep || n != segments) {
        start = startBits;
        sweep = sweepBits;
        segments = n;
        turns.clear();
        for (int i = 0; i <= n; ++i) {
            const double a = (i * sweepAngle / n + startAngle) * std::numbers::pi / 180.0;
            turns.push_back({std::cos(a), std::sin(a)});
        }
    }
    return turns;
}

void SheetBuilder::addArc(const RecordView& record, bool ellipse, std::uint32_t stroke, double strokeWidth) {
    const Point c = location(record);
    const double rx = getDouble(record, "RADIUS", 0.0);
    double ry = getDouble(record, "SECONDARYRADIUS", rx);
    if (ry == 0) ry = rx;
    if (rx <= 0 || ry <= 0) return;
    const double start = getDouble(record, "STARTANGLE", 0.0);
    const double end = getDouble(record, "ENDANGLE", 360.0);
    const double sweep = std::fmod(end - start + 360000.0, 360.0);
    if (std::fabs(end - start) >= 359.99 || sweep < 0.0001) {
        const std::uint32_t fill =
            ellipse && isFilled(record) ? getColour(record, "AREACOLOR", kDefaultArea) : kNoFill;
        addEllipse(c, rx, ry, stroke, fill, Graphics, strokeWidth);
        return;
    }
    // Flattened at one point per 5 degrees of sweep, at least 4 and at most 144 segments.
    const int n = static_cast<int>(std::clamp(std::ceil(sweep / 5.0), 4.0, 144.0));
    const std::vector<Point>& turns = arcTurns.of(start, sweep, n);
    std::vector<Point> points;
    points.reserve(turns.size());
    for (const Point& t : turns) points.push_back({c.x + t.x * rx, c.y - t.y * ry});
    addPath(Polyline, std::move(points), Graphics, stroke, strokeWidth, kNoFill);
}

void SheetBuilder::addGraphic(const RecordView& record, int type, std::uint32_t defaultColour) {
    const std::uint32_t stroke = getColour(record, "COLOR", defaultColour);
    const double width = strokeWidthOf(record);
    switch (type) {
        case kPolylineRecord:
            addPath(Polyline, readVertices(record, sheetHeight), Graphics, stroke, width, kNoFill);
            return;
        case kPolygonRecord: {
            const std::uint32_t fill = isFilled(record) ? getColour(record, "AREACOLOR", stroke) : kNoFill;
            addPath(Polygon, readVertices(record, sheetHeight), Graphics, stroke, width, fill);
            return;
        }
        case kWireRecord:
            addPath(Polyline, readVertices(record, sheetHeight), Wires, stroke, width, kNoFill);
            return;
        case kEllipseRecord:
        case kEllipticalArcRecord:
        case kArcRecord: addArc(record, type == kEllipseRecord, stroke, width); return;
        case kLineRecord: addLine(location(record), corner(record), Graphics, stroke, width); return;
        case kRectangleRecord: {
            const std::uint32_t fill =
                isFilled(record) ? getColour(record, "AREACOLOR", kDefaultArea) : kNoFill;
            addPath(Rectangle, {location(record), corner(record)}, Graphics, stroke, width, fill);
            return;
        }
        default: return;
    }
}

void SheetBuilder::addBus(const RecordView& record) {
    // Widths 0 and 1 both draw as the thinnest bus.
    const double width = borderWidth(getInt(record, "LINEWIDTH", 0), 1) + kBusWidening;
    addPath(Polyline, readVertices(record, sheetHeight), Wires, getColour(record, "COLOR", kBlack), width,
            kNoFill);
}

void SheetBuilder::addBusEntry(const RecordView& record) {
    addLine(location(record), corner(record), Wires, getColour(record, "COLOR", kBlack),
            borderWidth(getInt(record, "LINEWIDTH", 0), 1));
}

}  // namespace schq
