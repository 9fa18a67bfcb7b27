// The reader's primitive list by layer: regions reserved from the records' bounds, and a stable
// sort for what does not fit.
#include "schq/layer_regions.h"

#include <cstdint>
#include <iterator>
#include <utility>

namespace schq {

// Each primitive is swapped straight to its place, so the list is neither merged nor copied.
void sortByLayer(std::vector<Primitive>& primitives) {
    std::size_t starts[256] = {};
    for (const Primitive& p : primitives) ++starts[p.layer];
    std::size_t next = 0;
    for (std::size_t& start : starts) next += std::exchange(start, next);
    std::vector<std::uint32_t> place(primitives.size());
    for (std::size_t i = 0; i < primitives.size(); ++i)
        place[i] = static_cast<std::uint32_t>(starts[primitives[i].layer]++);
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        while (place[i] != i) {
            const std::uint32_t j = place[i];
            std::swap(primitives[i], primitives[j]);
            std::swap(place[i], place[j]);
        }
    }
}

LayerRegions::LayerRegions(const Bounds& most, std::size_t limit, std::vector<Primitive>& out) : out_(out) {
    std::size_t total = 0;
    for (std::size_t layer = 0; layer < kLayers; ++layer) {
        start_[layer] = next_[layer] = total;
        total += most[layer];
        end_[layer] = total;
    }
    if (total > limit) end_ = {};
    out_.resize(end_.back());
}

void LayerRegions::finish() {
    std::size_t filled = 0;
    for (std::size_t layer = 0; layer < kLayers; ++layer)
        for (std::size_t k = start_[layer]; k < next_[layer]; ++k)
            if (filled++ != k) out_[filled - 1] = std::move(out_[k]);
    out_.resize(filled);
    if (overflow_.empty()) return;
    out_.insert(out_.end(), std::make_move_iterator(overflow_.begin()),
                std::make_move_iterator(overflow_.end()));
    sortByLayer(out_);
}

}  // namespace schq
