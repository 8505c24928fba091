#include "pathutils/internal/exact_object.h"

namespace KoPathUtils::detail {

namespace {

using Kind = ObjectFacts::Kind;

bool IsSeparator(char16_t c) { return c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c; }

// 'X:\' at the start.
bool StartsWithDriveRoot(const std::u16string& path) {
    return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && IsSeparator(path[2]);
}

// '\\server\share' at the start, with a real server name (not the '?' or
// '.' of the long-path and device forms) and a non-empty share name.
bool StartsWithUncShare(const std::u16string& path) {
    if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
    const std::size_t server_end = path.find(u'\\', 2);
    if (server_end == std::u16string::npos || server_end == 2) return false;
    const std::u16string server = path.substr(2, server_end - 2);
    if (server == u"?" || server == u".") return false;
    const std::size_t share_end = path.find(u'\\', server_end + 1);
    return (share_end == std::u16string::npos ? path.size() : share_end) > server_end + 1;
}

std::size_t LengthWithoutTrailingSeparators(const std::u16string& path) {
    std::size_t n = path.size();
    while (n > 0 && IsSeparator(path[n - 1])) --n;
    return n;
}

}  // namespace

bool MayOpenAccess(const ObjectFacts& facts) {
    switch (facts.kind) {
        case Kind::kDirectory:
            return true;
        case Kind::kRegularFile:
            return facts.link_count == 1;
        case Kind::kLink:
        case Kind::kOther:
            return false;
    }
    return false;
}

bool MayRemoveAsFile(const ObjectFacts& facts) {
    return facts.kind == Kind::kRegularFile || facts.kind == Kind::kOther;
}

bool MayRemoveAsFolder(const ObjectFacts& facts) { return facts.kind == Kind::kDirectory; }

std::u16string LongPathForm(const std::u16string& path) {
    if (path.find(u'/') != std::u16string::npos) return u"";
    if (StartsWithDriveRoot(path)) return u"\\\\?\\" + path;
    if (StartsWithUncShare(path)) return u"\\\\?\\UNC\\" + path.substr(2);
    return u"";
}

bool IsSameFinalPath(const std::u16string& long_path, const std::u16string& final_path) {
    const std::size_t n = LengthWithoutTrailingSeparators(long_path);
    if (n == 0 || n != LengthWithoutTrailingSeparators(final_path)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (FoldAscii(long_path[i]) != FoldAscii(final_path[i])) return false;
    }
    return true;
}

}  // namespace KoPathUtils::detail
