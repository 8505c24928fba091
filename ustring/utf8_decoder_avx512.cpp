// UTF-8 to code points with AVX-512 (BW, VBMI, VBMI2), 64 bytes a block.
//
// A block is classified byte by byte: continuation bytes, the leads of two-,
// three- and four-byte sequences, and bytes that end or break the text (a
// zero byte, a lead from 0xF8 up). Every continuation byte the leads ask for
// must be one and every other byte must be a lead; the block's longest prefix
// of whole sequences that passes is decoded at once, each sequence's bytes
// gathered into a 32-bit lane. What the block cannot prove goes to the scalar
// steps, which give the reference result by definition. The last bytes of the
// input are loaded through a mask, so no read passes it.

// GCC's AVX-512 intrinsics fill the lanes a full-width operation leaves
// alone from a deliberately undefined register, which its own warnings take
// for a read before a write (GCC bug 105593); nothing here reads such lanes.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <cstddef>

#include "ustring/internal/codec_kernels_x86.h"
#include "ustring/internal/codec_levels.h"

namespace ustring_codec {
namespace avx512 {

namespace {

constexpr std::ptrdiff_t kBlock = 64;

uint64_t below(uint32_t count) { return count >= 64 ? ~0ull : (1ull << count) - 1; }

// The masks of one block's bytes.
struct Classes {
    uint64_t continuation;  // 10xxxxxx
    uint64_t needed;        // where a lead asks for a continuation byte
    uint64_t past_block;    // a lead asks for one past the block's end
    uint64_t stop;          // a zero byte or a lead from 0xF8 up
};

Classes classify(__m512i bytes) {
    const uint64_t continuation =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(char(0xC0))),
                               _mm512_set1_epi8(char(0x80)));
    const uint64_t two =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(char(0xE0))),
                               _mm512_set1_epi8(char(0xC0)));
    const uint64_t three =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(char(0xF0))),
                               _mm512_set1_epi8(char(0xE0)));
    const uint64_t four =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(char(0xF8))),
                               _mm512_set1_epi8(char(0xF0)));
    const uint64_t stop = _mm512_testn_epi8_mask(bytes, bytes) |
                          _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(char(0xF8)));
    const uint64_t second = two | three | four;
    const uint64_t third = three | four;
    Classes c;
    c.continuation = continuation;
    c.needed = (second << 1) | (third << 2) | (four << 3);
    c.past_block = (second >> 63) | (third >> 62) | (four >> 61);
    c.stop = stop;
    return c;
}

// The length of the block's prefix made of whole sequences whose bytes are
// all where the leads say: up to the first byte that breaks the pattern, or
// back to the lead of a sequence that this byte (or the block's end) cuts.
uint32_t provable_prefix(const Classes& c) {
    const uint64_t leads = ~c.continuation;
    const uint64_t broken = (c.needed ^ c.continuation) | c.stop;
    uint32_t end = 64;
    bool cut = c.past_block != 0;
    if (broken != 0) {
        end = static_cast<uint32_t>(__builtin_ctzll(broken));
        cut = (c.needed >> end) & 1;
    }
    if (!cut) return end;
    const uint64_t earlier_leads = leads & below(end);
    if (earlier_leads == 0) return 0;
    return 63 - static_cast<uint32_t>(__builtin_clzll(earlier_leads));
}

// The value of each byte as part of its sequence: a lead less its length
// marks, a continuation byte its low six bits.
__m512i payload_bits(__m512i bytes, __m512i high_nibbles) {
    const __m512i marks = _mm512_broadcast_i32x4(_mm_setr_epi8(
        0, 0, 0, 0, 0, 0, 0, 0, char(0x80), char(0x80), char(0x80), char(0x80), char(0xC0),
        char(0xC0), char(0xE0), char(0xF0)));
    return _mm512_sub_epi8(bytes, _mm512_shuffle_epi8(marks, high_nibbles));
}

