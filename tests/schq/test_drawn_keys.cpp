// The reader parses a drawn record for the keys that its kind's drawing reads only: every record must
// come out as its builder draws the whole record, whatever the case of its keys and whatever other
// keys it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "schq/reader.h"
#include "schq/records.h"
#include "schq/sheet_builder.h"
#include "support/schdoc_builder.h"

namespace {

using schq::Primitive;

// Every field of a primitive, so that any difference shows.
std::string describe(const Primitive& p) {
    std::ostringstream s;
    s.precision(17);
    s << int(p.kind) << ' ' << int(p.layer) << ' ' << int(p.anchor) << ' ' << p.onOwnFill << " box " << p.minX
      << ' ' << p.minY << ' ' << p.maxX << ' ' << p.maxY << " at " << p.x << ' ' << p.y << ' ' << p.rx << ' '
      << p.ry << " pen " << p.strokeWidth << ' ' << p.stroke << ' ' << p.fill << " text '" << p.text << "' "
      << p.fontSize << ' ' << p.rotation << ' ' << p.dy << " points";
    for (const schq::Point& q : p.points) s << ' ' << q.x << ',' << q.y;
    return s.str();
}

// One record of each drawn kind, every key its drawing reads set away from its default, in mixed
// case, among keys that no drawing reads. Each is free (no owner) and visible.
const std::vector<std::string> kRecords = {
    // Texts: a label, a net label and a visible parameter.
    "|RECORD=4|Location.X=100|LOCATION.X_FRAC=50000|location.y=200|Location.Y_Frac=25000|Color=255|FontId=2"
    "|Justification=4|Orientation=3|Text=Two~1lines|UNIQUEID=ABCD|INDEXINSHEET=3",
    "|RECORD=25|LOCATION.X=40|LOCATION.Y=60|COLOR=65280|FONTID=3|JUSTIFICATION=8|ORIENTATION=1|TEXT="
    "N\\E\\T\\",
    "|RECORD=41|LOCATION.X=10|LOCATION.Y=30|TEXT=value|NAME=Rating|ISHIDDEN=F|ORIENTATION=2|JUSTIFICATION=2",
    // A pin with its bubble, name and number.
    "|RECORD=2|PinConglomerate=25|PINLENGTH=30|PinLength_Frac=50000|Symbol_OuterEdge=1|COLOR=128"
    "|NAME=CLK|DESIGNATOR=7|LOCATION.X=300|LOCATION.X_FRAC=1|LOCATION.Y=300|Location.Y_Frac=99999|ELECTRICAL="
    "4",
    // Power ports: a shape, and a cross-sheet connector without its name.
    "|RECORD=17|STYLE=4|ORIENTATION=1|ShowNetName=T|TEXT=GND|COLOR=16711680|LOCATION.X=500|LOCATION.Y=100"
    "|LOCATION.X_FRAC=20000|LOCATION.Y_FRAC=30000",
    "|RECORD=17|IsCrossSheetConnector=T|SHOWNETNAME=F|TEXT=OUT|ORIENTATION=2|LOCATION.X=520|LOCATION.Y=120",
    // A text frame whose box clips its lines, a note and a collapsed note.
    "|RECORD=28|LOCATION.X=600|LOCATION.X_FRAC=5|LOCATION.Y=100|LOCATION.Y_FRAC=9|CORNER.X=700"
    "|Corner.X_Frac=50000|CORNER.Y=130"
    "|CORNER.Y_FRAC=7|Alignment=1|AreaColor=12345|ClipToRect=T|COLOR=255|FONTID=2|IsSolid=T|LineWidth=2"
    "|ShowBorder=T|TEXT=some words that wrap~1next|TextColor=999|TextMargin=3|TextMargin_Frac=50000"
    "|WordWrap=T",
    "|RECORD=209|LOCATION.X=800|LOCATION.Y=100|CORNER.X=900|CORNER.Y=200|Collapsed=F|AREACOLOR=54321"
    "|COLOR=77|TEXT=a note|TEXTCOLOR=88|FONTID=3|TEXTMARGIN=4|ALIGNMENT=2|WORDWRAP=T|CLIPTORECT=T",
    "|RECORD=209|LOCATION.X=800|LOCATION.Y=300|CORNER.X=900|CORNER.Y=400|Collapsed=T|TEXT=folded",
    // Ellipses, solid and see-through, an elliptical arc and an arc.
    "|RECORD=8|LOCATION.X=100|LOCATION.X_FRAC=1|LOCATION.Y=400|Radius=20|Radius_Frac=50000|SecondaryRadius=10"
    "|SECONDARYRADIUS_FRAC=25000|IsSolid=T|Transparent=F|AreaColor=4242|COLOR=17|LINEWIDTH=1",
    "|RECORD=8|LOCATION.X=150|LOCATION.Y=400|RADIUS=20|IsSolid=T|Transparent=T|AreaColor=4242|COLOR=1",
    "|RECORD=11|LOCATION.X=200|LOCATION.Y=400|RADIUS=20|SECONDARYRADIUS=12|StartAngle=10|StartAngle_Frac="
    "50000"
    "|EndAngle=200|ENDANGLE_FRAC=1|COLOR=18|LINEWIDTH=3",
    "|RECORD=12|LOCATION.X=300|LOCATION.Y=400|LOCATION.Y_FRAC=3|RADIUS=15|STARTANGLE=90|ENDANGLE=450|ISSOLID="
    "T"
    "|AREACOLOR=5|COLOR=19",
    // A line, rectangles solid and see-through, and a bus entry.
    "|RECORD=13|LOCATION.X=10|LOCATION.X_FRAC=2|LOCATION.Y=500|LOCATION.Y_FRAC=3|CORNER.X=90|CORNER.X_FRAC="
    "50000"
    "|Corner.Y=550|COLOR=20|LINEWIDTH=2",
    "|RECORD=14|LOCATION.X=100|LOCATION.Y=560|CORNER.X=190|CORNER.Y=590|IsSolid=T|Transparent=T|AREACOLOR=6|"
    "COLOR=2",
    "|RECORD=14|LOCATION.X=100|LOCATION.Y=500|CORNER.X=190|CORNER.Y=550|Corner.Y_Frac=1|IsSolid=T"
    "|TRANSPARENT=F|AREACOLOR=6|COLOR=21|LINEWIDTH=1",
    "|RECORD=37|LOCATION.X=200|LOCATION.Y=500|CORNER.X=210|CORNER.Y=510|COLOR=22|LINEWIDTH=2",
    // Vertex lists: a polyline, a solid polygon, a wire and a bus, with fractions, keys in lower
    // case, repeated and leading-zero keys, and numbers past the count.
    "|RECORD=6|LocationCount=3|X1=10|x1_frac=50000|Y1=600|X2=20|y2=610|Y2_FRAC=25000|X3=30|Y3=620|X4=99"
    "|COLOR=23|LINEWIDTH=3",
    "|RECORD=7|LOCATIONCOUNT=3|X1=40|Y1=600|X2=60|X02=1|Y2=600|X3=50|Y3=640|X3=55|IsSolid=T|Transparent=F"
    "|AREACOLOR=7|COLOR=24",
    "|RECORD=7|LOCATIONCOUNT=3|X1=40|Y1=700|X2=60|Y2=700|X3=50|Y3=740|IsSolid=T|Transparent=T|AREACOLOR=7|"
    "COLOR=3",
    "|RECORD=27|LOCATIONCOUNT=2|X1=100|Y1=600|X2=150|Y2=600|Y2_FRAC=50000|COLOR=25|LINEWIDTH=1|UNIQUEID=W",
    "|RECORD=26|LOCATIONCOUNT=2|X1=100|Y1=650|X2=150|Y2=650|COLOR=26|LINEWIDTH=2",
    // A junction keeps the reader from finding dots of its own.
    "|RECORD=29|LOCATION.X=100|Location.X_Frac=50000|LOCATION.Y=600|LOCATION.Y_FRAC=25000",
};

TEST(SchqDrawnKeys, RecordsDrawAsTheirBuildersDrawTheWholeRecord) {
    const std::string sheet = "|RECORD=31|SHEETSTYLE=0|SYSTEMFONT=2|SIZE1=10|SIZE2=14|SIZE3=8";
    kgtest::SchDocBuilder b;
    b.setSheet(sheet);
    std::vector<std::string> bodies;
    for (const std::string& record : kRecords) {
        b.add(record);
        bodies.push_back(record);
    }
    const auto file = b.write();
    const schq::Document document = schq::readSchDoc(file->path());

    // The same records parsed whole, drawn one by one and ordered by layer as the reader orders them.
    std::vector<std::string> streamBodies = {sheet};
    streamBodies.insert(streamBodies.end(), bodies.begin(), bodies.end());
    const schq::RecordList records = schq::splitRecords(kgtest::recordStream(streamBodies));
    const schq::PropertyMap sheetMap(records[0]);
    std::vector<Primitive> out;
    schq::SheetBuilder builder{760, sheetMap, out};
    schq::Point junction;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const schq::RecordView& r = records[i];
        const int type = schq::getInt(r, "RECORD", -1);
        switch (type) {
            case schq::kPinRecord: builder.addPin(r); break;
            case schq::kPowerPortRecord: builder.addPowerPort(r); break;
            case schq::kTextFrameRecord: builder.addTextFrame(r); break;
            case schq::kNoteRecord: builder.addNote(r); break;
            case schq::kBusRecord: builder.addBus(r); break;
            case schq::kBusEntryRecord: builder.addBusEntry(r); break;
            case schq::kJunctionRecord: junction = builder.location(r); break;  // a dot of fixed looks
            default:
                if (schq::isTextRecord(type))
                    builder.addTextRecord(r, schq::Labels, "");
                else
                    builder.addGraphic(r, type, 0);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Primitive& a, const Primitive& b) { return a.layer < b.layer; });

    std::vector<std::string> expected;
    for (const Primitive& p : out) expected.push_back(describe(p));
    std::vector<std::string> drawn;
    bool dot = false;
    for (const Primitive& p : document.primitives()) {
        if (p.kind == schq::Circle && p.x == junction.x && p.y == junction.y && p.layer == schq::Wires)
            dot = true;
        else
            drawn.push_back(describe(p));
    }
    EXPECT_TRUE(dot) << "the junction at its location";
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], expected[i]) << "primitive " << i;
}

}  // namespace
