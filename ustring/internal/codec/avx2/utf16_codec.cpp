// The UTF-16 codecs with AVX2: sixteen units or code points per step. The
// code points of a block are packed together by a lane shuffle from a small
// table, surrogate pairs included. The last units of a decoding are read
// as the block that ends with them when none of it is a high surrogate;
// otherwise the scalar code decodes them.

#include <cstddef>
#include <cstdint>

#include "ustring/internal/codec/avx2/masked_words.h"
#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/utf16_units.h"
#include "ustring/internal/codec/x86/utf16_lanes.h"
#include "ustring/internal/codec/x86/utf16_pair_count.h"
#include "ustring/internal/codec/x86/utf16_zero_scan.h"
#include "ustring/internal/codec/x86/intrinsics.h"

namespace ustring_codec {
namespace avx2 {

namespace {

constexpr std::ptrdiff_t kBlock = 16;  // units or code points per step

__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

__m128i load_half(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

__m256i set16(uint16_t value) { return _mm256_set1_epi16(static_cast<short>(value)); }

// Swaps the two bytes of every 16-bit lane.
__m256i swap_unit_bytes(__m256i v) {
    const __m256i order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                           0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    return _mm256_shuffle_epi8(v, order);
}

__m128i swap_unit_bytes(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
}

template <bool kBigEndian>
__m256i load_units(const char16_t* p) {
    const __m256i units = load(p);
    return kBigEndian ? swap_unit_bytes(units) : units;
}

__m256i high_surrogates(__m256i units) {
    return _mm256_cmpeq_epi16(_mm256_and_si256(units, set16(0xFC00)), set16(0xD800));
}

// One bit per 16-bit lane of an all-ones-or-zero lane vector. The packing
// works within each half, so the bytes come out as lanes 0-7 twice, then
// 8-15 twice; the bits from the middle are the sixteen in order. No lane
// crosses the halves, which spares a shuffle.
uint32_t lane_bits(__m256i lanes) {
    const auto bytes =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(lanes, lanes)));
    return (bytes >> 8) & 0xFFFF;
}

// For each set of kept lanes of eight 32-bit lanes, the lanes in order.
struct KeepTable {
    uint8_t lanes[256][8];
};

constexpr KeepTable make_keep_table() {
    KeepTable table{};
    for (unsigned kept = 0; kept < 256; ++kept) {
        unsigned n = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (kept & (1u << lane)) table.lanes[kept][n++] = static_cast<uint8_t>(lane);
        }
    }
    return table;
}

constexpr KeepTable kKeepTable = make_keep_table();

// Writes the kept lanes of eight 32-bit lanes in order; returns the end.
uint32_t* store_kept(uint32_t* out, __m256i points, uint32_t kept) {
    const __m128i indexes =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepTable.lanes[kept]));
    store(out, _mm256_permutevar8x32_epi32(points, _mm256_cvtepu8_epi32(indexes)));
    return out + _mm_popcnt_u32(kept);
}

// The code points of a block of units, pairs at the lane of their high
// surrogate, packed in order; returns their end. Lanes set in `pairs` give
// the pair's code point, the others their own unit; only `kept` lanes are
// written, so a lane that is not kept may be in `pairs` or not. Each half
// is stored whole: up to eight slots past the end, all inside the room of
// the block's sixteen units.
[[gnu::always_inline]] inline uint32_t* decode_block(__m256i units, __m256i pairs, uint32_t kept,
                                                     uint32_t* out) {
    // The unit after each lane: the block moved down one lane, across the
    // middle.
    const __m256i upper_half = _mm256_permute2x128_si256(units, units, 0x81);
    const __m256i next = _mm256_alignr_epi8(upper_half, units, 2);
    // ((w - 0xD7C0) << 10) | (x & 0x3FF), as low and high 16-bit halves:
    // 0xD7C0 is a multiple of 64, so the low half keeps w's low six bits.
    const __m256i low_half =
        _mm256_or_si256(_mm256_slli_epi16(units, 10), _mm256_and_si256(next, set16(0x3FF)));
    const __m256i high_half = _mm256_sub_epi16(_mm256_srli_epi16(units, 6), set16(0xD7C0 >> 6));
    const __m256i low = _mm256_blendv_epi8(units, low_half, pairs);
    const __m256i high = _mm256_and_si256(pairs, high_half);
    // The interleaving works within each half: lanes 0-3 and 8-11, then
    // 4-7 and 12-15.
    const __m256i lower_lanes = _mm256_unpacklo_epi16(low, high);
    const __m256i upper_lanes = _mm256_unpackhi_epi16(low, high);
    out = store_kept(out, _mm256_permute2x128_si256(lower_lanes, upper_lanes, 0x20), kept & 0xFF);
    return store_kept(out, _mm256_permute2x128_si256(lower_lanes, upper_lanes, 0x31), kept >> 8);
}

