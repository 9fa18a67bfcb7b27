// The byte-by-byte writer of binary P-CAD images for the tests.
#include "support/pcad_binary_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kgtest {

// Rounds to the nearest unit, halves away from zero: 1.5 mm gives 150000, and 0.000005 mm gives 1.
std::int32_t PcadBinaryBuilder::units(double mm) {
    return static_cast<std::int32_t>(std::llround(mm * 100000.0));
}

PcadBinaryBuilder& PcadBinaryBuilder::u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
}

// Little-endian: 0x1234 appends 34 then 12.
PcadBinaryBuilder& PcadBinaryBuilder::u16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

// Least significant byte first: 0x01020304 appends 04 03 02 01.
PcadBinaryBuilder& PcadBinaryBuilder::u32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    return *this;
}

// The conversion keeps the two's-complement bit pattern, so -1 appends FF FF FF FF.
PcadBinaryBuilder& PcadBinaryBuilder::i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }

PcadBinaryBuilder& PcadBinaryBuilder::raw(std::initializer_list<std::uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

PcadBinaryBuilder& PcadBinaryBuilder::str(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
}

PcadBinaryBuilder& PcadBinaryBuilder::fill(std::size_t n, std::uint8_t b) {
    bytes.insert(bytes.end(), n, b);
    return *this;
}

// An image of 10 bytes padded to offset 16 gains 6 filler bytes, and an offset equal to the size
// adds nothing.
PcadBinaryBuilder& PcadBinaryBuilder::padTo(std::size_t offset, std::uint8_t b) {
    if (bytes.size() > offset) throw std::logic_error("builder is already past the requested offset");
    return fill(offset - bytes.size(), b);
}

PcadBinaryBuilder& PcadBinaryBuilder::magic() { return str("Schematic Binary (Rev 5)"); }

PcadBinaryBuilder& PcadBinaryBuilder::anchor() {
    return raw({0xC8, 0xED, 0xE2, 0x2E, 0xB9, 0x20, 0xEF, 0xEE, 0xE4, 0xEB, 0x2E});
}

// Three head bytes and two int32 coordinates, 11 bytes in all, which `graphic`, `shape`,
// `circleChain`, `pin` and `polygon` all reuse.
PcadBinaryBuilder& PcadBinaryBuilder::pointTag(double x, double y) {
    return raw({0x04, 0x08, 0x00}).i32(units(x)).i32(units(y));
}

PcadBinaryBuilder& PcadBinaryBuilder::rectTag(const PcadRect& r) {
    // PcadRect holds left, bottom, right, top, so y1 goes first as the top and x1 last as the
    // right edge.
    return rectTagRaw(units(r.y1), units(r.y0), units(r.x0), units(r.x1));
}

PcadBinaryBuilder& PcadBinaryBuilder::rectTagRaw(std::int32_t top, std::int32_t bottom, std::int32_t left,
                                                 std::int32_t right) {
    return raw({0x03, 0x10, 0x00}).i32(top).i32(bottom).i32(left).i32(right);
}

PcadBinaryBuilder& PcadBinaryBuilder::attrTag(std::uint8_t wireFlag, std::uint8_t anchorFlag,
                                              std::uint16_t sheet, std::uint8_t flipFlag) {
    // Unread attribute bytes are filled with 0xEE so that they never pass for a tag.
    raw({0x02, 0x0E, 0x00});
    // Three head bytes, five flag and filler bytes, seven filler bytes and the sheet make 17
    // bytes, so a graphic totals 11 + 17 + 19 = 47.
    u8(wireFlag).u8(0xEE).u8(0xEE).u8(anchorFlag).u8(flipFlag);
    fill(7, 0xEE);
    return u16(sheet);
}

PcadBinaryBuilder& PcadBinaryBuilder::graphic(const PcadGraphic& g) {
    return pointTag(g.x, g.y).attrTag(0, g.anchorFlag, g.sheet, g.flipFlag).rectTag(g.rect);
}

// Two point tags, the attribute tag and the rectangle make 11 + 11 + 17 + 19 = 58 bytes; the
// attribute tag keeps its default flip byte 0xEE.
PcadBinaryBuilder& PcadBinaryBuilder::shape(const PcadShape& s) {
    return pointTag(s.x1, s.y1)
        .pointTag(s.x2, s.y2)
        .attrTag(s.wireFlag, s.anchorFlag, s.sheet)
        .rectTag(s.rect);
}

// Three head bytes, the width and a zero u16 make the 9 bytes the header states.
PcadBinaryBuilder& PcadBinaryBuilder::lineWidth(std::uint32_t rawWidth) {
    return raw({0x08, 0x06, 0x00}).u32(rawWidth).u16(0);
}

// Eight bytes of width record, eleven fixed bytes and an 11-byte point tag make 30.
PcadBinaryBuilder& PcadBinaryBuilder::circleChain(std::uint32_t rawWidth, double cx, double cy) {
    raw({0x0A, 0x05, 0x00}).u32(rawWidth).u8(0);
    raw({0x05, 0x08, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x7F});
    return pointTag(cx, cy);
}

PcadBinaryBuilder& PcadBinaryBuilder::junctionMark() { return raw({0x2F, 0x00, 0x00}); }

// The 0xEEEE fields fill the two unread u16 slots around the rotation.
PcadBinaryBuilder& PcadBinaryBuilder::netRef(std::uint16_t netId, std::uint16_t rotation) {
    return raw({0x4B, 0x08, 0x00}).u16(netId).u16(0xEEEE).u16(rotation).u16(0xEEEE);
}

PcadBinaryBuilder& PcadBinaryBuilder::named(std::uint16_t id, const std::string& name) {
    // The length counts id, name and NUL: "VCC" gives 2 + 3 + 1 = 6, a 9-byte record.
    u8(0x1D).u16(static_cast<std::uint16_t>(name.size() + 3)).u16(id);
    return str(name).u8(0);
}

PcadBinaryBuilder& PcadBinaryBuilder::textRecord(const std::string& text,
                                                 std::initializer_list<std::uint16_t> fields) {
    // Text, NUL and two bytes per field: "R1" with two fields gives 2 + 1 + 4 = 7.
    u8(0x0E).u16(static_cast<std::uint16_t>(text.size() + 1 + 2 * fields.size()));
    str(text).u8(0);
    for (std::uint16_t f : fields) u16(f);
    return *this;
}

PcadBinaryBuilder& PcadBinaryBuilder::font(int kind, const std::string& name, std::int32_t rawHeight) {
    // Any kind other than 1 writes the kind-0 head.
    if (kind == 1)
        raw({0x59, 0xEE, 0xEE, 0x04, 0x00, 0x01, 0x00});
    else
        raw({0x29, 0x14, 0x00, 0x03, 0x00, 0x03, 0x00});
    return str(name).u8(0).i32(rawHeight);
}

PcadBinaryBuilder& PcadBinaryBuilder::sheet(std::uint8_t number, const std::string& name, std::uint8_t digit,
                                            std::uint8_t flag) {
    raw({0x2E, digit, 0x00, number, 0x00, flag});
    str(name);
    return raw({0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00});
}

PcadBinaryBuilder& PcadBinaryBuilder::sheetSized(std::uint8_t number, const std::string& name,
                                                 std::uint8_t flag, std::uint8_t last) {
    return sheetSized(number, name, flag, {0x01, 0x01, last});
}

PcadBinaryBuilder& PcadBinaryBuilder::sheetSized(std::uint8_t number, const std::string& name,
                                                 std::uint8_t flag,
                                                 std::initializer_list<std::uint8_t> afterName) {
    const std::size_t start = bytes.size();
    // The length is one byte, so "Main" gives 49 and the record spans 3 + 49 = 52 bytes from
    // `start`.
    const auto length = static_cast<std::uint8_t>(45 + name.size());
    raw({0x2E, length, 0x00, number, 0x00, flag});
    str(name).u8(0x00).raw(afterName);
    // Taking the max keeps padTo from throwing when a long `afterName` already runs past the
    // stated length.
    return padTo(std::max(bytes.size(), start + 3 + length));
}

PcadBinaryBuilder& PcadBinaryBuilder::netName(std::uint16_t id, const std::string& name) {
    return raw({0x22, 0x00, 0x00}).named(id, name);
}

PcadBinaryBuilder& PcadBinaryBuilder::pin(double length, std::uint16_t rotation, bool numberShown,
                                          bool nameShown, const std::string& number, double x, double y) {
    // The length counts everything after it up to the number's NUL: 2 + 4 + 8 + 2 + 2 + 1 + 1 +
    // number + 1 = 21 + number length; the point tag lies outside it.
    u8(0x2C).u16(static_cast<std::uint16_t>(21 + number.size()));
    u16(0xEEEE).i32(units(length)).fill(8, 0xEE).u16(0xEEEE).u16(rotation);
    u8(numberShown ? 1 : 0).u8(nameShown ? 1 : 0).str(number).u8(0);
    return pointTag(x, y);
}

PcadBinaryBuilder& PcadBinaryBuilder::polygon(std::initializer_list<std::pair<double, double>> points,
                                              std::uint16_t sheet) {
    raw({0x0B, 0x00, 0x00, 0x05, 0x04, 0x00}).u16(0xEEEE).u16(static_cast<std::uint16_t>(points.size()));
    for (const auto& [x, y] : points) pointTag(x, y);
    // The attribute tag has wire and anchor flags 0, and the rectangle spans 0 to 1 mm on each
    // axis.
    return attrTag(0, 0, sheet).rectTag({0, 0, 1, 1});
}

PcadBinaryBuilder& PcadBinaryBuilder::anchoredText(const std::string& text,
                                                   std::initializer_list<std::uint16_t> fields,
                                                   const PcadGraphic& g) {
    // Working on a copy leaves the caller's graphic unchanged while forcing the anchor flag to 1.
    PcadGraphic anchored = g;
    anchored.anchorFlag = 1;
    return textRecord(text, fields).graphic(anchored);
}

// Every image from here starts with the signature, so offsets given to padTo count it.
PcadBinaryBuilder pcadBinaryFile() {
    PcadBinaryBuilder b;
    b.magic();
    return b;
}

}  // namespace kgtest
