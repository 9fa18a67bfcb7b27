// The ASCII reader on the forms P-CAD itself saves: units inside values, mil files, pins,
// centre-first arcs, flipped symbols, several-part components and notes of several lines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pcad/ascii.h"
#include "pcad/page.h"
#include "pcad/svg.h"
#include "support/pcad_ascii_builder.h"

namespace {

using kgtest::PcadAsciiBuilder;
using pcad::Page;

std::vector<Page> read(const PcadAsciiBuilder& b) {
    const std::vector<std::uint8_t> bytes = b.bytes();
    return pcad::readAscii(bytes.data(), bytes.size());
}

Page sheetOf(const std::string& units, const std::string& library, const std::string& body) {
    PcadAsciiBuilder b(units);
    b.library = library;
    b.sheet(body);
    return read(b).at(0);
}

std::vector<std::string> strings(const Page& p) {
    std::vector<std::string> out;
    for (const pcad::Text& t : p.texts) out.push_back(t.text);
    return out;
}

constexpr double kMil = 0.0254;

struct Turn {
    float rotation;
    std::uint8_t justify;
};

// The page holds exactly these texts' rotations and justifications, in order.
void expectTurns(const Page& p, const std::vector<Turn>& expected) {
    ASSERT_EQ(p.texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.texts[i].rotation, expected[i].rotation) << i;
        EXPECT_EQ(p.texts[i].justify, expected[i].justify) << i;
    }
}

TEST(AsciiSaved, UnitsInsideValuesAndSizesOfMilFiles) {
    const Page mil =
        sheetOf("Mil", "(textStyleDef \"P\" (font (fontHeight 1.74 mm) (strokeWidth 0.2 mm)))",
                "(text (pt 25.4mm 10 mil) \"a\" (textStyleRef \"P\") (extent 1.27 mm 2.54MM))"
                "(text (pt 0 0) \"5mm\") (line (pt 0 0) (pt 10 0)) (junction (pt 0 0))"
                "(port (pt 0 0) (netNameRef \"N\")) (triplePointArc (pt 0 0) (pt 1 1) (pt 1 1))");
    ASSERT_EQ(mil.texts.size(), 3u);
    const pcad::Text& a = mil.texts[0];
    EXPECT_DOUBLE_EQ(a.x, 1000);
    EXPECT_EQ(a.y, 10);
    EXPECT_FLOAT_EQ(a.height, static_cast<float>(1.74 / kMil));
    EXPECT_DOUBLE_EQ(a.extentWidth, 50);  // the unit atoms are not elements
    EXPECT_DOUBLE_EQ(a.extentHeight, 100);
    EXPECT_EQ(mil.texts[1].text, "5mm");  // a quoted string is no number
    EXPECT_FLOAT_EQ(mil.texts[1].height, static_cast<float>(2.7 / kMil));
    EXPECT_FLOAT_EQ(mil.texts[2].height, static_cast<float>(2.6 / kMil));
    EXPECT_FLOAT_EQ(mil.lines.at(0).width, static_cast<float>(0.25 / kMil));
    ASSERT_EQ(mil.circles.size(), 2u);
    EXPECT_FLOAT_EQ(mil.circles[0].diameter, static_cast<float>(0.9 / kMil));
    EXPECT_FLOAT_EQ(mil.circles[1].diameter, static_cast<float>(0.7 / kMil));

    const Page mm = sheetOf("mm", "", "(line (pt 100mil 1) (pt 2 3 MIL) (width 1 mm)) (junction (pt 0 0))");
    EXPECT_DOUBLE_EQ(mm.lines.at(0).x1, 100 * kMil);
    EXPECT_DOUBLE_EQ(mm.lines[0].y2, 3 * kMil);
    EXPECT_EQ(mm.lines[0].width, 1.0f);
    EXPECT_EQ(mm.circles.at(0).diameter, 0.9f);

    // Without a file unit numbers stay as written.
    const Page plain = sheetOf("", "", "(text (pt 5mil 1) \"t\" (extent 3 mm 4 mm))");
    EXPECT_EQ(plain.texts.at(0).x, 5);
    EXPECT_EQ(plain.texts[0].extentHeight, 4);
    EXPECT_EQ(plain.texts[0].height, 2.7f);
}

