// The web build's stand-ins for floating-point to_chars/from_chars must write and read
// numbers exactly as the standard library does: saves and dumps hold their text.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/StdCompat.h"

namespace {

template <class T>
std::string standardText(T v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// The string ends at res.ptr because these functions write no closing zero.
template <class T>
std::string compatText(T v) {
    char buf[64];
    auto res = luma::compat::shortestToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(res.ec, std::errc());
    return std::string(buf, res.ptr);
}

TEST(StdCompat, FloatsAreWrittenAsTheStandardWritesThem) {
    // The shorter of plain and exponent form wins, and plain wins a tie: 100000 becomes 1e+05 (5
    // characters against 6), while 0.001 stays plain (5 against the 5 of 1e-03), as does 123456.
    // The list sits on both sides of that choice and at the ends of float's range.
    const float floats[] = {0.1f,  1.0f,     -2.5f,   100000.0f,       1e6f,  123456.0f, 0.0001f,     0.001f,
                            1e-5f, 3.4e38f,  1e-45f,  1.17549435e-38f, -0.0f, 0.0f,      16777216.0f, 1e21f,
                            0.3f,  2.0f / 3, 1280.0f, -720.5f};
    for (float f : floats) EXPECT_EQ(compatText(f), standardText(f)) << f;
    const double doubles[] = {0.1,  1e23,     5e-324, 1.7976931348623157e308, -1234.5678, 100.0, 1e15, 1e16,
                              1e17, 0.000123, 2.0 / 3};
    for (double d : doubles) EXPECT_EQ(compatText(d), standardText(d)) << d;
    EXPECT_EQ(compatText(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(compatText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(compatText(std::numeric_limits<double>::quiet_NaN()), "nan");

    // Any bit pattern, any size.
    std::mt19937 random(20);
    for (int i = 0; i < 20000; ++i) {
        // Raw bits spread over all exponents, denormals included. Infinity and NaN patterns are
        // skipped, as the lines above check those.
        float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (std::isfinite(f)) {
            ASSERT_EQ(compatText(f), standardText(f)) << f;
        }
        double d = std::bit_cast<double>((static_cast<uint64_t>(random()) << 32) | random());
        if (std::isfinite(d)) {
            ASSERT_EQ(compatText(d), standardText(d)) << d;
        }
    }
}

TEST(StdCompat, TooSmallABufferIsRefused) {
    char buf[3];
    // 0.125 needs 5 characters and there is room for 3. As with std::to_chars, the pointer
    // returned is then the end of the buffer.
    auto res = luma::compat::shortestToChars(buf, buf + sizeof buf, 0.125f);
    EXPECT_EQ(res.ec, std::errc::value_too_large);
    EXPECT_EQ(res.ptr, buf + sizeof buf);
}

TEST(StdCompat, NumbersAreReadAsTheStandardReadsThem) {
    const char* const texts[] = {"0.1",    "-2.5",  "1e3",    "1E-3",   ".5",     "-.5",   "5.",  "12abc",
                                 "1.5e",   "1e+",   "+1",     " 1",     "",       "-",     "abc", "0x10",
                                 "-0x1p3", "inf",   "-inf",   "nan",    "1e999",  "-0",    "007", "1.25e-2x",
                                 "e5",     "1e-50", "1e-310", "1e-400", "3.5e38", "0e-999"};
    for (const char* text : texts) {
        std::string s = text;
        // from_chars leaves the value alone when it fails, so -42 must still stand in both after
        // "abc" or "1e999"; a reader that stores something on failure shows up.
        double expected = -42, actual = -42;
        auto want = std::from_chars(s.data(), s.data() + s.size(), expected);
        auto got = luma::compat::readFloat(s.data(), s.data() + s.size(), actual);
        EXPECT_EQ(got.ec, want.ec) << '"' << s << '"';
        // Where reading stops matters as much as the value: "1.5e" and "12abc" stop after 3 and 2
        // characters, and "0x10" reads as 0 and stops before the x.
        EXPECT_EQ(got.ptr - s.data(), want.ptr - s.data()) << '"' << s << '"';
        // NaN never equals itself, so it needs its own check; the rest compare by bits, so that -0
        // and 0 count as different.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual)) << s;
        else
            EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected)) << '"' << s << '"';
        // Reading as float has limits of its own: 3.5e38 and 1e-50 fit a double but lie outside
        // float's range.
        float fe = -42, fa = -42;
        auto fwant = std::from_chars(s.data(), s.data() + s.size(), fe);
        auto fgot = luma::compat::readFloat(s.data(), s.data() + s.size(), fa);
        EXPECT_EQ(fgot.ec, fwant.ec) << '"' << s << '"';
        EXPECT_EQ(fgot.ptr - s.data(), fwant.ptr - s.data()) << '"' << s << '"';
        if (!std::isnan(fe)) {
            EXPECT_EQ(fa, fe) << '"' << s << '"';
        }
    }
    // What was written reads back as the same value.
    for (float f : {0.1f, 1e-45f, 3.4e38f, 1280.0f}) {
        std::string s = compatText(f);
        float back = 0;
        luma::compat::readFloat(s.data(), s.data() + s.size(), back);
        EXPECT_EQ(back, f) << s;
    }
}

}  // namespace
