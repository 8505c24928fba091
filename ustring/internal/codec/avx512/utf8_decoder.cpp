// UTF-8 to code points with AVX-512 (BW, VBMI, VBMI2), 64 bytes a block.
//
// Plain ASCII and runs of sequences of one length are taken whole first.
// Any other block is classified byte by byte: continuation bytes, the leads
// of two-, three- and four-byte sequences, and bytes that end or break the
// text (a zero byte, a lead from 0xF8 up). Every continuation byte the leads
// ask for must be one and every other byte must be a lead; the block's
// longest prefix of whole sequences that passes is decoded at once, each
// sequence worked out in a lane of its own (16 bits when none is longer than
// two bytes, else 32). After a whole block with no sequence longer than two
// bytes, the blocks like it are checked by fewer classes. What the block
// cannot prove goes to the scalar steps, which give the reference result by
// definition. The last bytes of the input are loaded through a mask, so no
// read passes it.

// GCC's AVX-512 intrinsics fill the lanes a full-width operation leaves
// alone from a deliberately undefined register, which its own warnings take
// for a read before a write (GCC bug 105593); nothing here reads such lanes.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <cstddef>

#include "ustring/internal/codec/x86/intrinsics.h"
#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/x86/utf8_block_classes.h"
#include "ustring/internal/codec/x86/utf8_runs_128.h"
#include "ustring/internal/codec/x86/utf8_runs_256.h"

namespace ustring_codec {
namespace avx512 {

namespace {

constexpr uint32_t kBlock = 64;

uint64_t below(std::size_t count) { return count >= 64 ? ~0ull : (1ull << count) - 1; }

uint64_t bytes_from(__m512i bytes, unsigned char least) {
    return _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(least)));
}

// 0x80 to 0xBF: below -64 as signed bytes.
uint64_t continuation_bytes(__m512i bytes) {
    return _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(-64));
}

Utf8BlockClasses classify(__m512i bytes, uint64_t carried) {
    return classes_of<kBlock>(bytes_from(bytes, 0x80), bytes_from(bytes, 0xC0),
                              bytes_from(bytes, 0xE0), bytes_from(bytes, 0xF0),
                              bytes_from(bytes, 0xF8), _mm512_testn_epi8_mask(bytes, bytes),
                              carried);
}

// The value of each byte as part of its sequence: a lead less its length
// marks, a continuation byte its low six bits (only the low six bits of the
// bytes after a lead are kept).
__m512i payload_bits(__m512i bytes) {
    const __m512i high_nibbles =
        _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F));
    const __m512i marks = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, char(0x80), char(0x80), char(0x80), char(0x80),
                      char(0xC0), char(0xC0), char(0xE0), char(0xF0)));
    return _mm512_sub_epi8(bytes, _mm512_shuffle_epi8(marks, high_nibbles));
}

// For a lead byte, how far its four-byte value must be shifted right: 18
// for ASCII, 12, 6 and 0 for two-, three- and four-byte sequences.
__m512i value_shifts(__m512i bytes) {
    const __m512i high_nibbles =
        _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F));
    const __m512i shifts = _mm512_broadcast_i32x4(
        _mm_setr_epi8(18, 18, 18, 18, 18, 18, 18, 18, 0, 0, 0, 0, 12, 12, 6, 0));
    return _mm512_shuffle_epi8(shifts, high_nibbles);
}

