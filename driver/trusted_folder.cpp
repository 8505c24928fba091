#include "driver/trusted_folder.h"

#include <vector>

#include "pathutils/KoPathUtils.h"

namespace {

constexpr KoPathUtils::PathStyle kWindowsSyntax = 2;

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool Contains(const std::u16string& text, char16_t c) { return text.find(c) != std::u16string::npos; }

// 'X:\' at the start.
bool StartsWithDriveRoot(const std::u16string& text) {
    return text.size() >= 3 && IsAsciiLetter(text[0]) && text[1] == u':' && text[2] == u'\\';
}

// The names between separators, either separator counting.
std::vector<std::u16string> NamesOf(const std::u16string& text) {
    std::vector<std::u16string> names(1);
    for (char16_t c : text) {
        if (c == u'/' || c == u'\\') {
            names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    return names;
}

// '/...' with no backslash, which the path layer would take for a separator.
bool IsPosixAbsolute(const std::u16string& text) {
    return !text.empty() && text[0] == u'/' && !Contains(text, u'\\');
}

// 'X:\...' or '\\server\share...' with no slash.
bool IsWindowsFullyQualified(const std::u16string& text) {
    if (Contains(text, u'/')) return false;
    if (StartsWithDriveRoot(text)) return true;
    if (text.compare(0, 2, u"\\\\") != 0) return false;
    const std::vector<std::u16string> names = NamesOf(text);  // "", "", server, share, ...
    return names.size() >= 4 && !names[2].empty() && !names[3].empty() && names[2] != u"?" && names[2] != u".";
}

std::u16string WithBackslashes(std::u16string text) {
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

}  // namespace

std::u16string PlainFormOfFinalPath(const std::u16string& final_path) {
    const std::u16string long_prefix = u"\\\\?\\";
    const std::u16string unc_prefix = u"\\\\?\\UNC\\";
    if (final_path.compare(0, unc_prefix.size(), unc_prefix) == 0) {
        return u"\\\\" + final_path.substr(unc_prefix.size());
    }
    if (final_path.compare(0, long_prefix.size(), long_prefix) == 0) {
        const std::u16string rest = final_path.substr(long_prefix.size());
        const bool drive = rest.size() >= 3 && IsAsciiLetter(rest[0]) && rest[1] == u':' && rest[2] == u'\\';
        return drive ? rest : u"";
    }
    return u"";
}

bool IsUnambiguousFolder(const std::u16string& folder) {
    if (!IsPosixAbsolute(folder) && !IsWindowsFullyQualified(folder)) return false;
    for (const std::u16string& name : NamesOf(folder)) {
        if (name == u"." || name == u"..") return false;
    }
    ustring normalized = KoPathUtils::Normalize(ustring(folder.c_str()), kWindowsSyntax, false);
    return normalized.wide_c_str() == WithBackslashes(folder);
}
