#pragma once

#include <cstdint>
#include <vector>

#include "errors/KoException.h"
#include "ustring/ustring.h"

// Paths held as ustring text, in one of two syntaxes chosen per call by a
// PathStyle code. The path logic below is pure: no system call, the same on
// every platform.
//
// Argument order: the syntax queries, the separator rewrites, Split and
// ResolveDots take the style first; Normalize and Combine take it after the
// paths. The order is part of the interface that callers are written
// against, so it stays as it is even though it is not uniform.
//
// Errors: only Combine raises an error of its own (KoPathUtils::Exception).
// Every function that builds a result may raise std::bad_alloc when memory
// runs out or a length cannot be represented; the inputs are then unchanged.
// No function reads outside its input, so ustring's "Index out of bounds"
// never comes out of here.
namespace KoPathUtils {

// Selects the syntax of a path; passed by reference and only read.
//   bit of value 2 set    Windows syntax: backslash written, slash also read
//                         as a separator; drive prefixes 'C:', UNC '\\srv'
//                         and the long-path prefix '\\?\' are recognised
//   bit of value 2 clear  slash syntax: slash written (NormalizeSeparators
//                         still reads a backslash as one); no drives, no UNC
//   exactly 1             names keep their case (FoldCase does nothing)
// So 2 is Windows syntax with case folding (what the tool itself uses),
// 1 is POSIX-like, 0 and 3 fold case in slash and Windows syntax.
using PathStyle = int32_t;

// Windows syntax with case folding: the style of the tool's own paths, and
// the syntax in which the file operations read every path.
constexpr PathStyle kWindowsSyntax = 2;

// The module name that this library's errors report.
struct ModuleName {
    static constexpr const char* name = "KoPathUtils";
};
// The error Combine raises: module "KoPathUtils", empty message, code 0 and
// one of two fixed detail texts (see Combine).
using Exception = KoModuleException<ModuleName>;

// One name of a split path and whether a separator followed it, so that
// joining the list (text, then the separator when followed_by_separator)
// rebuilds the text: 'a\b\' splits into 'a' followed and 'b' followed.
struct PathComponent {
    PathComponent(const ustring& text_in, bool followed)
        : text(text_in), followed_by_separator(followed) {}
    // `count` code points of `source` from `start`, copied once. The range
    // must lie inside `source`.
    PathComponent(const ustring& source, uint32_t start, uint32_t count, bool followed);

