// Junction dots of sheets that store none: wherever wires and pins meet by three or more.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "schq/junctions.h"
#include "schq/reader.h"
#include "support/schdoc_builder.h"

namespace {

using kgtest::SchDocBuilder;
using Dots = std::vector<std::pair<double, double>>;

std::string wire(const std::vector<std::pair<const char*, const char*>>& vertices) {
    std::string body = "|RECORD=27|LOCATIONCOUNT=" + std::to_string(vertices.size());
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        body += "|X" + n + "=" + vertices[k].first + "|Y" + n + "=" + vertices[k].second;
    }
    return body;
}

// The dots drawn, in file coordinates (y upwards).
Dots dotsOf(const SchDocBuilder& b) {
    const auto file = b.write();
    const schq::Document d = schq::readSchDoc(file->path());
    Dots dots;
    for (const schq::Primitive& p : d.primitives()) {
        if (p.kind != schq::Circle || p.layer != schq::Wires) continue;
        EXPECT_EQ(p.stroke, 0xFF800000u);
        EXPECT_EQ(p.fill, 0xFF800000u);
        dots.push_back({p.x, d.height() - p.y});
    }
    return dots;
}

// Wires and pins that meet by three take a dot; by two, crossing, or beside each other, not.
void addMeetings(SchDocBuilder& b) {
    b.add(wire({{"100", "100"}, {"200", "100"}}));  // a T: the second wire starts on the first
    b.add(wire({{"150", "100"}, {"150", "50"}}));
    for (const char* x : {"250", "350"}) b.add(wire({{"300", "100"}, {x, "100"}}));  // three ends
    b.add(wire({{"300", "100"}, {"300", "150"}}));
    b.add(wire({{"450", "100"}, {"500", "100"}}));  // a corner of two ends
    b.add(wire({{"500", "100"}, {"500", "150"}}));
    b.add(wire({{"600", "100"}, {"650", "100"}, {"650", "150"}}));  // a bend and an end
    b.add(wire({{"650", "100"}, {"700", "100"}}));
    b.add(wire({{"100", "300"}, {"200", "300"}}));  // a crossing
    b.add(wire({{"150", "250"}, {"150", "350"}}));
    b.add(wire({{"300", "300"}, {"400", "400"}}));  // a slanted wire passing through an end
    b.add(wire({{"350", "350"}, {"350", "450"}}));
    // A pin (downwards, length 20) ending inside a wire, one at a wire's end, and one a hundred-
    // thousandth of a unit beside a wire.
    b.add(wire({{"700", "300"}, {"800", "300"}}));
    b.add("|RECORD=2|PINCONGLOMERATE=3|PINLENGTH=20|LOCATION.X=750|LOCATION.Y=320");
    b.add("|RECORD=2|PINCONGLOMERATE=3|PINLENGTH=20|LOCATION.X=800|LOCATION.Y=320");
    b.add(wire({{"900", "300"}, {"1000", "300"}}));
    b.add("|RECORD=2|PINCONGLOMERATE=3|PINLENGTH=20|LOCATION.X=950|LOCATION.Y=320|LOCATION.Y_FRAC=1");
    // On a metric grid: a pin (to the right, 10.1 long) ending on a vertical wire at x 1050.12345.
    b.add("|RECORD=27|LOCATIONCOUNT=2|X1=1050|X1_FRAC=12345|Y1=200|X2=1050|X2_FRAC=12345|Y2=300");
    b.add("|RECORD=2|PINLENGTH=10|PINLENGTH_FRAC=10000|LOCATION.X=1040|LOCATION.X_FRAC=2345|LOCATION.Y=250");
    // A pin of a part that is not shown connects nothing.
    const int part = b.add("|RECORD=1|CURRENTPARTID=1");
    b.add(wire({{"100", "500"}, {"200", "500"}}));
    b.add("|RECORD=2|PINCONGLOMERATE=3|PINLENGTH=20|LOCATION.X=150|LOCATION.Y=520|OWNERPARTID=2|OWNERINDEX=" +
          std::to_string(part - 1));
}

TEST(SchqJunctions, ComputedWhereWiresAndPinsMeetByThree) {
    SchDocBuilder b;
    addMeetings(b);
    const Dots dots = dotsOf(b);
    const Dots expected = {{150, 100}, {300, 100}, {350, 350}, {650, 100}, {750, 300}, {1050.12345, 250}};
    ASSERT_EQ(dots.size(), expected.size());
    for (std::size_t i = 0; i < dots.size(); ++i) {
        EXPECT_NEAR(dots[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(dots[i].second, expected[i].second, 1e-9) << i;
    }

    // A sheet that stores one junction is drawn as stored.
    SchDocBuilder stored;
    addMeetings(stored);
    stored.add("|RECORD=29|LOCATION.X=10|LOCATION.Y=10");
    EXPECT_EQ(dotsOf(stored), (Dots{{10, 10}}));
}

TEST(SchqJunctions, ManyWiresThroughOnePoint) {
    // A hundred wires through a pin's end and a hundred wire ends at another point: one dot each.
    schq::JunctionFinder finder;
    for (int i = 0; i < 100; ++i) {
        finder.addWire({{40, 49.0 - i}, {60, 51.0 + i}});  // each through (50, 50) at its own slant
        finder.addWire({{200, 50}, {300, 50.0 + i}});
    }
    finder.addPinEnd({50, 50});
    const std::vector<schq::Point> dots = finder.dots();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].x, 50);
    EXPECT_EQ(dots[1].x, 200);
    EXPECT_EQ(dots[1].y, 50);
}

}  // namespace
