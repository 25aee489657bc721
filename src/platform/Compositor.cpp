#include "platform/Compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Parallel.h"

namespace luma {

namespace {

// Two 8-bit channels held 16 bits apart (0x00AA00BB) times f / 255, rounded, at once.
inline uint32_t mulPair(uint32_t pair, uint32_t f) {
    uint32_t t = pair * f + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Every channel of a pixel times f / 255.
inline uint32_t scale(uint32_t p, uint32_t f) {
    return mulPair(p & 0x00FF00FFu, f) | (mulPair((p >> 8) & 0x00FF00FFu, f) << 8);
}

inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied s over d. Neither channel can pass 255: s's colour is at most its alpha.
inline uint32_t over(uint32_t d, uint32_t s) {
    return s + scale(d, 255 - (s >> 24));
}

void copyRow(uint32_t* dst, const uint32_t* src, int n) {
    std::memcpy(dst, src, static_cast<size_t>(n) * 4);
}

// Four pixels at a time in plain vector types (SSE2 on x86-64, NEON on ARM): two
// channels share a 32-bit lane 16 bits apart, so one 16-bit multiply scales both.
typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));

inline U32x4 load4(const uint32_t* p) {
    U32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(uint32_t* p, U32x4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Each 16-bit lane times its factor / 255, rounded (the lanes hold at most 255).
inline U16x8 mulLanes(U16x8 x, U16x8 f) {
    U16x8 t = x * f + 128;
    return (t + (t >> 8)) >> 8;
}

// The 16-bit factors for 0x00RR00BB lanes (low half blue) and 0x00AA00GG lanes (low green).
struct Factors {
    U16x8 rb, ag;
};

Factors factors(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    U32x4 rb = (U32x4){} + ((r << 16) | b), ag = (U32x4){} + ((a << 16) | g);
    return Factors{reinterpret_cast<U16x8>(rb), reinterpret_cast<U16x8>(ag)};
}

inline U32x4 scale4(U32x4 p, const Factors& f) {
    U16x8 rb = reinterpret_cast<U16x8>(p & 0x00FF00FFu), ag = reinterpret_cast<U16x8>((p >> 8) & 0x00FF00FFu);
    return reinterpret_cast<U32x4>(mulLanes(rb, f.rb)) | (reinterpret_cast<U32x4>(mulLanes(ag, f.ag)) << 8);
}

inline U32x4 over4(U32x4 d, U32x4 s) {
    U32x4 inv = 255 - (s >> 24);
    U16x8 f = reinterpret_cast<U16x8>(inv | (inv << 16));
    return s + scale4(d, Factors{f, f});
}

// Premultiplied source over the row, tinted (each channel scaled by f) first or not.
template <bool Tinted>
void overRow(uint32_t* dst, const uint32_t* src, int n, const Factors& f) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        U32x4 s = load4(src + i);
        if constexpr (Tinted) s = scale4(s, f);
        store4(dst + i, over4(load4(dst + i), s));
    }
    for (; i < n; ++i) {
        uint32_t s = src[i];
        if constexpr (Tinted) s = scale4((U32x4){} + s, f)[0];
        dst[i] = over(dst[i], s);
    }
}

void fillRow(uint32_t* dst, int n, uint32_t c) {
    if ((c >> 24) == 255) {
        std::fill(dst, dst + n, c);
        return;
    }
    U32x4 s = (U32x4){} + c;
    int i = 0;
    for (; i + 4 <= n; i += 4) store4(dst + i, over4(load4(dst + i), s));
    for (; i < n; ++i) dst[i] = over(dst[i], c);
}

// The nearest whole pixel edge; far-off (or not-a-number) positions become a distant edge
// rather than an overflow.
int roundEdge(float v) {
    float r = std::floor(v + 0.5f);
    if (!(r >= -1e8f)) return -100000000;
    if (!(r <= 1e8f)) return 100000000;
    return static_cast<int>(r);
}
// Per thread, reused from command to command: the two source columns of every output
// column and its weight between them, and a row of source pixels sampled through them
// (scaled or mirrored pictures).
thread_local std::vector<int> tColumns, tNext, tWeights;
thread_local std::vector<uint32_t> tRow;

// Where output pixel d of n falls in a source of m pixels: the source pixel at or before
// its centre, the one after, and how far between them (0 to 256).
struct Sample {
    int first, next, weight;
};

Sample sample(int d, int n, int m, bool mirrored) {
    if (n == m) {
        int at = mirrored ? m - 1 - d : d;
        return Sample{at, at, 0};
    }
    // In 256ths of a source pixel, from the source's left edge to the pixel's centre.
    int64_t pos = ((2 * static_cast<int64_t>(d) + 1) * m * 256) / (2 * static_cast<int64_t>(n));
    if (mirrored) pos = static_cast<int64_t>(m) * 256 - pos;
    pos -= 128;  // source pixel centres sit half a pixel in
    if (pos <= 0) return Sample{0, 0, 0};
    if (pos >= static_cast<int64_t>(m - 1) * 256) return Sample{m - 1, m - 1, 0};
    int first = static_cast<int>(pos >> 8);
    return Sample{first, first + 1, static_cast<int>(pos & 255)};
}

// a and b mixed, w / 256 of the way to b, every channel.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t w) {
    if (w == 0) return a;
    uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8;
    uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8;
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

void drawCommand(const DrawCommand& c, const Framebuffer& out, int band0, int band1, int part0, int part1) {
    // The command's own pixel rectangle, then cut by its clip, the frame, the band and
    // the columns of the part drawn.
    int ix0 = roundEdge(c.x), iy0 = roundEdge(c.y);
    int ix1 = roundEdge(c.x + c.w), iy1 = roundEdge(c.y + c.h);
    if (ix1 <= ix0 || iy1 <= iy0) return;
    int x0 = std::max({ix0, c.clip.x, part0, 0}), x1 = std::min({ix1, c.clip.x + c.clip.w, part1, out.w});
    int y0 = std::max({iy0, c.clip.y, band0, 0}), y1 = std::min({iy1, c.clip.y + c.clip.h, band1, out.h});
    if (x1 <= x0 || y1 <= y0) return;
    const int n = x1 - x0;

    if (!c.image.pixels) {
        if (c.a == 0) return;
        uint32_t colour = premultiply(c.r, c.g, c.b, c.a);
        for (int y = y0; y < y1; ++y)
            fillRow(out.pixels + static_cast<size_t>(y) * out.stride + x0, n, colour);
        return;
    }

    const ImageView& img = c.image;
    // The source part, kept inside the picture.
    int sx0 = std::clamp(static_cast<int>(std::floor(c.srcX)), 0, img.w);
    int sy0 = std::clamp(static_cast<int>(std::floor(c.srcY)), 0, img.h);
    int sx1 = std::clamp(static_cast<int>(std::ceil(c.srcX + c.srcW)), sx0, img.w);
    int sy1 = std::clamp(static_cast<int>(std::ceil(c.srcY + c.srcH)), sy0, img.h);
    if (sx1 <= sx0 || sy1 <= sy0 || c.a == 0) return;
    const int dw = ix1 - ix0, dh = iy1 - iy0, sw = sx1 - sx0, sh = sy1 - sy0;
    const bool sameSize = dw == sw && dh == sh;

    // Nearest source pixel for each output pixel's centre; one to one when the sizes match.
    const bool direct = sameSize && !c.flipX;  // the source row is used as it is
    const int firstColumn = x0 - ix0 + sx0;
    // Otherwise each output pixel's centre is sampled from the source between its four
    // nearest pixels (weights in 256ths), mirrored or not.
    if (!direct) {
        tColumns.resize(static_cast<size_t>(n));
        tNext.resize(static_cast<size_t>(n));
        tWeights.resize(static_cast<size_t>(n));
        tRow.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Sample col = sample(x0 + i - ix0, dw, sw, c.flipX);
            tColumns[static_cast<size_t>(i)] = sx0 + col.first;
            tNext[static_cast<size_t>(i)] = sx0 + col.next;
            tWeights[static_cast<size_t>(i)] = col.weight;
        }
    }

