// The strict UTF-8 check with SSE2, 16 bytes a block (utf8_validate_blocks.h).
// SSE2 has no byte shuffle to look error bits up with, so a block is
// classified by comparisons: where continuation bytes must be, the bytes
// that start nothing, and the narrower second byte after E0, ED, F0 and F4.

#include <emmintrin.h>

#include <cstdint>

#include "ustring/internal/codec/x86/intrinsics.h"
#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/words.h"
#include "ustring/internal/codec/x86/utf8_validate_blocks.h"

namespace ustring_codec {
namespace sse2 {

namespace {

struct Ops {
    static constexpr std::size_t kBlock = 16;

    static __m128i zero() { return _mm_setzero_si128(); }
    static __m128i load(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static constexpr bool kMaskedLoads = false;
    // Put together in registers from loads inside the `count` bytes, two of
    // them overlapping where the count is not a whole word: a copy to a
    // padded block would make the load wait for the stores.
    static __m128i load_tail(const unsigned char* p, std::size_t count) {
        uint64_t low = 0;
        uint64_t high = 0;
        if (count >= 8) {
            low = load_le64(p);
            if (count > 8) high = load_le64(p + count - 8) >> (8 * (16 - count));
        } else if (count >= 4) {
            low = load_le32(p) | uint64_t(load_le32(p + count - 4)) << (8 * (count - 4));
        } else {
            for (std::size_t i = 0; i < count; ++i) low |= uint64_t(p[i]) << (8 * i);
        }
        return _mm_set_epi64x(int64_t(high), int64_t(low));
    }
    static __m128i last_word_block(uint32_t word) {
        return _mm_slli_si128(_mm_cvtsi32_si128(int(word)), 12);
    }
    static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
    static bool is_ascii(__m128i v) { return _mm_movemask_epi8(v) == 0; }
    // SSE2 compares bytes as unsigned for the smaller: with their top bits
    // flipped, the order is the signed one.
    static __m128i lowest(__m128i a, __m128i b) {
        const __m128i flip = _mm_set1_epi8(char(0x80));
        return _mm_xor_si128(_mm_min_epu8(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip)), flip);
    }
    static __m128i least(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static bool is_ascii_above_zero(__m128i v) {
        return _mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_setzero_si128())) == 0xFFFF;
    }
    static uint64_t zero_bytes(__m128i v) {
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    }

    // The block's bytes moved up by `n` (1 to 3), the last bytes of the
    // block before coming in at the start.
    template <int n>
    static __m128i before(__m128i input, __m128i previous) {
        return _mm_or_si128(_mm_slli_si128(input, n), _mm_srli_si128(previous, 16 - n));
    }

    static __m128i held(__m128i v) { return held_in_register(v); }
    static __m128i splat(uint8_t byte) { return held(_mm_set1_epi8(char(byte))); }
    static bool all_lanes(__m128i equal) { return _mm_movemask_epi8(equal) == 0xFFFF; }

    // Each error sets the top bit of its byte; the other bits do not count.
    struct Classifier {
        __m128i lead_floor = splat(0xC0 - 0x80);
        __m128i third_floor = splat(0xE0 - 0x80);
        __m128i pair_lead_bits = splat(0xFE);
        __m128i overlong_pair_lead = splat(0xC0);

