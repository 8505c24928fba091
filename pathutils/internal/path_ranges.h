#pragma once

// A path's components as places in its text: the component iterator
// that splitting and dot resolution share, and the stack that keeps the
// places of the kept names. Internal to the pathutils library.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "pathutils/internal/path_chars.h"
#include "pathutils/internal/path_style.h"

namespace KoPathUtils {
namespace detail {

// A component of a path as a place in the path's text: `count` code points
// from `start`, and whether a separator follows it.
struct Range {
    uint32_t start;
    uint32_t count;
    bool followed_by_separator;
};

// Calls sink(Range) for each component of p[0, n), in order, in one pass.
// Components are cut at the style's separator only; in Windows syntax a colon
// at position 1 closes a drive component 'X:' that swallows one separator
// right after it. When position 0 is the separator and position 1 the colon,
// the colon joins the empty root component (giving ":"), and the component cut
// at the colon is empty.
template <typename Sink>
void ForEachComponent(const StyleTraits& style, const uint32_t* p, uint32_t n, Sink&& sink) {
    const uint32_t sep = style.separator;
    uint32_t start = 0;
    uint32_t i = 0;
    if (style.windows && n >= 2 && p[1] == kColon) {
        const bool followed = n >= 3 && p[2] == sep;
        if (p[0] == sep) {
            sink(Range{1, 1, true});      // the root, carrying the colon
            sink(Range{1, 0, followed});  // cut at the colon
        } else {
            sink(Range{0, 2, followed});  // 'X:'
        }
        start = i = followed ? 3 : 2;
    }
    for (; i < n; ++i) {
        if (p[i] == sep) {
            sink(Range{start, i - start, true});
            start = i + 1;
        }
    }
    if (start != n) sink(Range{start, n - start, false});
}

// An upper bound for the number of components ForEachComponent yields for a
// text of n code points holding `separators` copies of the separator: one
// per separator plus at most two (a drive component and the last name), and
// never more than n.
inline uint32_t ComponentBound(uint32_t n, uint32_t separators) {
    const uint64_t by_separators = uint64_t(separators) + 2;
    return by_separators < n ? static_cast<uint32_t>(by_separators) : n;
}

// A stack of ranges that lives on the call stack for short paths and moves to
// the heap only when more than kInline entries are needed. `expected` entries
// fit without growing; more double the storage.
class RangeStack {
public:
    explicit RangeStack(uint32_t expected) {
        if (expected > kInline) grow(expected);
    }
    RangeStack(const RangeStack&) = delete;
    RangeStack& operator=(const RangeStack&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const Range& operator[](std::size_t i) const { return items_[i]; }
    const Range& back() const { return items_[size_ - 1]; }

    void push(const Range& range) {
        if (size_ == capacity_) grow(capacity_ * 2);
        items_[size_++] = range;
    }
    void pop() { --size_; }

private:
    static constexpr std::size_t kInline = 16;

    void grow(std::size_t wanted) {
        if (wanted > heap_.max_size()) throw std::bad_alloc();
        std::vector<Range> bigger(wanted);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = items_[i];
        heap_.swap(bigger);
        items_ = heap_.data();
        capacity_ = wanted;
    }

    Range inline_[kInline] = {};
    std::vector<Range> heap_;
    Range* items_ = inline_;
    std::size_t size_ = 0;
    std::size_t capacity_ = kInline;
};

}  // namespace detail
}  // namespace KoPathUtils
