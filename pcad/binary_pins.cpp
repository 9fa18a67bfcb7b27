// Pin records: the short line each pin of a symbol is drawn with, and which of the pin's
// two texts (its number and its name) the file keeps hidden.
#include <algorithm>

#include "common/bytes.h"
#include "pcad/arc_segments.h"
#include "pcad/binary_passes.h"

namespace pcad::binary {

namespace {

// Pin record, read forward from its 2C byte: L (u16, at least 21: the bytes after it up to
// the number's closing 00), u16, length u32, 8 bytes, u16, rotation u16 in tenths of a
// degree, number-shown flag, name-shown flag (each 0 or 1), the number text (possibly
// empty), 00. The pin's point tag follows at once, then the number's text record, its
// graphic record and the name's text record.
constexpr std::size_t kPinLength = 5, kPinRotation = 19, kPinNumberShown = 21, kPinNameShown = 22,
                      kPinNumber = 23, kPinBodyStart = 3;
constexpr std::size_t kMinPinRecord = kPinNumber - kPinBodyStart + 1;  // an empty number and its 00
constexpr std::size_t kMaxPinNumber = 64;
constexpr std::size_t kPointTagSize = 11;
constexpr double kMaxPinLength = 100;  // millimetres
constexpr std::uint16_t kFullTurn = 3600;
constexpr float kPinWidth = 0.254f;

struct Pin {
    BinaryPoint at;
    double length = 0;
    std::uint16_t rotation = 0;
    bool numberShown = true, nameShown = true;
    std::size_t start = 0;  // where the record starts
    std::size_t point = 0;  // where its point tag starts
};

// The pin record that starts at i. Its number is a short run of bytes of at least 0x20.
bool pinAt(const ByteSpan& s, std::size_t i, Pin& pin) {
    if (!common::fits(i, kPinNumber, s.size) || s.data[i] != 0x2C) return false;
    const std::size_t L = s.readU16(i + 1);
    if (L < kMinPinRecord || L - kMinPinRecord > kMaxPinNumber) return false;
    const std::size_t nul = i + kPinBodyStart + L - 1;
    if (!common::fits(nul + 1, kPointTagSize, s.size) || s.data[nul] != 0 ||
        !tagAt(s, nul + 1, 0x04, 0x08, 0x00))
        return false;
    const std::uint8_t* p = s.data + i;
    if (p[kPinNumberShown] > 1 || p[kPinNameShown] > 1) return false;
    if (std::any_of(p + kPinNumber, s.data + nul, [](std::uint8_t b) { return b < 0x20; })) return false;
    pin.rotation = s.readU16(i + kPinRotation);
    pin.length = s.readU32(i + kPinLength) / 100000.0;
    pin.at = s.point(nul + 1 + 3);
    if (pin.rotation > kFullTurn || !(pin.length > 0 && pin.length <= kMaxPinLength) ||
        !plausiblePoint(pin.at))
        return false;
    pin.numberShown = p[kPinNumberShown] != 0;
    pin.nameShown = p[kPinNameShown] != 0;
    pin.start = i;
    pin.point = nul + 1;
    return true;
}

// The pin whose record ends with the point tag at `end`. The scan meets pins at that tag;
// the record starts 23 bytes before its number, the run of bytes of at least 0x20 before
// the closing 00, which the name-shown flag (0 or 1) ends.
bool pinEndingAt(const ByteSpan& s, std::size_t end, Pin& pin) {
    if (end < kPinNumber + 1 || end > s.size || s.data[end - 1] != 0) return false;
    std::size_t text = end - 1;
    while (text > kPinNumber && end - 1 - text <= kMaxPinNumber && s.data[text - 1] >= 0x20) --text;
    return pinAt(s, text - kPinNumber, pin) && pin.point == end;
}

}  // namespace

void readPinEndingAt(ReadContext& ctx, std::size_t end) {
    const ByteSpan& s = ctx.span;
    Pin pin;
    if (!pinEndingAt(s, end, pin) || pin.start < ctx.scanStart) return;
    // The number's text record follows the point; its graphic record tells the sheet.
    const std::size_t number = end + kPointTagSize;
    const std::size_t numberEnd = textRecordEnd(s, number);
    GraphicRecord g;
    const bool hasNumber = numberEnd != 0 && s.matchGraphic(numberEnd, g);
    if (hasNumber) {
        if (!pin.numberShown) ctx.hiddenTexts.push_back(number);
        if (!pin.nameShown) ctx.hiddenTexts.push_back(numberEnd + graphic::kSize);
    }
    Page* page = ctx.pageOf(hasNumber ? g.sheet : 0);
    if (page == nullptr) return;
    const BinaryPoint d = unitDirection(pin.rotation / 10.0);
    page->lines.push_back(Line{pin.at.x, pin.at.y, pin.at.x + pin.length * d.x, pin.at.y + pin.length * d.y,
                               kPinWidth, ClassSymbolGraphics});
}

}  // namespace pcad::binary
