// The strict UTF-8 check with AVX2, 32 bytes a block: each byte's error
// bits looked up by nibble with a byte shuffle (utf8_validate_blocks.h).

#include <immintrin.h>

#include "ustring/internal/codec/avx2/masked_words.h"
#include "ustring/internal/codec/x86/intrinsics.h"
#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/x86/utf8_validate_blocks.h"

namespace ustring_codec {
namespace avx2 {

namespace {

struct Ops {
    static constexpr std::size_t kBlock = 32;

    static __m256i zero() { return _mm256_setzero_si256(); }
    static __m256i load(const unsigned char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static constexpr bool kMaskedLoads = false;
    // The whole words through a dword mask, which reads nothing it leaves
    // out, and the last bytes put into the next lane: a copy to a padded
    // block would make the load wait for the stores.
    static __m256i load_tail(const unsigned char* p, std::size_t count) {
        uint32_t rest = 0;
        for (std::size_t i = count & ~std::size_t(3); i < count; ++i) {
            rest |= uint32_t(p[i]) << (8 * (i % 4));
        }
        const __m256i rest_lane =
            _mm256_cmpeq_epi32(_mm256_set1_epi32(int(count / 4)), lane_numbers());
        return _mm256_or_si256(load_words(p, count / 4),
                               _mm256_and_si256(_mm256_set1_epi32(int(rest)), rest_lane));
    }
    static __m256i last_word_block(uint32_t word) {
        return _mm256_insert_epi32(_mm256_setzero_si256(), int(word), 7);
    }
    static bool is_ascii(__m256i v) { return _mm256_movemask_epi8(v) == 0; }
    static __m256i lowest(__m256i a, __m256i b) { return _mm256_min_epi8(a, b); }
    static __m256i least(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
    static bool is_ascii_above_zero(__m256i v) {
        return _mm256_movemask_epi8(_mm256_cmpgt_epi8(v, _mm256_setzero_si256())) == -1;
    }
    static uint64_t zero_bytes(__m256i v) {
        return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }

    // The block's bytes moved up by `n` (1 to 3), the last bytes of the
    // block before coming in at the start.
    template <int n>
    static __m256i before(__m256i input, __m256i previous) {
        return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
    }

    static __m256i table(const uint8_t (&bytes)[16]) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    static __m256i held(__m256i v) { return held_in_register(v); }
    using Classifier = NibbleClassifier<Ops>;
    static constexpr bool kLooksUpLowNibble = false;  // an index from 80 gives zero
    static __m256i look_up(__m256i table, __m256i nibbles) {
        return _mm256_shuffle_epi8(table, nibbles);
    }
    static __m256i shift_right_4(__m256i v) { return _mm256_srli_epi16(v, 4); }

    static __m256i both(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    static __m256i either(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
    static bool differ_anywhere(__m256i a, __m256i b) {
        const __m256i differences = _mm256_xor_si256(a, b);
        return !_mm256_testz_si256(differences, differences);
    }
    static __m256i minus(__m256i a, __m256i b) { return _mm256_subs_epu8(a, b); }
    static __m256i splat(uint8_t byte) { return _mm256_set1_epi8(char(byte)); }

    // The tests of runs of one sequence length, each with its constants,
    // made once per run (held, as the check's own) and only for the length
    // that the run has.

    // 16 sequences, each 16-bit lane a lead 110xxxxx from C2 on and then a
    // continuation byte.
    struct TwoByteRun {
        static constexpr std::ptrdiff_t kLength = 2;
        static constexpr std::ptrdiff_t kStep = 32;

        // Tested by bounds, as kTwoByteLeast and kTwoByteSpan say.
        __m256i least = held(_mm256_set1_epi16(utf8_run_bits::kTwoByteLeast));
        __m256i span = held(_mm256_set1_epi16(utf8_run_bits::kTwoByteSpan));

        bool operator()(__m256i v) const {
            const __m256i wrong = wrong_bits(v);
            return _mm256_testz_si256(wrong, wrong);
        }
        bool operator()(__m256i a, __m256i b) const {
            const __m256i wrong = _mm256_or_si256(wrong_bits(a), wrong_bits(b));
            return _mm256_testz_si256(wrong, wrong);
        }
        __m256i wrong_bits(__m256i v) const {
            return _mm256_xor_si256(_mm256_max_epu8(_mm256_sub_epi8(v, least), span), span);
        }
    };

    // Eight sequences in the first 24 bytes, each spread into a 32-bit
    // lane: lead 1110xxxx, two continuation bytes, and a value from U+0800
    // on that is no surrogate. The lead's low nibble and the second byte's
    // six bits make the value's top ten bits, `top`.
    struct ThreeByteRun {
        static constexpr std::ptrdiff_t kLength = 3;
        static constexpr std::ptrdiff_t kStep = 24;
        static constexpr std::ptrdiff_t kMostLastBytes = 24;
        __m256i halves = held(_mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
        __m256i spread =
            held(_mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                  3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
        __m256i marks = held(_mm256_set1_epi32(utf8_run_bits::kThreeByteMarks));
        __m256i bits = held(_mm256_set1_epi32(utf8_run_bits::kThreeBytes));
        __m256i top_bits = held(_mm256_set1_epi32(utf8_run_bits::kThreeByteTopBits));
        __m256i top_weights = held(_mm256_set1_epi32(utf8_run_bits::kTopWeights));
        __m256i surrogate_mask = held(_mm256_set1_epi32(utf8_run_bits::kSurrogateMask));
        __m256i surrogate_bits = held(_mm256_set1_epi32(utf8_run_bits::kSurrogateBits));
        __m256i least = held(_mm256_set1_epi32(utf8_run_bits::kThreeByteLeast));

        // Sequences in place, 32 bytes from a lead: leads where the
        // position is a multiple of three.
        __m256i marks_in_place = held(_mm256_setr_epi8(
            -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64,
            -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64));
        __m256i bits_in_place =
            held(_mm256_setr_epi8(-32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128,
                                  -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, -32,
                                  -128, -128, -32, -128, -128, -32, -128, -128, -32, -128));
        __m256i e0 = held(_mm256_set1_epi8(char(0xE0)));
        __m256i ed = held(_mm256_set1_epi8(char(0xED)));

        bool operator()(__m256i v) const { return passes(v, halves); }
        // Four steps at once, each block of 32 bytes from a lead tested in
        // place, with no spreading: marks alone, and no lead E0 or ED, the
        // only leads whose second byte has narrower bounds (against
        // overlong forms and surrogates). Text of such leads fails here
        // and goes to the tests above, step by step, which are exact.
        bool operator()(__m256i a, __m256i b, __m256i c, __m256i d) const {
            const __m256i wrong = _mm256_or_si256(_mm256_or_si256(in_place(a), in_place(b)),
                                                  _mm256_or_si256(in_place(c), in_place(d)));
            return _mm256_testz_si256(wrong, wrong);
        }
        __m256i in_place(__m256i v) const {
            const __m256i marks_wrong =
                _mm256_xor_si256(_mm256_and_si256(v, marks_in_place), bits_in_place);
            return _mm256_or_si256(
                marks_wrong, _mm256_or_si256(_mm256_cmpeq_epi8(v, e0), _mm256_cmpeq_epi8(v, ed)));
        }
        // The block's last 24 bytes: its words from the third.
        bool ends(__m256i v, std::ptrdiff_t) const {
            return passes(v, _mm256_add_epi32(halves, _mm256_set1_epi32(2)));
        }
        bool passes(__m256i v, __m256i words) const {
            const __m256i sequences =
                _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, words), spread);
            const __m256i top =
                _mm256_maddubs_epi16(_mm256_and_si256(sequences, top_bits), top_weights);
            const __m256i bad = _mm256_or_si256(
                _mm256_cmpgt_epi32(least, top),
                _mm256_cmpeq_epi32(_mm256_and_si256(top, surrogate_mask), surrogate_bits));
            return all_lanes(_mm256_andnot_si256(
                bad, _mm256_cmpeq_epi32(_mm256_and_si256(sequences, marks), bits)));
        }
    };

    // Eight sequences, each 32-bit lane a lead 11110xxx and three
    // continuation bytes, of a value from U+10000 to U+10FFFF. With the
    // marks flipped away, what is left of the lead's and the second byte's
    // bits make `top`, from 0x010 to 0x10F.
    struct FourByteRun {
        static constexpr std::ptrdiff_t kLength = 4;
        static constexpr std::ptrdiff_t kStep = 32;
        __m256i marks = held(_mm256_set1_epi32(utf8_run_bits::kFourByteMarks));
        __m256i bits = held(_mm256_set1_epi32(utf8_run_bits::kFourBytes));
        __m256i top_weights = held(_mm256_set1_epi32(utf8_run_bits::kTopWeights));
        __m256i plane_1 = held(_mm256_set1_epi32(utf8_run_bits::kPlane1));
        __m256i past_plane_16 = held(_mm256_set1_epi32(utf8_run_bits::kPastPlane16));

        bool operator()(__m256i v) const {
            const __m256i sequences = _mm256_xor_si256(v, bits);
            const __m256i top = _mm256_maddubs_epi16(sequences, top_weights);
            return _mm256_testz_si256(sequences, marks) &
                   _mm256_testz_si256(_mm256_sub_epi32(top, plane_1), past_plane_16);
        }
        // Four blocks at once, their wrong bits gathered for one test, of
        // leads F0 to F3 only (kFourByteMarksBelowF4, kPastPlane0Bits).
        // Text with leads F4 fails here and goes to the exact test above,
        // block by block.
        __m256i marks_below_f4 = held(_mm256_set1_epi32(utf8_run_bits::kFourByteMarksBelowF4));
        __m256i plane_bits = held(_mm256_set1_epi32(utf8_run_bits::kPastPlane0Bits));

        bool operator()(__m256i a, __m256i b, __m256i c, __m256i d) const {
            const __m256i wrong = _mm256_or_si256(_mm256_or_si256(wrong_bits(a), wrong_bits(b)),
                                                  _mm256_or_si256(wrong_bits(c), wrong_bits(d)));
            return _mm256_testz_si256(wrong, wrong);
        }
        __m256i wrong_bits(__m256i v) const {
            const __m256i sequences = _mm256_xor_si256(v, bits);
            const __m256i below_plane_1 =
                _mm256_cmpeq_epi32(_mm256_and_si256(sequences, plane_bits), _mm256_setzero_si256());
            return _mm256_or_si256(_mm256_and_si256(sequences, marks_below_f4), below_plane_1);
        }
    };

    static bool all_lanes(__m256i equal) { return _mm256_movemask_epi8(equal) == -1; }
};

}  // namespace

std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last,
                                 bool* holds_zero) {
    return with_upper_halves_cleared(first_malformed_utf8_blocks<Ops>(first, last, holds_zero));
}

}  // namespace avx2
}  // namespace ustring_codec
