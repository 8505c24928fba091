// UTF-8 to code points with AVX2, 32 bytes a block.
//
// Plain ASCII and runs of sequences of one length are taken whole first.
// Any other block is classified byte by byte, as the AVX-512 kernel does:
// continuation bytes, the leads of two-, three- and four-byte sequences,
// and bytes that end or break the text (a zero byte, a lead from 0xF8 up).
// Every continuation byte the leads ask for must be one and every other
// byte must be a lead; the block's longest prefix of whole sequences that
// passes is decoded at once. Each eight byte positions are worked out side
// by side, every position as if a sequence began there, in a 32-bit lane
// of its own; the leads' lanes are then packed together by one
// permutation. What the block cannot prove goes to the scalar steps, which
// give the reference result by definition; so do the input's last bytes.

#include <immintrin.h>

#include <cstddef>

#include "ustring/internal/codec/x86/intrinsics.h"
#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/x86/utf8_block_classes.h"
#include "ustring/internal/codec/x86/utf8_runs_128.h"
#include "ustring/internal/codec/x86/utf8_runs_256.h"

namespace ustring_codec {
namespace avx2 {

namespace {

// Widens 32 bytes of plain ASCII.
[[gnu::always_inline]] inline void widen_ascii(__m256i bytes, uint32_t* out) {
    const __m128i low = _mm256_castsi256_si128(bytes);
    const __m128i high = _mm256_extracti128_si256(bytes, 1);
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_cvtepu8_epi32(low));
    _mm256_storeu_si256(o + 1, _mm256_cvtepu8_epi32(_mm_srli_si128(low, 8)));
    _mm256_storeu_si256(o + 2, _mm256_cvtepu8_epi32(high));
    _mm256_storeu_si256(o + 3, _mm256_cvtepu8_epi32(_mm_srli_si128(high, 8)));
}

// 32 bytes from 0x01 to 0x7F.
bool take_ascii(__m256i bytes, const unsigned char*& p, uint32_t*& out) {
    const __m256i zero = _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256());
    if ((_mm256_movemask_epi8(bytes) | _mm256_movemask_epi8(zero)) != 0) return false;
    widen_ascii(bytes, out);
    p += 32;
    out += 32;
    return true;
}

constexpr uint32_t kBlock = 32;
// The last group of a block reads 16 bytes from its eight positions on.
constexpr std::ptrdiff_t kBlockReach = std::ptrdiff_t(kBlock) + 8;

uint32_t mask_of(__m256i lanes) { return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)); }

// Bit 7 - n of each byte, for n from 2 to 4: shifting the 16-bit lanes
// left by n moves it to the top of its own byte, and what crosses from
// the low byte lands below it.
template <int n>
uint32_t bit_below_top(__m256i bytes) {
    return mask_of(_mm256_slli_epi16(bytes, n));
}

// The classes from the leading one bits of each byte: 11 for a lead, 111
// for a long lead, and so on.
Utf8BlockClasses classify(__m256i bytes, uint32_t carried) {
    const uint32_t top_bits = mask_of(bytes);
    const uint32_t leads = top_bits & mask_of(_mm256_add_epi8(bytes, bytes));
    const uint32_t long_leads = leads & bit_below_top<2>(bytes);
    const uint32_t four_byte_leads = long_leads & bit_below_top<3>(bytes);
    return classes_of<kBlock>(top_bits, leads, long_leads, four_byte_leads,
                              four_byte_leads & bit_below_top<4>(bytes),
                              mask_of(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())), carried);
}

uint32_t below(uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1; }

// The constants of the block decoding that the compiler would otherwise
// build again for every block: made once for all the blocks of a text.
struct DecodeConstants {
    // values_at: the low nibble of a lane's first byte, the top bit of the
    // others (an index that selects zero), and the payload of a
    // continuation byte in each of the others.
    __m256i low_nibble = held_in_register(_mm256_set1_epi32(0x0F));
    __m256i other_bytes = held_in_register(_mm256_set1_epi32(int(0x80808000)));
    __m256i continuation_bits = held_in_register(_mm256_set1_epi32(0x3F3F3F00));
    // decode_short_half: the marks that a two-byte sequence's shifted lead
    // adds (kTwoByteShiftedMarks), and the largest ASCII byte.
    __m256i pair_marks = held_in_register(_mm256_set1_epi16(kTwoByteShiftedMarks));
    __m256i ascii_top = held_in_register(_mm256_set1_epi16(0x7F));
    // take_short_blocks: one less for every byte, and kBreakingLessOne.
    __m256i all_ones = held_in_register(_mm256_set1_epi8(-1));
    __m256i breaking_less_one =
        held_in_register(_mm256_set1_epi8(static_cast<char>(kBreakingLessOne)));
};

