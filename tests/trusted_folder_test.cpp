// The rules on the resolved folder text: when the path layer reads it as the
// system does, the plain form of a handle's final path, when one folder lies
// in another, and how a folder is reached one name at a time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/trusted_folder.h"
#include "tests/support/text.h"

namespace {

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

// The decision that lets the tool trust a looked-up folder: it lies in the
// profile folder. Whole names only; ASCII letters in either case.
TEST(TrustedFolder, LiesInFolderComparesWholeNames) {
    const std::u16string profile = u"C:\\Users\\ann";
    struct Row {
        std::u16string path;
        std::u16string folder;
        bool inside;
    };
    const Row rows[] = {
        {u"C:\\Users\\ann\\AppData\\Local", profile, true},
        {profile, profile, true},  // the profile itself
        {u"C:\\Users\\ann\\", profile, true},
        {u"C:\\Users\\ann\\AppData", u"C:\\Users\\ann\\", true},
        // A longer name that starts with the profile's is another folder.
        {u"C:\\Users\\anna", profile, false},
        {u"C:\\Users\\anna\\AppData\\Local", profile, false},
        {u"C:\\Users\\ann.old\\AppData", profile, false},
        {u"C:\\Users\\ann", u"C:\\Users\\anna", false},
        // Above the profile, beside it, elsewhere: a missing ancestor is
        // checked by its nearest existing one, which may be any of these.
        {u"C:\\Users", profile, false},
        {u"C:\\", profile, false},
        {u"C:\\Users\\bob\\AppData\\Local", profile, false},
        {u"C:\\victimdir", profile, false},
        {u"D:\\Users\\ann\\AppData", profile, false},
        // Case of ASCII letters only, as the final-path check.
        {u"c:\\users\\ANN\\AppData", profile, true},
        {u"C:\\Users\\\u00c5sa\\AppData", u"C:\\Users\\\u00e5sa", false},
        {u"C:\\Users\\\u00e5sa\\AppData", u"C:\\Users\\\u00e5sa", true},
        // Shares: the whole server and share names count.
        {u"\\\\server\\share\\ann\\AppData", u"\\\\server\\share\\ann", true},
        {u"\\\\server\\share\\ann", u"\\\\server\\share", true},
        {u"\\\\server\\share2\\ann", u"\\\\server\\share", false},
        {u"\\\\server2\\share\\ann", u"\\\\server\\share", false},
        {u"\\\\server\\share\\ann\\AppData", profile, false},
        {u"C:\\Users\\ann\\AppData", u"\\\\server\\share\\ann", false},
        // Long-path and device forms are not what a final path resolves to
        // here; they lie nowhere, on either side.
        {u"\\\\?\\C:\\Users\\ann\\AppData", profile, false},
        {u"C:\\Users\\ann\\AppData", u"\\\\?\\C:\\Users\\ann", false},
        {u"\\\\?\\UNC\\server\\share\\ann", u"\\\\server\\share\\ann", false},
        {u"\\\\.\\C:\\Users\\ann", profile, false},
        // Texts the path layer would read otherwise than the system.
        {u"C:\\Users\\ann\\..\\bob", profile, false},
        {u"C:\\Users\\ann\\.\\AppData", profile, false},
        {u"C:\\Users\\ann/AppData", profile, false},
        {u"C:\\Users\\ann\\\\AppData", profile, false},
        {u"Users\\ann\\AppData", u"Users\\ann", false},
        // An empty folder holds nothing; a failed lookup leaves one.
        {u"C:\\Users\\ann", u"", false},
        {u"", u"", false},
        {u"", profile, false},
        // The POSIX forms follow the same rule.
        {u"/home/ann/.local/share", u"/home/ann", true},
        {u"/home/anna", u"/home/ann", false},
        {u"/home/ann", u"/", true},
        {u"/", u"/", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LiesInFolder(row.path, row.folder), row.inside)
            << Narrow(row.path) << " in " << Narrow(row.folder);
    }
}

TEST(TrustedFolder, StepsOfAFolder) {
    struct Row {
        std::u16string folder;
        std::u16string root;
        std::vector<std::u16string> names;
    };
    const Row rows[] = {
        {u"C:\\Users\\ann\\AppData\\Local", u"C:\\", {u"Users", u"ann", u"AppData", u"Local"}},
        {u"C:\\Users\\ann\\", u"C:\\", {u"Users", u"ann"}},
        {u"C:\\", u"C:\\", {}},
        {u"\\\\server\\share\\ann\\x", u"\\\\server\\share\\", {u"ann", u"x"}},
        {u"\\\\server\\share", u"\\\\server\\share\\", {}},
        {u"/home/ann/.local/share", u"/", {u"home", u"ann", u".local", u"share"}},
        {u"/", u"/", {}},
        // Nothing for what IsUnambiguousFolder refuses.
        {u"C:\\Users\\..\\bob", u"", {}},
        {u"\\\\?\\C:\\Users", u"", {}},
        {u"Users\\ann", u"", {}},
        {u"", u"", {}},
    };
    for (const Row& row : rows) {
        const FolderSteps steps = StepsOf(row.folder);
        EXPECT_EQ(steps.root, row.root) << Narrow(row.folder);
        EXPECT_EQ(steps.names, row.names) << Narrow(row.folder);
        if (steps.root.empty()) continue;
        // Every step leads back to the folder, trailing separator aside.
        const std::u16string whole = steps.Through(row.names.size());
        EXPECT_TRUE(LiesInFolder(row.folder, whole) && LiesInFolder(whole, row.folder))
            << Narrow(row.folder);
    }
    const FolderSteps steps = StepsOf(u"C:\\Users\\ann\\AppData");
    const std::u16string through[] = {u"C:\\", u"C:\\Users", u"C:\\Users\\ann",
                                      u"C:\\Users\\ann\\AppData"};
    for (std::size_t count = 0; count < 4; ++count)
        EXPECT_EQ(steps.Through(count), through[count]) << count;
    EXPECT_EQ(StepsOf(u"/home/ann").Through(2), u"/home/ann");
}

}  // namespace

