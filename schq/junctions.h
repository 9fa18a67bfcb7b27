// Junction dots of a sheet that stores none: files of the early tool draw the dots of their
// T-connections themselves instead of storing them.
#pragma once

#include <cstdint>
#include <vector>

#include "schq/document.h"
#include "schq/fixed_point.h"

namespace schq {

// Counts the connections at every wire vertex and pin end: a wire's first or last vertex counts 1,
// an inner vertex 2, a wire passing through the point (strictly inside one of its segments) 2, a
// pin's connection point 1. A dot belongs where the count is 3 or more and a wire is among them.
// Points are compared exactly, in 1/100000 of a unit (the format's own fractions).
class JunctionFinder {
public:
    // The vertices of a wire as drawn.
    void addWire(const std::vector<Point>& vertices);
    // The end of a pin as drawn, where wires connect to it.
    void addPinEnd(Point end);
    // The points that take a dot, by x and then y.
    std::vector<Point> dots() const;

    using Key = FixedPoint;

private:
    struct Entry {
        Key at;
        std::uint8_t count;
        bool wire;
    };
    struct Segment {
        Key a;
        Key b;
    };
    std::vector<Entry> entries_;
    std::vector<Segment> segments_;
};

}  // namespace schq
