#pragma once

// The search for the zero unit that ends UTF-16 text, shared by the UTF-16
// vector kernels. Each level's file instantiates it with a Scan of its own:
//   Block                 the vector type, one block of units;
//   kBytesPerBit          1 when zero_bits gives a bit per byte, 2 per unit;
//   zero_bits(Block)      the bits of the zero units of a block;
//   load_block(units)     a block from any address;
//   count_rest(units, n)  count_utf16_units of the last n units, fewer than
//                         a block.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <cstdint>

#include "ustring/internal/codec/levels.h"

namespace ustring_codec {
namespace {

template <typename Scan>
constexpr uint32_t kScanBlockBytes = sizeof(typename Scan::Block);

// The unit of the lowest bit set in zero bits (not 0).
template <typename Scan>
uint32_t first_zero_unit(uint32_t zero_bits) {
    return static_cast<uint32_t>(__builtin_ctz(zero_bits)) * Scan::kBytesPerBit / 2;
}

// The text has no count: it ends at its zero unit, and nothing past that
// unit's page may be read. Aligned blocks never cross a page (a page is a
// multiple of the block's size), so each block read holds at least one unit
// before the zero or the zero itself, and lies on a page the text reaches.
// The first block also holds bytes before the text, on the same page; their
// lanes are shifted out. Outside the text, these reads see bytes of other
// objects, which is why the address checker is off here.
template <typename Scan>
__attribute__((no_sanitize_address)) uint32_t count_to_zero(const char16_t* units) {
    using Block = typename Scan::Block;
    constexpr uint32_t kBytes = kScanBlockBytes<Scan>;
    const auto address = reinterpret_cast<uintptr_t>(units);
    if (address % 2 != 0) return scalar::count_utf16_units(units, UINT32_MAX);
    const auto* block = reinterpret_cast<const Block*>(address & ~uintptr_t(kBytes - 1));
    const unsigned skipped_bytes = address & (kBytes - 1);
    const uint32_t first = Scan::zero_bits(*block) >> (skipped_bytes / Scan::kBytesPerBit);
    if (first != 0) return first_zero_unit<Scan>(first);
    // The count stops at UINT32_MAX, as the scalar count does.
    uint64_t counted = (kBytes - skipped_bytes) / 2;
    for (++block; counted < UINT32_MAX; ++block, counted += kBytes / 2) {
        const uint32_t zeros = Scan::zero_bits(*block);
        if (zeros != 0) {
            const uint64_t count = counted + first_zero_unit<Scan>(zeros);
            return count < UINT32_MAX ? static_cast<uint32_t>(count) : UINT32_MAX;
        }
    }
    return UINT32_MAX;
}

// In a decoding that stops at the text's zero unit: true when the block of
// `units` read at p holds it, with `last` moved to it and last_is_zero_unit
// set, so that the text ends there.
template <bool kStopAtZero, typename Scan>
bool ends_in_block(typename Scan::Block units, const char16_t* p, const char16_t*& last,
                   bool& last_is_zero_unit) {
    if (!kStopAtZero) return false;
    const uint32_t zeros = Scan::zero_bits(units);
    if (zeros == 0) return false;
    last = p + first_zero_unit<Scan>(zeros);
    last_is_zero_unit = true;
    return true;
}

// The end of a decoding that stops at the text's zero unit, once the blocks
// are done: `last` when a block found the zero unit there (then
// last_is_zero_unit is set), otherwise the first zero unit among the fewer
// than a block's units [p, last), or last. Sets *stop to it. Does nothing
// for a decoding that does not stop at a zero unit.
template <bool kStopAtZero, typename Scan>
void end_at_zero_unit(const char16_t* p, const char16_t*& last, bool& last_is_zero_unit,
                      const char16_t** stop) {
    if (!kStopAtZero) return;
    if (!last_is_zero_unit) {
        const uint32_t left = static_cast<uint32_t>(last - p);
        const uint32_t before_zero = Scan::count_rest(p, left);
        last_is_zero_unit = before_zero != left;
        last = p + before_zero;
    }
    *stop = last;
}

// count_utf16_units, a block at a time.
template <typename Scan>
uint32_t count_units_by_blocks(const char16_t* units, uint32_t limit) {
    constexpr uint32_t kBlockUnits = kScanBlockBytes<Scan> / 2;
    if (limit == UINT32_MAX) return count_to_zero<Scan>(units);
    uint32_t u = 0;
    // Four blocks a test while no zero unit shows, so that the loop's one
    // branch is taken once per four blocks; the block loop below then finds
    // the zero unit in the four blocks that hold it.
    constexpr uint32_t kGroupUnits = 4 * kBlockUnits;
    for (; limit - u >= kGroupUnits; u += kGroupUnits) {
        const char16_t* group = units + u;
        const uint32_t zeros = Scan::zero_bits(Scan::load_block(group)) |
                               Scan::zero_bits(Scan::load_block(group + kBlockUnits)) |
                               Scan::zero_bits(Scan::load_block(group + 2 * kBlockUnits)) |
                               Scan::zero_bits(Scan::load_block(group + 3 * kBlockUnits));
        if (zeros != 0) break;
    }
    for (; limit - u >= kBlockUnits; u += kBlockUnits) {
        const uint32_t zeros = Scan::zero_bits(Scan::load_block(units + u));
        if (zeros != 0) return u + first_zero_unit<Scan>(zeros);
    }
    return u + Scan::count_rest(units + u, limit - u);
}

}  // namespace
}  // namespace ustring_codec
