// Splitting, dot resolution, normalisation and combination of paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pathutils/KoPathUtils.h"
#include "tests/support/path_test_util.h"
#include "ustring/ustring.h"

namespace {

using KoPathUtils::PathComponent;
using KoPathUtils::PathStyle;

// One expected component: its text and whether a separator came right after it.
struct Piece {
    const char* text;
    bool followed;
};

// A path in a given style and the components Split must give for it.
struct SplitRow {
    PathStyle style;
    const char* path;
    std::vector<Piece> expected;
};

// Renders components as 'text' F (followed) or N (not), so a size mismatch prints both lists side
// by side.
std::string Describe(const std::vector<PathComponent>& components) {
    std::string out;
    for (const PathComponent& c : components) {
        out += "'" + Utf8(c.text) + "'" + (c.followed_by_separator ? " F, " : " N, ");
    }
    return out;
}

// The same rendering for the expected pieces, so both lists read alike in the failure message.
std::string Describe(const std::vector<Piece>& pieces) {
    std::string out;
    for (const Piece& p : pieces) {
        out += std::string("'") + p.text + "'" + (p.followed ? " F, " : " N, ");
    }
    return out;
}

// In style 2 a trailing separator adds no empty component but marks the last one as followed, and
// a slash is ordinary text. A name ending in a colon is split off as its own component even when
// no separator follows ("C:a\b" gives "C:" N, then "a"). Style 0 splits at slashes only and gives
// "C:" no drive meaning.
TEST(PathComponents, Split) {
    const std::vector<SplitRow> rows = {
        {2, "", {}},
        {2, "a", {{"a", false}}},
        {2, R"(a\b)", {{"a", true}, {"b", false}}},
        {2, R"(\a)", {{"", true}, {"a", false}}},
        {2, R"(a\)", {{"a", true}}},
        {2, R"(a\\b)", {{"a", true}, {"", true}, {"b", false}}},
        {2, R"(\\srv\sh)", {{"", true}, {"", true}, {"srv", true}, {"sh", false}}},
        {2, "C:", {{"C:", false}}},
        {2, R"(C:\)", {{"C:", true}}},
        {2, R"(C:\a)", {{"C:", true}, {"a", false}}},
        {2, R"(C:\\a)", {{"C:", true}, {"", true}, {"a", false}}},
        {2, R"(C:a\b)", {{"C:", false}, {"a", true}, {"b", false}}},
        {2, "C:/a", {{"C:", false}, {"/a", false}}},
        {2, R"(ab:\c)", {{"ab:", true}, {"c", false}}},
        {2, "1:x", {{"1:", false}, {"x", false}}},  // any character before the colon
        {2, R"(\:x)", {{":", true}, {"", false}, {"x", false}}},
        {2, R"(\:\x)", {{":", true}, {"", true}, {"x", false}}},
        {2, R"(\:)", {{":", true}, {"", false}}},
        {2, "a/b", {{"a/b", false}}},
        {2, "é\\x", {{"é", true}, {"x", false}}},
        {3, R"(C:\a)", {{"C:", true}, {"a", false}}},
        {0, "/a/b", {{"", true}, {"a", true}, {"b", false}}},
        {0, "C:/a", {{"C:", true}, {"a", false}}},
        {0, R"(a\b)", {{"a\\b", false}}},
        {0, "/:x", {{"", true}, {":x", false}}},  // no drive colon in slash syntax
        {1, "a//", {{"a", true}, {"", true}}},
    };
    for (const SplitRow& row : rows) {
        // Every failure inside this row carries the style and path.
        SCOPED_TRACE(Where(row.style, row.path));
        const std::vector<PathComponent> got = KoPathUtils::Split(row.style, ustring(row.path));
        // ASSERT_EQ ends the test on a count mismatch, so the loop below never indexes past the
        // shorter list.
        ASSERT_EQ(got.size(), row.expected.size())
            << Describe(got) << " expected " << Describe(row.expected);
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].text, ustring(row.expected[i].text));
            EXPECT_EQ(got[i].followed_by_separator, row.expected[i].followed);
        }
    }
}

