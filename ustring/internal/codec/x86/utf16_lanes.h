#pragma once

// Bit-mask rules shared by the UTF-16 vector kernels: one bit per lane of a
// block, lane 0 the lowest bit.
//
// Every function here is static: each level's file is compiled with its own
// target options, and a shared out-of-line copy could hand one level's
// instructions to another level's caller.

#include <cstdint>

namespace ustring_codec {
namespace utf16_lanes {

// The lanes holding the second unit of a pair, given the lanes holding a
// high surrogate, in a block whose lane 0 starts a code point. A high
// surrogate takes the next unit whatever it is, so in a run of high
// surrogates every other one starts a pair: the partners are the lanes at an
// odd distance from the start of their run, up to one past its end. The
// additions carry across each run that starts on an odd lane, which turns
// the fixed even/odd pattern round for it.
static inline uint32_t partner_lanes(uint32_t high) {
    constexpr uint32_t kEven = 0x55555555u;
    const uint32_t follows_high = high << 1;
    const uint32_t odd_run_starts = high & ~kEven & ~follows_high;
    const uint32_t runs_from_even = odd_run_starts + high;
    return (kEven ^ (runs_from_even << 1)) & follows_high;
}

// The lanes of `count` lanes from lane 0.
static inline uint32_t first_lanes(unsigned count) { return count >= 32 ? ~0u : (1u << count) - 1; }

// How a block of units with surrogates is taken when blocks advance by
// `step` units, one fewer than the block holds, so that the last lane is
// read only as the partner of a pair in the lane before it.
struct MixedBlockPlan {
    uint32_t kept;   // the lanes that give a code point
    uint32_t taken;  // 1 when the next block's first unit is a partner
};

// The plan of a block with high surrogates at `high`, whose lane 0 is the
// partner of the pair that ended the block before when `taken` is 1 (it is
// 0 or 1); then lane 1 starts a code point.
static inline MixedBlockPlan plan_mixed_block(uint32_t high, uint32_t taken, unsigned step) {
    const uint32_t lanes = first_lanes(step);
    const uint32_t last_lane = 1u << (step - 1);
    if ((high & taken) != 0) {
        // A taken high surrogate (a high one takes any unit as partner)
        // turns round which of the high surrogates after it start a pair.
        const uint32_t kept = ~(partner_lanes(high & ~1u) | 1u) & lanes;
        return {kept, (high & kept & last_lane) != 0};
    }
    // Otherwise taking lane 0 changes nothing else, so the next carry does
    // not wait for this one: from block to block, only lane 0 does.
    const uint32_t kept = ~partner_lanes(high) & lanes;
    return {kept & ~taken, (high & kept & last_lane) != 0};
}

// How a block of `lanes` units (at most 32) is taken: the lanes that start
// a pair, the lanes that give a code point (every lane but the partners),
// and the units used. A pair that would start in the last lane has its
// partner in the next block: that lane is left for the next block.
struct BlockPlan {
    uint32_t pair_starts;
    uint32_t kept;
    unsigned used;
};

static inline BlockPlan plan_block(uint32_t high, unsigned lanes) {
    const uint32_t all = first_lanes(lanes);
    const uint32_t partners = partner_lanes(high) & all;
    uint32_t starts = high & ~partners;
    const uint32_t last_lane = 1u << (lanes - 1);
    if (starts & last_lane) {
        starts &= ~last_lane;
        return {starts, all & ~partners & ~last_lane, lanes - 1};
    }
    return {starts, all & ~partners, lanes};
}

}  // namespace utf16_lanes
}  // namespace ustring_codec