// For each set of lead positions among eight lanes, the lanes' indices in
// the order that packs them together, three bits each.
struct LanePackTable {
    uint32_t rows[256]{};
    constexpr LanePackTable() {
        for (uint32_t mask = 0; mask < 256; ++mask) {
            uint32_t k = 0;
            for (uint32_t i = 0; i < 8; ++i) {
                if (((mask >> i) & 1) != 0) rows[mask] |= i << (4 * k++);
            }
        }
    }
};
constexpr LanePackTable kLanePack;

// Writes the lanes of `values` marked in `leads` (eight bits) to out, in
// order; eight slots are written, and only the leads' count of them kept.
[[gnu::always_inline]] inline uint32_t* store_packed_lanes(__m256i values, uint32_t leads,
                                                           uint32_t* out) {
    const __m256i order =
        _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(kLanePack.rows[leads])),
                          _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permutevar8x32_epi32(values, order));
    return out + __builtin_popcount(leads);
}

// The code point of a sequence starting at each of the eight bytes at p,
// lane k for byte k, from that byte and the three after it: a lead less
// its length marks (a continuation byte counts as a four-byte lead, a lane
// nobody keeps), then the low six bits of each byte after it, as many as
// the lead asks for. The 16 bytes at p are readable.
[[gnu::always_inline]] inline __m256i values_at(const unsigned char* p, const DecodeConstants& k) {
    const __m256i bytes =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i sequences = _mm256_shuffle_epi8(
        bytes, _mm256_setr_epi8(0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 4, 5, 6, 7, 5, 6, 7,
                                8, 6, 7, 8, 9, 7, 8, 9, 10));
    // Each lane's lead's high nibble as the index of its first byte; the
    // other bytes' indices have their top bit, which selects zero.
    const __m256i lead_nibble = _mm256_or_si256(
        _mm256_and_si256(_mm256_srli_epi32(sequences, 4), k.low_nibble), k.other_bytes);
    const __m256i lead_bits = _mm256_setr_epi8(
        0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 7, 7, 7, 7, 0x1F, 0x1F, 0x0F, 7, 0x7F, 0x7F,
        0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 7, 7, 7, 7, 0x1F, 0x1F, 0x0F, 7);
    const __m256i kept =
        _mm256_or_si256(_mm256_shuffle_epi8(lead_bits, lead_nibble), k.continuation_bits);
    const __m256i payload = _mm256_and_si256(sequences, kept);
    const __m256i pairs = _mm256_maddubs_epi16(payload, _mm256_set1_epi16(0x0140));
    const __m256i whole = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    // Shifted right past the bytes the lead does not ask for: 18 for
    // ASCII, 12, 6 and 0 for two-, three- and four-byte sequences.
    const __m256i shifts =
        _mm256_setr_epi8(18, 18, 18, 18, 18, 18, 18, 18, 0, 0, 0, 0, 12, 12, 6, 0, 18, 18, 18, 18,
                         18, 18, 18, 18, 0, 0, 0, 0, 12, 12, 6, 0);
    return _mm256_srlv_epi32(whole, _mm256_shuffle_epi8(shifts, lead_nibble));
}

// Decodes the sequences whose leads are the set bits of `leads`, all inside
// the block at p (a sequence begun there may end in the next block's first
// bytes), writing their slots in order. kBlockReach bytes from p on are
// readable. Writes stay inside the room of the block's 32 bytes: group g
// writes eight slots from at most 8g slots past the block's first one.
// Every group is worked out, those without a lead too: on mixed text a
// test for them, or for the leads running out, is mispredicted often
// enough to cost more than the group's work. So up to eight slots past
// the end returned are written, within kMostSlotsPastEnd.
[[gnu::always_inline]] inline uint32_t* decode_leads(const unsigned char* p, uint32_t leads,
                                                     uint32_t* out, const DecodeConstants& k) {
    // Unrolled at -O2 as well, as -O3 does: as a loop, mixed text decoded
    // 8 to 10 % slower.
#pragma GCC unroll 4
    for (int group = 0; group < 4; ++group, leads >>= 8, p += 8) {
        out = store_packed_lanes(values_at(p, k), leads & 0xFF, out);
    }
    return out;
}

