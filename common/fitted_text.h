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

// The glyphs' size as a share of the box's height: a line of text `h` high is set at 0.9 h.
inline constexpr double kFontShare = kFontSize / kBox;

// The horizontal scale that makes a line whose advance at kFontSize is `advance` box units
// span the box's width; 0 for a line without advance, which draws nothing.
inline constexpr double widthScale(double advance) { return advance > 0 ? kBox / advance : 0; }

}  // namespace common::fitted
