// The screen's colours, layer bits and draw order of the P-CAD item classes, and the theme
// colours of SchDoc and SBK.
#include "schematic/palette.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pcad/paint.h"

namespace schematic {

namespace {

struct ClassRow {
    std::uint32_t bit;
    std::uint32_t light;
    std::uint32_t dark;
};

// Classes 0..11; every other class takes the text row.
constexpr ClassRow kRows[12] = {
    {1, 0xFF6E6964u, 0xFF7E746Eu},  {2, 0xFF141414u, 0xFFECE6E0u},  {4, 0xFF2C2C2Cu, 0xFFC3B8AEu},
    {16, 0xFF9A2F28u, 0xFFF57650u}, {8, 0xFF1D8309u, 0xFF36E123u},  {2, 0xFF908108u, 0xFFDDC512u},
    {32, 0xFF141414u, 0xFFECE6E0u}, {32, 0xFF695100u, 0xFFF5D769u}, {32, 0xFF141414u, 0xFFECE6E0u},
    {32, 0xFF695100u, 0xFFF5D769u}, {4, 0xFF1D8309u, 0xFF36E123u},  {1, 0xFF323232u, 0xFFDEDAD6u},
};
constexpr ClassRow kOther = {32, 0xFF141414u, 0xFFECE6E0u};

const ClassRow& rowOf(std::uint8_t itemClass) { return itemClass < 12 ? kRows[itemClass] : kOther; }

std::uint32_t channel(std::uint32_t colour, int k) { return (colour >> (8 * k)) & 0xFF; }

// The relative luminance of a colour's red, green and blue bytes (sRGB), as contrast ratios
// compare it.
double luminance(std::uint32_t colour) {
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> t{};
        for (std::size_t v = 0; v < t.size(); ++v) {
            const double c = static_cast<double>(v) / 255;
            t[v] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return 0.2126 * linear[channel(colour, 0)] + 0.7152 * linear[channel(colour, 1)] +
           0.0722 * linear[channel(colour, 2)];
}

// The colour mixed towards white by k / 255, which keeps its hue.
std::uint32_t towardsWhite(std::uint32_t colour, std::uint32_t k) {
    std::uint32_t mixed = colour & 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t c = channel(colour, i);
        mixed |= (c + ((255 - c) * k + 127) / 255) << (8 * i);
    }
    return mixed;
}

// The least mix of the colour towards white that reads at a contrast ratio of 4.5:1 on the
// dark background, (L + 0.05) / (background's L + 0.05): white itself always does.
std::uint32_t readableOnDark(std::uint32_t colour) {
    static const double least = 4.5 * (luminance(kDarkBackground) + 0.05) - 0.05;
    if (luminance(colour) >= least) return colour;
    std::uint32_t lo = 0, hi = 255;
    while (hi - lo > 1) {
        const std::uint32_t mid = (lo + hi) / 2;
        (luminance(towardsWhite(colour, mid)) >= least ? hi : lo) = mid;
    }
    return towardsWhite(colour, hi);
}

}  // namespace

std::uint32_t layerBit(std::uint8_t itemClass) { return rowOf(itemClass).bit; }

int drawOrderKey(const pcad::Page& page, const pcad::Item& item) {
    // The screen draws large graphics among the other lines rather than before them.
    const int key = pcad::drawOrderKey(page, item);
    return key == pcad::ClassLargeGraphics ? 6 : key;
}

std::uint32_t pcadItemColour(std::uint8_t itemClass, bool dark) {
    return dark ? rowOf(itemClass).dark : rowOf(itemClass).light;
}

std::uint32_t schDocThemeColour(std::uint32_t colour, bool dark) {
    if (!dark) return colour;
    // The search below is paid once per colour: a sheet uses few, and painting asks for each of
    // them per primitive. Remembered per thread, as painting may run on any.
    struct Slot {
        std::uint32_t key = 0;
        std::uint32_t value = 0;
        bool used = false;
    };
    thread_local std::array<Slot, 64> slots{};
    Slot& slot = slots[(colour * 2654435761u) >> 26];
    if (!slot.used || slot.key != colour) slot = {colour, readableOnDark(colour), true};
    return slot.value;
}

std::uint32_t schDocFillColour(std::uint32_t colour, bool dark) {
    if (!dark) return colour;
    const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const std::uint32_t m = std::max({r, g, b});
    if (m >= 110) return colour;
    const auto lift = [m](std::uint32_t v) { return std::min<std::uint32_t>(v + 120 - m, 255); };
    return (colour & 0xFF000000u) | lift(b) << 16 | lift(g) << 8 | lift(r);
}

std::uint32_t sbkThemeColour(std::uint32_t rgb, bool dark) {
    std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (!dark) {
        r = (2 * r + 30) / 3;
        g = (2 * g + 30) / 3;
        b = (2 * b + 30) / 3;
    }
    return 0xFF000000u | b << 16 | g << 8 | r;
}

}  // namespace schematic
