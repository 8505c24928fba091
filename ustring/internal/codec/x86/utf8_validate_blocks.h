#pragma once

// The block loop of the strict UTF-8 check, for each level's file to
// instantiate with its block type and operations. A block is classified
// from its bytes and the three bytes before each: with a byte shuffle, by
// three table look-ups on the nibbles of each byte and of the byte before
// it (NibbleClassifier), where every error of two bytes in a row (a lead
// without its continuation, a continuation without its lead, an overlong
// form, a surrogate, a value above U+10FFFF) sets a bit, and a
// continuation byte that is the third or fourth of a sequence is told from
// one too many by the bytes two and three before it; without one (SSE2),
// by comparisons, in a classifier of the level's own. A block with an
// error hands over to the scalar check, which finds where it is; an
// all-ASCII block is passed at once.
//
// Everything here is in an unnamed namespace: each level's file is compiled
// with its own target options, and a shared out-of-line copy could hand one
// level's instructions to another level's caller.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/words.h"
#include "ustring/internal/codec/x86/utf8_block_classes.h"

namespace ustring_codec {
namespace {

// The error bits of two bytes in a row, each set by the three look-ups
// together: the high nibble of the first byte, its low nibble, and the high
// nibble of the second.
namespace utf8_error_bits {
constexpr uint8_t kTooShort = 1 << 0;      // a lead not followed by a continuation
constexpr uint8_t kTooLong = 1 << 1;       // ASCII followed by a continuation
constexpr uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;      // F4 90..BF, or a lead from F5 on
constexpr uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;     // C0 or C1, then a continuation
constexpr uint8_t kTooLarge1000 = 1 << 6;  // a lead from F5 on, then 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr uint8_t kTwoContinuations = 1 << 7;
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

// By the high nibble of the first byte.
constexpr uint8_t kFirstHigh[16] = {kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTwoContinuations,
                                    kTwoContinuations,
                                    kTwoContinuations,
                                    kTwoContinuations,
                                    kTooShort | kOverlong2,
                                    kTooShort,
                                    kTooShort | kOverlong3 | kSurrogate,
                                    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};

// By the low nibble of the first byte.
constexpr uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                   kCarry | kOverlong2,
                                   kCarry,
                                   kCarry,
                                   kCarry | kTooLarge,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000};

// By the high nibble of the second byte.
constexpr uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};
}  // namespace utf8_error_bits

// The bits of the levels' tests of runs of one sequence length, each
// sequence in a lane of its own, its lead in the low byte. A lane is a
// sequence of the length when its bits under the marks are the length's
// bits. With those flipped away, the lead's bits and the second byte's six
// make the value's top bits, `top`, weighted by kTopWeights.
namespace utf8_run_bits {
constexpr short kTwoByteMarks = short(0xC0E0);
constexpr short kTwoBytes = short(0x80C0);
constexpr short kTwoByteLeadBits = 0x1E;  // none of them in C0 and C1
// Or by bounds: each byte less the least of its place, as an unsigned byte,
// at most the span there (a lead from C2 to DF, then 80 to BF).
constexpr short kTwoByteLeast = short(0x80C2);
constexpr short kTwoByteSpan = 0x3F1D;
constexpr int kThreeByteMarks = 0x00C0C0F0;
constexpr int kThreeBytes = 0x008080E0;
constexpr int kThreeByteTopBits = 0x3F0F;  // the lead's four and the second byte's six
constexpr int kThreeByteLeast = 0x20;      // top of U+0800
constexpr int kSurrogateMask = 0x3E0;      // top of U+D800 to U+DFFF, under this mask
constexpr int kSurrogateBits = 0x360;
constexpr int kFourByteMarks = int(0xC0C0C0F8);
constexpr int kFourBytes = int(0x808080F0);
constexpr int kPlane1 = 0x10;        // top of U+10000
constexpr int kPastPlane16 = ~0xFF;  // set in top - kPlane1 past U+10FFFF
// Or, for leads F0 to F3 only, whose values cannot pass U+10FFFF: their
// marks, the lead's two low bits left free, and a value from U+10000 on,
// where (the marks flipped away) the lead's two low bits or the second
// byte's bits 4 and 5 are set.
constexpr int kFourByteMarksBelowF4 = int(0xC0C0C0FC);
constexpr int kPastPlane0Bits = 0x3003;
constexpr int kTopWeights = 0x0140;  // the lead's bits above the second byte's six
}  // namespace utf8_run_bits

