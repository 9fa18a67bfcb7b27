// The virtual box in which a text is fitted to a rectangle, shared by the SVG writer and the
// screen so that both lay a fitted text out alike: the text is set in a box 100 units square,
// 90 units high with its baseline at 84, stretched along its line so that the line's advance
// spans the box's width exactly, and that box is then stretched onto the rectangle. Nothing
// clips it: the advance is measured, so the text ends where its box does.
#pragma once

namespace common::fitted {

inline constexpr double kBox = 100;
inline constexpr double kFontSize = 90;
inline constexpr double kBaseline = 84;

// The glyph size of a text set in a box `boxHeight` high, as a share of that height.
inline constexpr double kFontShare = kFontSize / kBox;

// The horizontal scale that makes a line `advance` box units long (its advance at kFontSize)
// span `width` box units; 0 for a line without advance, which draws nothing.
inline constexpr double widthScale(double advance, double width = kBox) {
    return advance > 0 ? width / advance : 0;
}

}  // namespace common::fitted
