#pragma once

// The one owner of a system object: a descriptor, a handle, a registry key
// or a block the system allocated. `Traits` says what the object is:
//
//   struct Traits {
//       using Handle = ...;                   // what the system hands out
//       static Handle Invalid();              // what an empty owner holds
//       static bool IsValid(Handle handle);   // a system call's failure
//                                             // values count as invalid
//       static void Close(Handle handle);     // its result does not matter
//   };
//
// The owner closes what it holds when it goes, can be moved but not
// copied, and hands its object over on release(). Used only by the platform
// files of the file layer and the driver's services.

#include <utility>

namespace KoPathUtils::platform {

template <typename Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    explicit ScopedHandle(Handle handle = Traits::Invalid()) noexcept : handle_(handle) {}
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { reset(); }

    Handle get() const noexcept { return handle_; }
    bool valid() const noexcept { return Traits::IsValid(handle_); }

    // Closes the object held so far and holds `handle`.
    void reset(Handle handle = Traits::Invalid()) noexcept {
        if (Traits::IsValid(handle_)) Traits::Close(handle_);
        handle_ = handle;
    }

    // Hands the object over to the caller, who closes it.
    Handle release() noexcept { return std::exchange(handle_, Traits::Invalid()); }

private:
    Handle handle_;
};

}  // namespace KoPathUtils::platform
