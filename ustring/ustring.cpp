#include "ustring/ustring.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "ustring/internal/alpha_tables.h"
#include "ustring/internal/codec/strict.h"
#include "ustring/internal/codec/codec.h"

namespace {

constexpr uint32_t kDecodeReuseHeadroom = 16;  // decoders reuse a buffer with this much room
constexpr uint32_t kDecodeHeadroom = 32;       // and allocate this much when they cannot
constexpr uint32_t kResizeHeadroom = 16;
constexpr uint32_t kAssignHeadroom = 32;
// The capacity of the empty string made from "": a decoding of no bytes.
constexpr uint32_t kEmptyCapacity = 0 + kDecodeHeadroom;

// The first zero unit in [first, last), or last. Bytes go through memchr,
// which the C library runs a vector at a time.
const unsigned char* find_zero(const unsigned char* first, const unsigned char* last) {
    const void* zero = first == last ? nullptr : std::memchr(first, 0, std::size_t(last - first));
    return zero != nullptr ? static_cast<const unsigned char*>(zero) : last;
}
const char16_t* find_zero(const char16_t* first, const char16_t* last) {
    return std::find(first, last, u'\0');
}

// Decodes one run of UTF-8, which holds no zero byte, by the lenient rules.
// A lambda rather than the function's address: a template that takes it
// calls the decoder directly, not through a pointer.
constexpr auto decode_utf8_run = [](const unsigned char* first, const unsigned char* last,
                                    uint32_t* out) {
    return ustring_codec::decode_utf8(first, last, out);
};

// a + b, or std::bad_alloc when the sum does not fit a 32-bit count.
uint32_t checked_add(uint64_t a, uint64_t b) {
    const uint64_t sum = a + b;
    if (sum > UINT32_MAX) throw std::bad_alloc();
    return static_cast<uint32_t>(sum);
}

// A buffer starts on a cache line, so that the decoders' whole-register
// stores of a block of code points never straddle two lines.
constexpr std::align_val_t kSlotAlignment{64};

// Every buffer starts zero-filled, so no slot is ever read indeterminate.
uint32_t* allocate_slots(uint32_t count) {
    void* bytes = ::operator new[](std::size_t(count) * sizeof(uint32_t), kSlotAlignment);
    return static_cast<uint32_t*>(std::memset(bytes, 0, std::size_t(count) * sizeof(uint32_t)));
}

void free_slots(uint32_t* slots) noexcept { ::operator delete[](slots, kSlotAlignment); }

void zero_slots(uint32_t* first, uint32_t* last) { std::fill(first, last, 0u); }

// The capacity of a string built for `count` code points (mid, left, slice
// and every Writer on with_room): the empty string's capacity, grown as a
// resize grows it when the count does not fit.
uint32_t built_capacity(uint64_t count) {
    if (count > UINT32_MAX) throw std::bad_alloc();
    return count <= kEmptyCapacity ? kEmptyCapacity : checked_add(count, kResizeHeadroom);
}

}  // namespace

uint32_t ustring::identity_map(uint32_t code_point) noexcept { return code_point; }

ustring::ustring(uint32_t code_point, uint32_t count) {
    capacity_ = checked_add(count, kResizeHeadroom);
    buffer_ = allocate_slots(capacity_);
    std::fill_n(buffer_, count, code_point);
    length_ = count;
}

ustring::ustring(const ustring& other)
    : length_(other.length_), capacity_(other.capacity_), dirty_end_(other.dirty_end_) {
    buffer_ = allocate_slots(capacity_);
    std::copy_n(other.buffer_, capacity_, buffer_);
}

ustring::ustring(const char* utf8) { assign_utf8(utf8 ? utf8 : "", 0); }

ustring::ustring(const char16_t* utf16) { assign_utf16(utf16 ? utf16 : u"", 0, 0); }

