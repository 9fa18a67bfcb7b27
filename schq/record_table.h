// The reader's table of a file's records: where each one's body lies, and the few facts about it
// that counting, owners, visibility and the size of the primitive list need, taken in one first
// look at every record so that none of them parses a record again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schq/record_fields.h"
#include "schq/sheet_builder.h"

namespace schq {

// The sheet record and the components are told by their "RECORD" text, exactly.
constexpr std::string_view kSheetRecordText = "31";
constexpr std::string_view kComponentRecordText = "1";
// "OWNERINDEX" when absent: names no record.
constexpr std::int32_t kNoOwnerIndex = -99;
// Parameters owned by records of these types hold pin or model data, not sheet texts.
constexpr std::int32_t kFirstModelRecord = 44;
constexpr std::int32_t kLastModelRecord = 48;
// A multi-part component names its parts by letter after the designator: A to Z.
constexpr std::int32_t kMostLetteredParts = 26;

enum FactFlags : std::uint16_t {
    kHasType = 1,          // "RECORD" present and not empty
    kIsSheet = 2,          // "RECORD" exactly "31"
    kHidden = 4,           // "ISHIDDEN" or "IGNOREONLOAD" exactly "T"
    kIsComponent = 8,      // "RECORD" exactly "1"
    kHasPartDisplay = 16,  // "OWNERPARTDISPLAYMODE" present
    kInAdditional = 32,    // the body lies in the "Additional" stream
    kMultiPart = 64,       // of a component: "PARTCOUNT" above 2, its parts named by letter
    kHasOwner = 128,       // "OWNERINDEX" present
    kNamesValue = 256,     // "TEXT" is a naming text: "=" and the name of a value
};

// What the reader needs of a record before drawing anything: taken once per record, so that
// counting, owners and visibility never parse a record again.
struct RecordFacts {
    std::uint32_t offset = 0;  // of the body in its stream
    std::uint32_t length = 0;
    std::int32_t type = -1;                   // "RECORD" as an integer
    std::int32_t ownerIndex = kNoOwnerIndex;  // "OWNERINDEX"
    std::int32_t partId = -1;                 // "OWNERPARTID"
    std::int32_t partDisplayMode = 0;         // "OWNERPARTDISPLAYMODE"
    std::int32_t currentPart = 1;             // of a component: "CURRENTPARTID"
    std::int32_t displayMode = 0;             // of a component: "DISPLAYMODE"
    std::uint32_t nameHash = 0;               // of a parameter: nameHash("NAME")
    std::uint16_t flags = 0;
    std::uint8_t mostPrimitives = 0;  // drawing the record makes at most this many
    std::uint8_t mostAside = 0;       // of them on asideLayerOf(type)
};

// The owner's index ("OWNERINDEX" + 1), in 64 bits so that the largest 32-bit value cannot wrap;
// -1 when it does not name one of `count` records.
std::int64_t ownerOf(const RecordFacts& record, std::size_t count);

// Whether a record is drawn by the visibility rules; `owner` is its owner, or null.
bool visible(const RecordFacts& record, const RecordFacts* owner);

// The record streams of a file and the facts of their records, in the reader's list order:
// FileHeader's records, then Additional's without its header record.
enum StreamIndex { kFileHeaderStream = 0, kAdditionalStream = 1 };

struct RecordTable {
    std::vector<std::uint8_t> streams[2];
    std::vector<RecordFacts> facts;

    // Record `index`, valid until the parser's next parse; with `keys`, only their fields.
    RecordView parse(std::size_t index, FieldParser& parser, const KeySet* keys = nullptr) {
        return keys ? parser.parse(body(index), facts[index].length, *keys)
                    : parser.parse(body(index), facts[index].length);
    }
    // The values of `keys` in record `index`, as FieldParser::values gives them.
    std::span<const std::string_view> values(std::size_t index, FieldParser& parser, const KeySet& keys) {
        return parser.values(body(index), facts[index].length, keys);
    }
    char* body(std::size_t index) {
        const RecordFacts& f = facts[index];
        std::vector<std::uint8_t>& stream =
            streams[(f.flags & kInAdditional) ? kAdditionalStream : kFileHeaderStream];
        return reinterpret_cast<char*>(stream.data()) + f.offset;
    }

    const RecordFacts* ownerAt(std::size_t index) const {
        const std::int64_t owner = ownerOf(facts[index], facts.size());
        return owner < 0 ? nullptr : &facts[static_cast<std::size_t>(owner)];
    }

    // Visible, and no parameter that holds pin or model data.
    bool drawnAt(std::size_t index) const {
        const RecordFacts* owner = ownerAt(index);
        if (!visible(facts[index], owner)) return false;
        if (facts[index].type != kParameterRecord || !owner) return true;
        return owner->type != kPinRecord &&
               (owner->type < kFirstModelRecord || owner->type > kLastModelRecord);
    }

    // The letter of the part that a designator's multi-part component shows, or 0.
    char partLetterAt(std::size_t index) const {
        const RecordFacts* owner = ownerAt(index);
        if (facts[index].type != kDesignatorRecord || !owner || !(owner->flags & kMultiPart) ||
            owner->currentPart < 1 || owner->currentPart > kMostLetteredParts)
            return 0;
        return static_cast<char>('A' + owner->currentPart - 1);
    }
};

// The records of both streams of the file at `path`, surveyed. The compound file is let go before
// any record is parsed.
RecordTable readRecords(const std::string& path, FieldParser& parser);

}  // namespace schq
