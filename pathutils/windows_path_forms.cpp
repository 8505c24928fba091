/*
 * Decides which Windows paths are fully qualified and converts them between the plain form and the
 * '\\?\' form, using the prefix and root checks from detail. PlainFormOfFinalPath strips a long
 * prefix and keeps the result only when LongPathForm rebuilds exactly the text it was given, so
 * the two stay inverses.
 */
#include "pathutils/windows_path_forms.h"

#include "pathutils/internal/windows_forms.h"

namespace KoPathUtils {

using namespace detail;

bool IsFullyQualifiedWindowsPath(const std::u16string& path) {
    if (path.find(u'/') != std::u16string::npos) return false;
    return StartsWithDriveRoot(path.data(), path.size()) ||
           UncShareLength(path.data(), path.size()) != 0;
}

std::size_t WindowsRootLength(const std::u16string& path) {
    if (!IsFullyQualifiedWindowsPath(path)) return 0;
    if (StartsWithDriveRoot(path.data(), path.size())) return 3;
    const std::size_t share = UncShareLength(path.data(), path.size());
    // Example: for '\\srv\sh\x' the share part '\\srv\sh' is 7 units long, so the root is 8 with
    // its separator; '\\srv\sh' alone gives 7.
    return share < path.size() ? share + 1 : share;  // the separator after the share
}

bool IsPathSeparator(char16_t c) { return IsEitherSeparator(c); }

std::u16string ComparablePathForm(std::u16string path) {
    while (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
    for (char16_t& c : path) c = FoldAscii(c);
    return path;
}

std::u16string LongPathForm(const std::u16string& path) {
    if (!IsFullyQualifiedWindowsPath(path)) return u"";
    if (StartsWithDriveRoot(path.data(), path.size())) return u"\\\\?\\" + path;
    // substr(2) drops the two leading backslashes: '\\srv\sh\x' becomes '\\?\UNC\srv\sh\x'.
    return u"\\\\?\\UNC\\" + path.substr(2);
}

std::u16string PlainFormOfFinalPath(const std::u16string& final_path) {
    std::u16string plain;
    if (StartsWithLongUncPrefix(final_path.data(), final_path.size())) {
        // The two leading backslashes of a share are put back in place of the long UNC prefix.
        plain = u"\\\\" + final_path.substr(kLongUncPrefixLength);
    } else if (StartsWithLongPrefix(final_path.data(), final_path.size())) {
        plain = final_path.substr(kLongPrefixLength);
    }
    // Only a text that maps back to the final path is its plain form.
    return !plain.empty() && LongPathForm(plain) == final_path ? plain : u"";
}

}  // namespace KoPathUtils
