// GuardedMemory on Windows: reserved and committed pages whose last one is
// made inaccessible.

#include <windows.h>

#include <new>

#include "tests/support/guarded_memory.h"

GuardedMemory::GuardedMemory(std::size_t bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    // Rounds up to whole pages: 5000 bytes with 4096-byte pages gives 8192, and the one page added
    // after them becomes the guard.
    usable_ = (bytes + page - 1) / page * page;
    mapped_ = usable_ + page;
    void* base = VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == nullptr) throw std::bad_alloc();
    base_ = static_cast<unsigned char*>(base);
    guard_ = base_ + usable_;
    DWORD old_protection = 0;
    // Any read or write just past the usable bytes then faults.
    if (!VirtualProtect(guard_, page, PAGE_NOACCESS, &old_protection)) {
        // A throwing constructor runs no destructor, so the pages are freed here; MEM_RELEASE
        // takes a size of 0.
        VirtualFree(base_, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
}

GuardedMemory::~GuardedMemory() { VirtualFree(base_, 0, MEM_RELEASE); }
