// Where a text's anchor lies in its box, how wide a text is, and how the lines of a text that
// holds line feeds are stacked in that box: shared by the readers, the text bounds and every
// painter of P-CAD texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/geometry.h"
#include "pcad/page.h"

namespace pcad {

// Where the anchor lies in the unrotated box, as fractions of its width and height.
inline double justifyX(std::uint8_t j) {
    switch (j) {
        case JustifyLowerRight:
        case JustifyRight:
        case JustifyUpperRight: return 1;
        case JustifyLowerCenter:
        case JustifyUpperCenter:
        case JustifyCenter: return 0.5;
        default: return 0;
    }
}

inline double justifyY(std::uint8_t j) {
    switch (j) {
        case JustifyLowerLeft:
        case JustifyLowerCenter:
        case JustifyLowerRight: return 0;
        case JustifyUpperCenter:
        case JustifyUpperLeft:
        case JustifyUpperRight: return 1;
        default: return 0.5;
    }
}

// A flipped text is its box mirrored left to right about its anchor: it turns the other way,
// (360 - r) mod 360 in 0 .. 360, and its horizontal justification is mirrored (left and right
// swapped, centred codes kept).
double flippedRotation(double rotation);
std::uint8_t mirrorJustifyX(std::uint8_t code);

// Calls visit(line, index) for every line of the text, in order; a text without a line feed
// is one line.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    for (std::size_t index = 0;; ++index) {
        const std::size_t end = text.find('\n');
        visit(text.substr(0, end), index);
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// How many lines a text has, and the advance of its longest line in em of the face that
// draws it.
struct TextLines {
    std::size_t count = 0;
    double longestAdvance = 0;
};

TextLines measureLines(std::string_view text);

// The world width of a text whose lines are each `lineHeight` high, as its longest line draws
// at the glyph size such a line has: the one measure of a text's width that the readers and
// the text bounds share.
double textWidth(const TextLines& lines, double lineHeight);
double textWidth(std::string_view text, double lineHeight);

// The part of the fitted-text box (100 units square, y down) that line `index`, whose advance
// is `lineAdvance`, takes: a row of equal height, as wide as its share of the longest line,
// so that every line is drawn at the same glyph width, placed by the horizontal justification
// fraction `fx`. The line then spans its row exactly.
common::Box lineBox(const TextLines& lines, std::size_t index, double lineAdvance, double fx);

}  // namespace pcad
