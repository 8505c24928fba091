// The tool prints nothing, also when an error escapes the sequence (in
// practice only exhausted memory): the process then ends through
// std::terminate without a word. The static runtime of the mingw-w64
// build takes the handler defined here in place of its own, which writes
// the error's name to the console and brings a name demangler and a
// printf into the executable with it.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
