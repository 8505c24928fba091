// The strict UTF-8 check with AVX-512 (BW, VBMI), 64 bytes a block: each
// byte's error bits looked up by nibble with a byte permutation
// (utf8_validate_blocks.h).

// GCC's AVX-512 intrinsics fill the lanes a full-width operation leaves
// alone from a deliberately undefined register, which its own warnings take
// for a read before a write (GCC bug 105593); nothing here reads such lanes.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <cstdint>

#include "ustring/internal/codec/x86/intrinsics.h"
#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/x86/utf8_validate_blocks.h"

namespace ustring_codec {
namespace avx512 {

namespace {

struct Ops {
    static constexpr std::size_t kBlock = 64;

    static __m512i zero() { return _mm512_setzero_si512(); }
    static __m512i load(const unsigned char* p) { return _mm512_loadu_si512(p); }
    static constexpr bool kMaskedLoads = true;
    // The address n bytes before p is worked out as a number: it may lie
    // before the input (or p may be null, for an empty input), where the
    // mask reads nothing, and a pointer may not be moved there.
    static __m512i load_before(const unsigned char* p, std::ptrdiff_t n, const unsigned char* begin,
                               const unsigned char* end) {
        const std::ptrdiff_t stop = (end - p) + n;     // below kBlock + 3
        const std::ptrdiff_t start = n - (p - begin);  // at most 3
        const uint64_t lanes =
            first_bytes(uint32_t(stop)) & ~first_bytes(uint32_t(start > 0 ? start : 0));
        const auto* from = reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) -
                                                         static_cast<std::uintptr_t>(n));
        return _mm512_maskz_loadu_epi8(lanes, from);
    }
    static bool is_ascii(__m512i v) { return _mm512_movepi8_mask(v) == 0; }
    static __m512i lowest(__m512i a, __m512i b) { return _mm512_min_epi8(a, b); }
    static __m512i least(__m512i a, __m512i b) { return _mm512_min_epu8(a, b); }
    static bool is_ascii_above_zero(__m512i v) {
        const __mmask64 above_zero = _mm512_cmpgt_epi8_mask(v, _mm512_setzero_si512());
        return _kortestc_mask64_u8(above_zero, above_zero) != 0;
    }
    static uint64_t zero_bytes(__m512i v) { return _mm512_testn_epi8_mask(v, v); }

    // The block's bytes moved up by `n` (1 to 3), the last bytes of the
    // block before coming in at the start: byte i takes index 64 + i - n
    // of the two blocks, the one before below 64.
    template <int n>
    struct ShiftIndexes {
        alignas(64) uint8_t at[64] = {};
        constexpr ShiftIndexes() {
            for (int i = 0; i < 64; ++i) at[i] = uint8_t(64 + i - n);
        }
    };
    template <int n>
    static __m512i before(__m512i input, __m512i previous) {
        static constexpr ShiftIndexes<n> kIndexes{};
        return _mm512_permutex2var_epi8(previous, _mm512_load_si512(kIndexes.at), input);
    }

