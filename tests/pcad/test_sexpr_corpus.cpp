// The parser against the trees it gave before its nodes became compact: over the fuzz corpus, the
// demo schematic and the real samples, each with its prefixes and seeded mutations, the shape,
// the atoms with their units, the unit counts and the messages hash to the values recorded then.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "pcad/sexpr.h"

namespace {

// The text, its prefixes, and mutations: bytes replaced by brackets, quote marks, blanks, unit
// letters and Windows-1251 bytes; units, doubled quote marks and brackets inserted; bytes cut.
std::vector<std::string> variants(const std::string& s) {
    std::vector<std::string> out{s};
    const bool small = s.size() <= 4096;
    const std::size_t step = small ? 1 : s.size() / 32;
    for (std::size_t k = 0; k < s.size(); k += step) out.push_back(s.substr(0, k));
    static const char kBytes[] = "()\"; \n\r\tmMl5.\xC0\x98\xFF";
    static const char* const kInserts[] = {" mm", "\"\"", "((((", ")", " 1 MIL ", "2mm"};
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0, n = small ? 300 : 16; i < n && !s.empty(); ++i) {
        std::string m = s;
        for (int edits = 1 + static_cast<int>(next() % 3); edits > 0; --edits) {
            const std::size_t at = next() % (m.size() + 1);
            switch (next() % 3) {
                case 0:
                    if (at < m.size()) m[at] = kBytes[next() % (sizeof kBytes - 1)];
                    break;
                case 1: m.insert(at, kInserts[next() % 6]); break;
                default:
                    if (at < m.size()) m.erase(at, 1 + next() % 4);
                    break;
            }
        }
        out.push_back(m.substr(0, m.size() - next() % 2 * (m.size() / 2)));
    }
    return out;
}

void shape(const pcad::SExpr& n, std::string& out) {
    if (n.isList()) {
        out += '(';
        for (const pcad::SExpr& c : n.children()) shape(c, out);
        out += ')';
    } else {
        out +=
            std::to_string(n.text().size()) + ':' + std::string(n.text()) + "-ml"[static_cast<int>(n.unit())];
    }
}

// FNV-1a over the shape of every variant's tree, or its message.
std::uint64_t digestOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::string& v : variants(text)) {
        std::string out;
        try {
            pcad::SExprParser p(reinterpret_cast<const std::uint8_t*>(v.data()), v.size());
            const pcad::SExprTree root = p.parseAll();
            shape(root, out);
            out += "|" + std::to_string(p.numbersIn(pcad::NumberUnit::Millimetre)) + "," +
                   std::to_string(p.numbersIn(pcad::NumberUnit::Mil));
        } catch (const std::runtime_error& e) {
            out = std::string("!") + e.what();
        }
        for (const unsigned char c : out) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xFF) * 1099511628211ull;
    }
    return h;
}

TEST(SExprParser, SameTreesAsRecordedOnTheCorpus) {
    const std::filesystem::path source(KG_SOURCE_DIR), samples(KG_TESTDATA);
    const struct {
        std::filesystem::path path;
        std::uint64_t digest;
    } kRecorded[] = {
        {source / "tests/fuzz/corpus/pcad_ascii/cyrillic.sch", 0x427c341a0f16428bu},
        {source / "tests/fuzz/corpus/pcad_ascii/minimal.sch", 0x188fcfa9e1de2bcdu},
        {source / "tests/fuzz/corpus/pcad_ascii/mm_sheets.sch", 0x3d7149df775b38cbu},
        {source / "tests/fuzz/corpus/pcad_ascii/saved_mil.sch", 0x3d0e94b4e891d8a8u},
        {source / "tests/fuzz/corpus/pcad_ascii/symbol.sch", 0x995095faa3f93a74u},
        {source / "tests/fuzz/corpus/pcad_ascii/title_fields_bus.sch", 0xcfe910c60f2dfca5u},
        {source / "tests/fuzz/corpus/pcad/ascii_minimal.sch", 0x2ce7c89e8c396b64u},
        {source / "samples/demo.sch", 0x1a9e240f97130f8eu},
        {samples / "pcad-ascii/a600_8mb_2008.sch", 0xe3a2b78105fbac0eu},
        {samples / "pcad-ascii/pcad_feature_test.sch", 0x513923e461412566u},
    };
    for (const auto& [path, digest] : kRecorded) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            EXPECT_NE(path.string().rfind(samples.string(), 0), std::string::npos) << path << " missing";
            continue;  // a sample kept outside the repository
        }
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(digestOf(text), digest) << path;
    }
}

}  // namespace
