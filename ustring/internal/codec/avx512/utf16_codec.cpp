// The UTF-16 codecs with AVX-512 (BW, VL, VBMI2): thirty-two units or
// sixteen code points per step. Masked loads and stores take the last
// units too, so nothing is read past the input or written past the room.

#include <cstddef>
#include <cstdint>

#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/x86/utf16_lanes.h"
#include "ustring/internal/codec/x86/utf16_zero_scan.h"
#include "ustring/internal/codec/x86/intrinsics.h"

namespace ustring_codec {
namespace avx512 {

namespace {

constexpr std::ptrdiff_t kUnitBlock = 32;   // units per decoding step
constexpr std::ptrdiff_t kPointBlock = 16;  // code points per encoding step

using utf16_lanes::first_lanes;

// The byte order of one unit swapped, in each 128-bit lane.
__m128i unit_byte_swap() {
    return _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}

// Swaps the two bytes of every 16-bit lane.
__m512i swap_unit_bytes(__m512i v) {
    return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(unit_byte_swap()));
}
__m256i swap_unit_bytes(__m256i v) {
    return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(unit_byte_swap()));
}

template <bool kBigEndian>
__m512i in_host_order(__m512i units) {
    return kBigEndian ? swap_unit_bytes(units) : units;
}

__mmask32 high_surrogates(__m512i units) {
    return _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, _mm512_set1_epi16(short(0xFC00))),
                                   _mm512_set1_epi16(short(0xD800)));
}

// A block's units widened to 32 bits: lanes 0 to 15, and 16 to 31.
struct WideUnits {
    __m512i lower;
    __m512i upper;
};

WideUnits widen(__m512i units) {
    return {_mm512_cvtepu16_epi32(_mm512_castsi512_si256(units)),
            _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(units, 1))};
}

// The same for the block at p, as widen(in_host_order<kBigEndian>(load at
// p)) gives: units in host order are widened straight from memory, which
// spares the extraction of the upper half.
template <bool kBigEndian>
WideUnits widen_at(const char16_t* p, __m512i units) {
    if (kBigEndian) return widen(units);
    return {_mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)))};
}

// How decode_block writes each half's code points: with a mask, or whole,
// which may write up to sixteen slots past them (zeros) and needs room for
// the block's 32 units from where the block's code points begin.
enum class HalfStore { kMasked, kWhole };

// The code points of a block of units, pairs at the lane of their high
// surrogate, packed in order; returns their end. Lanes in `pairs` give
// the pair's code point, the others their own unit; only `kept` lanes are
// written, so a lane that is not kept may be in `pairs` or not.
template <HalfStore kStore>
[[gnu::always_inline]] inline uint32_t* decode_block(WideUnits wide, __mmask32 pairs, uint32_t kept,
                                                     uint32_t* out) {
    const __m512i lower = wide.lower;
    const __m512i upper = wide.upper;
    // The unit after each lane (zero after the last).
    const __m512i lower_next = _mm512_alignr_epi32(upper, lower, 1);
    const __m512i upper_next = _mm512_alignr_epi32(_mm512_setzero_si512(), upper, 1);
    auto decode_half = [&out](__m512i w, __m512i x, __mmask16 starts, __mmask16 keep) {
        // ((w - 0xD7C0) << 10) | (x & 0x3FF) where a pair starts, as
        // ((w << 10) | (x & 0x3FF)) - (0xD7C0 << 10): the shifted w has no
        // low bits for the OR to carry into, and a high surrogate is at
        // least 0xD800, so the subtraction cannot wrap.
        const __m512i joined =
            _mm512_ternarylogic_epi32(_mm512_slli_epi32(w, 10), x, _mm512_set1_epi32(0x3FF), 0xF8);
        const __m512i points =
            _mm512_mask_sub_epi32(w, starts, joined, _mm512_set1_epi32(0xD7C0 << 10));
        const __m512i packed = _mm512_maskz_compress_epi32(keep, points);
        const unsigned n = static_cast<unsigned>(_mm_popcnt_u32(keep));
        if (kStore == HalfStore::kWhole) {
            _mm512_storeu_si512(out, packed);
        } else {
            _mm512_mask_storeu_epi32(out, static_cast<__mmask16>(first_lanes(n)), packed);
        }
        out += n;
    };
    decode_half(lower, lower_next, static_cast<__mmask16>(pairs), static_cast<__mmask16>(kept));
    decode_half(upper, upper_next, static_cast<__mmask16>(_kshiftri_mask32(pairs, 16)),
                static_cast<__mmask16>(kept >> 16));
    return out;
}

