#pragma once

// Strict UTF-8: only well-formed Unicode, as the Unicode Standard's table of
// well-formed byte sequences gives it (no overlong form, no surrogate, no
// value above U+10FFFF, no sequence cut short). The check itself,
// first_malformed_utf8, is a codec function of every level (codec.h).
// Internal to the ustring library.

#include <cstddef>
#include <cstdint>

namespace ustring_codec {

// Decodes [first, last) to `out`, replacing each maximal subpart of an
// ill-formed sequence by U+FFFD, as the Unicode Standard recommends; a
// zero byte gives U+0000. `out` has room for one code point per byte.
// Returns the end of what it wrote.
uint32_t* decode_utf8_replacing(const unsigned char* first, const unsigned char* last,
                                uint32_t* out);

}  // namespace ustring_codec
