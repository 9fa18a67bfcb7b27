// The first look at every record of a file: its facts, its visibility, and the table of both
// streams' records.
#include "schq/record_table.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "common/number.h"
#include "schq/compound_file.h"
#include "schq/error.h"
#include "schq/named_values.h"

namespace schq {
namespace {

// The keys that factsOf and mostPrimitives read, and so all that the reader's first look at a
// record parses; in byte order, named by their place.
constexpr std::string_view kSurveyKeys[] = {
    "CURRENTPARTID",
    "DESIGNATOR",
    "DISPLAYMODE",
    "IGNOREONLOAD",
    "ISCROSSSHEETCONNECTOR",
    "ISHIDDEN",
    "NAME",
    "OWNERINDEX",
    "OWNERPARTDISPLAYMODE",
    "OWNERPARTID",
    "PARTCOUNT",
    "PINCONGLOMERATE",
    "PINLENGTH",
    "PINLENGTH_FRAC",
    "RECORD",
    "SHOWNETNAME",
    "STYLE",
    "SYMBOL_OUTEREDGE",
    "TEXT",
};
enum class Survey : std::uint8_t {
    CurrentPartId,
    Designator,
    DisplayMode,
    IgnoreOnLoad,
    IsCrossSheetConnector,
    IsHidden,
    Name,
    OwnerIndex,
    OwnerPartDisplayMode,
    OwnerPartId,
    PartCount,
    PinConglomerate,
    PinLength,
    PinLengthFrac,
    Record,
    ShowNetName,
    Style,
    SymbolOuterEdge,
    Text,
};
static_assert(std::is_sorted(std::begin(kSurveyKeys), std::end(kSurveyKeys)));
static_assert(kSurveyKeys[static_cast<std::size_t>(Survey::Text)] == "TEXT");
const KeySet& surveyKeys() {
    static const KeySet keys(kSurveyKeys);
    return keys;
}

// The survey fields of one record, whether parsed alone or as part of a whole map.
class SurveyFields {
public:
    explicit SurveyFields(std::span<const std::string_view> values) : values_(values) {}
    explicit SurveyFields(const RecordView& record) : record_(record), whole_(true) {}

