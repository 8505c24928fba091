#pragma once

// utf16_length for the UTF-16 vector kernels that count pairs in per-lane
// counters. Each level's file instantiates it with a Count of its own:
//   Block                          the vector type, 32-bit lanes;
//   add_pairs(counts, points)      counts plus one in each lane whose code
//                                  point (a block's worth at `points`)
//                                  needs a pair;
//   store_counts(lanes, counts)    the counters to aligned memory.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <cstddef>
#include <cstdint>

#include "ustring/internal/codec/levels.h"

namespace ustring_codec {
namespace {

template <typename Count>
uint64_t utf16_length_by_lane_counts(const uint32_t* first, const uint32_t* last) {
    using Block = typename Count::Block;
    constexpr std::ptrdiff_t kLanes = sizeof(Block) / sizeof(uint32_t);
    constexpr std::ptrdiff_t kStep = 2 * kLanes;  // two blocks per step
    // Per-lane counts of pairs, taken into the total before they could
    // overflow.
    constexpr std::ptrdiff_t kStepsPerRound = 1 << 20;
    const uint32_t* p = first;
    uint64_t pairs = 0;
    while (last - p >= kStep) {
        const std::ptrdiff_t steps = (last - p) / kStep;
        const uint32_t* round_end = p + kStep * (steps < kStepsPerRound ? steps : kStepsPerRound);
        Block counts{};
        for (; p != round_end; p += kStep) {
            counts = Count::add_pairs(counts, p);
            counts = Count::add_pairs(counts, p + kLanes);
        }
        alignas(sizeof(Block)) uint32_t lanes[kLanes];
        Count::store_counts(lanes, counts);
        for (uint32_t lane : lanes) pairs += lane;
    }
    return static_cast<uint64_t>(p - first) + pairs + scalar::utf16_length(p, last);
}

}  // namespace
}  // namespace ustring_codec
