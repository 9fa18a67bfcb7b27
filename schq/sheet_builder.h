// Turns the records of a SchDoc sheet into drawing primitives. Used by the reader for the length
// of one read; every maker checks the geometry and appends at most one primitive. The makers and
// readings that all records share are in sheet_builder.cpp, the records of each kind in a file of
// their own (graphics, pins_texts, power_ports, text_frames, ports, sheet_symbols).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schq/document.h"
#include "schq/fixed_point.h"
#include "schq/overbars.h"
#include "schq/records.h"

namespace schq {

// The "RECORD" values that the reader counts or draws.
enum RecordType : std::int32_t {
    kComponentRecord = 1,
    kPinRecord = 2,
    kLabelRecord = 4,
    kPolylineRecord = 6,
    kPolygonRecord = 7,
    kEllipseRecord = 8,
    kEllipticalArcRecord = 11,
    kArcRecord = 12,
    kLineRecord = 13,
    kRectangleRecord = 14,
    kSheetSymbolRecord = 15,
    kSheetEntryRecord = 16,
    kPowerPortRecord = 17,
    kPortRecord = 18,
    kNetLabelRecord = 25,
    kBusRecord = 26,
    kWireRecord = 27,
    kTextFrameRecord = 28,
    kJunctionRecord = 29,
    kSheetRecord = 31,
    kSheetNameRecord = 32,
    kSheetFileNameRecord = 33,
    kDesignatorRecord = 34,
    kBusEntryRecord = 37,
    kParameterRecord = 41,
    kNoteRecord = 209,
};

// The records drawn as text, one primitive per line.
constexpr bool isTextRecord(std::int32_t type) {
    return type == kLabelRecord || type == kNetLabelRecord || type == kTextFrameRecord ||
           type == kSheetNameRecord || type == kSheetFileNameRecord || type == kDesignatorRecord ||
           type == kParameterRecord;
}

// The records drawn as geometry by addGraphic.
constexpr bool isGraphicRecord(std::int32_t type) {
    return type == kPolylineRecord || type == kPolygonRecord || type == kEllipseRecord ||
           type == kEllipticalArcRecord || type == kArcRecord || type == kLineRecord ||
           type == kRectangleRecord || type == kWireRecord;
}

// "PINCONGLOMERATE": the pin's direction in the low two bits, and whether its name and its number
// are shown.
constexpr int kPinDirectionMask = 3;
constexpr int kPinShowsName = 8;
constexpr int kPinShowsNumber = 16;
// "PINCONGLOMERATE" bit of a hidden pin, which draws nothing.
constexpr int kPinHidden = 4;

constexpr std::uint32_t kNoFill = 0x00FFFFFF;
constexpr int kMaxTextLines = 30;
// The lines of a text, in font sizes apart.
constexpr double kLineSpacing = 1.18;
// Text dy (in font heights) that brings the anchor to about the middle and the top of the letters.
constexpr double kMiddleDy = 0.32;
constexpr double kTopDy = 0.72;
// The height of the face's capitals, in font heights.
constexpr double kCapHeight = 0.716;
// dy that centres a text's capitals on its anchor point.
constexpr double kCapitalsMiddleDy = kCapHeight / 2;
constexpr double kMaxPinLength = 10000.0;
// One unit in each of the four directions that a pin's or a power port's orientation names, on the
// sheet (y grows downwards): right, up, left, down.
inline constexpr Point kDirectionSteps[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
// The colour of a text or power port whose "COLOR" is left out: the format leaves zero values out.
constexpr std::uint32_t kBlack = 0xFF000000;
// "TEXTMARGIN" of a text frame and of a note when it is left out.
constexpr double kFrameMargin = 2;
constexpr double kNoteMargin = 5;
// The stroke of a bar over marked characters.
constexpr double kOverbarWidth = 1;

// A symbol point (a, b) lies at p + a·f + b·s: a along the symbol's direction f, b across it.
struct AxisFrame {
    Point p;
    Point f;
    Point s;
    // Across is f turned a quarter.
    static AxisFrame along(Point p, Point f) { return {p, f, {f.y, -f.x}}; }
    Point at(double a, double b) const { return {p.x + a * f.x + b * s.x, p.y + a * f.y + b * s.y}; }
};

// "IOTYPE" of a port and of a sheet entry.
enum IoType { kIoUnspecified = 0, kIoOutput = 1, kIoInput = 2, kIoBidirectional = 3 };

// Which ends of a block along an axis are pointed: the one at a = 0 and the one at its length.
struct PointedEnds {
    bool atStart = false;
    bool atEnd = false;
};
// The outline of a block from a = 0 to `length`, b within ±halfHeight, whose pointed ends have
// their tip on the axis and their shoulders `tip` in from the end.
std::vector<Point> pointedBlock(const AxisFrame& frame, double length, double halfHeight, double tip,
                                PointedEnds ends);

// Every key that drawing a record of a kind reads, each list in byte order: the reader parses no
// other field of those records. A key read with getDouble comes with its "_FRAC" companion.
extern const std::span<const std::string_view> kPortKeys;
extern const std::span<const std::string_view> kSheetSymbolKeys;
extern const std::span<const std::string_view> kSheetEntryKeys;
extern const std::span<const std::string_view> kTextKeys;       // addTextRecord, a designator's text
extern const std::span<const std::string_view> kPinKeys;        // addPin
extern const std::span<const std::string_view> kPowerPortKeys;  // addPowerPort
extern const std::span<const std::string_view> kTextFrameKeys;  // addTextFrame, addNote
extern const std::span<const std::string_view> kArcKeys;        // ellipses, elliptical arcs, arcs
extern const std::span<const std::string_view> kCorneredKeys;   // lines, rectangles, bus entries
// Polylines, polygons, wires and buses: with their vertex keys (a KeySet that takes vertices).
extern const std::span<const std::string_view> kVertexListKeys;
extern const std::span<const std::string_view> kLocationKeys;  // location(): junction dots

// A sheet symbol's box on the sheet: its top-left corner and its size.
struct SheetSymbolBox {
    Point topLeft;
    double width = 0;
    double height = 0;
};

// The primitives that a power port of this "STYLE", or a cross-sheet connector, draws besides its
// net name.
std::size_t powerPortShapes(int style, bool crossSheet);
// The thinnest line the format draws: a "LINEWIDTH" of 0, a hairline.
constexpr double kHairline = 0.6;
// The stroke width of a graphic record by its "LINEWIDTH".
double strokeWidthOf(const RecordView& record);
// The stroke width that a port's border or a sheet symbol's outline takes by its width value:
// 1, 2 and 3 give 1, 3 and 5 units, anything else `otherwise`.
double borderWidth(int value, double otherwise);

// The key's value is exactly "T".
bool isTrue(const RecordView& record, std::string_view key);

// Calls line(k, text) for each non-empty line among the first 30 lines of a text record's text:
// "~1", a backslash followed by n, and a line feed each end a line.
template <typename Line>
void forEachTextLine(std::string_view text, Line&& line) {
    std::size_t begin = 0;
    std::size_t i = 0;
    int k = 0;
    while (k < kMaxTextLines) {
        std::size_t breakLength = 0;
        if (i == text.size())
            breakLength = 0;
        else if (text[i] == '\n')
            breakLength = 1;
        else if (i + 1 < text.size() &&
                 ((text[i] == '~' && text[i + 1] == '1') || (text[i] == '\\' && text[i + 1] == 'n')))
            breakLength = 2;
        else {
            ++i;
            continue;
        }
        if (i > begin) line(k, text.substr(begin, i - begin));
        if (i == text.size()) return;
        ++k;
        i += breakLength;
        begin = i;
    }
}

// Both coordinates finite and below 10,000,000 in absolute value.
bool isUsablePoint(const Point& p);

// The record's vertices (X1, Y1), (X2, Y2), ... as sheet points; a missing vertex is (0, sheetHeight).
std::vector<Point> readVertices(const RecordView& record, double sheetHeight);
// Appends the first and last of the record's vertices as sheet points in fixed point; nothing for
// a list of fewer than two, which draws nothing.
void addVertexEnds(const RecordView& record, double sheetHeight, std::vector<FixedPoint>& ends);

// The cosines (x) and sines (y) of the points of an arc's flattening, kept for the next arc: the
// arcs of a symbol repeat on every copy of it, and so do their angles.
struct ArcTurns {
    std::uint64_t start = 0;  // bits of the start angle and the sweep
    std::uint64_t sweep = 0;
    int segments = 0;
    std::vector<Point> turns;

    const std::vector<Point>& of(double start, double sweep, int segments);
};

struct SheetBuilder {
    double sheetHeight = 0;       // every file y becomes sheetHeight - y
    const PropertyMap& sheet;     // of the sheet record: the font sizes (SIZE1, SIZE2, ...), "SYSTEMFONT"
    std::vector<Primitive>& out;  // the document's primitives
    ArcTurns arcTurns{};
    double systemFontSize_ = 0;  // 0 until asked for
    // The drawn sizes of the first fonts, each 0 until asked for: every text asks for one of the
    // sheet's few fonts, which is then looked up once.
    mutable std::array<double, 64> fontSizes_{};

    void addLine(Point a, Point b, Layer layer, std::uint32_t stroke, double strokeWidth);
    // kind is Polyline, Polygon or Rectangle (the first two points being opposite corners).
    void addPath(PrimitiveKind kind, std::vector<Point> points, Layer layer, std::uint32_t stroke,
                 double strokeWidth, std::uint32_t fill);
    void addEllipse(Point centre, double rx, double ry, std::uint32_t stroke, std::uint32_t fill, Layer layer,
                    double strokeWidth);
    // Records 6, 7, 8, 11, 12, 13, 14 and 27.
    void addGraphic(const RecordView& record, int type, std::uint32_t defaultColour);
    // An ellipse, or an arc flattened to a polyline; `ellipse` fills a solid whole one.
    void addArc(const RecordView& record, bool ellipse, std::uint32_t stroke, double strokeWidth);

    // A text of a record; one that is "*" or begins with "=" names a value and is not drawn as it is.
    void addText(Point at, std::string text, Layer layer, std::uint32_t colour, double fontSize,
                 TextAnchor anchor, double rotation, double dy);
    // A text drawn as it is given, with bars over the characters its backslashes mark unless it is
    // `plain` (a value the viewer computed, such as a file's path).
    void placeText(Point at, std::string text, Layer layer, std::uint32_t colour, double fontSize,
                   TextAnchor anchor, double rotation, double dy, bool plain = false);
    // The bars of a marked text over the text primitive drawn from it, in its colour and on its layer.
    void addOverbars(const Primitive& text, const OverbarText& markup);
    // One text primitive per line of the record's own "TEXT", or of `text` when that is not empty,
    // which is drawn as it is given (placeText, with `plain`).
    void addTextRecord(const RecordView& record, Layer layer, std::string text, bool plain = false);
    // Returns where wires connect to the pin (its outer end) when it is drawn.
    std::optional<Point> addPin(const RecordView& record);
    void addPowerPort(const RecordView& record);
    // Record 28: an optional filled or bordered box and its text laid out inside it. A given
    // `text` takes the place of the record's own "TEXT" and is drawn as it is (placeText, with
    // `plain`); an empty one leaves the box without a text.
    void addTextFrame(const RecordView& record, std::optional<std::string_view> text = {},
                      bool plain = false);
    // The text of a frame (or of any record that keeps its text in a box the same way) laid out
    // inside `box`: "ALIGNMENT" 0 or missing centred, 1 left, 2 right; lines hang from the top
    // margin ("TEXTMARGIN"); with "WORDWRAP" a paragraph breaks at spaces where its width,
    // measured at the font size ("FONTID"), would pass the width between the margins; with
    // "CLIPTORECT" lines below the box are left out. In "TEXTCOLOR" on layer Labels. A given
    // `text` takes the place of the record's "TEXT" and is drawn as it is (placeText, with `plain`).
    // `onOwnFill` marks the lines as drawn on the box's own fill.
    void addFrameText(const RecordView& record, const Rect& box, std::optional<std::string_view> text = {},
                      bool plain = false, double defaultMargin = kFrameMargin, bool onOwnFill = false);
    // Record 209: a text frame whose bottom-right corner is folded; only the top-left corner of a
    // collapsed one. A given `text` takes the place of the record's own, as a frame's does.
    void addNote(const RecordView& record, std::optional<std::string_view> text = {}, bool plain = false);
    // Record 18. `wireEnds`, sorted, are the end points of the sheet's wires and buses: which
    // ends of an input or output port are pointed depends on them.
    void addPort(const RecordView& record, const std::vector<FixedPoint>& wireEnds);
    // Record 15, and record 16 in the box of the symbol that owns it.
    void addSheetSymbol(const RecordView& record);
    void addSheetEntry(const RecordView& record, const SheetSymbolBox& symbol);
    SheetSymbolBox sheetSymbolBox(const RecordView& record) const;
    // Records 26 and 37.
    void addBus(const RecordView& record);
    void addBusEntry(const RecordView& record);
    // The font size of a text record by its "FONTID" and the sheet's sizes.
    double fontSizeOf(const RecordView& record) const;
    // The drawn size of the sheet's font number `fontId`.
    double sizeOfFont(int fontId) const;
    // The size of the sheet's system font ("SYSTEMFONT"), which pins write their texts in.
    double systemFontSize();

    // The record's location point and its corner (CORNER.X, CORNER.Y) in sheet coordinates.
    Point location(const RecordView& record) const;
    Point corner(const RecordView& record) const;
};

}  // namespace schq
