#pragma once

// The block loop of the UTF-8 vector decoders, for each level's file to
// instantiate with its block width and block-taking function.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <cstddef>
#include <cstdint>

#include "ustring/internal/codec/levels.h"

namespace ustring_codec {
namespace {

// Decodes [first, last) into `out` as decode_utf8 does. While a block of
// kBlock bytes remains, take_block(p, out) decodes it and returns true, or
// returns false, moving nothing, when it cannot; the scalar steps then take
// over for a while. Each block must write no more code points than it takes
// bytes, so the slots stay inside the scalar decoder's room.
template <std::ptrdiff_t kBlock, typename TakeBlock>
uint32_t* decode_utf8_blocks(const unsigned char* first, const unsigned char* last, uint32_t* out,
                             TakeBlock take_block) {
    constexpr std::ptrdiff_t kHandOver = 64;  // bytes left to the scalar steps after a failed block
    constexpr std::ptrdiff_t kMostHandOver = 1024;
    const unsigned char* p = first;
    std::ptrdiff_t hand_over = kHandOver;
    while (last - p >= kBlock) {
        if (take_block(p, out)) {
            hand_over = kHandOver;
            continue;
        }
        // Text the blocks cannot take tends to go on a while: the scalar
        // steps take the next bytes, twice as many after each failed test,
        // so that text where the test fails as often as not pays little
        // for it (a branch that cannot be foreseen costs more than it saves).
        const unsigned char* until = last - p > hand_over + 15 ? p + hand_over : last - 15;
        if (!scalar::decode_utf8_steps(p, until, out)) return out;
        if (hand_over < kMostHandOver) hand_over *= 2;
    }
    return scalar::decode_utf8(p, last, out);
}

}  // namespace
}  // namespace ustring_codec
