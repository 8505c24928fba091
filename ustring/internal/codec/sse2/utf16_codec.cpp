// The UTF-16 codecs with SSE2: eight units or code points per step. A block
// of units with a high surrogate is worked out in the vector too, and its
// code points are then written out one lane at a time, as SSE2 has no
// shuffle by a computed index; so are the units of a block of code points
// that mixes single units and pairs. The last units go through the scalar
// code.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/x86/utf16_lanes.h"
#include "ustring/internal/codec/x86/utf16_pair_count.h"
#include "ustring/internal/codec/x86/utf16_zero_scan.h"

namespace ustring_codec {
namespace sse2 {

namespace {

constexpr std::ptrdiff_t kBlock = 8;  // units or code points per step

__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

__m128i set16(uint16_t value) { return _mm_set1_epi16(static_cast<short>(value)); }

__m128i swap_unit_bytes(__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

template <bool kBigEndian>
__m128i load_units(const char16_t* p) {
    const __m128i units = load(p);
    return kBigEndian ? swap_unit_bytes(units) : units;
}

// All ones in each 16-bit lane that holds a high surrogate (top six bits
// 110110).
__m128i high_surrogates(__m128i units) {
    return _mm_cmpeq_epi16(_mm_and_si128(units, set16(0xFC00)), set16(0xD800));
}

// One bit per 16-bit lane of an all-ones-or-zero lane vector.
uint32_t lane_bits(__m128i lanes) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128())));
}

// All ones in each 16-bit lane whose bit is set in `bits` (8 lanes).
__m128i lanes_of(uint32_t bits) {
    const __m128i lane_bit = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm_cmpeq_epi16(_mm_and_si128(set16(static_cast<uint16_t>(bits)), lane_bit), lane_bit);
}

__m128i select(__m128i mask, __m128i when_set, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, when_set), _mm_andnot_si128(mask, otherwise));
}

// ((w - 0xD7C0) << 10) | (x & 0x3FF) for each unit w and the unit x after
// it, as low and high 16-bit halves: 0xD7C0 is a multiple of 64, so the low
// half keeps w's low six bits.
__m128i pair_low_halves(__m128i units) {
    const __m128i next = _mm_srli_si128(units, 2);
    return _mm_or_si128(_mm_slli_epi16(units, 10), _mm_and_si128(next, set16(0x3FF)));
}
__m128i pair_high_halves(__m128i units) {
    return _mm_sub_epi16(_mm_srli_epi16(units, 6), set16(0xD7C0 >> 6));
}

// Four pairs, each filling two lanes, as in emoji text: their code points
// are those of the even lanes.
constexpr uint32_t kFourPairs = 0x55;

uint32_t* decode_four_pairs(__m128i units, uint32_t* out) {
    const __m128i low = pair_low_halves(units);
    const __m128i high = pair_high_halves(units);
    const __m128 lower_lanes = _mm_castsi128_ps(_mm_unpacklo_epi16(low, high));
    const __m128 upper_lanes = _mm_castsi128_ps(_mm_unpackhi_epi16(low, high));
    store(out, _mm_castps_si128(_mm_shuffle_ps(lower_lanes, upper_lanes, _MM_SHUFFLE(2, 0, 2, 0))));
    return out + 4;
}

// Decodes the block at `units` by its plan: a pair's code point goes to
// the lane of its high surrogate, and every kept lane is written in order.
uint32_t* decode_planned_block(__m128i units, const utf16_lanes::BlockPlan& plan, uint32_t* out) {
    const __m128i low_half = pair_low_halves(units);
    const __m128i high_half = pair_high_halves(units);
    const __m128i starts = lanes_of(plan.pair_starts);
    const __m128i low = select(starts, low_half, units);
    const __m128i high = _mm_and_si128(starts, high_half);
    const __m128i lower_lanes = _mm_unpacklo_epi16(low, high);
    const __m128i upper_lanes = _mm_unpackhi_epi16(low, high);
    alignas(16) uint32_t points[kBlock];
    _mm_store_si128(reinterpret_cast<__m128i*>(points), lower_lanes);
    _mm_store_si128(reinterpret_cast<__m128i*>(points + 4), upper_lanes);
    for (int lane = 0; lane < kBlock; ++lane) {
        *out = points[lane];
        out += (plan.kept >> lane) & 1;
    }
    return out;
}

// The zero-unit search of this level (utf16_zero_scan.h).
struct ZeroScan {
    using Block = __m128i;
    static constexpr unsigned kBytesPerBit = 1;
    static uint32_t zero_bits(__m128i units) {
        return static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())));
    }
    static __m128i load_block(const char16_t* units) { return load(units); }
    static uint32_t count_rest(const char16_t* units, uint32_t count) {
        return scalar::count_utf16_units(units, count);
    }
};

// Widens the blocks from p on that hold no surrogate (nor, when the
// decoding stops at the zero unit, a zero unit), as most text is made of,
// and returns where the first other block, or the last units, begin. The
// loop calls nothing, so its constants stay in registers.
template <bool kBigEndian, bool kStopAtZero>
const char16_t* widen_plain_blocks(const char16_t* p, const char16_t* last, uint32_t*& out) {
    while (last - p >= kBlock) {
        const __m128i units = load_units<kBigEndian>(p);
        __m128i special = high_surrogates(units);
        if (kStopAtZero)
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_setzero_si128()));
        if (_mm_movemask_epi8(special) != 0) break;
        store(out, _mm_unpacklo_epi16(units, _mm_setzero_si128()));
        store(out + 4, _mm_unpackhi_epi16(units, _mm_setzero_si128()));
        p += kBlock;
        out += kBlock;
    }
    return p;
}

