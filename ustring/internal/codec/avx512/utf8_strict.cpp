// The strict UTF-8 check with AVX-512 (BW, VBMI), 64 bytes a block: each
// byte's error bits looked up by nibble with a byte shuffle
// (utf8_validate_blocks.h).

// GCC's AVX-512 intrinsics fill the lanes a full-width operation leaves
// alone from a deliberately undefined register, which its own warnings take
// for a read before a write (GCC bug 105593); nothing here reads such lanes.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/x86/utf8_validate_blocks.h"

namespace ustring_codec {
namespace avx512 {

namespace {

struct Ops {
    static constexpr std::size_t kBlock = 64;

    static __m512i zero() { return _mm512_setzero_si512(); }
    static __m512i load(const unsigned char* p) { return _mm512_loadu_si512(p); }
    static bool is_ascii(__m512i v) { return _mm512_movepi8_mask(v) == 0; }
    static bool any(__m512i v) { return _mm512_test_epi8_mask(v, v) != 0; }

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

    static __m512i look_up(const uint8_t (&table)[16], __m512i nibbles) {
        const __m512i lanes =
            _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
        return _mm512_shuffle_epi8(lanes, nibbles);
    }
    static __m512i high_nibbles(__m512i v) {
        return _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F));
    }
    static __m512i low_nibbles(__m512i v) { return _mm512_and_si512(v, _mm512_set1_epi8(0x0F)); }

    static __m512i both(__m512i a, __m512i b) { return _mm512_and_si512(a, b); }
    static __m512i either(__m512i a, __m512i b) { return _mm512_or_si512(a, b); }
    static __m512i differ(__m512i a, __m512i b) { return _mm512_xor_si512(a, b); }
    static __m512i minus(__m512i a, __m512i b) { return _mm512_subs_epu8(a, b); }
    static __m512i splat(uint8_t byte) { return _mm512_set1_epi8(char(byte)); }

    // 0xFF but for the last three bytes, above which they lead a sequence
    // the block cuts.
    static __m512i last_bytes_limit() {
        return _mm512_mask_blend_epi8(
            0xE000000000000000ull, splat(0xFF),
            _mm512_set_epi8(char(0xC0 - 1), char(0xE0 - 1), char(0xF0 - 1), 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0));
    }
};

}  // namespace

std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last) {
    return first_malformed_utf8_blocks<Ops>(first, last);
}

}  // namespace avx512
}  // namespace ustring_codec
