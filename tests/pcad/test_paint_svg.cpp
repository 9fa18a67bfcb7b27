/*
 * Checks painting, SVG rendering and SVG export of pages. Recorder stands in for a Canvas and logs
 * every line, circle and text call, so tests can compare draw order, stroke width, colour and
 * culling against paint's PaintStats. Pages are built with seg, dot and label, and viewOf supplies
 * a view centred on the page. The SVG tests compare renderSvg with whole expected documents, and
 * check that each text line's measured advance fills its box. A final test renders every real
 * sample file and requires the ASCII and binary forms of the same schematic to size shared texts
 * alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/text_metrics.h"
#include "pcad/load.h"
#include "pcad/paint.h"
#include "pcad/svg.h"

using namespace pcad;

namespace {

// Holds any of the three canvas calls. a to d carry x1, y1, x2, y2 for a line, centre, radius and
// 0 for a circle, and the box corners for a text.
struct Call {
    char kind;  // 'l', 'c', 't'
    double a, b, c, d, stroke;
    std::uint32_t colour;
    bool filled;
    std::string text;
};

class Recorder : public Canvas {
public:
    std::vector<Call> calls;
    void line(double x1, double y1, double x2, double y2, double w, std::uint32_t col) override {
        calls.push_back({'l', x1, y1, x2, y2, w, col, false, {}});
    }
    void circle(double cx, double cy, double r, double w, std::uint32_t col, bool f) override {
        calls.push_back({'c', cx, cy, r, 0, w, col, f, {}});
    }
    void text(double left, double top, const Text& t, const double& x0, const double& y0, const double& x1,
              const double& y1, std::uint32_t col) override {
        // The painter must pass the box's top-left corner as left and top; these checks enforce
        // that on every text call.
        EXPECT_EQ(left, x0);
        EXPECT_EQ(top, y0);
        calls.push_back({'t', x0, y0, x1, y1, 0, col, false, t.text});
    }
};

// Aggregate initialisation: the order of the arguments must match the member order of Line, ending
// with stroke width and class.
Line seg(double x1, double y1, double x2, double y2, float w, std::uint8_t cls) {
    return {x1, y1, x2, y2, w, cls};
}

// dia is a diameter. StrokesColoursAndCulling shows a 3-unit dot drawn with radius 3 at scale 2.
Circle dot(double x, double y, float dia, float w, std::uint8_t cls, bool filled) {
    return {x, y, dia, w, cls, static_cast<std::uint8_t>(filled)};
}

Text label(double x, double y, std::string s, std::uint8_t cls) {
    Text t;
    t.x = x;
    t.y = y;
    t.text = std::move(s);
    t.height = 2;
    t.itemClass = cls;
    return t;
}

// The target is the page plus 8 world units (4 on each side) times scale, centred on the page
// centre shifted by the origin. For a 100 by 100 page at scale 1, target y = 54 - (world y - 50),
// which is 104 - world y.
View viewOf(const Page& p, double scale) {
    return {(p.width + 8) * scale, (p.height + 8) * scale, scale, p.width * 0.5 + p.originX,
            p.height * 0.5 + p.originY};
}

// A 12 by 8 sheet holding one of each kind of element.
Page samplePage() {
    Page p;
    p.width = 12;
    p.height = 8;
    p.lines.push_back(seg(0, 0, 10, 0, 0.3f, 4));
    p.lines.push_back(seg(0, 0, 0, 8, 1.5f, 0));
    p.lines.push_back(seg(-10, -10, -9, -10, 1, 1));  // off the page: the document grows to hold it
    p.circles.push_back(dot(10, 0, 1, 0, 10, true));
    p.circles.push_back(dot(4, 4, 2, 0.25f, 2, false));
    p.texts.push_back(label(2, 6, "A<&", 7));
    // The box corners are given reversed (x0 9 > x1 7) and turned 90 degrees. The expected
    // document shows the 2 by 2 box as a 4 by 4 element at scale 2, so corners must be normalised.
    Text hi = label(0, 0, "Hi", 11);
    hi.hasBox = 1;
    hi.boxX0 = 9;
    hi.boxY0 = 1;
    hi.boxX1 = 7;
    hi.boxY1 = 3;
    hi.rotation = 90;
    p.texts.push_back(hi);
    p.buildIndex();
    return p;
}

// Writes the document where the test run checks every SVG for well-formedness.
void keep(const std::string& name, const std::string& svg) {
    // With KG_SVG_OUT unset or empty, nothing is written. Otherwise the folder is created and the
    // named file overwritten.
    const char* dir = std::getenv("KG_SVG_OUT");
    if (dir == nullptr || *dir == 0) return;
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << svg;
}

// Every text element's scale times its line's advance at font size 90 spans the 100 units of
// its (row of the) box, within what three decimals of the scale allow; lines that hold an
// escaped character are passed over. Returns how many it checked.
std::size_t expectLinesSpanTheirBoxes(const std::string& svg) {
    // Any clipping attribute would cut off lines, so none may appear.
    EXPECT_EQ(svg.find("overflow=\"hidden\""), std::string::npos);
    std::size_t checked = 0;
    const std::string open = "<text transform=\"scale(";
    for (auto at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        // strtod reads the horizontal scale that follows "scale(" directly.
        const double sx = std::strtod(svg.c_str() + at + open.size(), nullptr);
        const std::size_t start = svg.find('>', at) + 1;
        const std::string line = svg.substr(start, svg.find("</text>", start) - start);
        // Escaped lines are skipped because the entity text would be measured in place of the
        // characters it stands for.
        if (line.find('&') != std::string::npos) continue;
        // The scale is written with three decimals, an error of up to 0.0005. The drawn width is
        // sx times advance times 90, which is 100, so that error becomes 0.05 / sx units. At sx =
        // 0.294 the allowed error is about 0.17.
        EXPECT_NEAR(sx * common::advanceEm(line) * 90, 100, 0.05 / sx + 1e-6) << line;
        ++checked;
    }
    return checked;
}

std::string textElement(const Page& page) {
    const std::string svg = renderSvg(page, 2, false);
    // Text elements are nested svg elements that start with "<svg x=", unlike the root "<svg
    // xmlns". The first line found is the page's first text, and an empty result means no text was
    // drawn.
    const auto start = svg.find("<svg x=");
    if (start == std::string::npos) return {};
    return svg.substr(start, svg.find('\n', start) - start);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads every byte. A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(PcadPaint, DrawOrderIsStableByKey) {
    Page p;
    p.width = 100;
    p.height = 100;
    p.lines.push_back(seg(1, 1, 2, 1, 0, 4));
    p.lines.push_back(seg(1, 2, 2, 2, 0, 0));
    p.texts.push_back(label(1, 3, "t", 6));
    p.circles.push_back(dot(5, 5, 1, 0, 2, false));
    p.circles.push_back(dot(6, 6, 1, 0, 10, true));
    p.lines.push_back(seg(1, 4, 2, 4, 0, 4));
    p.lines.push_back(seg(1, 5, 2, 5, 0, 9));
    p.lines.push_back(seg(1, 6, 2, 6, 0, 5));
    p.buildIndex();

    std::vector<int> keys;
    for (const Item& it : p.items) keys.push_back(drawOrderKey(p, it));
    // Keys follow item order: the five lines of classes 4, 0, 4, 9 and 5, then the two circles,
    // then the text. The key is not the class itself, since class 9 gets 6 and class 5 gets 5.
    EXPECT_EQ(keys, (std::vector<int>{4, 0, 4, 6, 5, 12, 15, 20}));

    Recorder r;
    PaintStats s = paint(p, viewOf(p, 1), r, false);
    EXPECT_EQ(s.items, 8u);
    EXPECT_EQ(s.lines, 5u);
    EXPECT_EQ(s.circles, 2u);
    EXPECT_EQ(s.texts, 1u);
    std::string order;
    std::vector<double> lineYs;
    for (const Call& c : r.calls) {
        order += c.kind;
        if (c.kind == 'l') lineYs.push_back(c.b);
    }
    // All lines are drawn first, then the circles, then the text. Lines sort by key, and lines
    // with equal keys keep query order.
    EXPECT_EQ(order, "lllllcct");
    // Target y = 104 - world y: class 0, both class 4 in query order, class 5, class 9.
    EXPECT_EQ(lineYs, (std::vector<double>{102, 103, 100, 98, 99}));
    // Calls 5 and 6 are the unfilled class-2 dot (key 12) and then the filled class-10 dot (key
    // 15).
    EXPECT_FALSE(r.calls[5].filled);
    EXPECT_TRUE(r.calls[6].filled);
}

TEST(PcadPaint, StrokesColoursAndCulling) {
    Page p;
    p.lines.push_back(seg(10, 10, 20, 10, 0.1f, 1));
    p.circles.push_back(dot(30, 30, 3, 0, 4, false));
    p.buildIndex();

    Recorder r2;
    paint(p, viewOf(p, 2), r2, false);
    ASSERT_EQ(r2.calls.size(), 2u);
    // Stroke is width times scale, never below 1. At scale 2, 0.1 gives 0.2 and is drawn as 1; at
    // scale 40 the same line is 4.
    EXPECT_EQ(r2.calls[0].stroke, 1.0);
    EXPECT_EQ(r2.calls[0].colour, 0xFF141414u);
    EXPECT_EQ(r2.calls[1].stroke, 1.0);
    // Diameter 3 gives radius 1.5, which is 3 target units at scale 2.
    EXPECT_EQ(r2.calls[1].c, 3.0);  // radius at scale 2

    Recorder r40;
    paint(p, viewOf(p, 40), r40, true);
    EXPECT_NEAR(r40.calls[0].stroke, 4.0, 1e-6);
    EXPECT_EQ(r40.calls[0].colour, 0xFFECE6E0u);

    // A width that is not finite is drawn as the thinnest stroke.
    Page odd;
    odd.lines.push_back(seg(10, 10, 20, 10, std::numeric_limits<float>::quiet_NaN(), 1));
    odd.circles.push_back(dot(30, 30, 3, std::numeric_limits<float>::infinity(), 4, false));
    odd.buildIndex();
    Recorder rOdd;
    paint(odd, viewOf(odd, 2), rOdd, false);
    ASSERT_EQ(rOdd.calls.size(), 2u);
    EXPECT_EQ(rOdd.calls[0].stroke, 1.0);
    EXPECT_EQ(rOdd.calls[1].stroke, 1.0);

    // Classes 4 and 10 share a light-theme colour but differ in the dark theme.
    EXPECT_EQ(itemColour(4, false), itemColour(10, false));
    EXPECT_EQ(svgColour(itemColour(4, true)), "#23e136");
    EXPECT_EQ(svgColour(itemColour(10, true)), "#2de232");
    EXPECT_EQ(svgColour(itemColour(200, false)), "#141414");
    EXPECT_EQ(svgColour(itemColour(200, true)), "#e0e6ec");
    // svgColour writes the lowest byte as red and ignores the top byte: 0x00010203 gives #030201.
    EXPECT_EQ(svgColour(0x00010203), "#030201");

    // A view that shows none of the items draws nothing.
    View away = viewOf(p, 2);
    // Moving the centre far off the page leaves the query empty. Nothing is drawn and every count
    // stays zero.
    away.centerX = 5000;
    Recorder none;
    PaintStats s = paint(p, away, none, false);
    EXPECT_TRUE(none.calls.empty());
    EXPECT_EQ(s.items + s.lines + s.circles + s.texts, 0u);
}

TEST(PcadSvg, WholeDocumentInBothThemes) {
    const Page p = samplePage();
    // #Ln marks the colour of class n. The document is 60 by 52 because the off-page line widens
    // it: x runs -10..12 and y -10..8, plus 4 units of margin each side, times 2. Target x is
    // (world x + 14) × 2 and target y is (12 - world y) × 2, so (-10, -10) maps to (8, 44).
    const std::string body =
        "<path d=\"M28.000 24.000 L28.000 8.000\" stroke=\"#L0\" stroke-width=\"3.000\" fill=\"none\"/>\n"
        "<path d=\"M8.000 44.000 L10.000 44.000\" stroke=\"#L1\" stroke-width=\"2.000\" fill=\"none\"/>\n"
        "<path d=\"M28.000 24.000 L48.000 24.000\" stroke=\"#L4\" stroke-width=\"1.000\" fill=\"none\"/>\n"
        "<circle cx=\"36.000\" cy=\"16.000\" r=\"2.000\" fill=\"none\" stroke=\"#L2\" "
        "stroke-width=\"1.000\"/>\n"
        "<circle cx=\"48.000\" cy=\"24.000\" r=\"1.000\" fill=\"#L10\" stroke=\"#L10\" "
        "stroke-width=\"1.000\"/>\n"
        "<svg x=\"32.000\" y=\"8.000\" width=\"6.905\" height=\"4.000\" viewBox=\"0 0 100 100\" "
        "preserveAspectRatio=\"none\" overflow=\"visible\"><text transform=\"scale(0.579,1)\" x=\"0\" "
        "y=\"84\" font-family=\"Arial, sans-serif\" font-size=\"90.000\" "
        "fill=\"#L7\">A&lt;&amp;</text></svg>\n"
        "<svg x=\"42.000\" y=\"18.000\" width=\"4.000\" height=\"4.000\" viewBox=\"0 0 100 100\" "
        "preserveAspectRatio=\"none\" overflow=\"visible\"><g transform=\"translate(0,100) rotate(-90)\">"
        "<text transform=\"scale(1.177,1)\" x=\"0\" y=\"84\" font-family=\"Arial, sans-serif\" "
        "font-size=\"90.000\" fill=\"#L11\">Hi</text></g></svg>\n";
    auto themed = [&body](const char* bg, std::vector<std::pair<std::string, std::string>> cols) {
        std::string s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60.000\" height=\"52.000\" "
            "viewBox=\"0 0 60.000 52.000\">\n<rect width=\"100%\" height=\"100%\" fill=\"" +
            std::string(bg) + "\"/>\n" + body + "</svg>\n";
        for (const auto& [from, to] : cols) {
            // The match includes the closing quote, so "#L1" never touches "#L10" or "#L11". The
            // search restarts from the beginning each time because a replaced colour no longer
            // matches.
            for (auto at = s.find(from + "\""); at != std::string::npos; at = s.find(from + "\"")) {
                s.replace(at, from.size(), to);
            }
        }
        return s;
    };
    const std::string light = themed("#ffffff", {{"#L0", "#696969"},
                                                 {"#L1", "#141414"},
                                                 {"#L4", "#09831d"},
                                                 {"#L2", "#2c2c2c"},
                                                 {"#L10", "#09831d"},
                                                 {"#L7", "#005169"},
                                                 {"#L11", "#282828"}});
    const std::string dark = themed("#080a0d", {{"#L0", "#787d84"},
                                                {"#L1", "#e0e6ec"},
                                                {"#L4", "#23e136"},
                                                {"#L2", "#aeb8c3"},
                                                {"#L10", "#2de232"},
                                                {"#L7", "#69d7f5"},
                                                {"#L11", "#ccd1d7"}});
    EXPECT_EQ(renderSvg(p, 2, false), light);
    EXPECT_EQ(renderSvg(p, 2, true), dark);
    keep("pcad_sample_light.svg", light);
    keep("pcad_sample_dark.svg", dark);
}

TEST(PcadSvg, SizeMarginAndScaleClamp) {
    Page p;
    p.lines.push_back(seg(0, 0, 1, 0, 0, 1));
    p.buildIndex();
    const std::string svg = renderSvg(p, 2, true);
    // The default 421 by 298 page plus 8 units is 429 by 306, doubled to 858 by 612. World (0, 0)
    // maps to (4 × 2, (298 + 4) × 2), which is (8, 604).
    EXPECT_NE(svg.find("width=\"858.000\" height=\"612.000\" viewBox=\"0 0 858.000 612.000\""),
              std::string::npos);
    EXPECT_NE(svg.find("d=\"M8.000 604.000 L10.000 604.000\""), std::string::npos);
    // The scale is clamped: 17160 is 429 × 40, and 85.8 on the next line is 429 × 0.2.
    EXPECT_NE(renderSvg(p, 100, true).find("width=\"17160.000\""), std::string::npos);
    EXPECT_NE(renderSvg(p, 0, true).find("width=\"85.800\""), std::string::npos);
}

TEST(PcadSvg, TextRotationSqueezeAndEscaping) {
    Page p;
    p.texts.push_back(label(100, 100, "abcd", 6));
    p.buildIndex();
    auto rotated = [&p](float deg) {
        p.texts[0].rotation = deg;
        return textElement(p);
    };
    // Counter-clockwise on the page: a text at 90 reads from bottom to top.
    EXPECT_NE(rotated(89.6f).find("<g transform=\"translate(0,100) rotate(-90)\">"), std::string::npos);
    // Rotations within 0.4 degrees of a quarter turn are drawn as that quarter turn; near 0 no
    // group is written at all.
    EXPECT_EQ(rotated(359.6f).find("<g"), std::string::npos);
    EXPECT_EQ(rotated(0.4f).find("<g"), std::string::npos);
    EXPECT_NE(rotated(-90).find("\"translate(100,0) rotate(90)\""), std::string::npos);
    EXPECT_NE(rotated(180).find("\"translate(100,100) rotate(180)\""), std::string::npos);
    EXPECT_NE(rotated(45).find("\"translate(50,50) rotate(-45) translate(-50,-50)\""), std::string::npos);
    // -45.5 is brought into 0..360 and written in whole degrees. A rotation of 1e30 still draws,
    // and an infinite one draws unturned.
    EXPECT_NE(rotated(-45.5f).find("rotate(-314)"), std::string::npos);
    EXPECT_NE(rotated(1e30f).find("<svg x="), std::string::npos);
    EXPECT_EQ(rotated(std::numeric_limits<float>::infinity()).find("<g"), std::string::npos);

    // Stretched so that the measured advance spans the box: "abcd" is 4441 of 2048 em wide at
    // 90 units, four Cyrillic capitals 5185.
    p.texts[0].rotation = 0;
    // "abcd" at 90 units is 4441 / 2048 × 90 ≈ 195.2 wide, so 100 / 195.2 ≈ 0.512. The Cyrillic
    // line is 5185 / 2048 × 90 ≈ 227.9, giving 0.439.
    EXPECT_NE(textElement(p).find("scale(0.512,1)"), std::string::npos);
    p.texts[0].text = "\xD0\x90\xD0\x91\xD0\x92\xD0\x93";
    EXPECT_NE(textElement(p).find("scale(0.439,1)"), std::string::npos);

    // A line feed parts the text into lines, each in its own element.
    p.texts[0].text = "a<b&c\td\r\ne\"'>\x7F";
    const std::string escaped = renderSvg(p, 2, false);
    // The tab and the carriage return are dropped ("c\td" becomes "cd"), the line feed starts a
    // second element, and 0x7F passes through unchanged.
    EXPECT_NE(escaped.find(">a&lt;b&amp;cd</text></g><g "), std::string::npos);
    EXPECT_NE(escaped.find(">e&quot;&apos;&gt;\x7F</text></g></svg>\n"), std::string::npos);

    // U+FFFF from the decoder is not allowed in XML: U+FFFD takes its place.
    p.texts[0].text = "x\xEF\xBF\xBFy\xEF\xBF";
    EXPECT_NE(textElement(p).find(">x\xEF\xBF\xBDy\xEF\xBF</text>"), std::string::npos);
    // This neighbouring three-byte sequence passes through xmlEscape untouched, so only the exact
    // sequence above is replaced.
    EXPECT_EQ(xmlEscape("\xEF\xBF\xBE"), "\xEF\xBF\xBE");

    // Texts that cannot be placed are left out.
    p.texts[0].text = "";
    EXPECT_EQ(textElement(p), "");
    // An empty text and a lone combining mark both have zero advance, so no scale could make them
    // span a box.
    p.texts[0].text = "\xCC\x81";  // a combining mark alone: no advance
    EXPECT_EQ(textElement(p), "");
    p.texts[0].text = "abc";
    p.texts[0].hasBox = 1;
    p.texts[0].boxX0 = p.texts[0].boxX1 = 100;
    p.texts[0].boxY0 = 100;
    p.texts[0].boxY1 = 101;
    // The index keeps each item's bounds taken from its box, so it must be rebuilt after the box
    // changes. A box of zero width leaves nothing to draw into.
    p.buildIndex();
    EXPECT_EQ(textElement(p), "");
}

TEST(PcadSvg, ExportToFiles) {
    const Page p = samplePage();
    const auto dir = std::filesystem::temp_directory_path() / "kg_pcad_svg";
    // Clears anything left from an earlier run so that the missing-folder case below really has no
    // folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string name = dir.string() + "/\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82.svg";
    std::ofstream(std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(name.c_str()))))
        << std::string(100000, 'x');
    exportSvg(p, name, 2, false);
    EXPECT_EQ(readFile(std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(name.c_str())))),
              renderSvg(p, 2, false));

    const std::string missing = dir.string() + "/no/such/folder.svg";
    try {
        exportSvg(p, missing, 2, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create SVG: " + missing);
    }
    // A name that is not well-formed UTF-8 fails in path conversion with system_error.
    EXPECT_THROW(exportSvg(p, dir.string() + "/\xC3(.svg", 2, false), std::system_error);
    std::filesystem::remove_all(dir);
}

TEST(PcadSvg, WriteFailureIsReported) {
#ifdef __linux__
    try {
        // /dev/full opens normally but every write fails for lack of space, so the error can only
        // come from checking the write.
        exportSvg(samplePage(), "/dev/full", 2, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to write SVG file");
    }
#else
    GTEST_SKIP() << "needs /dev/full";
#endif
}

TEST(PcadSvg, MeasuredLinesSpanTheirBoxes) {
    Page p;
    const struct {
        const char* text;
        Rect box;
        float rotation;
    } boxed[] = {{"WWWW", {10, 10, 30, 13}, 0},
                 {"MDNC", {10, 20, 13, 40}, 90},
                 {"iiii", {40, 10, 60, 13}, 270},
                 {"SRAM\nGND\nW", {40, 20, 60, 29}, 0}};
    for (const auto& b : boxed) {
        Text t = label(0, 0, b.text, 6);
        t.hasBox = 1;
        t.boxX0 = b.box.minX;
        t.boxY0 = b.box.minY;
        t.boxX1 = b.box.maxX;
        t.boxY1 = b.box.maxY;
        t.rotation = b.rotation;
        p.texts.push_back(t);
    }
    p.texts.push_back(label(70, 70, "SR_D0", 6));  // no box: as wide as it measures
    p.buildIndex();
    const std::string svg = renderSvg(p, 2, false);
    // Seven lines: the three single-line boxes, the three rows of the stacked box, and the unboxed
    // text.
    EXPECT_EQ(expectLinesSpanTheirBoxes(svg), 7u);
    // "WWWW" is 7732 of 2048 em: the old guess of 0.578 em a character overflowed its box by
    // two thirds, and the clip cut its tail.
    EXPECT_NE(svg.find("scale(0.294,1)\" x=\"0\" y=\"84\" font-family=\"Arial, sans-serif\" "
                       "font-size=\"90.000\" fill=\"#141414\">WWWW<"),
              std::string::npos);
}

TEST(PcadSvg, RealFilesDrawEveryTextWholeAndBothFormsAlike) {
    const std::filesystem::path root(KG_TESTDATA);
    std::map<std::string, std::vector<Page>> files;
    for (const char* dir : {"pcad-bin", "pcad-ascii"}) {
        if (!std::filesystem::exists(root / dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(root / dir)) {
            if (entry.path().extension() != ".sch") continue;
            SCOPED_TRACE(entry.path().string());
            std::vector<Page> pages = loadFile(entry.path().string());
            for (std::size_t k = 0; k < pages.size(); ++k) {
                const std::string svg = renderSvg(pages[k], 2, false);
                EXPECT_GT(expectLinesSpanTheirBoxes(svg), 0u);
                keep("pcad_real_" + entry.path().stem().string() + "_" + std::to_string(k + 1) + ".svg", svg);
            }
            files[entry.path().filename().string()] = std::move(pages);
        }
    }
    // Both twins are needed for the comparison; other files have already been checked above.
    if (!files.contains("a6008mb2.sch") || !files.contains("a600_8mb_2008.sch"))
        GTEST_SKIP() << "the twin files are not present";

    // The binary boxes, unturned, by string (millimetres).
    std::multimap<std::string, std::pair<double, double>> boxes;
    for (const Page& page : files["a6008mb2.sch"]) {
        for (const Text& t : page.texts) {
            if (!t.hasBox) continue;
            double w = std::fabs(t.boxX1 - t.boxX0), h = std::fabs(t.boxY1 - t.boxY0);
            // Turning a box by a quarter swaps its sides, so swapping back gives the unturned
            // width and height to compare with the ASCII extents.
            if (t.rotation == 90 || t.rotation == 270) std::swap(w, h);
            boxes.emplace(t.text, std::make_pair(w, h));
        }
    }
    // The ASCII twin is in mil. Each of its values and designators that the binary file holds
    // too is sized within 15 % of one of its binary twins.
    std::size_t compared = 0;
    for (const Page& page : files["a600_8mb_2008.sch"]) {
        for (const Text& t : page.texts) {
            if (t.itemClass != ClassAttributeText || !boxes.contains(t.text)) continue;
            ++compared;
            // 0.0254 converts mil to millimetres, the unit of the binary boxes.
            const double w = t.extentWidth * 0.0254, h = t.extentHeight * 0.0254;
            bool near = false;
            const auto [from, to] = boxes.equal_range(t.text);
            // Equal strings can occur several times, so one twin within 15 % on both sides is
            // enough.
            for (auto it = from; it != to && !near; ++it)
                near = std::fabs(w / it->second.first - 1) <= 0.15 &&
                       std::fabs(h / it->second.second - 1) <= 0.15;
            EXPECT_TRUE(near) << t.text << " " << w << " by " << h;
        }
    }
    // Requires more than 150 matches, so the test cannot pass by comparing almost nothing.
    EXPECT_GT(compared, 150u);
}
