// Throughput of the ASCII P-CAD reader (parse, read and index) on synthetic files of 1 and 4 MB
// in two forms: plain millimetre files (symbols of lines and attributes, wires, texts, ports,
// junctions; no unit inside a value), and mil files as P-CAD saves them (symbols with pins,
// arcs and polygons, sizes written in millimetres); on the real sample files; and the parser
// alone on list-dense text, in time and in its peak heap.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pcad/ascii.h"
#include "pcad/load.h"
#include "pcad/sexpr.h"
#include "support/pcad_ascii_builder.h"
#include "tests/bench/peak_heap.h"

namespace {

// Turns the integer coordinates and counters into plain decimal text for splicing into the
// generated file.
std::string num(long long v) { return std::to_string(v); }

// Library of the plain form: one text style and one symbol of three lines and a RefDes attribute,
// where every value is a bare number with no unit after it.
const char* kPlainLibrary =
    "(textStyleDef \"(Default)\" (font (fontType Stroke) (fontHeight 2.5) (strokeWidth 0.25)))\n"
    "(symbolDef \"GATE_1\"\n"
    " (line (pt 0 5) (pt 0 -5) (width 0.25)) (line (pt 0 5) (pt 10 0)) (line (pt 10 0) (pt 0 -5))\n"
    " (attr \"RefDes\" \"\" (pt 5 4) (isVisible True) (textStyleRef \"(Default)\")))\n";

// Library of the saved form: positions are bare numbers, but sizes carry a unit, both spaced
// ("1.74 mm") and joined ("7.62mm"). The three pins differ in which optional parts they carry.
// numParts 4 matches the partNum values 1 to 4 that the symbol instances below cycle through.
const char* kSavedLibrary =
    "(textStyleDef \"(PinStyle)\" (font (fontType Stroke) (fontHeight 1.74 mm) (strokeWidth 0.2 mm)))\n"
    "(symbolDef \"GATE_1\"\n"
    " (pin (pinNum 1) (pt 0 100) (rotation 180) (pinLength 200) (pinDisplay (dispPinName True))\n"
    "  (pinDes (text (pt -100 110) \"1\" (textStyleRef \"(PinStyle)\") (extent 1.96214 mm 3.04561 mm)))\n"
    "  (pinName (text (pt 20 100) \"A\" (textStyleRef \"(PinStyle)\") (extent 1.9 mm 3 mm))))\n"
    " (pin (pinNum 2) (pt 0 -100) (rotation 180) (pinDisplay (dispPinDes False)))\n"
    " (pin (pinNum 3) (pt 400 0) (pinLength 7.62mm)\n"
    "  (pinDes (text (pt 500 10) \"3\" (textStyleRef \"(PinStyle)\") (extent 1.96214 mm 3.04561 mm))))\n"
    " (line (pt 0 200) (pt 0 -200) (width 10)) (poly (pt 0 200) (pt 400 0) (pt 0 -200))\n"
    " (triplePointArc (pt 200 0) (pt 250 0) (pt 150 0))\n"
    " (attr \"RefDes\" \"\" (pt 200 150) (isVisible True) (textStyleRef \"(PinStyle)\")))\n"
    "(compDef \"GATE_1\" (compHeader (numParts 4)))\n";

// Items on a grid of `step` units, in the saved form or the plain one.
std::vector<std::uint8_t> syntheticFile(std::size_t targetSize, bool saved) {
    kgtest::PcadAsciiBuilder b(saved ? "Mil" : "mm");
    // Step, workspace and extent are chosen per form so the grid fits the workspace. The last of
    // 70 columns sits at 70 × step: 70 × 550 = 38,500 < 40,000 saved and 70 × 14 = 980 < 1,000
    // plain. The last of 50 rows sits at 50 × 550 = 27,500 < 30,000 and 50 × 14 = 700 < 750.
    const long long step = saved ? 550 : 14;
    b.header = saved ? "(workspaceSize 40000 30000)" : "(workspaceSize 1000 750)";
    b.library = saved ? kSavedLibrary : kPlainLibrary;
    const std::string extent = saved ? "(extent 12.5 mm 2.54 mm)" : "(extent 12.5 2.54)";
    // Size of the builder's output with only header and library set. The loop stops at the first
    // item that takes this plus body and netlist to targetSize or beyond, so the target is
    // overshot by at most one item. Text the builder adds around the sheet is not counted.
    const std::size_t frame = b.text().size();
    std::string body, netlist;
    for (long long k = 0; frame + body.size() + netlist.size() < targetSize; ++k) {
        // Column k % 70 and row k / 70 % 50, so positions repeat every 3,500 items. For example, k
        // = 75 gives column 5 and row 1, which is (84, 28) in the plain form.
        const long long x = step + (k % 70) * step, y = step + (k / 70 % 50) * step;
        const std::string at = "(pt " + num(x) + " " + num(y) + ")";
        // k % 4 chooses the kind, so each run of four items gives one symbol, one wire, one text
        // with a junction, and one port.
        switch (k % 4) {
            case 0:
                // The four symbols within each run of 16 items share refdes U(k / 16) and take
                // parts 1 + k / 4 % 4. For example, k = 20 places part 2 of U1.
                body += "(symbol (symbolRef \"GATE_1\") (refDesRef \"U" + num(k / 16) + "\") (partNum " +
                        num(1 + k / 4 % 4) + ") " + at + ")\n";
                // One compInst per component, emitted at its first part, so the netlist names each
                // refdes once.
                if (k % 16 == 0) netlist += "(compInst \"U" + num(k / 16) + "\" (compRef \"GATE_1\"))\n";
                break;
            case 1:
                body +=
                    "(wire (line " + at + " (pt " + num(x + step / 2) + " " + num(y) + ") (width 0.25)))\n";
                break;
            case 2:
                body += "(text " + at + " \"Note " + num(k) + "\" " + extent + ")\n(junction " + at + ")\n";
                break;
            default: body += "(port " + at + " (netNameRef \"N" + num(k) + "\"))\n"; break;
        }
    }
    b.netlist = netlist;
    b.sheet(body);
    return b.bytes();
}

void BM_ReadAscii(benchmark::State& state, bool saved) {
    // Built once, outside the timed loop, so only reading is measured. range(0) is the target size
    // given by Arg.
    const std::vector<std::uint8_t> file = syntheticFile(static_cast<std::size_t>(state.range(0)), saved);
    std::size_t primitives = 0;
    for (auto _ : state) {
        const auto pages = pcad::readAscii(file.data(), file.size());
        // Reset each pass so the counter reports one read's count rather than a running sum.
        primitives = 0;
        for (const auto& p : pages) primitives += p.lines.size() + p.circles.size() + p.texts.size();
        benchmark::DoNotOptimize(primitives);
    }
    // Iterations times file size lets the library report throughput in bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
    state.counters["primitives"] = static_cast<double>(primitives);
}

std::vector<std::uint8_t> sampleFile(const char* name) {
    // An absent or unreadable file leaves the stream failed, which yields an empty vector; the
    // caller treats empty as missing.
    std::ifstream in(std::filesystem::path(KG_TESTDATA) / "pcad-ascii" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A real file from memory, opened as the loader takes it (detection, parse, read and index) or
// only parsed.
void sample(benchmark::State& state, const char* name, bool parseOnly) {
    const std::vector<std::uint8_t> file = sampleFile(name);
    // An empty sample would also be reported here as missing.
    if (file.empty()) {
        state.SkipWithError("sample file missing");
        return;
    }
    for (auto _ : state) {
        // The parseOnly path builds only the tree, so comparing the two runs separates parsing
        // from the rest of loading.
        if (parseOnly) {
            pcad::SExprParser parser(file.data(), file.size());
            const auto tree = parser.parseAll();
            benchmark::DoNotOptimize(&tree);
        } else {
            const auto pages = pcad::parse(file.data(), file.size());
            benchmark::DoNotOptimize(pages.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

void BM_OpenSample(benchmark::State& state, const char* name) { sample(state, name, false); }
void BM_ParseSample(benchmark::State& state, const char* name) { sample(state, name, true); }

// 4 MiB of one short list over and over: "()" empty lists, "(a) " a list holding an atom.
std::vector<std::uint8_t> listDense(const std::string& unit) {
    std::string s;
    while (s.size() + unit.size() <= (4u << 20)) s += unit;
    return {s.begin(), s.end()};
}

// peak_heap.h is included in this file, so every allocation here also pays for its usable-size
// bookkeeping.
void BM_ParseListDense(benchmark::State& state, const char* unit) {
    const std::vector<std::uint8_t> text = listDense(unit);
    for (auto _ : state) {
        pcad::SExprParser parser(text.data(), text.size());
        const auto tree = parser.parseAll();
        benchmark::DoNotOptimize(&tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

// The most heap that one parse holds at once, as a multiple of the text's size.
void BM_ParsePeakHeap(benchmark::State& state, const char* unit) {
    const std::vector<std::uint8_t> text = listDense(unit);
    std::size_t peak = 0;
    for (auto _ : state) {
        // Runs once, since registration sets Iterations(1). The counters below keep the last pass.
        peak = kgbench::peakHeapOf([&] {
            pcad::SExprParser parser(text.data(), text.size());
            const auto tree = parser.parseAll();
            benchmark::DoNotOptimize(&tree);
        });
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    // A ratio of heap to input. For example, a 41.9 MB peak over the 4,194,304-byte text reads as
    // 10.
    state.counters["peak_per_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpenSample, a600_8mb_2008, "a600_8mb_2008.sch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSample, pcad_feature_test, "pcad_feature_test.sch")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseSample, a600_8mb_2008, "a600_8mb_2008.sch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseListDense, EmptyLists, "()")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseListDense, ListsOfAnAtom, "(a) ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParsePeakHeap, EmptyLists, "()")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ParsePeakHeap, ListsOfAnAtom, "(a) ")->Unit(benchmark::kMillisecond)->Iterations(1);
// 1 << 20 and 4 << 20 are the 1 MiB and 4 MiB targets that reach state.range(0).
BENCHMARK_CAPTURE(BM_ReadAscii, Plain, false)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAscii, Saved, true)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
