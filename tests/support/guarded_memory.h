#pragma once

// Memory that ends where a page no one may read or write begins: a test
// places its input at the very end, so that any read past the input faults
// at once, sanitizer or not.

#include <cstddef>

class GuardedMemory {
public:
    // At least `bytes` usable bytes followed by an inaccessible page.
    explicit GuardedMemory(std::size_t bytes);
    ~GuardedMemory();
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    // The first byte of the guard page: the end of the usable bytes.
    unsigned char* end() const { return guard_; }
    std::size_t usable() const { return usable_; }

private:
    unsigned char* base_ = nullptr;  // the whole mapping
    std::size_t mapped_ = 0;
    unsigned char* guard_ = nullptr;
    std::size_t usable_ = 0;
};
