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
uint32_t count_utf16_units(const char16_t* units, uint32_t limit);
uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out);
uint64_t utf16_length(const uint32_t* first, const uint32_t* last);
char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian, char16_t* out);
}  // namespace sse2

namespace avx2 {
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out);
uint32_t count_utf16_units(const char16_t* units, uint32_t limit);
uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out);
uint64_t utf16_length(const uint32_t* first, const uint32_t* last);
char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian, char16_t* out);
}  // namespace avx2

namespace avx512 {
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out);
uint32_t count_utf16_units(const char16_t* units, uint32_t limit);
uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out);
uint64_t utf16_length(const uint32_t* first, const uint32_t* last);
char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian, char16_t* out);
}  // namespace avx512

}  // namespace ustring_codec