// For a lead byte, how far its four-byte value must be shifted right: 18
// for ASCII, 12, 6 and 0 for two-, three- and four-byte sequences.
__m512i value_shifts(__m512i high_nibbles) {
    const __m512i shifts = _mm512_broadcast_i32x4(
        _mm_setr_epi8(18, 18, 18, 18, 18, 18, 18, 18, 0, 0, 0, 0, 12, 12, 6, 0));
    return _mm512_shuffle_epi8(shifts, high_nibbles);
}

// Decodes the sequences whose leads are the set bits of `leads`, every one
// whole inside the block, into out (16 slots a group are written).
uint32_t* decode_leads(__m512i bytes, uint64_t leads, uint32_t* out) {
    const __m512i high_nibbles =
        _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F));
    const __m512i payload = payload_bits(bytes, high_nibbles);
    const __m512i shifts = value_shifts(high_nibbles);
    const __m512i positions = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
        41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19,
        18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i lead_positions = _mm512_maskz_compress_epi8(leads, positions);
    // Each lane k of a group gathers the bytes at its lead's position and
    // the three after it, and the lead's shift.
    const __m512i spread = _mm512_set_epi8(
        15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 11, 10, 10, 10,
        10, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2,
        2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
    const __m512i byte_in_lane = _mm512_set1_epi32(0x03020100);
    const __m512i lane_bits = _mm512_set1_epi32(0x3F3F3F7F);
    const __m512i weights8 = _mm512_set1_epi16(0x0140);  // first byte * 64 + second
    const __m512i weights16 = _mm512_set1_epi32(0x00011000);  // first pair * 4096 + second
    const uint32_t count = static_cast<uint32_t>(__builtin_popcountll(leads));
    for (uint32_t group = 0; group < count; group += 16) {
        const __m512i group_spread =
            _mm512_add_epi8(spread, _mm512_set1_epi8(static_cast<char>(group)));
        const __m512i lead_index = _mm512_permutexvar_epi8(group_spread, lead_positions);
        const __m512i index = _mm512_add_epi8(lead_index, byte_in_lane);
        const __m512i gathered =
            _mm512_and_si512(_mm512_permutexvar_epi8(index, payload), lane_bits);
        const __m512i pairs = _mm512_maddubs_epi16(gathered, weights8);
        const __m512i whole = _mm512_madd_epi16(pairs, weights16);
        const __m512i shift = _mm512_and_si512(_mm512_permutexvar_epi8(index, shifts),
                                               _mm512_set1_epi32(0xFF));
        _mm512_storeu_si512(out + group, _mm512_srlv_epi32(whole, shift));
    }
    return out + count;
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

}  // namespace

// The slots written stay inside the room: before each block out holds at
// most one code point per byte taken, and a block writes whole groups of
// 16 from there, at most 15 slots past the code points of bytes it takes.
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    const unsigned char* p = first;
    while (last - p >= kBlock) {
        const __m512i bytes = _mm512_loadu_si512(p);
        if (plain_ascii(bytes)) {
            widen_ascii(bytes, out);
            p += kBlock;
            out += kBlock;
            continue;
        }
        const Classes classes = classify(bytes);
        const uint32_t prefix = provable_prefix(classes);
        if (prefix != 0) {
            out = decode_leads(bytes, ~classes.continuation & below(prefix), out);
            p += prefix;
            continue;
        }
        // The scalar steps take at least one sequence, and those after it
        // up to a block ahead.
        const unsigned char* until = p + kBlock < last - 15 ? p + kBlock : last - 15;
        if (!scalar::decode_utf8_steps(p, until, out)) return out;
    }
    while (p < last) {
        const auto left = static_cast<uint32_t>(last - p);
        const __m512i bytes = _mm512_maskz_loadu_epi8(below(left), p);
        // The zero bytes past the input stop the prefix there.
        const Classes classes = classify(bytes);
        const uint32_t prefix = provable_prefix(classes);
        if (prefix == 0) break;
        out = decode_leads(bytes, ~classes.continuation & below(prefix), out);
        p += prefix;
    }
    return scalar::decode_utf8(p, last, out);
}

}  // namespace avx512
}  // namespace ustring_codec