// Decodes the sequences whose leads are the set bits of `leads` into out,
// writing exactly their slots. A sequence may reach into `next`, the
// bytes after the block: only continuation bytes are taken from there, and
// of those only their low six bits.
uint32_t* decode_leads(__m512i bytes, __m512i next, uint64_t leads, uint32_t* out) {
    const __m512i payload = payload_bits(bytes);
    const __m512i shifts = value_shifts(bytes);
    const __m512i positions = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i lead_positions = _mm512_maskz_compress_epi8(leads, positions);
    // Lane k of a group gathers the bytes at its lead's position and the
    // three after it (from 64 on, those of the next block).
    const __m512i spread =
        _mm512_set_epi8(15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11,
                        11, 10, 10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5,
                        5, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
    const __m512i byte_in_lane = _mm512_set1_epi32(0x03020100);
    const __m512i lane_bits = _mm512_set1_epi32(0x3F3F3F7F);
    const __m512i weights8 = _mm512_set1_epi16(0x0140);       // first byte * 64 + second
    const __m512i weights16 = _mm512_set1_epi32(0x00011000);  // first pair * 4096 + second
    const uint32_t count = static_cast<uint32_t>(__builtin_popcountll(leads));
    for (uint32_t group = 0; group < count; group += 16) {
        const __m512i group_spread =
            _mm512_add_epi8(spread, _mm512_set1_epi8(static_cast<char>(group)));
        const __m512i lead_index = _mm512_permutexvar_epi8(group_spread, lead_positions);
        const __m512i index = _mm512_add_epi8(lead_index, byte_in_lane);
        const __m512i gathered =
            _mm512_and_si512(_mm512_permutex2var_epi8(payload, index, next), lane_bits);
        const __m512i pairs = _mm512_maddubs_epi16(gathered, weights8);
        const __m512i whole = _mm512_madd_epi16(pairs, weights16);
        // Each lane's shift from its lead's byte, the lane's other bytes
        // zeroed by the mask.
        const __m512i shift =
            _mm512_maskz_permutexvar_epi8(0x1111111111111111ull, lead_index, shifts);
        const auto lanes = static_cast<__mmask16>(below(count - group));
        _mm512_mask_storeu_epi32(out + group, lanes, _mm512_srlv_epi32(whole, shift));
    }
    return out + count;
}

// As decode_leads, for a block of ASCII and two-byte sequences only: each
// lead's value is worked out in a 16-bit lane at its own position (two-byte
// leads marked in `two`), and then the leads' lanes are packed together.
uint32_t* decode_short_leads(__m512i bytes, __m512i next, uint64_t leads, uint64_t two,
                             uint32_t* out) {
    const __m512i plus_one = _mm512_set_epi8(
        64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
        41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19,
        18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m512i following = _mm512_permutex2var_epi8(bytes, plus_one, next);
    for (int half = 0; half < 2; ++half) {
        const __m512i lead = _mm512_cvtepu8_epi16(half == 0 ? _mm512_castsi512_si256(bytes)
                                                            : _mm512_extracti64x4_epi64(bytes, 1));
        const __m512i second =
            _mm512_cvtepu8_epi16(half == 0 ? _mm512_castsi512_si256(following)
                                           : _mm512_extracti64x4_epi64(following, 1));
        const __m512i pair = _mm512_sub_epi16(_mm512_add_epi16(_mm512_slli_epi16(lead, 6), second),
                                              _mm512_set1_epi16(kTwoByteShiftedMarks));
        const auto half_leads = static_cast<__mmask32>(leads >> (32 * half));
        const auto half_two = static_cast<__mmask32>(two >> (32 * half));
        const __m512i values =
            _mm512_maskz_compress_epi16(half_leads, _mm512_mask_mov_epi16(lead, half_two, pair));
        const auto count = static_cast<uint32_t>(__builtin_popcount(half_leads));
        _mm512_mask_storeu_epi32(out, static_cast<__mmask16>(below(count)),
                                 _mm512_cvtepu16_epi32(_mm512_castsi512_si256(values)));
        // Stored whatever the count, as a branch on it would often be
        // mispredicted: sixteen leads in 32 bytes is the common case of
        // two-byte text.
        const uint32_t more = count > 16 ? count - 16 : 0;
        _mm512_mask_storeu_epi32(out + 16, static_cast<__mmask16>(below(more)),
                                 _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(values, 1)));
        out += count;
    }
    return out;
}

// Decodes the sequences whose leads lie in `part` of a block checked whole
// there, the quicker way when none of them is longer than two bytes.
uint32_t* decode_part(__m512i bytes, __m512i next, const Utf8BlockClasses& classes, uint64_t part,
                      uint32_t* out) {
    const uint64_t leads = ~classes.continuation & part;
    if ((classes.long_leads & part) == 0) {
        return decode_short_leads(bytes, next, leads, classes.two_byte & part, out);
    }
    return decode_leads(bytes, next, leads, out);
}

// Decodes the blocks from p on while each is whole text of ASCII and
// two-byte sequences only (whole_short_block), the classes of the longer
// sequences left out. A plain ASCII block ends the loop: it is widened
// faster on its own. Out of line: inlined, its registers would cost the
// block loop's other paths more than the call costs it.
[[gnu::noinline]] BlockLoopState<uint64_t> take_short_blocks(const unsigned char* p,
                                                             const unsigned char* last,
                                                             uint64_t carried, bool in_run,
                                                             uint32_t* out) {
    while (last - p >= std::ptrdiff_t(kBlock)) {
        const __m512i bytes = _mm512_loadu_si512(p);
        const ShortBlockMasks<uint64_t> m = {
            bytes_from(bytes, 0xC0), continuation_bytes(bytes),
            bytes_from(_mm512_add_epi8(bytes, _mm512_set1_epi8(-1)), kBreakingLessOne)};
        // The next block's first byte, zero past the input's end: loaded
        // whatever the last byte is, as two-byte text ends a block inside a
        // sequence about every other time, which a branch would mispredict.
        const __m512i next = _mm512_maskz_loadu_epi8(last - p > std::ptrdiff_t(kBlock), p + kBlock);
        const uint64_t next_continuation = continuation_bytes(next) & 1;
        if (!whole_short_block(m, carried, next_continuation) || (m.leads | carried) == 0) {
            break;
        }
        out = decode_short_leads(bytes, next, ~m.continuation, m.leads, out);
        p += kBlock;
        carried = lead_in_last_byte(m);
        in_run = without_ascii<kBlock>(m.continuation, m.leads);
    }
    return {p, out, carried, in_run};
}

bool plain_ascii(__m512i bytes) {
    // Every byte from 0x01 to 0x7F: none has its top bit, none is zero.
    return (_mm512_movepi8_mask(bytes) | _mm512_testn_epi8_mask(bytes, bytes)) == 0;
}

void widen_ascii(__m512i bytes, uint32_t* out) {
    _mm512_storeu_si512(out, _mm512_cvtepu8_epi32(_mm512_castsi512_si128(bytes)));
    _mm512_storeu_si512(out + 16, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(bytes, 1)));
    _mm512_storeu_si512(out + 32, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(bytes, 2)));
    _mm512_storeu_si512(out + 48, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(bytes, 3)));
}