TEST(AsciiSaved, PinStrokesNumbersAndNames) {
    const std::string lib =
        "(symbolDef \"P\""
        " (pin (pt 0 0) (pinLength 100) (pinDes (text (pt 0 0) \"1\")))"
        " (pin (pt 0 0) (rotation 90) (pinLength 100) (isFlipped True)"
        "  (pinDisplay (dispPinDes False) (dispPinName True)) (pinDes (text (pt 0 0) \"2\"))"
        "  (pinName (text (pt 0 0) \"N\")))"
        " (pin (pt 0 0) (rotation 180) (pinLength 2.54 mm) (pinDisplay (dispPinName False))"
        "  (pinName (text (pt 0 0) \"hidden\")) (pinDes (text (pt 0 0) \"3\")))"
        " (pin (pt 0 0) (rotation 270)) (pin (rotation 90)))";
    const Page p = sheetOf("Mil", lib,
                           "(symbol (symbolRef \"P\") (pt 1000 2000))"
                           "(symbol (symbolRef \"P\") (pt 0 0) (rotation 90) (isFlipped True))");
    ASSERT_EQ(p.lines.size(), 8u);  // a pin without a point has no stroke
    const double ends[4][2] = {{1100, 2000}, {1000, 2100}, {900, 2000}, {1000, 1700}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.lines[i].x1, 1000);
        EXPECT_EQ(p.lines[i].y1, 2000);
        EXPECT_DOUBLE_EQ(p.lines[i].x2, ends[i][0]) << i;
        EXPECT_DOUBLE_EQ(p.lines[i].y2, ends[i][1]) << i;
        EXPECT_EQ(p.lines[i].itemClass, pcad::ClassSymbolGraphics);
        EXPECT_FLOAT_EQ(p.lines[i].width, static_cast<float>(0.25 / kMil));
    }
    // Mirrored, then turned a quarter: +x becomes -y.
    EXPECT_NEAR(p.lines[4].x2, 0, 1e-9);
    EXPECT_NEAR(p.lines[4].y2, -100, 1e-9);
    EXPECT_EQ(strings(p), (std::vector<std::string>{"1", "N", "3", "1", "N", "3"}));

    // 300 mil is 7.62 mm.
    const Page mm =
        sheetOf("mm", "(symbolDef \"P\" (pin (pt 0 0) (rotation 270)))", "(symbol (symbolRef \"P\"))");
    EXPECT_DOUBLE_EQ(mm.lines.at(0).y2, -7.62);
}

TEST(AsciiSaved, FlippedAndUpsideDownTexts) {
    const std::string lib =
        "(symbolDef \"T\" (text (pt 0 0) \"plain\" (justify Left))"
        " (text (pt 0 0) \"own\" (isFlipped True))"
        " (text (pt 0 0) \"turned\" (rotation 180) (justify UpperLeft)))";
    const Page p =
        sheetOf("", lib,
                "(symbol (symbolRef \"T\")) (symbol (symbolRef \"T\") (isFlipped True))"
                "(symbol (symbolRef \"T\") (rotation 90)) (text (pt 10 20) \"up\" (justify UpperRight))");
    ASSERT_EQ(p.texts.size(), 10u);
    const std::uint8_t justify[9] = {pcad::JustifyLeft,  pcad::JustifyLowerRight, pcad::JustifyLowerRight,
                                     pcad::JustifyRight, pcad::JustifyLowerLeft,  pcad::JustifyLowerLeft,
                                     pcad::JustifyLeft,  pcad::JustifyLowerRight, pcad::JustifyUpperLeft};
    const float rotation[9] = {0, 0, 0, 0, 0, 0, 90, 90, 270};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(p.texts[i].justify, justify[i]) << i;
        EXPECT_EQ(p.texts[i].rotation, rotation[i]) << i;
        EXPECT_EQ(p.texts[i].itemClass, pcad::ClassAttributeText);
    }
    // Upper right: the box hangs below and to the left of the anchor.
    const pcad::Rect up = pcad::textBounds(p.texts[9]);
    EXPECT_DOUBLE_EQ(up.maxX, 10);
    EXPECT_DOUBLE_EQ(up.maxY, 20);
    EXPECT_NEAR(up.minY, 20 - 2.7 * 1.32, 1e-5);  // a stroke cell of the default height
}

