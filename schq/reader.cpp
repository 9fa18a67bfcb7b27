// The SchDoc reader: record streams in, the visible records drawn into a document sorted by layer.
#include "schq/reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/number.h"
#include "schq/document_state.h"
#include "schq/error.h"
#include "schq/junctions.h"
#include "schq/named_values.h"
#include "schq/record_fields.h"
#include "schq/record_table.h"
#include "schq/sheet_builder.h"

namespace schq {
namespace {

constexpr std::uint32_t kOwnedGraphicColour = 0xFF2C2724;
constexpr std::uint32_t kFreeGraphicColour = 0xFF453B30;
// Junction dots are navy whatever their "COLOR" says, as the drawing tool prints them.
constexpr std::uint32_t kJunctionColour = 0xFF800000;
constexpr double kJunctionRadius = 1.85;
constexpr double kMinSheetSide = 100;
constexpr double kMaxSheetSide = 50000;
// A record of a few bytes can ask for 5000 vertices or a 145-point arc. Once this many path
// points have been read, further vertex lists and arcs are dropped like unusable geometry, so that
// a hostile file can make the reader neither exhaust memory nor spend hours reading vertices of
// lists that are then dropped (real sheets stay far below it).
constexpr std::size_t kMaxSheetPoints = std::size_t{1} << 22;
// The primitive list is sized from the records' own bounds, but never beyond this many per
// record: a hostile file full of geometry that the makers refuse reserves no more.
constexpr std::size_t kMaxReservedPerRecord = 2;

struct SheetSize {
    double width;
    double height;
};

// By "SHEETSTYLE": A4 to A0, A to E, Letter, Legal, Tabloid, and the OrCAD sizes A to E.
constexpr SheetSize kSheetStyles[] = {
    {1150, 760},  {1550, 1110}, {2230, 1570}, {3150, 2230}, {4460, 3150}, {950, 750},
    {1500, 950},  {2000, 1500}, {3200, 2000}, {4200, 3200}, {1100, 850},  {1400, 850},
    {1700, 1100}, {990, 790},   {1540, 990},  {2060, 1560}, {3260, 2060}, {4280, 3280},
};
constexpr int kLastSheetStyle = static_cast<int>(std::size(kSheetStyles)) - 1;
// "WORKSPACEORIENTATION" of a portrait sheet.
constexpr int kPortrait = 1;

// The layer of a record's primitives, but for those that asideLayerOf gives.
Layer layerOf(std::int32_t type) {
    switch (type) {
        case kWireRecord:
        case kJunctionRecord:
        case kBusRecord:
        case kBusEntryRecord: return Wires;
        case kPinRecord: return Pins;
        case kPowerPortRecord:
        case kPortRecord:
        case kSheetEntryRecord:
        case kNoteRecord: return Labels;
        default: return isTextRecord(type) ? Labels : Graphics;
    }
}

// The layer of the few primitives that some records draw off their own layer: a pin's texts; a
// text frame's box, a note's body and fold, a port's or a sheet entry's outline.
Layer asideLayerOf(std::int32_t type) { return type == kPinRecord ? PinNames : Graphics; }

SheetSize sheetSizeOf(const RecordView& sheet) {
    double width = 0;
    double height = 0;
    if (isTrue(sheet, "USECUSTOMSHEET")) {
        width = getDouble(sheet, "CUSTOMX", 0.0);
        height = getDouble(sheet, "CUSTOMY", 0.0);
    }
    if (width <= 0 || height <= 0) {
        const int style = std::clamp(getInt(sheet, "SHEETSTYLE", 0), 0, kLastSheetStyle);
        width = kSheetStyles[style].width;
        height = kSheetStyles[style].height;
        if (getInt(sheet, "WORKSPACEORIENTATION", 0) == kPortrait) std::swap(width, height);
    }
    if (width < kMinSheetSide || height < kMinSheetSide || width > kMaxSheetSide || height > kMaxSheetSide)
        throw Error("Invalid SchDoc sheet bounds");
    return {width, height};
}

// The sheet record's font sizes (SIZE1, SIZE2, ...) and "SYSTEMFONT" as plain decimals, each
// parsed once: every text record reads one, and a value may be as long as the stream. A value that
// does not parse is left out, which gives the text builder the same default as the value itself.
PropertyMap fontSizesOf(const RecordView& sheet) {
    PropertyMap sizes;
    if (const auto font = common::parseInt32(sheet.find("SYSTEMFONT").value_or("")))
        sizes.emplace("SYSTEMFONT", std::to_string(*font));
    for (std::size_t i = sheet.lowerBound("SIZE"); i < sheet.size(); ++i) {
        const Property p = sheet.entry(i);
        if (!p.key.starts_with("SIZE")) break;
        if (p.key.find('\0') != std::string_view::npos) continue;  // not a key the text builder can ask for
        if (const auto size = common::parseInt32(p.value)) sizes.emplace(p.key, std::to_string(*size));
    }
    return sizes;
}

void countRecord(DocumentStats& stats, std::int32_t type) {
    ++stats.records;
    switch (type) {
        case kComponentRecord: ++stats.components; break;
        case kPinRecord: ++stats.pins; break;
        case kWireRecord: ++stats.wires; break;
        case kJunctionRecord: ++stats.junctions; break;
        case kNetLabelRecord: ++stats.netLabels; break;
        default: break;
    }
}

// What some records need of others before they are drawn: the end points of the wires and buses,
// by which ports point, and the boxes of the sheet symbols, on whose edges their entries lie.
struct Connections {
    std::vector<FixedPoint> wireEnds;                             // sorted
    std::vector<std::pair<std::size_t, SheetSymbolBox>> symbols;  // by record index, ascending

