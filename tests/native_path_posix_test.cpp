// The POSIX spelling of a Windows-syntax path: its code points as UTF-8,
// each as ustring::encode_utf8 writes it, with slashes for backslashes; and
// the bytes a path came from given back exactly.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pathutils/platform/posix/system.h"

namespace {

ustring CodePoints(std::u32string_view points) {
    ustring text;
    for (char32_t c : points) text.push_back(static_cast<uint32_t>(c));
    return text;
}

// Every class of code point, and surrogate values at every edge of both
// ranges, alone and next to each other: each value is its own sequence, so
// that two surrogate values never turn into one four-byte character the
// bytes did not hold.
TEST(NativePath, WritesEachCodePointAsItsOwnUtf8WithSlashes) {
    struct Case {
        const char* name;
        std::u32string points;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty", U"", ""},
        {"separators", U"C:\\Users\\x/y", "C:/Users/x/y"},
        {"two-byte", U"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
        {"three-byte", U"\u20ac", "\xE2\x82\xAC"},
        {"four-byte", U"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest four-byte value", {0x1FFFFF}, "\xF7\xBF\xBF\xBF"},
        {"beyond any sequence", {0x200000, u'a'}, "?a"},
        {"D7FF", {0xD7FF}, "\xED\x9F\xBF"},
        {"D800", {0xD800}, "\xED\xA0\x80"},
        {"DBFF", {0xDBFF}, "\xED\xAF\xBF"},
        {"DC00", {0xDC00}, "\xED\xB0\x80"},
        {"DFFF", {0xDFFF}, "\xED\xBF\xBF"},
        {"E000", {0xE000}, "\xEE\x80\x80"},
        {"high then low stay apart", {0xD83D, 0xDE00}, "\xED\xA0\xBD\xED\xB8\x80"},
        {"high then letter",
         {0xD83D, u'A'},
         "\xED\xA0\xBD"
         "A"},
        {"lone low before a separator", {0xDE00, u'\\'}, "\xED\xB8\x80/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KoPathUtils::platform::NativePath(CodePoints(c.points)), c.expected) << c.name;
    }
}

// A path read from bytes (as the POSIX services read a folder from the
// environment) comes back as those bytes, whatever they hold, as long as
// the lenient decoder keeps each sequence apart: surrogate and pair
// encodings included.
TEST(NativePath, GivesBackTheBytesAPathCameFrom) {
    const std::vector<std::string> paths = {
        "/home/\xC3\xA9t\xC3\xA9/.local/share",
        "/data/\xE4\xB8\xAD\xE6\x96\x87",
        "/x/\xF0\x9F\x98\x80/\xF4\x8F\xBF\xBF",
        "/x/\xED\xA0\xBD\xED\xB8\x80",  // a pair written as two surrogates
        "/x/\xF7\xBF\xBF\xBF",
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(KoPathUtils::platform::NativePath(ustring(std::string_view(path))), path);
    }
}

}  // namespace