TEST(AsciiSaved, FlippedTextsAtQuarterTurns) {
    // A flipped text is its box mirrored in the symbol: its own rotation turns the other way,
    // left and right swap, then the instance's rotation is added. The pin number below a
    // downward pin then stays beside the pin, below the symbol's edge.
    const std::string lib =
        "(symbolDef \"Q\" (text (pt 0 -65) \"bottom\" (rotation 270) (isFlipped True))"
        " (text (pt 0 0) \"name\" (rotation 90) (isFlipped True) (justify Right))"
        " (text (pt 0 0) \"plain\" (rotation 90)))";
    const Page p = sheetOf("", lib,
                           "(symbol (symbolRef \"Q\")) (symbol (symbolRef \"Q\") (isFlipped True))"
                           "(symbol (symbolRef \"Q\") (rotation 90))");
    expectTurns(p, {{90, pcad::JustifyLowerRight},
                    {270, pcad::JustifyLeft},
                    {90, pcad::JustifyLowerLeft},
                    {270, pcad::JustifyLowerLeft},
                    {90, pcad::JustifyRight},
                    {270, pcad::JustifyLowerRight},
                    {0, pcad::JustifyUpperLeft},
                    {0, pcad::JustifyLeft},
                    {0, pcad::JustifyUpperRight}});
    const pcad::Rect bottom = pcad::textBounds(p.texts[0]);
    EXPECT_DOUBLE_EQ(bottom.maxY, -65);
    EXPECT_DOUBLE_EQ(bottom.maxX, 0);
    // Turned a quarter with its symbol it lies right of the symbol's edge, below the pin.
    const pcad::Rect turned = pcad::textBounds(p.texts[6]);
    EXPECT_NEAR(turned.minX, 65, 1e-9);
    EXPECT_NEAR(turned.maxY, 0, 1e-9);
}

TEST(AsciiSaved, ExtentsAndMeasuredTexts) {
    // A stated extent is the box, whole; one with a side of 0 or less says nothing. Without one
    // a text is a cell of its style high (1.32 a stroke font, 1.19 a displayed TrueType font)
    // and as long as it draws at that height ("YM2203" 7628 of 2048 em).
    const std::string lib =
        "(textStyleDef \"S\" (font (fontType Stroke) (fontHeight 2.54)) (font (fontType TrueType)"
        "  (fontHeight 4)))"
        "(textStyleDef \"T\" (font (fontType Stroke) (fontHeight 2.54)) (font (fontType TrueType)"
        "  (fontHeight 3.175)) (textStyleDisplayTType True))";
    const Page p =
        sheetOf("mm", lib,
                "(text (pt 0 0) \"YM2203\" (extent 10 3)) (text (pt 0 0) \"YM2203\" (extent 0.0 0.0))"
                "(text (pt 0 0) \"YM2203\" (textStyleRef \"S\") (extent -1 3))"
                "(text (pt 0 0) \"YM2203\" (textStyleRef \"T\"))");
    ASSERT_EQ(p.texts.size(), 4u);
    const double em = 7628.0 / 2048 * 0.9;
    const double cells[] = {3, 2.7 * 1.32, 2.54 * 1.32, 3.175 * 1.19};
    const double widths[] = {10, em * cells[1], em * cells[2], em * cells[3]};
    for (int i = 0; i < 4; ++i) {
        const pcad::Rect r = pcad::textBounds(p.texts[i]);
        EXPECT_NEAR(r.maxX - r.minX, widths[i], 1e-5) << i;
        EXPECT_NEAR(r.maxY - r.minY, cells[i], 1e-5) << i;
    }
}

