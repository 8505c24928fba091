// Access, comparison, search, substrings and editing of ustring.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/support/ustring_test_util.h"
#include "ustring/ustring.h"

namespace {

constexpr int32_t npos = ustring::npos;

// An index of -1 names the last code point and -length the first, so for "abc" the valid range is
// -3 to 2. 3 and -4 lie just outside it. npos and INT32_MIN must also throw, since INT32_MIN has
// no positive counterpart.
TEST(UstringAccess, IndexesFromEitherEnd) {
    const ustring abc("abc");
    EXPECT_EQ(abc.at(0), 0x61u);
    EXPECT_EQ(abc.at(-1), 0x63u);
    EXPECT_EQ(abc.at(-3), 0x61u);
    for (int32_t bad : {3, -4, npos, INT32_MIN}) {
        EXPECT_THROW((void)abc.at(bad), ustring::Exception) << bad;
    }
    // An empty string has no valid index, not even 0 or -1.
    const ustring empty("");
    for (int32_t bad : {0, -1, 1}) EXPECT_THROW((void)empty.at(bad), ustring::Exception);
}

// A throwing ref_at must leave the cached UTF-16 text as it was. A successful one must drop it,
// because the returned reference can change the text; the read of "abz" after the write shows the
// cache was rebuilt.
TEST(UstringAccess, RefAtReleasesTheCacheOnlyWhenValid) {
    ustring s("abc");
    const char16_t* cached = s.wide_c_str();
    EXPECT_THROW(s.ref_at(5), ustring::Exception);
    EXPECT_EQ(s.wide_c_str(), cached) << "a failed ref_at leaves the cache in place";

    s.ref_at(-1) = 'z';
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"abz");
}

// Strings are equal only when their lengths and every code point match.
TEST(UstringCompare, EqualityIsExactCodePoints) {
    EXPECT_TRUE(ustring("abc") == ustring("abc"));
    EXPECT_TRUE(ustring("abc") != ustring("abC"));
    EXPECT_TRUE(ustring("") == ustring(""));
    EXPECT_TRUE(ustring("ab") != ustring("abc"));
    EXPECT_TRUE(ustring("\xC3\xA9") != ustring("e\xCC\x81")) << "no normalisation";
}

// An empty string counts as all letters. A single code point outside the table makes the whole
// string fail, as with 'C:' or 'a@'.
TEST(UstringCompare, IsAlphaUsesTheLetterTable) {
    struct Case {
        std::vector<uint32_t> text;
        bool letters;
    };
    const std::vector<Case> cases = {
        {{}, true},
        {{'C'}, true},
        {{0xE9}, true},
        {{0x1C5}, true},
        {{0xAA, 0xB5, 0xBA}, true},
        {{0x24F}, true},
        {{'a', 'Z'}, true},
        {{'1'}, false},
        {{'C', ':'}, false},
        {{0xD7}, false},
        {{0xF7}, false},
        {{0x250}, false},
        {{0x2D3}, false},
        {{0x3A9}, false},
        {{0x2D4}, false},
        {{0x10041}, false},
        {{'a', 0x40}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromCodePoints(c.text).is_alpha(), c.letters)
            << ::testing::PrintToString(FromCodePoints(c.text));
    }
    // Each ustring(c, 1) holds the one code point c. The total of 453 letters below 0x400 pins the
    // table's size in that range, so any change to the table shows up here.
    uint32_t letters = 0;
    for (uint32_t c = 0; c < 0x400; ++c) letters += ustring(c, 1).is_alpha();
    EXPECT_EQ(letters, 453u);
}

// Used as the search map for case-blind matching of ASCII letters only: 'D' (0x44) maps to 'd'
// (0x64), and anything outside A to Z passes through unchanged.
uint32_t FoldAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }

