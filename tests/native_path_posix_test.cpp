// The POSIX spelling of a Windows-syntax path: UTF-8 with slashes, where
// only a high surrogate followed by a low one makes a pair and every other
// surrogate unit keeps its own three bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pathutils/system_posix.h"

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
        {"high then letter", std::u16string{0xD83D, u'A'}, "\xED\xA0\xBD" "A"},
        {"lone low", std::u16string{0xDE00, u'\\'}, "\xED\xB8\x80/"},
        {"high at the end", std::u16string{u'a', 0xDBFF}, "a\xED\xAF\xBF"},
        {"low then high", std::u16string{0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KoPathUtils::platform::NativePath(c.windows.c_str()), c.expected) << c.name;
    }
}

}  // namespace
