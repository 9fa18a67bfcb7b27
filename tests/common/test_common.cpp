// Tests of the shared helpers: case folding, code pages, UTF-8, numbers, files and SVG pieces.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/bytes.h"
#include "common/cp1251.h"
#include "common/file.h"
#include "common/number.h"
#include "common/svg.h"
#include "common/text_metrics.h"
#include "common/utf8.h"

namespace {

TEST(CommonUtf8, EncodesEveryLengthAndRefusesBadPaths) {
    // The code points sit at each UTF-8 length boundary, plus a lone surrogate. The expected text
    // is 1 + 2 + 2 + 3 + 3 + 3 + 4 + 4 = 22 bytes for the eight code points.
    std::string out;
    for (std::uint32_t cp : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD800u, 0xFFFFu, 0x10000u, 0x10FFFFu})
        common::appendUtf8(out, cp);
    EXPECT_EQ(out,
              "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    // A four-byte sequence comes back as two UTF-16 units, a surrogate pair.
    EXPECT_EQ(common::utf8ToUtf16("a\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xD83D, 0xDE00}));
    // Each input is malformed UTF-8, and conversion yields no value rather than a partial string.
    for (const char* bad : {"\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(common::utf8ToUtf16(bad)) << bad;
    EXPECT_EQ(common::codePoints(out), 8u);
    EXPECT_EQ(common::codePoints("a\xC3\xA9\x80"), 2u);  // a stray continuation byte adds none
}

TEST(CommonFile, ReadsWholeFilesWithinLimitsAndReportsEveryFailure) {
    const auto dir = std::filesystem::temp_directory_path() / "kg_common_file";
    std::filesystem::create_directories(dir);
    // A non-ASCII UTF-8 name, so paths go through conversion rather than passing as bytes.
    const std::string path = dir.string() + "/\xD0\xA1\xD1\x85\xD0\xB5\xD0\xBC\xD0\xB0.bin";
    // Lengths are explicit so the embedded NUL stays in the data. The second, shorter write must
    // leave exactly 4 bytes, showing the file is truncated, not overwritten in place.
    ASSERT_EQ(common::writeFile(path, std::string("a\0b\nlonger", 10)), common::WriteStatus::Ok);
    ASSERT_EQ(common::writeFile(path, std::string("a\0b\n", 4)), common::WriteStatus::Ok);  // replaced

    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(common::readFile(path, bytes), common::ReadStatus::Ok);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 0, 'b', '\n'}));
    // By these cases the last two arguments bound the size: a 4-byte file passes (4, 4) but fails
    // a minimum of 5 and a maximum of 3.
    EXPECT_EQ(common::readFile(path, bytes, 4, 4), common::ReadStatus::Ok);
    EXPECT_EQ(common::readFile(path, bytes, 5), common::ReadStatus::BadSize);
    // A failed read leaves the output empty, not holding the previous contents.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(common::readFile(path, bytes, 0, 3), common::ReadStatus::BadSize);

    EXPECT_EQ(common::readFile(dir.string() + "/missing", bytes), common::ReadStatus::CannotOpen);
    // The part before the NUL names the existing file, so opening only that part would succeed;
    // CannotOpen shows the whole string is used.
    EXPECT_EQ(common::readFile(path + std::string(1, '\0') + "x", bytes), common::ReadStatus::CannotOpen);
    EXPECT_EQ(common::readFile(dir.string() + "/\xFF", bytes), common::ReadStatus::BadPath);
    EXPECT_EQ(common::writeFile(dir.string() + "/\xC0\x80", "x"), common::WriteStatus::BadPath);
    // The missing parent directory is not created.
    EXPECT_EQ(common::writeFile(dir.string() + "/missing/x", "x"), common::WriteStatus::CannotCreate);
#ifndef _WIN32
    // A full disk must not pass for success.
    if (std::filesystem::exists("/dev/full")) {
        // /dev/full opens but fails every write, so only the write's own status can reveal it.
        EXPECT_EQ(common::writeFile("/dev/full", std::string(1 << 16, 'x')),
                  common::WriteStatus::WriteFailed);
    }
#endif
    // An earlier ASSERT failure returns from the test before this cleanup.
    std::filesystem::remove_all(dir);
}

TEST(CommonBytes, LittleEndianLoadsAndBoundsWithoutOverflow) {
    // Bytes 3 and 7 have the high bit set, which shows the loads don't sign-extend.
    const std::uint8_t b[8] = {0x01, 0x02, 0x03, 0x84, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(common::loadLe16(b), 0x0201u);
    EXPECT_EQ(common::loadLe32(b), 0x84030201u);
    EXPECT_EQ(common::loadLe64(b), 0x8807060584030201ull);
    // By these cases the arguments are offset, length and size. Offset 9 fails even with length 0.
    // In the last case 2 + max wraps to 1 in 64 bits, so a plain sum would wrongly pass.
    EXPECT_TRUE(common::fits(6, 2, 8));
    EXPECT_FALSE(common::fits(7, 2, 8));
    EXPECT_FALSE(common::fits(9, 0, 8));
    EXPECT_FALSE(common::fits(2, std::numeric_limits<std::uint64_t>::max(), 8));
}

TEST(CommonAscii, FoldsOnlyLetters) {
    // '@' (0x40) and '[' (0x5B) border 'A' to 'Z'; '`' (0x60) and '{' (0x7B) border 'a' to 'z'.
    // None of them changes, and neither do high bytes.
    EXPECT_EQ(common::asciiLowerCase("AbZ@[\xC4"), "abz@[\xC4");
    EXPECT_EQ(common::asciiUpperCase("az{`\xE4"), "AZ{`\xE4");
    EXPECT_TRUE(common::equalsIgnoringAsciiCase("FileHeader", "FILEHEADER"));
    EXPECT_FALSE(common::equalsIgnoringAsciiCase("@", "`"));  // 0x40 and 0x60 differ by the case bit only
    EXPECT_FALSE(common::equalsIgnoringAsciiCase("\xC4", "\xE4"));
    EXPECT_FALSE(common::equalsIgnoringAsciiCase("ab", "abc"));
}

TEST(CommonAscii, PlainPrefixAcrossWordBoundaries) {
    // The first high byte at every place around the eight-byte steps; a decoder that copies
    // plain runs must still give each high byte its own code point.
    for (std::size_t n = 0; n < 20; ++n) {
        // Lengths 0 to 19 put the high byte before, at and after the 8- and 16-byte steps.
        std::string s(n, 'x');
        EXPECT_EQ(common::asciiPrefix(s), n);
        s += "\xC0yz";
        EXPECT_EQ(common::asciiPrefix(s), n);
        std::string decoded;
        // Decoding two copies puts the second high byte after a plain run at another offset.
        common::appendCp1251(decoded, s + s, common::cp1251Table(0xFFFF));
        const std::string one = std::string(n, 'x') + "\xD0\x90yz";
        EXPECT_EQ(decoded, one + one);
    }
}

TEST(CommonNumber, ReadsAsTheCLocaleAndReportsRangeErrors) {
    const auto scan = [](const char* text, double& v, std::size_t& end) {
        return common::scanReal(text, v, end);
    };
    double v = 7;
    std::size_t end = 99;
    // Failed scans leave v at 7 and end at 99 untouched.
    EXPECT_EQ(scan("", v, end), common::RealScan::None);
    EXPECT_EQ(scan("--1", v, end), common::RealScan::None);
    EXPECT_EQ(scan(" .e1", v, end), common::RealScan::None);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(end, 99u);
    EXPECT_EQ(scan(" \t-1.5e3xyz", v, end), common::RealScan::Ok);
    EXPECT_EQ(v, -1500);
    // end counts leading whitespace too: space, tab and "-1.5e3" make 8 characters.
    EXPECT_EQ(end, 8u);
    // Hexadecimal floats are read: 0x1p4 is 1 × 2^4 = 16.
    EXPECT_EQ(scan("0x1p4", v, end), common::RealScan::Ok);
    EXPECT_EQ(v, 16);
    // With no hex digit after "0x", only the "0" is taken, so end is 1.
    EXPECT_EQ(scan("0xg", v, end), common::RealScan::Ok);
    EXPECT_EQ(end, 1u);
    EXPECT_EQ(scan("-1e999", v, end), common::RealScan::Overflow);
    EXPECT_EQ(v, -HUGE_VAL);
    // Underflow to zero keeps the sign.
    EXPECT_EQ(scan("-1e-999", v, end), common::RealScan::Underflow);
    EXPECT_TRUE(v == 0 && std::signbit(v));
    // 1e-310 lies below the smallest normal double (about 2.2e-308). It is reported as underflow,
    // yet the value is non-zero.
    EXPECT_EQ(scan("1e-310", v, end), common::RealScan::Underflow);
    EXPECT_GT(v, 0);
    // 2^-1070 is also subnormal but exactly representable, so no range error is reported.
    EXPECT_EQ(scan("0x1p-1070", v, end), common::RealScan::Ok);  // exact, so no range error

    // Neither the reading nor the writing of numbers follows the process locale.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because the next setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    // Runs only where one of these locales is installed, and passes silently otherwise.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        // The comma ends the number, so only the 1 is read.
        EXPECT_EQ(scan("1,5", v, end), common::RealScan::Ok);
        EXPECT_EQ(v, 1);
        EXPECT_EQ(scan("1.5", v, end), common::RealScan::Ok);
        EXPECT_EQ(v, 1.5);
        std::string text;
        common::appendFixed3(text, 1.5);
        EXPECT_EQ(text, "1.500");
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CommonNumber, PlainAndOtherIntegers) {
    // Leading '+' and a leading space are accepted. Trailing characters, a fraction, an empty
    // string and anything beyond the int32 range give no value.
    for (const auto& [text, value] : std::vector<std::pair<std::string, std::optional<std::int32_t>>>{
             {"0", 0},
             {"-0", 0},
             {"-1", -1},
             {"999999999", 999999999},
             {"-999999999", -999999999},
             {"2147483647", 2147483647},
             {"-2147483648", std::numeric_limits<std::int32_t>::min()},
             {"2147483648", std::nullopt},
             {"-", std::nullopt},
             {"--1", std::nullopt},
             {"+12", 12},
             {" 12", 12},
             {"12a", std::nullopt},
             {"1.5", std::nullopt},
             {"", std::nullopt}})
        EXPECT_EQ(common::parseInt32(text), value) << text;

    // The 64-bit scan stops at the range's ends, on either side, and keeps reading past them.
    for (const auto& [text, scan, value] :
         std::vector<std::tuple<std::string, common::IntScan, std::int64_t>>{
             {"9223372036854775807", common::IntScan::Ok, std::numeric_limits<std::int64_t>::max()},
             {"9223372036854775808", common::IntScan::OutOfRange, 0},
             {"9223372036854775810", common::IntScan::OutOfRange, 0},
             {"-9223372036854775808", common::IntScan::Ok, std::numeric_limits<std::int64_t>::min()},
             {"-9223372036854775809", common::IntScan::OutOfRange, 0},
             {"92233720368547758070x", common::IntScan::OutOfRange, 0},
             {"16777215|", common::IntScan::Ok, 16777215}}) {
        std::int64_t v = 0;
        std::size_t end = 0;
        EXPECT_EQ(common::scanInt(text, v, end), scan) << text;
        if (scan == common::IntScan::Ok) EXPECT_EQ(v, value) << text;
        // end falls at the first character outside "-0123456789" even when out of range. For
        // example, "92233720368547758070x" stops at 20.
        EXPECT_EQ(end, std::min(text.find_first_not_of("-0123456789"), text.size())) << text;
    }
}

TEST(CommonSvg, EntitiesNumbersAndColours) {
    EXPECT_STREQ(common::xmlEntity('&'), "&amp;");
    EXPECT_STREQ(common::xmlEntity('\''), "&apos;");
    EXPECT_EQ(common::xmlEntity('\t'), nullptr);
    std::string text;
    // Always three decimals; negative zero keeps its sign and -inf is written as "-inf".
    for (double v : {858.0, -4.5, 0.3854, -0.0, -HUGE_VAL}) {
        common::appendFixed3(text, v);
        text += ' ';
    }
    EXPECT_EQ(text, "858.000 -4.500 0.385 -0.000 -inf ");
    text.clear();
    common::appendFixed3(text, 1e300);
    // Written in full with no exponent: 301 integer digits, the point and 3 decimals make 305.
    EXPECT_EQ(text.size(), 305u);
    // The lowest byte becomes the first pair of digits and the top byte is dropped, so 0xFF102030
    // gives "#302010".
    EXPECT_EQ(common::svgColour(0xFF102030u), "#302010");
}

TEST(CommonCp1251, ReadersTablesDifferOnlyInTheUndefinedByte) {
    constexpr common::Cp1251Table a = common::cp1251Table(0xFFFF);
    constexpr common::Cp1251Table b = common::cp1251Table(0xFFFD);
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    std::string outA, outB;
    common::appendCp1251(outA, all, a);
    common::appendCp1251(outB, all, b);
    // Only the three bytes of 0x98's code point differ, at the same place.
    ASSERT_EQ(outA.size(), outB.size());
    std::string lead;
    // Decoding bytes 0x00 to 0x97 finds where 0x98's output starts.
    common::appendCp1251(lead, all.substr(0, 0x98), a);
    const std::size_t at = lead.size();
    EXPECT_EQ(outA.substr(0, at), outB.substr(0, at));
    EXPECT_EQ(outA.substr(at + 3), outB.substr(at + 3));
    EXPECT_EQ(outA.substr(lead.size(), 3), "\xEF\xBF\xBF");
    EXPECT_EQ(outB.substr(lead.size(), 3), "\xEF\xBF\xBD");

    std::string text;
    // The length is explicit so the NUL byte is decoded as a character, not taken as the end.
    common::appendCp1251(text, std::string("a\0\xC0\xFF\xB9\x88\xA0", 7), a);
    EXPECT_EQ(text, std::string("a\0\xD0\x90\xD1\x8F\xE2\x84\x96\xE2\x82\xAC\xC2\xA0", 14));
}

}  // namespace

TEST(CommonTextMetrics, AdvancesOfTheSansSerifFace) {
    // Capitals are far wider than an average character: the reason texts are measured.
    EXPECT_NEAR(common::advanceEm("D"), 0.722, 0.001);
    EXPECT_NEAR(common::advanceEm("W"), 0.944, 0.001);
    EXPECT_NEAR(common::advanceEm("i"), 0.222, 0.001);
    // Three rounded widths are summed, so the tolerance is doubled.
    EXPECT_NEAR(common::advanceEm("GND"), 0.778 + 0.722 + 0.722, 0.002);
    // Cyrillic and Greek, as P-CAD and SchDoc texts decode them, come from the face too.
    EXPECT_NEAR(common::advanceEm("\xD0\x96"), common::advanceEm(0x416u), 1e-12);
    EXPECT_GT(common::advanceEm(0x3A9u), 0.7);  // capital omega
    // What the face lacks: no width for a combining mark, a full em for CJK, else a digit's.
    EXPECT_EQ(common::advanceEm(0x301u), 0.0);
    EXPECT_EQ(common::advanceEm(0x4E2Du), 1.0);
    EXPECT_NEAR(common::advanceEm(0x10400u), common::advanceEm("0"), 1e-12);
    // A malformed or cut sequence measures as one character per byte, and never reads past.
    EXPECT_NEAR(common::advanceEm(std::string_view("\xE2\x82", 2)), 2 * common::advanceEm(0xFFFDu), 1e-12);
    std::vector<std::uint32_t> seen;
    // The callback gets each code point with its advance. The lone 0xFF byte is reported as
    // 0xFFFD.
    common::forEachAdvance("A\xC3\xA9\xFF", [&seen](std::uint32_t cp, double) { seen.push_back(cp); });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{'A', 0xE9, 0xFFFD}));
}