namespace {

// Folders are made, and their existing part opened, only under names that
// Windows' path rules keep as written.
TEST(TrustedFolder, KeepsEveryNameRefusesNamesWindowsWouldRewrite) {
    const std::pair<std::u16string, bool> rows[] = {
        {u"C:\\Users\\u1\\AppData\\Local", true},
        {u"C:\\", true},
        {u"\\\\server\\share\\u1", true},
        {u"C:\\Users\\u1\\.hidden\\a.b\\x y", true},
        {u"C:\\Users\\u1\\donn\u00e9es\\\U0001F600", true},
        {u"C:\\Users\\u1\\CONSOLE\\COM10\\LPT\\NULL\\con-x\\auxiliary", true},
        {u"/home/u1/.local/share", true},
        // Dropped by the rules: a trailing dot or space.
        {u"C:\\Users\\u1\\Foo.\\Sub", false},
        {u"C:\\Users\\u1\\Bar \\Sub", false},
        {u"C:\\Users\\u1\\Sub.", false},
        {u"C:\\Users\\u1\\Sub...", false},
        {u"C:\\Users\\u1\\Sub. .", false},
        // Devices, alone, with an extension, in any case.
        {u"C:\\Users\\u1\\NUL\\Sub", false},
        {u"C:\\Users\\u1\\con", false},
        {u"C:\\Users\\u1\\Aux.txt", false},
        {u"C:\\Users\\u1\\prn", false},
        {u"C:\\Users\\u1\\COM1", false},
        {u"C:\\Users\\u1\\com9.log", false},
        {u"C:\\Users\\u1\\LPT0", false},
        {u"C:\\Users\\u1\\COM\u00B9", false},
        {u"C:\\Users\\u1\\lpt\u00B3.x", false},
        {u"C:\\Users\\u1\\CONIN$", false},
        {u"C:\\Users\\u1\\conout$.x", false},
        {u"C:\\Users\\u1\\NUL .txt", false},
        // A stream name, wildcards, reserved and control characters.
        {u"C:\\Users\\u1\\a:stream", false},
        {u"C:\\Users\\u1\\a*", false},
        {u"C:\\Users\\u1\\a?", false},
        {u"C:\\Users\\u1\\a\"b", false},
        {u"C:\\Users\\u1\\a<b", false},
        {u"C:\\Users\\u1\\a>b", false},
        {u"C:\\Users\\u1\\a|b", false},
        {u"C:\\Users\\u1\\a\tb", false},
        // Texts the folder rule refuses.
        {u"C:\\Users\\..\\x", false},
        {u"Users\\u1", false},
        {u"", false},
    };
    for (const auto& [folder, kept] : rows) {
        EXPECT_EQ(KeepsEveryName(folder), kept) << Narrow(folder);
    }
}

}  // namespace
