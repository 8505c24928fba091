// The UTF-8 decoder of the active instruction-set level (this program runs
// every test once per level the processor has) against the scalar decoder,
// the reference of every level, on random and hostile bytes: code points and
// returned end must be the same, nothing may be written past the room of
// one slot per byte, and the input ends where an inaccessible
// page begins, so that a read past it faults.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/guarded_memory.h"
#include "tests/support/level_comparison.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The active level against the scalar decoder on `bytes`, placed so that
// they end where an inaccessible page begins; the level's output at
// `line_slot` of a cache line when asked.
void ExpectLikeScalar(const Bytes& bytes, const std::string& what,
                      int line_slot = level_comparison::kAsAllocated) {
    static GuardedMemory memory(1 << 16);
    const std::size_t n = bytes.size();
    ASSERT_LE(n, memory.usable());
    unsigned char* first = memory.end() - n;
    if (n != 0) std::memcpy(first, bytes.data(), n);
    const auto expected =
        level_comparison::Utf8(ustring_codec::kScalarKernels, first, memory.end());
    const auto actual =
        level_comparison::Utf8(ustring_codec::active_kernels(), first, memory.end(), line_slot);
    ASSERT_EQ(level_comparison::Difference(expected, actual), "")
        << what << ", " << n << " bytes, level "
        << ustring_codec::level_name(ustring_codec::active_level());
}

void Append(Bytes& bytes, std::initializer_list<unsigned char> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// Valid text whose sequences all have `length` bytes (0: lengths at random),
// at least `bytes` long.
Bytes Text(int length, std::size_t bytes, std::minstd_rand& rng) {
    Bytes b;
    while (b.size() < bytes) {
        const int n = length != 0 ? length : 1 + static_cast<int>(rng() % 4);
        const auto r = static_cast<unsigned char>(rng());
        switch (n) {
            case 1: Append(b, {static_cast<unsigned char>(0x21 + r % 0x5E)}); break;
            case 2: Append(b, {static_cast<unsigned char>(0xC2 + r % 0x1E), 0xA9}); break;
            case 3: Append(b, {static_cast<unsigned char>(0xE0 + r % 0x10), 0x82, 0xAC}); break;
            default: Append(b, {static_cast<unsigned char>(0xF0 + r % 8), 0x9F, 0x98, 0x80});
        }
    }
    return b;
}

// Valid text of ASCII and two-byte sequences at random, as accented Latin
// or Cyrillic text is made of, at least `bytes` long.
Bytes OneAndTwoByteText(std::size_t bytes, std::minstd_rand& rng) {
    Bytes b;
    while (b.size() < bytes) {
        const Bytes one = Text(1 + static_cast<int>(rng() % 2), 1, rng);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

struct Background {
    const char* name;
    int length;
};
const Background kBackgrounds[] = {
    {"ASCII", 1}, {"two-byte", 2}, {"three-byte", 3}, {"four-byte", 4}, {"mixed", 0}};

// Pieces that no vector block may take as they stand.
const std::vector<std::pair<const char*, Bytes>> kHostile = {
    {"zero byte", {0x00}},
    {"stray continuation", {0x80}},
    {"continuation 0xBF", {0xBF}},
    {"two-byte lead alone", {0xC3}},
    {"three-byte lead alone", {0xE2}},
    {"four-byte lead alone", {0xF0}},
    {"three-byte lead, one continuation", {0xE2, 0x82}},
    {"four-byte lead, two continuations", {0xF4, 0x8F, 0xBF}},
    {"lead then zero", {0xC3, 0x00}},
    {"three-byte with zero inside", {0xE2, 0x00, 0xAC}},
    {"four-byte with zero last", {0xF0, 0x9F, 0x98, 0x00}},
    {"lead then lead", {0xE2, 0xC3, 0xA9}},
    {"invalid lead 0xF8", {0xF8, 0x88, 0x80, 0x80, 0x80}},
    {"invalid lead 0xFF", {0xFF}},
    {"invalid lead 0xFE", {0xFE, 0xFE}},
    {"overlong", {0xC0, 0x80}},
    {"beyond U+10FFFF", {0xF7, 0xBF, 0xBF, 0xBF}},
    {"surrogate", {0xED, 0xA0, 0x80}},
};

// Each hostile piece at every position of 130 bytes of each background:
// every place of a 64-byte block and across the ends of two of them.
TEST(Utf8Levels, HostilePiecesAtEveryPositionMatchScalar) {
    std::minstd_rand rng(18);
    for (const Background& background : kBackgrounds) {
        const Bytes text = Text(background.length, 130, rng);
        for (const auto& [name, piece] : kHostile) {
            for (std::size_t at = 0; at <= 130; ++at) {
                Bytes b(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at));
                b.insert(b.end(), piece.begin(), piece.end());
                b.insert(b.end(), text.begin() + static_cast<std::ptrdiff_t>(at), text.end());
                ExpectLikeScalar(
                    b, std::string(name) + " at " + std::to_string(at) + " in " + background.name);
            }
        }
    }
}

// Four whole 64-byte blocks of three- or four-byte sequences, or of ASCII
// and two-byte sequences mixed, starting at every offset of a block, then
// more of the same text with a hostile piece at every position of the block
// after them: the runs, the blocks of one- and two-byte sequences, and the
// blocks carried over from one to the next must hand over exactly where
// the hostile piece stands.
TEST(Utf8Levels, LongRunsThenAHostilePieceMatchScalar) {
    std::minstd_rand rng(24);
    // Bytes that break any text, and three-byte sequences, whole or cut,
    // where a block of one- and two-byte sequences would otherwise be taken:
    // one from the least three-byte lead, next to the largest two-byte one.
    const Bytes kHostilePieces[] = {
        {0x00}, {0x80}, {0xC3}, {0xE2, 0x82, 0xAC}, {0xE2, 0x82}, {0xE0, 0xA0, 0x80}, {0xF8}};
    const std::pair<const char*, Bytes> kRuns[] = {
        {"three-byte run", Text(3, 4 * 64 + 64, rng)},
        {"four-byte run", Text(4, 4 * 64 + 64, rng)},
        {"one- and two-byte text", OneAndTwoByteText(4 * 64 + 64, rng)},
    };
    for (const auto& [name, run] : kRuns) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            for (std::size_t at = 0; at < 64; ++at) {
                for (const Bytes& piece : kHostilePieces) {
                    Bytes b(offset, 'a');
                    b.insert(b.end(), run.begin(), run.end());
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(offset + 4 * 64 + at),
                             piece.begin(), piece.end());
                    ExpectLikeScalar(b, std::string(name) + " at " + std::to_string(offset) +
                                            ", bytes from " + std::to_string(piece[0]) + " at " +
                                            std::to_string(at));
                }
            }
        }
    }
}

