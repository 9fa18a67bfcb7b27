// The framing of a record stream and the parser of one text record's fields: shared by
// schq::splitRecords and the reader, which parses each record where it needs it instead of
// keeping every record's fields at once.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/bytes.h"
#include "schq/error.h"
#include "schq/field_bits.h"
#include "schq/records.h"

namespace schq {

// Every record starts with a little-endian 32-bit word: the body length in the low 24 bits,
// and a high byte that is 0 for a text record and anything else for a binary one.
constexpr std::size_t kRecordHeaderBytes = 4;
constexpr std::uint32_t kRecordLengthMask = 0x00FFFFFF;
constexpr std::uint32_t kFirstBinaryHeader = 0x01000000;
// A stream holding more text records than this is refused.
constexpr std::size_t kMaxRecords = 2000000;

// Calls onText(offset, length) for the body of every text record of a stream, in stream order,
// without the NUL bytes that end it; binary records are skipped. Throws schq::Error on a
// malformed stream, also when records were handed out before the fault.
template <typename OnText>
void forEachTextRecord(const std::uint8_t* data, std::size_t size, OnText&& onText) {
    std::size_t pos = 0;
    std::size_t texts = 0;
    while (pos < size) {
        if (size - pos < kRecordHeaderBytes) throw Error("Truncated SchDoc record header");
        const std::uint32_t header = common::loadLe32(data + pos);
        const std::size_t length = header & kRecordLengthMask;
        const std::size_t body = pos + kRecordHeaderBytes;
        if (length > size - body) throw Error("SchDoc record extends outside stream");
        // Counted before the record is taken, binary ones included: a stream can yield one record
        // more than the limit.
        if (texts > kMaxRecords) throw Error("Too many SchDoc records");
        pos = body + length;
        if (header >= kFirstBinaryHeader) continue;
        std::size_t end = pos;
        while (end > body && data[end - 1] == 0) --end;
        ++texts;
        onText(body, end - body);
    }
}

// Byte order of two keys, -1, 0 or 1. Keys are short and mostly differ early, where a plain loop
// beats a call of memcmp.
inline int compareKeys(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

inline bool keyLess(const Property& p, std::string_view key) { return compareKeys(p.key, key) < 0; }

// A few upper-case keys (at most 127), sorted by byte order, told apart from other keys mostly
// without comparing a byte: a table on the key's length and last byte leads to the candidates. With
// `vertices` the set also takes a record's numbered vertex keys (X1, Y1, X1_FRAC, ...), which a
// parse holds apart.
class KeySet {
public:
    explicit KeySet(std::span<const std::string_view> keys, bool vertices = false);
    bool takesVertices() const { return vertices_; }
    std::size_t size() const { return keys_.size(); }
    std::string_view operator[](std::size_t index) const { return keys_[index]; }
    // The position in the set of the key upper-cased, or -1.
    int find(std::string_view key, const char* readableEnd) const {
        // Most keys of a record are none of the set's and end here, without a call.
        const int first = first_[bucketOf(key)];
        return first < 0 ? -1 : findFrom(first, key, readableEnd);
    }
    int find(std::string_view key) const { return find(key, key.data() + key.size()); }

private:
    // By the length and the first and last bytes, each with the bit that tells a lower-case letter
    // from its capital cleared: the same bucket whatever the case of the key's letters.
    static std::size_t bucketOf(std::string_view key) {
        const auto first = static_cast<unsigned char>(key.front()) & 0xDFu;
        const auto last = static_cast<unsigned char>(key.back()) & 0xDFu;
        return (key.size() * 31 + first * 7 + last) & (kBuckets - 1);
    }
    static constexpr std::size_t kBuckets = 1024;
    static constexpr std::size_t kMostKeys = 127;  // an index fits in a signed byte

    // A key's first eight bytes (zero-padded) and its last eight: all of a key of up to 16 bytes.
    struct Words {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
    };
    static Words wordsOf(std::string_view key, const char* readableEnd);
    // find among the keys of a bucket, from key `first` on. Inline, as the whole look-up is: it is
    // taken for every key of every record that the reader's first look parses.
    int findFrom(int first, std::string_view key, const char* readableEnd) const {
        const Words w = rawWordsOf(key, readableEnd);
        for (int i = first; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
            const auto k = static_cast<std::size_t>(i);
            if (sameWords(k, w, key) && (key.size() <= 16 || common::equalsIgnoringAsciiCase(keys_[k], key)))
                return i;
        }
        return -1;
    }
    // The same words as the key is written, not upper-cased.
    static Words rawWordsOf(std::string_view key, const char* readableEnd) {
        Words w;
        const std::size_t n = key.size();
        if (std::endian::native == std::endian::little && readableEnd - key.data() >= 8) {
            // Without a branch on the length, which varies from key to key.
            std::memcpy(&w.first, key.data(), 8);
            w.first &= ~std::uint64_t{0} >> (8 * (8 - std::min<std::size_t>(n, 8)));
            std::memcpy(&w.last, key.data() + (n >= 8 ? n - 8 : 0), 8);
            if (n < 8) w.last = w.first;
            return w;
        }
        std::memcpy(&w.first, key.data(), std::min<std::size_t>(n, 8));
        if (n >= 8)
            std::memcpy(&w.last, key.data() + n - 8, 8);
        else
            w.last = w.first;
        return w;
    }
    // Whether key `index` of the set has these words as written, but for the case of its letters, and
    // this length; and so is `key` itself, ignoring case, when that is of up to sixteen bytes.
    bool sameWords(std::size_t index, const Words& w, std::string_view key) const {
        const Words& k = words_[index];
        const Words& letters = letterBits_[index];
        return keys_[index].size() == key.size() && ((w.first ^ k.first) & ~letters.first) == 0 &&
               ((w.last ^ k.last) & ~letters.last) == 0;
    }

    std::span<const std::string_view> keys_;
    std::vector<Words> words_;
    // Per key, 0x20 in each byte of its words that holds a letter: the bit in which a letter's two
    // cases differ, and the only one in which a key written in either may differ from the set's.
    std::vector<Words> letterBits_;
    // Key indices in a byte: the reader uses a dozen sets or so in turn, and their tables together
    // stay in the first-level cache.
    std::vector<std::int8_t> first_;  // per bucket, -1 when empty
    std::vector<std::int8_t> next_;   // per key, the next key of its bucket
    bool vertices_ = false;
};

// Where the fields of one record body lie, one bit per byte: the '|' that end fields, the '=' that
// end keys (keyEnds), and the bytes of 0x80 and above. Fields are then visited by counting bits,
// with a branch per field rather than per byte.
class FieldMarks {
public:
    void mark(const char* body, std::size_t length);
    // Calls onField(keyStart, keyEnd, valueEnd) for every field that holds a '=', in order, until it
    // returns false. The key runs up to the field's first '=', the value from there to the next
    // '|' or the body's end.
    template <typename OnField>
    void forEachField(OnField&& onField) const {
        constexpr std::size_t kNone = ~std::size_t{0};
        std::size_t start = 0;
        std::size_t keyEnd = kNone;
        for (std::size_t w = 0; w < words_; ++w) {
            for (std::uint64_t bits = marks_[w]; bits; bits = withoutLowestSetBit(bits)) {
                const std::size_t at = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                if (!(bars_[w] & lowestSetBit(bits))) {
                    keyEnd = at;
                    continue;
                }
                if (keyEnd != kNone && !onField(start, keyEnd, at)) return;
                start = at + 1;
                keyEnd = kNone;
            }
        }
        if (keyEnd != kNone) onField(start, keyEnd, length_);
    }
    std::size_t highBytes() const { return highCount_; }
    // Whether bytes [from, to) hold one of 0x80 and above.
    bool anyHigh(std::size_t from, std::size_t to) const;

private:
    std::vector<std::uint64_t> bars_;
    std::vector<std::uint64_t> marks_;  // bars and key ends
    std::vector<std::uint64_t> highs_;
    std::size_t words_ = 0;
    std::size_t length_ = 0;
    std::size_t highCount_ = 0;
};

// Parses one text record body at a time into fields sorted by key: keys view the body (upper-
// cased in place), values view the body or, when decoded from Windows-1251, the parser's own
// buffer. What a parse returns is valid until the next parse.
//
// A body is the padding of its keys: the key helpers (field_bits.h, KeySet) are given the body's
// end as `readableEnd` and may read any byte after a key up to it, so that a key is loaded a word
// or sixteen bytes at a time; they write back nothing there but the bytes they read.
class FieldParser {
public:
    RecordView parse(char* body, std::size_t length);
    // Only the fields of `keys` (upper case, sorted by byte order), for a quick first look: the view
    // holds the values that the whole record holds for them, a "%UTF8%" field's among them, and the
    // vertex values apart when the set takes them. A record with a doubled prefix ("%UTF8%%UTF8%"),
    // which passes values on in key order, is parsed whole; so is a record with vertex keys and any
    // "%UTF8%" field.
    RecordView parse(char* body, std::size_t length, const KeySet& keys);
    // The same look as a list: the value of each of `keys` in its order, one without data for a
    // key that the record lacks (the vertex values come only with parse's view).
    std::span<const std::string_view> values(char* body, std::size_t length, const KeySet& keys);
    const std::vector<Property>& fields() const { return fields_; }
    // Where decoded values live.
    const std::string& decodedText() const { return decoded_; }

private:
    // Calls onField(key, raw value) for every field with a usable key, upper-cased in place when
    // kUpperCase is set, until it returns false.
    template <bool kUpperCase, typename OnField>
    void forEachField(char* body, std::size_t length, OnField&& onField);
    // The value as UTF-8, decoded into the parser's buffer when needed.
    std::string_view decoded(std::string_view key, std::string_view value);
    // A key's first sixteen bytes, zero-padded, as two numbers whose order is theirs.
    struct Head {
        std::uint64_t high;
        std::uint64_t low;
    };
    static Head headOf(std::string_view key, const char* readableEnd);
    void sortFields();
    void promoteUtf8Keys();

    struct SortKey {
        Head head;
        std::uint32_t index;  // in fields_
    };
    static constexpr std::size_t kInsertionSortLimit = 32;

    std::vector<Property> fields_;
    std::vector<Head> heads_;                 // per field
    std::vector<std::uint64_t> sortedHeads_;  // the first words of the sorted fields' heads
    std::vector<SortKey> order_;
    std::vector<Property> merged_;
    std::vector<std::string_view> values_;
    std::vector<std::pair<std::size_t, std::string_view>> utf8Values_;  // of "%UTF8%" fields, by key index
    std::vector<VertexField> vertices_;
    std::string decoded_;
    FieldMarks marks_;
    const char* body_ = nullptr;  // of the record parsed last
};

}  // namespace schq
