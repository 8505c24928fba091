// UTF-8 to code points with AVX2, 32 bytes a block: a block of plain ASCII
// is widened at once, and so is a block that is a run of two-, three- or
// four-byte sequences, each lead and continuation byte where it belongs.
// Any other block goes to the scalar steps, which give the reference result
// by definition; so do the last bytes of the input.

#include <immintrin.h>

#include <cstddef>

#include "ustring/internal/codec_kernels_x86.h"
#include "ustring/internal/codec_levels.h"

namespace ustring_codec {
namespace avx2 {

namespace {

constexpr std::ptrdiff_t kBlock = 32;

bool all_lanes(__m256i equal) { return _mm256_movemask_epi8(equal) == -1; }

// 32 bytes from 0x01 to 0x7F.
bool take_ascii(__m256i bytes, const unsigned char*& p, uint32_t*& out) {
    const __m256i zero = _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256());
    if ((_mm256_movemask_epi8(bytes) | _mm256_movemask_epi8(zero)) != 0) return false;
    const __m128i low = _mm256_castsi256_si128(bytes);
    const __m128i high = _mm256_extracti128_si256(bytes, 1);
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_cvtepu8_epi32(low));
    _mm256_storeu_si256(o + 1, _mm256_cvtepu8_epi32(_mm_srli_si128(low, 8)));
    _mm256_storeu_si256(o + 2, _mm256_cvtepu8_epi32(high));
    _mm256_storeu_si256(o + 3, _mm256_cvtepu8_epi32(_mm_srli_si128(high, 8)));
    p += 32;
    out += 32;
    return true;
}

// Sixteen two-byte sequences: each 16-bit lane a lead 110xxxxx and then
// a continuation byte.
bool take_two_byte_run(__m256i bytes, const unsigned char*& p, uint32_t*& out) {
    const __m256i marks = _mm256_and_si256(bytes, _mm256_set1_epi16(short(0xC0E0)));
    if (!all_lanes(_mm256_cmpeq_epi16(marks, _mm256_set1_epi16(short(0x80C0))))) return false;
    const __m256i values = _mm256_or_si256(
        _mm256_slli_epi16(_mm256_and_si256(bytes, _mm256_set1_epi16(0x1F)), 6),
        _mm256_and_si256(_mm256_srli_epi16(bytes, 8), _mm256_set1_epi16(0x3F)));
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(values)));
    _mm256_storeu_si256(o + 1, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(values, 1)));
    p += 32;
    out += 16;
    return true;
}

// Eight three-byte sequences in the 24 bytes at p, each spread into a
// 32-bit lane: lead 1110xxxx, then two continuation bytes.
bool take_three_byte_run(const unsigned char*& p, uint32_t*& out) {
    const __m256i bytes =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12),
                            reinterpret_cast<const __m128i*>(p));
    const __m256i spread = _mm256_shuffle_epi8(
        bytes, _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const __m256i marks = _mm256_and_si256(spread, _mm256_set1_epi32(0x00C0C0F0));
    if (!all_lanes(_mm256_cmpeq_epi32(marks, _mm256_set1_epi32(0x008080E0)))) return false;
    const __m256i values = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(spread, _mm256_set1_epi32(0x0F)), 12),
                        _mm256_and_si256(_mm256_srli_epi32(spread, 2), _mm256_set1_epi32(0xFC0))),
        _mm256_and_si256(_mm256_srli_epi32(spread, 16), _mm256_set1_epi32(0x3F)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), values);
    p += 24;
    out += 8;
    return true;
}

// Eight four-byte sequences: each 32-bit lane a lead 11110xxx and three
// continuation bytes.
bool take_four_byte_run(__m256i bytes, const unsigned char*& p, uint32_t*& out) {
    const __m256i marks = _mm256_and_si256(bytes, _mm256_set1_epi32(int(0xC0C0C0F8)));
    if (!all_lanes(_mm256_cmpeq_epi32(marks, _mm256_set1_epi32(int(0x808080F0))))) return false;
    const __m256i values = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(bytes, _mm256_set1_epi32(0x07)), 18),
                        _mm256_slli_epi32(_mm256_and_si256(bytes, _mm256_set1_epi32(0x3F00)), 4)),
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(bytes, 10), _mm256_set1_epi32(0xFC0)),
                        _mm256_and_si256(_mm256_srli_epi32(bytes, 24), _mm256_set1_epi32(0x3F))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), values);
    p += 32;
    out += 8;
    return true;
}

bool take_block(const unsigned char*& p, uint32_t*& out) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const unsigned lead = *p;
    if (lead < 0x80) return take_ascii(bytes, p, out);
    if (lead < 0xC0) return false;
    if (lead < 0xE0) return take_two_byte_run(bytes, p, out);
    if (lead < 0xF0) return take_three_byte_run(p, out);
    return take_four_byte_run(bytes, p, out);
}

}  // namespace

// Each block writes no more code points than it takes bytes, so the slots
// stay inside the scalar decoder's room.
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    const unsigned char* p = first;
    while (last - p >= kBlock) {
        if (take_block(p, out)) continue;
        const unsigned char* until = p + kBlock < last - 15 ? p + kBlock : last - 15;
        if (!scalar::decode_utf8_steps(p, until, out)) return out;
    }
    return scalar::decode_utf8(p, last, out);
}

}  // namespace avx2
}  // namespace ustring_codec