// ASCII after a two-byte sequence, with the output at every slot of a
// cache line, cut at every length and with each hostile piece at every
// position around the second ASCII block: there a level may widen the
// first bytes of a run alone, to align its stores to the output's lines.
TEST(Utf8Levels, AsciiAfterALongerSequenceMatchesScalarWhereverTheOutputLies) {
    const Bytes head = {0xC3, 0xA9};
    for (int line_slot = 0; line_slot < 16; ++line_slot) {
        const std::string where = ", output at slot " + std::to_string(line_slot);
        for (std::size_t length = 120; length < 240; ++length) {
            Bytes b = head;
            b.resize(length, 'a');
            ExpectLikeScalar(b, "ASCII cut at " + std::to_string(length) + where, line_slot);
            if (HasFatalFailure()) return;
        }
        for (const auto& [name, piece] : kHostile) {
            for (std::size_t at = 120; at < 220; ++at) {
                Bytes b = head;
                b.resize(300, 'a');
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
                ExpectLikeScalar(b, std::string(name) + " at " + std::to_string(at) + where,
                                 line_slot);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Text of each kind cut at every length, so that the last sequence is cut
// short at every place of the blocks, and the tail has every length.
TEST(Utf8Levels, TextsCutAtEveryLengthMatchScalar) {
    std::minstd_rand rng(7);
    for (const Background& background : kBackgrounds) {
        const Bytes text = Text(background.length, 300, rng);
        for (std::size_t n = 0; n <= 300; ++n) {
            ExpectLikeScalar(Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n)),
                             std::string(background.name) + " cut");
        }
    }
}

// Leads at every position of a block of continuation bytes, and blocks of
// nothing but continuation bytes or invalid leads.
TEST(Utf8Levels, ContinuationBytesEverywhereMatchScalar) {
    for (std::size_t n = 0; n <= 200; ++n) {
        ExpectLikeScalar(Bytes(n, 0x80), "continuations");
        ExpectLikeScalar(Bytes(n, 0xBF), "continuations");
        ExpectLikeScalar(Bytes(n, 0xF8), "invalid leads");
    }
    for (unsigned char lead : {0x41, 0xC3, 0xE2, 0xF0, 0xFF}) {
        for (std::size_t at = 0; at < 140; ++at) {
            Bytes b(140, 0x9A);
            b[at] = lead;
            ExpectLikeScalar(b, "lead " + std::to_string(lead) + " at " + std::to_string(at));
        }
    }
}

// Random bytes, uniform, and drawn from the byte classes so that almost
// valid text is common.
TEST(Utf8Levels, RandomBytesMatchScalar) {
    std::minstd_rand rng(1);
    const unsigned char kClasses[][2] = {{0x01, 0x7F}, {0x80, 0xBF}, {0xC0, 0xDF},
                                         {0xE0, 0xEF}, {0xF0, 0xF7}, {0xF8, 0xFF}};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t n = rng() % 260;
        Bytes uniform(n);
        for (auto& byte : uniform) byte = static_cast<unsigned char>(rng() % 256);
        ExpectLikeScalar(uniform, "uniform random");

        // Mostly valid text with a few bytes replaced by any class.
        Bytes mostly = Text(0, n, rng);
        if (mostly.empty()) continue;
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
            const auto& range = kClasses[rng() % 6];
            const auto value =
                static_cast<unsigned char>(range[0] + rng() % (range[1] - range[0] + 1));
            mostly[rng() % mostly.size()] = rng() % 8 == 0 ? 0 : value;
        }
        ExpectLikeScalar(mostly, "mostly valid");
    }
}

}  // namespace