    // A tint multiplies each premultiplied channel: the colour by its tint and the alpha.
    const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    const bool solid = plain && img.opaque;
    const Factors tint = factors(mul255(c.r, c.a), mul255(c.g, c.a), mul255(c.b, c.a), c.a);
    for (int y = y0; y < y1; ++y) {
        Sample row = sample(y - iy0, dh, sh, false);
        const uint32_t* srcRow = img.pixels + static_cast<size_t>(sy0 + row.first) * img.stride;
        const uint32_t* src;
        if (direct) {
            src = srcRow + firstColumn;
        } else {
            const uint32_t* nextRow = img.pixels + static_cast<size_t>(sy0 + row.next) * img.stride;
            for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
                uint32_t top = lerp(srcRow[tColumns[i]], srcRow[tNext[i]], tWeights[i]);
                uint32_t bottom = lerp(nextRow[tColumns[i]], nextRow[tNext[i]], tWeights[i]);
                tRow[i] = lerp(top, bottom, row.weight);
            }
            src = tRow.data();
        }
        uint32_t* dst = out.pixels + static_cast<size_t>(y) * out.stride + x0;
        if (solid)
            copyRow(dst, src, n);
        else if (plain)
            overRow<false>(dst, src, n, tint);
        else
            overRow<true>(dst, src, n, tint);
    }
}

}  // namespace

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (uint32_t(a) << 24) | (mul255(r, a) << 16) | (mul255(g, a) << 8) | mul255(b, a);
}

