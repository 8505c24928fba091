#pragma once

// Words read from bytes, and tests joined under one branch, for the codec
// files of every level.
//
// In an unnamed namespace: each level's file is compiled with its own
// target options, and a shared out-of-line copy could hand one level's
// instructions to another level's caller.

#include <cstdint>

namespace ustring_codec {
namespace {

constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Spelt out byte by byte, which compilers make one load on a little-endian
// processor at -O2 as well (a loop over the bytes stays a loop there).
inline uint64_t load_le64(const unsigned char* p) {
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
           uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 |
           uint64_t(p[7]) << 56;
}

inline uint32_t load_le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Both tests passed, asked with one branch: && would make it two, which
// costs more than the second test where both mostly pass.
inline bool both(bool first, bool second) { return (int(first) & int(second)) != 0; }

}  // namespace
}  // namespace ustring_codec