ustring::ustring(ustring&& other) noexcept
    : narrow_cache_(std::exchange(other.narrow_cache_, nullptr)),
      wide_cache_(std::exchange(other.wide_cache_, nullptr)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      dirty_end_(std::exchange(other.dirty_end_, 0)) {}

ustring& ustring::operator=(ustring&& other) noexcept {
    if (&other != this) {
        ustring taken(std::move(other));
        std::swap(narrow_cache_, taken.narrow_cache_);
        std::swap(wide_cache_, taken.wide_cache_);
        std::swap(buffer_, taken.buffer_);
        std::swap(length_, taken.length_);
        std::swap(capacity_, taken.capacity_);
        std::swap(dirty_end_, taken.dirty_end_);
    }
    return *this;
}

// Decodes `count` units from `first` as runs between zero units:
// decode_run(first, last, out) decodes one run, which holds no zero unit,
// to `out` and returns the end of what it wrote; each zero unit gives
// U+0000. Without `may_hold_zero` the units are known to hold none, and
// are one run. Every unit yields at most one code point, so the buffer, reused
// as the decoders reuse it, has room; the slots after the text are zeroed.
// The string changes only once the buffer is ready. Inlined: for a
// path-sized text a call, with the registers it saves, costs a good part
// of the decoding.
template <typename Unit, typename DecodeRun>
[[gnu::always_inline]] inline void ustring::assign_runs(const Unit* first, std::size_t count,
                                                        DecodeRun decode_run, bool may_hold_zero) {
    if (count > UINT32_MAX) throw std::bad_alloc();
    const uint32_t grown_capacity = checked_add(count, kDecodeHeadroom);
    if (uint64_t(count) + kDecodeReuseHeadroom > capacity_) replace_buffer(grown_capacity);
    release_caches();
    const Unit* const last = first + count;
    uint32_t* out = buffer_;
    for (;;) {
        const Unit* zero = may_hold_zero ? find_zero(first, last) : last;
        out = decode_run(first, zero, out);
        if (zero == last) break;
        *out++ = 0;
        first = zero + 1;
    }
    finish_decoding(out);
}

// The end of the slots that may hold something other than zero.
inline uint32_t ustring::stale_end() const noexcept { return std::max(dirty_end_, length_); }

// Makes the decoded code points up to `end` the text: zeroes the slots
// after it that the decoder may have written or an earlier text left
// behind, and no others.
inline void ustring::finish_decoding(uint32_t* end) noexcept {
    const auto length = static_cast<uint32_t>(end - buffer_);
    const uint32_t written =
        std::min<uint64_t>(capacity_, uint64_t(length) + ustring_codec::kMostSlotsPastEnd);
    const uint32_t zero_end = std::max(stale_end(), written);
    if (zero_end - length == ustring_codec::kMostSlotsPastEnd) {
        // The usual case, a decoding into a buffer with room to spare: a
        // fixed size, which takes a store or two rather than a call.
        std::memset(end, 0, ustring_codec::kMostSlotsPastEnd * sizeof(uint32_t));
    } else {
        zero_slots(end, buffer_ + zero_end);
    }
    length_ = length;
    dirty_end_ = 0;
}

ustring::ustring(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const bool mark = utf8.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const std::size_t skipped = mark ? 3 : 0;
    assign_runs(bytes + skipped, utf8.size() - skipped, decode_utf8_run, true);
}

ustring::ustring(std::u16string_view utf16) {
    const char16_t* units = utf16.data();
    const bool mark = !utf16.empty() && (units[0] == 0xFEFF || units[0] == 0xFFFE);
    const bool big_endian = mark && units[0] == 0xFFFE;
    const std::size_t skipped = mark ? 1 : 0;
    // A zero unit after a high surrogate is text of its own, not a partner.
    assign_runs(
        units + skipped, utf16.size() - skipped,
        [big_endian](const char16_t* first, const char16_t* last, uint32_t* out) {
            return ustring_codec::decode_utf16(first, last, big_endian, false, out);
        },
        true);
}

ustring::~ustring() {
    release_caches();
    free_slots(buffer_);
}

inline void ustring::release_caches() noexcept {
    delete[] narrow_cache_;
    narrow_cache_ = nullptr;
    delete[] wide_cache_;
    wide_cache_ = nullptr;
}

// Swaps in a new zero-filled buffer; the old content is not carried over,
// so the string is empty until the caller sets its length.
void ustring::replace_buffer(uint32_t new_capacity) {
    uint32_t* fresh = allocate_slots(new_capacity);
    free_slots(buffer_);
    buffer_ = fresh;
    capacity_ = new_capacity;
    length_ = 0;
    dirty_end_ = 0;
}

void ustring::resize(uint32_t new_length, bool zero_fill) {
    const uint32_t grown_capacity = checked_add(new_length, kResizeHeadroom);
    release_caches();
    if (new_length > capacity_) {
        replace_buffer(grown_capacity);
    } else if (zero_fill) {
        zero_slots(buffer_, buffer_ + stale_end());
    } else if (new_length < stale_end()) {
        zero_slots(buffer_ + new_length, buffer_ + stale_end());
    }
    length_ = new_length;
    dirty_end_ = 0;
}

void ustring::assign_utf8(const char* text, uint32_t byte_count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    uint32_t n = byte_count != 0 ? byte_count : static_cast<uint32_t>(std::strlen(text));
    const uint32_t grown_capacity = checked_add(n, kDecodeHeadroom);
    release_caches();
    if (uint64_t(n) + kDecodeReuseHeadroom > capacity_) replace_buffer(grown_capacity);

    const unsigned char* first = bytes;
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) first += 3;

    // Each byte yields at most one code point, so the buffer has room. The
    // slots after the text are zeroed afterwards rather than the whole
    // buffer before: the result is the same, every slot written once.
    finish_decoding(ustring_codec::decode_utf8(first, bytes + n, buffer_));
}

