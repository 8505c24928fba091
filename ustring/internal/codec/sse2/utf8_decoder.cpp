// UTF-8 to code points with SSE2: the scalar steps (scalar/utf8_steps.h),
// whose runs of two- or four-byte sequences, sixteen bytes each, are
// decoded in 128-bit lanes, which the scalar steps' 64-bit ones cannot
// match. Plain ASCII and three-byte runs go no faster here, so they keep
// the scalar steps' own ways; nothing is handed over between two loops.

#include <emmintrin.h>

#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/scalar/utf8_steps.h"

namespace ustring_codec {
namespace sse2 {

namespace {

bool all_lanes(__m128i equal) { return _mm_movemask_epi8(equal) == 0xFFFF; }

void store(uint32_t* out, __m128i values) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
}

// Eight two-byte sequences: each 16-bit lane a lead 110xxxxx and then a
// continuation byte.
bool take_two_byte_run(__m128i bytes, const unsigned char*& p, uint32_t*& out) {
    const __m128i marks = _mm_and_si128(bytes, _mm_set1_epi16(short(0xC0E0)));
    if (!all_lanes(_mm_cmpeq_epi16(marks, _mm_set1_epi16(short(0x80C0))))) return false;
    const __m128i values =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(bytes, _mm_set1_epi16(0x1F)), 6),
                     _mm_and_si128(_mm_srli_epi16(bytes, 8), _mm_set1_epi16(0x3F)));
    const __m128i zero = _mm_setzero_si128();
    store(out, _mm_unpacklo_epi16(values, zero));
    store(out + 4, _mm_unpackhi_epi16(values, zero));
    p += 16;
    out += 8;
    return true;
}

// Four four-byte sequences: each 32-bit lane a lead 11110xxx and three
// continuation bytes.
bool take_four_byte_run(__m128i bytes, const unsigned char*& p, uint32_t*& out) {
    const __m128i marks = _mm_and_si128(bytes, _mm_set1_epi32(int(0xC0C0C0F8)));
    if (!all_lanes(_mm_cmpeq_epi32(marks, _mm_set1_epi32(int(0x808080F0))))) return false;
    const __m128i values =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0x07)), 18),
                                  _mm_slli_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0x3F00)), 4)),
                     _mm_or_si128(_mm_and_si128(_mm_srli_epi32(bytes, 10), _mm_set1_epi32(0xFC0)),
                                  _mm_and_si128(_mm_srli_epi32(bytes, 24), _mm_set1_epi32(0x3F))));
    store(out, values);
    p += 16;
    out += 4;
    return true;
}

// A run from the lead at p (0xC0 or more), with decode_run's contract.
bool take_run(const unsigned char*& p, uint32_t*& out) {
    const unsigned lead = *p;
    if (lead >= 0xE0 && lead < 0xF0) return decode_run(p, out);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (lead < 0xE0) return take_two_byte_run(bytes, p, out);
    return take_four_byte_run(bytes, p, out);
}

}  // namespace

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    return decode_utf8_with(first, last, out, take_run);
}

// SSE2 has no byte shuffle to look the error bits up with: the scalar
// check serves this level.
std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last) {
    return scalar::first_malformed_utf8(first, last);
}

}  // namespace sse2
}  // namespace ustring_codec