TEST(AsciiSaved, PortLabelsAlongTheirPorts) {
    // Vertical when turned a quarter or of a "_Vert" type (not both): turned to 90, above the
    // point when pointing up, below when pointing down. The file's port style sizes labels
    // that name none; a port's own style wins.
    const std::string lib =
        "(textStyleDef \"(PortStyle)\" (font (fontHeight 1.5))) (textStyleDef \"Big\" (font (fontHeight 3)))";
    const Page p =
        sheetOf("mm", lib,
                "(port (pt 10 10) (netNameRef \"A\")) (port (pt 10 10) (netNameRef \"A\") (rotation 90))"
                "(port (pt 10 10) (netNameRef \"A\") (rotation 270) (isFlipped True))"
                "(port (pt 10 10) (portType NoAngle_Sgl_Vert) (netNameRef \"A\"))"
                "(port (pt 10 10) (portType NoAngle_Sgl_Vert) (netNameRef \"A\") (rotation 180))"
                "(port (pt 10 10) (portType NoAngle_Sgl_Vert) (netNameRef \"A\") (rotation 90))"
                "(port (pt 10 10) (netNameRef \"A\") (rotation 180) (textStyleRef \"Big\"))");
    expectTurns(p, {{0, pcad::JustifyLowerLeft},
                    {90, pcad::JustifyLowerLeft},
                    {90, pcad::JustifyLowerRight},
                    {90, pcad::JustifyLowerLeft},
                    {90, pcad::JustifyLowerRight},
                    {0, pcad::JustifyLowerRight},
                    {0, pcad::JustifyLowerRight}});
    for (std::size_t i = 0; i < p.texts.size(); ++i)
        EXPECT_NEAR(p.texts[i].extentHeight, i < 6 ? 1.98 : 3.96, 1e-5) << i;  // stroke cells
    // "A" (1366 of 2048 em) reads upwards from the point of the second port.
    const pcad::Rect up = pcad::textBounds(p.texts[1]);
    EXPECT_DOUBLE_EQ(up.minY, 10);
    EXPECT_NEAR(up.maxY, 10 + 1366.0 / 2048 * 1.98 * 0.9, 1e-5);
    EXPECT_NEAR(up.minX, 10 - 1.98, 1e-5);
}

TEST(AsciiSaved, ArcsPolygonsAndPorts) {
    const Page p =
        sheetOf("", "(symbolDef \"G\" (poly (pt 0 0) (pt 1 0)) (arc (pt 0 0) (radius 1) (sweepAngle 30)))",
                "(triplePointArc (pt 10 10) (pt 20 10) (pt 10 20.05))"
                "(arc (pt 0 0) (radius 5) (startAngle 90) (sweepAngle -180) (width 0.1))"
                "(arc (pt 0 0) (radius 0) (sweepAngle 90)) (poly (pt 0 0) (pt 4 0) (pt 0 3))"
                "(symbol (symbolRef \"G\"))"
                "(port (pt 0 0) (netNameRef \"R\")) (port (pt 0 0) (netNameRef \"L\") (isFlipped True))"
                "(port (pt 0 0) (netNameRef \"L\") (rotation 180))"
                "(port (pt 0 0) (netNameRef \"R\") (rotation 180) (isFlipped True))");
    // Centre first: a counter-clockwise quarter about (10, 10) from the second point.
    ASSERT_EQ(p.lines.size(), 28u + 56u + 3u + 1u + 9u);
    EXPECT_EQ(p.lines[0].x1, 20);
    EXPECT_EQ(p.lines[0].y1, 10);
    EXPECT_NEAR(p.lines[27].x2, 10, 1e-9);
    EXPECT_NEAR(p.lines[27].y2, 20, 1e-9);
    EXPECT_GT(p.lines[13].x2, 10);
    // Clockwise half turn from the top, through (5, 0).
    EXPECT_NEAR(p.lines[28].x1, 0, 1e-9);
    EXPECT_NEAR(p.lines[28].y1, 5, 1e-9);
    EXPECT_NEAR(p.lines[55].x2, 5, 0.03);
    EXPECT_NEAR(p.lines[83].y2, -5, 1e-9);
    EXPECT_EQ(p.lines[28].width, 0.1f);
    // The triangle is closed.
    EXPECT_EQ(p.lines[86].x1, 0);
    EXPECT_EQ(p.lines[86].y1, 3);
    EXPECT_EQ(p.lines[86].y2, 0);
    EXPECT_EQ(p.lines[86].itemClass, pcad::ClassSheetGraphics);
    EXPECT_EQ(p.lines[87].itemClass, pcad::ClassSymbolGraphics);
    EXPECT_EQ(p.lines[88].itemClass, pcad::ClassSymbolGraphics);

    ASSERT_EQ(p.texts.size(), 4u);
    for (const pcad::Text& t : p.texts)
        EXPECT_EQ(t.justify, t.text == "L" ? pcad::JustifyLowerRight : pcad::JustifyLowerLeft);
}

