// Heap accounting for the peak-memory benchmarks: every allocation of the one program that
// includes this goes through the operator new below, counted in the block sizes that malloc
// really hands out. Include it from a single file of a program.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kgbench {

inline std::size_t gLiveBytes = 0;
inline std::size_t gPeakBytes = 0;

// The most heap that `work` holds at once, over what was live before it.
template <class Work>
std::size_t peakHeapOf(Work work) {
    const std::size_t before = gLiveBytes;
    gPeakBytes = before;
    work();
    return gPeakBytes - before;
}

}  // namespace kgbench

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    kgbench::gLiveBytes += malloc_usable_size(p);
    kgbench::gPeakBytes = std::max(kgbench::gPeakBytes, kgbench::gLiveBytes);
    return p;
}
void operator delete(void* p) noexcept {
    if (p) kgbench::gLiveBytes -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
