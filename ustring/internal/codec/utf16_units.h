#pragma once

// Single UTF-16 units, for the codec files of every level: a unit's bytes
// swapped, a unit in host order, and the high-surrogate test.
//
// In an unnamed namespace: each level's file is compiled with its own
// target options, and a shared out-of-line copy could hand one level's
// instructions to another level's caller.

#include <cstdint>

namespace ustring_codec {
namespace {

inline char16_t swap_bytes(char16_t unit) {
    return static_cast<char16_t>(((unit & 0xFF) << 8) | ((unit >> 8) & 0xFF));
}

// A unit read in the given byte order, as the host holds it.
template <bool kBigEndian>
char16_t in_host_order(char16_t unit) {
    return kBigEndian ? swap_bytes(unit) : unit;
}

inline bool is_high_surrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace
}  // namespace ustring_codec
