#pragma once

// Runs of UTF-8 sequences of one length in 256-bit lanes, for the AVX2 and
// AVX-512 levels: two- and four-byte sequences 32 bytes a step, three-byte
// ones 24, in a loop of their own while the run lasts. (In 512-bit lanes a
// step does not go faster per byte: its few operations share two ports.)
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <immintrin.h>

#include <cstdint>

namespace ustring_codec {
namespace {
namespace utf8_runs_256 {

inline bool all_lanes(__m256i equal) { return _mm256_movemask_epi8(equal) == -1; }

// Sixteen two-byte sequences: each 16-bit lane a lead 110xxxxx and then
// a continuation byte.
[[gnu::always_inline]] inline bool take_two_byte_run(__m256i bytes, const unsigned char*& p,
                                                     uint32_t*& out) {
    const __m256i marks = _mm256_and_si256(bytes, _mm256_set1_epi16(short(0xC0E0)));
    if (!all_lanes(_mm256_cmpeq_epi16(marks, _mm256_set1_epi16(short(0x80C0))))) return false;
    const __m256i values =
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(bytes, _mm256_set1_epi16(0x1F)), 6),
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
[[gnu::always_inline]] inline bool take_three_byte_run(const unsigned char*& p, uint32_t*& out) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12),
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
[[gnu::always_inline]] inline bool take_four_byte_run(__m256i bytes, const unsigned char*& p,
                                                      uint32_t*& out) {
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

inline __m256i block_at(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Goes on with the run of sequences led as `lead` (0xC0 or more) is, from
// p on, while it lasts and p does not pass `until`.
inline void go_on(unsigned lead, const unsigned char*& run_p, const unsigned char* until,
                  uint32_t*& run_out) {
    // Local copies: the caller's may live in memory (their address goes to
    // out-of-line code), and a store of them every step would take a third
    // of a two-byte step's store bandwidth.
    const unsigned char* p = run_p;
    uint32_t* out = run_out;
    if (lead < 0xE0) {
        while (p <= until && take_two_byte_run(block_at(p), p, out)) {
        }
    } else if (lead < 0xF0) {
        while (p <= until && take_three_byte_run(p, out)) {
        }
    } else {
        while (p <= until && take_four_byte_run(block_at(p), p, out)) {
        }
    }
    run_p = p;
    run_out = out;
}

// Runs of sequences of one length, as whole words of CJK or emoji and
// whole lines of Cyrillic or Greek hold them, from the lead at p (`bytes`
// the 32 there), as long as they go on and `until` is not passed: the 32
// bytes from `until` on are the last that may be read.
inline bool take_run(__m256i bytes, const unsigned char*& p, const unsigned char* until,
                     uint32_t*& out) {
    const unsigned lead = *p;
    if (lead < 0xC0) return false;
    const bool taken = lead < 0xE0   ? take_two_byte_run(bytes, p, out)
                       : lead < 0xF0 ? take_three_byte_run(p, out)
                                     : take_four_byte_run(bytes, p, out);
    if (taken) go_on(lead, p, until, out);
    return taken;
}

}  // namespace utf8_runs_256
}  // namespace
}  // namespace ustring_codec
