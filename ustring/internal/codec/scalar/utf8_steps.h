#pragma once

// The scalar UTF-8 decoder's steps, for the scalar level and for the x86
// levels, which decode some runs their own way (x86/utf8_runs_128.h): one
// loop over the input, one sequence at a time, where a run of plain ASCII
// bytes is widened up to sixteen at once and a run of sequences of one
// length is decoded at once by the `take_run` given.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ustring/internal/codec/codec.h"
#include "ustring/internal/codec/words.h"

namespace ustring_codec {
namespace {

constexpr std::ptrdiff_t kStepBlock = 16;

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
    unsigned char block[kStepBlock];  // a local copy lets the compiler vectorise
    std::memcpy(block, p, sizeof block);
    for (std::ptrdiff_t i = 0; i < kStepBlock; ++i) out[i] = block[i];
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
        *out =
            ((lead & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        return 4;
    }
    *out = kReplacement;
    return 1;
}

// The bytes decode_sequence takes for a lead from 0x80 up.
inline std::ptrdiff_t sequence_bytes(uint32_t lead) {
    if (lead < 0xC0 || lead >= 0xF8) return 1;
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The top bits of a lead and its continuation bytes, for runs of sequences
// of one length: eight bytes as a number, byte k in bits 8k to 8k + 7.
constexpr uint64_t kTwoByteMarks = 0xC0E0C0E0C0E0C0E0ull;  // leads 110xxxxx
constexpr uint64_t kTwoBytes = 0x80C080C080C080C0ull;
constexpr uint64_t kThreeByteMarks = 0x0000C0C0F0C0C0F0ull;  // leads 1110xxxx, two at a time
constexpr uint64_t kThreeBytes = 0x00008080E08080E0ull;
constexpr uint64_t kFourByteMarks = 0xC0C0C0F8C0C0C0F8ull;  // leads 11110xxx
constexpr uint64_t kFourBytes = 0x808080F0808080F0ull;

// The code points of four two-byte sequences in v, worked out side by side
// in 16-bit lanes (a lead's five bits above its continuation's six) and
// then widened.
inline void store_two_byte_values(uint64_t v, uint32_t* out) {
    const uint64_t lanes = ((v & 0x001F001F001F001Full) << 6) | ((v >> 8) & 0x003F003F003F003Full);
    out[0] = static_cast<uint32_t>(lanes & 0xFFFF);
    out[1] = static_cast<uint32_t>((lanes >> 16) & 0xFFFF);
    out[2] = static_cast<uint32_t>((lanes >> 32) & 0xFFFF);
    out[3] = static_cast<uint32_t>(lanes >> 48);
}

// The code points of the two three-byte sequences in the low six bytes of
// v: each is moved into a 32-bit lane of its own, and then both are worked
// out side by side.
inline void store_three_byte_values(uint64_t v, uint32_t* out) {
    const uint64_t spread = (v & 0xFFFFFFull) | ((v & 0xFFFFFF000000ull) << 8);
    const uint64_t lanes = ((spread & 0x0000000F0000000Full) << 12) |
                           ((spread >> 2) & 0x00000FC000000FC0ull) |
                           ((spread >> 16) & 0x0000003F0000003Full);
    out[0] = static_cast<uint32_t>(lanes);
    out[1] = static_cast<uint32_t>(lanes >> 32);
}

// The code points of two four-byte sequences in v, worked out side by side
// in 32-bit lanes: no bit moves out of its own sequence's lane.
inline void store_four_byte_values(uint64_t v, uint32_t* out) {
    const uint64_t lanes =
        ((v & 0x0000000700000007ull) << 18) | ((v & 0x00003F0000003F00ull) << 4) |
        ((v >> 10) & 0x00000FC000000FC0ull) | ((v >> 24) & 0x0000003F0000003Full);
    out[0] = static_cast<uint32_t>(lanes);
    out[1] = static_cast<uint32_t>(lanes >> 32);
}

// Sequences taken one by one after a run test fails.
constexpr uint32_t kStepsAfterFailedRun = 8;

// Runs of sequences of one length, as whole words of CJK or emoji and
// whole lines of Cyrillic or Greek hold them: when the bytes at p are eight
// two-byte, four three-byte or four four-byte sequences in a row, every lead
// and continuation byte where it belongs, they are decoded together and
// give exactly what decode_sequence gives one by one. Moves p and out past
// them and returns true; false, changing nothing, for anything else.
// The byte at p is 0xC0 or more, and sixteen bytes from p on are readable.
inline bool decode_run(const unsigned char*& p, uint32_t*& out) {
    const uint32_t lead = *p;
    const uint64_t a = load_le64(p);
    if (lead < 0xE0) {
        const uint64_t b = load_le64(p + 8);
        if (((a & kTwoByteMarks) != kTwoBytes) | ((b & kTwoByteMarks) != kTwoBytes)) return false;
        store_two_byte_values(a, out);
        store_two_byte_values(b, out + 4);
        p += 16;
        out += 8;
        return true;
    }
    if (lead < 0xF0) {
        const uint64_t b = load_le64(p + 6);
        if (((a & kThreeByteMarks) != kThreeBytes) | ((b & kThreeByteMarks) != kThreeBytes)) {
            return false;
        }
        store_three_byte_values(a, out);
        store_three_byte_values(b, out + 2);
        p += 12;
        out += 4;
        return true;
    }
    const uint64_t b = load_le64(p + 8);
    if (((a & kFourByteMarks) != kFourBytes) | ((b & kFourByteMarks) != kFourBytes)) return false;
    store_four_byte_values(a, out);
    store_four_byte_values(b, out + 2);
    p += 16;
    out += 4;
    return true;
}

// decode_run as a type of its own, so that the steps' loop is made for it
// and calls it inline (through a function pointer, -O2 builds call it).
struct ScalarRuns {
    bool operator()(const unsigned char*& p, uint32_t*& out) const { return decode_run(p, out); }
};

// One step at p: a run of up to 16 plain ASCII bytes, or one sequence.
// Moves p and out past what it decoded and returns false, having decoded
// nothing, at a zero byte. Sixteen bytes from p on must be readable. The
// run's 16 slots are written whatever its length: that is faster, and the
// slots after the run are written again by what follows it.
inline bool decode_step(const unsigned char*& p, uint32_t*& out) {
    if (*p < 0x80) {
        const uint32_t run = leading_ascii(p);
        if (run == 0) return false;
        widen_ascii_block(p, out);
        p += run;
        out += run;
        return true;
    }
    p += decode_sequence(p, out);
    ++out;
    return true;
}

// The scalar decoder's steps, also for a vector kernel to hand over what
// its blocks cannot take: decodes sequences (and runs of them, by
// `take_run(p, out)`, which has decode_run's contract) from p on while
// p < until, moving p and out past them, with exactly decode_utf8's result.
// Returns false, at p, on a zero byte where a sequence starts (the end of
// the text). Sixteen bytes from every p < until on are read: until + 15
// must not pass the input's end. Writes stay inside decode_utf8's room.
template <typename TakeRun>
bool decode_utf8_steps_with(const unsigned char*& position, const unsigned char* until,
                            uint32_t*& written, TakeRun take_run) {
    const unsigned char* p = position;  // kept in registers in the loop
    uint32_t* out = written;
    // Every read stays inside the input, and a block's 16 slots lie inside
    // the room for its 16 bytes. After a failed run test, the next few
    // sequences go one by one, so that text whose sequence lengths keep
    // changing pays for few tests.
    uint32_t single_steps = 0;
    while (p < until) {
        if (*p >= 0xC0) {
            if (single_steps == 0) {
                if (take_run(p, out)) continue;
                single_steps = kStepsAfterFailedRun;
            } else {
                --single_steps;
            }
        }
        if (!decode_step(p, out)) break;
    }
    position = p;
    written = out;
    return p >= until;
}

// The input's last bytes, fewer than kStepBlock, decoded where they lie:
// plain ASCII eight bytes at a time while eight are left, then one
// sequence at a time. A zero byte ends the text; a sequence the end cuts
// gives kReplacement and ends it. (A copy padded with zero bytes, which
// the steps could read past the end, would make each wide read of it wait
// for the stores that made it.)
inline uint32_t* decode_last_bytes(const unsigned char* p, const unsigned char* last,
                                   uint32_t* out) {
    for (; last - p >= 8; p += 8, out += 8) {
        const uint64_t word = load_le64(p);
        if ((((word - kLowBits) | word) & kHighBits) != 0) break;
        for (int i = 0; i < 8; ++i) out[i] = p[i];
    }
    while (p < last) {
        const uint32_t lead = *p;
        if (lead < 0x80) {
            if (lead == 0) break;
            *out++ = lead;
            ++p;
            continue;
        }
        if (sequence_bytes(lead) > last - p) {
            *out++ = kReplacement;
            break;
        }
        p += decode_sequence(p, out);
        ++out;
    }
    return out;
}

// Decodes [first, last) as decode_utf8 does (functions.h), with `take_run`
// as above.
template <typename TakeRun>
uint32_t* decode_utf8_with(const unsigned char* first, const unsigned char* last, uint32_t* out,
                           TakeRun take_run) {
    const unsigned char* p = first;
    if (last - p >= kStepBlock &&
        !decode_utf8_steps_with(p, last - (kStepBlock - 1), out, take_run)) {
        return out;
    }
    return decode_last_bytes(p, last, out);
}

}  // namespace
}  // namespace ustring_codec
