// ustring::assign_utf8 on any bytes with any byte count up to the buffer.
//
// The first two bytes choose the byte count (0 means: up to the first zero
// byte, and then the input is given a terminating zero); the rest is the
// text, in a buffer of exactly its size so that the sanitizer catches a read
// past it. The result must equal the plain reference decoder's, the capacity
// must follow the storage rule and every slot after the text must be zero.
// The decoder on the bare byte range must give the same code points, and
// each of them must come back from its UTF-8 encoding. Then every
// instruction-set level the processor has, forced in turn, must give the
// scalar decoder's code points and end on the text cut at each length of
// CutLengths, each cut in a buffer of exactly its size and
// with output room of exactly one slot per byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tests/support/every_level.h"
#include "tests/support/level_comparison.h"
#include "tests/support/utf_reference.h"
#include "ustring/ustring.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"

namespace {

// Every level against the scalar decoder on `text` cut at each length of
// CutLengths, each cut in a heap block of exactly its size.
void every_level_like_scalar(const std::vector<unsigned char>& text) {
    ForEveryLevel([&](ustring_codec::Level) {
        for (size_t length : CutLengths(text.size())) {
            const std::vector<unsigned char> cut(text.begin(), text.begin() + long(length));
            const unsigned char* last = cut.data() + cut.size();
            FUZZ_CHECK(
                level_comparison::Difference(
                    level_comparison::Utf8(ustring_codec::kScalarKernels, cut.data(), last),
                    level_comparison::Utf8(ustring_codec::active_kernels(), cut.data(), last))
                    .empty());
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t selector = data[0] | (uint32_t(data[1]) << 8);
    const std::vector<unsigned char> text(data + 2, data + size);
    const auto length = static_cast<uint32_t>(text.size());
    const uint32_t count = selector % (length + 1);

    std::vector<unsigned char> input(text);
    if (count == 0) input.push_back(0);  // read up to the first zero byte
    // A second string made from a short prefix, so that both the reuse and
    // the replacement of a buffer are exercised.
    ustring s("0123456789abcdefghijklmnopqrstuvwxyz");
    const uint32_t old_capacity = s.capacity();
    s.assign_utf8(reinterpret_cast<const char*>(input.data()), count);

    const std::vector<uint32_t> expected = utf_reference::DecodeUtf8(input.data(), count);
    FUZZ_CHECK(s.length() == expected.size());
    for (uint32_t i = 0; i < s.length(); ++i) FUZZ_CHECK(s.data()[i] == expected[i]);

    uint32_t n = count;
    if (n == 0) {
        while (input[n] != 0) ++n;
    }
    FUZZ_CHECK(s.capacity() == (n + 16 <= old_capacity ? old_capacity : n + 32));
    ustring view(s);  // the copy carries every slot, spare ones included
    view.resize(view.capacity(), false);
    for (uint32_t i = s.length(); i < view.length(); ++i) FUZZ_CHECK(view.data()[i] == 0);

    // The range decoder skips no mark; it gets exactly the n bytes, with
    // exactly room for one code point each.
    const bool mark = n >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF;
    const uint32_t first = mark ? 3 : 0;
    std::vector<uint32_t> points(n - first);
    const uint32_t* end =
        ustring_codec::decode_utf8(input.data() + first, input.data() + n, points.data());
    FUZZ_CHECK(uint32_t(end - points.data()) == s.length());
    for (uint32_t i = 0; i < s.length(); ++i) FUZZ_CHECK(points[i] == s.data()[i]);

    for (uint32_t i = 0; i < s.length(); ++i) {
        const uint32_t c = s.data()[i];
        if (c == 0) continue;  // U+0000 would end the text
        unsigned char bytes[ustring_codec::kMaxUtf8Bytes];
        char* bytes_end = ustring_codec::encode_utf8(c, reinterpret_cast<char*>(bytes));
        uint32_t back[ustring_codec::kMaxUtf8Bytes];
        const uint32_t* back_end =
            ustring_codec::decode_utf8(bytes, reinterpret_cast<unsigned char*>(bytes_end), back);
        FUZZ_CHECK(back_end - back == 1 && back[0] == c);
    }

    every_level_like_scalar(text);
    return 0;
}
