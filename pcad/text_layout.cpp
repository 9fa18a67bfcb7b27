// Measuring the lines of a P-CAD text and placing each line in its box.
#include "pcad/text_layout.h"

#include <algorithm>
#include <cmath>

#include "common/fitted_text.h"
#include "common/text_metrics.h"

namespace pcad {

double flippedRotation(double rotation) {
    // fmod keeps the sign of its first argument, so a rotation past 360 gives a negative remainder
    // that is shifted up; for example, 450 gives -90 and then 270.
    const double r = std::fmod(360.0 - rotation, 360.0);
    return r < 0 ? r + 360.0 : r;
}

std::uint8_t mirrorJustifyX(std::uint8_t code) {
    switch (code) {
        case JustifyLowerLeft: return JustifyLowerRight;
        case JustifyLowerRight: return JustifyLowerLeft;
        case JustifyLeft: return JustifyRight;
        case JustifyRight: return JustifyLeft;
        case JustifyUpperLeft: return JustifyUpperRight;
        case JustifyUpperRight: return JustifyUpperLeft;
        default: return code;
    }
}

TextLines measureLines(std::string_view text) {
    TextLines lines;
    // An empty text still counts as one line, with an advance of 0.
    forEachLine(text, [&lines](std::string_view line, std::size_t) {
        ++lines.count;
        lines.longestAdvance = std::max(lines.longestAdvance, common::advanceEm(line));
    });
    return lines;
}

double textWidth(const TextLines& lines, double lineHeight) {
    return lines.longestAdvance * lineHeight * common::fitted::kFontShare;
}

double textWidth(std::string_view text, double lineHeight) {
    return textWidth(measureLines(text), lineHeight);
}

common::Box lineBox(const TextLines& lines, std::size_t index, double lineAdvance, double fx) {
    using common::fitted::kBox;
    // A count of 0 is taken as one row, so the row division never divides by zero.
    const double rows = static_cast<double>(std::max<std::size_t>(lines.count, 1));
    // Taking the larger advance keeps the width within the box even when a line outruns the
    // measured longest.
    const double longest = std::max(lines.longestAdvance, lineAdvance);
    const double width = longest > 0 ? kBox * lineAdvance / longest : kBox;
    const double x0 = fx * (kBox - width);
    return {x0, kBox * static_cast<double>(index) / rows, x0 + width,
            kBox * static_cast<double>(index + 1) / rows};
}

}  // namespace pcad