// The zero-unit search of this level (utf16_zero_scan.h).
struct ZeroScan {
    using Block = __m256i;
    static constexpr unsigned kBytesPerBit = 1;
    static uint32_t zero_bits(__m256i units) {
        return static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi16(units, _mm256_setzero_si256())));
    }
    static __m256i load_block(const char16_t* units) { return load(units); }
    // The last units: their whole 32-bit words through a masked load, which
    // reads nothing past them, and an odd last unit alone.
    static uint32_t count_rest(const char16_t* units, uint32_t count) {
        const uint32_t words = count / 2;
        const __m256i loaded = load_words(units, words);
        const uint32_t loaded_bytes = words >= 8 ? ~0u : (1u << (4 * words)) - 1;
        const uint32_t zeros = zero_bits(loaded) & loaded_bytes;
        if (zeros != 0) return static_cast<uint32_t>(__builtin_ctz(zeros)) / 2;
        if (count % 2 != 0 && units[count - 1] == 0) return count - 1;
        return count;
    }
};

// Eight pairs, each filling two lanes, as in emoji text: each 32-bit lane
// holds one, its high surrogate in the low half, and gives its code point
// as decode_planned_block does, from the partner's low ten bits.
constexpr uint32_t kEightPairs = 0x5555;

uint32_t* decode_eight_pairs(__m256i units, uint32_t* out) {
    const __m256i high = _mm256_and_si256(units, _mm256_set1_epi32(0xFFFF));
    const __m256i partner =
        _mm256_and_si256(_mm256_srli_epi32(units, 16), _mm256_set1_epi32(0x3FF));
    const __m256i offset = _mm256_sub_epi32(high, _mm256_set1_epi32(0xD7C0));
    store(out, _mm256_or_si256(_mm256_slli_epi32(offset, 10), partner));
    return out + 8;
}

// Widens the blocks from p on that hold no surrogate (nor, when the
// decoding stops at the zero unit, a zero unit), as most text is made of,
// and returns where the first other block, or the last units, begin. The
// loop calls nothing, so its constants stay in registers.
template <bool kBigEndian, bool kStopAtZero>
[[gnu::always_inline]] inline const char16_t* widen_plain_blocks(const char16_t* p,
                                                                 const char16_t* last,
                                                                 uint32_t*& out) {
    // Lanes of units that a plain block may not hold.
    const auto special = [](__m256i units) {
        const __m256i high = high_surrogates(units);
        if (!kStopAtZero) return high;
        return _mm256_or_si256(high, _mm256_cmpeq_epi16(units, _mm256_setzero_si256()));
    };
    const auto widen = [](const char16_t* from, __m256i units, uint32_t* to) {
        if (kBigEndian) {
            store(to, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(units)));
            store(to + 8, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(units, 1)));
        } else {
            // Widened straight from the input, each half by its own load:
            // cheaper than taking the upper half out of the register.
            store(to, _mm256_cvtepu16_epi32(load_half(from)));
            store(to + 8, _mm256_cvtepu16_epi32(load_half(from + kBlock / 2)));
        }
    };
    // Two blocks to a test while they are plain, so that the loop's branch
    // is taken once for both, a zero unit in either found in their smaller
    // units; the loop below takes the block that is not plain.
    while (last - p >= 2 * kBlock) {
        const __m256i a = load_units<kBigEndian>(p);
        const __m256i b = load_units<kBigEndian>(p + kBlock);
        __m256i either = _mm256_or_si256(high_surrogates(a), high_surrogates(b));
        if (kStopAtZero) {
            const __m256i smaller = _mm256_min_epu16(a, b);
            either = _mm256_or_si256(either, _mm256_cmpeq_epi16(smaller, _mm256_setzero_si256()));
        }
        if (_mm256_movemask_epi8(either) != 0) break;
        widen(p, a, out);
        widen(p + kBlock, b, out + kBlock);
        p += 2 * kBlock;
        out += 2 * kBlock;
    }
    while (last - p >= kBlock) {
        const __m256i units = load_units<kBigEndian>(p);
        if (_mm256_movemask_epi8(special(units)) != 0) break;
        widen(p, units, out);
        p += kBlock;
        out += kBlock;
    }
    return p;
}

// Blocks with surrogates advance one unit less than a block
// (utf16_block_runs.h).
constexpr std::ptrdiff_t kMixedStep = kBlock - 1;

