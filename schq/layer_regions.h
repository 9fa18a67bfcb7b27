// The reader's primitive list, filled layer by layer in one pass over the records.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "schq/document.h"

namespace schq {

// Stable order by layer, in place.
void sortByLayer(std::vector<Primitive>& primitives);

// The primitive list divided into one region per layer, each as large as its visible records can
// fill, so that every primitive goes straight to its place in layer order (stably) without a sort
// or a growing list. Primitives beyond a region's room wait aside and are sorted in at the end;
// so do all of a hostile file whose bounds exceed a sane size.
class LayerRegions {
public:
    static constexpr std::size_t kLayers = Labels + 1;
    using Bounds = std::array<std::size_t, kLayers>;

    // `most` primitives per layer at most; no room is reserved when they add up to more than `limit`.
    LayerRegions(const Bounds& most, std::size_t limit, std::vector<Primitive>& out);
    // Moves one record's primitives to their places. Inline: called for every record drawn.
    void place(std::vector<Primitive>& made) {
        for (Primitive& p : made) {
            const std::size_t layer = p.layer;
            if (layer < kLayers && next_[layer] < end_[layer])
                out_[next_[layer]++] = std::move(p);
            else
                overflow_.push_back(std::move(p));
        }
    }
    // Closes the gaps that the regions left and sorts in what waited aside.
    void finish();

private:
    std::vector<Primitive>& out_;
    Bounds start_{};
    Bounds next_{};
    Bounds end_{};
    std::vector<Primitive> overflow_;
};

}  // namespace schq