// The classification of a block by nibble look-ups, for the levels that
// have a byte shuffle, with its constants, made once before the check's
// loop. Each constant goes through Ops::held, which hides its value from
// the compiler: otherwise it may make a constant again inside the loop,
// with a broadcast per block on the port that the shuffles need.
//
// has_errors() is true when the block of the vector type V has an error,
// from its bytes and the same bytes moved up by one, two and three (the
// bytes before the block coming in first): the bits the pairs of bytes set
// differ from the 0x80 that the bytes two and three after a long lead
// expect. `Ops` gives:
//   V table(const uint8_t (&)[16])     the table in every 16-byte lane
//   V held(V)                           the value, opaque to the compiler
//   V look_up(V table, V nibbles)       table[nibble] for each byte
//   bool kLooksUpLowNibble              look_up takes table[byte & 15]
//                                       whatever the byte's other bits, so
//                                       nibbles need no mask
//   V shift_right_4(V)                  each byte's high nibble, moved down
//                                       (bits of the next byte come in)
//   V both(V, V), either(V, V)          and, or
//   bool differ_anywhere(V, V)          a byte of one is not the other's
//   V minus(V, V)                       saturating subtraction per byte
//   V splat(uint8_t)
template <typename Ops>
struct NibbleClassifier {
    using V = decltype(Ops::zero());
    V first_high = Ops::held(Ops::table(utf8_error_bits::kFirstHigh));
    V first_low = Ops::held(Ops::table(utf8_error_bits::kFirstLow));
    V second_high = Ops::held(Ops::table(utf8_error_bits::kSecondHigh));
    V low_nibble = Ops::held(Ops::splat(0x0F));
    V third_floor = Ops::held(Ops::splat(0xE0 - 0x80));
    V fourth_floor = Ops::held(Ops::splat(0xF0 - 0x80));
    V top_bit = Ops::held(Ops::splat(0x80));

    bool has_errors(V input, V prev1, V prev2, V prev3) const {
        const V pairs = Ops::both(Ops::both(Ops::look_up(first_high, high_nibbles(prev1)),
                                            Ops::look_up(first_low, low_nibbles(prev1))),
                                  Ops::look_up(second_high, high_nibbles(input)));
        // 0x80 where the byte must be the third (two after a lead from E0
        // on) or the fourth (three after a lead from F0 on) of a sequence.
        const V third = Ops::minus(prev2, third_floor);
        const V fourth = Ops::minus(prev3, fourth_floor);
        const V expected = Ops::both(Ops::either(third, fourth), top_bit);
        return Ops::differ_anywhere(pairs, expected);
    }
    V low_nibbles(V v) const {
        if constexpr (Ops::kLooksUpLowNibble) return v;
        return Ops::both(v, low_nibble);
    }
    V high_nibbles(V v) const { return low_nibbles(Ops::shift_right_4(v)); }
};

// True when the run that has passed up to p, a step or more, goes on to
// the input's end, fewer than a block on. Those last bytes are tested as
// the end of the input's last block, loaded from inside the input: the
// bytes that the test takes before them are the run's own, in line with
// its sequences. One more test, where the last block would be classified
// whole.
template <typename Ops, typename Run>
bool run_ends_input(const Run& passes, const unsigned char* p, const unsigned char* last) {
    const std::ptrdiff_t count = last - p;
    if (count % Run::kLength != 0) return false;
    if constexpr (Run::kStep == Ops::kBlock) {
        // The test of a whole block takes the whole sequences at its end.
        return passes(Ops::load(last - Ops::kBlock));
    } else {
        return count <= Run::kMostLastBytes && passes.ends(Ops::load(last - Ops::kBlock), count);
    }
}