// For each set of lead positions among eight 16-bit lanes, the byte indices
// that pack those lanes together (0x80: a zero lane).
struct ShortPackTable {
    unsigned char rows[256][16]{};
    constexpr ShortPackTable() {
        for (unsigned mask = 0; mask < 256; ++mask) {
            unsigned k = 0;
            for (unsigned i = 0; i < 8; ++i) {
                if (((mask >> i) & 1) == 0) continue;
                rows[mask][2 * k] = static_cast<unsigned char>(2 * i);
                rows[mask][2 * k + 1] = static_cast<unsigned char>(2 * i + 1);
                ++k;
            }
            for (unsigned j = 2 * k; j < 16; ++j) rows[mask][j] = 0x80;
        }
    }
};
constexpr ShortPackTable kShortPack;

// As decode_leads, for leads of ASCII and two-byte sequences only, among
// the sixteen positions at p (`leads`, sixteen bits): each position's value
// is worked out in a 16-bit lane, from its byte and the one after it, and
// the leads' lanes of each eight positions are packed together.
[[gnu::always_inline]] inline uint32_t* decode_short_half(const unsigned char* p, uint32_t leads,
                                                          uint32_t* out, const DecodeConstants& k) {
    const __m256i lead = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i next =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)));
    const __m256i pair =
        _mm256_sub_epi16(_mm256_add_epi16(_mm256_slli_epi16(lead, 6), next), k.pair_marks);
    const __m256i two_byte = _mm256_cmpgt_epi16(lead, k.ascii_top);
    const __m256i values = _mm256_blendv_epi8(lead, pair, two_byte);
    const unsigned low = leads & 0xFF;
    const unsigned high = leads >> 8;
    const __m256i order =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(kShortPack.rows[high]),
                            reinterpret_cast<const __m128i*>(kShortPack.rows[low]));
    const __m256i packed = _mm256_shuffle_epi8(values, order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_cvtepu16_epi32(_mm256_castsi256_si128(packed)));
    out += __builtin_popcount(low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_cvtepu16_epi32(_mm256_extracti128_si256(packed, 1)));
    return out + __builtin_popcount(high);
}

// The same for the leads among the block's 32 positions, each half that
// holds one at a time.
[[gnu::always_inline]] inline uint32_t* decode_short_leads(const unsigned char* p, uint32_t leads,
                                                           uint32_t* out,
                                                           const DecodeConstants& k) {
    if ((leads & 0xFFFF) != 0) out = decode_short_half(p, leads & 0xFFFF, out, k);
    if ((leads >> 16) != 0) out = decode_short_half(p + 16, leads >> 16, out, k);
    return out;
}

// Decodes the sequences whose leads lie in `part` of the block at p, the
// quicker way when none of them is longer than two bytes.
[[gnu::always_inline]] inline uint32_t* decode_part(const unsigned char* p,
                                                    const Utf8BlockClasses& classes, uint32_t part,
                                                    uint32_t* out, const DecodeConstants& k) {
    const auto leads = static_cast<uint32_t>(~classes.continuation & part);
    if ((classes.long_leads & part) == 0) return decode_short_leads(p, leads, out, k);
    return decode_leads(p, leads, out, k);
}

