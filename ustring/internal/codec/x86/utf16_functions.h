// The UTF-16 codec functions that every x86 level defines alike, included
// in each level's namespace after its own parts, which it names: ZeroScan
// (utf16_zero_scan.h), decode_in_byte_order and encode_in_byte_order,
// each a template on whether the units are big-endian, and leave(result),
// what each function returns through (with_upper_halves_cleared for the
// levels that use 256- or 512-bit registers). utf16_length is the level's
// own. Hence no include guard.

uint32_t count_utf16_units(const char16_t* units, uint32_t limit) {
    return leave(count_units_by_blocks<ZeroScan>(units, limit));
}

uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out) {
    return leave(big_endian ? decode_in_byte_order<true>(first, last, last_is_zero_unit, out)
                            : decode_in_byte_order<false>(first, last, last_is_zero_unit, out));
}

// Big-endian units, rare in practice, are counted first and then decoded,
// which spares each level a whole further form of its decoder. (A text's
// units are fewer than UINT32_MAX, the count's "no limit".)
uint32_t* decode_utf16_to_zero(const char16_t* first, const char16_t* last, bool big_endian,
                               const char16_t** stop, uint32_t* out) {
    if (!big_endian) return leave(decode_in_byte_order<false, true>(first, last, false, out, stop));
    const char16_t* zero =
        first + count_units_by_blocks<ZeroScan>(first, static_cast<uint32_t>(last - first));
    *stop = zero;
    return leave(decode_in_byte_order<true>(first, zero, zero != last, out));
}

char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian,
                       char16_t* out) {
    return leave(big_endian ? encode_in_byte_order<true>(first, last, out)
                            : encode_in_byte_order<false>(first, last, out));
}
