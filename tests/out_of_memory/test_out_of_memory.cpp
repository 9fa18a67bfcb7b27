// Running out of memory while a file opens or a page is read: every allocation of an open is made
// to fail in turn, through this program's own operator new. The viewer core says so in its own
// words, or the failure was absorbed where the library may do without (a sort's spare buffer) and
// the file reads as it would have; either way nothing the open allocated stays behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "schematic/viewer_core.h"
#include "support/compound_file_writer.h"
#include "support/pcad_ascii_builder.h"
#include "support/sbk_builder.h"
#include "support/schdoc_builder.h"

namespace {

// Counted down by the allocations made while armed; the one made at zero fails.
long gAllocationsBeforeFailure = -1;  // negative: none fails
bool gArmed = false;
bool gFailed = false;
long gLiveBlocks = 0;

// Only the viewer core's own calls are armed, not what the test does with their results.
struct Armed {
    Armed() { gArmed = true; }
    ~Armed() { gArmed = false; }
};

}  // namespace

void* operator new(std::size_t size) {
    if (gArmed && gAllocationsBeforeFailure == 0) {
        gAllocationsBeforeFailure = -1;
        gFailed = true;
        throw std::bad_alloc();
    }
    if (gArmed && gAllocationsBeforeFailure > 0) --gAllocationsBeforeFailure;
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++gLiveBlocks;
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    --gLiveBlocks;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

using kgtest::TempFile;
using schematic::ViewerCore;

// What the viewer shows of the file: its status on every page.
std::string openAndRead(const std::string& path) {
    std::optional<ViewerCore> core;
    {
        Armed armed;
        core.emplace(path);
    }
    std::string shown = core->statusText();
    for (std::size_t page = 1; page < core->pageCount(); ++page) {
        {
            Armed armed;
            core->selectPage(page);
        }
        shown += "\n" + core->statusText();
    }
    return shown;
}

void expectEveryFailureSaid(const std::string& path) {
    const std::string whole = openAndRead(path);  // also makes what the readers keep for good
    int said = 0;
    for (long n = 0;; ++n) {
        const long live = gLiveBlocks;
        gFailed = false;
        gAllocationsBeforeFailure = n;
        std::string shown;
        char message[64] = "";
        try {
            shown = openAndRead(path);
        } catch (const std::exception& e) {
            std::strncpy(message, e.what(), sizeof message - 1);
        }
        gAllocationsBeforeFailure = -1;
        if (!gFailed) break;  // every allocation of the open has failed once
        if (message[0] != '\0') {
            EXPECT_STREQ(message, "Not enough memory to open this file") << "allocation " << n;
            ++said;
        } else {
            EXPECT_EQ(shown, whole) << "allocation " << n;
        }
        shown.clear();
        shown.shrink_to_fit();
        EXPECT_EQ(gLiveBlocks, live) << "allocation " << n;
    }
    EXPECT_GT(said, 0);
}

TEST(OutOfMemory, PcadAsciiFile) {
    kgtest::PcadAsciiBuilder b("mm");
    b.library =
        "(textStyleDef \"S\" (font (fontType Stroke) (fontHeight 2)))"
        "(symbolDef \"R\" (line (pt 0 0) (pt 5 0)) (attr \"RefDes\" \"\" (pt 0 2) (isVisible True)))";
    b.netlist = "(compInst \"R1\" (compRef \"R\"))";
    b.sheet("(symbol (symbolRef \"R\") (refDesRef \"R1\") (pt 10 10)) (wire (line (pt 0 0) (pt 9 0)))");
    b.sheet("(text (pt 1 1) \"\xC0 note\" (textStyleRef \"S\")) (junction (pt 2 2))");
    TempFile f(b.bytes(), ".sch");
    expectEveryFailureSaid(f.path());
}

TEST(OutOfMemory, SchDocFile) {
    kgtest::SchDocBuilder b;
    b.add("|RECORD=1|CURRENTPARTID=1");
    b.add("|RECORD=27|LOCATIONCOUNT=2|X1=0|Y1=0|X2=10|Y2=0");
    b.add("|RECORD=17|STYLE=2|TEXT=GND|LOCATION.X=5|LOCATION.Y=5");
    b.add("|RECORD=4|TEXT=note|LOCATION.X=5|LOCATION.Y=5");
    TempFile f(b.image().bytes, ".SchDoc");
    expectEveryFailureSaid(f.path());
}

// The second page is read when it is selected.
TEST(OutOfMemory, SbkPages) {
    kgtest::SbkFileBuilder b;
    b.addCell("SYM", kgtest::CellBuilder().geometry(0x80, 8, {0, 0, 100, 0}).text(3, 80, 10, "IN").bytes());
    for (int i = 0; i < 2; ++i) {
        kgtest::CircuitBuilder c;
        c.instance("SYM", 1000, 2000, 0);
        c.text(15, 0, 0, "IC1");
        c.wire(5, {{0, 0}, {3000 * (i + 1), 0}});
        b.addPage(c.bytes());
    }
    TempFile f(b.bytes(), ".sbk");
    expectEveryFailureSaid(f.path());
}

}  // namespace
