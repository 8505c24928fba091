// Path components: splitting, removal of "." and resolution of ".." names,
// normalisation and combination of a base path with a relative one.
//
// Splitting and dot resolution work on places in the text (Range) rather than
// on copied names, so a normalisation copies the path's characters twice in
// all: once for the separator rewrite and once for the joined result.

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "pathutils/KoPathUtils.h"
#include "pathutils/internal/path_chars.h"
#include "pathutils/internal/path_ranges.h"
#include "pathutils/internal/path_style.h"
#include "pathutils/internal/path_syntax.h"
#include "pathutils/internal/windows_forms.h"

namespace KoPathUtils {

using namespace detail;

namespace {

// `count` code points of `source` from `start`.
ustring CopyOfRange(const ustring& source, uint32_t start, uint32_t count) {
    if (start <= uint32_t(std::numeric_limits<int32_t>::max())) {
        return source.mid(static_cast<int32_t>(start), count);
    }
    // Positions past the signed index range cannot be handed to mid.
    ustring text = ustring::with_room(count);
    ustring::Writer out(text);
    out.put(source.data() + start, count);
    out.finish();
    return text;
}

}  // namespace

PathComponent::PathComponent(const ustring& source, uint32_t start, uint32_t count, bool followed)
    : text(CopyOfRange(source, start, count)), followed_by_separator(followed) {}

std::vector<PathComponent> Split(const PathStyle& style, const ustring& path) {
    const uint32_t* p = path.data();
    const uint32_t n = path.length();

    // Places first, so that the list is sized once and never moves its
    // strings.
    RangeStack ranges(0);
    ForEachComponent(DecodeStyle(style), p, n,
                     [&ranges](const Range& range) { ranges.push(range); });

    std::vector<PathComponent> components;
    components.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        components.emplace_back(path, r.start, r.count, r.followed_by_separator);
    }
    return components;
}

namespace {

// What a dot resolution makes beyond resolving the dots: room for the
// components expected (0 when unknown; storage grows past it as needed),
// names folded to lower case, and room for more code points in the result.
struct DotResolution {
    uint32_t expected_components = 0;
    bool fold = false;
    uint64_t extra_room = 0;
};

// Dot resolution of p[0, n).
ustring ResolveDotsOf(const StyleTraits& style, const uint32_t* p, uint32_t n,
                      const DotResolution& how = DotResolution()) {
    const bool windows = style.windows;
    const uint32_t sep = style.separator;
    const bool lower_case = how.fold && style.fold_case;

    auto is_dot_dot = [p](const Range& r) {
        return r.count == 2 && p[r.start] == kDot && p[r.start + 1] == kDot;
    };
    auto has_drive = [windows, p](const Range& r) {
        return windows && DriveLetterPosition(p + r.start, r.count) != kNoDrive;
    };

    RangeStack kept(how.expected_components);
    ForEachComponent(style, p, n, [&](const Range& c) {
        if (c.count == 1 && p[c.start] == kDot) return;  // "." goes, with its separator
        if (!is_dot_dot(c)) {
            kept.push(c);
            return;
        }
        // ".." stays at the start, after another "..", and after a
        // drive-relative 'X:'; it then always ends with a separator.
        const bool lone = kept.size() == 1;
        if (kept.empty() || is_dot_dot(kept.back()) ||
            (lone && has_drive(kept[0]) && !kept[0].followed_by_separator)) {
            kept.push(Range{c.start, c.count, true});
            return;
        }
        // The root of a path that starts with a separator and a drive root
        // 'X:\' absorb it.
        if (lone && (kept[0].count == 0 || (has_drive(kept[0]) && kept[0].followed_by_separator))) {
            return;
        }
        kept.pop();
    });

    uint64_t total = how.extra_room;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        total += uint64_t(kept[i].count) + (kept[i].followed_by_separator ? 1 : 0);
    }
    ustring result = ustring::with_room(total);
    ustring::Writer out(result);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Range& r = kept[i];
        const uint32_t* name = p + r.start;
        if (lower_case) {
            for (uint32_t j = 0; j < r.count; ++j) out.put(FoldAscii(name[j]));
        } else {
            out.put(name, r.count);
        }
        if (r.followed_by_separator) out.put(sep);
    }
    out.finish();
    return result;
}

}  // namespace

ustring ResolveDots(const PathStyle& style, const ustring& path) {
    return ResolveDotsOf(DecodeStyle(style), path.data(), path.length());
}

namespace {

// Appends p[0, n) to text.
void AppendCodePoints(ustring& text, const uint32_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) text.push_back(p[i]);
}

// The separator rewrite, then the dot resolution `how` asks for, with room
// made at once for as many components as the rewrite can have left.
ustring NormalizeWith(const ustring& path, const StyleTraits& style, DotResolution how) {
    uint32_t separators = 0;
    const ustring rewritten = RewriteSeparators(style, path, separators);
    const uint32_t n = rewritten.length();
    how.expected_components = ComponentBound(n, separators);
    return ResolveDotsOf(style, rewritten.data(), n, how);
}

}  // namespace

ustring Normalize(const ustring& path, const PathStyle& style, bool fold) {
    DotResolution how;
    how.fold = fold;
    return NormalizeWith(path, DecodeStyle(style), how);
}

ustring Combine(const ustring& base, const ustring& relative, const PathStyle& style) {
    const StyleTraits traits = DecodeStyle(style);
    const uint32_t* rel = relative.data();
    const uint32_t rel_length = relative.length();

    if (rel_length == 0) {
        return NormalizeWith(NormalizeWith(base, traits, {}), traits, {});
    }

    if (IsAbsolute(style, relative)) {
        throw Exception("", 0, "Cannot combine 'Path' + 'Absolute Path'");
    }
    // A drive-relative second path ('C:x') must name the base's drive; its
    // drive prefix is then left out of the joined text. Only Windows syntax
    // has drives, and no drive letter is 0.
    uint32_t skip = 0;
    const uint32_t relative_drive = FoldedDriveLetter(traits, rel, rel_length);
    if (relative_drive != 0) {
        if (relative_drive != FoldedDriveLetter(traits, base.data(), base.length())) {
            throw Exception("", 0, "Cannot combine paths on different drives");
        }
        skip = 2;
    }

    DotResolution room_for_relative;
    room_for_relative.extra_room = uint64_t(rel_length) + 1;
    ustring joined = NormalizeWith(base, traits, room_for_relative);
    // A bare drive 'X:' stays drive-relative: no separator after it.
    const bool bare_drive =
        joined.length() == 2 && FoldedDriveLetter(traits, joined.data(), 2) != 0;
    if (!joined.empty() && !bare_drive) joined.push_back(kSlash);
    if (skip == 0) {
        joined.append(relative);
    } else {
        AppendCodePoints(joined, rel + skip, rel_length - skip);
    }
    return NormalizeWith(joined, traits, {});
}

}  // namespace KoPathUtils
