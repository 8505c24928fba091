// ustring as a value of the standard library: made empty, moved, ordered,
// hashed, iterated, built from views and given back as UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tests/support/ustring_test_util.h"
#include "ustring/ustring.h"

namespace {

using namespace std::string_view_literals;

// These traits are checked at compile time, so a change that lets default construction or moves
// throw breaks the build rather than a test; std::vector moves rather than copies its elements on
// growth only when the move cannot throw.
static_assert(std::is_nothrow_default_constructible_v<ustring>);
static_assert(std::is_nothrow_move_constructible_v<ustring>);
static_assert(std::is_nothrow_move_assignable_v<ustring>);
static_assert(!std::is_convertible_v<std::string_view, ustring>,
              "the view constructors are explicit");

// A string that has been through every kind of change is still usable.
void ExpectUsable(ustring& s) {
    // Called on default-made and moved-from strings, so each step must work on a string that may
    // own no buffer; the resize to zero at the end leaves it empty again.
    s.append(ustring("ab"));
    s.push_back('c');
    EXPECT_EQ(s, ustring("abc"));
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"abc");
    s.resize(0, true);
    EXPECT_TRUE(s.empty());
}

TEST(UstringValue, DefaultAndMovedFromStringsAreEmptyAndUsable) {
    ustring made;
    EXPECT_TRUE(made.empty());
    // A default string owns no buffer at all, which is what lets its constructor be nothrow.
    EXPECT_EQ(made.capacity(), 0u);
    EXPECT_EQ(made, ustring(""));
    // An empty needle in an empty string gives npos here, not zero as std::string::find would.
    EXPECT_EQ(made.find(ustring("")), ustring::npos);
    EXPECT_EQ(made.to_utf8(), "");
    EXPECT_EQ(std::u16string(made.wide_c_str()), u"");
    EXPECT_EQ(ustring(made).length(), 0u);
    EXPECT_TRUE(made.view().empty());
    ExpectUsable(made);

    std::vector<ustring> three(3);
    for (const ustring& s : three) EXPECT_TRUE(s.empty());

    ustring source("params.dat");
    // The wide form is asked for before the move, so the moved-to string must still give the right
    // units after taking the buffer over.
    source.wide_c_str();
    const uint32_t* buffer = source.data();
    ustring moved(std::move(source));
    EXPECT_EQ(moved, ustring("params.dat"));
    // Equal data pointers show the move hands the buffer over rather than copying its code points.
    EXPECT_EQ(moved.data(), buffer) << "the buffer is taken over, not copied";
    EXPECT_EQ(std::u16string(moved.wide_c_str()), u"params.dat");
    EXPECT_TRUE(source.empty());
    ExpectUsable(source);

    ustring target("old text");
    target = std::move(moved);
    EXPECT_EQ(target, ustring("params.dat"));
    EXPECT_TRUE(moved.empty());
    ExpectUsable(moved);
    // Self-move-assignment through a reference must leave the value as it was.
    ustring& same = target;
    target = std::move(same);
    EXPECT_EQ(target, ustring("params.dat"));
}

TEST(UstringValue, OrdersByCodePoints) {
    // Each pair is (lower, higher) by raw code point values: 'B' (0x42) sorts before 'a' (0x61),
    // U+FFFF before U+10000, and 0x7FFFFFFF before 0x80000000 because values compare as unsigned
    // 32-bit numbers.
    const std::vector<std::pair<ustring, ustring>> ordered = {
        {ustring(""), ustring("a")},
        {ustring("a"), ustring("ab")},
        {ustring("B"), ustring("a")},  // no case folding
        {ustring("z"), ustring(u"\u00e9")},
        {ustring(u"\uffff"), ustring(u"\U00010000")},
        {FromCodePoints({0x7FFFFFFF}), FromCodePoints({0x80000000})},  // unsigned
    };
    for (const auto& [low, high] : ordered) {
        EXPECT_LT(low, high);
        EXPECT_LE(low, high);
        EXPECT_GT(high, low);
        EXPECT_GE(high, low);
        EXPECT_FALSE(high < low);
        EXPECT_LT(low.compare(high), 0);
        EXPECT_GT(high.compare(low), 0);
        EXPECT_EQ(low.compare(low), 0);
        EXPECT_LE(low, low);
    }
    // Comparison with a narrow literal works with the literal on either side.
    EXPECT_TRUE("abc" == ustring("abc"));
    EXPECT_TRUE(ustring("abc") == "abc");
    EXPECT_TRUE("abd" != ustring("abc"));
}

