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

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

std::u16string WithoutTrailingSeparators(std::u16string text) {
    while (!text.empty() && IsSeparator(text.back())) text.pop_back();
    return text;
}

// The text with A-Z lowered, as the path layer folds case.
std::u16string FoldedCase(const std::u16string& text) {
    ustring folded = KoPathUtils::FoldCase(kWindowsSyntax, ustring(text.c_str()));
    return folded.wide_c_str();
}

// The length of the root of a text that IsUnambiguousFolder accepts: '/',
// 'X:\' or '\\server\share\' (the share's separator counted when there).
std::size_t RootLength(const std::u16string& folder) {
    if (folder[0] == u'/') return 1;
    if (StartsWithDriveRoot(folder)) return 3;
    const std::size_t share = folder.find(u'\\', 2) + 1;
    const std::size_t share_end = folder.find(u'\\', share);
    return share_end == std::u16string::npos ? folder.size() : share_end + 1;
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

bool LiesInFolder(const std::u16string& path, const std::u16string& folder) {
    if (!IsUnambiguousFolder(path) || !IsUnambiguousFolder(folder)) return false;
    const std::u16string inner = FoldedCase(WithoutTrailingSeparators(path));
    const std::u16string outer = FoldedCase(WithoutTrailingSeparators(folder));
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    // A whole name: "C:\Users\anna" starts with "C:\Users\ann" too.
    return inner.size() == outer.size() || IsSeparator(inner[outer.size()]);
}

FolderSteps StepsOf(const std::u16string& folder) {
    if (!IsUnambiguousFolder(folder)) return {};
    const std::size_t root_length = RootLength(folder);
    FolderSteps steps;
    steps.root = folder.substr(0, root_length);
    if (!IsSeparator(steps.root.back())) steps.root += u'\\';  // '\\server\share' alone
    for (std::u16string& name : NamesOf(folder.substr(root_length))) {
        if (!name.empty()) steps.names.push_back(std::move(name));
    }
    return steps;
}

std::u16string FolderSteps::Through(std::size_t count) const {
    std::u16string path = root;
    for (std::size_t i = 0; i < count && i < names.size(); ++i) {
        if (i > 0) path += root.back();
        path += names[i];
    }
    return path;
}
