#pragma once

// The forms that give the start of a Windows path its meaning: the drive
// prefix 'X:', the drive root 'X:\', the UNC share '\\server\share', and
// the long-path prefix '\\?\' with its UNC form '\\?\UNC\'. Recognised
// here only, over code points or UTF-16 units, for the syntax functions,
// the exact-object decisions and the public forms of windows_path_forms.h.
// Each looks at p[0, n) and never reads past it. Internal to the pathutils
// library.

#include <cstddef>
#include <cstdint>

#include "pathutils/internal/path_chars.h"
#include "pathutils/internal/path_style.h"

namespace KoPathUtils {
namespace detail {

constexpr std::size_t kLongPrefixLength = 4;     // '\\?\'
constexpr std::size_t kLongUncPrefixLength = 8;  // '\\?\UNC\'

// '\\?\' at the start.
template <typename Char>
bool StartsWithLongPrefix(const Char* p, std::size_t n) {
    return n >= kLongPrefixLength && p[0] == kBackslash && p[1] == kBackslash &&
           p[2] == kQuestionMark && p[3] == kBackslash;
}

// '\\?\UNC\' at the start, "UNC" in any mix of cases.
template <typename Char>
bool StartsWithLongUncPrefix(const Char* p, std::size_t n) {
    return n >= kLongUncPrefixLength && StartsWithLongPrefix(p, n) && FoldAscii(p[4]) == 0x75 &&
           FoldAscii(p[5]) == 0x6E && FoldAscii(p[6]) == 0x63 && p[7] == kBackslash;
}

// Where the drive letter stands when the text starts with a drive prefix:
// 0 for 'X:...', 4 for '\\?\X:...'. kNoDrive otherwise.
constexpr uint32_t kNoDrive = 0xFFFFFFFFu;
template <typename Char>
uint32_t DriveLetterPosition(const Char* p, std::size_t n) {
    if (n >= 2 && p[1] == kColon && IsAsciiLetter(p[0])) return 0;
    if (n >= 6 && StartsWithLongPrefix(p, n) && p[5] == kColon && IsAsciiLetter(p[4])) return 4;
    return kNoDrive;
}

// 'X:\' at the start.
template <typename Char>
bool StartsWithDriveRoot(const Char* p, std::size_t n) {
    return n >= 3 && DriveLetterPosition(p, n) == 0 && p[2] == kBackslash;
}

// The length of the '\\server\share' that starts the text, with a real
// server name (not the '?' or '.' of the long-path and device forms) and a
// share name that is not empty; 0 when no share starts it.
template <typename Char>
std::size_t UncShareLength(const Char* p, std::size_t n) {
    if (n < 2 || p[0] != kBackslash || p[1] != kBackslash) return 0;
    std::size_t server_end = 2;
    while (server_end < n && p[server_end] != kBackslash) ++server_end;
    if (server_end == n || server_end == 2) return 0;
    if (server_end == 3 && (p[2] == kQuestionMark || p[2] == kDot)) return 0;
    std::size_t share_end = server_end + 1;
    while (share_end < n && p[share_end] != kBackslash) ++share_end;
    return share_end > server_end + 1 ? share_end : 0;
}

// The lower-case drive letter of the text in this style, or 0 when it has
// no drive prefix. A drive letter is always an ASCII letter, so 0 never
// names a drive.
inline uint32_t FoldedDriveLetter(const StyleTraits& style, const uint32_t* p, uint32_t n) {
    if (!style.windows) return 0;
    const uint32_t at = DriveLetterPosition(p, n);
    return at == kNoDrive ? 0 : FoldAscii(p[at]);
}

}  // namespace detail
}  // namespace KoPathUtils
