// The S-expression parser of P-CAD text schematics, with its depth and size limits, and the
// compact tree it builds.
#include "pcad/sexpr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/ascii.h"
#include "common/number.h"
#include "pcad/cp1251.h"
#include "pcad/load.h"

namespace pcad {

namespace {

// Deepest list level whose elements are still parsed; bounds the open lists.
constexpr int kMaxDepth = 128;

// Nodes of a block that the elements of small lists share. A list that does not fit in what is
// left of the block starts a new one, or gets a block of its own when it is longer than an
// eighth of one: so at most an eighth of a shared block goes unused.
constexpr std::size_t kBlockNodes = 4096;
static_assert(sizeof(SExpr) == sizeof(const void*) + 4, "a node is a pointer and a word");
constexpr std::size_t kTextBlock = 16384;

// What a byte does between and inside atoms. Blanks are the classic locale's white space;
// bytes 0x80 and above are never blanks. From Blank on, a class ends an atom.
enum ByteClass : std::uint8_t { Plain, Quote, Blank, Open, Close, Comment };

constexpr std::array<ByteClass, 256> classes() {
    std::array<ByteClass, 256> c{};
    for (const char b : {' ', '\t', '\n', '\v', '\f', '\r'}) c[static_cast<unsigned char>(b)] = Blank;
    c['('] = Open;
    c[')'] = Close;
    c['"'] = Quote;
    c[';'] = Comment;
    return c;
}
constexpr std::array<ByteClass, 256> kClass = classes();

ByteClass classOf(char b) { return kClass[static_cast<unsigned char>(b)]; }

// An atom ends at a blank, a bracket or a comment; a quote mark inside it is its own.
bool endsAtom(char b) { return classOf(b) >= Blank; }

// Where the atom that starts at `p` ends, eight bytes at a time; `high` gathers the top bits of
// its bytes. Bytes below 0x21, brackets and ';' are candidates for its end; the first candidate
// that is not one (a control byte other than a blank) belongs to the atom.
const char* atomEnd(const char* p, const char* end, unsigned char& high) {
    unsigned char h = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u, kTops = kOnes * 0x80;
        const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kTops; };
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t candidates =
                ((word - kOnes * 0x21) & ~word & kTops) | zeroBytes(word ^ (kOnes * '(')) |
                zeroBytes(word ^ (kOnes * ')')) | zeroBytes(word ^ (kOnes * ';'));
            if (candidates == 0) {
                h |= (word & kTops) != 0 ? 0x80 : 0;
                p += 8;
                continue;
            }
            const int before = std::countr_zero(candidates) >> 3;
            h |= (word & kTops & ((std::uint64_t{1} << (8 * before)) - 1)) != 0 ? 0x80 : 0;
            p += before;
            if (endsAtom(*p)) {
                high = h;
                return p;
            }
            ++p;
        }
    }
    for (; p < end && !endsAtom(*p); ++p) h |= static_cast<unsigned char>(*p);
    high = h;
    return p;
}

// Past blanks and ';' comments, which run up to the next line feed.
const char* pastBlanks(const char* p, const char* end) {
    for (; p < end; ++p) {
        const ByteClass c = classOf(*p);
        if (c == Comment) {
            const void* eol = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (eol == nullptr) return end;
            p = static_cast<const char*>(eol);
        } else if (c != Blank) {
            return p;
        }
    }
    return end;
}

// Most lists hold a few elements, copied without a call. Nodes are copied as bytes: outside the
// tree and its parser their assignment is not open.
void copyNodes(SExpr* out, const SExpr* from, std::size_t count) {
    if (count > 8) {
        std::memcpy(static_cast<void*>(out), from, count * sizeof(SExpr));
        return;
    }
    for (std::size_t i = 0; i < count; ++i) std::memcpy(static_cast<void*>(out + i), from + i, sizeof(SExpr));
}

// A new array of n elements, owned by `owner` (also when `owner` cannot grow: then it is freed).
template <class T>
T* addArray(std::vector<std::unique_ptr<T[]>>& owner, std::size_t n) {
    std::unique_ptr<T[]> array(new T[n]);
    owner.push_back(std::move(array));
    return owner.back().get();
}