// Whether the run test has a form for `count` blocks at once, two or four,
// which shares work among them.
template <typename Ops, typename Run, int count, typename = void>
struct TestsBlocks : std::false_type {};
template <typename Ops, typename Run>
struct TestsBlocks<Ops, Run, 2,
                   std::void_t<decltype(std::declval<const Run&>()(Ops::zero(), Ops::zero()))>>
    : std::true_type {};
template <typename Ops, typename Run>
struct TestsBlocks<Ops, Run, 4,
                   std::void_t<decltype(std::declval<const Run&>()(
                       Ops::zero(), Ops::zero(), Ops::zero(), Ops::zero()))>> : std::true_type {};

// Moves p past the blocks from p on that the run test `Run` passes, a
// block of Ops::kBlock bytes at a time, Run::kStep bytes on each, and on
// to the input's end when the run reaches it. The test's constants are
// made here, once per run, and only for the length that the run has, so
// that text with no run does not pay for them.
template <typename Ops, typename Run>
const unsigned char* past_blocks_of(const unsigned char* p, const unsigned char* last) {
    constexpr std::ptrdiff_t kBlock = Ops::kBlock;
    const unsigned char* const start = p;
    const Run passes;
    // On blocks of 32 bytes and fewer, the loop's own work weighs as much
    // as a test: two steps a turn while the run lasts, one branch for both,
    // or four where the test has a form for four. (On 64, short texts lose
    // more by the extra turn than long ones gain.)
    const auto step = [&p](int n) { return Ops::load(p + n * Run::kStep); };
    if constexpr (TestsBlocks<Ops, Run, 4>::value) {
        while (last - p >= 3 * Run::kStep + kBlock && passes(step(0), step(1), step(2), step(3))) {
            p += 4 * Run::kStep;
        }
    }
    const auto pair_passes = [&passes, &step] {
        if constexpr (TestsBlocks<Ops, Run, 2>::value) return passes(step(0), step(1));
        return both(passes(step(0)), passes(step(1)));
    };
    if constexpr (kBlock <= 32) {
        while (last - p >= Run::kStep + kBlock && pair_passes()) p += 2 * Run::kStep;
    }
    while (last - p >= kBlock && passes(Ops::load(p))) p += Run::kStep;
    if (p != start && last - p < kBlock && run_ends_input<Ops>(passes, p, last)) return last;
    return p;
}

// Moves p past the run of well-formed sequences of one length that begins
// at p, its lead `lead`, in whole blocks while the run's test passes, and
// to the end when the run reaches it; does not move p when the first block
// fails the test.
template <typename Ops>
[[gnu::noinline]] const unsigned char* past_run(const unsigned char* p, const unsigned char* last,
                                                unsigned lead) {
    if (lead < 0xE0) return past_blocks_of<Ops, typename Ops::TwoByteRun>(p, last);
    if (lead < 0xF0) return past_blocks_of<Ops, typename Ops::ThreeByteRun>(p, last);
    return past_blocks_of<Ops, typename Ops::FourByteRun>(p, last);
}

// What the check knows of the bytes that have passed.
struct Passed {
    bool cut = false;   // they end inside a sequence
    bool zero = false;  // one of them is zero
};

// Whether a run of well-formed sequences may begin with the byte: a lead
// of two to four bytes that some well-formed sequence has.
inline bool leads_a_run(unsigned char byte) { return byte >= 0xC2 && byte < 0xF5; }

// Whether the bytes before p end inside a sequence: one of the last three
// leads a longer one than the bytes after it. p has three bytes before it.
inline bool ends_inside_sequence(const unsigned char* p) {
    return p[-1] >= 0xC0 || p[-2] >= 0xE0 || p[-3] >= 0xF0;
}

// Moves p past plain ASCII without a zero byte, 128 bytes at a time: after
// a block of it more is likely to come, and one test for a few blocks
// spares the loop a turn for each.
template <typename Ops>
const unsigned char* past_plain_ascii(const unsigned char* p, const unsigned char* last) {
    constexpr std::ptrdiff_t kBlock = Ops::kBlock;
    constexpr std::ptrdiff_t kGroup = 128;
    static_assert(kGroup % kBlock == 0, "whole blocks");
    while (last - p >= kGroup) {
        auto lowest = Ops::load(p);  // by signed bytes: one from 80 on is below zero
        for (std::ptrdiff_t i = kBlock; i < kGroup; i += kBlock) {
            lowest = Ops::lowest(lowest, Ops::load(p + i));
        }
        if (!Ops::is_ascii_above_zero(lowest)) break;
        p += kGroup;
    }
    return p;
}

