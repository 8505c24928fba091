// The POSIX spelling of a Windows-syntax path: UTF-8 with slashes, where
// only a high surrogate followed by a low one makes a pair and every other
// surrogate unit keeps its own three bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pathutils/platform/posix/system.h"

namespace {

TEST(NativePath, WritesUtf8WithSlashes) {
    struct Case {
        const char* name;
        std::u16string windows;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty", u"", ""},
        {"separators", u"C:\\Users\\x/y", "C:/Users/x/y"},
        {"two-byte", u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
        {"three-byte", u"\u20ac", "\xE2\x82\xAC"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"high then letter", std::u16string{0xD83D, u'A'},
         "\xED\xA0\xBD"
         "A"},
        {"lone low", std::u16string{0xDE00, u'\\'}, "\xED\xB8\x80/"},
        {"high at the end", std::u16string{u'a', 0xDBFF}, "a\xED\xAF\xBF"},
        {"low then high", std::u16string{0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KoPathUtils::platform::NativePath(c.windows.c_str()), c.expected) << c.name;
    }
}

// Every edge of the two surrogate ranges (high D800-DBFF, low DC00-DFFF),
// alone and in pairs. The rule: a high unit directly followed by a low one
// is one four-byte character; any other surrogate unit, lone high or lone
// low, is written as its own three-byte value. A name that is spelled
// differently on disk is a different file, so each edge is pinned here.
TEST(NativePath, PairsOnlyAHighSurrogateFollowedByALowOne) {
    struct Case {
        const char* name;
        std::u16string windows;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Alone: the units just outside the ranges are ordinary characters,
        // the edges inside are lone surrogates; all six take three bytes.
        {"D7FF", std::u16string{0xD7FF}, "\xED\x9F\xBF"},
        {"D800", std::u16string{0xD800}, "\xED\xA0\x80"},
        {"DBFF", std::u16string{0xDBFF}, "\xED\xAF\xBF"},
        {"DC00", std::u16string{0xDC00}, "\xED\xB0\x80"},
        {"DFFF", std::u16string{0xDFFF}, "\xED\xBF\xBF"},
        {"E000", std::u16string{0xE000}, "\xEE\x80\x80"},
        // The four corner pairs.
        {"D800 DC00", u"\U00010000", "\xF0\x90\x80\x80"},
        {"D800 DFFF", u"\U000103FF", "\xF0\x90\x8F\xBF"},
        {"DBFF DC00", u"\U0010FC00", "\xF4\x8F\xB0\x80"},
        {"DBFF DFFF", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        // Characters people use whose low half is DC00.
        {"U+10400 in a name", u"a\U00010400b",
         "a\xF0\x90\x90\x80"
         "b"},
        {"U+1F400 before a separator", u"\U0001F400\\x", "\xF0\x9F\x90\x80/x"},
        {"U+20000 after a separator", u"x\\\U00020000", "x/\xF0\xA0\x80\x80"},
        // A unit just outside one range next to an edge of the other.
        {"D7FF DC00", std::u16string{0xD7FF, 0xDC00}, "\xED\x9F\xBF\xED\xB0\x80"},
        {"D800 E000", std::u16string{0xD800, 0xE000}, "\xED\xA0\x80\xEE\x80\x80"},
        {"DBFF E000", std::u16string{0xDBFF, 0xE000}, "\xED\xAF\xBF\xEE\x80\x80"},
        {"D800 D7FF", std::u16string{0xD800, 0xD7FF}, "\xED\xA0\x80\xED\x9F\xBF"},
        // Two of a kind, and a low before a high, are no pair.
        {"DBFF D800", std::u16string{0xDBFF, 0xD800}, "\xED\xAF\xBF\xED\xA0\x80"},
        {"D800 DBFF", std::u16string{0xD800, 0xDBFF}, "\xED\xA0\x80\xED\xAF\xBF"},
        {"DC00 DC00", std::u16string{0xDC00, 0xDC00}, "\xED\xB0\x80\xED\xB0\x80"},
        {"DFFF DC00", std::u16string{0xDFFF, 0xDC00}, "\xED\xBF\xBF\xED\xB0\x80"},
        {"DFFF D800", std::u16string{0xDFFF, 0xD800}, "\xED\xBF\xBF\xED\xA0\x80"},
        // A lone unit next to a pair leaves the pair whole.
        {"lone high, then a pair", std::u16string{0xD800, 0xD800, 0xDC00},
         "\xED\xA0\x80\xF0\x90\x80\x80"},
        {"pair, then a lone low", std::u16string{0xDBFF, 0xDFFF, 0xDFFF},
         "\xF4\x8F\xBF\xBF\xED\xBF\xBF"},
        {"lone high before a separator", std::u16string{0xD800, u'\\', 0xDC00},
         "\xED\xA0\x80/\xED\xB0\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KoPathUtils::platform::NativePath(c.windows.c_str()), c.expected) << c.name;
    }
}

}  // namespace
