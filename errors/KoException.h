#pragma once

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <string>

// Base of the errors thrown by our libraries. Each library has one concrete
// error class that reports the library's own module name; callers may read
// the free message text, the numeric code and the formatted detail text
// (what()) without knowing which library raised it:
//
//   catch (const KoException& e) { std::fprintf(stderr, "%s: %s\n", e.Module(), e.what()); }
//
// Abstract: only the library classes below can be made. Objects never change
// after construction and are thrown by value. Every text they return is
// zero-terminated and lives as long as the error object.
class KoException : public std::exception {
public:
    // Copies the message text and the code. The std::exception part carries
    // nothing of ours and is made afresh. Throws std::bad_alloc when the copy
    // cannot be allocated.
    KoException(const KoException& other);
    // An error never changes after it is made, so it cannot be assigned.
    KoException& operator=(const KoException&) = delete;
    ~KoException() override;

    // The detail text formatted when the error was made, for example
    // "Cannot combine paths on different drives".
    const char* what() const noexcept override = 0;
    // The raising library's name, a static text: "ustring", "KoPathUtils".
    virtual const char* Module() const noexcept = 0;
    // The free text the thrower passed; our libraries pass "".
    virtual const char* Message() const noexcept;
    // The number the thrower passed; our libraries pass 0.
    virtual int32_t Code() const noexcept;

protected:
    // Copies `message` (not null) and stores `code`. Throws std::bad_alloc
    // when the copy cannot be allocated.
    KoException(const char* message, int32_t code);

    // printf-style formatting into a fixed 1024-byte buffer: at most 1023
    // characters are kept, longer results are cut without notice, and a
    // format that fails to encode gives "". Throws std::bad_alloc only when
    // the final copy cannot be allocated.
    static std::string FormatDetail(const char* format, va_list args);

private:
    std::string message_;
    int32_t code_;
};

// The concrete error class of one library. `ModuleInfo` supplies the module
// name as a static constexpr `name`. Each library exposes its instantiation as
// its nested `Exception` (ustring::Exception, KoPathUtils::Exception). It is
// final: a library has exactly this one error class.
template <typename ModuleInfo>
class KoModuleException final : public KoException {
public:
    // `message` and `code` as for KoException; the detail text is `format`
    // (not null) filled printf-style from the further arguments and cut to
    // 1023 characters:
    //   throw Exception("", 0, "Index out of bounds");
    //   Exception("", 7, "value %d", 42).what()  gives "value 42"
    // Throws std::bad_alloc when a text cannot be allocated; what was built
    // is released.
    [[gnu::format(printf, 4, 5)]] KoModuleException(const char* message, int32_t code,
                                                    const char* format, ...)
        : KoException(message, code) {
        va_list args;
        va_start(args, format);
        try {
            detail_ = FormatDetail(format, args);
        } catch (...) {
            va_end(args);
            throw;
        }
        va_end(args);
    }

    // Copies every text and number; throws std::bad_alloc like the above.
    KoModuleException(const KoModuleException& other) = default;
    ~KoModuleException() override = default;

    const char* what() const noexcept override { return detail_.c_str(); }
    const char* Module() const noexcept override { return ModuleInfo::name; }

private:
    std::string detail_;
    // Part of the error's record: 0 when the error is made, copied with
    // it; no accessor reads it.
    [[maybe_unused]] int32_t extra_ = 0;
};
