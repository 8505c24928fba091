#pragma once

#include <cstddef>
#include <string>

// The fully qualified forms of a Windows path that the system gives and
// takes, as UTF-16 text: the plain forms 'X:\...' and '\\server\share...',
// and the long-path forms '\\?\X:\...' and '\\?\UNC\server\share...' in
// which the system takes every name as it stands. Pure text rules, the same
// on every platform; the driver's folder rule and the Windows file layer
// share them.
namespace KoPathUtils {

// True for 'X:\...' (X an ASCII letter) or '\\server\share...' (a server
// name other than '?' or '.', and a share name), with no slash anywhere:
// the forms in which a path says by itself where it leads.
bool IsFullyQualifiedWindowsPath(const std::u16string& path);

// The length of the root of a fully qualified path: 3 for 'X:\', and for
// a share the length of '\\server\share', with the separator after it when
// there is one. 0 for every text that is not fully qualified.
std::size_t WindowsRootLength(const std::u16string& path);

// True for either separator, '\\' or '/'.
bool IsPathSeparator(char16_t c);

// A path as places are compared: trailing separators dropped and the
// ASCII letters lowered, names beyond ASCII kept as they are (they may
// differ by case on a disk). Two texts whose forms are equal name one
// place, as far as the text can tell: "C:\Users\Ann\" and "c:\users\ann".
std::u16string ComparablePathForm(std::u16string path);

// The '\\?\' form of a fully qualified path: 'X:\...' becomes '\\?\X:\...'
// and '\\server\share\...' becomes '\\?\UNC\server\share\...'. Empty for
// every other form (relative, drive-relative, rooted without a drive,
// device and long-path forms), which does not say by itself where it
// leads.
std::u16string LongPathForm(const std::u16string& path);

// The inverse of LongPathForm, for the path that the system reports for an
// open handle: '\\?\X:\...' becomes 'X:\...' and '\\?\UNC\server\share...'
// becomes '\\server\share...'. Empty for every text that LongPathForm does
// not give.
std::u16string PlainFormOfFinalPath(const std::u16string& final_path);

}  // namespace KoPathUtils