        bool has_errors(__m128i input, __m128i prev1, __m128i prev2, __m128i prev3) const {
            // A continuation byte must come one after a lead, two after a
            // lead from E0 on and three after one from F0 on, and nowhere
            // else. A byte added to itself moves its bit 6 up to the top.
            // C0 and C1 lead only overlong pairs.
            const __m128i after_lead = _mm_subs_epu8(prev1, lead_floor);
            const __m128i continuation = _mm_andnot_si128(_mm_add_epi8(input, input), input);
            const __m128i overlong_pair =
                _mm_cmpeq_epi8(_mm_and_si128(input, pair_lead_bits), overlong_pair_lead);
            // Text of one- and two-byte sequences, as most European text
            // is, has no byte from E0 on among these: a block with none,
            // its continuation bytes where its leads want them and no C0 or
            // C1, passes by this one test, and any other takes the rest.
            const __m128i long_lead = _mm_subs_epu8(_mm_max_epu8(input, prev3), third_floor);
            if (_mm_movemask_epi8(_mm_or_si128(
                    _mm_or_si128(_mm_xor_si128(after_lead, continuation), overlong_pair),
                    long_lead)) == 0) {
                return false;
            }
            // The rest's constants are read from memory by the operations
            // that take them, which SSE2 does at no cost, rather than made
            // for every check.
            const __m128i fourth_floor = _mm_set1_epi8(0xF0 - 0x80);
            const __m128i past_f4 = _mm_set1_epi8(0xF5 - 0x80);
            const __m128i bit_4 = _mm_set1_epi8(0x10);
            const __m128i bit_5 = _mm_set1_epi8(0x20);
            const __m128i all_but_bit_4 = _mm_set1_epi8(char(0xEF));
            const __m128i e0 = _mm_set1_epi8(char(0xE0));
            const __m128i ed = _mm_set1_epi8(char(0xED));
            const __m128i f4 = _mm_set1_epi8(char(0xF4));
            const __m128i must =
                _mm_or_si128(_mm_or_si128(after_lead, _mm_subs_epu8(prev2, third_floor)),
                             _mm_subs_epu8(prev3, fourth_floor));
            // F5 to FF lead nothing.
            const __m128i never = _mm_or_si128(overlong_pair, _mm_subs_epu8(input, past_f4));
            // The second byte, a continuation byte when the rest passes:
            // from A0 after E0 (no overlong form), below A0 after ED (no
            // surrogate), from 90 after F0 (no overlong form), below 90
            // after F4 (nothing past U+10FFFF). Each bound is a test of
            // bit 5 after E0 and ED, of bits 4 and 5 after F0 and F4, the
            // leads with bit 4: with none of those bits, the byte is below
            // the bound, which it must not be after E0 and F0, and must be
            // after ED and F4.
            const __m128i bound_bits = _mm_or_si128(_mm_and_si128(prev1, bit_4), bit_5);
            const __m128i below = _mm_cmpeq_epi8(_mm_and_si128(input, bound_bits), zero());
            const __m128i after_e0_or_f0 = _mm_cmpeq_epi8(_mm_and_si128(prev1, all_but_bit_4), e0);
            const __m128i after_ed_or_f4 =
                _mm_or_si128(_mm_cmpeq_epi8(prev1, ed), _mm_cmpeq_epi8(prev1, f4));
            const __m128i narrow = _mm_or_si128(_mm_and_si128(after_e0_or_f0, below),
                                                _mm_andnot_si128(below, after_ed_or_f4));
            const __m128i errors =
                _mm_or_si128(_mm_or_si128(_mm_xor_si128(must, continuation), never), narrow);
            return _mm_movemask_epi8(errors) != 0;
        }
    };

    // The tests of runs of one sequence length, each with its constants,
    // made once per run and only for the length that the run has.

    // Eight sequences, each 16-bit lane a lead 110xxxxx from C2 on and then
    // a continuation byte.
    struct TwoByteRun {
        static constexpr std::ptrdiff_t kLength = 2;
        static constexpr std::ptrdiff_t kStep = 16;
        __m128i marks = held(_mm_set1_epi16(utf8_run_bits::kTwoByteMarks));
        __m128i bits = held(_mm_set1_epi16(utf8_run_bits::kTwoBytes));
        __m128i overlong = held(_mm_set1_epi16(utf8_run_bits::kTwoByteLeadBits));

        bool operator()(__m128i v) const {
            const __m128i too_low = _mm_cmpeq_epi16(_mm_and_si128(v, overlong), zero());
            return all_lanes(
                _mm_andnot_si128(too_low, _mm_cmpeq_epi16(_mm_and_si128(v, marks), bits)));
        }
    };

    // Five sequences in the first 15 bytes, leads 1110xxxx at bytes 0, 3,
    // 6, 9 and 12, each with two continuation bytes, of a value from U+0800
    // on that is no surrogate: bit 5 of the second byte tells A0 and up from
    // below, as E0 and ED need. The byte left over does not count.
    struct ThreeByteRun {
        static constexpr std::ptrdiff_t kLength = 3;
        static constexpr std::ptrdiff_t kStep = 15;
        static constexpr std::ptrdiff_t kMostLastBytes = 15;
        __m128i marks = held(pattern(0xF0, 0xC0, 0));
        __m128i bits = held(pattern(0xE0, 0x80, 0));
        __m128i last_marks = held(_mm_slli_si128(marks, 1));
        __m128i last_bits = held(_mm_slli_si128(bits, 1));
        __m128i bit_5 = splat(0x20);
        __m128i e0 = splat(0xE0);
        __m128i ed = splat(0xED);