    static __m512i table(const uint8_t (&bytes)[16]) {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    static __m512i held(__m512i v) { return held_in_register(v); }
    using Classifier = NibbleClassifier<Ops>;
    // A permutation reads the low six bits of each index, and the table
    // repeats every 16 bytes: no mask to take the nibble, and no zero for
    // an index with its top bit, as a byte shuffle would give.
    static constexpr bool kLooksUpLowNibble = true;
    static __m512i look_up(__m512i table, __m512i nibbles) {
        return _mm512_permutexvar_epi8(nibbles, table);
    }
    static __m512i shift_right_4(__m512i v) { return _mm512_srli_epi16(v, 4); }

    static __m512i both(__m512i a, __m512i b) { return _mm512_and_si512(a, b); }
    static __m512i either(__m512i a, __m512i b) { return _mm512_or_si512(a, b); }
    // One comparison, where a difference and its test would take two.
    static bool differ_anywhere(__m512i a, __m512i b) { return _mm512_cmpneq_epi8_mask(a, b) != 0; }
    static __m512i minus(__m512i a, __m512i b) { return _mm512_subs_epu8(a, b); }
    static __m512i splat(uint8_t byte) { return _mm512_set1_epi8(char(byte)); }

    // The tests of runs of one sequence length, each with its constants,
    // made once per run (held, as the check's own) and only for the length
    // that the run has.

    // 32 sequences, each 16-bit lane a lead 110xxxxx from C2 on and then a
    // continuation byte.
    struct TwoByteRun {
        static constexpr std::ptrdiff_t kLength = 2;
        static constexpr std::ptrdiff_t kStep = 64;
        __m512i marks = held(_mm512_set1_epi16(utf8_run_bits::kTwoByteMarks));
        __m512i bits = held(_mm512_set1_epi16(utf8_run_bits::kTwoBytes));
        __m512i overlong = held(_mm512_set1_epi16(utf8_run_bits::kTwoByteLeadBits));

        bool operator()(__m512i v) const {
            const __mmask32 marked = _mm512_cmpeq_epi16_mask(_mm512_and_si512(v, marks), bits);
            return all_of(_mm512_mask_test_epi16_mask(marked, v, overlong));
        }
    };

    // 16 sequences in the first 48 bytes, each spread into a 32-bit lane:
    // lead 1110xxxx, two continuation bytes, and a value from U+0800 on
    // that is no surrogate. With the marks flipped away, what is left of
    // the lead's and the second byte's bits make the value's top ten bits,
    // `top`.
    struct ThreeByteRun {
        static constexpr std::ptrdiff_t kLength = 3;
        static constexpr std::ptrdiff_t kStep = 48;
        static constexpr std::ptrdiff_t kMostLastBytes = 63;
        __m512i spread = held(_mm512_set_epi8(
            -1, 47, 46, 45, -1, 44, 43, 42, -1, 41, 40, 39, -1, 38, 37, 36, -1, 35, 34, 33, -1, 32,
            31, 30, -1, 29, 28, 27, -1, 26, 25, 24, -1, 23, 22, 21, -1, 20, 19, 18, -1, 17, 16, 15,
            -1, 14, 13, 12, -1, 11, 10, 9, -1, 8, 7, 6, -1, 5, 4, 3, -1, 2, 1, 0));
        __m512i marks = held(_mm512_set1_epi32(utf8_run_bits::kThreeByteMarks));
        __m512i bits = held(_mm512_set1_epi32(utf8_run_bits::kThreeBytes));
        __m512i top_weights = held(_mm512_set1_epi32(utf8_run_bits::kTopWeights));
        __m512i surrogate_mask = held(_mm512_set1_epi32(utf8_run_bits::kSurrogateMask));
        __m512i surrogate_bits = held(_mm512_set1_epi32(utf8_run_bits::kSurrogateBits));
        __m512i least = held(_mm512_set1_epi32(utf8_run_bits::kThreeByteLeast));

        bool operator()(__m512i v) const { return passes(v, spread); }
        // The block's last 48 bytes and, when `count` is more, the 48 from
        // where those `count` begin.
        bool ends(__m512i v, std::ptrdiff_t count) const {
            return passes(v, from(64 - kStep)) && (count <= kStep || passes(v, from(64 - count)));
        }
        __m512i from(std::ptrdiff_t byte) const {
            return _mm512_add_epi8(spread, _mm512_set1_epi8(char(byte)));
        }
        bool passes(__m512i v, __m512i spread_from) const {
            const __m512i sequences = _mm512_xor_si512(
                _mm512_maskz_permutexvar_epi8(0x7777777777777777ull, spread_from, v), bits);
            const __m512i top = _mm512_maddubs_epi16(sequences, top_weights);
            __mmask16 good = _mm512_testn_epi32_mask(sequences, marks);
            good = _mm512_mask_cmpge_epu32_mask(good, top, least);
            good = _mm512_mask_cmpneq_epi32_mask(good, _mm512_and_si512(top, surrogate_mask),
                                                 surrogate_bits);
            return all_of(good);
        }
    };

    // 16 sequences, each 32-bit lane a lead 11110xxx and three continuation
    // bytes, of a value from U+10000 to U+10FFFF. With the marks flipped
    // away, what is left of the lead's and the second byte's bits make
    // `top`, from 0x010 to 0x10F.
    struct FourByteRun {
        static constexpr std::ptrdiff_t kLength = 4;
        static constexpr std::ptrdiff_t kStep = 64;
        __m512i marks = held(_mm512_set1_epi32(utf8_run_bits::kFourByteMarks));
        __m512i bits = held(_mm512_set1_epi32(utf8_run_bits::kFourBytes));
        __m512i top_weights = held(_mm512_set1_epi32(utf8_run_bits::kTopWeights));
        __m512i plane_1 = held(_mm512_set1_epi32(utf8_run_bits::kPlane1));
        __m512i past_plane_16 = held(_mm512_set1_epi32(utf8_run_bits::kPastPlane16));

        // The test of leads F0 to F3 first (kFourByteMarksBelowF4,
        // kPastPlane0Bits), which needs no value; the whole one when a
        // lead is F4 or the block fails.
        __m512i marks_below_f4 = held(_mm512_set1_epi32(utf8_run_bits::kFourByteMarksBelowF4));
        __m512i plane_bits = held(_mm512_set1_epi32(utf8_run_bits::kPastPlane0Bits));

        bool operator()(__m512i v) const {
            const __m512i sequences = _mm512_xor_si512(v, bits);
            const __mmask16 below_f4 = _mm512_testn_epi32_mask(sequences, marks_below_f4);
            if (all_of(_mm512_mask_test_epi32_mask(below_f4, sequences, plane_bits))) return true;
            const __m512i top = _mm512_maddubs_epi16(sequences, top_weights);
            const __mmask16 marked = _mm512_testn_epi32_mask(sequences, marks);
            return all_of(_mm512_mask_testn_epi32_mask(marked, _mm512_sub_epi32(top, plane_1),
                                                       past_plane_16));
        }
    };

    // Every lane passed: the tests are chained through their masks and read
    // once, without moving each mask to a general register.
    static bool all_of(__mmask32 lanes) { return _kortestc_mask32_u8(lanes, lanes) != 0; }
    static bool all_of(__mmask16 lanes) { return _kortestc_mask16_u8(lanes, lanes) != 0; }
};

}  // namespace

std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last,
                                 bool* holds_zero) {
    return with_upper_halves_cleared(first_malformed_utf8_blocks<Ops>(first, last, holds_zero));
}

}  // namespace avx512
}  // namespace ustring_codec
