// A SchDoc (or SchDot) file as a document of one sheet.
#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/file.h"
#include "schematic/document.h"
#include "schematic/draw_target.h"
#include "schematic/palette.h"
#include "schq/reader.h"
#include "schq/svg.h"

namespace schematic {

namespace {

// Maps document units to pixels.
struct PixelMap {
    // The map keeps a reference to the caller's view, so it must not outlive the ViewTransform it
    // was built from; paint builds one per call.
    const ViewTransform& view;
    // The view's ySign times its scale, so one map serves y-down and y-up views alike; for this
    // document ySign is 1 and ys equals the scale.
    double ys;

    // Document to pixel: with scale 2 and offsetX 10, x = 5 lands at pixel 20.
    Point operator()(double x, double y) const {
        return {x * view.scale + view.offsetX, y * ys + view.offsetY};
    }
};

void paintText(const schq::Primitive& p, const PixelMap& map, DrawTarget& target, Colour stroke) {
    const double height = p.fontSize * map.view.scale;
    // Texts under 3.2 pixels high are skipped, and so is a NaN font size, since it fails the
    // comparison.
    if (!(height >= 3.2) || p.text.empty()) return;
    TextStyle style;
    style.align = p.anchor == schq::Middle ? AlignCentre : p.anchor == schq::End ? AlignRight : AlignLeft;
    style.height = height;
    style.angle = p.rotation;
    // The primitive's dy is handed over as the baseline shift.
    style.baseline = p.dy;
    target.text(map(p.x, p.y), p.text, style, stroke);
}

void paintPrimitive(const schq::Primitive& p, const PixelMap& map, DrawTarget& target, bool dark,
                    std::vector<Point>& pts) {
    const double s = map.view.scale;
    // Strokes flagged onOwnFill keep their colour; every other stroke goes through the dark
    // theme's lift towards white until it reads at 4.5:1 on the background.
    const Colour stroke = p.onOwnFill ? p.stroke : schDocThemeColour(p.stroke, dark);
    // 0 tells the target to draw no fill.
    const Colour fill = hasFill(p.fill) ? schDocFillColour(p.fill, dark) : 0;
    const double w = atLeast(p.strokeWidth * s, 0.65);
    switch (p.kind) {
        case schq::Text: paintText(p, map, target, stroke); break;
        case schq::Ellipse:
        case schq::Circle: {
            const Point c = map(p.x, p.y);
            // The box is built from the centre and the scaled radii; it is symmetric about the
            // centre, so the y sign of the map does not change it.
            target.ellipse({c.x - p.rx * s, c.y - p.ry * s, c.x + p.rx * s, c.y + p.ry * s}, w, stroke, fill);
            break;
        }
        case schq::Rectangle: {
            // A rectangle needs two opposite corners; with fewer, nothing is drawn.
            if (p.points.size() < 2) break;
            const schq::Point a = p.points[0], b = p.points[1];
            // The corners run a, (b.x, a.y), b, (a.x, b.y), so the closed outline never crosses
            // itself.
            const Point box[4] = {map(a.x, a.y), map(b.x, a.y), map(b.x, b.y), map(a.x, b.y)};
            target.polyline(box, 4, w, stroke, true, fill);
            break;
        }
        default: {
            if (p.points.size() < 2) break;
            // The caller's buffer is reused for every primitive of a paint, so it is only cleared,
            // not reallocated.
            pts.clear();
            for (const schq::Point& q : p.points) pts.push_back(map(q.x, q.y));
            // Only a Polygon is closed; every other kind with points is drawn as an open line.
            target.polyline(pts.data(), pts.size(), w, stroke, p.kind == schq::Polygon, fill);
            break;
        }
    }
}

class SchDocDocument final : public Document {
public:
    explicit SchDocDocument(schq::Document doc) : doc_(std::move(doc)) {}

    std::size_t pageCount() const override { return 1; }
    std::size_t currentPage() const override { return 0; }

    std::vector<LayerInfo> layers() const override {
        return {{"Graphics", 1},
                {"Wires", 2},
                {"Pins", 4},
                {"Pin names and numbers", 8},
                {"Labels and text", 16}};
    }
    std::int32_t ySign() const override { return 1; }
    Extent extent() const override { return {0, 0, doc_.width(), doc_.height()}; }

    void paint(DrawTarget& target, const ViewTransform& view, std::uint32_t visibleMask,
               bool dark) const override {
        // The screen's corners are mapped back into document units to find the visible area.
        const PixelMap map{view, view.ySign * view.scale};
        const double ax = (0 - view.offsetX) / view.scale, bx = (view.width - view.offsetX) / view.scale;
        const double ay = (0 - view.offsetY) / map.ys, by = (view.height - view.offsetY) / map.ys;
        // min and max keep the area ordered when ys is negative; with width 800, offsetX 100 and
        // scale 2, x runs from -50 to 350.
        const schq::Rect area{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
        schq::RenderOptions options;
        options.layerMask = visibleMask;
        options.cullSmallText = true;
        options.scale = view.scale;
        std::vector<Point> pts;
        const std::vector<schq::Primitive>& all = doc_.primitives();
        // The query returns indices into the primitive list, already limited to the area and
        // options.
        for (std::uint32_t index : doc_.query(area, options))
            paintPrimitive(all[index], map, target, dark, pts);
    }

    std::string statusText() const override {
        const auto n = [](std::uint64_t v) { return std::to_string(v); };
        const schq::DocumentStats& s = doc_.stats();
        return "Altium SchDoc | " + n(s.components) + " components, " + n(s.wires) + " wires, " +
               n(s.primitives) + " primitives";
    }

    // The whole sheet with the visible layers; the theme does not apply.
    void exportSvg(const std::string& path, std::uint32_t visibleMask, bool) const override {
        schq::RenderOptions options;
        options.layerMask = visibleMask;
        // Each write status becomes its own exception, so the window can report the failure.
        switch (common::writeFile(path, schq::exportSvg(doc_, options))) {
            case common::WriteStatus::BadPath:
                throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence));
            case common::WriteStatus::CannotCreate: throw std::runtime_error("Could not create SVG file");
            // A full disk shows only here; it must not pass for success.
            case common::WriteStatus::WriteFailed: throw std::runtime_error("Failed to write SVG file");
            case common::WriteStatus::Ok: break;
        }
    }

private:
    // There is one sheet, so its name is fixed and entering a page does nothing.
    std::string nameOfPage(std::size_t) const override { return "Schematic"; }
    void enterPage(std::size_t) override {}

    schq::Document doc_;
};

}  // namespace

// Any exception from the reader propagates to the caller unchanged.
std::unique_ptr<Document> openSchDocDocument(const std::string& path) {
    return std::make_unique<SchDocDocument>(schq::readSchDoc(path));
}

}  // namespace schematic
