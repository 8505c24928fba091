// Properties over generated paths: splitting loses nothing, combination
// follows its steps and raises only its own two errors, dot resolution
// matches a plain list-based model of the rule, and no operation reads the
// slots after a path's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pathutils/KoPathUtils.h"
#include "pathutils/internal/path_style.h"
#include "tests/support/path_test_util.h"
#include "ustring/ustring.h"

namespace {

using KoPathUtils::PathStyle;
using KoPathUtils::detail::DecodeStyle;

constexpr PathStyle kStyles[] = {0, 1, 2, 3};
constexpr uint32_t kBackslash = 0x5C;
constexpr uint32_t kSlash = 0x2F;
constexpr uint32_t kColon = 0x3A;

// Short paths over both separators, dots, colons, '?', letters and U+00E9,
// some behind a long-path or long UNC prefix. Fixed seed: the same paths on
// every run and platform (only the engine's raw output is used).
std::vector<ustring> GeneratePaths(size_t count) {
    static const uint32_t kAlphabet[] = {kBackslash, kSlash, 0x2E, 0x2E, kColon,
                                         0x3F,       0x61,   0x42, 0x63, 0xE9};
    std::mt19937 engine(0x7A4E5u);
    std::vector<ustring> paths;
    paths.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint32_t> points;
        const uint32_t prefix = engine() % 16;
        if (prefix == 0) points = {kBackslash, kBackslash, 0x3F, kBackslash};
        if (prefix == 1) {
            points = {kBackslash, kBackslash, 0x3F, kBackslash, 0x55, 0x4E, 0x43, kBackslash};
        }
        const uint32_t length = engine() % 13;
        for (uint32_t j = 0; j < length; ++j) {
            points.push_back(kAlphabet[engine() % (sizeof kAlphabet / sizeof kAlphabet[0])]);
        }
        paths.push_back(FromCodePoints(points));
    }
    return paths;
}

const std::vector<ustring>& Paths() {
    static const std::vector<ustring> paths = GeneratePaths(4000);
    return paths;
}

TEST(PathProperties, JoiningSplitGivesThePathBack) {
    for (PathStyle style : kStyles) {
        for (const ustring& path : Paths()) {
            SCOPED_TRACE(Where(style, Utf8(path)));
            const ustring joined = Join(KoPathUtils::Split(style, path), style);
            if (StartsWithSeparatorAndColon(style, path)) {
                // The colon joins the root: the first two characters swap.
                std::vector<uint32_t> swapped = CodePoints(path);
                std::swap(swapped[0], swapped[1]);
                EXPECT_EQ(joined, FromCodePoints(swapped));
            } else {
                EXPECT_EQ(joined, path);
            }
        }
    }
}

// Combine gives what its steps give when written out with the public
// functions: the same text, or the same one of its two errors, and nothing
// else.
TEST(PathProperties, CombineFollowsItsSteps) {
    const std::vector<ustring>& paths = Paths();
    int absolute_errors = 0;
    int drive_errors = 0;
    for (PathStyle style : kStyles) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const ustring& base = paths[i];
            const ustring& relative = paths[(i * 7 + 3) % paths.size()];
            SCOPED_TRACE(Where(style, Utf8(base)) + " + '" + Utf8(relative) + "'");
            const char* expected_error = nullptr;
            const ustring expected = CombineModel(base, relative, style, &expected_error);
            if (expected_error == kAbsolutePathError) ++absolute_errors;
            if (expected_error == kDifferentDrivesError) ++drive_errors;
            try {
                const ustring combined = KoPathUtils::Combine(base, relative, style);
                EXPECT_EQ(expected_error, nullptr);
                EXPECT_EQ(combined, expected);
                // The result uses the style's separator only.
                const uint32_t other = DecodeStyle(style).windows ? kSlash : kBackslash;
                for (uint32_t k = 0; k < combined.length(); ++k) {
                    ASSERT_NE(combined.data()[k], other);
                }
            } catch (const KoPathUtils::Exception& e) {
                ASSERT_NE(expected_error, nullptr) << e.what();
                EXPECT_STREQ(e.what(), expected_error);
            } catch (...) {
                ADD_FAILURE() << "unexpected error type";
            }
        }
    }
    // The generated pairs do reach both checks.
    EXPECT_GT(absolute_errors, 0);
    EXPECT_GT(drive_errors, 0);
}

TEST(PathProperties, DotResolutionMatchesTheListModel) {
    for (PathStyle style : kStyles) {
        for (const ustring& path : Paths()) {
            SCOPED_TRACE(Where(style, Utf8(path)));
            EXPECT_EQ(KoPathUtils::ResolveDots(style, path), ResolveDotsModel(style, path));
            const ustring separated = KoPathUtils::NormalizeSeparators(style, path);
            const ustring model = ResolveDotsModel(style, separated);
            EXPECT_EQ(KoPathUtils::Normalize(path, style, false), model);
            EXPECT_EQ(KoPathUtils::Normalize(path, style, true),
                      KoPathUtils::FoldCase(style, model));
        }
    }
}

