// UTF-8 to code points: one loop over the input, one sequence at a time,
// where a run of plain ASCII bytes is widened up to sixteen at once.

#include <cstddef>
#include <cstring>

#include "ustring/utf_codec.h"

namespace ustring_codec {

namespace {

constexpr std::ptrdiff_t kBlock = 16;
constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t load_le64(const unsigned char* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// The number of plain ASCII bytes (0x01 to 0x7F) at the start of the 16
// bytes at p, from 0 to 16. A byte from 0x80 up shows its top bit; a zero
// byte shows it once 1 is subtracted from every byte (the borrow it passes
// on only marks bytes after it, so the first mark is exact).
uint32_t leading_ascii(const unsigned char* p) {
    const uint64_t lo = load_le64(p);
    const uint64_t lo_marks = ((lo - kLowBits) | lo) & kHighBits;
    if (lo_marks != 0) return static_cast<uint32_t>(__builtin_ctzll(lo_marks)) / 8;
    const uint64_t hi = load_le64(p + 8);
    const uint64_t hi_marks = ((hi - kLowBits) | hi) & kHighBits;
    if (hi_marks != 0) return 8 + static_cast<uint32_t>(__builtin_ctzll(hi_marks)) / 8;
    return 16;
}

void widen_ascii_block(const unsigned char* p, uint32_t* out) {
    unsigned char block[kBlock];  // a local copy lets the compiler vectorise
    std::memcpy(block, p, sizeof block);
    for (std::ptrdiff_t i = 0; i < kBlock; ++i) out[i] = block[i];
}

// Decodes the sequence whose lead byte, from 0x80 up, is at p into *out
// and returns its length in bytes. Four bytes from p on must be readable;
// those past the sequence are not looked at.
inline uint32_t decode_sequence(const unsigned char* p, uint32_t* out) {
    const uint32_t lead = p[0];
    if (lead < 0xC0) {  // a continuation byte where a sequence should start
        *out = kReplacement;
        return 1;
    }
    if (lead < 0xE0) {
        *out = ((lead & 0x1F) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if (lead < 0xF0) {
        *out = ((lead & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return 3;
    }
    if (lead < 0xF8) {
        *out = ((lead & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
               (p[3] & 0x3Fu);
        return 4;
    }
    *out = kReplacement;
    return 1;
}

// One step at p: a run of up to 16 plain ASCII bytes, or one sequence.
// Moves p and out past what it decoded and returns false, having decoded
// nothing, at a zero byte. Sixteen bytes from p on must be readable. With
// kWholeBlock the run's 16 slots are written whatever its length (faster,
// and the slots after the run are written again by what follows it);
// without it exactly the run's slots.
template <bool kWholeBlock>
inline bool decode_step(const unsigned char*& p, uint32_t*& out) {
    if (*p < 0x80) {
        const uint32_t run = leading_ascii(p);
        if (run == 0) return false;
        if (kWholeBlock) {
            widen_ascii_block(p, out);
        } else {
            for (uint32_t i = 0; i < run; ++i) out[i] = p[i];
        }
        p += run;
        out += run;
        return true;
    }
    p += decode_sequence(p, out);
    ++out;
    return true;
}

}  // namespace

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    const unsigned char* p = first;
    // While a block remains, every read stays inside the input, and the
    // block's 16 slots lie inside the room for its 16 bytes.
    while (last - p >= kBlock) {
        if (!decode_step<true>(p, out)) return out;
    }
    // The last bytes take the same steps in a zero-padded copy, so that no
    // read passes the input: a run of ASCII stops at the padding, and a
    // sequence that reaches into it was cut short by the end of the input.
    unsigned char tail[2 * kBlock] = {};
    const std::ptrdiff_t left = last - p;
    if (left > 0) std::memcpy(tail, p, static_cast<std::size_t>(left));
    const unsigned char* q = tail;
    const unsigned char* const tail_end = tail + left;
    while (q < tail_end) {
        if (!decode_step<false>(q, out)) break;
        if (q > tail_end) {
            out[-1] = kReplacement;
            break;
        }
    }
    return out;
}

}  // namespace ustring_codec
