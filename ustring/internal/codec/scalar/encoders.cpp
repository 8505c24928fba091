// Code points to UTF-16 and to UTF-8.

#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"
#include "ustring/internal/codec/utf16_units.h"

namespace ustring_codec {

namespace scalar {

// Counts two units for each value from 0x10000 up and one for the rest, the same split
// encode_utf16 makes, so the result sizes its output exactly; the 64-bit sum cannot wrap.
uint64_t utf16_length(const uint32_t* first, const uint32_t* last) {
    uint64_t units = 0;
    for (const uint32_t* p = first; p != last; ++p) units += *p >= 0x10000 ? 2 : 1;
    return units;
}

char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian,
                       char16_t* out) {
    // Cuts the value to 16 bits before any byte swap, which is how a pair's high unit for a value
    // above 0x10FFFF gets cut.
    auto ordered = [big_endian](uint32_t unit) {
        const auto value = static_cast<char16_t>(unit);
        return big_endian ? swap_bytes(value) : value;
    };
    for (const uint32_t* p = first; p != last; ++p) {
        const uint32_t c = *p;
        // Example: U+1F600 gives 0xF600 after subtracting 0x10000, so the high unit is 0xD800 +
        // 0x3D = 0xD83D and the low unit is 0xDC00 | 0x200 = 0xDE00.
        if (c < 0x10000) {
            *out++ = ordered(c);
        } else {
            *out++ = ordered(0xD800 + ((c - 0x10000) >> 10));
            *out++ = ordered(0xDC00 | (c & 0x3FF));
        }
    }
    return out;
}

}  // namespace scalar

// Example: U+00E9 is below 0x800, so it becomes 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
char* encode_utf8(uint32_t code_point, char* out) {
    const uint32_t c = code_point;
    auto put = [&out](uint32_t byte) { *out++ = static_cast<char>(byte); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x200000) {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(kReplacement);  // beyond what four bytes can carry
    }
    return out;
}

}  // namespace ustring_codec