    // The box of the sheet symbol at record `index`, or null.
    const SheetSymbolBox* symbolAt(std::int64_t index) const {
        const auto it =
            std::lower_bound(symbols.begin(), symbols.end(), index,
                             [](const auto& s, std::int64_t i) { return std::int64_t(s.first) < i; });
        return it != symbols.end() && std::int64_t(it->first) == index ? &it->second : nullptr;
    }
};

// The keys that drawing a record of this type reads: the reader parses no other field of such a
// record, which spares it sorting them. Null for every other type, whose records are parsed whole.
const KeySet* drawnKeysOf(std::int32_t type) {
    static const KeySet port(kPortKeys), symbol(kSheetSymbolKeys), entry(kSheetEntryKeys), text(kTextKeys),
        pin(kPinKeys), powerPort(kPowerPortKeys), frame(kTextFrameKeys), arc(kArcKeys),
        cornered(kCorneredKeys), junction(kLocationKeys), vertexList(kVertexListKeys, true);
    switch (type) {
        case kPolylineRecord:
        case kPolygonRecord:
        case kWireRecord:
        case kBusRecord: return &vertexList;
        case kPortRecord: return &port;
        case kSheetSymbolRecord: return &symbol;
        case kSheetEntryRecord: return &entry;
        case kPinRecord: return &pin;
        case kPowerPortRecord: return &powerPort;
        case kTextFrameRecord:
        case kNoteRecord: return &frame;
        case kEllipseRecord:
        case kEllipticalArcRecord:
        case kArcRecord: return &arc;
        case kLineRecord:
        case kRectangleRecord:
        case kBusEntryRecord: return &cornered;
        case kJunctionRecord: return &junction;
        default: return isTextRecord(type) ? &text : nullptr;
    }
}

// Read only for the records that need them: one more look at each wire and bus when the sheet has
// ports, at each sheet symbol when it has sheet entries.
Connections connectionsOf(RecordTable& table, FieldParser& parser, const SheetBuilder& builder) {
    bool ports = false;
    bool entries = false;
    for (const RecordFacts& f : table.facts) {
        ports = ports || f.type == kPortRecord;
        entries = entries || f.type == kSheetEntryRecord;
    }
    Connections c;
    if (!ports && !entries) return c;
    for (std::size_t i = 0; i < table.facts.size(); ++i) {
        const std::int32_t type = table.facts[i].type;
        if (ports && (type == kWireRecord || type == kBusRecord) && table.drawnAt(i))
            addVertexEnds(table.parse(i, parser, drawnKeysOf(type)), builder.sheetHeight, c.wireEnds);
        else if (entries && type == kSheetSymbolRecord)
            c.symbols.emplace_back(i, builder.sheetSymbolBox(table.parse(i, parser, drawnKeysOf(type))));
    }
    std::sort(c.wireEnds.begin(), c.wireEnds.end());
    return c;
}

// What drawing one record needs besides the record.
struct RecordContext {
    std::int32_t type;
    std::uint32_t defaultColour;
    char partLetter;               // a designator's, after its text; or 0
    const NamedValue* named;       // the value that a naming text shows, or null
    const SheetSymbolBox* symbol;  // the box of a sheet entry's symbol; an entry without is not drawn
};

// What drawing the records of a sheet carries from one record to the next.
struct SheetProgress {
    std::size_t pathPoints = 0;           // read so far
    JunctionFinder* junctions = nullptr;  // when the sheet's dots are to be found
    const Connections* connections = nullptr;
};

void addJunctionDot(SheetBuilder& builder, Point at) {
    builder.addEllipse(at, kJunctionRadius, kJunctionRadius, kJunctionColour, kJunctionColour, Wires, 0);
}

// Draws one visible record.
void drawRecord(SheetBuilder& builder, const RecordView& record, const RecordContext& context,
                SheetProgress& progress) {
    std::vector<Primitive>& out = builder.out;
    std::size_t& pathPoints = progress.pathPoints;
    const std::int32_t type = context.type;
    const std::uint32_t defaultColour = context.defaultColour;
    const NamedValue* named = context.named;
    switch (type) {
        case kPolylineRecord:
        case kPolygonRecord:
        case kWireRecord:
        case kBusRecord:
            if (pathPoints >= kMaxSheetPoints) return;
            if (type == kBusRecord)
                builder.addBus(record);
            else
                builder.addGraphic(record, type, defaultColour);
            // Every vertex read counts, also those of a list that was dropped.
            pathPoints +=
                static_cast<std::size_t>(std::clamp(getInt(record, "LOCATIONCOUNT", 0), 0, kMaxVertices));
            if (type == kWireRecord && progress.junctions && !out.empty())
                progress.junctions->addWire(out.back().points);
            return;
        case kEllipseRecord:
        case kEllipticalArcRecord:
        case kArcRecord: {
            if (pathPoints >= kMaxSheetPoints) return;
            const std::size_t before = out.size();
            builder.addGraphic(record, type, defaultColour);
            for (std::size_t k = before; k < out.size(); ++k) pathPoints += out[k].points.size();
            return;
        }
        case kLineRecord:
        case kRectangleRecord: builder.addGraphic(record, type, defaultColour); return;
        case kJunctionRecord: addJunctionDot(builder, builder.location(record)); return;
        case kPinRecord: {
            const std::optional<Point> end = builder.addPin(record);
            if (end && progress.junctions) progress.junctions->addPinEnd(*end);
            return;
        }
        case kPowerPortRecord: builder.addPowerPort(record); return;
        case kPortRecord: builder.addPort(record, progress.connections->wireEnds); return;
        case kSheetSymbolRecord: builder.addSheetSymbol(record); return;
        case kSheetEntryRecord:
            if (context.symbol) builder.addSheetEntry(record, *context.symbol);
            return;
        case kBusEntryRecord: builder.addBusEntry(record); return;
        case kNoteRecord:
            if (named)
                builder.addNote(record, named->text, named->plain);
            else
                builder.addNote(record);
            return;
        case kTextFrameRecord:
            if (named)
                builder.addTextFrame(record, named->text, named->plain);
            else
                builder.addTextFrame(record);
            return;
        default:
            if (!isTextRecord(type)) return;
            if (named) {
                if (!named->text.empty()) builder.addTextRecord(record, Labels, named->text, named->plain);
                return;
            }
            std::string text;
            if (context.partLetter) {
                text = getString(record, "TEXT", "");
                if (text.starts_with('=')) text.clear();
                if (!text.empty()) text += context.partLetter;
            }
            builder.addTextRecord(record, Labels, std::move(text));
            return;
    }
}

// The primitive list divided into one region per layer, each as large as its visible records can
// fill, so that every primitive goes straight to its place in layer order (stably) without a sort
// or a growing list. Primitives beyond a region's room wait aside and join their layer at the end;
// so do all of a hostile file whose bounds exceed a sane size, and the dots found after the records.
class LayerRegions {
public:
    // With `findsDots` the list keeps room for the dots found at the end, about one per wire or pin.
    LayerRegions(const RecordTable& table, std::vector<Primitive>& out, bool findsDots) : out_(out) {
        std::array<std::size_t, kLayers> most{};
        std::size_t dotRoom = 0;
        for (std::size_t i = 0; i < table.facts.size(); ++i) {
            const RecordFacts& f = table.facts[i];
            if (!f.mostPrimitives || !table.drawnAt(i)) continue;
            most[layerOf(f.type)] += f.mostPrimitives - f.mostAside;
            most[asideLayerOf(f.type)] += f.mostAside;
            if (findsDots && (f.type == kWireRecord || f.type == kPinRecord)) ++dotRoom;
        }
        std::size_t total = 0;
        for (std::size_t layer = 0; layer < kLayers; ++layer) {
            start_[layer] = next_[layer] = total;
            total += most[layer];
            end_[layer] = total;
        }
        // No room at all: every region starts, and stays, at 0.
        if (total > table.facts.size() * kMaxReservedPerRecord) start_ = next_ = end_ = {};
        out_.reserve(end_.back() + dotRoom);
        out_.resize(end_.back());
    }