// The blocks with surrogates from p on (utf16_block_runs.h). The loop calls
// nothing, so its constants stay in registers.
template <bool kBigEndian, bool kStopAtZero>
[[gnu::always_inline]] inline const char16_t* decode_mixed_blocks(const char16_t* p,
                                                                  const char16_t*& last,
                                                                  bool& last_is_zero_unit,
                                                                  uint32_t*& out, uint32_t& taken) {
    // A block read whole lies inside the input, and its code points, one
    // per unit at most, inside the room the output has for them.
    while (last - p >= kBlock) {
        const __m256i units = load_units<kBigEndian>(p);
        // A zero unit never lies in a taken lane: the block before found it.
        if (ends_in_block<kStopAtZero, ZeroScan>(units, p, last, last_is_zero_unit)) break;
        const __m256i high = high_surrogates(units);
        const uint32_t high_lanes = lane_bits(high);
        if ((high_lanes | taken) == 0) break;
        if (high_lanes == kEightPairs && taken == 0) {
            out = decode_eight_pairs(units, out);
            p += kBlock;
            continue;
        }
        // A high surrogate that is not kept, being a partner or in the
        // last lane, may give a pair's value: it is not written.
        const utf16_lanes::MixedBlockPlan plan =
            utf16_lanes::plan_mixed_block(high_lanes, taken, kMixedStep);
        out = decode_block(units, high, plan.kept, out);
        taken = plan.taken;
        p += kMixedStep;
    }
    return p;
}

#include "ustring/internal/codec/x86/utf16_block_runs.h"

// The last units from p on, fewer than a block but some, after more than a
// block of text from `first`: the block that ends with them is read whole.
// When neither its units nor the one before it is a high surrogate, each of
// its units gives one code point, so its code points are written whole,
// ending where the text's end (those before p again, alike), and true is
// returned. A decoding that stops at the zero unit finds it among them
// when no block did, and moves `last` to it. Otherwise false, and nothing
// is written.
template <bool kBigEndian, bool kStopAtZero>
bool widened_last_block(const char16_t* first, const char16_t* p, const char16_t*& last,
                        bool last_is_zero_unit, uint32_t*& out) {
    if (p == last || last - first <= kBlock) return false;
    if (is_high_surrogate(in_host_order<kBigEndian>(last[-kBlock - 1]))) return false;
    const __m256i units = load_units<kBigEndian>(last - kBlock);
    if (_mm256_movemask_epi8(high_surrogates(units)) != 0) return false;
    uint32_t* const block_out = out + (last - p) - kBlock;
    store(block_out, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(units)));
    store(block_out + 8, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(units, 1)));
    out = block_out + kBlock;
    if (kStopAtZero && !last_is_zero_unit) {
        // The blocks before p held none, so the first is among the last units.
        const uint32_t zeros = lane_bits(_mm256_cmpeq_epi16(units, _mm256_setzero_si256()));
        if (zeros != 0) {
            const auto zero = static_cast<unsigned>(__builtin_ctz(zeros));
            out = block_out + zero;
            last = last - kBlock + zero;
        }
    }
    return true;
}

template <bool kBigEndian, bool kStopAtZero = false>
uint32_t* decode_in_byte_order(const char16_t* p, const char16_t* last, bool last_is_zero_unit,
                               uint32_t* out, const char16_t** stop = nullptr) {
    const char16_t* const first = p;
    p = decode_block_runs<kBigEndian, kStopAtZero>(p, last, last_is_zero_unit, out, kBlock);
    if (widened_last_block<kBigEndian, kStopAtZero>(first, p, last, last_is_zero_unit, out)) {
        if (kStopAtZero) *stop = last;
        return out;
    }
    end_at_zero_unit<kStopAtZero, ZeroScan>(p, last, last_is_zero_unit, stop);
    return scalar::decode_utf16(p, last, kBigEndian, last_is_zero_unit, out);
}

// For each set of pair lanes among four 32-bit lanes of unit words (the
// first unit in the low half), the byte shuffle that keeps each lane's first
// unit and a pair's second one, in order.
struct PairTable {
    uint8_t bytes[16][16];
};

constexpr PairTable make_pair_table() {
    PairTable table{};
    for (unsigned pairs = 0; pairs < 16; ++pairs) {
        unsigned n = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            const unsigned units = (pairs & (1u << lane)) ? 2 : 1;
            for (unsigned byte = 0; byte < 2 * units; ++byte) {
                table.bytes[pairs][n++] = static_cast<uint8_t>(4 * lane + byte);
            }
        }
        while (n < 16) table.bytes[pairs][n++] = 0x80;
    }
    return table;
}

constexpr PairTable kPairTable = make_pair_table();

__m256i pair_lanes(__m256i points) {
    return _mm256_cmpgt_epi32(_mm256_srli_epi32(points, 16), _mm256_setzero_si256());
}