template <bool kBigEndian, bool kStopAtZero = false>
uint32_t* decode_in_byte_order(const char16_t* p, const char16_t* last, bool last_is_zero_unit,
                               uint32_t* out, const char16_t** stop = nullptr) {
    // A block read whole lies inside the input, and its code points, one
    // per unit at most, inside the room the output has for them.
    for (;;) {
        p = widen_plain_blocks<kBigEndian, kStopAtZero>(p, last, out);
        if (last - p < kBlock) break;
        const __m128i units = load_units<kBigEndian>(p);
        if (ends_in_block<kStopAtZero, ZeroScan>(units, p, last, last_is_zero_unit)) break;
        const __m128i high = high_surrogates(units);
        const uint32_t high_lanes = lane_bits(high);
        if (high_lanes == kFourPairs) {
            out = decode_four_pairs(units, out);
            p += kBlock;
            continue;
        }
        const utf16_lanes::BlockPlan plan = utf16_lanes::plan_block(high_lanes, kBlock);
        out = decode_planned_block(units, plan, out);
        p += plan.used;
    }
    end_at_zero_unit<kStopAtZero, ZeroScan>(p, last, last_is_zero_unit, stop);
    return scalar::decode_utf16(p, last, kBigEndian, last_is_zero_unit, out);
}

// Each code point as a 32-bit word of the units it becomes, the first in
// the low half: a value below 0x10000 is its own low 16 bits; any other is
// the pair, its high unit cut to 16 bits.
__m128i unit_words(__m128i points, __m128i pairs) {
    const __m128i offset = _mm_sub_epi32(points, _mm_set1_epi32(0x10000));
    const __m128i first = _mm_and_si128(
        _mm_add_epi32(_mm_srli_epi32(offset, 10), _mm_set1_epi32(0xD800)), _mm_set1_epi32(0xFFFF));
    const __m128i second =
        _mm_or_si128(_mm_and_si128(points, _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0xDC00));
    return select(pairs, _mm_or_si128(first, _mm_slli_epi32(second, 16)), points);
}

// All ones in each 32-bit lane whose value needs a pair.
__m128i pair_lanes(__m128i points) {
    return _mm_cmpgt_epi32(_mm_srli_epi32(points, 16), _mm_setzero_si128());
}

// The low 16 bits of each 32-bit lane of two vectors, in order.
__m128i low_units(__m128i a, __m128i b) {
    // Sign-extending the low half first makes the saturating pack exact.
    const __m128i a16 = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
    const __m128i b16 = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
    return _mm_packs_epi32(a16, b16);
}

// Writes the units of four code points, single units and pairs mixed, from
// their words (unit_words), a pair where `pair_bits` has the lane's bit.
// Each word is stored whole: after a single unit, the slot it also writes
// belongs to the next code point, which overwrites it, so a code point
// must follow the four.
char16_t* store_words(__m128i words, int pair_bits, char16_t* out) {
    for (int lane = 0; lane < 4; ++lane, pair_bits >>= 1) {
        const auto word = static_cast<uint32_t>(_mm_cvtsi128_si32(words));
        std::memcpy(out, &word, sizeof word);
        out += 1 + (pair_bits & 1);
        words = _mm_srli_si128(words, 4);
    }
    return out;
}

template <bool kBigEndian>
char16_t* encode_in_byte_order(const uint32_t* p, const uint32_t* last, char16_t* out) {
    // Each code point gives at least one unit, so while kBlock code points
    // remain, the next kBlock units written are part of the result.
    while (last - p >= kBlock) {
        const __m128i a = load(p);
        const __m128i b = load(p + 4);
        const __m128i pairs_a = pair_lanes(a);
        const __m128i pairs_b = pair_lanes(b);
        const int pair_bits = _mm_movemask_ps(_mm_castsi128_ps(pairs_a)) |
                              (_mm_movemask_ps(_mm_castsi128_ps(pairs_b)) << 4);
        if (pair_bits == 0) {
            const __m128i units = low_units(a, b);
            store(out, kBigEndian ? swap_unit_bytes(units) : units);
            p += kBlock;
            out += kBlock;
            continue;
        }
        // Single units and pairs mixed are written a word a code point
        // (store_words), which needs a code point after the block.
        const bool mixed = pair_bits != 0xFF;
        if (mixed && last - p == kBlock) break;
        __m128i words_a = unit_words(a, pairs_a);
        __m128i words_b = unit_words(b, pairs_b);
        if (kBigEndian) {
            words_a = swap_unit_bytes(words_a);
            words_b = swap_unit_bytes(words_b);
        }
        p += kBlock;
        if (mixed) {
            out = store_words(words_a, pair_bits & 0xF, out);
            out = store_words(words_b, pair_bits >> 4, out);
            continue;
        }
        // Eight pairs, as in emoji text: each lane's word is its two units
        // in order, so the words are the result as they stand.
        store(out, words_a);
        store(out + 8, words_b);
        out += 2 * kBlock;
    }
    return scalar::encode_utf16(p, last, kBigEndian, out);
}

// The pair count of this level (utf16_pair_count.h).
struct PairCount {
    using Block = __m128i;
    static __m128i add_pairs(__m128i counts, const uint32_t* points) {
        return _mm_sub_epi32(counts, pair_lanes(load(points)));
    }
    static void store_counts(uint32_t* lanes, __m128i counts) {
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
    }
};

// What each function returns through (utf16_functions.h).
template <typename T>
T leave(T result) {
    return result;
}

}  // namespace

#include "ustring/internal/codec/x86/utf16_functions.h"

uint64_t utf16_length(const uint32_t* first, const uint32_t* last) {
    return utf16_length_by_lane_counts<PairCount>(first, last);
}

}  // namespace sse2
}  // namespace ustring_codec