// Widens the first `count` bytes of an ASCII block, fewer than 64, with
// masked stores, which write exactly their slots.
void widen_ascii_first(__m512i bytes, uint32_t count, uint32_t* out) {
    const uint64_t lanes = below(count);
    const auto quarter = [lanes](int k) { return static_cast<__mmask16>(lanes >> (16 * k)); };
    _mm512_mask_storeu_epi32(out, quarter(0), _mm512_cvtepu8_epi32(_mm512_castsi512_si128(bytes)));
    if (count > 16) {
        _mm512_mask_storeu_epi32(out + 16, quarter(1),
                                 _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(bytes, 1)));
    }
    if (count > 32) {
        _mm512_mask_storeu_epi32(out + 32, quarter(2),
                                 _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(bytes, 2)));
    }
    if (count > 48) {
        _mm512_mask_storeu_epi32(out + 48, quarter(3),
                                 _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(bytes, 3)));
    }
}

// The slots from out up to the next 64-byte boundary, 0 to 15.
unsigned slots_to_line(const uint32_t* out) {
    return static_cast<unsigned>(-reinterpret_cast<uintptr_t>(out) & 63) / 4;
}

// Widens the plain ASCII blocks from p on, after one that was plain ASCII
// too. The second such block in a row likely begins a long run: its first
// bytes are widened alone, up to out's next 64-byte boundary, when a
// sequence of more than one byte came before and left out off it. Every
// 64-byte store of the run would otherwise cross two cache lines, which
// costs about as much as the widening.
[[gnu::always_inline]] inline void widen_ascii_run(const unsigned char*& p,
                                                   const unsigned char* last, uint32_t*& out) {
    if (last - p < std::ptrdiff_t(kBlock)) return;
    __m512i bytes = _mm512_loadu_si512(p);
    if (!plain_ascii(bytes)) return;
    const unsigned head = slots_to_line(out);
    if (head != 0) {
        widen_ascii_first(bytes, head, out);
        p += head;
        out += head;
    }
    while (last - p >= std::ptrdiff_t(kBlock) && plain_ascii(bytes = _mm512_loadu_si512(p))) {
        widen_ascii(bytes, out);
        p += kBlock;
        out += kBlock;
    }
}

