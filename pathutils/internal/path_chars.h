#pragma once

// The characters that path syntax is made of, and the ASCII letter rules,
// for text held as code points (uint32_t) or as UTF-16 units (char16_t).
// Internal to the pathutils library.

#include <cstdint>

namespace KoPathUtils {
namespace detail {

constexpr uint32_t kBackslash = 0x5C;
constexpr uint32_t kSlash = 0x2F;
constexpr uint32_t kColon = 0x3A;
constexpr uint32_t kDot = 0x2E;
constexpr uint32_t kQuestionMark = 0x3F;

template <typename Char>
constexpr bool IsEitherSeparator(Char c) {
    return c == kBackslash || c == kSlash;
}

// Exactly the 52 ASCII letters, whatever the value of c: the letters that
// name drives.
template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
    return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A);
}

// A to Z become a to z; every other value stays. The only case folding of
// the path layer: names beyond ASCII may differ by case on a disk.
template <typename Char>
constexpr Char FoldAscii(Char c) {
    return (c >= 0x41 && c <= 0x5A) ? Char(c + 0x20) : c;
}

}  // namespace detail
}  // namespace KoPathUtils
