// How a sheet connects and what its designer noted: ports, sheet symbols with their entries, buses
// and notes, read from whole files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "schq/reader.h"
#include "support/schdoc_builder.h"

namespace {

using kgtest::SchDocBuilder;
using schq::Document;
using schq::Point;
using schq::Primitive;

Document read(const SchDocBuilder& b) { return schq::readSchDoc(b.write()->path()); }

std::vector<const Primitive*> find(const Document& d, schq::PrimitiveKind kind) {
    std::vector<const Primitive*> found;
    for (const Primitive& p : d.primitives())
        if (p.kind == kind) found.push_back(&p);
    return found;
}

bool has(const Primitive& p, Point q) {
    return std::any_of(p.points.begin(), p.points.end(),
                       [&](Point r) { return std::abs(r.x - q.x) < 1e-9 && std::abs(r.y - q.y) < 1e-9; });
}

std::string wire(int x1, int y1, int x2, int y2, const char* type = "27") {
    return std::string("|RECORD=") + type + "|LOCATIONCOUNT=2|X1=" + std::to_string(x1) +
           "|Y1=" + std::to_string(y1) + "|X2=" + std::to_string(x2) + "|Y2=" + std::to_string(y2);
}

// A port from (100, 100) to (140, 100), or up to (100, 140): which ends have their tip on the axis.
TEST(SchqPorts, PointedEndsByIoTypeStyleAndWires) {
    const std::string toStart = wire(60, 100, 100, 100), toEnd = wire(140, 100, 180, 100);
    const struct Case {
        std::string keys;
        std::vector<std::string> wires;
        bool start, end;
    } cases[] = {
        {"STYLE=0", {toStart}, false, false},
        {"STYLE=1", {}, true, false},
        {"STYLE=5", {}, false, true},  // vertical: the top
        {"STYLE=7", {}, true, true},
        {"IOTYPE=1", {}, false, true},
        {"IOTYPE=1", {toStart}, false, true},
        {"IOTYPE=1", {toEnd}, true, false},
        {"IOTYPE=1", {toStart, toEnd}, false, false},
        {"IOTYPE=2", {toStart}, true, false},
        {"IOTYPE=2", {toStart, toEnd}, true, true},
        {"IOTYPE=3|STYLE=1", {}, true, true},
        {"IOTYPE=1|STYLE=4", {wire(100, 60, 100, 100)}, false, true},
        {"IOTYPE=2", {wire(60, 100, 100, 100, "26")}, true, false},  // a bus meets it too
        {"IOTYPE=2", {toStart + "|ISHIDDEN=T"}, false, true},
        {"IOTYPE=2", {"|RECORD=27|LOCATIONCOUNT=3|X1=60|Y1=100|X2=100|Y2=100|X3=100|Y3=60"}, false, true},
        // Points compare exactly: 0.1 + 0.2 meets 0.3.
        {"IOTYPE=1|LOCATION.X=0|LOCATION.X_FRAC=10000|WIDTH=0|WIDTH_FRAC=20000",
         {"|RECORD=27|LOCATIONCOUNT=2|X1=0|X1_FRAC=30000|Y1=100|X2=9|Y2=100"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " " + std::to_string(c.wires.size()));
        SchDocBuilder b;
        for (const std::string& w : c.wires) b.add(w);
        b.add("|RECORD=18|LOCATION.X=100|LOCATION.Y=100|WIDTH=40|" + c.keys);
        const Document d = read(b);
        const auto outline = find(d, schq::Polygon);
        ASSERT_EQ(outline.size(), 1u);
        const bool vertical = c.keys.find("STYLE=") != std::string::npos && c.keys.back() >= '4';
        const bool fraction = c.keys.find("FRAC") != std::string::npos;
        const Point start = fraction ? Point{0.1, 660} : Point{100, 660};
        const Point end = vertical ? Point{100, 620} : fraction ? Point{0.3, 660} : Point{140, 660};
        EXPECT_EQ(has(*outline[0], start), c.start);
        EXPECT_EQ(has(*outline[0], end), c.end);
    }
}

TEST(SchqPorts, OutlineColoursAndName) {
    SchDocBuilder b;
    b.setSheet("|RECORD=31|SHEETSTYLE=0|SIZE2=20");
    b.add("|RECORD=18|NAME=S\\CL|STYLE=3|IOTYPE=3|WIDTH=55|LOCATION.X=510|LOCATION.Y=75");
    b.add(
        "|RECORD=18|NAME=A|WIDTH=30|HEIGHT=20|IOTYPE=3|ALIGNMENT=1|LOCATION.X=100|LOCATION.Y=100"
        "|COLOR=255|AREACOLOR=65280|TEXTCOLOR=16711680|BORDERWIDTH=2|FONTID=2");
    b.add("|RECORD=18|NAME=B|WIDTH=40|STYLE=7|ALIGNMENT=2|LOCATION.X=200|LOCATION.Y=100");
    const Document d = read(b);
    const auto outlines = find(d, schq::Polygon), names = find(d, schq::Text);
    ASSERT_EQ(outlines.size(), 3u);
    ASSERT_EQ(names.size(), 3u);
    // A double-pointed box from x 510 to 565, y 70 to 80 in the file, black where colours are missing;
    // its name centred, the S overbarred.
    for (const Point& q : {Point{510, 685}, {515, 690}, {560, 690}, {565, 685}, {560, 680}, {515, 680}})
        EXPECT_TRUE(has(*outlines[0], q)) << q.x << " " << q.y;
    EXPECT_TRUE(outlines[0]->layer == schq::Graphics && outlines[0]->fill == 0xFF000000u);
    EXPECT_EQ(outlines[0]->strokeWidth, 0.6);
    EXPECT_EQ(names[0]->text + " " + std::to_string(find(d, schq::Polyline).size()), "SCL 1");
    EXPECT_EQ(names[0]->layer, schq::Labels);
    EXPECT_TRUE(names[0]->anchor == schq::Middle && names[0]->x == 537.5 && names[0]->y == 685);
    // Shoulders half the height in from the tips; the name starts 10 units in.
    EXPECT_TRUE(has(*outlines[1], {110, 650}) && has(*outlines[1], {120, 670}));
    EXPECT_TRUE(outlines[1]->stroke == 0xFF0000FFu && outlines[1]->fill == 0xFF00FF00u);
    EXPECT_EQ(outlines[1]->strokeWidth, 3);
    EXPECT_TRUE(names[1]->stroke == 0xFFFF0000u && names[1]->fontSize == 20 * 0.9);
    EXPECT_TRUE(names[1]->anchor == schq::Start && names[1]->x == 110);
    // Upwards from the location; the name reads upwards and ends 10 below the top.
    EXPECT_TRUE(has(*outlines[2], {195, 655}) && has(*outlines[2], {200, 620}));
    EXPECT_TRUE(names[2]->anchor == schq::End && names[2]->y == 630 && names[2]->rotation == -90);
}

// A symbol of 200 by 150 at (100, 500) in the file, (100, 260) on the sheet, and its entries 25
// units along their sides: a block 15 long with a tip at the edge, at the inner end or both.
TEST(SchqSheetSymbols, BoxesAndEntriesOnEverySide) {
    SchDocBuilder b;
    const std::string entry = "|RECORD=16|NAME=E|DISTANCEFROMTOP=2|DISTANCEFROMTOP_FRAC1=500000|OWNERINDEX=";
    const std::string owner = std::to_string(b.fileHeaderCount());
    b.add(entry + owner + "|IOTYPE=2");  // before its symbol
    b.add(
        "|RECORD=15|LOCATION.X=100|LOCATION.Y=500|XSIZE=200|YSIZE=150|ISSOLID=T|AREACOLOR=8454016"
        "|COLOR=128|LINEWIDTH=1");
    b.add(entry + owner + "|SIDE=1|IOTYPE=1|AREACOLOR=255|TEXTCOLOR=65280");
    b.add(entry + owner + "|SIDE=2|IOTYPE=3|COLOR=255");
    b.add(entry + owner + "|SIDE=3|STYLE=2");
    b.add(entry + owner + "|SIDE=2|STYLE=6");
    b.add(entry + "-1");  // owned by no symbol: not drawn
    b.add("|RECORD=15|LOCATION.X=500|LOCATION.Y=500|XSIZE=20|YSIZE=10");
    const Document d = read(b);
    const auto boxes = find(d, schq::Rectangle), blocks = find(d, schq::Polygon), names = find(d, schq::Text);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(has(*boxes[0], {100, 260}) && has(*boxes[0], {300, 410}));
    EXPECT_TRUE(boxes[0]->fill == 0xFF80FF80u && boxes[0]->stroke == 0xFF000080u &&
                boxes[0]->strokeWidth == 1);
    EXPECT_EQ(boxes[1]->fill, 0x00FFFFFFu);

    const struct Expected {
        Point edge, inner;
        bool edgeTip, innerTip;
        Point name;
    } expected[] = {
        {{100, 285}, {115, 285}, false, true, {120, 285}},  // left, input
        {{300, 285}, {285, 285}, true, false, {280, 285}},  // right, output
        {{125, 260}, {125, 275}, true, true, {128, 280}},   // top, both ways
        {{125, 410}, {125, 395}, true, false, {128, 390}},  // bottom, pointing down
        {{125, 260}, {125, 275}, false, true, {128, 280}},  // top, pointing down
    };
    ASSERT_EQ(blocks.size(), std::size(expected));
    ASSERT_EQ(names.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        const Expected& e = expected[k];
        EXPECT_EQ(has(*blocks[k], e.edge), e.edgeTip);
        EXPECT_EQ(has(*blocks[k], e.inner), e.innerTip);
        EXPECT_TRUE(names[k]->x == e.name.x && names[k]->y == e.name.y);
        // Starting inside the left and bottom edges, ending inside the others.
        EXPECT_EQ(names[k]->anchor, k == 0 || k == 3 ? schq::Start : schq::End);
        EXPECT_EQ(names[k]->rotation, e.edge.x == e.inner.x ? -90 : 0);
    }
    EXPECT_TRUE(has(*blocks[0], {100, 281}));  // a flat edge end, 8 high
    // Filled in the outline's colour when missing.
    EXPECT_TRUE(blocks[0]->fill == 0xFF000000u && blocks[1]->fill == 0xFF0000FFu &&
                blocks[2]->fill == 0xFF0000FFu);
    EXPECT_EQ(names[1]->stroke, 0xFF00FF00u);
}

TEST(SchqBuses, WideLinesOnTheWiresLayer) {
    SchDocBuilder b;
    for (const char* w : {"", "|LINEWIDTH=1", "|LINEWIDTH=2", "|LINEWIDTH=3"}) {
        b.add(wire(10, 10, 100, 10, "26") + "|COLOR=8388608" + w);
        b.add(std::string("|RECORD=37|LOCATION.X=100|LOCATION.Y=10|CORNER.X=110|CORNER.Y=20") + w);
    }
    const Document d = read(b);
    const auto buses = find(d, schq::Polyline), entries = find(d, schq::Line);
    ASSERT_EQ(buses.size(), 4u);
    ASSERT_EQ(entries.size(), 4u);
    const double busWidths[] = {3, 3, 5, 7}, entryWidths[] = {1, 1, 3, 5};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(buses[k]->strokeWidth, busWidths[k]);
        EXPECT_EQ(buses[k]->stroke, 0xFF800000u);
        EXPECT_EQ(entries[k]->strokeWidth, entryWidths[k]);
        EXPECT_TRUE(has(*entries[k], {100, 750}) && has(*entries[k], {110, 740}));
        EXPECT_TRUE(buses[k]->layer == schq::Wires && entries[k]->layer == schq::Wires);
    }
}

// A note is a frame with its bottom-right corner folded, its text laid out as a frame's; a collapsed
// one shows only its top-left corner.
TEST(SchqNotes, FoldedCornersAndCollapsedNotes) {
    SchDocBuilder b;
    const std::string box = "|RECORD=209|LOCATION.X=100|LOCATION.Y=600|CORNER.X=200|CORNER.Y=660|AUTHOR=A";
    b.add(box + "|AREACOLOR=9895935|TEXT=H\\i");
    b.add(box + "|COLLAPSED=T|COLOR=255|TEXT=x");
    b.add("|RECORD=41|NAME=Title|TEXT=Board|ISHIDDEN=T");
    b.add(box + "|TEXT==Title");  // a naming text, as a frame's
    const Document d = read(b);
    const auto shapes = find(d, schq::Polygon), texts = find(d, schq::Text);
    ASSERT_EQ(shapes.size(), 6u);
    const std::vector<Point> expected[] = {
        {{100, 160}, {100, 100}, {200, 100}, {200, 150}, {190, 160}},
        {{190, 150}, {190, 160}, {200, 150}},
        {{100, 110}, {100, 100}, {110, 100}, {110, 100}, {100, 110}},
        {{100, 100}, {100, 110}, {110, 100}},
    };
    const std::uint32_t fills[] = {0xFF96FFFF, 0xFF78CCCC, 0xFFFFFFFF, 0xFFCCCCCC};  // folds darkened to 80 %
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(shapes[k]->points.size(), expected[k].size()) << k;
        for (const Point& q : expected[k]) EXPECT_TRUE(has(*shapes[k], q)) << k << ": " << q.x << " " << q.y;
        EXPECT_EQ(shapes[k]->stroke, k < 2 ? 0xFF000000u : 0xFF0000FFu);
        EXPECT_EQ(shapes[k]->fill, fills[k]);
    }
    // Neither the author nor a collapsed note's text; the H overbarred; centred, 5 below the top.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text + texts[1]->text + std::to_string(find(d, schq::Polyline).size()), "HiBoard1");
    EXPECT_TRUE(texts[0]->x == 150 && texts[0]->y == 105 && texts[0]->layer == schq::Labels);
}

