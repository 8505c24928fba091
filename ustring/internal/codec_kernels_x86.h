#pragma once

// The vector kernels for x86, one namespace per level. Each level's file is
// compiled with that level's target options only (ustring/CMakeLists.txt),
// so nothing here may be called before codec_levels_x86.cpp has found the
// level supported. Each function behaves exactly as its scalar namespace
// twin in codec_levels.h.

#include <cstdint>

namespace ustring_codec {

namespace sse2 {
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out);
}  // namespace sse2

namespace avx2 {
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out);
}  // namespace avx2

namespace avx512 {
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out);
}  // namespace avx512

}  // namespace ustring_codec