// A "." name is dropped and ".." removes the name before it. A ".." that finds nothing to remove
// stays in a relative path, but is dropped after a root ("\..\a" gives "\a"). A drive with no
// separator after it stays relative ("C:..\a"). A kept ".." always ends with a separator:
// "a\..\..\..\b" keeps two, giving "..\..\b".
TEST(PathComponents, ResolveDots) {
    const std::vector<TextRow> rows = {
        {2, R"(a\.\b)", R"(a\b)"},
        {2, R"(a\..\b)", "b"},
        {2, R"(..\a)", R"(..\a)"},
        {2, R"(a\..\..\b)", R"(..\b)"},
        {2, R"(a\..\..\..\b)", R"(..\..\b)"},
        {2, "..", R"(..\)"},
        {2, R"(a\b\..)", R"(a\)"},
        {2, R"(\..\a)", R"(\a)"},
        {2, R"(\a\..\..)", "\\"},
        {2, R"(C:\..\a)", R"(C:\a)"},
        {2, R"(C:..\a)", R"(C:..\a)"},
        {2, R"(C:a\..\..)", R"(C:..\)"},
        {2, R"(\\srv\sh\..\x)", R"(\\srv\x)"},
        {2, R"(\\srv\..)", R"(\\)"},
        {2, R"(\\srv\..\..)", "\\"},
        {2, R"(x\..\C:\a)", R"(C:\a)"},
        {2, R"(.\.\.)", ""},
        {2, R"(...\.a\a.)", R"(...\.a\a.)"},
        {2, R"(a\..\..)", R"(..\)"},  // a kept ".." always ends with a separator
        {3, R"(a\..\b)", "b"},
        {0, "a/../b", "b"},
        {0, "/../a", "/a"},
        {0, "C:/../a", "a"},            // no drive roots in slash syntax
        {0, R"(a\..\b)", R"(a\..\b)"},  // backslash is ordinary in slash syntax
    };
    // ResolveDots already takes the style first and then the path, as ExpectRows calls it.
    ExpectRows(rows, KoPathUtils::ResolveDots);
}

// In style 2 Normalize resolves dots and writes every separator as a backslash. It drops the
// "\\?\" prefix and turns "\\?\UNC\" into a plain UNC path, in any letter case. A "." after a
// drive goes ("C:." gives "C:"). In style 0 backslashes come out as slashes, and "/.." stops at
// the root "/".
TEST(PathComponents, Normalize) {
    const std::vector<TextRow> rows = {
        {2, "", ""},
        {2, ".", ""},
        {2, "..", R"(..\)"},
        {2, R"(.\..)", R"(..\)"},
        {2, "a/./b/../c", R"(a\c)"},
        {2, R"(a\..)", ""},
        {2, "/a/b/..", R"(\a\)"},
        {2, R"(\..)", "\\"},
        {2, R"(C:\..)", R"(C:\)"},
        {2, R"(C:\a\..\..\b)", R"(C:\b)"},
        {2, "C:/x/./y/", R"(C:\x\y\)"},
        {2, "C:", "C:"},
        {2, "C:..", R"(C:..\)"},
        {2, R"(C:a\..)", "C:"},
        {2, R"(C:a\..\..\b)", R"(C:..\b)"},
        // A colon is a drive colon only at position 1 of the text split, so
        // a second pass can still change a result.
        {2, R"(.\C:.)", "C:."},
        {2, "C:.", "C:"},
        {2, "//a", R"(\a)"},
        {2, R"(\\srv\sh\..\x)", R"(\\srv\x)"},
        {2, R"(\\srv\..\..\x)", R"(\x)"},
        {2, R"(\\?\C:\a\..\b)", R"(C:\b)"},
        // The long-path UNC form gives the UNC path it names.
        {2, R"(\\?\UNC\srv\sh)", R"(\\srv\sh)"},
        {2, R"(\\?\unc\srv\sh\.\d\..\f)", R"(\\srv\sh\f)"},
        {2, R"(\:x)", R"(:\x)"},
        {2, R"(\:\a)", R"(:\\a)"},
        {3, "a/./b/../c", R"(a\c)"},
        {0, "/a/./b/../c", "/a/c"},
        {0, R"(a\b)", "a/b"},
        {0, "/..", "/"},
        {0, "..", "../"},
        {1, R"(\\srv\sh\..)", "/srv/"},
    };
    // Adapts Normalize's argument order, path before style, to ExpectRows; false keeps letter
    // case.
    ExpectRows(rows, [](PathStyle style, const ustring& path) {
        return KoPathUtils::Normalize(path, style, false);
    });
}

// With folding on, styles 0, 2 and 3 lower ASCII letters (É stays as it is), while style 1 keeps
// the case as given.
TEST(PathComponents, NormalizeFoldingCase) {
    const std::vector<TextRow> rows = {
        {2, R"(C:\ABC\..\Def)", R"(c:\def)"},
        {2, "ÉA/B", R"(Éa\b)"},
        {2, R"(\\?\UNC\Srv\Sh)", R"(\\srv\sh)"},
        {0, "A/B", "a/b"},
        {3, "A/B", R"(a\b)"},
        {1, "A/B", "A/B"},
    };
    ExpectRows(rows, [](PathStyle style, const ustring& path) {
        return KoPathUtils::Normalize(path, style, true);
    });
}

