#pragma once

// The block loop of the strict UTF-8 check, for each level's file to
// instantiate with its block type and operations. A block is classified by
// three table look-ups on the nibbles of each byte and of the byte before
// it: every error of two bytes in a row (a lead without its continuation,
// a continuation without its lead, an overlong form, a surrogate, a value
// above U+10FFFF) sets a bit; a continuation byte that is the third or
// fourth of a sequence is told from one too many by the bytes two and
// three before it. A block with an error hands over to the scalar check,
// which finds where it is; an all-ASCII block is passed at once.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ustring/internal/codec/levels.h"

namespace ustring_codec {
namespace {

// The error bits of two bytes in a row, each set by the three look-ups
// together: the high nibble of the first byte, its low nibble, and the high
// nibble of the second.
namespace utf8_error_bits {
constexpr uint8_t kTooShort = 1 << 0;      // a lead not followed by a continuation
constexpr uint8_t kTooLong = 1 << 1;       // ASCII followed by a continuation
constexpr uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;      // F4 90..BF, or a lead from F5 on
constexpr uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;     // C0 or C1, then a continuation
constexpr uint8_t kTooLarge1000 = 1 << 6;  // a lead from F5 on, then 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr uint8_t kTwoContinuations = 1 << 7;
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

// By the high nibble of the first byte.
constexpr uint8_t kFirstHigh[16] = {kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTwoContinuations,
                                    kTwoContinuations,
                                    kTwoContinuations,
                                    kTwoContinuations,
                                    kTooShort | kOverlong2,
                                    kTooShort,
                                    kTooShort | kOverlong3 | kSurrogate,
                                    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};

// By the low nibble of the first byte.
constexpr uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                   kCarry | kOverlong2,
                                   kCarry,
                                   kCarry,
                                   kCarry | kTooLarge,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000};

// By the high nibble of the second byte.
constexpr uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};
}  // namespace utf8_error_bits

// The error bits of a block of the vector type V, from its bytes and those
// of the block before it. `Ops` gives, beside what first_malformed_utf8_blocks
// needs:
//   V before<n>(V input, V previous)    the bytes moved up by n (1 to 3),
//                                       the last n of `previous` first
//   V look_up(table, V nibbles)         table[nibble] for each byte
//   V high_nibbles(V), low_nibbles(V)
//   V both(V, V), either(V, V), differ(V, V)       and, or, xor
//   V minus(V, V)                       saturating subtraction per byte
//   V splat(uint8_t)
template <typename Ops, typename V>
V utf8_block_errors(V input, V previous) {
    using namespace utf8_error_bits;
    const V prev1 = Ops::template before<1>(input, previous);
    const V pairs = Ops::both(Ops::both(Ops::look_up(kFirstHigh, Ops::high_nibbles(prev1)),
                                        Ops::look_up(kFirstLow, Ops::low_nibbles(prev1))),
                              Ops::look_up(kSecondHigh, Ops::high_nibbles(input)));
    // 0x80 where the byte must be the third (two after a lead from E0 on)
    // or the fourth (three after a lead from F0 on) of a sequence.
    const V third = Ops::minus(Ops::template before<2>(input, previous), Ops::splat(0xE0 - 0x80));
    const V fourth = Ops::minus(Ops::template before<3>(input, previous), Ops::splat(0xF0 - 0x80));
    const V expected = Ops::both(Ops::either(third, fourth), Ops::splat(0x80));
    return Ops::differ(pairs, expected);
}

// The offset of the first ill-formed sequence in [first, last), as
// scalar::first_malformed_utf8 gives it. `Ops` gives, for its vector type
// V of Ops::kBlock bytes, what utf8_block_errors needs and:
//   V load(const unsigned char*)        an unaligned load
//   bool is_ascii(V)                    no byte has its top bit
//   bool any(V)                         a byte is nonzero
//   V zero()
//   V last_bytes_limit()                 0xFF but for the last three bytes:
//                                       0xEF, 0xDF, 0xBF, above which they
//                                       lead a sequence the block cuts
template <typename Ops>
std::size_t first_malformed_utf8_blocks(const unsigned char* first, const unsigned char* last) {
    using V = decltype(Ops::zero());
    constexpr std::size_t kBlock = Ops::kBlock;
    const unsigned char* p = first;
    V previous = Ops::zero();
    V cut = Ops::zero();  // the block before ends inside a sequence
    // Hands over to the scalar check at the start of the sequence that
    // reaches into the block at p: every byte before it has passed.
    auto scalar_from = [&](const unsigned char* block) {
        const unsigned char* start = block;
        while (start > first && block - start < 3 && (start[-1] & 0xC0) == 0x80) --start;
        if (start > first && (start[-1] & 0xC0) != 0x80 && start[-1] >= 0xC0) --start;
        return std::size_t(start - first) + scalar::first_malformed_utf8(start, last);
    };
    while (std::size_t(last - p) >= kBlock) {
        const V input = Ops::load(p);
        if (Ops::is_ascii(input)) {
            if (Ops::any(cut)) return scalar_from(p);
            cut = Ops::zero();
        } else {
            if (Ops::any(utf8_block_errors<Ops>(input, previous))) return scalar_from(p);
            cut = Ops::minus(input, Ops::last_bytes_limit());
        }
        previous = input;
        p += kBlock;
    }
    // The last bytes, followed by zero bytes: ASCII, which shows a sequence
    // the end cuts.
    unsigned char tail[kBlock] = {};
    if (p != last) std::memcpy(tail, p, std::size_t(last - p));  // p may be null when empty
    const V input = Ops::load(tail);
    if (Ops::any(utf8_block_errors<Ops>(input, previous)) || (p == last && Ops::any(cut)))
        return scalar_from(p);
    return std::size_t(last - first);
}

}  // namespace
}  // namespace ustring_codec
