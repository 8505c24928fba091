#pragma once

// What the UTF-8 block decoders of the x86 levels work out from a block's
// byte classes, whatever the block's width: a block of kBits bytes (32 or
// 64), each class a mask with bit k for byte k.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <cstdint>

namespace ustring_codec {
namespace {

// The masks of the first `count` bytes.
inline uint64_t first_bytes(uint32_t count) {
    return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
}

// A two-byte sequence's lead shifted up six bits plus its continuation byte
// is its code point plus these marks: 110 and 10 in their places.
constexpr short kTwoByteShiftedMarks = 0x3080;

struct Utf8BlockClasses {
    uint64_t continuation;  // 10xxxxxx
    uint64_t needed;        // where a lead asks for a continuation byte
    uint64_t past_block;    // bit k: a lead asks for the byte at kBits + k
    uint64_t stop;          // a zero byte or a lead from 0xF8 up
    uint64_t two_byte;      // leads from 0xC0 up (of two bytes when no long_leads)
    uint64_t long_leads;    // leads from 0xE0 up
};

// The classes from the masks of the bytes from 0x80, 0xC0, 0xE0, 0xF0 and
// 0xF8 up and of the zero bytes. `carried` marks the block's first bytes
// that the sequence begun in the block before asks for. A lead from 0xF8
// up is counted as a four-byte one here, which changes nothing: it stops
// the text where it stands.
template <uint32_t kBits>
Utf8BlockClasses classes_of(uint64_t top_bit, uint64_t second, uint64_t third, uint64_t four,
                            uint64_t invalid_leads, uint64_t zeros, uint64_t carried) {
    Utf8BlockClasses c;
    c.continuation = top_bit & ~second;
    c.needed = ((second << 1) | (third << 2) | (four << 3) | carried) & first_bytes(kBits);
    c.past_block = (second >> (kBits - 1)) | (third >> (kBits - 2)) | (four >> (kBits - 3));
    c.stop = zeros | invalid_leads;
    c.two_byte = second;
    c.long_leads = third;
    return c;
}

// True when every byte of the block is where the leads say, and the bytes
// of the next block that its last sequence asks for are continuation bytes
// (`next_continuation`, bit k for byte kBits + k).
inline bool whole_text(const Utf8BlockClasses& c, uint64_t next_continuation) {
    return ((c.needed ^ c.continuation) | c.stop) == 0 &&
           (next_continuation & c.past_block) == c.past_block;
}

// True when the block holds no ASCII byte: no space or punctuation cuts it
// into words, so the blocks after it may be runs of one sequence length.
// Runs are best tried only then: on text where they are rare, the test
// that finds them is mispredicted more often than not.
// From the masks of the continuation bytes and of the leads from 0xC0 up.
template <uint32_t kBits>
bool without_ascii(uint64_t continuation, uint64_t multibyte_leads) {
    return (continuation | multibyte_leads) == first_bytes(kBits);
}
template <uint32_t kBits>
bool without_ascii(const Utf8BlockClasses& c) {
    return without_ascii<kBits>(c.continuation, c.two_byte);
}

// The length of the block's prefix made of whole sequences whose bytes are
// all where the leads say: up to the first byte that breaks the pattern, or
// back to the lead of a sequence that this byte (or the block's end) cuts.
template <uint32_t kBits>
uint32_t provable_prefix(const Utf8BlockClasses& c) {
    const uint64_t broken = (c.needed ^ c.continuation) | c.stop;
    uint32_t end = kBits;
    bool cut = c.past_block != 0;
    if (broken != 0) {
        end = static_cast<uint32_t>(__builtin_ctzll(broken));
        cut = (c.needed >> end) & 1;
    }
    if (!cut) return end;
    const uint64_t earlier_leads = ~c.continuation & first_bytes(end);
    if (earlier_leads == 0) return 0;
    return 63 - static_cast<uint32_t>(__builtin_clzll(earlier_leads));
}

// Blocks of ASCII and two-byte sequences only, as accented Latin, Cyrillic
// or Greek text is made of, are checked by fewer classes, in a loop of
// their own, once a whole block has shown no longer sequence. The masks
// such a check starts from, one bit per byte of a block as wide as Mask:
template <typename Mask>
struct ShortBlockMasks {
    Mask leads;         // from 0xC0 up
    Mask continuation;  // 10xxxxxx
    Mask breaking;      // leads from 0xE0 up, and zero bytes
};

// 1 when a lead in the block's last byte asks for the next block's first
// byte, which the next block then has `carried`.
template <typename Mask>
Mask lead_in_last_byte(const ShortBlockMasks<Mask>& m) {
    return m.leads >> (8 * sizeof(Mask) - 1);
}

// True when the block is whole text of ASCII and two-byte sequences: no
// breaking byte, and every continuation byte is the one right after a lead
// or the one `carried` from the sequence begun in the block before; a lead
// in the last byte asks for a continuation byte first in the next block
// (`next_continuation`, bit 0).
template <typename Mask>
bool whole_short_block(const ShortBlockMasks<Mask>& m, Mask carried, Mask next_continuation) {
    const Mask past_block = lead_in_last_byte(m);
    return (m.breaking | (m.continuation ^ static_cast<Mask>((m.leads << 1) | carried)) |
            (past_block & ~next_continuation)) == 0;
}

// The breaking bytes are the bytes from this one up once one is taken from
// every byte: a zero byte wraps round to 0xFF, and a lead from 0xE0 up
// lands from 0xDF up. One test rather than two.
constexpr unsigned char kBreakingLessOne = 0xDF;

// The block loop's state, where such a loop leaves it.
template <typename Mask>
struct BlockLoopState {
    const unsigned char* p;
    uint32_t* out;
    Mask carried;
    bool in_run;
};

}  // namespace
}  // namespace ustring_codec