    ustring text;
    bool followed_by_separator;
};

// ---- Syntax queries: look at the first characters only; never throw. ----

// True when the path starts with a drive prefix: a letter A-Z or a-z and a
// colon ('C:', 'c:\x', 'C:foo'), also after the long-path prefix
// ('\\?\C:\x'). Always false in slash syntax. Only the 52 ASCII letters
// name drives: 'é:' and '1:' have no drive prefix.
bool HasDriveLetter(const PathStyle& style, const ustring& path);

// True for a path that does not depend on a current folder. Windows syntax:
// a leading backslash or slash ('\x', '\\srv\sh', '\\?\C:\x'), or a letter
// and a colon alone or followed by a separator ('C:', 'C:\x', 'C:/x').
// 'C:foo' is drive-relative, so not absolute. Here "letter" is ustring's
// letter class, wider than HasDriveLetter's: 'é:\x' is absolute.
// Slash syntax: only a leading slash counts; '\x' is relative there.
bool IsAbsolute(const PathStyle& style, const ustring& path);

// The path's drive letter in lower case as a one-character string ('C:\x'
// and 'c:' give "c", '\\?\D:\x' gives "d"), or "" when HasDriveLetter is
// false. Combine compares drives with it, whatever their case.
ustring GetDrive(const PathStyle& style, const ustring& path);

// ---- Separator rewrites: return a new text; only bad_alloc is thrown. ----

// Every backslash and slash becomes the style's separator and each run of
// them collapses to one: 'a//b\\c' gives 'a\b\c' (Windows) or 'a/b/c'
// (slash syntax). In Windows syntax a leading pair of backslashes is kept
// ('\\srv\sh' stays UNC) while '//srv' gives '\srv'; the long-path prefix
// is dropped ('\\?\C:\a' gives 'C:\a') and '\\?\UNC\srv\sh' gives the UNC
// path '\\srv\sh' it stands for. A last name "." or ".." gains a separator
// ('a/..' gives 'a\..\') so that Split sees it as a whole name.
ustring NormalizeSeparators(const PathStyle& style, const ustring& path);

// The path with A-Z lowered to a-z; other code points, non-ASCII letters
// included, stay ('AbÉ' gives 'abÉ'). Style 1 returns the path unchanged.
ustring FoldCase(const PathStyle& style, const ustring& path);

// Removes every trailing backslash and slash in place, in any syntax (there
// is no style argument). A root is not kept: 'C:\' becomes 'C:' and '/'
// becomes "". Never throws.
void StripTrailingSeparators(ustring& path);

// ---- Components, dot resolution and combination. ----

// Cuts the path at the style's separator only; the other separator
// character is ordinary text here ('a/b' is one name in Windows syntax), so
// rewrite separators first when the text may hold both. Each component
// records whether a separator followed it; a leading separator gives an
// empty first component (the root) and '\\srv' gives two. In Windows syntax
// a colon at position 1 closes a drive component that takes the separator
// after it: 'C:\a' gives 'C:' followed, 'a'. One text does not join back to
// itself: when the path starts with a separator and a colon ('\:x'), the
// colon goes to the empty root, giving ":" followed, "" not followed, 'x'.
// Throws only bad_alloc.
std::vector<PathComponent> Split(const PathStyle& style, const ustring& path);

// Drops "." names and lets each ".." remove the name before it:
// 'a\.\b\..\c' gives 'a\c'. A ".." stays at the start, after another "..",
// and after a drive-relative 'C:' ('C:..\a' stays), always followed by a
// separator; a root ('\', 'C:\') absorbs it ('C:\..\a' gives 'C:\a'). A UNC
// start is not protected: '\\srv\..' gives '\\'. Expects text already
// rewritten by NormalizeSeparators, since it splits at the style's
// separator only; Normalize does both. Throws only bad_alloc.
ustring ResolveDots(const PathStyle& style, const ustring& path);

// NormalizeSeparators, then ResolveDots, then FoldCase when `fold` is true:
// 'C:/x/./y/../z' gives 'C:\x\z', and with fold 'C:\ABC' gives 'c:\abc'.
// The result may be empty ("", "." and 'a\..' all give ""). A second pass
// can still change it, since removing names may bring a colon to position
// 1 or a separator and colon to the start: '.\C:.' gives 'C:.', which gives
// 'C:'. Throws only bad_alloc.
ustring Normalize(const ustring& path, const PathStyle& style, bool fold);

// Normalize's `fold`, named at the call: letters as they stand, or A-Z
// lowered.
constexpr bool kKeepCase = false;
constexpr bool kFoldCase = true;

// The normalised join of a base path and a path relative to it:
// 'C:\base' + 'x\y' gives 'C:\base\x\y', 'C:\base' + '..\x' gives 'C:\x'.
// A bare drive base stays drive-relative ('C:' + 'x' gives 'C:x'); an empty
// relative path gives the base normalised twice. A drive-relative second path
// must name the base's drive, in any case, and loses its prefix:
// 'c:\a' + 'C:b' gives 'c:\a\b'.
// Throws KoPathUtils::Exception, checked in this order, before any result
// is built:
//   1. the relative path is absolute (IsAbsolute; so also 'D:\x' and 'C:'):
//      "Cannot combine 'Path' + 'Absolute Path'";
//   2. the relative path has a drive prefix (Windows syntax) that is not the
//      base's, or the base has none: "Cannot combine paths on different
//      drives".
// Also bad_alloc when memory runs out.
ustring Combine(const ustring& base, const ustring& relative, const PathStyle& style);

}  // namespace KoPathUtils

// Status, removal and the permission grant live beside the path logic.
#include "pathutils/file_ops.h"