// A negative start counts from the end: "bc" from -2 in "abcabc" begins at index 4 and matches
// there. A start of -7 lies before the front and gives npos rather than being clipped to 0. An
// empty needle matches at the start only while the start is below the length, so "" in "" is npos.
// "aab" / "ab" checks that a partial match at 0 does not skip index 1.
TEST(UstringSearch, FindFollowsStartAndBounds) {
    struct Case {
        const char* text;
        const char* needle;
        int32_t start;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"abcabc", "c", 3, 5},   {"abcabc", "bc", -2, 4}, {"abcabc", "abc", -7, npos},
        {"abcabc", "abc", 0, 0}, {"abcabc", "abc", 1, 3}, {"abcabc", "cab", 0, 2},
        {"abc", "", 2, 2},       {"abc", "", 3, npos},    {"abc", "abcd", 0, npos},
        {"", "", 0, npos},       {"", "a", 0, npos},      {"abc", "c", npos, npos},
        {"abc", "bd", 0, npos},  {"aab", "ab", 0, 1},
    };
    // Each case runs with the identity map given explicitly, with the start left out (only when
    // the start is 0), and with the map left out.
    for (const auto& c : cases) {
        const ustring text(c.text);
        const ustring needle(c.needle);
        EXPECT_EQ(text.find(needle, c.start, ustring::identity_map), c.expected)
            << c.text << " / " << c.needle << " from " << c.start;
        // Left out, the start is 0 and the map the identity.
        if (c.start == 0) {
            EXPECT_EQ(text.find(needle), c.expected) << c.text << " / " << c.needle;
        }
        EXPECT_EQ(text.find(needle, c.start), c.expected)
            << c.text << " / " << c.needle << " from " << c.start;
    }
}

// U+0000 is a code point like any other, in the needle and in the text.
TEST(UstringSearch, FindsAndMissesU0000) {
    struct Case {
        std::vector<uint32_t> text;
        std::vector<uint32_t> needle;
        int32_t expected;
    };
    // Zeros are compared as values. A needle of two zeros misses a text holding one, and a zero at
    // either end of the needle must itself be matched.
    const std::vector<Case> cases = {
        {{'a', 0, 'b'}, {0}, 1},
        {{'a', 0, 'b'}, {0, 'b'}, 1},
        {{'a', 0, 'b'}, {'a', 0}, 0},
        {{'a', 0, 'b'}, {0, 0}, npos},
        {{'a', 'b'}, {0}, npos},
        {{'a', 'b'}, {'b', 0}, npos},
        {{0}, {0}, 0},
        {{0, 0}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromCodePoints(c.text).find(FromCodePoints(c.needle)), c.expected)
            << ::testing::PrintToString(FromCodePoints(c.text)) << " / "
            << ::testing::PrintToString(FromCodePoints(c.needle));
    }
}

// Cutting a string back keeps its buffer, and the slots after the text may
// still hold old code points (truncate and assign leave up to 15 of them)
// or zeros. No search or comparison sees them: each string below reads as
// exactly "abc".
TEST(UstringSearch, NothingLooksPastTheEndOfTheText) {
    struct Case {
        const char* history;
        ustring text;
    };
    // Each case builds the same visible text "abc" by a different route, so that the slots left
    // after it differ.
    std::vector<Case> cases;
    {
        ustring s("abcXYZ");
        s.truncate(3);  // a b c 0 Y Z
        cases.push_back({"truncated", s});
    }
    {
        ustring s("abcXYZ");
        s.assign(ustring("abc"));  // a b c 0 Y Z
        cases.push_back({"shorter assign", s});
    }
    {
        ustring s("abcXYZ");
        s.resize(3, false);  // a b c 0 0 0
        cases.push_back({"resized without zero fill", s});
    }
    {
        // Pushing back after the cut reuses the buffer, so the old X Y Z sit right after the final
        // 'c'. A match that needed them would wrongly report a hit.
        ustring s("abcXYZ");
        s.truncate(2);
        s.push_back('c');  // a b c X Y Z
        cases.push_back({"truncated, then grown", s});
    }
    const ustring abc("abc");
    // Each needle either lies inside "abc" or needs at least one slot past its end. The start of
    // -3 begins the search at index 0 of the three-letter text.
    const std::vector<std::pair<std::vector<uint32_t>, int32_t>> searches = {
        {{'c'}, 2},       {{'a', 'b', 'c'}, 0}, {{'X'}, npos},
        {{'Y'}, npos},    {{'c', 'X'}, npos},   {{0}, npos},
        {{'c', 0}, npos}, {{0, 'Y'}, npos},     {{'a', 'b', 'c', 'X'}, npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history);
        const ustring& text = c.text;
        for (const auto& [points, expected] : searches) {
            const ustring needle = FromCodePoints(points);
            EXPECT_EQ(text.find(needle), expected) << ::testing::PrintToString(needle);
            EXPECT_EQ(text.find(needle, -3), expected) << ::testing::PrintToString(needle);
        }
        EXPECT_TRUE(text.starts_with(abc));
        EXPECT_FALSE(text.starts_with(FromCodePoints({'a', 'b', 'c', 'X'})));
        EXPECT_FALSE(text.starts_with(FromCodePoints({'a', 'b', 'c', 0})));
        EXPECT_TRUE(text == abc);
        EXPECT_TRUE(abc == text);
        EXPECT_TRUE(ustring(text) == abc) << "a copy carries the old slots too";
        EXPECT_TRUE(text != FromCodePoints({'a', 'b', 'c', 0}));
        EXPECT_THROW((void)text.at(3), ustring::Exception);
        // Lengths and ends past the text are clipped to its length, so the stale slots never reach
        // a substring.
        EXPECT_EQ(text.mid(1, npos), ustring("bc"));
        EXPECT_EQ(text.slice(-1, npos), ustring("c"));
        EXPECT_EQ(text.left(10), abc);
        uint32_t bytes = 0;
        // to_utf16 reports its size in bytes through the pointer, so bytes / 2 is the unit count.
        // The unique_ptr array form frees the result with delete[].
        const std::unique_ptr<char16_t[]> units(text.to_utf16(&bytes, ustring::UTF16, false));
        EXPECT_EQ(std::u16string(units.get(), bytes / 2), u"abc");
    }
}