// The zero-unit search of this level (utf16_zero_scan.h).
struct ZeroScan {
    using Block = __m512i;
    static constexpr unsigned kBytesPerBit = 2;
    static uint32_t zero_bits(__m512i units) {
        return _mm512_cmpeq_epi16_mask(units, _mm512_setzero_si512());
    }
    static __m512i load_block(const char16_t* units) { return _mm512_loadu_si512(units); }
    // The last units, read with a mask.
    static uint32_t count_rest(const char16_t* units, uint32_t count) {
        const uint32_t lanes = first_lanes(count);
        const uint32_t zeros = zero_bits(_mm512_maskz_loadu_epi16(lanes, units)) & lanes;
        return zeros != 0 ? _tzcnt_u32(zeros) : count;
    }
};

// Sixteen pairs, each filling two lanes, as in emoji text: each 32-bit lane
// holds one, its high surrogate in the low half, and gives its code point
// as decode_block does, from the partner's low ten bits.
constexpr uint32_t kSixteenPairs = 0x55555555;

uint32_t* decode_sixteen_pairs(__m512i units, uint32_t* out) {
    const __m512i high = _mm512_and_si512(units, _mm512_set1_epi32(0xFFFF));
    const __m512i partner =
        _mm512_and_si512(_mm512_srli_epi32(units, 16), _mm512_set1_epi32(0x3FF));
    const __m512i offset = _mm512_sub_epi32(high, _mm512_set1_epi32(0xD7C0));
    _mm512_storeu_si512(out, _mm512_or_si512(_mm512_slli_epi32(offset, 10), partner));
    return out + 16;
}

// Widens the blocks from p on that hold no surrogate (nor, when the
// decoding stops at the zero unit, a zero unit), as most text is made of,
// and returns where the first other block, or the last units, begin. The
// loop calls nothing, so its constants stay in registers.
template <bool kBigEndian, bool kStopAtZero>
[[gnu::always_inline]] inline const char16_t* widen_plain_blocks(const char16_t* p,
                                                                 const char16_t* last,
                                                                 uint32_t*& out) {
    // Two blocks to a test while they are plain, the masks kept in mask
    // registers and a zero unit in either found in their smaller units.
    while (last - p >= 2 * kUnitBlock) {
        const __m512i a = in_host_order<kBigEndian>(_mm512_loadu_si512(p));
        const __m512i b = in_host_order<kBigEndian>(_mm512_loadu_si512(p + kUnitBlock));
        const __mmask32 surrogate = _kor_mask32(high_surrogates(a), high_surrogates(b));
        const __m512i smaller = _mm512_min_epu16(a, b);
        const __mmask32 zero = kStopAtZero ? _mm512_testn_epi16_mask(smaller, smaller) : 0;
        if (!_kortestz_mask32_u8(surrogate, zero)) break;
        _mm512_storeu_si512(out, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(a)));
        _mm512_storeu_si512(out + 16, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(a, 1)));
        _mm512_storeu_si512(out + 32, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(b)));
        _mm512_storeu_si512(out + 48, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(b, 1)));
        p += 2 * kUnitBlock;
        out += 2 * kUnitBlock;
    }
    while (last - p >= kUnitBlock) {
        const __m512i units = in_host_order<kBigEndian>(_mm512_loadu_si512(p));
        uint32_t special = high_surrogates(units);
        if (kStopAtZero) special |= ZeroScan::zero_bits(units);
        if (special != 0) break;
        _mm512_storeu_si512(out, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(units)));
        _mm512_storeu_si512(out + 16, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(units, 1)));
        p += kUnitBlock;
        out += kUnitBlock;
    }
    return p;
}

// Blocks with surrogates advance one unit less than a block
// (utf16_block_runs.h).
constexpr std::ptrdiff_t kMixedStep = kUnitBlock - 1;