// Classifies up to `count` whole blocks from p on, which has a block
// before it, moving p past those that pass and taking their bytes into
// `smallest`: returns how many passed, or -1 with p at one that does not.
template <typename Ops, typename V>
int classified_blocks_pass(const typename Ops::Classifier& classifier, const unsigned char*& p,
                           const unsigned char* last, int count, V& smallest) {
    constexpr std::ptrdiff_t kBlock = Ops::kBlock;
    int passed = 0;
    for (; passed < count && last - p >= kBlock; ++passed) {
        const V input = Ops::load(p);
        if (classifier.has_errors(input, Ops::load(p - 1), Ops::load(p - 2), Ops::load(p - 3))) {
            return -1;
        }
        smallest = Ops::least(smallest, input);
        p += kBlock;
    }
    return passed;
}

// Checks the whole blocks from p on, moving p past those that pass: to the
// input's last bytes, fewer than a block, and returns true; or to a block
// that does not pass, and returns false. `passed` tells of the bytes before
// p then (a block passes only with all its sequences whole or cut by its
// end). `run_stopped_at_p` tells that a run's test has failed on the block
// at p, which is then classified whole, as after any failed run test.
//
// Blocks of plain ASCII, and runs of well-formed sequences of one length
// from a lead, pass by quicker tests, as they make up most of the text of
// a language; any other block is classified whole. The bytes before a
// block are read again from the input rather than carried over in a
// register, which spares the shuffles that would move them in.
//
// `Ops` gives, for its vector type V of Ops::kBlock bytes:
//   Classifier                          a type whose constants are made with
//                                       it, its bool has_errors(input,
//                                       prev1, prev2, prev3) const as
//                                       NibbleClassifier's
//   V load(const unsigned char*)        an unaligned load
//   bool is_ascii(V)                    no byte has its top bit
//   bool is_ascii_above_zero(V)         every byte from 1 to 7F
//   V lowest(V, V)                      the smaller of each byte, signed
//   V least(V, V)                       the smaller of each byte, unsigned
//   V splat(uint8_t)
//   uint64_t zero_bytes(V)              bit i set where byte i is zero
//   V zero()
//   V before<n>(V input, V previous)    the bytes moved up by n (1 to 3),
//                                       the last n of `previous` first
//   TwoByteRun, ThreeByteRun, FourByteRun
//                                       the tests of runs, each a type whose
//                                       constants are made with it, its
//                                       bool operator()(V) const true when
//                                       the block begins with kStep bytes
//                                       of well-formed sequences of its
//                                       length kLength; where kStep is
//                                       less than kBlock, its
//                                       bool ends(V, count) const true when
//                                       the block ends with `count` bytes
//                                       of them (a multiple of kLength, at
//                                       most kMostLastBytes) after kStep
//                                       less `count` bytes of the run;
//                                       optionally its bool operator()(V, V)
//                                       const, both blocks pass (blocks of
//                                       32 bytes and fewer), and the same
//                                       with four V
template <typename Ops>
bool whole_blocks_pass(const typename Ops::Classifier& classifier, const unsigned char* first,
                       const unsigned char* last, const unsigned char*& at, Passed& passed,
                       bool run_stopped_at_p) {
    using V = decltype(Ops::zero());
    constexpr std::ptrdiff_t kBlock = Ops::kBlock;
    if (last - at < kBlock) return true;
    // Kept in registers, not written back each block.
    const unsigned char* p = at;
    // The smallest byte of the blocks that pass one by one, for a zero
    // among them to be asked about once: runs, and the ASCII that
    // past_plain_ascii passes, hold none.
    V smallest = Ops::splat(0xFF);
    // Only a block classified whole may end inside a sequence: ASCII and
    // runs end where one does. Whether it does is asked only when it counts.
    bool after_classified = false;
    const auto cut = [&p, &after_classified] {
        return after_classified && ends_inside_sequence(p);
    };
    constexpr int kRunTestPause = 16;  // blocks classified whole after a failed run test
    int run_tests_skipped = run_stopped_at_p ? kRunTestPause : 0;
    // Where ASCII and non-ASCII blocks alternate at random, as in most
    // European text, the ASCII test is a branch that cannot be foreseen,
    // and classifying the blocks after a non-ASCII one whole costs less.
    // Text that is mostly ASCII keeps the test: a non-ASCII block after a
    // long stretch of ASCII pauses nothing.
    constexpr int kAsciiTestPause = 8;
    constexpr std::ptrdiff_t kLongAsciiStretch = 4 * kBlock;
    const unsigned char* ascii_from = p;  // where the ASCII before p begins
    while (last - p >= kBlock) {
        const V input = Ops::load(p);
        if (Ops::is_ascii(input)) {
            if (cut()) break;
            smallest = Ops::least(smallest, input);
            p = past_plain_ascii<Ops>(p + kBlock, last);
            after_classified = false;
            continue;
        }
        const bool pause_ascii_tests = p - ascii_from < kLongAsciiStretch;
        if (run_tests_skipped != 0) {
            --run_tests_skipped;
        } else if (leads_a_run(*p) && !cut()) {
            const unsigned char* run_end = past_run<Ops>(p, last, *p);
            if (run_end != p) {
                p = run_end;
                ascii_from = p;
                after_classified = false;
                continue;
            }
            // Text of mixed lengths fails the tests as often as not, and a
            // branch that cannot be foreseen costs more than a run saves.
            run_tests_skipped = kRunTestPause;
        }
        const bool at_first = p == first;
        const V prev1 = at_first ? Ops::template before<1>(input, Ops::zero()) : Ops::load(p - 1);
        const V prev2 = at_first ? Ops::template before<2>(input, Ops::zero()) : Ops::load(p - 2);
        const V prev3 = at_first ? Ops::template before<3>(input, Ops::zero()) : Ops::load(p - 3);
        if (classifier.has_errors(input, prev1, prev2, prev3)) break;
        smallest = Ops::least(smallest, input);
        after_classified = true;
        p += kBlock;
        if (pause_ascii_tests) {
            // The pause's blocks go through a loop of their own, which
            // tests neither ASCII nor runs.
            const int classified =
                classified_blocks_pass<Ops>(classifier, p, last, kAsciiTestPause, smallest);
            if (classified < 0) break;
            run_tests_skipped = run_tests_skipped > classified ? run_tests_skipped - classified : 0;
        }
        ascii_from = p;
    }
    at = p;
    passed = {cut(), Ops::zero_bytes(smallest) != 0};
    return last - p < kBlock;
}