// The last `count` bytes of the input (fewer than a block, loaded with a
// mask), when they are plain ASCII, as a short name often is.
bool take_ascii_tail(__m512i bytes, uint32_t count, uint32_t*& out) {
    if (((_mm512_movepi8_mask(bytes) | _mm512_testn_epi8_mask(bytes, bytes)) & below(count)) != 0) {
        return false;
    }
    widen_ascii_first(bytes, count, out);
    out += count;
    return true;
}

// Blocks follow one another 64 bytes apart as long as each is whole text,
// so that finding where the next one starts waits for no decoding; the
// sequence begun at a block's end is decoded with it, its bytes in the next
// block carried over as already checked. A block that is not whole text
// gives its provable prefix, or, when it has none, goes to the scalar steps,
// and the blocks start again from there.
//
// Every slot written holds a code point of the result, so no more slots are
// written than there are bytes.
uint32_t* decode_blocks(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    const unsigned char* p = first;
    uint64_t carried = 0;
    bool in_run = true;
    while (p < last) {
        const auto left = static_cast<std::size_t>(last - p);
        const __m512i bytes =
            left >= kBlock ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi8(below(left), p);
        if (left >= kBlock && plain_ascii(bytes)) {
            widen_ascii(bytes, out);
            p += kBlock;
            out += kBlock;
            widen_ascii_run(p, last, out);
            continue;
        }
        if (left >= kBlock && carried == 0 && in_run) {
            // After a block without ASCII a run of one sequence length is
            // likely: it is taken 32 bytes a step, which goes faster than
            // 64 (utf8_runs_256.h).
            if (utf8_runs_256::take_run(_mm512_castsi512_si256(bytes), p, last - 32, out)) continue;
        }
        if (left < kBlock && carried == 0) {
            if (take_ascii_tail(bytes, uint32_t(left), out)) return out;
            // The end of a run of one sequence length, as a short name in
            // one script ends: the 128-bit run steps take it at less cost
            // than classifying it.
            if (in_run && p != first && *p >= 0xC0) break;
        }
        // The bytes past the input's end read as zero, which stops the text.
        const __m512i next = left > kBlock
                                 ? _mm512_maskz_loadu_epi8(below(left - kBlock) & 7, p + kBlock)
                                 : _mm512_setzero_si512();
        const Utf8BlockClasses classes = classify(bytes, carried);
        in_run = without_ascii<kBlock>(classes);
        const uint64_t next_continuation = continuation_bytes(next) & 7;
        if (whole_text(classes, next_continuation)) {
            out = decode_part(bytes, next, classes, ~0ull, out);
            p += kBlock;
            carried = classes.past_block;
            if (classes.long_leads == 0) {
                const BlockLoopState<uint64_t> end =
                    take_short_blocks(p, last, carried, in_run, out);
                p = end.p;
                out = end.out;
                carried = end.carried;
                in_run = end.in_run;
            }
            continue;
        }
        carried = 0;
        const uint32_t prefix = provable_prefix<kBlock>(classes);
        if (prefix != 0) {
            out = decode_part(bytes, next, classes, below(prefix), out);
            p += prefix;
            continue;
        }
        // The scalar steps take at least one sequence, and those after it
        // up to a block ahead; the last bytes all go to the scalar decoder.
        if (left < kBlock + 15) break;
        if (!decode_utf8_steps_128(p, p + kBlock, out)) return out;
    }
    return decode_utf8_128(p, last, out);
}

}  // namespace

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    return with_upper_halves_cleared(decode_blocks(first, last, out));
}

}  // namespace avx512
}  // namespace ustring_codec
