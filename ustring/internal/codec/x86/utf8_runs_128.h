#pragma once

// The runs of the scalar UTF-8 steps (scalar/utf8_steps.h) in 128-bit
// lanes, for every x86 level: a run of two- or four-byte sequences, sixteen
// bytes, is decoded at once, which the steps' 64-bit lanes cannot match.
// Plain ASCII and three-byte runs go no faster this way, so they keep the
// scalar steps' own ways. The SSE2 level decodes with these steps; the
// levels above hand them what their blocks cannot take.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <emmintrin.h>

#include <cstdint>

#include "ustring/internal/codec/scalar/utf8_steps.h"

namespace ustring_codec {
namespace {
namespace utf8_runs_128 {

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
inline bool take_run(const unsigned char*& p, uint32_t*& out) {
    const unsigned lead = *p;
    if (lead >= 0xE0 && lead < 0xF0) return decode_run(p, out);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (lead < 0xE0) return take_two_byte_run(bytes, p, out);
    return take_four_byte_run(bytes, p, out);
}

// take_run as a type of its own, as ScalarRuns is.
struct Runs {
    bool operator()(const unsigned char*& p, uint32_t*& out) const { return take_run(p, out); }
};

}  // namespace utf8_runs_128

// The scalar steps with the runs above.
inline bool decode_utf8_steps_128(const unsigned char*& p, const unsigned char* until,
                                  uint32_t*& out) {
    return decode_utf8_steps_with(p, until, out, utf8_runs_128::Runs{});
}
inline uint32_t* decode_utf8_128(const unsigned char* first, const unsigned char* last,
                                 uint32_t* out) {
    return decode_utf8_with(first, last, out, utf8_runs_128::Runs{});
}

}  // namespace
}  // namespace ustring_codec