// The blocks with surrogates from p on (utf16_block_runs.h). The loop calls
// nothing, so its constants stay in registers.
template <bool kBigEndian, bool kStopAtZero>
[[gnu::always_inline]] inline const char16_t* decode_mixed_blocks(const char16_t* p,
                                                                  const char16_t*& last,
                                                                  bool& last_is_zero_unit,
                                                                  uint32_t*& out, uint32_t& taken) {
    while (last - p >= kUnitBlock) {
        const __m512i units = in_host_order<kBigEndian>(_mm512_loadu_si512(p));
        // A zero unit never lies in a taken lane: the block before found it.
        if (ends_in_block<kStopAtZero, ZeroScan>(units, p, last, last_is_zero_unit)) break;
        const __mmask32 high = high_surrogates(units);
        if ((high | taken) == 0) break;
        if (high == kSixteenPairs && taken == 0) {
            out = decode_sixteen_pairs(units, out);
            p += kUnitBlock;
            continue;
        }
        // A high surrogate that is not kept, being a partner or in the
        // last lane, may give a pair's value: it is not written.
        const utf16_lanes::MixedBlockPlan plan =
            utf16_lanes::plan_mixed_block(high, taken, kMixedStep);
        out = decode_block<HalfStore::kWhole>(widen_at<kBigEndian>(p, units), high, plan.kept, out);
        taken = plan.taken;
        p += kMixedStep;
    }
    return p;
}

#include "ustring/internal/codec/x86/utf16_block_runs.h"

template <bool kBigEndian, bool kStopAtZero = false>
uint32_t* decode_in_byte_order(const char16_t* p, const char16_t* last, bool last_is_zero_unit,
                               uint32_t* out, const char16_t** stop = nullptr) {
    p = decode_block_runs<kBigEndian, kStopAtZero>(p, last, last_is_zero_unit, out, kUnitBlock);
    // The last units, read with a mask: the lanes past the input read as
    // zero, which is the partner a high surrogate in the last unit takes
    // when the text's zero unit follows; otherwise that one stays alone.
    // When the decoding stops at the zero unit and no block held it, the
    // same load finds it among these units.
    unsigned count = static_cast<unsigned>(last - p);
    uint32_t lanes = first_lanes(count);
    const __m512i units = in_host_order<kBigEndian>(_mm512_maskz_loadu_epi16(lanes, p));
    if (kStopAtZero) {
        const uint32_t zeros = ZeroScan::zero_bits(units) & lanes;
        if (zeros != 0) {
            count = _tzcnt_u32(zeros);
            lanes = first_lanes(count);
            last = p + count;
            last_is_zero_unit = true;
        }
        *stop = last;
    }
    if (count == 0) return out;
    const uint32_t high = high_surrogates(units) & lanes;
    if (high == 0) {
        const auto lower_lanes = static_cast<__mmask16>(lanes);
        const auto upper_lanes = static_cast<__mmask16>(lanes >> 16);
        _mm512_mask_storeu_epi32(out, lower_lanes,
                                 _mm512_cvtepu16_epi32(_mm512_castsi512_si256(units)));
        _mm512_mask_storeu_epi32(out + 16, upper_lanes,
                                 _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(units, 1)));
        return out + count;
    }
    const uint32_t partners = utf16_lanes::partner_lanes(high) & lanes;
    uint32_t pair_starts = high & ~partners;
    if (!last_is_zero_unit) pair_starts &= ~(1u << (count - 1));
    return decode_block<HalfStore::kMasked>(widen(units), pair_starts, lanes & ~partners, out);
}

// Each code point as a 32-bit word of the units it becomes, the first in
// the low half: a value below 0x10000 is its own low 16 bits; any other is
// the pair, its high unit cut to 16 bits.
__m512i unit_words(__m512i points, __mmask16 pairs) {
    const __m512i offset = _mm512_sub_epi32(points, _mm512_set1_epi32(0x10000));
    const __m512i first =
        _mm512_and_si512(_mm512_add_epi32(_mm512_srli_epi32(offset, 10), _mm512_set1_epi32(0xD800)),
                         _mm512_set1_epi32(0xFFFF));
    const __m512i second = _mm512_or_si512(_mm512_and_si512(points, _mm512_set1_epi32(0x3FF)),
                                           _mm512_set1_epi32(0xDC00));
    return _mm512_mask_or_epi32(points, pairs, first, _mm512_slli_epi32(second, 16));
}

