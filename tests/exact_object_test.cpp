// The refusal decisions of the file layer, without the system: which
// objects it opens up or removes, and how a handle's final path is held
// against the path it was opened by (in its long form, tested with the
// other Windows path forms).
#include <gtest/gtest.h>

#include <string>

#include "pathutils/internal/exact_object.h"

namespace {

using namespace KoPathUtils::detail;
using Kind = ObjectFacts::Kind;

TEST(ExactObject, WhatMayBeOpenedUpAndRemoved) {
    struct Row {
        ObjectFacts facts;
        bool open_access, remove_as_file, remove_as_folder;
    };
    const Row rows[] = {
        {{Kind::kRegularFile, 1}, true, true, false},
        // A second name may stand outside: the grant would open that file there.
        {{Kind::kRegularFile, 2}, false, true, false},
        {{Kind::kRegularFile, 0}, false, true, false},
        {{Kind::kDirectory, 1}, true, false, true},
        {{Kind::kDirectory, 5}, true, false, true},
        {{Kind::kLink, 1}, false, false, false},
        {{Kind::kOther, 1}, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << int(row.facts.kind) << ", " << row.facts.link_count << " names");
        EXPECT_EQ(MayOpenAccess(row.facts), row.open_access);
        EXPECT_EQ(MayRemoveAsFile(row.facts), row.remove_as_file);
        EXPECT_EQ(MayRemoveAsFolder(row.facts), row.remove_as_folder);
    }
}

TEST(ExactObject, FinalPathMustNameTheSamePlace) {
    const std::u16string given =
        u"\\\\?\\C:\\Users\\u1\\AppData\\Local\\com.quillmoor.tarn\\params.dat";
    struct Row {
        std::u16string final_path;
        bool same;
    };
    const Row rows[] = {
        {given, true},
        {u"\\\\?\\c:\\USERS\\u1\\appdata\\local\\COM.QUILLMOOR.TARN\\Params.Dat", true},
        {given + u"\\", true},
        // A junction on the way leads elsewhere.
        {u"\\\\?\\C:\\Windows\\System32\\params.dat", false},
        {u"\\\\?\\C:\\Users\\u1\\AppData\\Local\\other\\params.dat", false},
        {u"\\\\?\\D:\\Users\\u1\\AppData\\Local\\com.quillmoor.tarn\\params.dat", false},
        {given.substr(0, given.size() - 1), false},
        {given + u"x", false},
        // Only ASCII letters fold: NTFS may tell these apart.
        {u"\\\\?\\C:\\Users\\u1\\AppData\\Local\\com.quıllmoor.tarn\\params.dat", false},
        // The system could not tell.
        {u"", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsSameFinalPath(given, row.final_path), row.same)
            << std::string(row.final_path.begin(), row.final_path.end());
    }
    // Only A to Z fold into a to z: the signs beside them ('@' and '`',
    // '[' and '{') stay apart.
    const std::u16string edges = u"\\\\?\\C:\\AZ@[";
    EXPECT_TRUE(IsSameFinalPath(edges, u"\\\\?\\c:\\az@["));
    EXPECT_FALSE(IsSameFinalPath(edges, u"\\\\?\\C:\\AZ`["));
    EXPECT_FALSE(IsSameFinalPath(edges, u"\\\\?\\C:\\AZ@{"));
    EXPECT_FALSE(IsSameFinalPath(u"", u""));
    EXPECT_TRUE(IsSameFinalPath(u"\\\\?\\C:\\", u"\\\\?\\C:\\"));
}

}  // namespace