// `path` with `old` left in the slots after its text, as a string cut back
// and grown again holds them (truncate, then push_back).
ustring WithOldTextAfterIt(const ustring& path, const std::vector<uint32_t>& old) {
    const uint32_t n = path.length();
    ustring s = ustring::with_room(uint64_t(n) + old.size() + 32);
    ustring::Writer out(s);
    out.put(path.data(), n);
    out.put(old.data(), static_cast<uint32_t>(old.size()));
    out.finish();
    if (n == 0) return s.truncate(0);  // slot 0 is zeroed, the rest stays
    s.truncate(n - 1);
    s.push_back(path.data()[n - 1]);
    return s;
}

// What an operation gave, or the error it raised, as one comparable text.
template <typename Operation>
std::string Outcome(Operation operation) {
    try {
        return "text '" + Utf8(operation()) + "'";
    } catch (const KoPathUtils::Exception& e) {
        return std::string("error ") + e.what();
    }
}

std::string SplitOutcome(PathStyle style, const ustring& path) {
    std::string outcome;
    for (const KoPathUtils::PathComponent& c : KoPathUtils::Split(style, path)) {
        outcome += "'" + Utf8(c.text) + (c.followed_by_separator ? "' + sep, " : "', ");
    }
    return outcome;
}

// Every query and rewrite gives `stale` (the same text as `path`, with old
// text after it) the answer it gives `path`.
void ExpectSameAnswers(PathStyle style, const ustring& path, const ustring& stale) {
    using namespace KoPathUtils;
    const ustring relative("x");
    EXPECT_EQ(HasDriveLetter(style, stale), HasDriveLetter(style, path));
    EXPECT_EQ(IsAbsolute(style, stale), IsAbsolute(style, path));
    EXPECT_EQ(GetDrive(style, stale), GetDrive(style, path));
    EXPECT_EQ(NormalizeSeparators(style, stale), NormalizeSeparators(style, path));
    EXPECT_EQ(FoldCase(style, stale), FoldCase(style, path));
    EXPECT_EQ(SplitOutcome(style, stale), SplitOutcome(style, path));
    EXPECT_EQ(ResolveDots(style, stale), ResolveDots(style, path));
    EXPECT_EQ(Normalize(stale, style, true), Normalize(path, style, true));
    EXPECT_EQ(Outcome([&] { return Combine(stale, relative, style); }),
              Outcome([&] { return Combine(path, relative, style); }));
    EXPECT_EQ(Outcome([&] { return Combine(relative, stale, style); }),
              Outcome([&] { return Combine(relative, path, style); }));
    ustring stripped_stale = stale;
    ustring stripped = path;
    StripTrailingSeparators(stripped_stale);
    StripTrailingSeparators(stripped);
    EXPECT_EQ(stripped_stale, stripped);
}

// The text after a path's end may be anything a longer text left there:
// the rest of a drive, long-path or UNC prefix, a separator, a dot name.
// A path with such old text after it is the same path to every operation.
TEST(PathProperties, NoOperationReadsPastTheText) {
    using Points = std::vector<uint32_t>;
    std::vector<std::pair<ustring, Points>> cases;
    // Texts cut at every place, the rest left after the cut.
    for (const char* whole : {R"(\\?\C:\x)", R"(\\?\UNC\s\t)", R"(\\s\t)", R"(C:\x)", R"(a\..\)"}) {
        const Points points = CodePoints(ustring(whole));
        for (size_t cut = 0; cut < points.size(); ++cut) {
            cases.emplace_back(FromCodePoints(Points(points.begin(), points.begin() + cut)),
                               Points(points.begin() + cut, points.end()));
        }
    }
    // The first of the generated paths, each before a few old texts.
    const std::vector<Points> old_texts = {
        {kColon, kBackslash, 0x78},
        {kBackslash, 0x3F, kBackslash, 0x43, kColon, kBackslash},
        {0x3F, kBackslash, 0x55, 0x4E, 0x43, kBackslash, 0x73, kBackslash},
        {kBackslash, kBackslash, 0x73},
        {0x2E, kBackslash},
        {0x2E, 0x2E, kSlash},
    };
    for (size_t i = 0; i < 500; ++i) {
        for (const Points& old : old_texts) cases.emplace_back(Paths()[i], old);
    }

    for (const auto& [path, old] : cases) {
        const ustring stale = WithOldTextAfterIt(path, old);
        ASSERT_EQ(stale, path);
        ASSERT_EQ(stale.data()[path.length()], path.empty() ? 0u : old[0])
            << "the old text is in place";
        for (PathStyle style : kStyles) {
            SCOPED_TRACE(Where(style, Utf8(path)) + " before '" + Utf8(FromCodePoints(old)) + "'");
            ExpectSameAnswers(style, path, stale);
        }
    }
}

}  // namespace
