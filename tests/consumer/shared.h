#pragma once

// True when the Ko libraries work from inside the consumer's shared library.
bool ConsumerSharedLibraryWorks();
