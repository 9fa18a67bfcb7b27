// Text frames: a box, filled or bordered as the record asks, with its text laid out inside it; and
// notes, frames whose bottom-right corner is folded over.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "schq/sheet_builder.h"

namespace schq {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// A note's folded corner, and all that a collapsed note shows of it, is this large.
constexpr double kNoteFold = 10;

constexpr std::string_view kFrames[] = {
    "ALIGNMENT",     "AREACOLOR",       "CLIPTORECT",      "COLLAPSED",       "COLOR",      "CORNER.X",
    "CORNER.X_FRAC", "CORNER.Y",        "CORNER.Y_FRAC",   "FONTID",          "ISSOLID",    "LINEWIDTH",
    "LOCATION.X",    "LOCATION.X_FRAC", "LOCATION.Y",      "LOCATION.Y_FRAC", "SHOWBORDER", "TEXT",
    "TEXTCOLOR",     "TEXTMARGIN",      "TEXTMARGIN_FRAC", "WORDWRAP",
};
static_assert(std::is_sorted(std::begin(kFrames), std::end(kFrames)));

// A colour darkened to 80 %, its alpha kept.
std::uint32_t darkened(std::uint32_t colour) {
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) out |= ((((colour >> shift) & 0xFF) * 4 + 2) / 5) << shift;
    return out;
}

// Breaks a paragraph into lines no wider than `width` em and hands each to emit, until emit returns
// false. A line ends before the word that would overflow it, and the spaces there are dropped;
// spaces inside a line, and those that start the paragraph, are kept. A word wider than a line
// stays whole on its own line; a paragraph without words still takes one line. Returns what the
// last emit returned.
template <typename Emit>
bool wrapParagraph(std::string_view text, double width, Emit&& emit) {
    std::size_t begin = 0;  // the current line is text[begin, end), `used` em wide
    std::size_t end = 0;
    double used = 0;
    bool hasWord = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t wordStart = text.find_first_not_of(' ', i);
        if (wordStart == std::string_view::npos) break;
        const std::size_t wordEnd = std::min(text.find(' ', wordStart), text.size());
        const double joined = used + drawnAdvanceEm(text.substr(end, wordEnd - end));
        if (!hasWord || joined <= width) {
            used = joined;
        } else {
            if (!emit(text.substr(begin, end - begin))) return false;
            begin = wordStart;
            used = drawnAdvanceEm(text.substr(wordStart, wordEnd - wordStart));
        }
        hasWord = true;
        end = wordEnd;
        i = wordEnd;
    }
    return emit(text.substr(begin, end - begin));
}

}  // namespace

const std::span<const std::string_view> kTextFrameKeys = kFrames;

void SheetBuilder::addTextFrame(const RecordView& record, std::optional<std::string_view> text, bool plain) {
    // The location is the lower-left corner, the corner point the upper-right one.
    const Point a = location(record);
    const Point b = corner(record);
    const bool solid = isTrue(record, "ISSOLID");
    const bool border = isTrue(record, "SHOWBORDER");
    if (solid || border) {
        const std::uint32_t area = getColour(record, "AREACOLOR", kWhite);
        // Without a border the box is outlined in its own fill colour, at no width.
        const std::uint32_t stroke = border ? getColour(record, "COLOR", kBlack) : area;
        addPath(Rectangle, {a, b}, Graphics, stroke, border ? strokeWidthOf(record) : 0,
                solid ? area : kNoFill);
    }
    addFrameText(record, {a.x, a.y, b.x, b.y}, text, plain, kFrameMargin, solid);
}

void SheetBuilder::addNote(const RecordView& record, std::optional<std::string_view> text, bool plain) {
    // The location is the lower-left corner, the corner point the upper-right one.
    const Point a = location(record);
    const Point b = corner(record);
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const bool collapsed = isTrue(record, "COLLAPSED");
    const double right = collapsed ? left + kNoteFold : std::max(a.x, b.x);
    const double bottom = collapsed ? top + kNoteFold : std::max(a.y, b.y);
    const std::uint32_t area = getColour(record, "AREACOLOR", kWhite);
    const std::uint32_t stroke = getColour(record, "COLOR", kBlack);
    addPath(
        Polygon,
        {{left, bottom}, {left, top}, {right, top}, {right, bottom - kNoteFold}, {right - kNoteFold, bottom}},
        Graphics, stroke, kHairline, area);
    addPath(
        Polygon,
        {{right - kNoteFold, bottom - kNoteFold}, {right - kNoteFold, bottom}, {right, bottom - kNoteFold}},
        Graphics, stroke, kHairline, darkened(area));
    if (!collapsed) addFrameText(record, {left, top, right, bottom}, text, plain, kNoteMargin, true);
}

void SheetBuilder::addFrameText(const RecordView& record, const Rect& box,
                                std::optional<std::string_view> given, bool plain, double defaultMargin,
                                bool onOwnFill) {
    const bool asGiven = given.has_value();
    const std::string_view text = asGiven ? *given : record.find("TEXT").value_or("");
    if (text.empty()) return;
    const double left = std::min(box.x0, box.x1);
    const double right = std::max(box.x0, box.x1);
    const double top = std::min(box.y0, box.y1);
    const double bottom = std::max(box.y0, box.y1);
    const std::uint32_t colour = getColour(record, "TEXTCOLOR", kBlack);
    const double size = fontSizeOf(record);
    const double margin = getDouble(record, "TEXTMARGIN", defaultMargin);
    // Centred unless the record says left (1) or right (2); the format leaves 0 out.
    TextAnchor anchor = Middle;
    double x = (left + right) / 2;
    switch (getInt(record, "ALIGNMENT", 0)) {
        case 1:
            anchor = Start;
            x = left + margin;
            break;
        case 2:
            anchor = End;
            x = right - margin;
            break;
        default: break;
    }
    const bool wrap = isTrue(record, "WORDWRAP");
    const bool clip = isTrue(record, "CLIPTORECT");
    const double width = (right - left - 2 * margin) / size;

    // Lines hang from the top margin, one below the other.
    int row = 0;
    auto emit = [&](std::string_view line) {
        const double y = top + margin + row * kLineSpacing * size;
        if (row >= kMaxTextLines || (clip && y > bottom)) return false;
        if (asGiven)
            placeText({x, y}, std::string(line), Labels, colour, size, anchor, 0, kTopDy, plain);
        else
            addText({x, y}, std::string(line), Labels, colour, size, anchor, 0, kTopDy);
        ++row;
        return true;
    };
    const std::size_t first = out.size();
    int paragraph = 0;
    bool going = true;
    forEachTextLine(text, [&](int k, std::string_view line) {
        // Empty paragraphs before this one keep their lines.
        for (; going && paragraph < k; ++paragraph) going = emit({});
        if (!going) return;
        going = wrap ? wrapParagraph(line, width, emit) : emit(line);
        paragraph = k + 1;
    });
    if (onOwnFill)
        for (std::size_t i = first; i < out.size(); ++i) out[i].onOwnFill = true;
}

}  // namespace schq
