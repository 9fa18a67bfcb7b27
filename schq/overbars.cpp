// Overbar markup: the text as drawn and the bars over its marked characters; and the bars placed
// over a text primitive, turned with it.
#include "schq/overbars.h"

#include "common/direction.h"
#include "common/text_metrics.h"
#include "schq/sheet_builder.h"

namespace schq {

OverbarText stripOverbars(std::string_view marked) {
    OverbarText out;
    out.text.reserve(marked.size());
    double start = 0;         // of the last character drawn
    bool any = false;         // a character has been drawn
    bool lastMarked = false;  // the last character drawn carries a bar already
    bool runOpen = false;     // the last bar ends at the last character's right edge
    for (std::size_t i = 0; i < marked.size();) {
        const std::size_t begin = i;
        const std::uint32_t cp = common::decodeAt(marked, i);
        if (cp == '\\') {
            if (any && !lastMarked) {
                if (runOpen)
                    out.bars.back().to = out.width;
                else
                    out.bars.push_back({start, out.width});
                lastMarked = runOpen = true;
            }
            continue;
        }
        // A drawn character after an unmarked one breaks the run.
        runOpen = runOpen && lastMarked;
        out.text.append(marked, begin, i - begin);
        start = out.width;
        out.width += common::advanceEm(cp);
        any = true;
        lastMarked = false;
    }
    return out;
}

double drawnAdvanceEm(std::string_view marked) {
    double width = 0;
    common::forEachAdvance(marked, [&width](std::uint32_t cp, double advance) {
        if (cp != '\\') width += advance;
    });
    return width;
}

void SheetBuilder::addOverbars(const Primitive& text, const OverbarText& markup) {
    if (markup.bars.empty()) return;
    // Taken before any bar is added: adding may move the primitive.
    const Point at{text.x, text.y};
    const Layer layer = text.layer;
    const std::uint32_t colour = text.stroke;
    const double s = text.fontSize;
    const double shift = text.anchor == End ? -markup.width : text.anchor == Middle ? -markup.width / 2 : 0.0;
    // In the text's own frame: x along the baseline from the anchor, y downwards; the bar lies one
    // font height above the baseline, which `dy` moves from the anchor.
    const double y = (text.dy - 1) * s;
    const Point turn = common::unitDirection(text.rotation);
    auto place = [&](double x) {
        return Point{at.x + x * turn.x - y * turn.y, at.y + x * turn.y + y * turn.x};
    };
    for (const OverbarSpan& bar : markup.bars) {
        const std::size_t before = out.size();
        addPath(Polyline, {place((shift + bar.from) * s), place((shift + bar.to) * s)}, layer, colour,
                kOverbarWidth, kNoFill);
        // Of the text's size, so that the view leaves out a pin name's bars with the name.
        if (out.size() > before) out.back().fontSize = s;
    }
}

}  // namespace schq
