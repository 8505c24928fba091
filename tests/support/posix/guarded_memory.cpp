// GuardedMemory on POSIX: an anonymous mapping whose last page is made
// inaccessible.

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "tests/support/guarded_memory.h"

GuardedMemory::GuardedMemory(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: 5000 bytes with 4096-byte pages gives 8192.
    usable_ = (bytes + page - 1) / page * page;
    mapped_ = usable_ + page;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<unsigned char*>(base);
    guard_ = base_ + usable_;
    // Any read or write just past the usable bytes then faults.
    if (mprotect(guard_, page, PROT_NONE) != 0) {
        // A throwing constructor runs no destructor, so the mapping is freed here.
        munmap(base_, mapped_);
        throw std::bad_alloc();
    }
}

GuardedMemory::~GuardedMemory() { munmap(base_, mapped_); }
