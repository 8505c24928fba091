#pragma once

// A masked load of whole 32-bit words for the AVX2 level's files, all
// compiled with the same options. Internal to the ustring library.

#include <immintrin.h>

#include <cstddef>

namespace ustring_codec {
namespace avx2 {
namespace {

// The 32-bit lanes 0 to 7, for masks by lane.
inline __m256i lane_numbers() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

// The first `words` 32-bit words at p (at most 8), the other lanes zero.
// The mask reads nothing it leaves out, so no byte past them is touched.
inline __m256i load_words(const void* p, std::size_t words) {
    const __m256i lanes =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(words)), lane_numbers());
    return _mm256_maskload_epi32(static_cast<const int*>(p), lanes);
}

}  // namespace
}  // namespace avx2
}  // namespace ustring_codec