ustring::Utf8Check ustring::assign_utf8_strict(std::string_view utf8, OnMalformed on_malformed) {
    if (utf8.size() > UINT32_MAX) throw std::bad_alloc();  // before reading any of it
    const auto* first = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* last = first + utf8.size();
    bool holds_zero = true;
    const std::size_t error = ustring_codec::first_malformed_utf8(first, last, &holds_zero);
    const bool well_formed = error == utf8.size();
    if (well_formed) {
        // Well-formed text decodes alike by the lenient rules, and with the
        // vector kernels; only its zero bytes, which the check has looked
        // for, need a run of their own.
        assign_runs(first, utf8.size(), decode_utf8_run, holds_zero);
    } else if (on_malformed == OnMalformed::kReplace) {
        // A zero byte is U+0000 to the replacing decoder too.
        assign_runs(first, utf8.size(), ustring_codec::decode_utf8_replacing, false);
    }
    return {well_formed, error};
}

uint32_t ustring::assign_utf16(const char16_t* units, uint32_t byte_count, int32_t encoding) {
    const uint32_t limit = byte_count != 0 ? byte_count / 2 : UINT32_MAX;
    // With a count that the buffer has room for, the zero unit that may end
    // the text sooner is found while decoding, in one pass: the buffer is
    // reused either way, as the counted units are no more than the limit.
    // Otherwise the units are counted first, to size the buffer.
    const bool one_pass = byte_count != 0 && uint64_t(limit) + kDecodeReuseHeadroom <= capacity_;
    const uint32_t u = one_pass ? limit : ustring_codec::count_utf16_units(units, limit);
    const uint32_t grown_capacity = checked_add(u, kDecodeHeadroom);
    // The units may be this string's own wide text: keep it alive until
    // they are decoded, while the string already holds no cache.
    const std::unique_ptr<char16_t[]> retired_wide_cache(wide_cache_);
    wide_cache_ = nullptr;
    release_caches();
    if (uint64_t(u) + kDecodeReuseHeadroom > capacity_) replace_buffer(grown_capacity);

    // A zero first unit is no mark (both marks are other units).
    const ByteOrder order = byte_order_of(units, u, encoding);
    const char16_t* first = units + order.skipped;
    // Each unit yields at most one code point; as in assign_utf8, the slots
    // after the text are zeroed afterwards rather than all of them before.
    // The unit at u is read as a high surrogate's partner only when it is
    // the terminating zero inside the input, never past the counted units.
    const char16_t* stop = nullptr;
    finish_decoding(one_pass ? ustring_codec::decode_utf16_to_zero(first, units + u,
                                                                   order.big_endian, &stop, buffer_)
                             : ustring_codec::decode_utf16(first, units + u, order.big_endian,
                                                           u < limit, buffer_));
    return length_;
}

// The byte order of `count` units (a mark, then the encoding code, which
// wins) and how many units the mark takes.
inline ustring::ByteOrder ustring::byte_order_of(const char16_t* units, uint32_t count,
                                                 int32_t encoding) noexcept {
    ByteOrder order{false, 0};
    if (count >= 1 && (units[0] == 0xFEFF || units[0] == 0xFFFE)) {
        order.big_endian = units[0] == 0xFFFE;
        order.skipped = 1;
    }
    if (encoding == UTF16_LE) order.big_endian = false;
    if (encoding == UTF16_BE) order.big_endian = true;
    return order;
}

