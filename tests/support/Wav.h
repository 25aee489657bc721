/*
 * Builds the file front to back in one string: a RIFF header whose size is dashes at first, a
 * 16-byte format chunk, then the samples. Numbers go out byte by byte, lowest first, so the host's
 * byte order doesn't matter.
 */
#pragma once
// A PCM WAV file in memory, for the sound tests: `samples` interleaved, 8 bits (unsigned)
// or 16 (signed).

#include <cstdint>
#include <string>
#include <vector>

namespace support {

inline std::string wav(int bits, int channels, int rate, const std::vector<int>& samples) {
    std::string out = "RIFF----WAVEfmt ";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 255);
    };
    auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v & 255);
        out += static_cast<char>(v >> 8);
    };
    const int bytes = bits / 8;
    u32(16), u16(1), u16(static_cast<uint16_t>(channels)), u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * bytes)), u16(static_cast<uint16_t>(channels * bytes));
    u16(static_cast<uint16_t>(bits));
    out += "data";
    u32(static_cast<uint32_t>(samples.size() * bytes));
    for (int s : samples) {
        if (bits == 8)
            out += static_cast<char>(s);
        else
            u16(static_cast<uint16_t>(s));
    }
    // The RIFF size leaves out its own tag and size field: 36 plus the sample bytes, so four
    // 16-bit samples give 44.
    uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((riff >> (8 * i)) & 255);
    return out;
}

}  // namespace support