        bool operator()(__m128i v) const { return passes(v, marks, bits, 0x8000); }
        // The block's last 15 bytes, whatever the count: the bytes before
        // those `count` are the run's own, in line with its sequences.
        bool ends(__m128i v, std::ptrdiff_t) const {
            return passes(v, last_marks, last_bits, 0x0001);
        }
        bool passes(__m128i v, __m128i lane_marks, __m128i lane_bits, int left_over) const {
            const __m128i marked = _mm_cmpeq_epi8(_mm_and_si128(v, lane_marks), lane_bits);
            const __m128i second = _mm_srli_si128(v, 1);
            const __m128i below_a0 = _mm_cmpeq_epi8(_mm_and_si128(second, bit_5), zero());
            const __m128i bad = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, e0), below_a0),
                                             _mm_andnot_si128(below_a0, _mm_cmpeq_epi8(v, ed)));
            return (_mm_movemask_epi8(_mm_andnot_si128(bad, marked)) | left_over) == 0xFFFF;
        }
        // Five sequences of a lead's and two continuation bytes' values,
        // then a sixteenth byte.
        static __m128i pattern(uint8_t lead, uint8_t continuation, uint8_t left_over) {
            const auto l = char(lead), c = char(continuation);
            return _mm_setr_epi8(l, c, c, l, c, c, l, c, c, l, c, c, l, c, c, char(left_over));
        }
    };

    // Four sequences, each 32-bit lane a lead 11110xxx and three
    // continuation bytes, of a value from U+10000 to U+10FFFF. With the
    // marks flipped away, a continuation byte is below 40 and a lead below
    // 8: adding 40 (78 to a lead), saturating, sets the top bit of any other.
    // The lead's three bits and the top two of the second byte's six make
    // `key`, from 1 (U+10000) to 16 (U+10FFFF). Each error sets the top bit
    // of a byte.
    struct FourByteRun {
        static constexpr std::ptrdiff_t kLength = 4;
        static constexpr std::ptrdiff_t kStep = 16;
        __m128i bits = held(_mm_set1_epi32(utf8_run_bits::kFourBytes));
        __m128i mark_room = held(_mm_set1_epi32(0x40404078));
        __m128i key_floor = held(_mm_set1_epi32(0x08));
        __m128i lead_top_bit = held(_mm_set1_epi32(0x80));

        bool operator()(__m128i v) const { return none(of(v)); }
        bool operator()(__m128i a, __m128i b) const { return none(with(of(a), of(b))); }
        bool operator()(__m128i a, __m128i b, __m128i c, __m128i d) const {
            return none(with(with(of(a), of(b)), with(of(c), of(d))));
        }

        // What the test needs of blocks taken together: a byte's marks are
        // wrong in one of them when they are in the largest.
        struct Blocks {
            __m128i largest;
            __m128i keys_wrong;
        };
        Blocks of(__m128i v) const {
            const __m128i sequences = _mm_xor_si128(v, bits);
            return {sequences, keys_out_of_range(sequences)};
        }
        static Blocks with(Blocks a, Blocks b) {
            return {_mm_max_epu8(a.largest, b.largest), _mm_or_si128(a.keys_wrong, b.keys_wrong)};
        }
        // In each lane's low byte, the key times 8 plus three bits of the
        // second byte, less 8: its top bit is set, by a wrap below 8 or from
        // 0x88 on, exactly when the key is out of range. The lanes' other
        // bytes hold what the shifts left there.
        __m128i keys_out_of_range(__m128i sequences) const {
            const __m128i keys =
                _mm_or_si128(_mm_slli_epi16(sequences, 5), _mm_srli_epi16(sequences, 9));
            return _mm_sub_epi8(keys, key_floor);
        }
        bool none(Blocks blocks) const {
            const __m128i marks_wrong = _mm_adds_epu8(blocks.largest, mark_room);
            return _mm_movemask_epi8(_mm_or_si128(
                       marks_wrong, _mm_and_si128(blocks.keys_wrong, lead_top_bit))) == 0;
        }
    };
};

}  // namespace

std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last,
                                 bool* holds_zero) {
    return first_malformed_utf8_blocks<Ops>(first, last, holds_zero);
}

}  // namespace sse2
}  // namespace ustring_codec