// A real top sheet: every symbol is a box, every entry lies on its symbol's edge, and all but the
// harness and unused ones where a wire ends (their distances in tenths meet wires only so).
TEST(SchqSheetSymbols, RealTopSheet) {
    const auto path = std::filesystem::path(KG_TESTDATA) / "schdoc" / "ThunderScope_Main.SchDoc";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample file";
    const Document d = schq::readSchDoc(path.string());
    std::set<std::pair<double, double>> wireEnds;
    std::vector<const Primitive*> boxes, entries;
    int buses = 0;
    for (const Primitive& p : d.primitives()) {
        if (p.layer == schq::Wires && p.kind == schq::Polyline) {
            wireEnds.insert({p.points.front().x, p.points.front().y});
            wireEnds.insert({p.points.back().x, p.points.back().y});
            buses += p.strokeWidth == 3;
        }
        if (p.layer != schq::Graphics) continue;
        if (p.kind == schq::Rectangle && p.fill == 0xFF80FF80u) boxes.push_back(&p);
        if (p.kind == schq::Polygon && p.fill == 0xFF80FFFFu) entries.push_back(&p);
    }
    EXPECT_EQ(boxes.size(), 11u);
    EXPECT_EQ(entries.size(), 102u);
    EXPECT_EQ(buses, 5);
    // An entry connects at the middle of its block's end that lies on a box's edge.
    int wired = 0;
    for (const Primitive* e : entries) {
        const bool across = e->maxX - e->minX > e->maxY - e->minY;
        const double m = e->strokeWidth + 1, midX = (e->minX + e->maxX) / 2, midY = (e->minY + e->maxY) / 2;
        const Point ends[2] = {across ? Point{e->minX + m, midY} : Point{midX, e->minY + m},
                               across ? Point{e->maxX - m, midY} : Point{midX, e->maxY - m}};
        int onEdge = 0;
        for (const Point& q : ends) {
            for (const Primitive* box : boxes) {
                const Point a = box->points[0], c = box->points[1];
                const bool inX = q.x >= a.x && q.x <= c.x, inY = q.y >= a.y && q.y <= c.y;
                onEdge += (inY && (q.x == a.x || q.x == c.x)) || (inX && (q.y == a.y || q.y == c.y));
            }
            wired += static_cast<int>(wireEnds.count({q.x, q.y}));
        }
        EXPECT_EQ(onEdge, 1);
    }
    EXPECT_EQ(wired, 92);
}

}  // namespace
