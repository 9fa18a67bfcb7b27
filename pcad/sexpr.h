// Tree of bracketed lists, atoms and quoted strings: the text form of a P-CAD schematic, read as
// UTF-8. The parser knows no keyword of the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pcad {

// The unit a bare number was written with, as a suffix ("25.4mm") or as the bare atom after
// it ("1.74 mm", any letter case); the reader names the file's own unit with it too. The
// parser keeps the number alone as the atom's text and leaves the unit atom out of the list,
// so that an extent's width and height stay its elements 1 and 2.
enum class NumberUnit : std::uint8_t { None, Millimetre, Mil };

// The unit a word names ("mm" or "mil", in any letter case); None for any other word.
NumberUnit unitNamed(std::string_view word);

// One node of a parsed tree, which owns it. A quoted string and a bare atom give the same kind
// of node; a list's name is its first child when that child is an atom. Nodes are small (a
// pointer and a word) so that a tree stays in proportion to its text: an atom's text is a view
// of the parsed bytes, or of text the tree made where it differs from them (decoded, unquoted
// or converted), and a list's children lie side by side in the tree's storage (those of a very
// wide list in equal chunks).
class SExpr {
public:
    class Children;

    SExpr() = default;

    bool isList() const { return (bits_ >> kKindShift) == kList; }
    // The atom's characters; empty for a list.
    std::string_view text() const {
        return isList() ? std::string_view() : std::string_view(static_cast<const char*>(pointer()), size());
    }
    // The list's elements; none for an atom.
    Children children() const;
    NumberUnit unit() const {
        return isList() ? NumberUnit::None : static_cast<NumberUnit>(bits_ >> kKindShift);
    }

    // True for a list whose first child is an atom with exactly this text.
    bool is(std::string_view name) const;
    // First child list named `name`; the shared empty node when there is none.
    const SExpr& find(std::string_view name) const;
    // Every child list named `name`, in order; the pointers live as long as the tree.
    std::vector<const SExpr*> findAll(std::string_view name) const;
    // Text of child i (empty when that child is a list), or the fallback past the end.
    std::string atom(std::size_t i, std::string_view fallback) const;
    // Text of child 1 of the list named `name`, when that list has two children.
    std::string value(std::string_view name, std::string_view fallback) const;
    // True when value(name) would be exactly `text`; copies nothing.
    bool valueIs(std::string_view name, std::string_view text) const;

protected:
    // Only a whole tree is copied or moved (SExprTree); a node alone would lose its owner.
    SExpr(const SExpr&) = default;
    SExpr& operator=(const SExpr&) = default;

private:
    friend class SExprParser;
    friend class SExprTree;

    // The top two bits of `bits_` hold the kind: a unit of an atom (NumberUnit), or kList; the
    // rest the length of an atom's text or the number of a list's children. Texts are at most
    // three times the largest text parsed (UTF-8 of Windows-1251), which the 30 bits hold.
    static constexpr int kKindShift = 30;
    static constexpr std::uint32_t kList = 3;
    static constexpr std::uint32_t kMaxSize = (std::uint32_t{1} << kKindShift) - 1;

    static SExpr atomOf(std::string_view text, NumberUnit unit) {
        return SExpr(text.data(), static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(unit));
    }
    static SExpr listOf(const SExpr* first, std::size_t count) {
        return SExpr(first, static_cast<std::uint32_t>(count), kList);
    }
    SExpr(const void* pointer, std::uint32_t size, std::uint32_t kind) : bits_(size | kind << kKindShift) {
        std::memcpy(pointer_, &pointer, sizeof pointer);
    }
    const void* pointer() const {
        const void* p;
        std::memcpy(&p, pointer_, sizeof p);
        return p;
    }
    std::uint32_t size() const { return bits_ & kMaxSize; }

    // The pointer's bytes, so that a node needs only the alignment of its word: 12 bytes on a
    // 64-bit system, 8 on a 32-bit one. Left unset by the default constructor, as the tree's
    // blocks are filled by the parser; SExpr{} is an empty atom.
    unsigned char pointer_[sizeof(const void*)];
    std::uint32_t bits_;
};

// A list's elements, in order: a view into the tree. A list of up to kMaxSideBySide elements
// has them side by side; a wider one keeps them in the equal chunks they were parsed into, so
// that no wide list is ever copied whole.
class SExpr::Children {
public:
    class Iterator;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const SExpr& operator[](std::size_t i) const { return chunks_ ? chunks_->at(i) : first_[i]; }
    const SExpr& front() const { return (*this)[0]; }
    const SExpr& at(std::size_t i) const {
        if (i >= count_) throw std::out_of_range("S-expression child index");
        return (*this)[i];
    }
    Iterator begin() const;
    Iterator end() const;

private:
    friend class SExpr;
    friend class SExprTree;
    friend class SExprParser;

    // Elements in chunks of 2^kChunkShift nodes, the first of them at `offset` in chunk 0.
    struct Chunks {
        static constexpr int kChunkShift = 12;
        std::size_t offset = 0;
        std::vector<const SExpr*> chunks;
        const SExpr& at(std::size_t i) const {
            const std::size_t j = offset + i;
            return chunks[j >> kChunkShift][j & ((std::size_t{1} << kChunkShift) - 1)];
        }
    };
    static constexpr std::size_t kMaxSideBySide = std::size_t{8} << Chunks::kChunkShift;

    Children(const SExpr* first, const Chunks* chunks, std::size_t count)
        : first_(first), chunks_(chunks), count_(count) {}

    const SExpr* first_;
    const Chunks* chunks_;  // set for a wide list
    std::size_t count_;
};

