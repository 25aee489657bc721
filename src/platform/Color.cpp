// Colours as hexadecimal text: "#RRGGBB" or "#RRGGBBAA" in, "RRGGBBAA" out.

#include <cmath>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace luma {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// A channel from 0 to 1 as a byte: times 255, halves to the even neighbour, clamped.
int channelByte(float v) {
    if (std::isnan(v)) return 0;
    double scaled = std::nearbyint(static_cast<double>(v) * 255.0);
    if (scaled < 0) return 0;
    if (scaled > 255) return 255;
    return static_cast<int>(scaled);
}

}  // namespace

bool parseHexColor(std::string_view text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = hexDigit(text[1 + i * 2]);
        int lo = hexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::string toHexColor(const Color& c) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(8);
    for (float v : {c.r, c.g, c.b, c.a}) {
        int byte = channelByte(v);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

}  // namespace luma
