// What every record builder shares: the four primitive makers, each checking its geometry, and the
// reading of a record's points, stroke width and font size.
#include "schq/sheet_builder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "common/utf8.h"

namespace schq {
namespace {

// Any point with a coordinate of this magnitude or more is refused by isUsablePoint, so every
// primitive maker drops it.
constexpr double kPointLimit = 10000000.0;
constexpr double kMaxRadius = 100000.0;
// Texts longer than this many bytes are dropped whole by placeText, not cut short.
constexpr std::size_t kMaxTextBytes = 10000;
// sizeOfFont clamps every scaled sheet font size into this range, so it never returns 0.
constexpr double kMinFontSize = 4;
constexpr double kMaxFontSize = 100;
// A sheet font's size (SIZEn) in points to the size drawn, in sheet units.
constexpr double kFontScale = 0.9;

// Kept in key order, as the static_assert below checks, so kLocationKeys can serve as a sorted key
// list.
constexpr std::string_view kLocation[] = {"LOCATION.X", "LOCATION.X_FRAC", "LOCATION.Y", "LOCATION.Y_FRAC"};
static_assert(std::is_sorted(std::begin(kLocation), std::end(kLocation)));

}  // namespace

const std::span<const std::string_view> kLocationKeys = kLocation;

// An absent, unparsable or unknown LINEWIDTH, including 0, falls to the hairline.
double strokeWidthOf(const RecordView& record) {
    switch (getInt(record, "LINEWIDTH", 0)) {
        case 1: return 0.95;
        case 2: return 1.7;
        case 3: return 3.0;
        default: return kHairline;
    }
}

double borderWidth(int value, double otherwise) {
    switch (value) {
        case 1: return 1;
        case 2: return 3;
        case 3: return 5;
        default: return otherwise;
    }
}

// Only the exact value "T" counts; an absent key gives an empty optional, which compares unequal.
bool isTrue(const RecordView& record, std::string_view key) { return record.find(key) == "T"; }

// std::isfinite refuses NaN and infinities, which the magnitude test alone would let through as
// NaN.
bool isUsablePoint(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < kPointLimit &&
           std::fabs(p.y) < kPointLimit;
}

// The record's Y is flipped against sheetHeight: with sheetHeight 1000 and CORNER.Y 200, the
// point's y is 800.
Point SheetBuilder::corner(const RecordView& record) const {
    return {getDouble(record, "CORNER.X", 0.0), sheetHeight - getDouble(record, "CORNER.Y", 0.0)};
}

Point SheetBuilder::location(const RecordView& record) const {
    return {getDouble(record, "LOCATION.X", 0.0), sheetHeight - getDouble(record, "LOCATION.Y", 0.0)};
}

// An unusable end drops the line silently. The box is padded by the stroke width plus 1: from
// (0,0) to (10,5) at width 1 it spans -2..12 by -2..7.
void SheetBuilder::addLine(Point a, Point b, Layer layer, std::uint32_t stroke, double strokeWidth) {
    if (!isUsablePoint(a) || !isUsablePoint(b)) return;
    Primitive p;
    p.kind = Line;
    p.layer = layer;
    const double margin = strokeWidth + 1;
    p.minX = std::min(a.x, b.x) - margin;
    p.minY = std::min(a.y, b.y) - margin;
    p.maxX = std::max(a.x, b.x) + margin;
    p.maxY = std::max(a.y, b.y) + margin;
    p.points = {a, b};
    p.stroke = stroke;
    p.strokeWidth = strokeWidth;
    out.push_back(std::move(p));
}

// Fewer than two points, or a single unusable one, drops the whole path rather than the bad point
// alone.
void SheetBuilder::addPath(PrimitiveKind kind, std::vector<Point> points, Layer layer, std::uint32_t stroke,
                           double strokeWidth, std::uint32_t fill) {
    if (points.size() < 2) return;
    double minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
    for (const Point& q : points) {
        if (!isUsablePoint(q)) return;
        minX = std::min(minX, q.x);
        minY = std::min(minY, q.y);
        maxX = std::max(maxX, q.x);
        maxY = std::max(maxY, q.y);
    }
    Primitive p;
    p.kind = kind;
    p.layer = layer;
    const double margin = strokeWidth + 1;
    p.minX = minX - margin;
    p.minY = minY - margin;
    p.maxX = maxX + margin;
    p.maxY = maxY + margin;
    p.points = std::move(points);
    p.stroke = stroke;
    p.strokeWidth = strokeWidth;
    p.fill = fill;
    out.push_back(std::move(p));
}

void SheetBuilder::addEllipse(Point centre, double rx, double ry, std::uint32_t stroke, std::uint32_t fill,
                              Layer layer, double strokeWidth) {
    // The negated tests also refuse NaN radii.
    if (!(rx > 0 && rx <= kMaxRadius) || !(ry > 0 && ry <= kMaxRadius) || !isUsablePoint(centre)) return;
    Primitive p;
    // Equal radii make a Circle; the other fields are filled the same either way.
    p.kind = rx == ry ? Circle : Ellipse;
    p.layer = layer;
    p.x = centre.x;
    p.y = centre.y;
    p.rx = rx;
    p.ry = ry;
    p.stroke = stroke;
    p.fill = fill;
    p.strokeWidth = strokeWidth;
    const double margin = strokeWidth + 1;
    p.minX = centre.x - rx - margin;
    p.minY = centre.y - ry - margin;
    p.maxX = centre.x + rx + margin;
    p.maxY = centre.y + ry + margin;
    out.push_back(std::move(p));
}

void SheetBuilder::addText(Point at, std::string text, Layer layer, std::uint32_t colour, double fontSize,
                           TextAnchor anchor, double rotation, double dy) {
    // A lone "*" or a text starting with "=" is not drawn; callers that must show such texts call
    // placeText directly.
    if (text == "*" || text.starts_with('=')) return;
    placeText(at, std::move(text), layer, colour, fontSize, anchor, rotation, dy);
}

void SheetBuilder::placeText(Point at, std::string text, Layer layer, std::uint32_t colour, double fontSize,
                             TextAnchor anchor, double rotation, double dy, bool plain) {
    if (text.empty() || text.size() > kMaxTextBytes || !isUsablePoint(at)) return;
    OverbarText markup;
    // Overbar markup is stripped only when the text holds a backslash and plain is false; a text
    // that strips to nothing is dropped.
    if (!plain && text.find('\\') != std::string::npos) {
        markup = stripOverbars(text);
        if (markup.text.empty()) return;
        text = std::move(markup.text);
    }
    // The extent is estimated from the code-point count; no font metrics are needed.
    const double n = static_cast<double>(common::codePoints(text));
    // For font size 10 and four code points the width is 38, the height 16; an End anchor then
    // shifts the box left by 38.
    const double w = std::min(std::max(0.95 * fontSize * n, fontSize), 20000.0);
    const double h = 1.6 * fontSize;
    const double shift = anchor == End ? -w : anchor == Middle ? -w / 2 : 0.0;

    Primitive p;
    p.kind = Text;
    p.layer = layer;
    p.x = at.x;
    p.y = at.y;
    p.stroke = colour;
    p.text = std::move(text);
    p.fontSize = fontSize;
    p.rotation = rotation;
    p.anchor = anchor;
    p.dy = dy;
    // A remainder above 45 degrees, as for 90, takes a box with width and height swapped, spread
    // on both sides of the anchor point since the text may run either way.
    if (std::fmod(std::fabs(rotation), 180.0) > 45) {
        p.minX = at.x - h - 3;
        p.minY = at.y - w - 3;
        p.maxX = at.x + h + 3;
        p.maxY = at.y + w + 3;
    } else {
        p.minX = at.x + shift - 3;
        p.minY = at.y - h - 3;
        p.maxX = at.x + shift + w + 3;
        p.maxY = at.y + h + 3;
    }
    out.push_back(std::move(p));
    // The overbars are attached to the primitive just pushed, so this must follow push_back.
    addOverbars(out.back(), markup);
}

double SheetBuilder::fontSizeOf(const RecordView& record) const {
    return sizeOfFont(getInt(record, "FONTID", 1));
}

// Font ids inside fontSizes_ are cached, with 0 meaning not yet computed; ids outside are read
// from the sheet each call. A missing SIZEn gives 10, so 9 after scaling; SIZE1 of 20 gives 18.
double SheetBuilder::sizeOfFont(int fontId) const {
    const bool kept = fontId >= 0 && fontId < static_cast<int>(fontSizes_.size());
    if (kept && fontSizes_[static_cast<std::size_t>(fontId)] != 0)
        return fontSizes_[static_cast<std::size_t>(fontId)];
    const int sheetSize = getInt(sheet, "SIZE" + std::to_string(fontId), 10);
    const double size = std::clamp(sheetSize * kFontScale, kMinFontSize, kMaxFontSize);
    if (kept) fontSizes_[static_cast<std::size_t>(fontId)] = size;
    return size;
}

// The cache works because sizeOfFont never yields 0, the clamp's floor being 4.
double SheetBuilder::systemFontSize() {
    if (systemFontSize_ == 0) systemFontSize_ = sizeOfFont(getInt(sheet, "SYSTEMFONT", 1));
    return systemFontSize_;
}

}  // namespace schq