TEST(AsciiSaved, ReferencesOfPartsAndTypes) {
    PcadAsciiBuilder b("mm");
    b.library =
        "(symbolDef \"U\" (attr \"RefDes\" \"\" (pt 0 0) (isVisible True))"
        " (attr \"Type\" \"\" (pt 0 5) (isVisible True)))"
        "(compDef \"CPLD_1\" (compHeader (numParts 2))) (compDef \"ONE\" (compHeader (numParts 1)))"
        "(compDef \"OPAMP\" (compHeader (numParts 2) (numType Numeric)))";
    b.netlist =
        "(compInst \"CPLD\" (compRef \"CPLD_1\") (originalName \"CPLD\")) (compInst \"DA5\" (compRef "
        "\"OPAMP\"))"
        "(compInst \"R1\" (compRef \"ONE\"))";
    b.sheet(
        "(symbol (symbolRef \"U\") (refDesRef \"CPLD\") (partNum 1))"
        "(symbol (symbolRef \"U\") (refDesRef \"DA5\") (partNum 1))"
        "(symbol (symbolRef \"U\") (refDesRef \"CPLD\") (partNum 2))"
        "(symbol (symbolRef \"U\") (refDesRef \"R1\") (partNum 1))");
    EXPECT_EQ(strings(read(b).at(0)),
              (std::vector<std::string>{"CPLD:A", "CPLD", "DA5:1", "OPAMP", "CPLD:B", "CPLD", "R1", "ONE"}));
}

TEST(AsciiSaved, NotesOfSeveralLines) {
    PcadAsciiBuilder b("mm");
    b.header = "(workspaceSize 100 80)";
    b.sheet("(text (pt 10 10) \"one\\r\\ntwo\\nthree\") (text (pt 10 50) \"C:\\temp\")");
    const Page p = read(b).at(0);
    ASSERT_EQ(p.texts.size(), 2u);
    EXPECT_EQ(p.texts[0].text, "one\ntwo\nthree");
    EXPECT_EQ(p.texts[1].text, "C:\\temp");
    const pcad::Rect box = pcad::textBounds(p.texts[0]);
    // Three stroke cells of the default height; as wide as "three" (4668 of 2048 em) draws.
    const double cell = 2.7 * 1.32;
    EXPECT_NEAR(box.maxY - box.minY, 3 * cell, 1e-5);
    EXPECT_NEAR(box.maxX - box.minX, 4668.0 / 2048 * cell * 0.9, 1e-5);

    // Stacked in three rows of the box, each as wide as its share of the longest line ("one"
    // 3417 of 4668), its own advance stretched over its row (100 / (3417 / 2048 * 90)).
    const std::string svg = pcad::renderSvg(p, 2, false);
    EXPECT_NE(svg.find("<g transform=\"translate(0.000,0.000) scale(0.732,0.333)\"><text transform=\"scale("
                       "0.666,1)\" x=\"0\" y=\"84\""),
              std::string::npos);
    EXPECT_NE(svg.find("<g transform=\"translate(0.000,66.667) scale(1.000,0.333)\"><text transform=\"scale("
                       "0.487,1)\""),
              std::string::npos);
    EXPECT_NE(svg.find(">three</text></g></svg>"), std::string::npos);
}

}  // namespace

