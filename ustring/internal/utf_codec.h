#pragma once

// The decoders and encoders behind ustring, on plain pointer ranges.
// Internal to the ustring library: ustring.cpp owns the storage around them,
// and the tests, fuzz targets and benchmarks call them directly. Nothing
// here allocates, checks Unicode validity or reads outside its range.

#include <cstdint>

namespace ustring_codec {

constexpr uint32_t kReplacement = 0x3F;  // '?', for a byte that starts nothing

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

// The number of UTF-16 units that encode_utf16 writes for [first, last).
uint64_t utf16_length(const uint32_t* first, const uint32_t* last);

// Writes the code points [first, last) as UTF-16 units in host order, or
// byte-swapped when `big_endian`, and returns the end of the units written.
// A value below 0x10000 is one unit, its low 16 bits (surrogate values
// included); any other is a pair, its high unit cut to 16 bits.
char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian, char16_t* out);

// The most bytes encode_utf8 writes for one code point.
constexpr uint32_t kMaxUtf8Bytes = 4;

// Writes the UTF-8 form of one code point to `out` (room for
// kMaxUtf8Bytes) and returns the end of the bytes written. Every value the
// UTF-8 decoder can give (up to 0x1FFFFF, surrogate values included) gets
// the sequence that decodes back to it; larger values have none and are
// written as '?'.
char* encode_utf8(uint32_t code_point, char* out);

}  // namespace ustring_codec