__mmask16 pair_lanes(__m512i points) {
    return _mm512_cmpge_epu32_mask(points, _mm512_set1_epi32(0x10000));
}

// Writes the code points of `lanes` lanes; returns the end of the units.
template <bool kBigEndian>
[[gnu::always_inline]] inline char16_t* encode_block(__m512i points, __mmask16 lanes,
                                                     char16_t* out) {
    const __mmask16 pairs = pair_lanes(points) & lanes;
    if (pairs == 0) {
        __m256i units = _mm512_cvtepi32_epi16(points);
        if (kBigEndian) units = swap_unit_bytes(units);
        _mm256_mask_storeu_epi16(out, lanes, units);
        return out + _mm_popcnt_u32(lanes);
    }
    __m512i words = unit_words(points, pairs);
    if (kBigEndian) words = swap_unit_bytes(words);
    if (pairs == lanes) {
        // Only pairs, as in emoji text: each lane's word is its two units
        // in order, so the words are the result as they stand.
        const unsigned n = 2 * static_cast<unsigned>(_mm_popcnt_u32(lanes));
        _mm512_mask_storeu_epi16(out, first_lanes(n), words);
        return out + n;
    }
    // Every lane's first unit, and a pair's second one.
    const uint32_t kept = _pdep_u32(lanes, 0x55555555u) | _pdep_u32(pairs, 0xAAAAAAAAu);
    const unsigned n = static_cast<unsigned>(_mm_popcnt_u32(kept));
    _mm512_mask_storeu_epi16(out, first_lanes(n), _mm512_maskz_compress_epi16(kept, words));
    return out + n;
}

// Narrows the blocks from p on whose code points are all below 0x10000, as
// most text is made of, and returns where the first other block, or the
// last code points, begin. The loop calls nothing, so its constants stay
// in registers. Each code point gives at least one unit, so the sixteen
// units written for sixteen of them are all part of the result.
template <bool kBigEndian>
const uint32_t* narrow_plain_blocks(const uint32_t* p, const uint32_t* last, char16_t*& out) {
    while (last - p >= kPointBlock) {
        const __m512i points = _mm512_loadu_si512(p);
        if (pair_lanes(points) != 0) break;
        __m256i units = _mm512_cvtepi32_epi16(points);
        if (kBigEndian) units = swap_unit_bytes(units);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), units);
        p += kPointBlock;
        out += kPointBlock;
    }
    return p;
}

template <bool kBigEndian>
char16_t* encode_in_byte_order(const uint32_t* p, const uint32_t* last, char16_t* out) {
    for (;;) {
        p = narrow_plain_blocks<kBigEndian>(p, last, out);
        if (last - p < kPointBlock) break;
        out = encode_block<kBigEndian>(_mm512_loadu_si512(p), 0xFFFF, out);
        p += kPointBlock;
    }
    const auto count = static_cast<unsigned>(last - p);
    if (count == 0) return out;
    const auto lanes = static_cast<__mmask16>(first_lanes(count));
    return encode_block<kBigEndian>(_mm512_maskz_loadu_epi32(lanes, p), lanes, out);
}

// What each function returns through (utf16_functions.h).
template <typename T>
T leave(T result) {
    return with_upper_halves_cleared(result);
}

}  // namespace

#include "ustring/internal/codec/x86/utf16_functions.h"

uint64_t utf16_length(const uint32_t* first, const uint32_t* last) {
    const uint32_t* p = first;
    uint64_t pairs = 0;
    for (; last - p >= kPointBlock; p += kPointBlock) {
        pairs += _mm_popcnt_u32(pair_lanes(_mm512_loadu_si512(p)));
    }
    const auto lanes = static_cast<__mmask16>(first_lanes(static_cast<unsigned>(last - p)));
    pairs += _mm_popcnt_u32(pair_lanes(_mm512_maskz_loadu_epi32(lanes, p)) & lanes);
    return leave(static_cast<uint64_t>(last - first) + pairs);
}

}  // namespace avx512
}  // namespace ustring_codec
