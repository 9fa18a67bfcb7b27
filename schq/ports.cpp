// Ports: a box along their axis, pointed at the ends that their I/O type or style names, with their
// net name inside. Whether an input or an output points left or right depends on the wire that
// meets it, so the reader hands in the end points of every wire.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "schq/sheet_builder.h"

namespace schq {
namespace {

// Older files store no "HEIGHT".
constexpr double kDefaultPortHeight = 10;
// A name aligned to one end keeps this far from it.
constexpr double kPortNameInset = 10;

// Which ends are pointed, by "STYLE", for a port of no I/O type: the start is the location (the
// left or the bottom end), the end the other.
PointedEnds pointedByStyle(int style) {
    switch (style) {
        case 1:
        case 6: return {true, false};
        case 2:
        case 5: return {false, true};
        case 3:
        case 7: return {true, true};
        default: return {};
    }
}

// An output points away from the wire that meets it, an input towards it; with no wire both point
// at the end (right or top), with wires at both ends an output points nowhere and an input both ways.
PointedEnds pointedByWires(int ioType, bool wireAtStart, bool wireAtEnd) {
    if (wireAtStart == wireAtEnd) {
        if (!wireAtStart) return {false, true};
        return ioType == kIoInput ? PointedEnds{true, true} : PointedEnds{};
    }
    return ioType == kIoInput ? PointedEnds{wireAtStart, wireAtEnd} : PointedEnds{wireAtEnd, wireAtStart};
}

constexpr std::string_view kKeys[] = {
    "ALIGNMENT",   "AREACOLOR", "BORDERWIDTH", "COLOR",           "FONTID",     "HEIGHT",
    "HEIGHT_FRAC", "IOTYPE",    "LOCATION.X",  "LOCATION.X_FRAC", "LOCATION.Y", "LOCATION.Y_FRAC",
    "NAME",        "STYLE",     "TEXTCOLOR",   "WIDTH",           "WIDTH_FRAC",
};
static_assert(std::is_sorted(std::begin(kKeys), std::end(kKeys)));

}  // namespace

const std::span<const std::string_view> kPortKeys = kKeys;

std::vector<Point> pointedBlock(const AxisFrame& frame, double length, double halfHeight, double tip,
                                PointedEnds ends) {
    // Shoulders never pass the other end of the block, nor the other tip's shoulders.
    tip = std::max(0.0, std::min(tip, ends.atStart && ends.atEnd ? length / 2 : length));
    const double h = halfHeight;
    std::vector<Point> points;
    points.reserve(6);
    if (ends.atStart) {
        points.push_back(frame.at(0, 0));
        points.push_back(frame.at(tip, -h));
    } else {
        points.push_back(frame.at(0, h));
        points.push_back(frame.at(0, -h));
    }
    if (ends.atEnd) {
        points.push_back(frame.at(length - tip, -h));
        points.push_back(frame.at(length, 0));
        points.push_back(frame.at(length - tip, h));
    } else {
        points.push_back(frame.at(length, -h));
        points.push_back(frame.at(length, h));
    }
    if (ends.atStart) points.push_back(frame.at(tip, h));
    return points;
}

void SheetBuilder::addPort(const RecordView& record, const std::vector<FixedPoint>& wireEnds) {
    const int style = getInt(record, "STYLE", 0);
    const bool vertical = style >= 4 && style <= 7;
    const double length = getDouble(record, "WIDTH", 0.0);
    const double height = getDouble(record, "HEIGHT", kDefaultPortHeight);
    // Along the axis from the location: to the right, or upwards on the sheet.
    const AxisFrame frame = AxisFrame::along(location(record), vertical ? Point{0, -1} : Point{1, 0});

    PointedEnds ends;
    const int ioType = getInt(record, "IOTYPE", kIoUnspecified);
    if (ioType == kIoBidirectional) {
        ends = {true, true};
    } else if (ioType == kIoOutput || ioType == kIoInput) {
        auto wireAt = [&](double a) {
            return std::binary_search(wireEnds.begin(), wireEnds.end(), fixedOf(frame.at(a, 0)));
        };
        ends = pointedByWires(ioType, wireAt(0), wireAt(length));
    } else {
        ends = pointedByStyle(style);
    }
    const std::uint32_t outline = getColour(record, "COLOR", kBlack);
    addPath(Polygon, pointedBlock(frame, length, height / 2, height / 2, ends), Graphics, outline,
            borderWidth(getInt(record, "BORDERWIDTH", 0), kHairline), getColour(record, "AREACOLOR", kBlack));

    double at = length / 2;
    TextAnchor anchor = Middle;
    switch (getInt(record, "ALIGNMENT", 0)) {
        case 1:
            at = kPortNameInset;
            anchor = Start;
            break;
        case 2:
            at = length - kPortNameInset;
            anchor = End;
            break;
        default: break;
    }
    placeText(frame.at(at, 0), getString(record, "NAME", ""), Labels, getColour(record, "TEXTCOLOR", kBlack),
              fontSizeOf(record), anchor, vertical ? -90 : 0, kCapitalsMiddleDy);
}

}  // namespace schq