// npos is a value callers compare with and pass on, so it is fixed: the
// largest signed 32-bit value, neither -1 nor the largest unsigned one.
TEST(UstringSearch, NposIsTheLargestSigned32BitValue) {
    // The constant is a signed 32-bit value. This is why a length such as 0x7FFFFFFFu and an end
    // of 0x7FFFFFFF both mean "to the end" below.
    static_assert(std::is_same_v<decltype(ustring::npos), const int32_t>);
    EXPECT_EQ(ustring::npos, 2147483647);
    EXPECT_EQ(ustring("abc").find(ustring("x")), 0x7FFFFFFF);
    EXPECT_EQ(ustring("abcdef").mid(4, 0x7FFFFFFFu), ustring("ef"));
    EXPECT_EQ(ustring("abcdef").slice(-2, 0x7FFFFFFF), ustring("ef"));
}

// The map is applied to both the text and the needle: FoldAscii turns "Data" in the text and
// "dATa" into "data", which matches at index 3 (after 'C', ':' and '\').
TEST(UstringSearch, MapDecidesEquality) {
    const ustring text("C:\\Data\\File");
    EXPECT_EQ(text.find(ustring("data"), 0, ustring::identity_map), npos);
    EXPECT_EQ(text.find(ustring("data")), npos) << "exact unless a map is given";
    EXPECT_EQ(text.find(ustring("Data")), 3);
    EXPECT_EQ(text.find(ustring("dATa"), 0, FoldAscii), 3);
}

// An empty prefix follows find's rule for an empty needle: it matches a non-empty text but not an
// empty one.
TEST(UstringSearch, StartsWith) {
    EXPECT_TRUE(ustring("abc").starts_with(ustring("ab")));
    EXPECT_TRUE(ustring("abc").starts_with(ustring("")));
    EXPECT_FALSE(ustring("").starts_with(ustring("")));
    EXPECT_FALSE(ustring("ab").starts_with(ustring("abc")));
    EXPECT_FALSE(ustring("abc").starts_with(ustring("b")));
}

// mid takes a start and a length, and gives "" when its start falls before the front (-7) or at
// the end (6). slice takes two ends in either order and clips a too-negative end to 0, so
// slice(-10, 2) is "ab". For both, negative positions count from the end.
TEST(UstringSubstring, MidLeftAndSliceClipTheirBounds) {
    const ustring s("abcdef");
    struct Case {
        ustring result;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {s.mid(2, 3), "cde"},
        {s.mid(4, npos), "ef"},
        {s.mid(4, 100), "ef"},
        {s.mid(-2, 1), "e"},
        {s.mid(6, 1), ""},
        {s.mid(-7, 1), ""},
        {s.mid(1, 0), ""},
        {s.mid(5, UINT32_MAX), "f"},
        {ustring("abc").left(2), "ab"},
        {ustring("abc").left(5), "abc"},
        {ustring("abc").left(0), ""},
        {s.slice(1, 3), "bc"},
        {s.slice(3, 1), "bc"},
        {s.slice(-2, npos), "ef"},
        {s.slice(0, -1), "abcde"},
        {s.slice(-10, 2), "ab"},
        {s.slice(4, 4), ""},
        {s.slice(INT32_MIN, npos), "abcdef"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].result, ustring(cases[i].expected)) << "case " << i;
    }
}