TEST(UstringValue, WorksInStandardContainersAndAlgorithms) {
    const std::set<ustring> names = {ustring("b"), ustring("a"), ustring("c"), ustring("a")};
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(*names.begin(), ustring("a"));

    std::map<ustring, int> counts;
    ++counts[ustring("x")];
    ++counts[ustring("x")];
    EXPECT_EQ(counts[ustring("x")], 2);

    std::unordered_set<ustring> seen = {ustring("x"), ustring(u"\U0001F600"), ustring("")};
    EXPECT_EQ(seen.count(ustring("x")), 1u);
    EXPECT_EQ(seen.count(ustring("y")), 0u);
    // ustring() has capacity zero while ustring("") has spare slots, so the hash must cover only
    // the code points up to the length.
    EXPECT_EQ(seen.count(ustring()), 1u) << "equal strings hash alike, whatever their capacity";
    // The hash depends on order, so "ab" and "ba" hash differently.
    EXPECT_NE(std::hash<ustring>()(ustring("ab")), std::hash<ustring>()(ustring("ba")));

    const ustring text(u"a\u00e9\U0001F600");
    std::vector<uint32_t> points;
    // Iteration yields one element per code point, so the emoji that takes two UTF-16 units counts
    // once and size() is 3.
    for (uint32_t c : text) points.push_back(c);
    EXPECT_EQ(points, (std::vector<uint32_t>{'a', 0xE9, 0x1F600}));
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(std::count(text.begin(), text.end(), 0xE9u), 1);
    EXPECT_EQ(text.view(), U"a\u00e9\U0001F600"sv);

    std::vector<ustring> sorted = {ustring("b"), ustring("a")};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), ustring("a"));
}

TEST(UstringValue, ViewsDecodeExactlyTheirLengthZerosIncluded) {
    struct Row {
        std::string_view utf8;
        std::vector<uint32_t> expected;
    };
    // The view constructor uses lenient rules: a mark is skipped only at the start, a cut sequence
    // becomes '?', the overlong C0 AF decodes to '/', and F7 BF BF BF gives three lead bits and
    // three times six continuation bits, all ones, so 0x1FFFFF.
    const Row rows[] = {
        {""sv, {}},
        {"abc"sv, {'a', 'b', 'c'}},
        {"a\0b"sv, {'a', 0, 'b'}},
        {"\0"sv, {0}},
        {"\xEF\xBB\xBFx"sv, {'x'}},                // the mark is skipped
        {"x\xEF\xBB\xBF"sv, {'x', 0xFEFF}},        // elsewhere it is text
        {"\xC3\xA9\0\xE2\x82"sv, {0xE9, 0, '?'}},  // cut at the end of the view
        {"\xC3\0"sv, {'?', 0}},                    // cut by a zero byte
        {"\xC0\xAF"sv, {'/'}},                     // the lenient rules
        {"\xF7\xBF\xBF\xBF"sv, {0x1FFFFF}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CodePoints(ustring(row.utf8)), row.expected) << testing::PrintToString(row.utf8);
    }
    // Only the view is read: the text goes on past it.
    const char* text = "abcdef";
    EXPECT_EQ(ustring(std::string_view(text, 3)), ustring("abc"));
    // Capacity is the length plus 32 spare slots: 3 + 32 = 35.
    EXPECT_EQ(ustring(std::string_view(text, 3)).capacity(), 3u + 32u);

    struct Row16 {
        std::u16string_view utf16;
        std::vector<uint32_t> expected;
    };
    // A leading FEFF is dropped, a leading FFFE switches to big-endian so 0x6100 is read as 0x0061
    // 'a', and lone surrogates are kept as their own values.
    const Row16 rows16[] = {
        {u""sv, {}},
        {u"a\0b"sv, {'a', 0, 'b'}},
        {u"\xFEFF"
         u"a"sv,
         {'a'}},
        {u"\xFFFE\x6100"sv, {'a'}},  // big-endian by its mark
        {u"\U0001F600\0"sv, {0x1F600, 0}},
        {u"\xD83D\0x"sv, {0xD83D, 0, 'x'}},  // a zero unit is no partner
        {u"x\xD83D"sv, {'x', 0xD83D}},       // nor is the end of the view
        {u"\xDE00"sv, {0xDE00}},
    };
    for (const Row16& row : rows16) {
        EXPECT_EQ(CodePoints(ustring(row.utf16)), row.expected) << row.utf16.size();
    }
    const char16_t* units = u"abcdef";
    EXPECT_EQ(ustring(std::u16string_view(units, 2)), ustring("ab"));
    // A null char16_t pointer is taken as an empty text.
    EXPECT_EQ(ustring(static_cast<const char16_t*>(nullptr)), ustring(""));
}