// Each code point as a 32-bit word of the units it becomes, the first in
// the low half: a value below 0x10000 is its own low 16 bits; any other is
// the pair, its high unit cut to 16 bits.
__m256i unit_words(__m256i points, __m256i pairs) {
    const __m256i offset = _mm256_sub_epi32(points, _mm256_set1_epi32(0x10000));
    const __m256i first =
        _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(offset, 10), _mm256_set1_epi32(0xD800)),
                         _mm256_set1_epi32(0xFFFF));
    const __m256i second = _mm256_or_si256(_mm256_and_si256(points, _mm256_set1_epi32(0x3FF)),
                                           _mm256_set1_epi32(0xDC00));
    return _mm256_blendv_epi8(points, _mm256_or_si256(first, _mm256_slli_epi32(second, 16)), pairs);
}

// The low 16 bits of sixteen 32-bit lanes below 0x10000, in order.
__m256i low_units(__m256i a, __m256i b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

template <bool kBigEndian>
char16_t* encode_in_byte_order(const uint32_t* p, const uint32_t* last, char16_t* out) {
    // Each code point gives at least one unit, so while n code points
    // remain, the next n units written are part of the result.
    while (last - p >= kBlock) {
        const __m256i a = load(p);
        const __m256i b = load(p + 8);
        const __m256i pairs_a = pair_lanes(a);
        const __m256i pairs_b = pair_lanes(b);
        const __m256i any_pairs = _mm256_or_si256(pairs_a, pairs_b);
        if (_mm256_testz_si256(any_pairs, any_pairs)) {
            const __m256i units = low_units(a, b);
            store(out, kBigEndian ? swap_unit_bytes(units) : units);
            p += kBlock;
            out += kBlock;
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_and_si256(pairs_a, pairs_b)) == -1) {
            // Sixteen pairs, as in emoji text: each lane's word is its two
            // units in order, so the words are the result as they stand.
            const __m256i words_a = unit_words(a, pairs_a);
            const __m256i words_b = unit_words(b, pairs_b);
            store(out, kBigEndian ? swap_unit_bytes(words_a) : words_a);
            store(out + kBlock, kBigEndian ? swap_unit_bytes(words_b) : words_b);
            p += kBlock;
            out += 2 * kBlock;
            continue;
        }
        // Eight code points per step here: the four of each half are
        // packed by the pair table and written one after the other, each
        // store of eight units within the sixteen code points left.
        __m256i words = unit_words(a, pairs_a);
        if (kBigEndian) words = swap_unit_bytes(words);
        const unsigned pair_bits =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pairs_a)));
        const __m128i lower = _mm_shuffle_epi8(
            _mm256_castsi256_si128(words),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPairTable.bytes[pair_bits & 0xF])));
        const __m128i upper = _mm_shuffle_epi8(
            _mm256_extracti128_si256(words, 1),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPairTable.bytes[pair_bits >> 4])));
        store(out, lower);
        out += 4 + _mm_popcnt_u32(pair_bits & 0xF);
        store(out, upper);
        out += 4 + _mm_popcnt_u32(pair_bits >> 4);
        p += kBlock / 2;
    }
    // The last code points, eight a step while they are all single units or
    // all pairs, as short texts of one script are: each step writes exactly
    // its own units.
    while (last - p >= kBlock / 2) {
        const __m256i points = load(p);
        const __m256i pairs = pair_lanes(points);
        const int pair_bits = _mm256_movemask_ps(_mm256_castsi256_ps(pairs));
        if (pair_bits == 0) {
            const __m128i units = _mm_packus_epi32(_mm256_castsi256_si128(points),
                                                   _mm256_extracti128_si256(points, 1));
            store(out, kBigEndian ? swap_unit_bytes(units) : units);
            out += kBlock / 2;
        } else if (pair_bits == 0xFF) {
            const __m256i words = unit_words(points, pairs);
            store(out, kBigEndian ? swap_unit_bytes(words) : words);
            out += kBlock;
        } else {
            break;
        }
        p += kBlock / 2;
    }
    return scalar::encode_utf16(p, last, kBigEndian, out);
}

// The pair count of this level (utf16_pair_count.h).
struct PairCount {
    using Block = __m256i;
    static __m256i add_pairs(__m256i counts, const uint32_t* points) {
        return _mm256_sub_epi32(counts, pair_lanes(load(points)));
    }
    static void store_counts(uint32_t* lanes, __m256i counts) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), counts);
    }
};

// What each function returns through (utf16_functions.h).
template <typename T>
T leave(T result) {
    return with_upper_halves_cleared(result);
}

}  // namespace

#include "ustring/internal/codec/x86/utf16_functions.h"

uint64_t utf16_length(const uint32_t* first, const uint32_t* last) {
    return leave(utf16_length_by_lane_counts<PairCount>(first, last));
}

}  // namespace avx2
}  // namespace ustring_codec
