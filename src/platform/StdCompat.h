#pragma once
// The few C++20 library pieces the web build's older standard library lacks: <coroutine>
// (it only ships the pre-standard <experimental/coroutine>, which its compiler no longer
// takes beside std) and floating-point std::from_chars / std::to_chars. Everywhere else
// this header is just the standard headers.

#include <charconv>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <cstddef>
#include <memory>
#include <type_traits>

namespace std {

template <class R, class... Args>
struct coroutine_traits {
    using promise_type = typename R::promise_type;
};

template <class Promise = void>
struct coroutine_handle;

template <>
struct coroutine_handle<void> {
    constexpr coroutine_handle() noexcept = default;
    constexpr coroutine_handle(std::nullptr_t) noexcept {}
    static coroutine_handle from_address(void* a) noexcept {
        coroutine_handle h;
        h.frame_ = a;
        return h;
    }
    constexpr void* address() const noexcept { return frame_; }
    constexpr explicit operator bool() const noexcept { return frame_ != nullptr; }
    bool done() const { return __builtin_coro_done(frame_); }
    void operator()() const { resume(); }
    void resume() const { __builtin_coro_resume(frame_); }
    void destroy() const { __builtin_coro_destroy(frame_); }
    friend bool operator==(coroutine_handle a, coroutine_handle b) noexcept { return a.frame_ == b.frame_; }

protected:
    void* frame_ = nullptr;
};

template <class Promise>
struct coroutine_handle : coroutine_handle<void> {
    constexpr coroutine_handle() noexcept = default;
    constexpr coroutine_handle(std::nullptr_t) noexcept {}
    static coroutine_handle from_address(void* a) noexcept {
        coroutine_handle h;
        h.frame_ = a;
        return h;
    }
    static coroutine_handle from_promise(Promise& p) noexcept {
        return from_address(__builtin_coro_promise(std::addressof(p), alignof(Promise), true));
    }
    Promise& promise() const {
        return *static_cast<Promise*>(__builtin_coro_promise(frame_, alignof(Promise), false));
    }
};

struct suspend_never {
    constexpr bool await_ready() const noexcept { return true; }
    constexpr void await_suspend(coroutine_handle<>) const noexcept {}
    constexpr void await_resume() const noexcept {}
};

struct suspend_always {
    constexpr bool await_ready() const noexcept { return false; }
    constexpr void await_suspend(coroutine_handle<>) const noexcept {}
    constexpr void await_resume() const noexcept {}
};

}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define LUMA_FLOAT_CHARCONV_COMPAT 1
#endif

// The float conversions are always compiled so that the native tests can hold them against
// the standard library's; std only gets them where it has none.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace luma::compat {

// The shortest digits that read back as the same value, written the way the standard's
// plain to_chars writes them: fixed or scientific, whichever is shorter (fixed on a tie).
template <class T>
std::to_chars_result shortestToChars(char* first, char* last, T value) {
    // Room for the longest fixed form: a double near its largest has 309 digits.
    char text[64], scientific[64], fixed[400];
    const char* out = text;
    if (std::isnan(value)) {
        std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-nan" : "nan");
    } else if (std::isinf(value)) {
        std::snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
    } else if (value == 0) {
        std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-0" : "0");
    } else {
        // The fewest significant digits that round-trip, in scientific form.
        char sci[64];
        const int most = std::is_same_v<T, float> ? 9 : 17;
        for (int digits = 1; digits <= most; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
            T back = std::is_same_v<T, float> ? static_cast<T>(std::strtof(sci, nullptr))
                                              : static_cast<T>(std::strtod(sci, nullptr));
            if (back == value) break;
        }
        // sci is "-d.ddde+XX": split into sign, digits and exponent.
        const char* p = sci;
        bool negative = *p == '-';
        if (negative) ++p;
        char mantissa[32];
        int n = 0;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') mantissa[n++] = *p;
        mantissa[n] = 0;
        int exponent = std::atoi(p + 1);
        // Scientific as to_chars writes it: at least two exponent digits.
        int s = 0;
        if (negative) scientific[s++] = '-';
        scientific[s++] = mantissa[0];
        if (n > 1) {
            scientific[s++] = '.';
            for (int i = 1; i < n; ++i) scientific[s++] = mantissa[i];
        }
        s += std::snprintf(scientific + s, sizeof scientific - s, "e%c%02d", exponent < 0 ? '-' : '+',
                           exponent < 0 ? -exponent : exponent);
        // Fixed: the digits with the point moved, zeros filled in.
        int f = 0;
        if (negative) fixed[f++] = '-';
        if (exponent < 0) {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = 0; i < -exponent - 1; ++i) fixed[f++] = '0';
            for (int i = 0; i < n; ++i) fixed[f++] = mantissa[i];
        } else if (exponent + 1 >= n) {
            // A whole number: its exact digits, as the standard writes it.
            f += std::snprintf(fixed + f, sizeof fixed - f, "%.0f", std::fabs(static_cast<double>(value)));
        } else {
            for (int i = 0; i < n; ++i) {
                if (i == exponent + 1) fixed[f++] = '.';
                fixed[f++] = mantissa[i];
            }
        }
        fixed[f] = 0;
        out = f <= s ? fixed : scientific;
    }
    size_t size = std::strlen(out);
    if (static_cast<size_t>(last - first) < size) return {last, std::errc::value_too_large};
    std::memcpy(first, out, size);
    return {first + size, std::errc()};
}

// strtod with from_chars' rules: no leading blanks or plus sign, no hexadecimal in the
// general format, and the value left alone when out of range.
template <class T>
std::from_chars_result readFloat(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                       *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    char buffer[512];
    size_t size = static_cast<size_t>(last - first);
    if (size >= sizeof buffer) size = sizeof buffer - 1;
    std::memcpy(buffer, first, size);
    buffer[size] = 0;
    // "0x..." reads as the zero before the x.
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) buffer[p + 1 - first] = 0;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(buffer, &end);
    if (end == buffer) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - buffer);
    // Out of range means too large, or so small that only zero is left; a tiny (subnormal)
    // value is still a value.
    const bool zeroText = d == 0 && errno != ERANGE;
    if constexpr (std::is_same_v<T, float>) {
        float fv = std::strtof(buffer, &end);
        if (std::isinf(fv) != std::isinf(d) || (std::isinf(d) && errno == ERANGE) || (fv == 0 && !zeroText))
            return {stop, std::errc::result_out_of_range};
        value = fv;
    } else {
        if (errno == ERANGE && (std::isinf(d) || d == 0)) return {stop, std::errc::result_out_of_range};
        value = d;
    }
    return {stop, std::errc()};
}

}  // namespace luma::compat

#ifdef LUMA_FLOAT_CHARCONV_COMPAT
namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    return luma::compat::shortestToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return luma::compat::shortestToChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return luma::compat::readFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return luma::compat::readFloat(first, last, value);
}
}  // namespace std
#endif
