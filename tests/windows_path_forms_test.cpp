// The fully qualified Windows path forms: which texts have a long form,
// what it is, and the plain form of a final path, its inverse.
#include <gtest/gtest.h>

#include <string>

#include "pathutils/windows_path_forms.h"
#include "tests/support/text.h"

namespace {

using KoPathUtils::IsFullyQualifiedWindowsPath;
using KoPathUtils::LongPathForm;
using KoPathUtils::PlainFormOfFinalPath;
using KoPathUtils::WindowsRootLength;

// Each path with its long form ("" when it has none). A path with a long
// form is fully qualified, and the plain form of its long form is itself.
TEST(WindowsPathForms, OnlyFullyQualifiedPathsHaveALongFormAndComeBackFromIt) {
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"C:\\Users\\u1\\AppData\\Local\\params.dat",
         u"\\\\?\\C:\\Users\\u1\\AppData\\Local\\params.dat"},
        {u"z:\\", u"\\\\?\\z:\\"},
        // Every edge of the two letter ranges, and the signs just beside them.
        {u"A:\\x", u"\\\\?\\A:\\x"},
        {u"Z:\\x", u"\\\\?\\Z:\\x"},
        {u"a:\\x", u"\\\\?\\a:\\x"},
        {u"@:\\x", u""},
        {u"[:\\x", u""},
        {u"`:\\x", u""},
        {u"{:\\x", u""},
        {u"d:\\Users\\u1\\AppData\\Local", u"\\\\?\\d:\\Users\\u1\\AppData\\Local"},
        {u"C:\\name. ", u"\\\\?\\C:\\name. "},  // taken as it stands
        {u"\\\\server\\share\\dir", u"\\\\?\\UNC\\server\\share\\dir"},
        {u"\\\\server\\share", u"\\\\?\\UNC\\server\\share"},
        {u"\\\\s\\t", u"\\\\?\\UNC\\s\\t"},            // the shortest share: one letter each
        {u"\\\\??\\share", u"\\\\?\\UNC\\??\\share"},  // a server name, if an odd one
        {u"", u""},
        {u"params.dat", u""},
        {u"C:", u""},
        {u"C:params.dat", u""},         // relative to the drive's current folder
        {u"\\Users\\params.dat", u""},  // relative to the current drive
        {u"C:/Users", u""},
        {u"\\\\server/share", u""},
        {u"1:\\x", u""},
        {u"\u00e9:\\x", u""},    // only ASCII letters name drives
        {u"\\\\?\\C:\\x", u""},  // already a long form: not what the path layer gives
        {u"\\\\.\\C:\\x", u""},  // a device
        {u"\\\\?\\UNC\\server\\share", u""},
        {u"\\\\server", u""},
        {u"\\\\server\\", u""},
        {u"\\\\server\\\\share", u""},
        {u"\\\\\\share", u""},
    };
    for (const auto& [path, long_form] : rows) {
        SCOPED_TRACE(Narrow(path));
        EXPECT_EQ(LongPathForm(path), long_form);
        EXPECT_EQ(IsFullyQualifiedWindowsPath(path), !long_form.empty());
        if (!long_form.empty()) {
            EXPECT_EQ(PlainFormOfFinalPath(long_form), path);
        }
    }
}

// Final paths that no fully qualified path has as its long form have no
// plain form.
TEST(WindowsPathForms, OtherFinalPathsHaveNoPlainForm) {
    const std::u16string rows[] = {
        u"C:\\Users",
        u"\\\\?\\Volume{0123}\\Users",
        u"\\\\?\\C:",
        u"\\\\?\\@:\\x",  // the signs beside the letter ranges name no drive
        u"\\\\?\\[:\\x",
        u"\\\\?\\`:\\x",
        u"\\\\?\\{:\\x",
        u"\\\\?\\C:x",
        u"\\\\?\\C:\\Users/u1",
        u"\\\\.\\C:\\Users",
        u"\\\\?\\UNC\\server",
        u"\\\\?\\UNC\\server\\",
        u"\\\\?\\unc\\server\\share",  // the system writes "UNC"
        u"\\\\?\\UNC\\?\\C:\\x",
        u"\\\\?\\",
        u"",
    };
    for (const std::u16string& final_path : rows) {
        EXPECT_EQ(PlainFormOfFinalPath(final_path), u"") << Narrow(final_path);
    }
}

// The root of a fully qualified path, as far as its first name.
TEST(WindowsPathForms, RootLength) {
    const std::pair<std::u16string, std::size_t> rows[] = {
        {u"C:\\", 3},
        {u"C:\\Users\\u1", 3},
        {u"\\\\server\\share", 14},
        {u"\\\\server\\share\\", 15},
        {u"\\\\server\\share\\u1\\x", 15},
        {u"C:", 0},
        {u"/home/u1", 0},
        {u"\\\\server", 0},
        {u"\\\\?\\C:\\x", 0},
        {u"", 0},
    };
    for (const auto& [path, length] : rows) {
        EXPECT_EQ(WindowsRootLength(path), length) << Narrow(path);
    }
}

}  // namespace
