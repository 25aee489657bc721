#include "ui/TypedText.h"

#include <cstdint>
#include <optional>

namespace {

// One decoded code point and the bytes it took; nullopt when the bytes at i do not
// start a well-formed UTF-8 sequence.
struct Decoded {
    uint32_t cp;
    size_t len;
};

std::optional<Decoded> decodeAt(const std::string& s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return Decoded{b0, 1};
    size_t len;
    uint32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + len > s.size()) return std::nullopt;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return Decoded{cp, len};
}

bool isWhiteSpace(uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

}  // namespace

bool isBlank(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        auto d = decodeAt(text, i);
        if (!d || !isWhiteSpace(d->cp)) return false;
        i += d->len;
    }
    return true;
}

size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        auto d = decodeAt(utf8, i);
        if (!d) {
            ++units;
            ++i;
            continue;
        }
        units += d->cp >= 0x10000 ? 2 : 1;
        i += d->len;
    }
    return units;
}