// Paths with more names than fit the short-path storage.
TEST(PathComponents, LongPaths) {
    // The path holds 100 names "d0\" to "d99\", and half holds the first 50 of them.
    std::string path;
    std::string half;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "d" + std::to_string(i);
        path += name + "\\";
        if (i < 50) half += name + "\\";
    }
    const std::string up = path + "x\\..";
    // Fifty "..\" after the 100 names should cancel exactly the last 50.
    std::string up50 = path;
    for (int i = 0; i < 50; ++i) up50 += "..\\";

    // The trailing backslash adds no empty component, so the count is exactly 100.
    EXPECT_EQ(KoPathUtils::Split(2, ustring(path.c_str())).size(), 100u);
    // Split resolves no dots, so joining its components gives up50 back unchanged.
    EXPECT_EQ(Join(KoPathUtils::Split(2, ustring(up50.c_str())), 2), ustring(up50.c_str()));
    // "x\.." removes only x, and the result keeps the separator that followed d99.
    EXPECT_EQ(KoPathUtils::Normalize(ustring(up.c_str()), 2, false), ustring(path.c_str()));
    EXPECT_EQ(KoPathUtils::Normalize(ustring(up50.c_str()), 2, false), ustring(half.c_str()));
    EXPECT_EQ(KoPathUtils::ResolveDots(2, ustring(up50.c_str())), ustring(half.c_str()));

    // In a relative path a leading ".." has nothing to remove, so all 60 stay ahead of "a".
    std::string dots;  // 60 ".." names stay, then one name
    for (int i = 0; i < 60; ++i) dots += "../";
    EXPECT_EQ(KoPathUtils::Normalize(ustring((dots + "a").c_str()), 0, false),
              ustring((dots + "a").c_str()));
    // "b/.." cancels itself, so Combine gives back the 60 ".." names unchanged.
    EXPECT_EQ(KoPathUtils::Combine(ustring(dots.c_str()), ustring("b/.."), 0),
              ustring(dots.c_str()));
}

// A base, a relative path, the style and the exact text Combine must give.
struct CombineRow {
    PathStyle style;
    const char* base;
    const char* relative;
    const char* expected;
};

// The result comes out normalised, with one separator between base and relative. ".." never climbs
// above a root: three of them after "C:\base" still give "C:\x". A drive-relative path on the
// base's drive joins it, with the drive letter compared case-blind and the base's spelling kept
// ("c:\a" + "C:b" gives "c:\a\b"). A name such as "1:x" or ":x" is joined as an ordinary name. An
// empty relative path gives the normalised base.
TEST(PathComponents, Combine) {
    const std::vector<CombineRow> rows = {
        {2, R"(C:\Users\u\AppData\Local)", "com.quillmoor.tarn",
         R"(C:\Users\u\AppData\Local\com.quillmoor.tarn)"},
        {2, R"(C:\Users\u\AppData\Local\com.quillmoor.tarn)", "params.dat",
         R"(C:\Users\u\AppData\Local\com.quillmoor.tarn\params.dat)"},
        {2, R"(C:\base)", R"(x\y)", R"(C:\base\x\y)"},
        {2, R"(C:\base\)", "x", R"(C:\base\x)"},
        {2, "C:\\", "x", R"(C:\x)"},
        {2, "C:", "x", "C:x"},
        {2, "", "x", "x"},
        {2, "a", "b", R"(a\b)"},
        {2, "\\", "x", R"(\x)"},
        {2, R"(C:\a\..\b)", "", R"(C:\b)"},
        {2, "", "", ""},
        {2, R"(\:\a)", "", R"(:\a)"},  // the base is normalised twice
        {2, R"(C:\base)", "C:x", R"(C:\base\x)"},
        {2, R"(c:\a)", "C:b", R"(c:\a\b)"},
        {2, "C:x", "C:y", R"(C:x\y)"},
        {2, "C:", "C:x", "C:x"},
        {2, R"(C:\base)", R"(C:..\x)", R"(C:\x)"},
        {2, R"(C:\base)", R"(..\x)", R"(C:\x)"},
        {2, R"(C:\base)", R"(..\..\..\x)", R"(C:\x)"},
        {2, R"(C:\a\)", "..", "C:\\"},
        {2, "C:", R"(..\x)", R"(C:..\x)"},
        {2, R"(\\srv\sh)", R"(..\..\x)", R"(\\x)"},
        {2, R"(C:\base)", ".", R"(C:\base\)"},
        {2, R"(C:\a)", "b/c/", R"(C:\a\b\c\)"},
        {2, R"(C:\b)", "1:x", R"(C:\b\1:x)"},
        {2, R"(C:\b)", "é:x", R"(C:\b\é:x)"},
        {2, R"(C:\a)", ":x", R"(C:\a\:x)"},
        {2, R"(\\?\C:\base)", "x", R"(C:\base\x)"},
        // A long-form base has its drive after the prefix, so a drive-relative
        // path on that drive joins it.
        {2, R"(\\?\C:\base)", "C:x", R"(C:\base\x)"},
        {2, R"(\\?\c:\base)", R"(C:x\..\y)", R"(c:\base\y)"},
        // A long-form UNC base stays UNC.
        {2, R"(\\?\UNC\s\h)", "x", R"(\\s\h\x)"},
        {2, R"(\\?\UNC\s\h)", R"(..\y)", R"(\\s\y)"},
        {2, R"(\\?\UNC\s\h)", "", R"(\\s\h)"},
        {2, "..", "..", R"(..\..\)"},
        {3, R"(C:\base)", "x/y", R"(C:\base\x\y)"},
        {0, "/base", "x", "/base/x"},
        {0, "base", "C:x", "base/C:x"},
        {0, "C:", "x", "C:/x"},
        {0, "a/b", "../../..", "../"},
        {0, "/", "../x", "/x"},
        {0, "", "", ""},
        {1, "/Base", "X", "/Base/X"},
        {1, "base", "\\x", "base/x"},  // a leading backslash is not a root in slash syntax
    };
    // The trace names the style, the base and the relative path of each row.
    for (const CombineRow& row : rows) {
        SCOPED_TRACE(Where(row.style, row.base) + " + '" + row.relative + "'");
        EXPECT_EQ(KoPathUtils::Combine(ustring(row.base), ustring(row.relative), row.style),
                  ustring(row.expected));
    }
}

