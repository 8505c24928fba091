#pragma once

// Shared by the path tests and the path fuzz target, which has no GoogleTest.

#include <vector>

#include "pathutils/KoPathUtils.h"
#include "pathutils/path_style.h"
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