// A substring's capacity is 32 for up to 32 code points, and otherwise its length plus 16: 40 code
// points give 56. An empty result from a start past the end still gets 32.
TEST(UstringSubstring, ResultCapacities) {
    const ustring long_text(0x78, 50);
    EXPECT_EQ(long_text.mid(0, 20).capacity(), 32u);
    EXPECT_EQ(long_text.mid(0, 32).capacity(), 32u);
    EXPECT_EQ(long_text.mid(0, 40).capacity(), 56u);
    EXPECT_EQ(long_text.mid(60, 1).capacity(), 32u);
    EXPECT_EQ(long_text.slice(10, 50).capacity(), 56u);
}

// The same rule as for substrings: a room of 33 gives 33 + 16 = 49. With a room of UINT32_MAX -
// 15, adding 16 would reach 2^32, which no 32-bit capacity can hold, so it throws.
TEST(UstringBuild, WithRoomTakesTheSubstringCapacity) {
    const std::vector<std::pair<uint64_t, uint32_t>> room_to_capacity = {
        {0, 32}, {1, 32}, {32, 32}, {33, 49}, {1000, 1016},
    };
    for (const auto& [room, capacity] : room_to_capacity) {
        const ustring s = ustring::with_room(room);
        EXPECT_TRUE(s.empty()) << room;
        EXPECT_EQ(s.capacity(), capacity) << room;
    }
    EXPECT_THROW(ustring::with_room(UINT32_MAX - 15), std::bad_alloc);
    EXPECT_THROW(ustring::with_room(uint64_t(1) << 32), std::bad_alloc);
}

// The writer appends after the existing text. Its length() and written() cover only what it has
// put, so written()[0] is 'c', not 'a'. finish() makes the text visible in s, and the cache built
// before is dropped, so the next read sees all five code points.
TEST(UstringBuild, WriterAppendsInPlaceAndReleasesTheCache) {
    ustring s("ab");
    const uint32_t capacity = s.capacity();
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"ab");
    ustring::Writer out(s);
    out.put('c');
    const uint32_t more[] = {'d', 0x1F600};
    out.put(more, 2);
    EXPECT_EQ(out.length(), 3u);
    EXPECT_EQ(out.written()[0], uint32_t('c'));
    out.finish();
    EXPECT_EQ(s, FromCodePoints({'a', 'b', 'c', 'd', 0x1F600}));
    EXPECT_EQ(s.capacity(), capacity) << "the writer never moves the buffer";
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"abcd\U0001F600");
}

// The writer can fill every slot of the capacity: 30 + 2 reaches 32. A put that would go past it
// throws, and the rejected put writes nothing, since two more single puts still fit afterwards.
TEST(UstringBuild, WriterRefusesToWritePastTheRoom) {
    ustring s = ustring::with_room(3);  // capacity 32
    ustring::Writer out(s);
    const std::vector<uint32_t> thirty(30, 'x');
    out.put(thirty.data(), 30);
    EXPECT_THROW(out.put(thirty.data(), 3), std::length_error);
    out.put('y');
    out.put('z');
    EXPECT_THROW(out.put('!'), std::length_error);
    out.finish();
    EXPECT_EQ(s.length(), 32u);
}

// From 10 code points with capacity 26, adding 15 reaches 25 and keeps the buffer. Adding 16
// reaches 26, which does not fit, so a larger buffer is taken and the old text is copied in front
// of the new.
TEST(UstringAppend, AppendsAndGrowsByTheRule) {
    ustring ab("ab");
    ab.append(ustring("cd"));
    EXPECT_EQ(ab, ustring("abcd"));

    ustring fill(0x78, 10);  // capacity 26
    fill.append(ustring(0x79, 15));
    EXPECT_EQ(fill.capacity(), 26u);
    ustring fill2(0x78, 10);
    fill2 += ustring(0x79, 16);
    EXPECT_EQ(fill2.capacity(), 76u);
    EXPECT_EQ(fill2.length(), 26u);
    EXPECT_EQ(fill2.at(9), 0x78u);
    EXPECT_EQ(fill2.at(10), 0x79u);
}

