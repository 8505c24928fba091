#pragma once

// Plain versions of path operations, written with the public functions and
// the rules stated in KoPathUtils.h, to check the real ones against. Shared
// by the path tests and the path fuzz target, which has no GoogleTest.

#include <vector>

#include "pathutils/KoPathUtils.h"
#include "pathutils/internal/path_style.h"
#include "ustring/ustring.h"

// The text a component list describes: each component's text, then the
// style's separator when a separator followed it.
inline ustring Join(const std::vector<KoPathUtils::PathComponent>& components,
                    KoPathUtils::PathStyle style) {
    const uint32_t separator = KoPathUtils::detail::DecodeStyle(style).separator;
    ustring joined("");
    for (const KoPathUtils::PathComponent& c : components) {
        joined.append(c.text);
        if (c.followed_by_separator) joined.push_back(separator);
    }
    return joined;
}

// The one kind of text that Split does not give back when joined: in Windows
// syntax, a separator and then a colon at the start ('\:x' joins as ':\x').
inline bool StartsWithSeparatorAndColon(KoPathUtils::PathStyle style, const ustring& path) {
    const KoPathUtils::detail::StyleTraits traits = KoPathUtils::detail::DecodeStyle(style);
    return traits.windows && path.length() >= 2 && path.data()[0] == traits.separator &&
           path.data()[1] == 0x3A;
}

// Dot resolution written plainly over the public component list.
inline ustring ResolveDotsModel(KoPathUtils::PathStyle style, const ustring& path) {
    using KoPathUtils::PathComponent;
    const bool windows = KoPathUtils::detail::DecodeStyle(style).windows;
    const ustring dot("."), dot_dot("..");
    std::vector<PathComponent> kept;
    for (const PathComponent& c : KoPathUtils::Split(style, path)) {
        if (c.text == dot) continue;
        if (c.text != dot_dot) {
            kept.push_back(c);
            continue;
        }
        const bool drive_first =
            windows && kept.size() == 1 && KoPathUtils::HasDriveLetter(style, kept[0].text);
        if (kept.empty() || kept.back().text == dot_dot ||
            (drive_first && !kept[0].followed_by_separator)) {
            kept.push_back(PathComponent(dot_dot, true));
        } else if ((kept.size() == 1 && kept[0].text.empty()) ||
                   (drive_first && kept[0].followed_by_separator)) {
            // the root absorbs it
        } else {
            kept.pop_back();
        }
    }
    return Join(kept, style);
}

constexpr const char* kAbsolutePathError = "Cannot combine 'Path' + 'Absolute Path'";
constexpr const char* kDifferentDrivesError = "Cannot combine paths on different drives";

// Combine's steps written out with the public functions. Sets *error to the
// detail text of the error Combine must raise and returns "", or sets it to
// null and returns the combined text.
inline ustring CombineModel(const ustring& base, const ustring& relative,
                            KoPathUtils::PathStyle style, const char** error) {
    *error = nullptr;
    ustring joined = KoPathUtils::Normalize(base, style, false);
    if (relative.empty()) return KoPathUtils::Normalize(joined, style, false);
    if (KoPathUtils::IsAbsolute(style, relative)) {
        *error = kAbsolutePathError;
        return ustring("");
    }
    ustring tail(relative);
    if (KoPathUtils::HasDriveLetter(style, relative)) {
        if (KoPathUtils::GetDrive(style, relative) != KoPathUtils::GetDrive(style, base)) {
            *error = kDifferentDrivesError;
            return ustring("");
        }
        tail = relative.slice(2, ustring::npos);
    }
    // A bare drive 'X:' stays drive-relative: no separator after it.
    const bool bare_drive = joined.length() == 2 && KoPathUtils::HasDriveLetter(style, joined);
    if (!joined.empty() && !bare_drive) joined.push_back(0x2F);
    joined.append(tail);
    return KoPathUtils::Normalize(joined, style, false);
}
