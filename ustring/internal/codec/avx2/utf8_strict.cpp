// The strict UTF-8 check with AVX2, 32 bytes a block: each byte's error
// bits looked up by nibble with a byte shuffle (utf8_validate_blocks.h).

#include <immintrin.h>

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

    static __m256i both(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    static __m256i either(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
    static __m256i differ(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
    static __m256i minus(__m256i a, __m256i b) { return _mm256_subs_epu8(a, b); }
    static __m256i splat(uint8_t byte) { return _mm256_set1_epi8(char(byte)); }

    static __m256i last_bytes_limit() {
        return _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1),
                                char(0xE0 - 1), char(0xC0 - 1));
    }
};

}  // namespace

std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last) {
    return first_malformed_utf8_blocks<Ops>(first, last);
}

}  // namespace avx2
}  // namespace ustring_codec
