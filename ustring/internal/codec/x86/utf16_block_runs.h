// The block loop of the AVX2 and AVX-512 UTF-16 decoders, included in each
// level's namespace after its own parts, which it names:
//   widen_plain_blocks<kBigEndian, kStopAtZero>(p, last, out), which widens
//     the plain blocks from p on and returns where the first other block
//     begins;
//   decode_mixed_blocks<kBigEndian, kStopAtZero>(p, last, last_is_zero_unit,
//     out, taken), which decodes the blocks from p on up to the first plain
//     one (none of its units taken), the block that holds the text's zero
//     unit, or the last units, and returns where that one begins; `taken`
//     (0 or 1) says whether the unit at p is the partner of the pair before
//     it, on entry and on return.
// The blocks with surrogates advance one unit less than a block, whatever
// they hold: the last lane is read only as the partner of a pair in the lane
// before it, and then the next block starts with that partner taken. The
// next address thus never waits for a block's masks; only the carry does.
// Each level's file is compiled with its own target options, so each gets a
// copy of its own. Hence no include guard.

// Plain blocks widened at once, then the blocks with surrogates up to the
// next plain one, and so on while a whole block of `block` units remains;
// returns where the last units begin, past the partner that the last block
// with surrogates took, if it took one. A decoding that stops at the text's
// zero unit moves `last` there.
template <bool kBigEndian, bool kStopAtZero>
[[gnu::always_inline]] inline const char16_t* decode_block_runs(const char16_t* p,
                                                                const char16_t*& last,
                                                                bool& last_is_zero_unit,
                                                                uint32_t*& out,
                                                                std::ptrdiff_t block) {
    uint32_t taken = 0;
    p = widen_plain_blocks<kBigEndian, kStopAtZero>(p, last, out);
    while (last - p >= block) {
        p = decode_mixed_blocks<kBigEndian, kStopAtZero>(p, last, last_is_zero_unit, out, taken);
        // Past the blocks, or at a plain one (then nothing is taken).
        p = widen_plain_blocks<kBigEndian, kStopAtZero>(p, last, out);
    }
    return p + taken;
}