// Walks the elements by pointer, hopping from chunk to chunk in a wide list.
class SExpr::Children::Iterator {
public:
    using value_type = SExpr;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    const SExpr& operator*() const { return *p_; }
    const SExpr* operator->() const { return p_; }
    Iterator& operator++() {
        if (++p_ == chunkEnd_) nextChunk();
        return *this;
    }
    Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const Iterator& other) const { return p_ == other.p_; }

private:
    friend class Children;
    explicit Iterator(const SExpr* p) : p_(p) {}
    Iterator(const Chunks* chunks, std::size_t chunk, const SExpr* p)
        : p_(p),
          chunkEnd_(chunks->chunks[chunk] + (std::size_t{1} << Chunks::kChunkShift)),
          chunks_(chunks),
          chunk_(chunk) {}
    // At the end of a chunk: on to the next one, when the list goes on there.
    void nextChunk() {
        if (chunk_ + 1 >= chunks_->chunks.size()) return;
        p_ = chunks_->chunks[++chunk_];
        chunkEnd_ = p_ + (std::size_t{1} << Chunks::kChunkShift);
    }

    const SExpr* p_ = nullptr;
    const SExpr* chunkEnd_ = nullptr;  // none for side-by-side elements
    const Chunks* chunks_ = nullptr;
    std::size_t chunk_ = 0;
};

inline SExpr::Children::Iterator SExpr::Children::begin() const {
    if (chunks_ == nullptr) return Iterator(first_);
    return Iterator(chunks_, 0, chunks_->chunks[0] + chunks_->offset);
}
inline SExpr::Children::Iterator SExpr::Children::end() const {
    if (chunks_ == nullptr) return Iterator(first_ + count_);
    const std::size_t last = chunks_->offset + count_ - 1;
    return Iterator(chunks_, last >> Chunks::kChunkShift, &chunks_->at(count_ - 1) + 1);
}

inline SExpr::Children SExpr::children() const {
    if (!isList()) return Children(nullptr, nullptr, 0);
    if (size() > Children::kMaxSideBySide)
        return Children(nullptr, static_cast<const Children::Chunks*>(pointer()), size());
    return Children(static_cast<const SExpr*>(pointer()), nullptr, size());
}

inline bool SExpr::is(std::string_view name) const {
    if (!isList() || size() == 0) return false;
    const SExpr& head = size() > Children::kMaxSideBySide
                            ? static_cast<const Children::Chunks*>(pointer())->at(0)
                            : *static_cast<const SExpr*>(pointer());
    // Names are short: compared here, byte by byte, rather than through a call.
    if (head.isList() || head.size() != name.size()) return false;
    const char* text = static_cast<const char*>(head.pointer());
    for (const char c : name)
        if (*text++ != c) return false;
    return true;
}

// The root list of a parsed text, owning every node below it and the texts made for them. The
// texts of the other atoms are views of the parsed bytes, which must outlive the tree.
class SExprTree : public SExpr {
public:
    SExprTree(SExprTree&&) noexcept = default;
    SExprTree& operator=(SExprTree&&) noexcept = default;

    // Gives an atom of this tree another text (a number brought to another unit), kept by the tree.
    void setText(const SExpr& atom, std::string_view text);
    // Every number written with a unit, in no particular order.
    const std::vector<const SExpr*>& numbersWithUnits() const { return numbersWithUnits_; }

private:
    friend class SExprParser;

    SExprTree() : SExpr(nullptr, 0, kList) {}

    // Room for the side-by-side elements of one list.
    SExpr* takeNodes(std::size_t count) {
        if (count > freeNodeCount_) return takeNewBlock(count);
        SExpr* taken = freeNodes_;
        freeNodes_ += count;
        freeNodeCount_ -= count;
        return taken;
    }
    SExpr* takeNewBlock(std::size_t count);
    std::string_view keepText(std::string_view text);

    // Nodes in blocks that never move once made (shared by small lists), the chunk lists of wide
    // lists, and the texts made for atoms, likewise in blocks.
    std::vector<std::unique_ptr<SExpr[]>> nodes_;
    SExpr* freeNodes_ = nullptr;
    std::size_t freeNodeCount_ = 0;
    std::vector<std::unique_ptr<Children::Chunks>> wideLists_;
    std::vector<const SExpr*> numbersWithUnits_;
    std::vector<std::unique_ptr<char[]>> texts_;
    char* freeText_ = nullptr;
    std::size_t freeTextSize_ = 0;
};

class SExprParser {
public:
    // Parses the bytes (Windows-1251), which must outlive the tree; parsing starts at byte 0.
    SExprParser(const std::uint8_t* data, std::size_t size);

    // A root list holding every top-level expression in file order. Lists still open at the end
    // of the text end there. Throws std::runtime_error on malformed text, and "P-CAD file too
    // large" for a text past the loader's limit; no partial tree is returned.
    SExprTree parseAll();

    // How many numbers were written with the unit.
    std::size_t numbersIn(NumberUnit unit) const { return unitCounts_[static_cast<int>(unit)]; }

private:
    class Pending;

    void closeList(SExprTree& tree, Pending& pending, std::size_t first, SExpr& list);
    std::string_view readString(SExprTree& tree, const char*& p, const char* end);
    std::string_view readUnit(std::string_view atom, NumberUnit& unit, bool& unitWord);
    std::string_view decoded(SExprTree& tree, std::string_view bytes);

    const char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t unitCounts_[3] = {};
    std::string scratch_;  // a text being decoded or unquoted
};

// The number at the start of `text` as the classic "C" locale's strtod reads it
// (leading blanks, exponent, infinity, not-a-number and hexadecimal forms), trailing
// characters ignored; the fallback when the text is empty or nothing converts.
double toDouble(std::string_view text, double fallback);

}  // namespace pcad
