#include "ustring/internal/codec/strict.h"

#include "ustring/internal/codec/levels.h"

#include <cstring>

namespace ustring_codec {

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The bounds of the second byte after a lead byte: narrower than 80..BF
// after E0 (no overlong form), ED (no surrogate), F0 (no overlong form)
// and F4 (nothing above U+10FFFF).
struct SecondByteRange {
    unsigned char low;
    unsigned char high;
};
SecondByteRange SecondByteAfter(unsigned char lead) {
    switch (lead) {
        case 0xE0: return {0xA0, 0xBF};
        case 0xED: return {0x80, 0x9F};
        case 0xF0: return {0x90, 0xBF};
        case 0xF4: return {0x80, 0x8F};
        default: return {0x80, 0xBF};
    }
}

// How many bytes a well-formed sequence with this lead byte has; 0 for a
// byte that leads none (80..C1, F5..FF).
uint32_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One step at `p`: the length of the well-formed sequence there, or, as a
// negative number, the length of the maximal subpart that is not one (at
// least 1 byte, the lead byte alone when it leads nothing).
int Step(const unsigned char* p, const unsigned char* last) {
    const uint32_t length = SequenceLength(p[0]);
    if (length == 0) return -1;
    if (length == 1) return 1;
    const SecondByteRange second = SecondByteAfter(p[0]);
    const std::size_t available = std::size_t(last - p);
    if (available < 2 || p[1] < second.low || p[1] > second.high) return -1;
    for (uint32_t i = 2; i < length; ++i) {
        if (i >= available || !IsContinuation(p[i])) return -int(i);
    }
    return int(length);
}

uint32_t ValueOf(const unsigned char* p, int length) {
    switch (length) {
        case 1: return p[0];
        case 2: return (uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        case 3: return (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        default:
            return (uint32_t(p[0] & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) |
                   (uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
}

// The length of the run of ASCII bytes that starts at `p`, eight at a time;
// sets `zero` when one of them is zero. A word of bytes from 1 to 7F keeps
// every top bit clear when one is taken from each byte, and only then.
std::size_t AsciiRun(const unsigned char* p, const unsigned char* last, bool& zero) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTopBits = 0x8080808080808080u;
    const unsigned char* q = p;
    for (; last - q >= 8; q += 8) {
        uint64_t word;
        std::memcpy(&word, q, sizeof word);
        if ((word | (word - kOnes)) & kTopBits) break;
    }
    for (; q != last && *q < 0x80; ++q) zero |= *q == 0;
    return std::size_t(q - p);
}

}  // namespace

std::size_t scalar::first_malformed_utf8(const unsigned char* first, const unsigned char* last,
                                         bool* holds_zero) {
    const unsigned char* p = first;
    bool zero = false;
    while (p != last) {
        p += AsciiRun(p, last, zero);
        if (p == last) break;
        const int step = Step(p, last);
        if (step < 0) return std::size_t(p - first);
        p += step;
    }
    *holds_zero = zero;
    return std::size_t(p - first);
}

uint32_t* decode_utf8_replacing(const unsigned char* first, const unsigned char* last,
                                uint32_t* out) {
    for (const unsigned char* p = first; p != last;) {
        const int step = Step(p, last);
        if (step < 0) {
            *out++ = kReplacementCharacter;
            p += -step;
        } else {
            *out++ = ValueOf(p, step);
            p += step;
        }
    }
    return out;
}

}  // namespace ustring_codec
