#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "errors/KoException.h"

// A changeable text held as 32-bit code points.
//
// The text lives in an owned heap buffer with spare capacity. It is filled
// from UTF-8 or UTF-16 and handed to the system as zero-terminated UTF-16
// through wide_c_str(), which is computed once and cached until the text
// changes. No operation checks Unicode validity: any 32-bit value is stored
// and carried as it is.
//
// Storage rules (n input bytes or units, L length, k other length):
//   fill constructor (n copies)     capacity n + 16
//   copy constructor                the source's capacity, every slot copied
//   assign_utf8 / assign_utf16      reused if n + 16 <= capacity, else n + 32
//   resize(n)                       reused if n <= capacity, else n + 16
//   append (k >= 1)                 reused if L + k < capacity,
//                                   else L + L/4 + 2k + 32
//   assign / operator=              reused if k + 16 <= capacity, else k + 32
//   mid / left / slice (c results)  32 if c <= 32, else c + 16
//   with_room(c)                    the same
// Every buffer is zero-filled when it is allocated, and a capacity that
// cannot be represented in 32 bits raises std::bad_alloc before anything
// changes.
//
// Decoding choices at the end of the input:
//   UTF-8: only the first n bytes are read (n the byte count, or the bytes
//   before the first zero when the count is 0); the terminating zero itself
//   is never read. A sequence whose lead byte lies before n but which needs
//   a byte at or past n stores U+003F '?' and ends the decoding.
//   UTF-16 with a byte count: only the first byte_count / 2 units are read.
//   A high surrogate whose partner would lie past them is stored unchanged.
//
// Indexes and positions are signed (a negative one counts from the end,
// once); counts are unsigned.
class ustring {
    struct ModuleName {
        static constexpr const char* name = "ustring";
    };

public:
    // What every ustring operation throws on misuse: only at() and ref_at()
    // do, with the detail text "Index out of bounds". Storage exhaustion
    // and sizes that do not fit 32 bits come as std::bad_alloc instead.
    using Exception = KoModuleException<ModuleName>;

    // A plain function that maps one code point before find() compares it;
    // find(needle, 0, fold) with a fold of A-Z to a-z searches without case.
    using CodePointMap = uint32_t (*)(uint32_t);

    // "Not found" from find(), and "to the end" as a count or bound of
    // mid() and slice(): s.mid(4, ustring::npos) is everything from 4 on.
    // The largest signed 32-bit value, not -1.
    static constexpr int32_t npos = 0x7FFFFFFF;

    // Encoding codes for UTF-16 byte order, for assign_utf16() and
    // to_utf16(). UTF16 is the host order (little-endian on our targets);
    // the system's wide text is to_utf16(&n, ustring::UTF16, false).
    static constexpr int32_t UTF16 = 16;
    static constexpr int32_t UTF16_LE = 17;
    static constexpr int32_t UTF16_BE = 18;

    // The map that leaves a code point as it is: find()'s default, for an
    // exact search. Throws nothing.
    static uint32_t identity_map(uint32_t code_point) noexcept;

    // The empty string. It holds no buffer yet (capacity 0, data() null)
    // and takes one on its first change, so making it throws nothing:
    // ustring s; and std::vector<ustring>(3) hold empty strings.
    ustring() noexcept = default;

    // Takes over `other`'s buffer and caches, leaving `other` the empty
    // string of the default constructor, ready for any use. Throws nothing.
    ustring(ustring&& other) noexcept;

    // `count` copies of one code point, capacity count + 16: ustring('x', 3)
    // is "xxx", and ustring(c, 1) makes a one-letter string to test with
    // is_alpha(). Throws std::bad_alloc.
    ustring(uint32_t code_point, uint32_t count);

    // A copy with the same capacity and every slot, spare ones included; the
    // source's cached UTF-16 is not shared, so each copy may hand its own
    // to the system. Throws std::bad_alloc.
    ustring(const ustring& other);