    std::optional<std::string_view> operator[](Survey key) const {
        const auto k = static_cast<std::size_t>(key);
        if (whole_) return record_.find(kSurveyKeys[k]);
        if (!values_[k].data()) return std::nullopt;
        return values_[k];
    }
    std::int32_t integer(Survey key, std::int32_t fallback) const {
        const auto value = (*this)[key];
        return value ? common::parseInt32(*value).value_or(fallback) : fallback;
    }
    bool isTrue(Survey key) const { return (*this)[key] == "T"; }
    bool nonEmpty(Survey key) const { return !(*this)[key].value_or("").empty(); }

private:
    std::span<const std::string_view> values_;
    RecordView record_;
    bool whole_ = false;
};

RecordFacts factsOf(const SurveyFields& record) {
    RecordFacts f;
    const std::string_view type = record[Survey::Record].value_or("");
    if (!type.empty()) f.flags |= kHasType;
    if (type == kSheetRecordText) f.flags |= kIsSheet;
    if (type == kComponentRecordText) {
        f.flags |= kIsComponent;
        f.currentPart = record.integer(Survey::CurrentPartId, 1);
        f.displayMode = record.integer(Survey::DisplayMode, 0);
        if (record.integer(Survey::PartCount, 0) > 2) f.flags |= kMultiPart;
    }
    f.type = common::parseInt32(type).value_or(-1);
    if (record.isTrue(Survey::IsHidden) || record.isTrue(Survey::IgnoreOnLoad)) f.flags |= kHidden;
    if (record[Survey::OwnerIndex]) f.flags |= kHasOwner;
    f.ownerIndex = record.integer(Survey::OwnerIndex, kNoOwnerIndex);
    if (const auto text = record[Survey::Text]; text && namesAValue(*text)) f.flags |= kNamesValue;
    if (f.type == kParameterRecord) f.nameHash = nameHash(record[Survey::Name].value_or(""));
    f.partId = record.integer(Survey::OwnerPartId, -1);
    if (const auto mode = record[Survey::OwnerPartDisplayMode]) {
        f.flags |= kHasPartDisplay;
        f.partDisplayMode = common::parseInt32(*mode).value_or(0);
    }
    return f;
}

// The most primitives that drawing a visible record can make, mirroring the builders' record-
// level tests: the reader sizes the primitive list once from these instead of letting it grow.
struct PrimitiveBound {
    std::size_t total = 0;
    std::size_t aside = 0;  // of them on asideLayerOf(type), the others on layerOf(type)
};

PrimitiveBound mostPrimitives(const SurveyFields& record, int type) {
    // A frame's box, and its text wrapped into any number of lines up to the limit.
    if (type == kTextFrameRecord) return {1 + kMaxTextLines, 1};
    // A note's body and fold, and its text as a frame's.
    if (type == kNoteRecord) return {2 + kMaxTextLines, 2};
    if (isTextRecord(type)) {
        std::size_t lines = 0;
        forEachTextLine(record[Survey::Text].value_or(""), [&](int, std::string_view) { ++lines; });
        return {lines, 0};
    }
    switch (type) {
        case kPinRecord: {
            const double len =
                realWithFraction(record[Survey::PinLength], record[Survey::PinLengthFrac], 0.0);
            const int conglomerate = record.integer(Survey::PinConglomerate, 0);
            if (len < 0 || len > kMaxPinLength || (conglomerate & kPinHidden)) return {};
            const std::size_t texts =
                ((conglomerate & kPinShowsName) && record.nonEmpty(Survey::Name)) +
                ((conglomerate & kPinShowsNumber) && record.nonEmpty(Survey::Designator));
            return {1 + (record[Survey::SymbolOuterEdge] == "1") + texts, texts};
        }
        case kPowerPortRecord: {
            const bool named = record[Survey::ShowNetName] != "F" && record.nonEmpty(Survey::Text);
            return {powerPortShapes(record.integer(Survey::Style, 0),
                                    record.isTrue(Survey::IsCrossSheetConnector)) +
                        named,
                    0};
        }
        // A pointed block and its name.
        case kPortRecord:
        case kSheetEntryRecord: return {std::size_t{1} + record.nonEmpty(Survey::Name), 1};
        case kPolylineRecord:
        case kPolygonRecord:
        case kEllipseRecord:
        case kEllipticalArcRecord:
        case kArcRecord:
        case kLineRecord:
        case kRectangleRecord:
        case kWireRecord:
        case kJunctionRecord:
        case kSheetSymbolRecord:
        case kBusRecord:
        case kBusEntryRecord: return {1, 0};
        default: return {};
    }
}

// The text records of a stream, from its framing alone; throws the stream's errors, so that a broken
// stream is refused before any of its records is parsed.
std::size_t countTextRecords(const std::vector<std::uint8_t>& stream) {
    // Offsets are kept in 32 bits; the compound-file reader refuses larger streams long before.
    if (stream.size() > std::numeric_limits<std::uint32_t>::max()) throw Error("CFB stream too large");
    std::size_t count = 0;
    forEachTextRecord(stream.data(), stream.size(), [&](std::size_t, std::size_t) { ++count; });
    return count;
}

// Takes the facts of every text record of stream `which`, whose framing has been checked.
void surveyStream(RecordTable& table, StreamIndex which, FieldParser& parser) {
    std::vector<std::uint8_t>& stream = table.streams[which];
    char* const text = reinterpret_cast<char*>(stream.data());
    forEachTextRecord(stream.data(), stream.size(), [&](std::size_t offset, std::size_t length) {
        const SurveyFields record(parser.values(text + offset, length, surveyKeys()));
        RecordFacts f = factsOf(record);
        f.offset = static_cast<std::uint32_t>(offset);
        f.length = static_cast<std::uint32_t>(length);
        if (which == kAdditionalStream) f.flags |= kInAdditional;
        if (f.flags & kHasType) {
            const PrimitiveBound most = mostPrimitives(record, f.type);
            f.mostPrimitives = static_cast<std::uint8_t>(most.total);
            f.mostAside = static_cast<std::uint8_t>(most.aside);
        }
        table.facts.push_back(f);
    });
}

}  // namespace

std::int64_t ownerOf(const RecordFacts& record, std::size_t count) {
    const std::int64_t owner = std::int64_t{record.ownerIndex} + 1;
    return owner >= 0 && owner < static_cast<std::int64_t>(count) ? owner : -1;
}

bool visible(const RecordFacts& record, const RecordFacts* owner) {
    if (record.flags & kHidden) return false;
    if (!owner || !(owner->flags & kIsComponent)) return true;
    if (record.partId >= 0 && record.partId != owner->currentPart) return false;
    // Pins and graphics without a display mode belong to mode 0, which the format leaves out; texts
    // without one show in every mode.
    const bool modal = record.type == kPinRecord || isGraphicRecord(record.type);
    if ((modal || (record.flags & kHasPartDisplay)) && record.partDisplayMode != owner->displayMode)
        return false;
    return true;
}

RecordTable readRecords(const std::string& path, FieldParser& parser) {
    RecordTable table;
    bool hasAdditional = false;
    {
        CompoundFile file(path);
        // The small optional stream is copied first; the main one is then gathered in the file's
        // own buffer, so that it is not held twice. A fault of either is found as when each is read.
        std::vector<std::uint8_t> additional;
        try {
            additional = file.readStream("Additional");
            hasAdditional = true;
        } catch (const Error&) {
        }
        table.streams[kFileHeaderStream] = std::move(file).takeStream("FileHeader");
        table.streams[kAdditionalStream] = std::move(additional);
    }
    // The fact list takes the records of both streams at once, so that it grows only once. A second
    // stream whose framing is broken is left out here already.
    std::size_t additionalCount = 0;
    if (hasAdditional) {
        try {
            additionalCount = countTextRecords(table.streams[kAdditionalStream]);
        } catch (const Error&) {
            hasAdditional = false;
        }
    }
    table.facts.reserve(countTextRecords(table.streams[kFileHeaderStream]) + additionalCount);
    surveyStream(table, kFileHeaderStream, parser);
    if (table.facts.size() < 2 || !table.parse(0, parser).count("HEADER"))
        throw Error("Missing Altium/Protel FileHeader records");

    // The optional second stream adds records after the first stream's, without its header;
    // a missing or broken one is no reason to refuse the sheet.
    const std::size_t fileHeaderCount = table.facts.size();
    bool additionalUsed = false;
    if (hasAdditional) {
        try {
            surveyStream(table, kAdditionalStream, parser);
            additionalUsed =
                table.facts.size() > fileHeaderCount && table.parse(fileHeaderCount, parser).count("HEADER");
        } catch (const Error&) {
        }
    }
    if (additionalUsed) {
        table.facts.erase(table.facts.begin() + static_cast<std::ptrdiff_t>(fileHeaderCount));
    } else {
        table.facts.resize(fileHeaderCount);
        table.streams[kAdditionalStream] = {};
    }
    return table;
}

bool isVisible(const std::vector<PropertyMap>& records, std::size_t index) {
    if (index >= records.size()) return false;
    const RecordFacts record = factsOf(SurveyFields(records[index]));
    const std::int64_t owner = ownerOf(record, records.size());
    if (owner < 0) return visible(record, nullptr);
    const RecordFacts ownerFacts = factsOf(SurveyFields(records[static_cast<std::size_t>(owner)]));
    return visible(record, &ownerFacts);
}

}  // namespace schq
