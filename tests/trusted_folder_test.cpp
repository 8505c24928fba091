// The rules on the resolved folder text: when the path layer reads it as the
// system does, and the plain form of a handle's final path.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "driver/trusted_folder.h"

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Drive letters: each edge of A-Z and a-z names a drive, the signs just
// beside them do not.
const std::pair<char16_t, bool> kDriveLetterEdges[] = {
    {u'A', true},  {u'Z', true},  {u'a', true},  {u'z', true},
    {u'@', false}, {u'[', false}, {u'`', false}, {u'{', false},
};

TEST(TrustedFolder, AcceptsOnlyTextThePathLayerReadsAsTheSystemDoes) {
    const std::pair<std::u16string, bool> rows[] = {
        {u"/home/u1/.local/share", true},
        {u"/home/u 1/donn\u00e9es/\U0001F600/.hidden/a:b", true},
        {u"/", true},
        {u"C:\\Users\\u1\\AppData\\Local", true},
        {u"C:\\", true},
        {u"\\\\server\\share\\u1\\AppData\\Local", true},
        {u"\\\\server\\share", true},
        // Not absolute in a form the system gives for a folder.
        {u"", false},
        {u"home/u1", false},
        {u"C:", false},
        {u"C:Users", false},
        {u"\\Users\\u1", false},
        {u"\\\\?\\C:\\Users", false},
        {u"\\\\.\\C:\\Users", false},
        {u"\\\\server", false},
        {u"\\\\server\\", false},
        {u"C:\\Users/u1", false},
        {u"/home/a\\b", false},
        // Dot names: the system resolves them after links, the path layer by text.
        {u"/home/link/../x", false},
        {u"/home/./x", false},
        {u"/home/..", false},
        {u"C:\\Users\\..\\Public", false},
        {u"C:\\Users\\.", false},
        // Windows syntax reads a leading '//' as a share; later on, a drive
        // or long-path marker is an ordinary name, and so is a trailing
        // separator to both readers.
        {u"//server/share", false},
        {u"/home/C:/x", true},
        {u"/home/C:", true},
        {u"/?/x", true},
        {u"/home/u1/", true},
        {u"C:\\Users\\", true},
        // A repeated separator is collapsed.
        {u"/home//u1", false},
        {u"C:\\Users\\\\u1", false},
    };
    for (const auto& [folder, accepted] : rows) {
        EXPECT_EQ(IsUnambiguousFolder(folder), accepted) << Narrow(folder);
    }
    for (const auto& [letter, names_a_drive] : kDriveLetterEdges) {
        const std::u16string folder = std::u16string(1, letter) + u":\\Users";
        EXPECT_EQ(IsUnambiguousFolder(folder), names_a_drive) << Narrow(folder);
    }
}

TEST(TrustedFolder, PlainFormOfAFinalPath) {
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"\\\\?\\C:\\Users\\u1\\AppData\\Local", u"C:\\Users\\u1\\AppData\\Local"},
        {u"\\\\?\\d:\\", u"d:\\"},
        {u"\\\\?\\UNC\\server\\share\\u1", u"\\\\server\\share\\u1"},
        {u"C:\\Users", u""},
        {u"\\\\?\\Volume{0123}\\Users", u""},
        {u"\\\\?\\C:", u""},
        {u"\\\\.\\C:\\Users", u""},
        {u"", u""},
    };
    for (const auto& [final_path, plain] : rows) {
        EXPECT_EQ(PlainFormOfFinalPath(final_path), plain) << Narrow(final_path);
    }
    for (const auto& [letter, names_a_drive] : kDriveLetterEdges) {
        const std::u16string plain = std::u16string(1, letter) + u":\\Users";
        EXPECT_EQ(PlainFormOfFinalPath(u"\\\\?\\" + plain), names_a_drive ? plain : u"") << Narrow(plain);
    }
}

}  // namespace
