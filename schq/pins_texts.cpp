// Records whose look the file does not spell out as geometry: pins and texts.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "schq/sheet_builder.h"

namespace schq {
namespace {

constexpr std::uint32_t kPinColour = 0xFF433730;
constexpr double kPinStroke = 0.56;
constexpr double kOuterEdgeRadius = 2.5;
// Along the pin from its base point: the name's near end inside the body, the number's outside.
constexpr double kPinNameGap = 5;
constexpr double kPinNumberGap = 8;
// The number's baseline from the pin line.
constexpr double kPinNumberLift = 1;

constexpr std::string_view kTexts[] = {
    "COLOR",      "FONTID",          "JUSTIFICATION", "LOCATION.X", "LOCATION.X_FRAC",
    "LOCATION.Y", "LOCATION.Y_FRAC", "ORIENTATION",   "TEXT",
};
constexpr std::string_view kPins[] = {
    "COLOR", "DESIGNATOR",      "LOCATION.X", "LOCATION.X_FRAC", "LOCATION.Y",       "LOCATION.Y_FRAC",
    "NAME",  "PINCONGLOMERATE", "PINLENGTH",  "PINLENGTH_FRAC",  "SYMBOL_OUTEREDGE",
};
static_assert(std::is_sorted(std::begin(kTexts), std::end(kTexts)));
static_assert(std::is_sorted(std::begin(kPins), std::end(kPins)));

}  // namespace

const std::span<const std::string_view> kTextKeys = kTexts;
const std::span<const std::string_view> kPinKeys = kPins;

void SheetBuilder::addTextRecord(const RecordView& record, Layer layer, std::string text, bool plain) {
    const bool asGiven = !text.empty();
    const std::string_view source = asGiven ? std::string_view(text) : record.find("TEXT").value_or("");
    if (source.empty()) return;

    const Point at = location(record);
    const double size = fontSizeOf(record);

    const int j = getInt(record, "JUSTIFICATION", 0);
    const int column = j % 3;
    TextAnchor anchor = column == 1 ? Middle : column == 2 ? End : Start;
    double dy = j <= 2 ? 0.0 : j <= 5 ? kMiddleDy : kTopDy;

    const std::uint32_t colour = getColour(record, "COLOR", kBlack);
    const int orientation = getInt(record, "ORIENTATION", 0) % 4;
    // In integers, so that orientation 0 gives 0 and not -0.
    double rotation = -90 * orientation;
    if (orientation >= 2) {
        // Texts are never drawn upside down or reading downwards: a text turned half-way round
        // reads as one of orientation 0 or 1 with its justification mirrored.
        rotation = orientation == 2 ? 0 : -90;
        anchor = anchor == Start ? End : anchor == End ? Start : Middle;
        if (dy != kMiddleDy) dy = dy == 0 ? kTopDy : 0.0;
    }

    // Lines stack downwards on the sheet whatever the rotation; empty lines keep their place.
    forEachTextLine(source, [&](int k, std::string_view line) {
        const Point lineAt{at.x, at.y + size * kLineSpacing * k};
        if (asGiven)
            placeText(lineAt, std::string(line), layer, colour, size, anchor, rotation, dy, plain);
        else
            addText(lineAt, std::string(line), layer, colour, size, anchor, rotation, dy);
    });
}

std::optional<Point> SheetBuilder::addPin(const RecordView& record) {
    const int conglomerate = getInt(record, "PINCONGLOMERATE", 0);
    if (conglomerate & kPinHidden) return std::nullopt;
    const int direction = conglomerate & kPinDirectionMask;
    const Point d = kDirectionSteps[direction];
    // The format leaves a zero length out.
    const double len = getDouble(record, "PINLENGTH", 0.0);
    if (len < 0 || len > kMaxPinLength) return std::nullopt;
    const Point p = location(record);
    const Point end{p.x + len * d.x, p.y + len * d.y};

    if (len > 0) addLine(p, end, Pins, kPinColour, kPinStroke);
    // The bubble sits outside the body, touching it at the base point.
    if (record.find("SYMBOL_OUTEREDGE") == "1")
        addEllipse({p.x + kOuterEdgeRadius * d.x, p.y + kOuterEdgeRadius * d.y}, kOuterEdgeRadius,
                   kOuterEdgeRadius, kPinColour, 0xFFFFFFFF, Pins, 0.7);

    const bool showName = conglomerate & kPinShowsName;
    const bool showNumber = conglomerate & kPinShowsNumber;
    const std::optional<Point> connection = isUsablePoint(end) ? std::optional(end) : std::nullopt;
    if (!showName && !showNumber) return connection;
    // Texts read to the right or, beside vertical pins, upwards: "along" is whether the pin points
    // the way its texts read, "above" the side of the pin line that is above their baselines.
    const bool vertical = direction == 1 || direction == 3;
    const bool along = direction == 0 || direction == 1;
    const double rotation = vertical ? -90 : 0;
    const Point above = vertical ? Point{-1, 0} : Point{0, -1};
    const std::uint32_t colour = getColour(record, "COLOR", kBlack);
    const double size = systemFontSize();
    if (showName) {
        // Inside the body, its capitals centred on the pin line.
        addText({p.x - kPinNameGap * d.x, p.y - kPinNameGap * d.y}, getString(record, "NAME", ""), PinNames,
                colour, size, along ? End : Start, rotation, kCapitalsMiddleDy);
    }
    if (showNumber) {
        // Outside the body along the pin, its baseline just above the pin line.
        addText({p.x + kPinNumberGap * d.x + kPinNumberLift * above.x,
                 p.y + kPinNumberGap * d.y + kPinNumberLift * above.y},
                getString(record, "DESIGNATOR", ""), PinNames, colour, size, along ? Start : End, rotation,
                0);
    }
    return connection;
}

}  // namespace schq
