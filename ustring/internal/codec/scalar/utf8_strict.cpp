#include "ustring/internal/codec/strict.h"

#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/scalar/utf8_steps.h"
#include "ustring/internal/codec/words.h"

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
    // Two bytes first: the sequences of most text that is not ASCII.
    if (p[0] >= 0xC2 && p[0] < 0xE0) return last - p >= 2 && IsContinuation(p[1]) ? 2 : -1;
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

// Tests of eight bytes of well-formed sequences of one length, for runs of
// them, by the marks of the lenient decoder's runs (utf8_steps.h) and the
// values' bounds, each sequence in a lane of its own.

// Four sequences of two bytes, each lead from C2 on: its bits 1E not all
// clear, which sets the top bit of its 16-bit lane once 7FFF is added.
bool IsTwoByteWord(uint64_t v) {
    constexpr uint64_t kLaneTops = 0x8000800080008000ull;
    const uint64_t lead_bits = v & 0x001E001E001E001Eull;
    return (v & kTwoByteMarks) == kTwoBytes &&
           ((lead_bits + 0x7FFF7FFF7FFF7FFFull) & kLaneTops) == kLaneTops;
}

// Two sequences of three bytes in the low six bytes. After E0 the second
// byte must be from A0 on (no overlong form), after ED below A0 (no
// surrogate): bit 5 of the second byte, set and clear. Moved onto the low
// nibble of its lead and made D there, that bit leaves the nibble zero
// exactly where the pair is not allowed.
bool IsThreeByteWord(uint64_t v) {
    constexpr uint64_t kLeadNibbles = 0x000000000F00000Full;
    constexpr uint64_t kNibbleCarries = 0x0000000010000010ull;
    if ((v & kThreeByteMarks) != kThreeBytes) return false;
    const uint64_t second_bit_5 = (v >> 13) & 0x0000000001000001ull;
    const uint64_t nibbles = (v ^ second_bit_5 * 0xD) & kLeadNibbles;
    return ((nibbles + kLeadNibbles) & kNibbleCarries) == kNibbleCarries;
}

// Two sequences of four bytes, each in a 32-bit lane: with the marks
// flipped away, the lead's three bits and the second byte's six make
// `top`, from 010 (U+10000) to 10F (U+10FFFF). A top below 010 borrows,
// and shows as well.
bool IsFourByteWord(uint64_t v) {
    const uint64_t s = v ^ kFourBytes;
    if ((s & kFourByteMarks) != 0) return false;
    const uint64_t top = ((s & 0x0000000700000007ull) << 6) | ((s >> 8) & 0x0000003F0000003Full);
    return ((top - 0x0000001000000010ull) & 0xFFFFFF00FFFFFF00ull) == 0;
}

// The groups that the runs of each sequence length are tested in: two
// words, the second `kSecond` bytes on, that reach `kStep` bytes.
struct TwoByteGroups {
    static constexpr std::ptrdiff_t kStep = 16;
    static constexpr std::ptrdiff_t kSecond = 8;
    static bool passes(uint64_t v) { return IsTwoByteWord(v); }
};
struct ThreeByteGroups {
    static constexpr std::ptrdiff_t kStep = 12;
    static constexpr std::ptrdiff_t kSecond = 6;
    static bool passes(uint64_t v) { return IsThreeByteWord(v); }
};
struct FourByteGroups {
    static constexpr std::ptrdiff_t kStep = 16;
    static constexpr std::ptrdiff_t kSecond = 8;
    static bool passes(uint64_t v) { return IsFourByteWord(v); }
};

// Calls `act` with the groups of the run that `lead` (C2 to F4) begins.
template <typename Act>
auto WithGroupsOf(unsigned char lead, Act act) {
    if (lead < 0xE0) return act(TwoByteGroups{});
    if (lead < 0xF0) return act(ThreeByteGroups{});
    return act(FourByteGroups{});
}

// Whether the bytes at p, sixteen of them readable, are a group. Inlined
// by force: left to itself, the compiler calls it for four-byte groups.
template <typename Groups>
[[gnu::always_inline]] inline bool IsGroup(const unsigned char* p) {
    return both(Groups::passes(load_le64(p)), Groups::passes(load_le64(p + Groups::kSecond)));
}

// The length of the group of well-formed sequences of the length that the
// lead at p gives, when its first 16 bytes (12 of three-byte sequences)
// are one: 0 otherwise. Sixteen bytes from p on are readable.
std::ptrdiff_t WellFormedGroup(const unsigned char* p) {
    return WithGroupsOf(*p, [p](auto groups) -> std::ptrdiff_t {
        using Groups = decltype(groups);
        return IsGroup<Groups>(p) ? Groups::kStep : 0;
    });
}

// Moves p on past the groups that follow a group of the run whose lead is
// `lead`, while they are of the same length and sixteen bytes are left.
// Out of the steps' loop: it would crowd the registers that the steps need.
[[gnu::noinline]] const unsigned char* PastRun(const unsigned char* p, const unsigned char* last,
                                               unsigned char lead) {
    return WithGroupsOf(lead, [p, last](auto groups) {
        using Groups = decltype(groups);
        const unsigned char* q = p;
        while (last - q >= 16 && IsGroup<Groups>(q)) q += Groups::kStep;
        return q;
    });
}

// The length of the run of ASCII bytes that starts at `p`, eight at a time;
// sets `zero` when one of them is zero. A word of bytes from 1 to 7F keeps
// every top bit clear when one is taken from each byte, and only then.
std::size_t AsciiRun(const unsigned char* p, const unsigned char* last, bool& zero) {
    const unsigned char* q = p;
    for (; last - q >= 8; q += 8) {
        const uint64_t word = load_le64(q);
        if ((word | (word - kLowBits)) & kHighBits) break;
    }
    for (; q != last && *q < 0x80; ++q) zero |= *q == 0;
    return std::size_t(q - p);
}

}  // namespace

std::size_t scalar::first_malformed_utf8(const unsigned char* first, const unsigned char* last,
                                         bool* holds_zero) {
    const unsigned char* p = first;
    bool zero = false;
    // After a failed run test, the next few sequences go one by one, as in
    // the lenient decoder.
    uint32_t single_steps = 0;
    while (p != last) {
        if (*p < 0x80) {
            p += AsciiRun(p, last, zero);
            continue;
        }
        if (single_steps != 0) {
            --single_steps;
        } else if (*p >= 0xC2 && last - p >= 16) {
            if (const std::ptrdiff_t group = WellFormedGroup(p)) {
                // The run ends at a group that is not one (a failed test,
                // as below) or where sixteen bytes are no longer left.
                p = PastRun(p + group, last, *p);
                single_steps = kStepsAfterFailedRun;
                continue;
            }
            single_steps = kStepsAfterFailedRun;
        }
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
