// Sheet symbols of a hierarchical sheet: a box for each child sheet, and on its edges the entries
// through which the child's nets connect, each a small pointed block with its name beside it.
#include <algorithm>
#include <iterator>
#include <string>

#include "schq/sheet_builder.h"

namespace schq {
namespace {

enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

// "DISTANCEFROMTOP" counts in steps of 10 units; "DISTANCEFROMTOP_FRAC1" adds 1/100000 units.
constexpr double kDistanceStep = 10;
constexpr double kDistanceFraction = 100000;
constexpr double kEntryLength = 15;
constexpr double kEntryHalfHeight = 4;
constexpr double kEntryTip = 4;
// The name starts this far inside the symbol's edge, and, on the top and bottom edges, this far to
// the right of the entry's axis.
constexpr double kEntryNameInset = 20;
constexpr double kEntryNameAside = 3;

// The pointed ends of an entry of no I/O type, by "STYLE": 1 and 5 point left or up, 2 and 6 right
// or down, 3 and 7 both ways. The block starts at the edge, which is its left or upper end on the
// left and top sides.
PointedEnds pointedByStyle(int style, bool edgeIsLeftOrUp) {
    const bool leftOrUp = style == 1 || style == 3 || style == 5 || style == 7;
    const bool rightOrDown = style == 2 || style == 3 || style == 6 || style == 7;
    return edgeIsLeftOrUp ? PointedEnds{leftOrUp, rightOrDown} : PointedEnds{rightOrDown, leftOrUp};
}

constexpr std::string_view kSymbolKeys[] = {
    "AREACOLOR",  "COLOR",           "ISSOLID", "LINEWIDTH",  "LOCATION.X", "LOCATION.X_FRAC",
    "LOCATION.Y", "LOCATION.Y_FRAC", "XSIZE",   "XSIZE_FRAC", "YSIZE",      "YSIZE_FRAC",
};
constexpr std::string_view kEntryKeys[] = {
    "AREACOLOR",
    "COLOR",
    "DISTANCEFROMTOP",
    "DISTANCEFROMTOP_FRAC",
    "DISTANCEFROMTOP_FRAC1",
    "IOTYPE",
    "NAME",
    "SIDE",
    "STYLE",
    "TEXTCOLOR",
    "TEXTFONTID",
};
static_assert(std::is_sorted(std::begin(kSymbolKeys), std::end(kSymbolKeys)));
static_assert(std::is_sorted(std::begin(kEntryKeys), std::end(kEntryKeys)));

}  // namespace

const std::span<const std::string_view> kSheetSymbolKeys = kSymbolKeys;
const std::span<const std::string_view> kSheetEntryKeys = kEntryKeys;

SheetSymbolBox SheetBuilder::sheetSymbolBox(const RecordView& record) const {
    // The location is the top-left corner.
    return {location(record), getDouble(record, "XSIZE", 0.0), getDouble(record, "YSIZE", 0.0)};
}

void SheetBuilder::addSheetSymbol(const RecordView& record) {
    const SheetSymbolBox box = sheetSymbolBox(record);
    const Point bottomRight{box.topLeft.x + box.width, box.topLeft.y + box.height};
    const std::uint32_t fill = isTrue(record, "ISSOLID") ? getColour(record, "AREACOLOR", kBlack) : kNoFill;
    addPath(Rectangle, {box.topLeft, bottomRight}, Graphics, getColour(record, "COLOR", kBlack),
            borderWidth(getInt(record, "LINEWIDTH", 0), kHairline), fill);
}

void SheetBuilder::addSheetEntry(const RecordView& record, const SheetSymbolBox& symbol) {
    int side = getInt(record, "SIDE", kLeft);
    if (side < kLeft || side > kBottom) side = kLeft;
    const double d = kDistanceStep * getDouble(record, "DISTANCEFROMTOP", 0.0) +
                     getDouble(record, "DISTANCEFROMTOP_FRAC1", 0.0) / kDistanceFraction;
    // The connection point on the edge, and the direction into the symbol.
    const Point& corner = symbol.topLeft;
    Point at{corner.x, corner.y + d};
    Point inward{1, 0};
    switch (side) {
        case kRight:
            at = {corner.x + symbol.width, corner.y + d};
            inward = {-1, 0};
            break;
        case kTop:
            at = {corner.x + d, corner.y};
            inward = {0, 1};
            break;
        case kBottom:
            at = {corner.x + d, corner.y + symbol.height};
            inward = {0, -1};
            break;
        default: break;
    }

    // An output points out of the symbol, at the edge; an input into it, at the inner end.
    PointedEnds ends;
    switch (getInt(record, "IOTYPE", kIoUnspecified)) {
        case kIoOutput: ends = {true, false}; break;
        case kIoInput: ends = {false, true}; break;
        case kIoBidirectional: ends = {true, true}; break;
        default: ends = pointedByStyle(getInt(record, "STYLE", 0), side == kLeft || side == kTop); break;
    }
    const std::uint32_t colour = getColour(record, "COLOR", kBlack);
    addPath(Polygon,
            pointedBlock(AxisFrame::along(at, inward), kEntryLength, kEntryHalfHeight, kEntryTip, ends),
            Graphics, colour, kHairline, getColour(record, "AREACOLOR", colour));

    // Beside the entry inside the symbol; on the top and bottom edges reading upwards.
    const bool vertical = side == kTop || side == kBottom;
    const Point nameAt{at.x + kEntryNameInset * inward.x + (vertical ? kEntryNameAside : 0),
                       at.y + kEntryNameInset * inward.y};
    placeText(nameAt, getString(record, "NAME", ""), Labels, getColour(record, "TEXTCOLOR", kBlack),
              sizeOfFont(getInt(record, "TEXTFONTID", 1)), side == kLeft || side == kBottom ? Start : End,
              vertical ? -90 : 0, vertical ? 0 : kCapitalsMiddleDy);
}

}  // namespace schq
