#include "driver/trusted_folder.h"

#include <vector>

#include "driver/names.h"
#include "pathutils/KoPathUtils.h"
#include "pathutils/windows_path_forms.h"

namespace {

using KoPathUtils::kWindowsSyntax;

bool Contains(const std::u16string& text, char16_t c) {
    return text.find(c) != std::u16string::npos;
}

// Both separators: a folder text holds only one of them (IsUnambiguousFolder).
const std::u16string kEitherSeparator = u"/\\";

// '/...' with no backslash, which the path layer would take for a separator.
bool IsPosixAbsolute(const std::u16string& text) {
    return !text.empty() && text[0] == u'/' && !Contains(text, u'\\');
}

// The length of the root of a text that IsUnambiguousFolder accepts: '/',
// 'X:\' or '\\server\share\' (the share's separator counted when there).
std::size_t RootLength(const std::u16string& folder) {
    return folder[0] == u'/' ? 1 : KoPathUtils::WindowsRootLength(folder);
}

std::u16string WithBackslashes(std::u16string text) {
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

// Characters that a name must not hold: the stream separator, wildcards
// and the other characters that Windows reserves.
bool IsReservedCharacter(char16_t c) { return c < 0x20 || Contains(u":*?\"<>|", c); }

bool IsDigitOrSuperscriptDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

// Whether `name` opens a device: its part before the first dot, trailing
// spaces aside, is a device name in any case.
bool IsDeviceName(const std::u16string& name) {
    std::u16string base = name.substr(0, name.find(u'.'));
    base.erase(base.find_last_not_of(u' ') + 1);
    base = KoPathUtils::ComparablePathForm(base);  // A-Z lowered
    if (base == u"con" || base == u"prn" || base == u"aux" || base == u"nul" || base == u"conin$" ||
        base == u"conout$") {
        return true;
    }
    return base.size() == 4 &&
           (base.compare(0, 3, u"com") == 0 || base.compare(0, 3, u"lpt") == 0) &&
           IsDigitOrSuperscriptDigit(base[3]);
}

bool IsKeptAsWritten(const std::u16string& name) {
    if (name.empty() || name.back() == u'.' || name.back() == u' ') return false;
    for (char16_t c : name) {
        if (IsReservedCharacter(c)) return false;
    }
    return !IsDeviceName(name);
}

}  // namespace

bool KeepsEveryName(const std::u16string& folder) {
    const FolderSteps steps = StepsOf(folder);
    if (steps.root.empty()) return false;
    for (const std::u16string& name : steps.names) {
        if (!IsKeptAsWritten(name)) return false;
    }
    return true;
}

bool IsUnambiguousFolder(const std::u16string& folder) {
    if (!IsPosixAbsolute(folder) && !KoPathUtils::IsFullyQualifiedWindowsPath(folder)) return false;
    for (const std::u16string& name : SplitNames(folder, kEitherSeparator)) {
        if (name == u"." || name == u"..") return false;
    }
    ustring normalized =
        KoPathUtils::Normalize(ustring(folder.c_str()), kWindowsSyntax, KoPathUtils::kKeepCase);
    return normalized.wide_c_str() == WithBackslashes(folder);
}

bool LiesInFolder(const std::u16string& path, const std::u16string& folder) {
    if (!IsUnambiguousFolder(path) || !IsUnambiguousFolder(folder)) return false;
    const std::u16string inner = KoPathUtils::ComparablePathForm(path);
    const std::u16string outer = KoPathUtils::ComparablePathForm(folder);
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    // A whole name: "C:\Users\anna" starts with "C:\Users\ann" too.
    return inner.size() == outer.size() || KoPathUtils::IsPathSeparator(inner[outer.size()]);
}

FolderSteps StepsOf(const std::u16string& folder) {
    if (!IsUnambiguousFolder(folder)) return {};
    const std::size_t root_length = RootLength(folder);
    FolderSteps steps;
    steps.root = folder.substr(0, root_length);
    if (!KoPathUtils::IsPathSeparator(steps.root.back()))
        steps.root += u'\\';  // '\\server\share' alone
    for (std::u16string& name : SplitNames(folder.substr(root_length), kEitherSeparator)) {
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