    // Zero-terminated UTF-8, decoded by assign_utf8(); null gives the empty
    // string, as "" does: ustring("params.dat"). Throws std::bad_alloc.
    ustring(const char* utf8);

    // Zero-terminated UTF-16, as the system hands out: byte order from a
    // leading mark, little-endian without one, the mark dropped; null gives
    // the empty string, as u"" does. Throws std::bad_alloc.
    ustring(const char16_t* utf16);

    // Exactly the bytes of `utf8`, decoded by the rules of assign_utf8()
    // (a leading mark skipped, '?' for a byte that starts no sequence or a
    // sequence cut short by the end), except that a zero byte is text here:
    // it gives U+0000 and decoding goes on after it. Reads nothing past the
    // view. Capacity n + 32. Throws std::bad_alloc, also for a view longer
    // than 32 bits can count.
    explicit ustring(std::string_view utf8);

    // Exactly the units of `utf16`, decoded by the rules of assign_utf16()
    // with encoding 0 (byte order from a leading mark), except that a zero
    // unit is text here: it gives U+0000 and decoding goes on after it. A
    // high surrogate takes the next unit of the view as its partner
    // whatever it is, and at the end of the view is stored unchanged.
    // Capacity n + 32. Throws std::bad_alloc, also for a view longer than
    // 32 bits can count.
    explicit ustring(std::u16string_view utf16);

    // Where wchar_t is a UTF-16 unit (Windows), the system's wide text goes
    // in directly: ustring(folder) after SHGetFolderPathW. Elsewhere this
    // constructor does not exist. Throws std::bad_alloc.
    template <typename Wide, typename = std::enable_if_t<std::is_same_v<Wide, wchar_t> &&
                                                         sizeof(Wide) == sizeof(char16_t)>>
    ustring(const Wide* utf16) : ustring(reinterpret_cast<const char16_t*>(utf16)) {}

    // Frees the code points and both caches; a pointer from wide_c_str()
    // dies with the string.
    ~ustring();

    // The copy assignment, assign(): lets containers of strings move their
    // elements. Throws std::bad_alloc, leaving the string as it was.
    ustring& operator=(const ustring& other) { return assign(other); }

    // Takes over `other`'s buffer and caches, releasing this string's own;
    // `other` is left the empty string of the default constructor.
    // Assigning a string to itself changes nothing. Throws nothing.
    ustring& operator=(ustring&& other) noexcept;

    // The number of code points. Throws nothing.
    uint32_t length() const noexcept { return length_; }

    // The same as length(), for the standard algorithms and containers.
    // Throws nothing.
    std::size_t size() const noexcept { return length_; }

    // True for a text of no code points. Throws nothing.
    bool empty() const noexcept { return length_ == 0; }

    // The number of slots of the buffer; the text fits in it without a new
    // allocation while length() stays below it. Throws nothing.
    uint32_t capacity() const noexcept { return capacity_; }

    // The code points as a read-only array of length() values, valid until
    // the string next changes: the path code scans a text through it
    // without a call per character. Throws nothing.
    const uint32_t* data() const noexcept { return buffer_; }

    // The code points from first to last, for range-for and the standard
    // algorithms: for (uint32_t c : s). Valid until the string next
    // changes. Throws nothing.
    const uint32_t* begin() const noexcept { return buffer_; }
    const uint32_t* end() const noexcept { return buffer_ + length_; }

    // The code points as a view, valid until the string next changes.
    // Throws nothing.
    std::u32string_view view() const noexcept {
        return {reinterpret_cast<const char32_t*>(buffer_), length_};
    }

    // The text as UTF-8: each code point as encode_utf8() writes it, so
    // that ustring(std::string_view) gives the same code points back for
    // every value up to 0x1FFFFF, lone surrogates (three bytes each) and
    // U+0000 (a zero byte) included; a larger value, which no decoder
    // gives, becomes '?'. Throws std::bad_alloc.
    std::string to_utf8() const;