// Plain decimals, most of a file's numbers, read without the general scan: up to 15 digits make
// an integer that a double holds exactly, as it does every power of ten up to 10^15, so one
// division rounds as strtod does. Where arithmetic runs in wider registers (the x87), whose
// second rounding could differ, only whole numbers are read here. False for anything else.
bool readPlainDecimal(std::string_view text, double& value, std::size_t& end) {
    const char* const start = text.data();
    const char* const stop = start + text.size();
    const char* p = start;
    const bool negative = p < stop && *p == '-';
    if (p < stop && (*p == '-' || *p == '+')) ++p;
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    std::uint64_t mantissa = 0;
    const char* const first = p;
    for (; p < stop && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned char>(*p - '0');
    int digits = static_cast<int>(p - first), scale = 0;
    if (p < stop && *p == '.') {
        const char* const fraction = ++p;
        for (; p < stop && isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned char>(*p - '0');
        scale = static_cast<int>(p - fraction);
        digits += scale;
    }
    // An exponent, or a hexadecimal number, is for the general scan.
    if (digits <= 0 || digits > 15 ||
        (p < stop && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X' || *p == 'p' || *p == 'P')))
        return false;
    if constexpr (FLT_EVAL_METHOD != 0) {
        for (; scale > 0 && mantissa % 10 == 0; --scale) mantissa /= 10;
        if (scale > 0) return false;
    }
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(mantissa) / kPowers[scale];
    value = negative ? -v : v;
    end = static_cast<std::size_t>(p - start);
    return true;
}

// common::scanReal, by the short way where it can.
common::RealScan scanNumber(std::string_view text, double& value, std::size_t& end) {
    return readPlainDecimal(text, value, end) ? common::RealScan::Ok : common::scanReal(text, value, end);
}

bool isWholeNumber(std::string_view text) {
    double value = 0;
    std::size_t end = 0;
    return scanNumber(text, value, end) != common::RealScan::None && end == text.size();
}

const SExpr& emptyNode() {
    static const SExpr empty{};
    return empty;
}

}  // namespace

NumberUnit unitNamed(std::string_view word) {
    if (common::equalsIgnoringAsciiCase(word, "mm")) return NumberUnit::Millimetre;
    if (common::equalsIgnoringAsciiCase(word, "mil")) return NumberUnit::Mil;
    return NumberUnit::None;
}

const SExpr& SExpr::find(std::string_view name) const {
    for (const SExpr& c : children())
        if (c.is(name)) return c;
    return emptyNode();
}

std::vector<const SExpr*> SExpr::findAll(std::string_view name) const {
    std::vector<const SExpr*> out;
    for (const SExpr& c : children())
        if (c.is(name)) out.push_back(&c);
    return out;
}

std::string SExpr::atom(std::size_t i, std::string_view fallback) const {
    const Children c = children();
    return std::string(i < c.size() ? c[i].text() : fallback);
}

std::string SExpr::value(std::string_view name, std::string_view fallback) const {
    const Children c = find(name).children();
    return std::string(c.size() >= 2 ? c[1].text() : fallback);
}

bool SExpr::valueIs(std::string_view name, std::string_view text) const {
    const Children c = find(name).children();
    return c.size() >= 2 && c[1].text() == text;
}

void SExprTree::setText(const SExpr& atom, std::string_view text) {
    const_cast<SExpr&>(atom) = atomOf(keepText(text), atom.unit());
}

SExpr* SExprTree::takeNewBlock(std::size_t count) {
    if (count > kBlockNodes / 8) return addArray(nodes_, count);
    freeNodes_ = addArray(nodes_, kBlockNodes);
    freeNodeCount_ = kBlockNodes;
    return takeNodes(count);
}

std::string_view SExprTree::keepText(std::string_view text) {
    char* at;
    if (text.size() > kTextBlock / 4) {
        at = addArray(texts_, text.size());
    } else {
        if (text.size() > freeTextSize_) {
            freeText_ = addArray(texts_, kTextBlock);
            freeTextSize_ = kTextBlock;
        }
        at = freeText_;
        freeText_ += text.size();
        freeTextSize_ -= text.size();
    }
    std::copy(text.begin(), text.end(), at);
    return {at, text.size()};
}

// The elements of the lists being parsed, innermost last, in chunks that never move. A list that
// closes takes its elements from the top: a small one into the tree's blocks, a wide one by
// taking over the chunks that hold them.
class SExprParser::Pending {
public:
    static constexpr int kShift = SExpr::Children::Chunks::kChunkShift;
    static constexpr std::size_t kChunk = std::size_t{1} << kShift;

    Pending() { settle(); }

    std::size_t size() const { return size_; }
    SExpr& last() { return top_[-1]; }
    void push(const SExpr& node) {
        if (top_ == end_) nextChunk();
        *top_++ = node;
        ++size_;
    }

    // Moves the last `count` elements, in order, to `out`, and drops the chunks emptied beyond
    // one spare.
    void popInto(SExpr* out, std::size_t count) {
        if (count < static_cast<std::size_t>(top_ - base_)) {  // the top chunk keeps one or more
            top_ -= count;
            size_ -= count;
            copyNodes(out, top_, count);
            return;
        }
        for (std::size_t i = size_ - count; i < size_;) {
            const std::size_t at = i & (kChunk - 1), n = std::min(kChunk - at, size_ - i);
            std::memcpy(out, chunks_[i >> kShift].get() + at, n * sizeof(SExpr));
            out += n;
            i += n;
        }
        size_ -= count;
        const std::size_t kept = std::max<std::size_t>((size_ + kChunk - 1) >> kShift, 1) + 1;
        if (chunks_.size() > kept) chunks_.resize(kept);
        settle();
    }

    // Hands the elements from `first` on to the tree as the chunks of one wide list. The part of
    // them in a chunk that also holds elements of outer lists is copied into a chunk of its own.
    const SExpr::Children::Chunks* adopt(std::size_t first, SExprTree& tree) {
        auto wide = std::make_unique<SExpr::Children::Chunks>();
        wide->offset = first & (kChunk - 1);
        const std::size_t head = first >> kShift, last = (size_ - 1) >> kShift;
        for (std::size_t k = head; k <= last; ++k) {
            if (k == head && wide->offset > 0) {
                std::memcpy(addArray(tree.nodes_, kChunk) + wide->offset, chunks_[k].get() + wide->offset,
                            (kChunk - wide->offset) * sizeof(SExpr));
            } else {
                tree.nodes_.push_back(std::move(chunks_[k]));
            }
            wide->chunks.push_back(tree.nodes_.back().get());
        }
        chunks_.resize(head + 1);
        size_ = first;
        settle();
        tree.wideLists_.push_back(std::move(wide));
        return tree.wideLists_.back().get();
    }

private:
    // The chunk at index k, made when it is missing (never made, or taken by a wide list).
    SExpr* chunk(std::size_t k) {
        if (k >= chunks_.size()) chunks_.resize(k + 1);
        if (!chunks_[k]) chunks_[k].reset(new SExpr[kChunk]);
        return chunks_[k].get();
    }
    void nextChunk() {
        top_ = base_ = chunk(size_ >> kShift);
        end_ = top_ + kChunk;
    }
    // Points top_ just past the last element (at the start of chunk 0 when there is none).
    void settle() {
        const std::size_t k = size_ == 0 ? 0 : (size_ - 1) >> kShift;
        base_ = chunk(k);
        top_ = base_ + (size_ == 0 ? 0 : ((size_ - 1) & (kChunk - 1)) + 1);
        end_ = base_ + kChunk;
    }

    std::vector<std::unique_ptr<SExpr[]>> chunks_;
    SExpr* base_ = nullptr;  // the chunk that holds the last element
    SExpr* top_ = nullptr;
    SExpr* end_ = nullptr;
    std::size_t size_ = 0;
};

SExprParser::SExprParser(const std::uint8_t* data, std::size_t size) {
    if (data != nullptr) {
        text_ = reinterpret_cast<const char*>(data);
        size_ = size;
    }
}

void SExprParser::closeList(SExprTree& tree, Pending& pending, std::size_t first, SExpr& list) {
    const std::size_t count = pending.size() - first;
    if (count > SExpr::Children::kMaxSideBySide) {
        list = SExpr(pending.adopt(first, tree), static_cast<std::uint32_t>(count), SExpr::kList);
    } else {
        SExpr* children = count > 0 ? tree.takeNodes(count) : nullptr;
        pending.popInto(children, count);
        list = SExpr::listOf(children, count);
    }
    // Numbers with a unit are found where they come to rest, while some are still unplaced.
    if (tree.numbersWithUnits_.size() < unitCounts_[1] + unitCounts_[2])
        for (const SExpr& c : list.children())
            if (c.unit() != NumberUnit::None) tree.numbersWithUnits_.push_back(&c);
}

SExprTree SExprParser::parseAll() {
    // Past the loader's limit every length still fits a node's 30 bits, even decoded.
    if (size_ > kMaxFileSize) throw std::runtime_error("P-CAD file too large");
    SExprTree tree;
    Pending pending;
    // For each open list (the root at 0): where its elements start on the pending stack, and
    // whether its last element is a bare atom, which a unit word after it may belong to.
    std::size_t firsts[kMaxDepth + 2] = {};
    bool lastBare[kMaxDepth + 2] = {};
    int depth = 0;  // lists open inside the root; the next element's nesting depth
    const char* p = text_;
    const char* const end = text_ + size_;
    for (;;) {
        p = pastBlanks(p, end);
        const ByteClass c = p < end ? classOf(*p) : Close;
        if (c == Close) {
            // A list still open at the end of the text ends there: P-CAD itself writes files
            // that leave one open, and everything drawable comes before the missing bracket.
            if (depth == 0) {
                if (p >= end) break;
                throw std::runtime_error("Unexpected closing bracket");
            }
            if (p < end) ++p;
            SExpr list;
            closeList(tree, pending, firsts[depth--], list);
            pending.push(list);
            lastBare[depth] = false;
            continue;
        }
        if (depth > kMaxDepth) throw std::runtime_error("S-expression nesting too deep");
        if (c == Open) {
            ++p;
            ++depth;
            firsts[depth] = pending.size();
            lastBare[depth] = false;
        } else if (c == Quote) {
            pending.push(SExpr::atomOf(readString(tree, p, end), NumberUnit::None));
            lastBare[depth] = false;
        } else {
            // Up to a blank, a bracket, a comment or the end of the text.
            const char* const start = p;
            unsigned char high = 0;
            p = atomEnd(p, end, high);
            std::string_view text(start, static_cast<std::size_t>(p - start));
            NumberUnit unit = NumberUnit::None;
            bool unitWord = false;
            // Every unit ends in m or l, and numbers and keywords mostly end in neither.
            const char last = static_cast<char>(text.back() | 0x20);
            if (last == 'm' || last == 'l') text = readUnit(text, unit, unitWord);
            if ((high & 0x80) != 0) text = decoded(tree, text);
            // A bare unit word after a bare whole number in a list is that number's unit, and no
            // element of its own.
            if (unitWord && depth > 0 && lastBare[depth] && pending.last().unit() == NumberUnit::None &&
                isWholeNumber(pending.last().text())) {
                pending.last() = SExpr::atomOf(pending.last().text(), unit);
                ++unitCounts_[static_cast<int>(unit)];
                continue;
            }
            pending.push(SExpr::atomOf(text, unitWord ? NumberUnit::None : unit));
            lastBare[depth] = true;
        }
    }
    closeList(tree, pending, 0, tree);
    return tree;
}

// From the opening quote mark at `p` to the closing one; two quote marks in a row stand for one.
// A string that the text ends inside ends there. Its bytes are its text unless it holds such a
// pair or a byte to decode.
std::string_view SExprParser::readString(SExprTree& tree, const char*& p, const char* end) {
    const char* const start = ++p;
    const char* stop = end;
    bool doubled = false;
    while (p < end) {
        const void* quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
        if (quote == nullptr) {
            p = end;
            break;
        }
        p = static_cast<const char*>(quote);
        if (p + 1 < end && p[1] == '"') {
            doubled = true;
            p += 2;
            continue;
        }
        stop = p++;
        break;
    }
    const std::string_view raw(start, static_cast<std::size_t>(stop - start));
    if (!doubled && common::asciiPrefix(raw) == raw.size()) return raw;
    scratch_.clear();
    for (std::size_t from = 0;;) {
        const std::size_t pair = doubled ? raw.find("\"\"", from) : std::string_view::npos;
        appendCp1251(scratch_, raw.substr(from, pair == std::string_view::npos ? pair : pair - from));
        if (pair == std::string_view::npos) break;
        scratch_.push_back('"');
        from = pair + 2;
    }
    return tree.keepText(scratch_);
}

// An atom that is a unit word sets `unitWord` and `unit`; a number with a unit fused to it
// ("25.4mm") loses the unit from its text and gives it in `unit`.
std::string_view SExprParser::readUnit(std::string_view atom, NumberUnit& unit, bool& unitWord) {
    if (atom.size() <= 3 && (unit = unitNamed(atom)) != NumberUnit::None) {
        unitWord = true;
        return atom;
    }
    const char c = atom.front();
    double value = 0;
    std::size_t end = 0;
    if (((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') &&
        scanNumber(atom, value, end) != common::RealScan::None && end > 0 &&
        (unit = unitNamed(atom.substr(end))) != NumberUnit::None) {
        ++unitCounts_[static_cast<int>(unit)];
        return atom.substr(0, end);
    }
    return atom;
}

// The atom's bytes decoded from Windows-1251, kept by the tree.
std::string_view SExprParser::decoded(SExprTree& tree, std::string_view bytes) {
    scratch_.clear();
    appendCp1251(scratch_, bytes);
    return tree.keepText(scratch_);
}

double toDouble(std::string_view text, double fallback) {
    if (text.empty()) return fallback;
    double value = 0;
    std::size_t end = 0;
    // Out of range counts as strtod gives it (infinity or zero), without the error.
    return scanNumber(text, value, end) == common::RealScan::None ? fallback : value;
}

}  // namespace pcad