// to_utf8 gives back, through the view constructor, every value that the
// lenient decoder can produce.
TEST(UstringValue, ToUtf8RoundTripsEveryDecodableValue) {
    // The last text runs through every encoded length's edges and up to 0x1FFFFF, the largest
    // value the lenient decoder can form.
    const std::vector<std::vector<uint32_t>> texts = {
        {},
        {'p', 'a', 't', 'h'},                   // ASCII
        {0xE9, 0x10D, 0x17E},                   // accented
        {0x41F, 0x440, 0x438},                  // Cyrillic
        {0x6F22, 0x5B57},                       // CJK
        {0x1F600, 0x1F680},                     // emoji
        {'a', 0x416, 0x4E2D, 0x1F600, '/'},     // mixed
        {0xD800, 'x', 0xDFFF, 0xD83D, 0xDE00},  // lone surrogates, and a pair of them
        {0, 'a', 0},                            // U+0000
        {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0x1FFFFF},
    };
    for (const std::vector<uint32_t>& points : texts) {
        const ustring text = FromCodePoints(points);
        EXPECT_EQ(CodePoints(ustring(std::string_view(text.to_utf8()))), points);
    }
    EXPECT_EQ(ustring(u"a\u00e9\U0001F600").to_utf8(), "a\xC3\xA9\xF0\x9F\x98\x80");
    // A lone surrogate is encoded as its own three-byte sequence rather than refused.
    EXPECT_EQ(FromCodePoints({0xD800}).to_utf8(), "\xED\xA0\x80");
    // 0x200000 needs more than 21 bits, so to_utf8 writes '?' for it.
    EXPECT_EQ(FromCodePoints({0x200000, 'x'}).to_utf8(), "?x");
}

// A view longer than 32 bits can count raises std::bad_alloc before
// anything is read past its first bytes or changed.
TEST(UstringValue, ViewsLongerThan32BitsRaiseBadAlloc) {
    // Only with a 64-bit size_t can a view claim 2^32 units; the views here point at three real
    // units, so any read past their start would go outside the string.
    if (sizeof(std::size_t) <= sizeof(uint32_t)) GTEST_SKIP() << "no such view on this target";
    const std::string small = "abc";
    const std::size_t huge = std::size_t(UINT32_MAX) + 1;
    EXPECT_THROW(ustring(std::string_view(small.data(), huge)), std::bad_alloc);
    EXPECT_THROW(ustring(std::u16string_view(u"abc", huge)), std::bad_alloc);
    ustring kept("kept");
    EXPECT_THROW(kept.assign_utf8_strict(std::string_view(small.data(), huge)), std::bad_alloc);
    // The failed strict assignment leaves the earlier value in place.
    EXPECT_EQ(kept, ustring("kept"));
}

}  // namespace