void premultiplyPixels(uint32_t* px, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = px[i];
        uint32_t a = p >> 24;
        if (a == 255) continue;
        px[i] = (a << 24) | (scale(p, a) & 0x00FFFFFFu);
    }
}

void unpremultiplyPixels(uint32_t* px, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = px[i];
        uint32_t a = p >> 24;
        if (a == 255) continue;
        if (a == 0) {
            px[i] = 0;
            continue;
        }
        auto up = [a](uint32_t c) { return std::min((c * 255 + a / 2) / a, 255u); };
        px[i] = (a << 24) | (up((p >> 16) & 255) << 16) | (up((p >> 8) & 255) << 8) | up(p & 255);
    }
}

void Compositor::drawRows(const std::vector<DrawCommand>& commands, const Framebuffer& out, int y0, int y1,
                          const PixelRect* part) {
    int x0 = part ? part->x : 0, x1 = part ? part->x + part->w : out.w;
    if (part) y0 = std::max(y0, part->y), y1 = std::min(y1, part->y + part->h);
    if (y1 <= y0 || x1 <= x0) return;
    for (const DrawCommand& c : commands) drawCommand(c, out, y0, y1, x0, x1);
}

void Compositor::draw(const std::vector<DrawCommand>& commands, const Framebuffer& out,
                      const std::vector<PixelRect>& parts) {
    if (!out.pixels || out.w <= 0 || out.h <= 0) return;
    const PixelRect whole{0, 0, out.w, out.h};
    // Parts that overlap are joined: two threads must never draw the same pixel.
    std::vector<PixelRect> cut;
    for (const PixelRect& p : parts.empty() ? std::vector<PixelRect>{whole} : parts) {
        PixelRect r = intersect(p, whole);
        if (r.empty()) continue;
        for (size_t i = 0; i < cut.size();) {
            if (intersect(cut[i], r).empty()) {
                ++i;
                continue;
            }
            r = unite(r, cut[i]);
            cut.erase(cut.begin() + static_cast<long>(i));
            i = 0;
        }
        cut.push_back(r);
    }
    // The rows of every part one after another, handed out in slices: a slice that spans
    // two parts draws its rows of each.
    size_t rows = 0;
    long long pixels = 0;
    for (const PixelRect& r : cut) {
        rows += static_cast<size_t>(r.h);
        pixels += static_cast<long long>(r.w) * r.h;
    }
    const size_t minRows = std::max<size_t>(
        kMinBandRows,
        pixels > 0 ? static_cast<size_t>(static_cast<long long>(rows) * kMinBandPixels / pixels) : rows);
    parallelSlices(rows, minRows, [&](size_t from, size_t to) {
        size_t start = 0;
        for (const PixelRect& r : cut) {
            size_t end = start + static_cast<size_t>(r.h);
            if (from < end && to > start) {
                int y0 = r.y + static_cast<int>(std::max(from, start) - start);
                int y1 = r.y + static_cast<int>(std::min(to, end) - start);
                drawRows(commands, out, y0, y1, &r);
            }
            start = end;
        }
    });
}

}  // namespace luma