// A pair that Combine must refuse, with the exact text its error must carry.
struct CombineErrorRow {
    PathStyle style;
    const char* base;
    const char* relative;
    const char* detail;
};

// Raised for a rooted relative path: a leading separator, a drive with a root, a bare drive, a UNC
// or a long-form path.
constexpr const char* kAbsolute = "Cannot combine 'Path' + 'Absolute Path'";
// Raised for a drive-relative path whose drive differs from the base's, including a base with no
// drive at all, such as a UNC or an empty base.
constexpr const char* kDrives = "Cannot combine paths on different drives";

TEST(PathComponents, CombineErrors) {
    const std::vector<CombineErrorRow> rows = {
        {2, R"(C:\base)", "D:x", kDrives},
        {2, R"(C:\base)", "d:x", kDrives},
        {2, "base", "C:x", kDrives},
        {2, "", "C:x", kDrives},
        {2, R"(\\srv\sh)", "C:x", kDrives},
        {2, R"(\\?\UNC\srv\sh)", "C:x", kDrives},
        {2, R"(\\?\D:\base)", "C:x", kDrives},
        {3, R"(C:\base)", "D:x", kDrives},
        {2, R"(C:\base)", R"(\x)", kAbsolute},
        {2, R"(C:\base)", "/x", kAbsolute},
        {2, R"(C:\base)", R"(C:\x)", kAbsolute},
        {2, R"(C:\base)", R"(D:\x)", kAbsolute},
        {2, R"(C:\base)", "D:/x", kAbsolute},
        {2, R"(C:\base)", "C:", kAbsolute},
        {2, "", "D:", kAbsolute},
        {2, R"(C:\base)", R"(\\srv\x)", kAbsolute},
        {2, "x", R"(\\?\C:\y)", kAbsolute},
        {2, R"(C:\b)", "é:\\x", kAbsolute},
        {0, "/base", "/x", kAbsolute},
        {1, "", "/", kAbsolute},
    };
    for (const CombineErrorRow& row : rows) {
        SCOPED_TRACE(Where(row.style, row.base) + " + '" + row.relative + "'");
        // If Combine returns normally, ADD_FAILURE records the row as failed and the loop goes on
        // to the next row.
        try {
            KoPathUtils::Combine(ustring(row.base), ustring(row.relative), row.style);
            ADD_FAILURE() << "no error raised";
        } catch (const KoException& e) {
            // Caught as the common base, the error is still the path library's.
            EXPECT_NE(dynamic_cast<const KoPathUtils::Exception*>(&e), nullptr);
            // The reason is carried by what(), while the error's own message stays empty and its
            // code zero.
            EXPECT_STREQ(e.what(), row.detail);
            EXPECT_STREQ(e.Module(), "KoPathUtils");
            EXPECT_STREQ(e.Message(), "");
            EXPECT_EQ(e.Code(), 0);
        }
    }
}

}  // namespace