    // Sets the length to `new_length`. With zero_fill every slot becomes 0;
    // without it a shorter length cuts the text and a longer one takes in
    // spare slots as they are (s.resize(s.capacity(), false) shows them
    // all). Beyond the capacity the buffer is replaced by a zeroed one of
    // new_length + 16 slots, the old text not carried over. Releases the
    // cached UTF-16. Throws std::bad_alloc, leaving the string as it was.
    void resize(uint32_t new_length, bool zero_fill);

    // Replaces the text by the first `byte_count` bytes of UTF-8, or the
    // bytes before the first zero when byte_count is 0; a leading
    // byte-order mark is skipped. Never fails on bad input: a byte that
    // starts no sequence gives '?', a zero lead byte ends the text, and a
    // sequence cut short by the end gives '?'. The buffer is reused while it
    // has 16 slots to spare, so decoding many names into one string
    // allocates once. Throws std::bad_alloc, leaving the string as it was.
    void assign_utf8(const char* text, uint32_t byte_count);

    // What assign_utf8_strict() does with input that is not well-formed.
    enum class OnMalformed {
        kRefuse,   // leave the string as it was
        kReplace,  // decode it, each maximal ill-formed subpart as U+FFFD
    };

    // The outcome of assign_utf8_strict().
    struct Utf8Check {
        bool well_formed;          // the whole input is well-formed UTF-8
        std::size_t error_offset;  // where the first ill-formed sequence
                                   // starts; the input's size when none does
    };

    // Replaces the text by `utf8` when it is well-formed Unicode: no
    // overlong form (C0 AF is not '/'), no surrogate, nothing above
    // U+10FFFF, no sequence cut short by the end of the input. A zero byte
    // is U+0000 and a mark is U+FEFF, both text. Input that is not
    // well-formed changes nothing (kRefuse), or is decoded with U+FFFD for
    // each maximal ill-formed subpart, as the Unicode Standard recommends
    // (kReplace). Either way the answer tells whether the input was
    // well-formed and the byte offset of its first error. Reads nothing
    // past the view. The buffer rule is assign_utf8()'s. Throws
    // std::bad_alloc, leaving the string as it was, also for a view longer
    // than 32 bits can count.
    Utf8Check assign_utf8_strict(std::string_view utf8,
                                 OnMalformed on_malformed = OnMalformed::kRefuse);

    // Replaces the text by UTF-16 units: the first byte_count / 2 units, or
    // those before the first zero unit when byte_count is 0; a leading mark
    // picks the byte order and is skipped, and UTF16_LE or UTF16_BE
    // overrides it (to read big-endian text that has no mark). A high
    // surrogate takes the next unit as its partner whatever it is. Returns
    // the new length. Throws std::bad_alloc, leaving the string as it was.
    uint32_t assign_utf16(const char16_t* units, uint32_t byte_count, int32_t encoding);

    // The text as a new zero-terminated UTF-16 array that the caller owns
    // and releases with delete[]: little-endian for UTF16 and UTF16_LE,
    // big-endian for any other code, with a leading mark when asked (a file
    // to be read by another program). *byte_count receives the bytes
    // written, mark included, terminator not. Throws std::bad_alloc.
    char16_t* to_utf16(uint32_t* byte_count, int32_t encoding, bool byte_order_mark) const;

    // The text as zero-terminated UTF-16 in host order, computed once and
    // kept until the text changes, so that a path handed to several system
    // calls is converted once. The string owns it. Throws std::bad_alloc.
    const char16_t* wide_c_str();

    // The code point at `index`; a negative index counts from the end once,
    // so at(-1) is the last one. Throws Exception "Index out of bounds"
    // outside -length() to length() - 1.
    uint32_t at(int32_t index) const;

