// UTF-8 to code points with AVX2, 32 bytes a block: a block of plain ASCII
// is widened at once, and so is a block that is a run of two-, three- or
// four-byte sequences, each lead and continuation byte where it belongs;
// 16 bytes from a two-byte lead on, of ASCII and two-byte sequences mixed,
// are decoded together too.
// Any other block goes to the scalar steps, which give the reference result
// by definition; so do the last bytes of the input.

#include <immintrin.h>

#include <array>

#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/x86/utf8_block_loop.h"

namespace ustring_codec {
namespace avx2 {

namespace {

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
bool take_three_byte_run(const unsigned char*& p, uint32_t*& out) {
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

// For each set of lead positions among eight bytes, the byte indices that
// pack those positions' 16-bit lanes together (0x80: a zero lane).
struct PackTable {
    std::array<std::array<unsigned char, 16>, 256> rows{};
    constexpr PackTable() {
        for (unsigned mask = 0; mask < 256; ++mask) {
            unsigned k = 0;
            for (unsigned i = 0; i < 8; ++i) {
                if (((mask >> i) & 1) == 0) continue;
                rows[mask][2 * k] = static_cast<unsigned char>(2 * i);
                rows[mask][2 * k + 1] = static_cast<unsigned char>(2 * i + 1);
                ++k;
            }
            for (unsigned j = 2 * k; j < 16; ++j) rows[mask][j] = 0x80;
        }
    }
};
constexpr PackTable kPack;

void store_packed(__m128i lanes16, uint32_t* out) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu16_epi32(lanes16));
}

// Sixteen bytes of ASCII and two-byte sequences (a two-byte lead in the
// last place takes the 17th byte): each lead's value is worked out in the
// 16-bit lane of its position, and the leads' lanes of each eight bytes are
// packed together. Eight slots are written for each eight bytes, only the
// leads' count of them kept. The 17 bytes at p are readable.
bool take_short_sequences(const unsigned char*& p, uint32_t*& out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i following = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    // As signed bytes: continuation bytes below -64, two-byte leads from -64
    // to -33, longer leads (and the rest from 0xF8) from -32 to -1, and the
    // zero byte that ends the text.
    const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
    const __m128i two = _mm_andnot_si128(continuation, _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)));
    const __m128i longer_or_zero = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-33)),
                                                 _mm_cmplt_epi8(bytes, _mm_set1_epi8(1)));
    const unsigned continuation_mask = static_cast<unsigned>(_mm_movemask_epi8(continuation));
    const unsigned two_mask = static_cast<unsigned>(_mm_movemask_epi8(two));
    if (_mm_movemask_epi8(longer_or_zero) != 0) return false;
    if (continuation_mask != ((two_mask << 1) & 0xFFFF)) return false;
    const bool reaches_next = (two_mask >> 15) != 0;
    if (reaches_next && (p[16] & 0xC0) != 0x80) return false;

    const __m256i lead = _mm256_cvtepu8_epi16(bytes);
    const __m256i pair =
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(lead, _mm256_set1_epi16(0x1F)), 6),
                        _mm256_and_si256(_mm256_cvtepu8_epi16(following), _mm256_set1_epi16(0x3F)));
    const __m256i values = _mm256_blendv_epi8(lead, pair, _mm256_cvtepi8_epi16(two));
    const unsigned leads = ~continuation_mask & 0xFFFF;
    const __m256i order =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(kPack.rows[leads >> 8].data()),
                            reinterpret_cast<const __m128i*>(kPack.rows[leads & 0xFF].data()));
    const __m256i packed = _mm256_shuffle_epi8(values, order);
    store_packed(_mm256_castsi256_si128(packed), out);
    out += __builtin_popcount(leads & 0xFF);
    store_packed(_mm256_extracti128_si256(packed, 1), out);
    out += __builtin_popcount(leads >> 8);
    p += reaches_next ? 17 : 16;
    return true;
}

bool take_block(const unsigned char*& p, uint32_t*& out) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const unsigned lead = *p;
    // Text that begins with ASCII and is not all ASCII is mostly ASCII with
    // a few other letters: the scalar steps take it faster.
    if (lead < 0x80) return take_ascii(bytes, p, out);
    if (lead < 0xC0) return false;
    if (lead < 0xE0) return take_two_byte_run(bytes, p, out) || take_short_sequences(p, out);
    if (lead < 0xF0) return take_three_byte_run(p, out);
    return take_four_byte_run(bytes, p, out);
}

}  // namespace

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    return decode_utf8_blocks<32>(first, last, out, take_block);
}

}  // namespace avx2
}  // namespace ustring_codec