// True when the input's last bytes from p on, fewer than a block, are
// well-formed, and so is the sequence that the bytes before p may have
// left cut (`passed`); notes a zero byte among them.
//
// With a block and the three bytes before it in the input, the input's
// last block is classified, straight from the input: it may take bytes
// that have passed already, whose bits come out the same, and a sequence
// that the end cuts shows as one its block cuts.
//
// A shorter input is checked as a block followed by zero bytes: ASCII,
// which shows a sequence the end cuts. `Ops` gives, beside what
// whole_blocks_pass needs:
//   V either(V, V)                      or
//   bool kMaskedLoads                   loads through a byte mask read nothing
//                                       that the mask leaves out; then
//   V load_before(p, n, begin, end)     the block n bytes (0 to 3) before
//                                       p, its bytes outside [begin, end)
//                                       read as zero;
//   otherwise
//   V load_tail(p, count)               the `count` bytes at p (fewer than
//                                       kBlock), then zero bytes
//   V last_word_block(uint32_t)         zero bytes, then the four given
//
// Plain ASCII after nothing cut passes at once either way, and so does
// nothing after nothing cut.
template <typename Ops>
bool last_bytes_pass(const typename Ops::Classifier& classifier, const unsigned char* first,
                     const unsigned char* p, const unsigned char* last, Passed& passed) {
    using V = decltype(Ops::zero());
    constexpr std::ptrdiff_t kBlock = Ops::kBlock;
    if (p == last && !passed.cut) return true;
    if (last - first >= kBlock + 3) {
        const unsigned char* block = last - kBlock;
        const V input = Ops::load(block);
        const V prev3 = Ops::load(block - 3);
        passed.zero |= Ops::zero_bytes(input) != 0;
        if (Ops::is_ascii(Ops::either(input, prev3))) return true;
        return !classifier.has_errors(input, Ops::load(block - 1), Ops::load(block - 2), prev3) &&
               !ends_inside_sequence(last);
    }
    if constexpr (Ops::kMaskedLoads) {
        const V input = Ops::load_before(p, 0, first, last);
        passed.zero |= (Ops::zero_bytes(input) & first_bytes(uint32_t(last - p))) != 0;
        if (!passed.cut && Ops::is_ascii(input)) return true;
        return !classifier.has_errors(input, Ops::load_before(p, 1, first, last),
                                      Ops::load_before(p, 2, first, last),
                                      Ops::load_before(p, 3, first, last));
    } else {
        const V input = Ops::load_tail(p, std::size_t(last - p));
        passed.zero |= (Ops::zero_bytes(input) & first_bytes(uint32_t(last - p))) != 0;
        if (!passed.cut && Ops::is_ascii(input)) return true;
        V previous = Ops::zero();
        // The blocks took more than the last 4 bytes before p.
        if (p != first) previous = Ops::last_word_block(load_le32(p - 4));
        return !classifier.has_errors(input, Ops::template before<1>(input, previous),
                                      Ops::template before<2>(input, previous),
                                      Ops::template before<3>(input, previous));
    }
}

