// Builders that turn single keyword lists of a P-CAD text schematic ("line",
// "triplePointArc", "arc", "poly", "bus", "pin", "text", "pt") into primitives of a page: read
// into a drawing in the lists' own coordinates, then placed. Lists that lack what a builder
// needs are dropped without a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pcad/page.h"
#include "pcad/sexpr.h"

namespace pcad {

// A point of the sheet (y up).
using AsciiPoint = common::Point;

// Where a symbol instance sits on the sheet; all zero is the identity.
struct Placement {
    double x = 0;
    double y = 0;
    double rotation = 0;  // degrees, counter-clockwise (y up)
    std::uint8_t mirrored = 0;

    // Sheet point of a symbol-local point: mirror x, then rotate, then move.
    AsciiPoint apply(AsciiPoint p) const;
};

// The font of a text style: the height of its glyphs, and the height of the cell in which
// P-CAD sets a line of them, which its texts' boxes have.
struct StyleFont {
    float height = 0;
    float cellHeight = 0;
};

// The cell of a font this high: 1.32 times its height for a stroke font, 1.19 times for a
// TrueType font.
float cellHeightOf(float fontHeight, bool trueType);

// Text-style name to its font.
using StyleTable = std::unordered_map<std::string, StyleFont>;

// The point of the node's first "pt" list; (0, 0) without one. A missing or
// unconvertible coordinate is 0.
AsciiPoint readPt(const SExpr& node);

// A text as its list states it, in the list's own coordinates: everything that does not
// depend on where it is placed, its extent measured already.
struct LocalText {
    AsciiPoint at;
    std::string text;  // line feeds part its lines
    float height = 0;
    double rotation = 0;  // its own, degrees
    bool flipped = false;
    std::uint8_t justify = 0;
    std::uint8_t itemClass = 0;
    double extentWidth = 0, extentHeight = 0;
};

// What the builders read from lists, in the lists' own coordinates and in their order: read
// once for a symbol definition and placed at each of its instances, so that its numbers are
// read and its texts measured once. A placed copy is exactly what building straight onto the
// page with that placement gives.
struct LocalDrawing {
    struct Segment {
        AsciiPoint a, b;
        float width = 0;
        std::uint8_t itemClass = 0;
    };
    struct Dot {
        AsciiPoint at;
        float diameter = 0;
        std::uint8_t itemClass = 0;
    };
    std::vector<Segment> segments;
    std::vector<Dot> dots;
    std::vector<LocalText> texts;

    void clear() {
        segments.clear();
        dots.clear();
        texts.clear();
    }
};

// Appends the drawing's primitives to the page, placed. Items whose placed points are not
// finite are left out. A text flipped on its own or by the placement (not both) is its box
// mirrored left to right in the symbol: its own rotation turns the other way and its
// justification is mirrored, before `rotationOffset` (an instance's rotation) is added; one
// turned to 180 degrees is then drawn upright in the same box.
void placeDrawing(Page& page, const LocalDrawing& drawing, const Placement& placement, double rotationOffset);

// The builders' own sizes (default widths, dot and text sizes, pin length) are millimetres;
// `sizeScale` turns them into the file's unit (1 / 0.0254 in a mil file). Each reads one list
// into a drawing; lists that lack what it needs add nothing.

// A line between the first two points of a "line" list.
void readLine(LocalDrawing& out, const SExpr& node, std::uint8_t itemClass, double sizeScale);

// The arc of a "triplePointArc" list as line segments, or a dot when its last two points
// coincide. The first point is the centre when the other two lie at the same distance from it
// (within 1 %); otherwise the arc runs through the three points.
void readArc(LocalDrawing& out, const SExpr& node, std::uint8_t itemClass, double sizeScale);

// The arc of an "arc" list (centre point, "radius", "startAngle" and "sweepAngle" in degrees)
// as line segments.
void readAngleArc(LocalDrawing& out, const SExpr& node, std::uint8_t itemClass, double sizeScale);

// The closed outline through the points of a "poly" list.
void readPoly(LocalDrawing& out, const SExpr& node, std::uint8_t itemClass, double sizeScale);

// The segments between consecutive points of a "bus" list, not closed: buses, 30 mil
// (0.762 mm) wide.
void readBus(LocalDrawing& out, const SExpr& node, double sizeScale);

// The stroke of a "pin" list: from its point, "pinLength" long (300 mil when absent), along
// its own "rotation"; symbol graphics.
void readPinLine(LocalDrawing& out, const SExpr& pin, double sizeScale);

// The text of a "text" list; fields, pins and attributes pass their string as `textOverride`,
// the rest of the list still positions and shapes it. A text without a usable extent is
// measured: a cell of its style high per line, as wide as its longest line draws at that
// height.
void readText(LocalDrawing& out, const SExpr& node, std::uint8_t itemClass, const StyleTable& styles,
              const std::optional<std::string>& textOverride, double sizeScale);

// One list read and placed straight onto a page.
void addLine(Page& page, const SExpr& node, std::uint8_t itemClass, const Placement& placement,
             double sizeScale = 1);
void addArc(Page& page, const SExpr& node, std::uint8_t itemClass, const Placement& placement,
            double sizeScale = 1);
void addText(Page& page, const SExpr& node, std::uint8_t itemClass, const StyleTable& styles,
             const Placement& placement, double rotationOffset,
             const std::optional<std::string>& textOverride, double sizeScale = 1);

namespace detail {
// Double to float as IEEE rounding does it, without the undefined cast of values
// beyond the float range: those become infinities.
float toFloat(double v);
}  // namespace detail

}  // namespace pcad
