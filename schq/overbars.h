// Overbar markup of SchDoc texts: a backslash after a character draws a bar over it ("R\S\T\"
// is RST barred whole, "EN\ABLE" bars the N only). The backslashes are not drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace schq {

// A bar over a run of marked characters, from the left advance edge of its first character to
// the right edge of its last, in em from the start of the text as drawn.
struct OverbarSpan {
    double from = 0;
    double to = 0;
};

struct OverbarText {
    std::string text;               // without the backslashes
    std::vector<OverbarSpan> bars;  // one per run of marked characters, left to right
    double width = 0;               // the advance of `text`, in em
};

// Strips the markup and gives the bars; each backslash marks the character drawn before it (a
// leading one marks nothing). Characters are measured with the shared advance widths.
OverbarText stripOverbars(std::string_view marked);

// The advance of a marked text as drawn (its backslashes left out), in em.
double drawnAdvanceEm(std::string_view marked);

}  // namespace schq