    // A writable reference to the slot at `index` (as for at()), valid until
    // the buffer next moves. Releases the cached UTF-16 when handed out, not
    // when written. Throws Exception "Index out of bounds", changing nothing.
    uint32_t& ref_at(int32_t index);

    // Exact equality of the code points: no normalisation, no case folding,
    // so "\xC3\xA9" differs from "e\xCC\x81". Throws nothing.
    bool operator==(const ustring& other) const noexcept;
    bool operator!=(const ustring& other) const noexcept { return !(*this == other); }

    // Equality with zero-terminated UTF-8 on either side, decoded as the
    // const char* constructor decodes it. Throws std::bad_alloc.
    friend bool operator==(const char* utf8, const ustring& text) { return text == ustring(utf8); }
    friend bool operator!=(const char* utf8, const ustring& text) { return !(utf8 == text); }

    // Order by code points, first to last, a prefix before the longer text:
    // what std::set, std::map and std::sort need. No locale, no case
    // folding. Throws nothing.
    friend bool operator<(const ustring& a, const ustring& b) noexcept { return a.compare(b) < 0; }
    friend bool operator>(const ustring& a, const ustring& b) noexcept { return b < a; }
    friend bool operator<=(const ustring& a, const ustring& b) noexcept { return !(b < a); }
    friend bool operator>=(const ustring& a, const ustring& b) noexcept { return !(a < b); }

    // Negative, zero or positive as this text orders before, with or after
    // `other` (see operator<). Throws nothing.
    int compare(const ustring& other) const noexcept;

    // True when every code point is a letter of the Latin blocks below
    // U+0250 (A-Z, a-z, the Latin-1 and Latin Extended letters); an empty
    // string passes. The drive test of "C:" asks is_alpha() of "C".
    // Throws nothing.
    bool is_alpha() const noexcept;

    // The first position from `start` (negative counts from the end once)
    // where `needle` matches, comparing code points through `map`; npos when
    // there is none, when start is outside the text, or on an empty text.
    // An empty needle matches at start. Throws nothing.
    int32_t find(const ustring& needle, int32_t start = 0,
                 CodePointMap map = identity_map) const noexcept;

    // True when the text begins with `prefix` (find(prefix) == 0): "C:/x"
    // starts with "C:". An empty text starts with nothing, not even "".
    // Throws nothing.
    bool starts_with(const ustring& prefix) const noexcept;

    // `count` code points from `start` (negative counts from the end once),
    // clipped to the text: mid(4, npos) of "abcdef" is "ef", and a start
    // outside the text gives "". The result has capacity 32, or count + 16
    // when longer, and no cache. Throws std::bad_alloc.
    ustring mid(int32_t start, uint32_t count) const;

    // The first `count` code points, or the whole text: left(2) of a path
    // is its drive "C:". Throws std::bad_alloc.
    ustring left(uint32_t count) const;

    // The code points between two bounds, each counted from the end when
    // negative and clipped to the text, in either order: slice(0, -1) drops
    // the last code point. Throws std::bad_alloc.
    ustring slice(int32_t first, int32_t second) const;

    // Appends another string, itself included (s.append(s) doubles s).
    // Grows to L + L/4 + 2k + 32 slots when the text would reach the
    // capacity, so a run of appends seldom allocates. Appending "" changes
    // nothing, the cache included. Throws std::bad_alloc, leaving the
    // string as it was.
    ustring& append(const ustring& other);

    // The same as append().
    ustring& operator+=(const ustring& other) { return append(other); }

    // Appends one code point, growing as append() does: a separator after a
    // path's last name. Throws std::bad_alloc, leaving the string as it was.
    ustring& push_back(uint32_t code_point);

    // Makes the text a copy of `other`'s, reusing the buffer while it has 16
    // slots to spare; assigning a string to itself changes nothing. Throws
    // std::bad_alloc, leaving the string as it was.
    ustring& assign(const ustring& other);