// Buses are drawn as the binary reader draws them; an entry adds nothing, since its wire
// already ends on the bus.
TEST(AsciiSaved, BusesAndTheirEntries) {
    const Page mil = sheetOf("Mil", "",
                             "(bus \"B\" (pt 1000 500) (pt 1000 1500) (pt 2000 1500))"
                             "(busEntry (busNameRef \"B\") (pt 1000 1200) (orient Right))"
                             "(wire (line (pt 900 1200) (pt 1000 1200)))");
    ASSERT_EQ(mil.lines.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(mil.lines[k].itemClass, pcad::ClassBus);
        EXPECT_FLOAT_EQ(mil.lines[k].width, 30);
    }
    EXPECT_EQ(std::make_tuple(mil.lines[1].x1, mil.lines[1].y1, mil.lines[1].x2, mil.lines[1].y2),
              std::make_tuple(1000.0, 1500.0, 2000.0, 1500.0));
    EXPECT_EQ(mil.lines[2].itemClass, pcad::ClassWire);

    const Page mm = sheetOf("mm", "", "(bus \"B\" (pt 0 0) (pt 10 0)) (bus \"C\" (pt 5 5))");
    ASSERT_EQ(mm.lines.size(), 1u);
    EXPECT_EQ(mm.lines[0].width, 0.762f);
}

// The title block's fields that have no definition are filled in as P-CAD does: the page's
// number, the number of pages, the file's name and the date the header stamps.
TEST(AsciiSaved, FieldsThatPCadComputes) {
    PcadAsciiBuilder b("mm");
    b.fileName = "Z:\\boards\\release\\zx.sch";
    b.asciiHeader = "(timeStamp 2019 2 10 21 8 13)";
    b.header = "(designInfo (fieldSet \"(Default)\" (fieldDef \"Filename\" \"\")))";
    b.design =
        "(titleSheet \"\" (field \"Sheet Number\" (pt 1 1)) (field \"Number Of Sheets\" (pt 2 1))"
        " (field \"Current Date\" (pt 3 1)) (field \"Filename\" (pt 4 1)) (field \"Time\" (pt 5 1)))";
    b.sheet("").sheet("");
    const std::vector<Page> pages = read(b);
    ASSERT_EQ(pages.size(), 2u);
    // A definition wins, also an empty one: its field stays empty.
    EXPECT_EQ(strings(pages[0]), (std::vector<std::string>{"1", "2", "Sun Feb 10, 2019"}));
    EXPECT_EQ(strings(pages[1]), (std::vector<std::string>{"2", "2", "Sun Feb 10, 2019"}));
    EXPECT_EQ(pages[1].texts[2].itemClass, pcad::ClassTitleText);

    b.header.clear();
    const std::pair<const char*, const char*> stamps[] = {{"(timeStamp 2024 2 29)", "Thu Feb 29, 2024"},
                                                          {"(timeStamp 2023 2 29)", ""},
                                                          {"(timeStamp 2019 2)", ""}};
    for (const auto& [stamp, date] : stamps) {
        b.asciiHeader = stamp;
        std::vector<std::string> expected{"1", "2", date, "zx.sch"};
        if (*date == 0) expected.erase(expected.begin() + 2);  // no date: the field stays empty
        EXPECT_EQ(strings(read(b).at(0)), expected) << stamp;
    }
}