char16_t* ustring::to_utf16(uint32_t* byte_count, int32_t encoding, bool byte_order_mark) const {
    const uint64_t units =
        ustring_codec::utf16_length(buffer_, buffer_ + length_) + (byte_order_mark ? 1 : 0);
    if (units * 2 > UINT32_MAX) throw std::bad_alloc();
    const bool big_endian = encoding != UTF16 && encoding != UTF16_LE;

    // The encoder writes exactly the units counted, so every unit of the
    // array is written once: the mark, the text, then the terminating zero.
    char16_t* result = new char16_t[static_cast<size_t>(units) + 1];
    char16_t* out = result;
    if (byte_order_mark) {
        const uint32_t mark = 0xFEFF;
        out = ustring_codec::encode_utf16(&mark, &mark + 1, big_endian, out);
    }
    out = ustring_codec::encode_utf16(buffer_, buffer_ + length_, big_endian, out);
    *out = 0;
    *byte_count = static_cast<uint32_t>(units * 2);
    return result;
}

const char16_t* ustring::wide_c_str() {
    if (wide_cache_ == nullptr) {
        uint32_t ignored_byte_count = 0;
        wide_cache_ = to_utf16(&ignored_byte_count, UTF16, false);
    }
    return wide_cache_;
}

uint32_t ustring::resolve_index(int32_t index) const {
    int64_t position = index;
    if (position < 0) position += length_;
    if (position < 0 || position >= int64_t(length_)) {
        throw Exception("", 0, "Index out of bounds");
    }
    return static_cast<uint32_t>(position);
}

uint32_t ustring::at(int32_t index) const { return buffer_[resolve_index(index)]; }

uint32_t& ustring::ref_at(int32_t index) {
    const uint32_t position = resolve_index(index);
    release_caches();
    return buffer_[position];
}

bool ustring::operator==(const ustring& other) const noexcept {
    return length_ == other.length_ && std::equal(buffer_, buffer_ + length_, other.buffer_);
}

int ustring::compare(const ustring& other) const noexcept {
    const uint32_t common = std::min(length_, other.length_);
    const auto differ = std::mismatch(buffer_, buffer_ + common, other.buffer_);
    if (differ.first != buffer_ + common) return *differ.first < *differ.second ? -1 : 1;
    return length_ < other.length_ ? -1 : length_ > other.length_ ? 1 : 0;
}

std::string ustring::to_utf8() const {
    std::string utf8;
    utf8.reserve(length_);
    char bytes[4];
    for (uint32_t i = 0; i < length_; ++i) {
        const uint32_t c = buffer_[i];
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8.append(bytes, encode_utf8(c, bytes));
        }
    }
    return utf8;
}

bool ustring::is_alpha() const noexcept {
    using namespace ustring_tables;
    for (uint32_t i = 0; i < length_; ++i) {
        const uint32_t c = buffer_[i];
        const uint8_t letter_class = c < kClassIndexSize ? kClassIndex[c] : 0;
        if ((kClassFlags[letter_class] & kLetterFlag) == 0) return false;
    }
    return true;
}

int32_t ustring::find(const ustring& needle, int32_t start, CodePointMap map) const noexcept {
    int64_t first = start;
    if (first < 0) first += length_;
    if (first < 0 || first >= int64_t(length_)) return npos;
    const int64_t needle_length = needle.length_;
    if (first + needle_length > int64_t(length_)) return npos;
    if (needle_length == 0) return static_cast<int32_t>(first);

    const uint32_t mapped_head = map(needle.buffer_[0]);
    const int64_t last = int64_t(length_) - needle_length;
    for (int64_t p = first; p <= last; ++p) {
        if (map(buffer_[p]) != mapped_head) continue;
        int64_t j = 1;
        while (j < needle_length && map(needle.buffer_[j]) == map(buffer_[p + j])) ++j;
        if (j == needle_length) return static_cast<int32_t>(p);
    }
    return npos;
}

bool ustring::starts_with(const ustring& prefix) const noexcept {
    return find(prefix, 0, identity_map) == 0;
}

ustring ustring::mid(int32_t start, uint32_t count) const {
    int64_t first = start;
    if (first < 0) first += length_;
    if (first < 0 || first >= int64_t(length_)) return with_room(0);
    const uint64_t available = length_ - uint64_t(first);
    if (count == uint32_t(npos) || count > available) count = static_cast<uint32_t>(available);

    ustring result = with_room(count);
    Writer out(result);
    out.put(buffer_ + first, count);
    out.finish();
    return result;
}