    void place(std::vector<Primitive>& made) {
        for (Primitive& p : made) {
            const std::size_t layer = layerIndex(p);
            if (next_[layer] < end_[layer])
                out_[next_[layer]++] = std::move(p);
            else
                overflow_.push_back(std::move(p));
        }
    }

    // Closes the gaps between the layers and puts the primitives that waited aside after the others
    // of their layer, in place: every layer's block moves once, straight to where it ends up.
    void finish() {
        std::array<std::size_t, kLayers> aside{};
        for (const Primitive& p : overflow_) ++aside[layerIndex(p)];
        std::array<std::size_t, kLayers> to{};
        std::size_t total = 0;
        for (std::size_t layer = 0; layer < kLayers; ++layer) {
            to[layer] = total;
            total += next_[layer] - start_[layer] + aside[layer];
        }
        if (total > out_.size()) out_.resize(total);
        // Blocks that move up go first, the last layer first, so that none lands on a block not yet
        // moved; then those that move down, the first layer first.
        const auto at = [this](std::size_t k) { return out_.begin() + static_cast<std::ptrdiff_t>(k); };
        for (std::size_t layer = kLayers; layer-- > 0;)
            if (to[layer] > start_[layer])
                std::move_backward(at(start_[layer]), at(next_[layer]),
                                   at(to[layer] + next_[layer] - start_[layer]));
        for (std::size_t layer = 0; layer < kLayers; ++layer)
            if (to[layer] < start_[layer]) std::move(at(start_[layer]), at(next_[layer]), at(to[layer]));
        for (std::size_t layer = 0; layer < kLayers; ++layer) to[layer] += next_[layer] - start_[layer];
        for (Primitive& p : overflow_) out_[to[layerIndex(p)]++] = std::move(p);
        out_.resize(total);
    }

private:
    static constexpr std::size_t kLayers = Labels + 1;
    static std::size_t layerIndex(const Primitive& p) { return std::min<std::size_t>(p.layer, kLayers - 1); }
    std::vector<Primitive>& out_;
    std::array<std::size_t, kLayers> start_{};
    std::array<std::size_t, kLayers> next_{};
    std::array<std::size_t, kLayers> end_{};
    std::vector<Primitive> overflow_;
};

// Counts every record and draws the visible ones, in list order, into `out`, sorted by layer.
void drawRecords(RecordTable& table, FieldParser& parser, SheetBuilder& builder, std::vector<Primitive>& out,
                 DocumentStats& stats, const NamedValues& namingTexts) {
    const Connections connections = connectionsOf(table, parser, builder);
    // A sheet that stores no junction at all has its dots found from its wires and pins.
    JunctionFinder junctions;
    SheetProgress progress;
    if (std::none_of(table.facts.begin(), table.facts.end(),
                     [](const RecordFacts& f) { return (f.flags & kHasType) && f.type == kJunctionRecord; }))
        progress.junctions = &junctions;
    progress.connections = &connections;
    LayerRegions regions(table, out, progress.junctions != nullptr);
    std::vector<Primitive>& made = builder.out;  // one record's primitives
    for (std::size_t i = 0; i < table.facts.size(); ++i) {
        const RecordFacts& f = table.facts[i];
        if (!(f.flags & kHasType)) continue;
        countRecord(stats, f.type);
        if (!f.mostPrimitives || !table.drawnAt(i)) continue;
        // Graphics of a symbol and free graphics of the sheet differ in their default colour.
        const std::int64_t owner = ownerOf(f, table.facts.size());
        made.clear();
        const RecordContext context{f.type, owner >= 0 ? kOwnedGraphicColour : kFreeGraphicColour,
                                    table.partLetterAt(i),
                                    (f.flags & kNamesValue) ? namingTexts.valueOf(i) : nullptr,
                                    f.type == kSheetEntryRecord ? connections.symbolAt(owner) : nullptr};
        drawRecord(builder, table.parse(i, parser, drawnKeysOf(f.type)), context, progress);
        regions.place(made);
    }
    if (progress.junctions) {
        made.clear();
        for (const Point& dot : junctions.dots()) addJunctionDot(builder, dot);
        regions.place(made);
    }
    regions.finish();
}

}  // namespace

Document readSchDoc(const std::string& path) {
    Document document;
    Document::State& state = DocumentAccess::state(document);
    {
        FieldParser parser;
        RecordTable table = readRecords(path, parser);

        const auto sheetIt = std::find_if(table.facts.begin(), table.facts.end(),
                                          [](const RecordFacts& f) { return (f.flags & kIsSheet) != 0; });
        if (sheetIt == table.facts.end()) throw Error("SchDoc sheet properties not found (record 31)");
        // The sheet's view lasts until the next parse: everything needed of it is taken here.
        const RecordView sheet = table.parse(static_cast<std::size_t>(sheetIt - table.facts.begin()), parser);
        const SheetSize size = sheetSizeOf(sheet);
        state.width = size.width;
        state.height = size.height;
        const PropertyMap fontSizes = fontSizesOf(sheet);

        std::vector<Primitive> made;
        SheetBuilder builder{state.height, fontSizes, made};
        const NamedValues namingTexts(table, parser, path);
        drawRecords(table, parser, builder, state.primitives, state.stats, namingTexts);
    }
    document.buildIndex();
    return document;
}

}  // namespace schq
