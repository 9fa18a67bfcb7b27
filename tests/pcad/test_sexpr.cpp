#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pcad/sexpr.h"

namespace {

using pcad::SExpr;
using pcad::SExprParser;
using pcad::SExprTree;
using pcad::toDouble;

// The tree may borrow the text, so callers pass literals or strings that outlive the tree.
SExprTree parse(std::string_view text) {
    SExprParser parser(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return parser.parseAll();
}

// Only runtime_error is caught; any other exception escapes and fails the test.
std::string parseError(std::string_view text) {
    try {
        parse(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(SExprParser, TopLevelShapeCommentsAndBlanks) {
    EXPECT_TRUE(parse("").children().empty());
    // Vertical tab and form feed count as blanks, and a comment may end at the end of the text
    // without a newline.
    EXPECT_TRUE(parse(" \t\r\n\v\f; only a comment\n;another").children().empty());
    EXPECT_TRUE(parse("").isList());

    // The quoted atom loses its quotes, so the root holds two atoms and one list.
    const SExprTree root = parse("ACCEL_ASCII \"my file.sch\"\n(asciiHeader (asciiVersion 3 0))");
    ASSERT_EQ(root.children().size(), 3u);
    EXPECT_EQ(root.children()[0].text(), "ACCEL_ASCII");
    EXPECT_FALSE(root.children()[0].isList());
    EXPECT_EQ(root.children()[1].text(), "my file.sch");
    EXPECT_TRUE(root.children()[2].is("asciiHeader"));
    // atom counts from the head: index 0 is "asciiVersion", 1 is "3" and 2 is "0".
    EXPECT_EQ(root.children()[2].find("asciiVersion").atom(2, "?"), "0");

    // The bracket inside the comment is never read, so no list opens.
    const SExprTree commented = parse("one ; (not a list\ntwo");
    ASSERT_EQ(commented.children().size(), 2u);
    EXPECT_EQ(commented.children()[1].text(), "two");

    // A no-break space (UTF-8 of 0xA0) is not a blank: it stays inside the atom.
    const SExprTree nbsp = parse(
        "a\xA0"
        "b");
    ASSERT_EQ(nbsp.children().size(), 1u);
    EXPECT_EQ(nbsp.children()[0].text(),
              "a\xC2\xA0"
              "b");
}

TEST(SExprParser, StringsAndAtoms) {
    // A doubled quote gives one quote, while backslash-n stays as two characters. A quote inside a
    // bare atom stays part of it, and "c(d)" splits at the bracket into atom c and list d.
    const SExprTree root = parse("\"say \"\"hi\"\"\\n\nnext;(x)\" a\"b c(d)");
    ASSERT_EQ(root.children().size(), 4u);
    EXPECT_EQ(root.children()[0].text(), "say \"hi\"\\n\nnext;(x)");
    EXPECT_EQ(root.children()[1].text(), "a\"b");
    EXPECT_EQ(root.children()[2].text(), "c");
    EXPECT_TRUE(root.children()[3].is("d"));

    // Windows-1251 bytes are decoded before parsing.
    const SExprTree cyr = parse("\"\xC0\xFF\"");
    EXPECT_EQ(cyr.children()[0].text(), "\xD0\x90\xD1\x8F");

    // An unclosed string runs to the end of the text without an error.
    const SExprTree open = parse("\"runs to the end (");
    ASSERT_EQ(open.children().size(), 1u);
    EXPECT_EQ(open.children()[0].text(), "runs to the end (");
}

// A number's unit, fused or as the next bare atom, becomes part of that number.
TEST(SExprParser, NumbersWithUnits) {
    // The unit binds to 1.5 and 4, whose following bare mm and MM are absorbed; case does not
    // matter. The last mm follows a number that already has a unit, so it stays. A quoted "mm" is
    // never a unit, so 3 keeps None and "2Mil" splits into 2 with Mil.
    const std::string text = "(e 1.5 mm 2Mil \"mm\" 3 \"mm\" 4 MM mm) (fileUnits mm) (mm 5) (w 6mmx)";
    SExprParser parser(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const SExprTree root = parser.parseAll();
    const SExpr& e = root.children().at(0);
    ASSERT_EQ(e.children().size(), 8u);
    const char* texts[] = {"e", "1.5", "2", "mm", "3", "mm", "4", "mm"};
    const pcad::NumberUnit units[] = {pcad::NumberUnit::None,       pcad::NumberUnit::Millimetre,
                                      pcad::NumberUnit::Mil,        pcad::NumberUnit::None,
                                      pcad::NumberUnit::None,       pcad::NumberUnit::None,
                                      pcad::NumberUnit::Millimetre, pcad::NumberUnit::None};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(e.children()[i].text(), texts[i]) << i;
        EXPECT_EQ(e.children()[i].unit(), units[i]) << i;
    }
    EXPECT_EQ(root.children()[1].children().at(1).text(), "mm");  // not after a number
    // 5 has no unit after it and the head mm is not after a number, so the list keeps both atoms.
    EXPECT_EQ(root.children()[2].children().size(), 2u);
    // A fused suffix only counts when it ends the atom; "6mmx" stays whole.
    EXPECT_EQ(root.children()[3].children().at(1).text(), "6mmx");
    // Two millimetre numbers (1.5 and 4) and one mil number (2Mil).
    EXPECT_EQ(parser.numbersIn(pcad::NumberUnit::Millimetre), 2u);
    EXPECT_EQ(parser.numbersIn(pcad::NumberUnit::Mil), 1u);
}

TEST(SExprParser, ErrorsAndDepthLimit) {
    // A list left open is not an error; only a surplus closing bracket throws.
    EXPECT_EQ(parseError("(a (b)"), "no error");
    EXPECT_EQ(parseError("(a \"b)"), "no error");
    EXPECT_EQ(parseError("(a) )"), "Unexpected closing bracket");

    // 129 nested lists are accepted and 130 are not.
    const std::string ok = std::string(129, '(') + std::string(129, ')');
    EXPECT_EQ(parseError(ok), "no error");
    EXPECT_EQ(parseError(std::string(130, '(') + std::string(130, ')')), "S-expression nesting too deep");
    // An atom counts as a level: inside 129 lists it sits at depth 130.
    EXPECT_EQ(parseError(std::string(129, '(') + "x" + std::string(129, ')')),
              "S-expression nesting too deep");
    // A deep, unclosed run fails on depth before it can run out of stack.
    EXPECT_EQ(parseError(std::string(100000, '(')), "S-expression nesting too deep");
}

// Every list still open at the end of the text closes there, also after a string that runs to
// the end; the depth limit still holds for an unclosed run.
TEST(SExprParser, ListsOpenAtTheEndCloseThere) {
    // (c) closes and d joins b; b and a close at the end, so a holds the atom a and the list b.
    const SExprTree nested = parse("(a (b (c) d");
    ASSERT_EQ(nested.children().size(), 1u);
    const SExpr& a = nested.children()[0];
    ASSERT_EQ(a.children().size(), 2u);
    EXPECT_TRUE(a.children()[1].is("b"));
    ASSERT_EQ(a.children()[1].children().size(), 3u);
    EXPECT_TRUE(a.children()[1].children()[1].is("c"));
    EXPECT_EQ(a.children()[1].children()[2].text(), "d");

    const SExprTree string = parse("(a \"b)");
    ASSERT_EQ(string.children().at(0).children().size(), 2u);
    EXPECT_EQ(string.children()[0].children()[1].text(), "b)");

    // A unit still binds to its number when the list closes only at the end of the text.
    const SExprTree unit = parse("(w 2 mm");
    ASSERT_EQ(unit.children().at(0).children().size(), 2u);
    EXPECT_EQ(unit.children()[0].children()[1].unit(), pcad::NumberUnit::Millimetre);
}

// Lists too wide to copy side by side (the root, and one whose first elements share a chunk with
// its parent's) read as any other, in order, by index and by name.
TEST(SExprParser, WideLists) {
    constexpr int kWidth = 40000;
    std::string top, inner = "(outer a b (w";
    for (int i = 0; i < kWidth; ++i) {
        top += "(n " + std::to_string(i) + ")\n";
        // Every thousandth number gets a separate " mm", which is absorbed, so w keeps kWidth
        // numbers plus its head and (end).
        inner += " " + std::to_string(i) + (i % 1000 == 0 ? " mm" : "");
    }
    top += "(last 1)";
    const SExprTree root = parse(top);  // borrows the text
    ASSERT_EQ(root.children().size(), kWidth + 1u);
    // Indices around 4096 are probed on both sides, here and for w below.
    EXPECT_EQ(root.children()[4095].atom(1, ""), "4095");
    EXPECT_EQ(root.children()[4096].atom(1, ""), "4096");
    EXPECT_EQ(root.find("last").atom(1, ""), "1");
    int n = 0;
    // Each match compares against the running count, so a child out of order stops all later
    // matches.
    for (const SExpr& c : root.children()) n += c.is("n") && c.atom(1, "") == std::to_string(n) ? 1 : 0;
    EXPECT_EQ(n, kWidth);

    inner += " (end)) c)";
    const SExprTree nested = parse(inner);
    const SExpr& outer = nested.children().at(0);
    // outer, a, b, the w list and c.
    ASSERT_EQ(outer.children().size(), 5u);
    EXPECT_EQ(outer.children()[4].text(), "c");
    const SExpr& w = outer.find("w");
    ASSERT_EQ(w.children().size(), kWidth + 2u);
    for (int i : {0, 1, 4093, 4094, 4095, 20000, kWidth - 1}) {
        EXPECT_EQ(w.children()[i + 1].text(), std::to_string(i));
        EXPECT_EQ(w.children()[i + 1].unit(),
                  i % 1000 == 0 ? pcad::NumberUnit::Millimetre : pcad::NumberUnit::None);
    }
    EXPECT_TRUE(w.find("end").isList());
}

TEST(SExprQueries, FindValueAtom) {
    const SExprTree root = parse("(top (rotation 90) (width) (pt (1 2) 3) ((x) y) (rotation 45))");
    const SExpr& top = root.children()[0];
    EXPECT_EQ(top.value("rotation", "f"), "90");
    // width has no atom, so value returns the fallback. pt's first element is a list, so value
    // gives "" instead.
    EXPECT_EQ(top.value("width", "f"), "f");
    EXPECT_EQ(top.value("pt", "f"), "");
    EXPECT_EQ(top.findAll("rotation").size(), 2u);
    EXPECT_EQ(top.findAll("rotation")[1]->atom(1, ""), "45");
    // An index that holds a list reads as "", and one past the end gives the fallback.
    EXPECT_EQ(top.find("pt").atom(1, "f"), "");
    EXPECT_EQ(top.find("pt").atom(2, "f"), "3");
    EXPECT_EQ(top.find("pt").atom(3, "f"), "f");
    EXPECT_FALSE(top.children()[4].is(""));  // headed by a list: no name

    // A failed find returns a non-list node that finds itself again, so chained lookups need no
    // checks.
    const SExpr& missing = top.find("nothing");
    EXPECT_FALSE(missing.isList());
    EXPECT_EQ(&missing, &missing.find("x").find("y"));
    EXPECT_EQ(missing.value("x", "fb"), "fb");
    EXPECT_EQ(missing.atom(0, "fb"), "fb");
    EXPECT_FALSE(top.is("to"));
}

// Decimals of every length up to past the short way's 15 digits, with the point anywhere, a sign
// or none and a suffix or none, read to the same bits as strtod gives.
TEST(ToDouble, DecimalsReadAsStrtodDoes) {
    std::uint32_t seed = 7;
    // A linear congruential generator that drops the low 8 bits of each state.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    static const char* const kSuffixes[] = {"", "", "mm", "e3", "x", ".", " 5"};
    for (int i = 0; i < 100000; ++i) {
        // "-" one time in 4, otherwise "+" one time in 8.
        std::string s = next() % 4 == 0 ? "-" : next() % 8 == 0 ? "+" : "";
        const int digits = 1 + static_cast<int>(next() % 18);
        // point runs from -1 to digits; both -1 and digits never match d, so the number then has
        // no point.
        const int point = static_cast<int>(next() % (digits + 2)) - 1;  // -1: no point
        for (int d = 0; d < digits; ++d) {
            if (d == point) s += '.';
            s += static_cast<char>('0' + next() % 10);
        }
        s += kSuffixes[next() % 7];
        const double expected = std::strtod(s.c_str(), nullptr);
        const double got = toDouble(s, 7);
        // Comparing bytes tells -0.0 from 0.0, which EXPECT_EQ on doubles would not.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << s;
    }
}

TEST(ToDouble, ReadsLikeClassicStrtod) {
    EXPECT_EQ(toDouble("", 7), 7);
    EXPECT_EQ(toDouble("abc", 7), 7);
    EXPECT_EQ(toDouble("-1.5e1x", 7), -15);
    EXPECT_EQ(toDouble("0.254mm", 7), 0.254);
    EXPECT_EQ(toDouble("  \t+2.5", 7), 2.5);
    // The read stops before an incomplete exponent or a hex prefix with no digits, so "1e" gives 1
    // and "0xg" gives 0. "+-1" reads nothing and returns the fallback.
    EXPECT_EQ(toDouble("1e", 7), 1);
    EXPECT_EQ(toDouble("+-1", 7), 7);
    EXPECT_EQ(toDouble("0x1A", 7), 26);
    EXPECT_EQ(toDouble("-0x1p4", 7), -16);
    EXPECT_EQ(toDouble("0x.8", 7), 0.5);
    EXPECT_EQ(toDouble("0xg", 7), 0);
    EXPECT_TRUE(std::isinf(toDouble("inf", 7)));
    EXPECT_TRUE(std::isinf(toDouble("-Infinity", 7)));
    EXPECT_TRUE(std::isnan(toDouble("nan", 7)));
    EXPECT_EQ(toDouble("1e999", 7), HUGE_VAL);
    EXPECT_EQ(toDouble("-1e999", 7), -HUGE_VAL);
    // Overflow is judged after the exponent scales the digits, so 0.000001e999 still overflows.
    EXPECT_EQ(toDouble("0.000001e999", 7), HUGE_VAL);
    EXPECT_EQ(toDouble("1e-999", 7), 0);
    EXPECT_EQ(toDouble("0x1p99999", 7), HUGE_VAL);
    EXPECT_EQ(toDouble("1e99999999999999999999", 7), HUGE_VAL);

    // The process locale does not change the decimal point.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    // Skipped when neither locale is installed; with a comma locale "1,5" still stops at the comma
    // and reads 1.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(toDouble("1.5", 7), 1.5);
        EXPECT_EQ(toDouble("1,5", 7), 1);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