// Decodes the blocks from p on while each is whole text of ASCII and
// two-byte sequences only (whole_short_block), the classes of the longer
// sequences left out. Plain ASCII blocks among them, as in accented text,
// are widened here too: leaving the loop for them would cost the next
// block its classes. Inlined: a call would leave the block loop's
// constants in memory on every other path too.
[[gnu::always_inline]] inline BlockLoopState<uint32_t> take_short_blocks(const unsigned char* p,
                                                                         const unsigned char* last,
                                                                         uint32_t carried,
                                                                         bool in_run,
                                                                         uint32_t* out) {
    const DecodeConstants k;
    while (last - p >= kBlockReach) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const uint32_t top_bits = mask_of(bytes);
        const uint32_t second_bits = mask_of(_mm256_add_epi8(bytes, bytes));
        const uint32_t leads = top_bits & second_bits;
        const __m256i less_one = _mm256_add_epi8(bytes, k.all_ones);
        const ShortBlockMasks<uint32_t> m = {
            leads, top_bits & ~second_bits,
            mask_of(_mm256_cmpeq_epi8(_mm256_max_epu8(less_one, k.breaking_less_one), less_one))};
        // Tested without a branch, as two-byte text ends a block inside a
        // sequence about every other time, which a branch would mispredict.
        const uint32_t next_continuation = (p[kBlock] & 0xC0) == 0x80 ? 1 : 0;
        if (!whole_short_block(m, carried, next_continuation)) break;
        if ((leads | carried) == 0) {
            widen_ascii(bytes, out);
            out += kBlock;
        } else {
            // Every half of such a block holds a lead: a continuation byte
            // follows one, so at most every other byte is one.
            const uint32_t leads_here = ~m.continuation;
            out = decode_short_half(p, leads_here & 0xFFFF, out, k);
            out = decode_short_half(p + 16, leads_here >> 16, out, k);
        }
        p += kBlock;
        carried = lead_in_last_byte(m);
        in_run = without_ascii<kBlock>(m.continuation, m.leads);
    }
    return {p, out, carried, in_run};
}

// The scalar steps from p, on copies of p and out: the steps take their
// addresses, which would otherwise keep the block loop's own p and out in
// memory, a store and a load on every block's path.
bool scalar_steps(const unsigned char*& p, const unsigned char* until, uint32_t*& out) {
    const unsigned char* step_p = p;
    uint32_t* step_out = out;
    const bool more = decode_utf8_steps_128(step_p, until, step_out);
    p = step_p;
    out = step_out;
    return more;
}

// Blocks follow one another 32 bytes apart as long as each is whole text,
// so that finding where the next one starts waits for no decoding; the
// sequence begun at a block's end is decoded with it, its bytes in the next
// block carried over as already checked. A block that is not whole text
// gives its provable prefix, or, when it has none, goes to the scalar steps,
// and the blocks start again from there.
uint32_t* decode_blocks(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    const unsigned char* p = first;
    uint32_t carried = 0;
    bool in_run = true;
    const DecodeConstants k;
    while (last - p >= kBlockReach) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (take_ascii(bytes, p, out)) continue;
        if (in_run && carried == 0 && utf8_runs_256::take_run(bytes, p, last - kBlockReach, out))
            continue;
        const Utf8BlockClasses classes = classify(bytes, carried);
        in_run = without_ascii<kBlock>(classes);
        const uint32_t next_continuation =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)),
                                      _mm_set1_epi8(-64))) >>
                                  8) &
            7;
        if (whole_text(classes, next_continuation)) {
            out = decode_part(p, classes, ~0u, out, k);
            p += kBlock;
            carried = static_cast<uint32_t>(classes.past_block);
            if (classes.long_leads == 0) {
                const BlockLoopState<uint32_t> end =
                    take_short_blocks(p, last, carried, in_run, out);
                p = end.p;
                out = end.out;
                carried = end.carried;
                in_run = end.in_run;
            }
            continue;
        }
        carried = 0;
        const uint32_t prefix = provable_prefix<kBlock>(classes);
        if (prefix != 0) {
            out = decode_part(p, classes, below(prefix), out, k);
            p += prefix;
            continue;
        }
        // The scalar steps take at least one sequence, and those after it
        // up to a block ahead, reading no more than 16 bytes from each.
        const unsigned char* until =
            last - p > std::ptrdiff_t(kBlock) + 15 ? p + kBlock : last - 15;
        if (!scalar_steps(p, until, out)) return out;
    }
    // The bytes carried over belong to a sequence already decoded.
    p += __builtin_popcount(carried);
    return decode_utf8_128(p, last, out);
}

}  // namespace

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    return with_upper_halves_cleared(decode_blocks(first, last, out));
}

}  // namespace avx2
}  // namespace ustring_codec
