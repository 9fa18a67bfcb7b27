// The one measure of a text's width: the advance widths of the sans-serif face that draws the
// texts ("Arial", whose widths its metric-compatible twins share), in em. The SVG writers and
// the readers that must know how wide a text is measure with it; the window measures with GDI.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// The advance of one code point. A code point the face lacks takes a typical width: nothing
// for a combining mark, a full em for East Asian scripts, a digit's width otherwise.
double advanceEm(std::uint32_t codePoint);

// The advance of one line of UTF-8 text, the sum of its code points'. A byte that starts no
// well-formed sequence counts as one character the face lacks, so that damaged text still
// measures about as wide as it draws.
double advanceEm(std::string_view utf8);

// Calls visit(codePoint, advance) for every code point of the line, in order, decoded as
// advanceEm(std::string_view) decodes it (a malformed byte gives U+FFFD).
template <class Visit>
void forEachAdvance(std::string_view utf8, Visit&& visit);

// The code point that starts at utf8[i] and the byte after it; a malformed byte is U+FFFD
// and one byte long. `i` must be below utf8.size().
std::uint32_t decodeAt(std::string_view utf8, std::size_t& i);

template <class Visit>
void forEachAdvance(std::string_view utf8, Visit&& visit) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint32_t cp = decodeAt(utf8, i);
        visit(cp, advanceEm(cp));
    }
}

}  // namespace common
