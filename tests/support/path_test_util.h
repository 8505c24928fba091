#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "pathutils/KoPathUtils.h"
#include "tests/support/path_reference.h"
#include "tests/support/ustring_test_util.h"
#include "ustring/ustring.h"

// A path text for scoped traces: UTF-8 up to U+07FF, larger code points
// as \u{...}.
inline std::string Utf8(const ustring& s) {
    std::string out;
    for (uint32_t i = 0; i < s.length(); ++i) {
        const uint32_t c = s.data()[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            std::ostringstream hex;
            hex << "\\u{" << std::hex << c << "}";
            out += hex.str();
        }
    }
    return out;
}

// "style N, 'path'" for scoped traces of table rows.
inline std::string Where(KoPathUtils::PathStyle style, const std::string& path) {
    return "style " + std::to_string(style) + ", '" + path + "'";
}

// One case of a path operation that takes a style and a path: the expected
// result is a text (const char*) or a boolean.
template <typename Expected>
struct PathRow {
    KoPathUtils::PathStyle style;
    const char* path;
    Expected expected;
};
using TextRow = PathRow<const char*>;
using BoolRow = PathRow<bool>;

inline ustring ExpectedValue(const char* text) { return ustring(text); }
inline bool ExpectedValue(bool value) { return value; }

// Checks operation(style, path) against each row's expected result.
template <typename Expected, typename Operation>
void ExpectRows(const std::vector<PathRow<Expected>>& rows, Operation operation) {
    for (const PathRow<Expected>& row : rows) {
        SCOPED_TRACE(Where(row.style, row.path));
        EXPECT_EQ(operation(row.style, ustring(row.path)), ExpectedValue(row.expected));
    }
}