// The source is the target itself. With "abc" (capacity 35) the doubled text fits in place. With
// 20 code points (capacity 36), 40 must move to a new buffer, and the text must still be read
// correctly while that happens.
TEST(UstringAppend, AppendingItselfDoubles) {
    ustring s("abc");
    s.append(s);
    EXPECT_EQ(s, ustring("abcabc"));
    ustring big(0x61, 20);  // capacity 36: doubling must grow
    big.append(big);
    EXPECT_EQ(big, ustring(0x61, 40));
}

// Appending nothing keeps the cached pointer. Any real append drops it, as the rebuilt "abc"
// shows.
TEST(UstringAppend, EmptyAppendLeavesCacheWhileRealAppendReleasesIt) {
    ustring s("ab");
    const char16_t* cached = s.wide_c_str();
    s.append(ustring(""));
    EXPECT_EQ(s.wide_c_str(), cached);
    s.push_back('c');
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"abc");
}

// Assigning a string to itself, by assign or through an alias with operator=, must keep the
// buffer, the capacity and the cached pointer.
TEST(UstringAssign, SelfAssignmentChangesNothing) {
    ustring s("abc");
    const char16_t* cached = s.wide_c_str();
    const uint32_t capacity = s.capacity();
    s.assign(s);
    ustring& alias = s;
    s = alias;
    EXPECT_EQ(s, ustring("abc"));
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_EQ(s.wide_c_str(), cached);
}

// An assignment reuses the buffer while the new length plus 16 fits the capacity: 19 + 16 = 35.
// Past that, the new capacity is the length plus 32: 30 + 32 = 62.
TEST(UstringAssign, ReusesOrGrowsByTheRule) {
    ustring target("abc");  // capacity 35
    target.assign(ustring("xyz"));
    EXPECT_EQ(target, ustring("xyz"));
    EXPECT_EQ(target.capacity(), 35u);
    target.assign(ustring(0x42, 19));  // 19 + 16 slots fit exactly
    EXPECT_EQ(target.capacity(), 35u);
    EXPECT_EQ(target, ustring(0x42, 19));
    target.assign(ustring(0x41, 30));
    EXPECT_EQ(target.capacity(), 62u);
    EXPECT_EQ(target, ustring(0x41, 30));

    std::vector<ustring> list = {ustring("one"), ustring("two")};
    list.push_back(ustring("three"));  // elements copied on growth
    EXPECT_EQ(list[0], ustring("one"));
}

// resize up to the capacity without zero fill exposes every slot. Slots 3 to 17 may still hold old
// 'A's, which is why the checks start at slot 18 (2 + 16).
TEST(UstringAssign, ShorterTextLeavesNoStaleSlotsBeyondItsHeadroom) {
    ustring target(0x41, 40);  // capacity 56
    target.assign(ustring("xy"));
    target.resize(target.capacity(), false);
    // Slot 2 is the written terminator, slots 18 and on were zeroed.
    EXPECT_EQ(target.at(2), 0u);
    for (uint32_t i = 18; i < target.length(); ++i) EXPECT_EQ(target.at(int32_t(i)), 0u) << i;
}

// A length at or past the current one leaves the text and buffer unchanged, but the cache is still
// dropped. The reference from ref_at stays valid because the buffer does not move. The write
// through it after the cache was rebuilt only shows up because truncate(5) drops that cache.
TEST(UstringTruncate, KeepsAPrefixAndAlwaysReleasesTheCache) {
    ustring s("abc");
    s.truncate(2);
    EXPECT_EQ(s, ustring("ab"));
    s.truncate(0);
    EXPECT_EQ(s, ustring(""));

    ustring whole("abc");
    const uint32_t capacity = whole.capacity();
    uint32_t& first = whole.ref_at(0);
    EXPECT_EQ(std::u16string(whole.wide_c_str()), u"abc");
    first = 'X';  // the cache still holds the old text
    whole.truncate(5);
    EXPECT_EQ(whole, ustring("Xbc"));
    EXPECT_EQ(whole.capacity(), capacity);
    EXPECT_EQ(std::u16string(whole.wide_c_str()), u"Xbc");
}

}  // namespace