// The offset of the first ill-formed sequence in [first, last), and
// whether the bytes hold a zero, as scalar::first_malformed_utf8 gives them.
// Inlined into its level's function, its one caller: a call less per check.
template <typename Ops>
[[gnu::always_inline]] inline std::size_t first_malformed_utf8_blocks(const unsigned char* first,
                                                                      const unsigned char* last,
                                                                      bool* holds_zero) {
    // Text of one run throughout, as a word of CJK or a line of emoji is,
    // and plain ASCII, as a path or a name in English is, pass before the
    // constants of the classification are made.
    constexpr std::ptrdiff_t kBlock = Ops::kBlock;
    const unsigned char* p = first;
    const bool whole_block = last - first >= kBlock;
    const bool opens_with_run = whole_block && leads_a_run(*first);
    if (opens_with_run) {
        p = past_run<Ops>(first, last, *first);
        if (p == last) {
            *holds_zero = false;
            return std::size_t(last - first);
        }
    } else if (whole_block && *first < 0x80) {
        while (last - p >= kBlock && Ops::is_ascii_above_zero(Ops::load(p))) {
            p = past_plain_ascii<Ops>(p + kBlock, last);
        }
        // The last bytes as the end of the input's last block.
        if (last - p < kBlock && Ops::is_ascii_above_zero(Ops::load(last - kBlock))) {
            *holds_zero = false;
            return std::size_t(last - first);
        }
    }
    const typename Ops::Classifier classifier;
    Passed passed;
    if (whole_blocks_pass<Ops>(classifier, first, last, p, passed, opens_with_run) &&
        last_bytes_pass<Ops>(classifier, first, p, last, passed)) {
        *holds_zero = passed.zero;
        return std::size_t(last - first);
    }
    // Every byte before the sequence that reaches into the block at p has
    // passed: the scalar check goes on from that sequence's start.
    const unsigned char* start = p;
    while (start > first && p - start < 3 && (start[-1] & 0xC0) == 0x80) --start;
    if (start > first && (start[-1] & 0xC0) != 0x80 && start[-1] >= 0xC0) --start;
    bool rest_holds_zero = false;
    const std::size_t rest = scalar::first_malformed_utf8(start, last, &rest_holds_zero);
    if (rest == std::size_t(last - start)) *holds_zero = passed.zero || rest_holds_zero;
    return std::size_t(start - first) + rest;
}

}  // namespace
}  // namespace ustring_codec