    // Keeps the first `count` code points, as assign(left(count)) would:
    // cutting a trailing separator off a path. The capacity never shrinks.
    // Throws std::bad_alloc, leaving the string as it was.
    ustring& truncate(uint32_t count);

    // An empty string with room for `count` code points, made to be filled
    // by a Writer: the capacity is that of a substring of `count` code
    // points (32, or count + 16 when longer), the one rule for every string
    // built this way. Throws std::bad_alloc, also when count + 16 does not
    // fit 32 bits.
    static ustring with_room(uint64_t count);

    // Writes code points after a string's text, straight into its spare
    // slots; see below.
    class Writer;

    // Writes the UTF-8 bytes of one code point to `out`, which has room for
    // four, and returns how many it wrote: the POSIX file layer spells a
    // path this way. Values up to 0x1FFFFF (surrogate values included) get
    // the sequence that assign_utf8() reads back; larger ones have none and
    // are written as '?'. Throws nothing.
    static uint32_t encode_utf8(uint32_t code_point, char* out) noexcept;

private:
    struct Capacity {
        uint32_t slots;
    };
    explicit ustring(Capacity capacity);  // the empty string with this capacity

    void release_caches() noexcept;
    void replace_buffer(uint32_t new_capacity);
    template <typename Unit, typename DecodeRun>
    void assign_runs(const Unit* first, std::size_t count, DecodeRun decode_run,
                     bool may_hold_zero);
    uint32_t resolve_index(int32_t index) const;
    uint32_t* grow_for_append(uint32_t extra);
    void finish_decoding(uint32_t* end) noexcept;
    struct ByteOrder {
        bool big_endian;
        uint32_t skipped;
    };
    static ByteOrder byte_order_of(const char16_t* units, uint32_t count,
                                   int32_t encoding) noexcept;
    uint32_t stale_end() const noexcept;

    // An 8-bit form of the text, released with the wide one whenever the
    // text changes; this library keeps the place for it but never fills it.
    char* narrow_cache_ = nullptr;
    char16_t* wide_cache_ = nullptr;
    uint32_t* buffer_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
    // Every slot from the larger of the length and this index on reads
    // zero, so a decoder zeroes only what an earlier text may have left
    // behind, not the whole spare room.
    uint32_t dirty_end_ = 0;
};

// Writes code points after the text of a string, straight into its spare
// slots, with no capacity test per code point: a path operation that knows
// the most its result can hold makes ustring::with_room(most), writes its
// result through a Writer and calls finish(). Making the writer releases the
// string's cached UTF-16; nothing else may touch the string until finish().
class ustring::Writer {
public:
    explicit Writer(ustring& text);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Writes one code point, or `count` of them. Throws std::length_error
    // past the spare slots the string had: a caller that sized its string
    // too small.
    void put(uint32_t code_point) {
        if (next_ == end_) overflow();
        *next_++ = code_point;
    }
    void put(const uint32_t* code_points, uint32_t count) {
        if (count > static_cast<size_t>(end_ - next_)) overflow();
        next_ = std::copy_n(code_points, count, next_);
    }

    // How many code points were written, and where: the separator rewrite
    // looks back at its last few.
    uint32_t length() const { return static_cast<uint32_t>(next_ - first_); }
    const uint32_t* written() const { return first_; }

    // Makes the written code points part of the text. Throws nothing.
    void finish() noexcept;

private:
    [[noreturn]] static void overflow();

    // Pointers rather than counts: a code point written through next_
    // cannot change them, so they stay in registers while writing.
    ustring& text_;
    uint32_t* first_;
    uint32_t* next_;
    uint32_t* end_;
};

// The hash of the code points, consistent with operator==: for
// std::unordered_set<ustring> and std::unordered_map. Throws nothing.
namespace std {
template <>
struct hash<ustring> {
    std::size_t operator()(const ustring& text) const noexcept;
};
}  // namespace std
