// The page model's constructors, view mapping and the area a text covers.
#include "pcad/page.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "pcad/text_layout.h"

namespace pcad {

Text::Text()
    : x(0),
      y(0),
      height(2.7f),
      rotation(0),
      justify(0),
      itemClass(ClassFreeText),
      hasBox(0),
      hasExtent(0),
      boxX0(0),
      boxY0(0),
      boxX1(0),
      boxY1(0),
      extentWidth(0),
      extentHeight(0) {}

// itemBox starts inverted (+inf minimums, -inf maximums), so the first item box buildIndex folds
// in replaces it whole.
Page::Page()
    : name("Sheet 1"),
      number(1),
      width(kDefaultPageSize.width),
      height(kDefaultPageSize.height),
      originX(0),
      originY(0),
      gridCols(0),
      gridRows(0),
      gridMinX(0),
      gridMinY(0),
      gridMaxX(0),
      gridMaxY(0),
      itemBox{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()} {}

Point View::toScreen(double x, double y) const {
    // World y grows up and target y grows down, so y is mirrored about centerY. For example, with
    // scale 2, height 100 and centerY 0, world y 10 lands at target y 30.
    return {(x - centerX) * scale + width * 0.5, (centerY - y) * scale + height * 0.5};
}

Rect View::visibleRect() const {
    Rect r;
    // Each edge inverts toScreen at one target corner; target row 0 is the top, so it gives maxY.
    r.minX = (0 - width * 0.5) / scale + centerX;
    r.minY = centerY - (height - height * 0.5) / scale;
    r.maxX = (width - width * 0.5) / scale + centerX;
    r.maxY = centerY - (0 - height * 0.5) / scale;
    return r;
}

// A fresh TextBounds starts from rotation +0 (cos 1, sin 0), so nothing carries over between
// calls.
Rect textBounds(const Text& t) { return TextBounds()(t); }

Rect TextBounds::operator()(const Text& t) {
    if (t.hasBox) {
        return {std::min(t.boxX0, t.boxX1), std::min(t.boxY0, t.boxY1), std::max(t.boxX0, t.boxX1),
                std::max(t.boxY0, t.boxY1)};
    }
    double w, h;
    if (t.hasExtent) {
        w = t.extentWidth;
        h = t.extentHeight;
    } else {
        // Lines are stacked: as high as all of them, as wide as the longest draws.
        const TextLines lines = measureLines(t.text);
        // Two lines at height 2.7 stack to 5.4.
        h = t.height * static_cast<double>(lines.count);
        w = std::max(textWidth(lines, t.height), 0.4);
    }
    const double fx = justifyX(t.justify), fy = justifyY(t.justify);
    // Compared bit for bit, so that -0 keeps its sine of -0.
    if (std::bit_cast<std::uint32_t>(t.rotation) != rotationBits_) {
        const double theta = t.rotation * std::numbers::pi / 180;
        cos_ = std::cos(theta);
        sin_ = std::sin(theta);
        rotationBits_ = std::bit_cast<std::uint32_t>(t.rotation);
    }
    const double c = cos_, s = sin_;
    // The box runs from -fx*w to (1-fx)*w about the anchor; with fx 0.5 and w 10 that is -5 to 5.
    const double dxs[2] = {-fx * w, (1 - fx) * w};
    const double dys[2] = {-fy * h, (1 - fy) * h};
    Rect r{1e100, 1e100, -1e100, -1e100};
    for (double dx : dxs) {
        for (double dy : dys) {
            // Each corner offset is turned counter-clockwise; at 90 degrees (c 0, s 1), offset
            // (10, 0) moves to (0, 10).
            const double px = t.x + dx * c - dy * s;
            const double py = t.y + dx * s + dy * c;
            // Written as comparisons so that a NaN corner leaves the box empty.
            if (px < r.minX) r.minX = px;
            if (py < r.minY) r.minY = py;
            if (px > r.maxX) r.maxX = px;
            if (py > r.maxY) r.maxY = py;
        }
    }
    return r;
}

}  // namespace pcad