ustring ustring::left(uint32_t count) const { return mid(0, count); }

ustring ustring::slice(int32_t first, int32_t second) const {
    auto clamp_bound = [this](int64_t bound) {
        if (bound < 0) bound += length_;
        return std::clamp<int64_t>(bound, 0, length_);
    };
    int64_t a = clamp_bound(first);
    int64_t b = clamp_bound(second);
    if (b < a) std::swap(a, b);
    return mid(static_cast<int32_t>(a), static_cast<uint32_t>(b - a));
}

// Makes room for `extra` more code points after the text and releases the
// caches. When the text would reach the capacity, the buffer grows by a
// quarter of the length plus twice the addition plus 32; the old buffer is
// handed back for the caller to free once it has copied from it (it may be
// the source of the addition), otherwise null is returned.
uint32_t* ustring::grow_for_append(uint32_t extra) {
    const uint64_t needed = uint64_t(length_) + extra;
    if (needed < capacity_) {
        release_caches();
        return nullptr;
    }
    const uint32_t grown = checked_add(needed + length_ / 4 + extra, kAssignHeadroom);
    uint32_t* fresh = allocate_slots(grown);
    release_caches();
    std::copy_n(buffer_, length_, fresh);
    uint32_t* retired = buffer_;
    buffer_ = fresh;
    capacity_ = grown;
    dirty_end_ = 0;
    return retired;
}

ustring& ustring::append(const ustring& other) {
    const uint32_t k = other.length_;
    if (k == 0) return *this;
    const uint32_t* source = other.buffer_;  // read before this string changes
    uint32_t* retired = grow_for_append(k);
    std::copy_n(source, k, buffer_ + length_);
    length_ += k;
    free_slots(retired);
    return *this;
}

ustring& ustring::push_back(uint32_t code_point) {
    uint32_t* retired = grow_for_append(1);
    buffer_[length_++] = code_point;
    free_slots(retired);
    return *this;
}

ustring& ustring::assign(const ustring& other) {
    if (&other == this) return *this;
    const uint32_t k = other.length_;
    const uint32_t reuse_limit = checked_add(k, kResizeHeadroom);
    const uint32_t grown_capacity = checked_add(k, kAssignHeadroom);
    release_caches();
    if (reuse_limit > capacity_) {
        replace_buffer(grown_capacity);
    } else {
        // The slots up to the reuse limit keep what they held.
        const uint32_t stale = stale_end();
        if (reuse_limit < stale) zero_slots(buffer_ + reuse_limit, buffer_ + stale);
        dirty_end_ = std::min(stale, reuse_limit);
    }
    std::copy_n(other.buffer_, k, buffer_);
    buffer_[k] = 0;
    length_ = k;
    return *this;
}

ustring& ustring::truncate(uint32_t count) {
    const ustring shortened = left(count);
    return assign(shortened);
}

ustring ustring::with_room(uint64_t count) { return ustring(Capacity{built_capacity(count)}); }

ustring::ustring(Capacity capacity) : capacity_(capacity.slots) {
    buffer_ = allocate_slots(capacity_);
}

ustring::Writer::Writer(ustring& text)
    : text_(text),
      first_(text.buffer_ + text.length_),
      next_(first_),
      end_(text.buffer_ + text.capacity_) {
    text.release_caches();
    text.dirty_end_ = text.capacity_;  // a writer left unfinished leaves its slots behind
}

void ustring::Writer::finish() noexcept { text_.length_ += length(); }

void ustring::Writer::overflow() {
    throw std::length_error("ustring::Writer: more code points than the room it was given");
}

uint32_t ustring::encode_utf8(uint32_t code_point, char* out) noexcept {
    return static_cast<uint32_t>(ustring_codec::encode_utf8(code_point, out) - out);
}

std::size_t std::hash<ustring>::operator()(const ustring& text) const noexcept {
    // FNV-1a over the code points' bytes.
    uint64_t hash = 0xcbf29ce484222325u;
    for (uint32_t c : text) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (c >> shift) & 0xFF;
            hash *= 0x100000001b3u;
        }
    }
    return static_cast<std::size_t>(hash);
}
