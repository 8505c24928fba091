#pragma once

// The decoders and encoders behind ustring, on plain pointer ranges.
// Internal to the ustring library: ustring.cpp owns the storage around them,
// and the tests, fuzz targets and benchmarks call them directly. Nothing
// here allocates, checks Unicode validity or reads outside its range.

#include <cstddef>
#include <cstdint>

namespace ustring_codec {

constexpr uint32_t kReplacement = 0x3F;  // '?', for a byte that starts nothing

// decode_utf8, count_utf16_units, decode_utf16, utf16_length and
// encode_utf16, in the list that also declares each level's twins.
#include "ustring/internal/codec/functions.h"

// The decoders may write slots past the end they return, inside their
// room, but never more than this many past it: a string that reuses its
// buffer zeroes only those and what its earlier text left.
constexpr uint32_t kMostSlotsPastEnd = 16;

// The most bytes encode_utf8 writes for one code point.
constexpr uint32_t kMaxUtf8Bytes = 4;

// Writes the UTF-8 form of one code point to `out` (room for
// kMaxUtf8Bytes) and returns the end of the bytes written. Every value the
// UTF-8 decoder can give (up to 0x1FFFFF, surrogate values included) gets
// the sequence that decodes back to it; larger values have none and are
// written as '?'.
char* encode_utf8(uint32_t code_point, char* out);

}  // namespace ustring_codec
