#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The local application-data folder is the one place the tool trusts;
// everything below it may have been planted by the user it runs for. The
// platform resolves the looked-up folder once, to the text that the system
// itself uses for it with no link left in it, and the settings path is
// built from that text. The file layer then refuses a link anywhere in the
// path. On Windows, where the tool runs with more rights than its user and
// the user may point the lookup anywhere, the looked-up folder is trusted
// only when it lies in the user's profile folder (LiesInFolder). These
// rules on the texts are pure and hold on every platform.

// True when the path layer, reading `folder` in Windows syntax, takes it for
// the same folder as the system does. The rule:
//   - the text is absolute in a form the system gives for a folder:
//     '/...' without a backslash (POSIX), 'X:\...' or '\\server\share...'
//     without a slash (Windows);
//   - no name in it is "." or "..": the path layer resolves them by the
//     text, the system after following links;
//   - Windows-syntax normalisation leaves it unchanged apart from the
//     separator: no repeated separator, and nothing that the syntax reads
//     as a drive, share or long-path marker where the system sees a name.
// For example "/home/u1/.local/share" and "C:\Users\u1\AppData\Local" are
// accepted; "/home/u1/../x", "/home//u1" and "//server/share" are not.
bool IsUnambiguousFolder(const std::u16string& folder);

// True when `path` is `folder` itself or lies below it, compared by whole
// names with ASCII letters in either case and trailing separators ignored,
// as the file layer compares a final path. Both must be texts that
// IsUnambiguousFolder accepts; any other text lies nowhere. For example
// "C:\Users\ann\AppData" lies in "c:\users\ANN\"; "C:\Users\anna"
// does not lie in "C:\Users\ann".
bool LiesInFolder(const std::u16string& path, const std::u16string& folder);

// True when Windows' path rules leave every name below the root of
// `folder` as it is written, so that a folder made by that name is the one
// every program reaches by the text. A name is refused when it is empty,
// ends with a dot or a space (which the rules drop), holds a control
// character or one of : * ? " < > | (a stream name or a wildcard), or is a
// device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9,
// with the superscript digits 1-3 too), alone or before an extension and
// in any case: "NUL.txt" opens the device. The root itself ('X:' or
// '\server\share') is the system's own and is not looked at. False for
// a text that IsUnambiguousFolder refuses.
bool KeepsEveryName(const std::u16string& folder);

// A folder text that IsUnambiguousFolder accepts, cut into its root
// ('X:\', '\\server\share\' or '/') and the names below it, so that the
// folder can be reached, or made, one name at a time. The root is empty
// for any other text.
struct FolderSteps {
    std::u16string root;
    std::vector<std::u16string> names;

    // The root followed by the first `count` names, joined by the root's
    // separator.
    std::u16string Through(std::size_t count) const;
};
FolderSteps StepsOf(const std::u16string& folder);
