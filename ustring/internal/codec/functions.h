// The codec functions, declared in the namespace this list is included in:
// codec.h includes it in namespace ustring_codec, levels.h in namespace
// scalar, x86/kernels.h in each x86 level's namespace. Each
// level's functions give exactly what these ones give. Hence no include
// guard, and nothing here but declarations.

// Decodes the UTF-8 bytes [first, last) by the lead-byte rules into `out`,
// which has room for one code point per byte, and returns the end of the
// code points written. Only the lead byte is checked: the bytes after it
// give their low six bits whatever they are. A zero lead byte ends the text;
// a sequence that would need a byte at or past `last` stores '?' and ends
// it. No byte-order mark is skipped here.
uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out);

// The number of units before the first zero unit, looking at no more than
// `limit` units; with limit UINT32_MAX nothing past the zero unit is read.
uint32_t count_utf16_units(const char16_t* units, uint32_t limit);

// Decodes the UTF-16 units [first, last), each byte-swapped when
// `big_endian`, into `out` (room for one code point per unit) and returns
// the end of the code points written. A high surrogate takes the next unit
// as its partner whatever it is. One in the last unit takes the unit at
// `last` as its partner when `last_is_zero_unit` says that unit is the
// text's terminating zero (then readable); otherwise it is stored alone.
uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out);

// As decode_utf16 for units that may hold the text's zero unit, in one
// pass: decodes [first, z), where z is the first zero unit in [first,
// last) or last, as decode_utf16(first, z, big_endian, z != last, out)
// does, and sets *stop to z. Units past z may be read, none past last.
uint32_t* decode_utf16_to_zero(const char16_t* first, const char16_t* last, bool big_endian,
                               const char16_t** stop, uint32_t* out);

// The number of UTF-16 units that encode_utf16 writes for [first, last).
uint64_t utf16_length(const uint32_t* first, const uint32_t* last);

// The byte offset of the first ill-formed sequence in the UTF-8 bytes
// [first, last), or last - first when they are all well-formed Unicode:
// no overlong form, no surrogate, no value above U+10FFFF, no sequence cut
// short by the end. A zero byte is well-formed (U+0000): when they are all
// well-formed, *holds_zero is set to whether one of them is zero, which
// spares the caller a search for it; otherwise it is left as it was.
std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last,
                                 bool* holds_zero);

// Writes the code points [first, last) as UTF-16 units in host order, or
// byte-swapped when `big_endian`, and returns the end of the units written.
// A value below 0x10000 is one unit, its low 16 bits (surrogate values
// included); any other is a pair, its high unit cut to 16 bits.
char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian, char16_t* out);