// P-CAD 2006 leaves "(pageSize" open when a sheet prints scaled to fit: the lists still open at
// the end of the file close there, and the sheet reads as if the bracket were written. A file
// cut short before its sheets reads too, and is then refused for what it lacks.
TEST(AsciiSaved, ListsLeftOpenAtTheEnd) {
    const std::string items = "(line (pt 0 0) (pt 100 100)) (text (pt 10 10) \"note\") (junction (pt 5 5))";
    PcadAsciiBuilder closed("Mil"), open("Mil");
    closed.sheet(items + " (pageSize (ScaleToFitPage )) (sheetOrderNum 1)");
    open.sheet(items + " (pageSize (ScaleToFitPage ) (sheetOrderNum 1)");
    const Page whole = read(closed).at(0);
    const std::vector<Page> cut = read(open);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].lines.size(), 1u);
    EXPECT_EQ(pcad::renderSvg(cut[0], 1, false), pcad::renderSvg(whole, 1, false));

    const std::string text = closed.text();
    const auto readCut = [&](const std::string& before) {
        const std::string bytes = text.substr(0, text.find(before));
        try {
            pcad::readAscii(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(readCut("(sheet "), "ASCII file has no sheets");
    EXPECT_EQ(readCut("(netlist "), "Missing schematicDesign");
}

// Every number of a page, in order, and its strings: two pages drawn alike give equal lists.
std::vector<double> numbers(const Page& p, std::vector<std::string>& texts) {
    std::vector<double> out;
    for (const pcad::Line& l : p.lines)
        out.insert(out.end(), {l.x1, l.y1, l.x2, l.y2, l.width, 1.0 * l.itemClass});
    for (const pcad::Circle& c : p.circles) out.insert(out.end(), {c.x, c.y, c.diameter, 1.0 * c.itemClass});
    for (const pcad::Text& t : p.texts) {
        out.insert(out.end(), {t.x, t.y, t.height, t.rotation, 1.0 * t.justify, 1.0 * t.itemClass,
                               t.extentWidth, t.extentHeight});
        texts.push_back(t.text);
    }
    return out;
}

TEST(AsciiSaved, InstancesOfOneDefinitionAsOfADefinitionEach) {
    // A definition is read once and placed at each instance: no instance's turn, flip or
    // position may stay with it for the next one.
    const std::string body =
        " (line (pt 0 0) (pt 100 50) (width 10)) (triplePointArc (pt 0 0) (pt 50 0) (pt 0 50))"
        " (triplePointArc (pt 20 20) (pt 30 30) (pt 30 30)) (arc (pt 5 5) (radius 40) (startAngle 30)"
        " (sweepAngle 200)) (poly (pt 0 0) (pt 60 0) (pt 60 40))"
        " (pin (pt 0 0) (rotation 90) (pinLength 100) (pinDisplay (dispPinName True))"
        "  (pinDes (text (pt 10 10) \"7\" (rotation 90) (isFlipped True)))"
        "  (pinName (text (pt -10 10) \"CLK\" (justify Right) (extent 1.9 mm 3 mm))))"
        " (text (pt 40 -20) \"note\" (rotation 180) (justify UpperLeft))"
        " (attr \"RefDes\" \"\" (pt 0 -30) (isVisible True)))";
    const std::string placements[] = {"(pt 1000 2000)", "(pt 0 0) (rotation 90) (isFlipped True)",
                                      "(pt -300 50) (rotation 180)",
                                      "(pt 7 9) (rotation 33.5) (isFlipped True)", "(pt 1000 2000)"};
    std::string shared, own, library;
    for (int i = 0; i < 5; ++i) {
        const std::string at = placements[i] + " (refDesRef \"U" + std::to_string(i) + "\"))";
        shared += "(symbol (symbolRef \"S\") " + at;
        own += "(symbol (symbolRef \"S" + std::to_string(i) + "\") " + at;
        library += "(symbolDef \"S" + std::to_string(i) + "\"" + body;
    }
    std::vector<std::string> sharedTexts, ownTexts;
    const Page once = sheetOf("Mil", "(symbolDef \"S\"" + body, shared);
    const Page each = sheetOf("Mil", library, own);
    EXPECT_EQ(numbers(once, sharedTexts), numbers(each, ownTexts));
    EXPECT_EQ(sharedTexts, ownTexts);
    EXPECT_EQ(once.circles.size(), 5u);
    EXPECT_EQ(once.texts.size(), 20u);
}

TEST(AsciiSaved, AttributesOfOneNameTheLastShown) {
    // Of the lists of one name the last counts, an instance's own over the definition's; the
    // texts come out in byte order of the names, whichever the instance.
    const std::string lib =
        "(symbolDef \"S\" (attr \"b\" \"def b1\" (pt 0 0) (isVisible True))"
        " (attr \"a\" \"def a\" (pt 0 0) (isVisible True)) (attr \"b\" \"def b2\" (pt 0 0) (isVisible True))"
        " (attr \"c\" \"def c\" (pt 0 0) (isVisible True)))";
    const Page p = sheetOf("mm", lib,
                           "(symbol (symbolRef \"S\") (attr \"c\" \"own c1\" (pt 0 0) (isVisible True))"
                           " (attr \"B\" \"own B\" (pt 0 0) (isVisible True))"
                           " (attr \"c\" \"own c2\" (pt 0 0) (isVisible True)))"
                           "(symbol (symbolRef \"S\"))");
    EXPECT_EQ(strings(p),
              (std::vector<std::string>{"own B", "def a", "def b2", "own c2", "def a", "def b2", "def c"}));
}
