// The record builders on their own: property maps in, primitives out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_metrics.h"
#include "schq/overbars.h"
#include "schq/sheet_builder.h"

namespace {

using schq::Point;
using schq::Primitive;
using schq::PropertyMap;

// Every y read from a record is flipped against this height. A file y of 660 lands at 760 − 660 =
// 100 on the sheet, which is why later cases place items at LOCATION.Y 660 or 560 to get sheet y
// 100 or 200.
constexpr double kSheetHeight = 760;

// Gives each case a fresh builder that writes into out and reads sheet settings from sheet. Both
// members are declared before builder, so they are constructed first. Later cases change sheet and
// clear out after construction and rely on the builder seeing those changes.
struct Fixture {
    // RECORD 31 is the sheet record's type; cases add SIZEn and SYSTEMFONT entries to it when they
    // need font sizes.
    PropertyMap sheet{{"RECORD", "31"}};
    std::vector<Primitive> out;
    schq::SheetBuilder builder{kSheetHeight, sheet, out};
};

// ASSERT_EQ here returns only from this helper. A size mismatch therefore stops the element checks
// from indexing past the end, while the calling test carries on. Coordinates are compared within
// 1e-9 because arcs and turned symbols come from trigonometry.
void expectPoints(const Primitive& p, const std::vector<Point>& expected) {
    ASSERT_EQ(p.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(p.points[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(p.points[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

// Checks the bounding box. For strokes, the expected boxes below are the points widened by the
// stroke width plus 1 on each side: a 0.6 stroke at x 10 gives 10 − 1.6 = 8.4.
void expectBox(const Primitive& p, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(p.minX, x0, 1e-9);
    EXPECT_NEAR(p.minY, y0, 1e-9);
    EXPECT_NEAR(p.maxX, x1, 1e-9);
    EXPECT_NEAR(p.maxY, y1, 1e-9);
}

TEST(SchqGraphics, VertexListsAndUsablePoints) {
    // Vertex lists are cut at 5000 however many the count claims, and a negative count yields
    // none.
    EXPECT_EQ(schq::readVertices(PropertyMap{{"LOCATIONCOUNT", "6000"}}, 10).size(), 5000u);
    EXPECT_TRUE(schq::readVertices(PropertyMap{{"LOCATIONCOUNT", "-3"}}, 10).empty());
    // The height here is 100, so Y1 = 2 reads as 98 and Y3 = 6 as 94. The second vertex has no
    // keys at all and comes out as (0, 100), the flipped origin.
    const auto v = schq::readVertices(
        PropertyMap{{"LOCATIONCOUNT", "3"}, {"X1", "1"}, {"Y1", "2"}, {"X3", "5"}, {"Y3", "6"}}, 100);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].x, 1);
    EXPECT_EQ(v[0].y, 98);
    EXPECT_EQ(v[1].x, 0);  // a missing vertex is not skipped
    EXPECT_EQ(v[1].y, 100);
    EXPECT_EQ(v[2].y, 94);

    // A point is usable when each coordinate is strictly inside ±10000000 and not NaN. So
    // 9999999.9 passes, while exactly 10000000 fails on either axis.
    EXPECT_TRUE(schq::isUsablePoint({9999999.9, -9999999.9}));
    EXPECT_FALSE(schq::isUsablePoint({10000000, 0}));
    EXPECT_FALSE(schq::isUsablePoint({0, -10000000}));
    EXPECT_FALSE(schq::isUsablePoint({0, std::numeric_limits<double>::quiet_NaN()}));

    // Record type 6 with one vertex draws nothing. One unusable vertex drops the whole line, not
    // just that point. Only the third call, whose vertices are all usable, adds a primitive.
    Fixture f;
    f.builder.addGraphic(PropertyMap{{"LOCATIONCOUNT", "1"}, {"X1", "5"}}, 6, 0xFF000001);
    f.builder.addGraphic(PropertyMap{{"LOCATIONCOUNT", "2"}, {"X1", "10000000"}, {"X2", "5"}}, 6, 0xFF000001);
    EXPECT_TRUE(f.out.empty());
    f.builder.addGraphic(PropertyMap{{"LOCATIONCOUNT", "2"}, {"X1", "9999999"}, {"X2", "5"}}, 6, 0xFF000001);
    EXPECT_EQ(f.out.size(), 1u);
}

TEST(SchqGraphics, PolylinesPolygonsAndWires) {
    Fixture f;
    // File y 700 and 660 become sheet y 60 and 100, giving the points checked below.
    const PropertyMap line{{"LOCATIONCOUNT", "2"}, {"X1", "10"}, {"Y1", "700"}, {"X2", "40"}, {"Y2", "660"}};
    f.builder.addGraphic(line, 6, 0xFF010203);
    PropertyMap wide = line;
    wide["LINEWIDTH"] = "3";
    wide["COLOR"] = "255";
    // Type 27 goes to the wire layer. Its COLOR replaces the default stroke passed in, 255 gaining
    // an opaque alpha byte to become 0xFF0000FF.
    f.builder.addGraphic(wide, 27, 0xFF010203);
    // LINEWIDTH 1, 2 and 3 map to 0.95, 1.7 and 3.0. The value 4 is outside that table and falls
    // back to the same 0.6 as a missing width.
    for (const char* w : {"1", "2", "4"}) {
        PropertyMap r = line;
        r["LINEWIDTH"] = w;
        f.builder.addGraphic(r, 6, 0);
    }
    ASSERT_EQ(f.out.size(), 5u);
    const Primitive& p = f.out[0];
    EXPECT_EQ(p.kind, schq::Polyline);
    EXPECT_EQ(p.layer, schq::Graphics);
    EXPECT_EQ(p.stroke, 0xFF010203u);
    // 0x00FFFFFF, with a zero alpha byte, is the no-fill value used throughout these cases.
    EXPECT_EQ(p.fill, 0x00FFFFFFu);
    EXPECT_DOUBLE_EQ(p.strokeWidth, 0.6);
    expectPoints(p, {{10, 60}, {40, 100}});
    // For width 0.6 the margin is 1.6: 10 − 1.6 = 8.4 and 40 + 1.6 = 41.6, and y runs from 60 −
    // 1.6 to 100 + 1.6. For the width-3 wire the margin is 4, giving x from 6 to 44.
    expectBox(p, 8.4, 58.4, 41.6, 101.6);
    EXPECT_EQ(f.out[1].layer, schq::Wires);
    EXPECT_EQ(f.out[1].stroke, 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(f.out[1].strokeWidth, 3.0);
    expectBox(f.out[1], 6, 56, 44, 104);
    EXPECT_DOUBLE_EQ(f.out[2].strokeWidth, 0.95);
    EXPECT_DOUBLE_EQ(f.out[3].strokeWidth, 1.7);
    EXPECT_DOUBLE_EQ(f.out[4].strokeWidth, 0.6);

    Fixture g;
    // Type 7 makes a polygon. The calls add flags one at a time, so each output shows which key
    // decided its fill.
    PropertyMap polygon = line;
    polygon["COLOR"] = "16777215";
    g.builder.addGraphic(polygon, 7, 0);
    polygon["ISSOLID"] = "T";
    g.builder.addGraphic(polygon, 7, 0);
    polygon["AREACOLOR"] = "65280";
    g.builder.addGraphic(polygon, 7, 0);
    polygon["ISSOLID"] = "t";
    g.builder.addGraphic(polygon, 7, 0);
    polygon["ISSOLID"] = "T";
    polygon["TRANSPARENT"] = "T";
    g.builder.addGraphic(polygon, 7, 0);
    ASSERT_EQ(g.out.size(), 5u);
    EXPECT_EQ(g.out[4].fill, 0x00FFFFFFu);  // see-through
    EXPECT_EQ(g.out[0].kind, schq::Polygon);
    EXPECT_EQ(g.out[0].fill, 0x00FFFFFFu);
    // With ISSOLID but no AREACOLOR, the fill takes the record's COLOR, here 16777215 made opaque.
    EXPECT_EQ(g.out[1].fill, 0xFFFFFFFFu);  // the stroke colour
    EXPECT_EQ(g.out[2].fill, 0xFF00FF00u);
    EXPECT_EQ(g.out[3].fill, 0x00FFFFFFu);  // only an exact "T" is solid
}

TEST(SchqGraphics, LinesAndRectangles) {
    Fixture f;
    // Types 13 and 14 take two corners from LOCATION and CORNER instead of a vertex list. File y
    // 20 and 5 become 740 and 755.
    f.builder.addGraphic(
        PropertyMap{{"LOCATION.X", "10"}, {"LOCATION.Y", "20"}, {"CORNER.X", "30"}, {"CORNER.Y", "5"}}, 13,
        7);
    f.builder.addGraphic(
        PropertyMap{{"LOCATION.X", "10"}, {"LOCATION.Y", "20"}, {"CORNER.X", "10"}, {"CORNER.Y", "20"}}, 13,
        7);
    ASSERT_EQ(f.out.size(), 2u);
    EXPECT_EQ(f.out[0].kind, schq::Line);
    expectPoints(f.out[0], {{10, 740}, {30, 755}});
    // A line whose ends coincide is kept and still gets the stroke margin box, 10 ± 1.6.
    expectPoints(f.out[1], {{10, 740}, {10, 740}});  // zero length is kept
    expectBox(f.out[1], 8.4, 738.4, 11.6, 741.6);

    Fixture r;
    const PropertyMap rect{
        {"LOCATION.X", "50"}, {"LOCATION.Y", "60"}, {"CORNER.X", "10"}, {"CORNER.Y", "100"}};
    r.builder.addGraphic(rect, 14, 5);
    PropertyMap solid = rect;
    solid["ISSOLID"] = "T";
    r.builder.addGraphic(solid, 14, 5);
    solid["TRANSPARENT"] = "T";
    r.builder.addGraphic(solid, 14, 5);
    solid["TRANSPARENT"] = "F";
    solid["AREACOLOR"] = "1";
    r.builder.addGraphic(solid, 14, 5);
    ASSERT_EQ(r.out.size(), 4u);
    EXPECT_EQ(r.out[0].kind, schq::Rectangle);
    // The rectangle's corners are kept in record order, not sorted into min and max.
    expectPoints(r.out[0], {{50, 700}, {10, 660}});
    EXPECT_EQ(r.out[0].fill, 0x00FFFFFFu);
    // A solid rectangle with no AREACOLOR gets the default fill 0xFFB0F5FC. TRANSPARENT T removes
    // the fill again, and AREACOLOR 1 is used as given once made opaque.
    EXPECT_EQ(r.out[1].fill, 0xFFB0F5FCu);
    EXPECT_EQ(r.out[2].fill, 0x00FFFFFFu);
    EXPECT_EQ(r.out[3].fill, 0xFF000001u);
}

TEST(SchqGraphics, EllipsesAndArcs) {
    // Each call runs type 12 in a fresh builder around file (100, 100), which is sheet (100, 660),
    // with radius 10. A null argument leaves that angle key out.
    auto arc = [](const char* start, const char* end) {
        Fixture f;
        PropertyMap r{{"LOCATION.X", "100"}, {"LOCATION.Y", "100"}, {"RADIUS", "10"}};
        if (start) r["STARTANGLE"] = start;
        if (end) r["ENDANGLE"] = end;
        f.builder.addGraphic(r, 12, 9);
        return f.out;
    };
    // A 0 to 90 degree sweep becomes 19 points, one segment per 5 degrees. It starts at angle 0,
    // (110, 660), and ends at angle 90, (100, 650).
    auto a = arc("0", "90");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, schq::Polyline);
    EXPECT_EQ(a[0].points.size(), 19u);
    EXPECT_NEAR(a[0].points.front().x, 110, 1e-9);
    EXPECT_NEAR(a[0].points.front().y, 660, 1e-9);
    EXPECT_NEAR(a[0].points.back().x, 100, 1e-9);
    EXPECT_NEAR(a[0].points.back().y, 650, 1e-9);  // counter-clockwise in the file is upwards here
    // A 10 degree sweep still gets 4 segments. Going from 350 to 10 wraps through 0 rather than
    // running 340 degrees back, so point 2, the middle of 5, lies at angle 0. A 359 degree sweep
    // takes 73 points, 72 segments.
    EXPECT_EQ(arc("0", "10")[0].points.size(), 5u);
    const auto wrap = arc("350", "10");
    EXPECT_EQ(wrap[0].points.size(), 5u);
    EXPECT_NEAR(wrap[0].points[2].x, 110, 1e-9);  // through angle 0
    EXPECT_EQ(arc("0", "359")[0].points.size(), 73u);
    // Equal angles, no angles at all, and a sweep within a few thousandths of a full turn each
    // make a closed circle instead of a polyline.
    EXPECT_EQ(arc("45", "45")[0].kind, schq::Circle);
    EXPECT_EQ(arc(nullptr, nullptr)[0].kind, schq::Circle);
    EXPECT_EQ(arc("0", "359.995")[0].kind, schq::Circle);

    Fixture f;
    const PropertyMap full{{"LOCATION.X", "100"}, {"LOCATION.Y", "100"}, {"RADIUS", "10"}, {"ISSOLID", "T"}};
    // The same solid record stays unfilled as type 11 but gets the default solid fill as type 8.
    // Type 8 with a positive SECONDARYRADIUS becomes an ellipse whose ry comes from it. With 0 it
    // falls back to a circle whose ry equals RADIUS.
    f.builder.addGraphic(full, 11, 9);
    f.builder.addGraphic(full, 8, 9);
    PropertyMap coloured = full;
    coloured["AREACOLOR"] = "2";
    coloured["SECONDARYRADIUS"] = "4";
    f.builder.addGraphic(coloured, 8, 9);
    coloured["SECONDARYRADIUS"] = "0";
    f.builder.addGraphic(coloured, 8, 9);
    coloured["TRANSPARENT"] = "T";
    f.builder.addGraphic(coloured, 8, 9);
    ASSERT_EQ(f.out.size(), 5u);
    EXPECT_EQ(f.out[4].fill, 0x00FFFFFFu);  // see-through
    EXPECT_EQ(f.out[0].fill, 0x00FFFFFFu);  // an arc record is never filled
    EXPECT_EQ(f.out[1].fill, 0xFFB0F5FCu);
    EXPECT_EQ(f.out[2].kind, schq::Ellipse);
    EXPECT_EQ(f.out[2].fill, 0xFF000002u);
    EXPECT_EQ(f.out[2].ry, 4);
    // For the ellipse, rx 10 and ry 4 around (100, 660) are each widened by 1.6 for the 0.6
    // stroke.
    expectBox(f.out[2], 88.4, 654.4, 111.6, 665.6);
    EXPECT_EQ(f.out[3].kind, schq::Circle);
    EXPECT_EQ(f.out[3].ry, 10);

    Fixture g;
    // Type 8 needs a radius above 0 and at most 100000: 0 and 100001 draw nothing, while 100000
    // gives a circle. For type 12, radius −5 draws nothing, but 100001 with an end angle still
    // yields a polyline.
    g.builder.addGraphic(PropertyMap{{"RADIUS", "0"}}, 8, 9);
    g.builder.addGraphic(PropertyMap{{"RADIUS", "-5"}, {"ENDANGLE", "90"}}, 12, 9);
    g.builder.addGraphic(PropertyMap{{"RADIUS", "100001"}}, 8, 9);
    EXPECT_TRUE(g.out.empty());
    g.builder.addGraphic(PropertyMap{{"RADIUS", "100001"}, {"ENDANGLE", "90"}}, 12, 9);
    g.builder.addGraphic(PropertyMap{{"RADIUS", "100000"}}, 8, 9);
    ASSERT_EQ(g.out.size(), 2u);
    EXPECT_EQ(g.out[0].kind, schq::Polyline);
    EXPECT_EQ(g.out[1].kind, schq::Circle);
    // Angles whose difference overflows still make a closed ellipse.
    g.builder.addGraphic(PropertyMap{{"RADIUS", "5"}, {"STARTANGLE", "-1.7e308"}, {"ENDANGLE", "1.7e308"}},
                         12, 9);
    ASSERT_EQ(g.out.size(), 3u);
    EXPECT_EQ(g.out[2].kind, schq::Circle);
}

// One builder keeps the last arc's angles: arcs in a row, with the same or other angles, radii and
// centres, come out as each would alone.
TEST(SchqGraphics, ArcsInARowAsAlone) {
    // Neighbouring records differ in one thing at a time: centre and radius, then only
    // SECONDARYRADIUS, a start of −0 instead of none, a shifted start and end, and a 91 instead of
    // 90 degree sweep. The last record repeats the first after all of these. Any angle state
    // carried over from the previous arc would show as a mismatch.
    const std::vector<PropertyMap> arcs = {
        {{"LOCATION.X", "100"}, {"LOCATION.Y", "100"}, {"RADIUS", "10"}, {"ENDANGLE", "90"}},
        {{"LOCATION.X", "7"},
         {"LOCATION.Y", "3"},
         {"RADIUS", "4"},
         {"SECONDARYRADIUS", "2"},
         {"ENDANGLE", "90"}},
        {{"LOCATION.X", "7"}, {"LOCATION.Y", "3"}, {"RADIUS", "4"}, {"STARTANGLE", "-0"}, {"ENDANGLE", "90"}},
        {{"LOCATION.X", "7"},
         {"LOCATION.Y", "3"},
         {"RADIUS", "4"},
         {"STARTANGLE", "10"},
         {"ENDANGLE", "100"}},
        {{"LOCATION.X", "7"},
         {"LOCATION.Y", "3"},
         {"RADIUS", "4"},
         {"STARTANGLE", "10"},
         {"ENDANGLE", "101"}},
        {{"LOCATION.X", "100"}, {"LOCATION.Y", "100"}, {"RADIUS", "10"}, {"ENDANGLE", "90"}},
    };
    Fixture row;
    for (const PropertyMap& arc : arcs) row.builder.addGraphic(arc, 12, 9);
    ASSERT_EQ(row.out.size(), arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        Fixture alone;
        alone.builder.addGraphic(arcs[i], 12, 9);
        ASSERT_EQ(alone.out.size(), 1u);
        // Points must match exactly, not within a tolerance, so even an angle recomputed
        // differently in the last bit fails.
        ASSERT_EQ(row.out[i].points.size(), alone.out[0].points.size()) << i;
        for (std::size_t k = 0; k < alone.out[0].points.size(); ++k) {
            EXPECT_EQ(row.out[i].points[k].x, alone.out[0].points[k].x) << i << " " << k;
            EXPECT_EQ(row.out[i].points[k].y, alone.out[0].points[k].y) << i << " " << k;
        }
    }
}

TEST(SchqTexts, TextMakerFiltersAndEstimatesExtent) {
    Fixture f;
    // Returns the new primitive, or nullptr when addText dropped the text, by comparing out's size
    // before and after. The pointer is valid only until the next push into out, which may
    // reallocate.
    auto add = [&](std::string text, schq::TextAnchor anchor = schq::Start, double rotation = 0,
                   double size = 10) {
        const std::size_t before = f.out.size();
        f.builder.addText({0, 0}, std::move(text), schq::Labels, 0xFF112233, size, anchor, rotation, 0.32);
        return f.out.size() > before ? &f.out.back() : nullptr;
    };
    // Dropped inputs are empty text, a lone "*", text starting with "=", and 10001 characters.
    // Kept inputs are "**" and exactly 10000 characters.
    EXPECT_EQ(add(""), nullptr);
    EXPECT_EQ(add("*"), nullptr);
    EXPECT_EQ(add("=Value"), nullptr);
    EXPECT_EQ(add(std::string(10001, 'x')), nullptr);
    ASSERT_NE(add("**"), nullptr);
    ASSERT_NE(add(std::string(10000, 'x')), nullptr);
    // A text anchored at an unusable point is dropped too, so out still holds only the two
    // accepted texts.
    f.builder.addText({1e7, 0}, "far", schq::Labels, 0, 10, schq::Start, 0, 0);
    EXPECT_EQ(f.out.size(), 2u);

    const Primitive* p = add("ABC");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, schq::Text);
    EXPECT_EQ(p->stroke, 0xFF112233u);
    EXPECT_EQ(p->fill, 0x00FFFFFFu);
    // Texts get stroke width 0.7 and no fill, while dy is the 0.32 passed in.
    EXPECT_DOUBLE_EQ(p->strokeWidth, 0.7);
    EXPECT_DOUBLE_EQ(p->dy, 0.32);
    // Along the text, the box is 0.95 font sizes per code point plus 3 on each side. Across it,
    // the box is 1.9 font sizes each way. So "ABC" at size 10 is 28.5 wide, giving −3 to 31.5, and
    // ±19 vertically.
    expectBox(*p, -3, -19, 31.5, 19);
    // End puts the width before the anchor, and Middle splits it as 14.25 + 3 = 17.25 on each
    // side. A quarter turn swaps the axes and covers the width on both sides of the anchor. A half
    // turn gives the same box as no turn.
    expectBox(*add("ABC", schq::End), -31.5, -19, 3, 19);
    expectBox(*add("ABC", schq::Middle), -17.25, -19, 17.25, 19);
    expectBox(*add("ABC", schq::End, -90), -19, -31.5, 19, 31.5);
    expectBox(*add("ABC", schq::Start, -270), -19, -31.5, 19, 31.5);
    expectBox(*add("ABC", schq::Start, -180), -3, -19, 31.5, 19);
    // The literal is split so the hex escape does not swallow the "1". The two-byte character
    // counts as one code point, making 2 × 9.5 = 19 wide.
    expectBox(*add("\xCE\xA9"
                   "1"),
              -3, -19, 22, 19);             // two code points
    // "I" would be 9.5 wide but is widened to the font size, 10. 3000 characters would be 28500
    // wide, but the box stops at 20000 past the anchor.
    expectBox(*add("I"), -3, -19, 13, 19);  // at least one font size wide
    expectBox(*add(std::string(3000, 'x')), -3, -19, 20003, 19);
}

// A backslash bars the character drawn before it; runs of marks read as one bar.
TEST(SchqTexts, OverbarMarkup) {
    // Advances are in em, so bar ends are sums of these widths. For example, in "EN\ABLE" the bar
    // covers N, from e to e + n.
    const double e = common::advanceEm('E'), n = common::advanceEm('N'), a = common::advanceEm('A');
    auto bars = [](const schq::OverbarText& t) {
        std::vector<std::pair<double, double>> out;
        for (const schq::OverbarSpan& b : t.bars) out.push_back({b.from, b.to});
        return out;
    };
    // Every character is marked, so the seven bars merge into one running from 0 to the full width
    // of the stripped text.
    const schq::OverbarText reset = schq::stripOverbars("R\\E\\S\\E\\T\\_\\N\\");
    EXPECT_EQ(reset.text, "RESET_N");
    EXPECT_NEAR(reset.width, common::advanceEm("RESET_N"), 1e-9);
    ASSERT_EQ(reset.bars.size(), 1u);
    EXPECT_EQ(reset.bars[0].from, 0);
    EXPECT_NEAR(reset.bars[0].to, reset.width, 1e-9);

    const schq::OverbarText enable = schq::stripOverbars("EN\\ABLE");
    EXPECT_EQ(enable.text, "ENABLE");
    EXPECT_EQ(bars(enable), (std::vector<std::pair<double, double>>{{e, e + n}}));
    // A leading backslash marks nothing, a doubled one marks once; a gap parts two bars.
    EXPECT_TRUE(schq::stripOverbars("\\EN").bars.empty());
    // In the source this is E\\NA\. E is marked once by the doubled backslash, N is unmarked and A
    // is marked. The unmarked N splits the result into two bars.
    EXPECT_EQ(bars(schq::stripOverbars("E\\\\NA\\")),
              (std::vector<std::pair<double, double>>{{0, e}, {e + n, e + n + a}}));
    // A backslash after a two-byte UTF-8 character is stripped and leaves the character's bytes
    // whole.
    EXPECT_EQ(schq::stripOverbars("\xC3\xA9\\").text, "\xC3\xA9");
    // The drawn width ignores the markup.
    EXPECT_NEAR(schq::drawnAdvanceEm("EN\\ABLE"), common::advanceEm("ENABLE"), 1e-9);

    // Bars are drawn one font height above the baseline, 1 unit thick, in the text's colour and
    // layer, and turn with the text: reading upwards, "above" is to the left.
    Fixture f;
    // Each marked text is followed at once by its bar, so three calls give four primitives. The
    // third call's text and bar are both dropped.
    f.builder.addText({100, 100}, "EN\\", schq::PinNames, 0xFF0000AA, 10, schq::Start, -90, 0);
    f.builder.addText({100, 100}, "EN\\", schq::Labels, 0xFF0000BB, 10, schq::End, 0, 0.5);
    f.builder.addText({0, 0}, "=x\\", schq::Labels, 0, 10, schq::Start, 0, 0);  // names a value: not drawn
    ASSERT_EQ(f.out.size(), 4u);
    EXPECT_EQ(f.out[0].text, "EN");
    EXPECT_EQ(f.out[1].kind, schq::Polyline);
    EXPECT_EQ(f.out[1].layer, schq::PinNames);
    EXPECT_EQ(f.out[1].stroke, 0xFF0000AAu);
    EXPECT_EQ(f.out[1].strokeWidth, 1);
    EXPECT_EQ(f.out[1].fontSize, 10);  // culled with its text
    // At size 10 turned −90, the bar sits 10 left of the anchor line at x 90. It runs up from 100
    // − 10e to 100 − 10(e + n), the extent of N.
    expectPoints(f.out[1], {{90, 100 - 10 * e}, {90, 100 - 10 * (e + n)}});
    // Ending at the anchor, its baseline half a font height below it.
    expectPoints(f.out[3], {{100 - 10 * n, 95}, {100, 95}});
}

TEST(SchqTexts, TextRecordsSplitIntoLines) {
    Fixture f;
    // These are set after the builder exists and are used by the FONTID cases below, for example
    // 30 × 0.9 = 27 for font 3.
    f.sheet["SIZE3"] = "30";
    f.sheet["SIZE4"] = "4";
    // Each call clears out first. emplace leaves a location the record already has, so the
    // defaults fill in only what is missing.
    auto lines = [&](PropertyMap r) {
        f.out.clear();
        r.emplace("LOCATION.X", "100");
        r.emplace("LOCATION.Y", "660");
        f.builder.addTextRecord(r, schq::Labels, "");
        return f.out;
    };
    // "~1" and the two characters backslash-n both start a new line. Lines stack downwards 1.18
    // font sizes apart: 100, 110.62, 121.24.
    auto out = lines({{"TEXT", "A~1B\\nC"}});
    ASSERT_EQ(out.size(), 3u);
    const double size = 9;  // no SIZE1 in the sheet: 10 x 0.9
    EXPECT_EQ(out[0].text, "A");
    EXPECT_EQ(out[1].text, "B");
    EXPECT_EQ(out[2].text, "C");
    EXPECT_DOUBLE_EQ(out[0].y, 100);
    EXPECT_DOUBLE_EQ(out[1].y, 100 + size * 1.18);
    EXPECT_DOUBLE_EQ(out[2].y, 100 + size * 1.18 * 2);
    EXPECT_DOUBLE_EQ(out[0].fontSize, size);
    EXPECT_EQ(out[0].layer, schq::Labels);
    EXPECT_EQ(out[0].stroke, 0xFF000000u);  // no COLOR: black
    EXPECT_EQ(out[0].anchor, schq::Start);
    EXPECT_EQ(out[0].rotation, 0);
    EXPECT_EQ(out[0].dy, 0);

    // A trailing separator makes no empty primitive. Leading empty lines still take their
    // positions, so X lands on the third.
    EXPECT_EQ(lines({{"TEXT", "A~1"}}).size(), 1u);
    out = lines({{"TEXT", "~1~1X"}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0].y, 100 + size * 1.18 * 2);
    EXPECT_TRUE(lines({{"TEXT", ""}}).empty());
    EXPECT_TRUE(lines({}).empty());

    // At most 30 line positions, empty ones included.
    std::string many;
    // This builds lines "L0" to "L34". Only the first 30 positions are drawn, ending at L29.
    for (int i = 0; i < 35; ++i) {
        many += 'L';
        many += std::to_string(i);
        many += "~1";
    }
    out = lines({{"TEXT", many}});
    ASSERT_EQ(out.size(), 30u);
    EXPECT_EQ(out.back().text, "L29");
    std::string late;
    // 29 separators put X on position 30, the last allowed, and Y on 31, which is cut. The 100000
    // real newlines push "late" far past the limit.
    for (int i = 0; i < 29; ++i) late += "~1";
    out = lines({{"TEXT", late + "X~1Y"}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "X");
    EXPECT_TRUE(lines({{"TEXT", std::string(100000, '\n') + "late"}}).empty());

    // FONTID picks SIZEn from the sheet, drawn at 0.9 times, so 30 gives 27. 200 × 0.9 = 180 comes
    // out as 100, and 4 × 0.9 = 3.6 comes out as 4. An id of −1 falls back to font 1, which is 9.
    EXPECT_DOUBLE_EQ(lines({{"TEXT", "T"}, {"FONTID", "3"}})[0].fontSize, 27);
    f.sheet["SIZE5"] = "200";
    EXPECT_DOUBLE_EQ(lines({{"TEXT", "T"}, {"FONTID", "5"}})[0].fontSize, 100);
    EXPECT_DOUBLE_EQ(lines({{"TEXT", "T"}, {"FONTID", "4"}})[0].fontSize, 4);
    EXPECT_DOUBLE_EQ(lines({{"TEXT", "T"}, {"FONTID", "-1"}})[0].fontSize, 9);

    // The cases fit the code modulo 3 picking the anchor (0 start, 1 middle, 2 end) and the code
    // divided by 3 picking dy (0, 0.32, 0.72). Negative codes give Start with dy 0.
    struct Just {
        const char* j;
        schq::TextAnchor anchor;
        double dy;
    } justs[] = {{"4", schq::Middle, 0.32}, {"8", schq::End, 0.72},   {"2", schq::End, 0},
                 {"-1", schq::Start, 0},    {"6", schq::Start, 0.72}, {"-5", schq::Start, 0}};
    for (const Just& j : justs) {
        out = lines({{"TEXT", "T"}, {"JUSTIFICATION", j.j}});
        EXPECT_EQ(out[0].anchor, j.anchor) << j.j;
        EXPECT_EQ(out[0].dy, j.dy) << j.j;
    }
    struct Turn {
        const char* o;
        double rotation;
    } turns[] = {{"1", -90}, {"3", -90}, {"-1", 90}, {"4", 0}, {"6", 0}};
    for (const Turn& t : turns)
        EXPECT_EQ(lines({{"TEXT", "T"}, {"ORIENTATION", t.o}})[0].rotation, t.rotation) << t.o;
    // Turned half-way round, a text reads as one of orientation 0 or 1 with its justification mirrored.
    const Just mirrored[] = {{"0", schq::End, 0.72}, {"4", schq::Middle, 0.32}, {"8", schq::Start, 0}};
    // Both the anchor and dy are mirrored: 0 reads as End with 0.72, 8 as Start with 0, and 4
    // stays centred.
    for (const char* o : {"2", "3"}) {
        for (const Just& j : mirrored) {
            out = lines({{"TEXT", "T"}, {"JUSTIFICATION", j.j}, {"ORIENTATION", o}});
            EXPECT_EQ(out[0].anchor, j.anchor) << o << " " << j.j;
            EXPECT_EQ(out[0].dy, j.dy) << o << " " << j.j;
        }
    }

    // Rotated lines still stack downwards; the colour comes from the record.
    out = lines({{"TEXT", "A~1B"}, {"ORIENTATION", "1"}, {"COLOR", "16711680"}});
    // With orientation 1, the second line keeps x 100 and moves to a larger y rather than
    // sideways. COLOR 16711680 is 0xFF0000 made opaque.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].x, 100);
    EXPECT_GT(out[1].y, out[0].y);
    EXPECT_EQ(out[1].stroke, 0xFFFF0000u);

    // A given text takes the place of the record's own.
    f.out.clear();
    // The given text replaces "own", and the layer comes from the argument.
    f.builder.addTextRecord(PropertyMap{{"TEXT", "own"}}, schq::PinNames, "given");
    ASSERT_EQ(f.out.size(), 1u);
    EXPECT_EQ(f.out[0].text, "given");
    EXPECT_EQ(f.out[0].layer, schq::PinNames);
}

TEST(SchqPins, LinesNamesNumbersAndOuterEdge) {
    // Each pin uses file (100, 660), which is sheet (100, 100), with name CLK and designator 7
    // unless the case sets them.
    auto pin = [](PropertyMap r) {
        Fixture f;
        r.emplace("LOCATION.X", "100");
        r.emplace("LOCATION.Y", "660");  // y 100 on the sheet
        r.emplace("NAME", "CLK");
        r.emplace("DESIGNATOR", "7");
        f.builder.addPin(r);
        return f.out;
    };
    // Upwards: name and number read upwards.
    auto out = pin({{"PINCONGLOMERATE", "25"}, {"PINLENGTH", "20"}});
    // PINCONGLOMERATE values 24 to 27 point right, up, left and down, and each shows both name and
    // number. The value 0 shows neither, and 28 hides the pin.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, schq::Line);
    EXPECT_EQ(out[0].layer, schq::Pins);
    EXPECT_EQ(out[0].stroke, 0xFF433730u);
    EXPECT_DOUBLE_EQ(out[0].strokeWidth, 0.56);
    // A length of 20 upwards from y 100 ends at 80.
    expectPoints(out[0], {{100, 100}, {100, 80}});
    // The name inside the body, 5 from the base point, its capitals centred on the pin line; the
    // number outside, 8 from it, its baseline 1 off the pin line. Both in the pin's colour (black
    // when left out) and the system font (font 1 when not named: 10, drawn 9).
    EXPECT_EQ(out[1].text, "CLK");
    EXPECT_EQ(out[1].layer, schq::PinNames);
    EXPECT_DOUBLE_EQ(out[1].x, 100);
    EXPECT_DOUBLE_EQ(out[1].y, 105);
    EXPECT_EQ(out[1].anchor, schq::End);
    EXPECT_EQ(out[1].rotation, -90);
    EXPECT_EQ(out[1].stroke, 0xFF000000u);
    EXPECT_DOUBLE_EQ(out[1].fontSize, 9);
    EXPECT_DOUBLE_EQ(out[1].dy, 0.358);
    EXPECT_EQ(out[2].text, "7");
    EXPECT_DOUBLE_EQ(out[2].x, 99);
    EXPECT_DOUBLE_EQ(out[2].y, 92);
    EXPECT_EQ(out[2].anchor, schq::Start);
    EXPECT_EQ(out[2].rotation, -90);
    EXPECT_EQ(out[2].stroke, 0xFF000000u);
    EXPECT_DOUBLE_EQ(out[2].fontSize, 9);
    EXPECT_DOUBLE_EQ(out[2].dy, 0);

    // Pointing right, the name ends 5 left of the base at x 95. The number sits 8 along the pin at
    // 108 and 1 above it at y 99.
    out = pin({{"PINCONGLOMERATE", "24"}, {"PINLENGTH", "10"}});  // to the right
    ASSERT_EQ(out.size(), 3u);
    expectPoints(out[0], {{100, 100}, {110, 100}});
    EXPECT_DOUBLE_EQ(out[1].x, 95);
    EXPECT_DOUBLE_EQ(out[1].y, 100);
    EXPECT_EQ(out[1].anchor, schq::End);
    EXPECT_EQ(out[1].rotation, 0);
    EXPECT_DOUBLE_EQ(out[2].x, 108);
    EXPECT_DOUBLE_EQ(out[2].y, 99);
    EXPECT_EQ(out[2].anchor, schq::Start);
    EXPECT_EQ(out[2].rotation, 0);

    // To the left, the bubble outside the body touching it at the base point.
    out = pin({{"PINCONGLOMERATE", "26"}, {"SYMBOL_OUTEREDGE", "1"}, {"PINLENGTH", "10"}});
    // An outer edge of 1 adds a white-filled circle of radius 2.5 centred at 97.5, spanning 95 to
    // 100. It comes right after the line and before the texts. Name and number anchors swap
    // compared with the right-pointing pin.
    ASSERT_EQ(out.size(), 4u);
    expectPoints(out[0], {{100, 100}, {90, 100}});
    EXPECT_EQ(out[1].kind, schq::Circle);
    EXPECT_DOUBLE_EQ(out[1].x, 97.5);
    EXPECT_DOUBLE_EQ(out[1].y, 100);
    EXPECT_EQ(out[1].layer, schq::Pins);
    EXPECT_EQ(out[1].rx, 2.5);
    EXPECT_EQ(out[1].fill, 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(out[1].strokeWidth, 0.7);
    EXPECT_DOUBLE_EQ(out[2].x, 105);
    EXPECT_EQ(out[2].anchor, schq::Start);
    EXPECT_DOUBLE_EQ(out[3].x, 92);
    EXPECT_DOUBLE_EQ(out[3].y, 99);
    EXPECT_EQ(out[3].anchor, schq::End);

    // Pointing down, the anchors flip compared with up: the name is Start at y 95 and the number
    // is End at 108.
    out = pin({{"PINCONGLOMERATE", "27"}, {"PINLENGTH", "30"}});  // downwards
    ASSERT_EQ(out.size(), 3u);
    expectPoints(out[0], {{100, 100}, {100, 130}});
    EXPECT_DOUBLE_EQ(out[1].x, 100);
    EXPECT_DOUBLE_EQ(out[1].y, 95);
    EXPECT_EQ(out[1].anchor, schq::Start);
    EXPECT_DOUBLE_EQ(out[2].x, 99);
    EXPECT_DOUBLE_EQ(out[2].y, 108);
    EXPECT_EQ(out[2].anchor, schq::End);

    // The sheet's system font and the pin's own colour.
    Fixture g;
    // With SYSTEMFONT 2 the size is SIZE2 = 12, drawn at 10.8, and COLOR 255 colours the name. No
    // length and no designator leave only the name.
    g.sheet["SYSTEMFONT"] = "2";
    g.sheet["SIZE2"] = "12";
    g.builder.addPin(PropertyMap{{"PINCONGLOMERATE", "24"}, {"NAME", "A"}, {"COLOR", "255"}});
    ASSERT_EQ(g.out.size(), 1u);
    EXPECT_DOUBLE_EQ(g.out[0].fontSize, 10.8);
    EXPECT_EQ(g.out[0].stroke, 0xFF0000FFu);

    // Conglomerate 0, and an outer edge of "T" rather than 1, each leave only the line.
    EXPECT_EQ(pin({{"PINCONGLOMERATE", "0"}, {"PINLENGTH", "10"}}).size(), 1u);
    EXPECT_EQ(pin({{"SYMBOL_OUTEREDGE", "T"}, {"PINLENGTH", "10"}}).size(), 1u);
    // Hidden pins draw nothing; a missing length is 0, and a pin of length 0 draws no line.
    EXPECT_TRUE(pin({{"PINCONGLOMERATE", "28"}, {"PINLENGTH", "10"}}).empty());
    out = pin({{"PINCONGLOMERATE", "24"}});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text, "CLK");
    // A length below 0 or above 10000 drops the whole pin, labels included. A pin of length 0 with
    // no conglomerate has nothing to draw.
    EXPECT_TRUE(pin({{"PINLENGTH", "-1"}, {"PINCONGLOMERATE", "24"}}).empty());
    EXPECT_TRUE(pin({{"PINLENGTH", "10001"}, {"PINCONGLOMERATE", "24"}}).empty());
    EXPECT_TRUE(pin({{"PINLENGTH", "0"}}).empty());
    // An empty name leaves the rest of the pin.
    Fixture f;
    // The name is empty and the designator starts with "=", so both texts drop and only the line
    // remains.
    f.builder.addPin(
        PropertyMap{{"PINCONGLOMERATE", "24"}, {"NAME", ""}, {"DESIGNATOR", "=x"}, {"PINLENGTH", "10"}});
    EXPECT_EQ(f.out.size(), 1u);
    // Negative conglomerates still pick one of the four directions.
    EXPECT_EQ(pin({{"PINCONGLOMERATE", "-5"}, {"PINLENGTH", "10"}})[0].points[1].y, 110);
}

TEST(SchqPowerPorts, EveryStyleAndOrientation) {
    // Each port uses file (100, 560), which is sheet (100, 200), named VCC.
    auto port = [](PropertyMap r) {
        Fixture f;
        r.emplace("LOCATION.X", "100");
        r.emplace("LOCATION.Y", "560");  // y 200 on the sheet
        r.emplace("TEXT", "VCC");
        f.builder.addPowerPort(r);
        return f.out;
    };
    // Shapes in symbol coordinates (a along the port's direction, b across it); a circle's one
    // point is its centre. The wave is checked at its ends and middle.
    struct Shape {
        schq::PrimitiveKind kind;
        std::vector<Point> ab;
        double r = 0;
    };
    // A stub runs 5 or 10 along the port. bar(a, h) is a line across the port at distance a, from
    // −h to h.
    const Shape stub5{schq::Line, {{0, 0}, {5, 0}}}, stub10{schq::Line, {{0, 0}, {10, 0}}};
    auto bar = [](double a, double h) { return Shape{schq::Line, {{a, -h}, {a, h}}}; };
    // Style 8 is a stub to 16 with three shortening bars. Style 9 adds a circle of radius 12
    // centred where the first bar crosses.
    const std::vector<Shape> gost = {{schq::Line, {{0, 0}, {16, 0}}}, bar(16, 10), bar(20, 6), bar(24, 2)};
    std::vector<Shape> gostCircle = gost;
    gostCircle.push_back({schq::Circle, {{16, 0}}, 12});
    const struct Style {
        const char* style;
        std::vector<Shape> shapes;
        // textAt is the distance along the port where the name is anchored, for example 15 for
        // short symbols and 35 for style 9.
        double textAt;
    } styles[] = {
        {"0", {stub5, {schq::Circle, {{7.5, 0}}, 2.5}}, 15},
        {"1", {stub5, {schq::Polygon, {{5, -2.5}, {10, 0}, {5, 2.5}}}}, 15},
        {"2", {stub10, bar(10, 5)}, 15},
        {"3", {{schq::Line, {{0, 0}, {7.2, 0}}}, {schq::Polyline, {{5, 3}, {7.5, 0}, {10, -3}}}}, 15},
        {"4", {stub10, bar(10, 10), bar(13, 7), bar(16, 4), bar(19, 1)}, 25},
        {"5", {stub10, {schq::Polygon, {{10, -10}, {10, 10}, {20, 0}}}}, 25},
        {"6",
         {stub10,
          {schq::Polyline, {{20, -15}, {10, -10}, {10, 10}, {20, 5}}},
          {schq::Line, {{10, 0}, {20, -5}}}},
         25},
        {"7", {stub10, {schq::Polyline, {{5, -2.5}, {10, 0}, {5, 2.5}}}}, 15},
        {"8", gost, 30},
        {"9", gostCircle, 35},
        {"10", {{schq::Line, {{0, 0}, {20, 0}}}, bar(20, 10)}, 25},
        {"11", {stub10, bar(10, 5)}, 15},
        {"-1", {stub10, bar(10, 5)}, 15},
    };
    // f is the port's unit direction on the sheet: (1, 0) is right and (0, −1) is up, since sheet
    // y grows downwards. Orientation 6 behaves like 2, and −2 like 3.
    const struct Turn {
        const char* o;
        Point f;
        schq::TextAnchor anchor;
        double dy;
    } turns[] = {{"0", {1, 0}, schq::Start, 0.32}, {"1", {0, -1}, schq::Middle, 0},
                 {"2", {-1, 0}, schq::End, 0.32},  {"3", {0, 1}, schq::Middle, 0.72},
                 {"6", {-1, 0}, schq::End, 0.32},  {"-2", {0, 1}, schq::Middle, 0.72}};
    for (const Style& style : styles) {
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string("style ") + style.style + " orientation " + turn.o);
            // Maps (a, b) onto the sheet. For orientation 1, f = (0, −1) gives x = 100 − b and y =
            // 200 − a, so (10, 0) lands at (100, 190). For orientation 0 the map is (100 + a, 200
            // − b).
            auto at = [&](Point q) {
                return Point{100 + q.x * turn.f.x + q.y * turn.f.y, 200 + q.x * turn.f.y - q.y * turn.f.x};
            };
            const auto out = port({{"STYLE", style.style}, {"ORIENTATION", turn.o}});
            // Shapes come first in the listed order, followed by exactly one text.
            ASSERT_EQ(out.size(), style.shapes.size() + 1);
            for (std::size_t k = 0; k < style.shapes.size(); ++k) {
                const Shape& shape = style.shapes[k];
                const Primitive& p = out[k];
                EXPECT_EQ(p.kind, shape.kind) << k;
                EXPECT_EQ(p.fill, 0x00FFFFFFu);  // closed shapes are outlines too
                std::vector<Point> expected;
                for (const Point& q : shape.ab) expected.push_back(at(q));
                if (shape.kind == schq::Circle) {
                    EXPECT_DOUBLE_EQ(p.x, expected[0].x);
                    EXPECT_DOUBLE_EQ(p.y, expected[0].y);
                    EXPECT_EQ(p.rx, shape.r);
                } else if (p.points.size() == 9) {
                    // The wave polyline has 9 points. Only points 0, 4 and 8 are compared, using a
                    // Primitive built from just those three.
                    expectPoints({.points = {p.points[0], p.points[4], p.points[8]}}, expected);
                } else {
                    expectPoints(p, expected);
                }
                EXPECT_DOUBLE_EQ(p.strokeWidth, 0.8);
            }
            const Primitive& t = out.back();
            EXPECT_EQ(t.text, "VCC");
            const Point textAt = at({style.textAt, 0});
            EXPECT_DOUBLE_EQ(t.x, textAt.x);
            EXPECT_DOUBLE_EQ(t.y, textAt.y);
            EXPECT_EQ(t.anchor, turn.anchor);
            // Port text is always size 7.8 and never turns with the port; only its anchor and dy
            // follow the orientation.
            EXPECT_DOUBLE_EQ(t.fontSize, 7.8);
            EXPECT_DOUBLE_EQ(t.dy, turn.dy);
            EXPECT_EQ(t.rotation, 0);
            for (const Primitive& p : out) {
                EXPECT_EQ(p.layer, schq::Labels);
                EXPECT_EQ(p.stroke, 0xFF000000u);  // no COLOR: black
            }
        }
    }
    // Only SHOWNETNAME exactly "F" removes the text, leaving the two shapes; "T" and lowercase "f"
    // keep it. COLOR 65535 colours the shapes.
    const auto hidden = port({{"STYLE", "7"}, {"SHOWNETNAME", "F"}, {"COLOR", "65535"}});
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(hidden[0].stroke, 0xFF00FFFFu);
    EXPECT_EQ(port({{"STYLE", "7"}, {"SHOWNETNAME", "T"}}).size(), 3u);
    EXPECT_EQ(port({{"STYLE", "7"}, {"SHOWNETNAME", "f"}}).size(), 3u);
}

// A cross-sheet connector: a stub and two open chevrons pointing back at the wire, whatever its
// style, and its name beyond them.
TEST(SchqPowerPorts, CrossSheetConnectors) {
    // The connector flag overrides any style. COLOR 128 becomes 0xFF000080 on all three shapes.
    auto port = [](const char* orientation) {
        Fixture f;
        f.builder.addPowerPort(PropertyMap{{"ISCROSSSHEETCONNECTOR", "T"},
                                           {"ORIENTATION", orientation},
                                           {"LOCATION.X", "100"},
                                           {"LOCATION.Y", "560"},  // y 200 on the sheet
                                           {"TEXT", "SHEET2"},
                                           {"COLOR", "128"}});
        return f.out;
    };
    auto out = port("0");
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].kind, schq::Line);
    // At orientation 0 the stub runs from 100 to 102. The chevrons have tips at 102 and 107, with
    // arms reaching 5 further out and 5 to either side.
    expectPoints(out[0], {{100, 200}, {102, 200}});
    expectPoints(out[1], {{107, 205}, {102, 200}, {107, 195}});
    expectPoints(out[2], {{112, 205}, {107, 200}, {112, 195}});
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k].stroke, 0xFF000080u);
        EXPECT_DOUBLE_EQ(out[k].strokeWidth, 0.6);
        EXPECT_EQ(out[k].fill, 0x00FFFFFFu);
    }
    const struct {
        const char* o;
        Point at;
        schq::TextAnchor anchor;
        double dy;
    } names[] = {{"0", {114, 204}, schq::Start, 0},
                 {"1", {100, 186}, schq::Middle, 0},
                 {"2", {86, 204}, schq::End, 0},
                 {"3", {100, 214}, schq::Middle, 0.72}};
    // The name sits 14 beyond the base along the port. Left and right names sit 4 below the port
    // line at dy 0, and up and down names are centred.
    for (const auto& n : names) {
        out = port(n.o);
        ASSERT_EQ(out.size(), 4u) << n.o;
        EXPECT_EQ(out[3].text, "SHEET2");
        EXPECT_DOUBLE_EQ(out[3].x, n.at.x) << n.o;
        EXPECT_DOUBLE_EQ(out[3].y, n.at.y) << n.o;
        EXPECT_EQ(out[3].anchor, n.anchor) << n.o;
        EXPECT_EQ(out[3].dy, n.dy) << n.o;
    }
}

}  // namespace
