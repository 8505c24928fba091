// The strict UTF-8 check with AVX2, 32 bytes a block: each byte's error
// bits looked up by nibble with a byte shuffle (utf8_validate_blocks.h).

#include <immintrin.h>

#include "ustring/internal/codec_kernels_x86.h"
#include "ustring/internal/utf8_validate_blocks.h"

namespace ustring_codec {
namespace avx2 {

namespace {

struct Ops {
    static constexpr std::size_t kBlock = 32;

    static __m256i zero() { return _mm256_setzero_si256(); }
    static __m256i load(const unsigned char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static bool is_ascii(__m256i v) { return _mm256_movemask_epi8(v) == 0; }
    static bool any(__m256i v) { return !_mm256_testz_si256(v, v); }

    // The block's bytes moved up by `n` (1 to 3), the last bytes of the
    // block before coming in at the start.
    template <int n>
    static __m256i before(__m256i input, __m256i previous) {
        return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
    }

    static __m256i look_up(const uint8_t (&table)[16], __m256i nibbles) {
        const __m256i lanes =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
        return _mm256_shuffle_epi8(lanes, nibbles);
    }
    static __m256i high_nibbles(__m256i v) {
        return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
    }
    static __m256i low_nibbles(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi8(0x0F)); }

    static __m256i errors(__m256i input, __m256i previous) {
        using namespace utf8_error_bits;
        const __m256i prev1 = before<1>(input, previous);
        const __m256i pairs =
            _mm256_and_si256(_mm256_and_si256(look_up(kFirstHigh, high_nibbles(prev1)),
                                              look_up(kFirstLow, low_nibbles(prev1))),
                             look_up(kSecondHigh, high_nibbles(input)));
        // 0x80 where the byte must be the third or fourth of a sequence.
        const __m256i third = _mm256_subs_epu8(before<2>(input, previous), _mm256_set1_epi8(0x60));
        const __m256i fourth = _mm256_subs_epu8(before<3>(input, previous), _mm256_set1_epi8(0x70));
        const __m256i expected =
            _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        return _mm256_xor_si256(pairs, expected);
    }

    static __m256i incomplete(__m256i input) {
        const __m256i most = _mm256_setr_epi8(
            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
            -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
        return _mm256_subs_epu8(input, most);
    }
};

}  // namespace

std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last) {
    return first_malformed_utf8_blocks<Ops>(first, last);
}

}  // namespace avx2
}  // namespace ustring_codec
