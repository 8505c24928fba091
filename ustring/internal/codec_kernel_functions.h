// The codec functions every level provides, declared in the namespace this
// list is included in: codec_levels.h includes it in namespace scalar,
// codec_kernels_x86.h in each x86 level's namespace. Hence no include guard,
// and nothing here but the declarations.

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out);
uint32_t count_utf16_units(const char16_t* units, uint32_t limit);
uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out);
uint64_t utf16_length(const uint32_t* first, const uint32_t* last);
char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian, char16_t* out);
