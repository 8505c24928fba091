// KoPathUtils on any text in styles 0 to 3.
//
// Byte 0 picks the style; the rest is cut at the first 0xFF byte into a
// base and a relative path. Bytes below 0x80 map (by their low five bits)
// to a small alphabet of the characters that steer the path code
// (separators, dot, colon, question mark, drive letters, a digit, the word
// UNC, non-ASCII letters, an emoji, U+0000); bytes from 0x80 on stand for
// the Latin-1 code point of the same value.
//
// Besides no crash and no read outside a string (sanitizers), each path must
// satisfy:
//   - joining the components of Split gives the text back, except for a
//     Windows path that starts with a separator and a colon;
//   - Normalize equals ResolveDots of the separator-rewritten text and the
//     plain list model of dot resolution, and with folding equals FoldCase
//     of that; it writes only the style's separator;
//   - NormalizeSeparators changes nothing on its own result, unless that
//     result starts with the long-path prefix;
//   - GetDrive is one letter exactly when HasDriveLetter holds;
//   - StripTrailingSeparators removes separators from the end and nothing
//     else;
// and Combine must give what its steps give when written out with the
// public functions: the same text, or the same one of its two errors.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pathutils/KoPathUtils.h"
#include "pathutils/internal/path_style.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/path_reference.h"
#include "ustring/ustring.h"

namespace {

using KoPathUtils::PathStyle;
using KoPathUtils::detail::DecodeStyle;

constexpr uint32_t kBackslash = '\\';
constexpr uint32_t kSlash = '/';

// The seed corpus uses entries 0 to 15 only.
const uint32_t kAlphabet[32] = {
    '/', '\\', '.', ':', '?', 'C', 'c',  'z', '1', 'a', 'A', '.', '/',   '\\', 0xE9, 0x1F600,
    'U', 'N',  'u', 'n', 'D', 'd', '\\', '/', '.', ':', 'x', 'b', 0x130, 0xC9, 0x0,  'B',
};

ustring Text(const uint8_t* first, const uint8_t* last) {
    ustring s("");
    for (const uint8_t* p = first; p != last; ++p) {
        s.push_back(*p < 0x80 ? kAlphabet[*p & 31] : *p);
    }
    return s;
}

bool IsSeparator(uint32_t c) { return c == kBackslash || c == kSlash; }

bool StartsWithLongPrefix(const PathStyle& style, const ustring& path) {
    return DecodeStyle(style).windows && path.starts_with(ustring("\\\\?\\"));
}

void CheckPath(const ustring& path, const PathStyle& style) {
    const uint32_t n = path.length();
    const uint32_t other_separator = DecodeStyle(style).windows ? kSlash : kBackslash;

    const std::vector<KoPathUtils::PathComponent> parts = KoPathUtils::Split(style, path);
    if (!StartsWithSeparatorAndColon(style, path)) FUZZ_CHECK(Join(parts, style) == path);

    const ustring separated = KoPathUtils::NormalizeSeparators(style, path);
    if (!StartsWithLongPrefix(style, separated)) {
        FUZZ_CHECK(KoPathUtils::NormalizeSeparators(style, separated) == separated);
    }
    const ustring normal = KoPathUtils::Normalize(path, style, false);
    FUZZ_CHECK(normal == KoPathUtils::ResolveDots(style, separated));
    FUZZ_CHECK(normal == ResolveDotsModel(style, separated));
    FUZZ_CHECK(KoPathUtils::Normalize(path, style, true) == KoPathUtils::FoldCase(style, normal));
    for (uint32_t i = 0; i < normal.length(); ++i) FUZZ_CHECK(normal.at(i) != other_separator);

    const ustring drive = KoPathUtils::GetDrive(style, path);
    FUZZ_CHECK(drive.length() == (KoPathUtils::HasDriveLetter(style, path) ? 1u : 0u));
    KoPathUtils::IsAbsolute(style, path);
    FUZZ_CHECK(KoPathUtils::FoldCase(style, path).length() == n);

    ustring stripped(path);
    KoPathUtils::StripTrailingSeparators(stripped);
    const uint32_t m = stripped.length();
    FUZZ_CHECK(m <= n && path.mid(0, m) == stripped);
    FUZZ_CHECK(m == 0 || !IsSeparator(stripped.at(static_cast<int32_t>(m - 1))));
    for (uint32_t i = m; i < n; ++i) FUZZ_CHECK(IsSeparator(path.at(static_cast<int32_t>(i))));
}

void CheckCombine(const ustring& base, const ustring& relative, const PathStyle& style) {
    const char* expected_error = nullptr;
    const ustring expected = CombineModel(base, relative, style, &expected_error);
    try {
        const ustring combined = KoPathUtils::Combine(base, relative, style);
        FUZZ_CHECK(expected_error == nullptr);
        FUZZ_CHECK(combined == expected);
    } catch (const KoPathUtils::Exception& e) {
        FUZZ_CHECK(expected_error != nullptr && std::strcmp(e.what(), expected_error) == 0);
        FUZZ_CHECK(std::strcmp(e.Module(), "KoPathUtils") == 0);
        FUZZ_CHECK(std::strcmp(e.Message(), "") == 0 && e.Code() == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const PathStyle style = data[0] & 3;
    const uint8_t* first = data + 1;
    const uint8_t* last = data + size;
    const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(first, 0xFF, size - 1));
    const ustring base = Text(first, cut ? cut : last);
    const ustring relative = cut ? Text(cut + 1, last) : ustring("");

    CheckPath(base, style);
    CheckPath(relative, style);
    CheckCombine(base, relative, style);
    return 0;
}
