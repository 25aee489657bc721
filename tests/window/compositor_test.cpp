// The CPU compositor on plain pixel buffers, and SVG rasterising in strips: no window needed.
#include "platform/Compositor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/sdl/Renderer.h"
#include "support/FreshDir.h"

using namespace luma;

namespace {

struct Argb {
    int a, r, g, b;
};

Argb split(uint32_t p) {
    return Argb{int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

bool near(uint32_t got, Argb want, int tol = 1) {
    Argb g = split(got);
    return std::abs(g.a - want.a) <= tol && std::abs(g.r - want.r) <= tol && std::abs(g.g - want.g) <= tol &&
           std::abs(g.b - want.b) <= tol;
}

std::string str(uint32_t p) {
    Argb c = split(p);
    return "(a" + std::to_string(c.a) + " r" + std::to_string(c.r) + " g" + std::to_string(c.g) + " b" +
           std::to_string(c.b) + ")";
}

struct Buffer {
    int w, h;
    std::vector<uint32_t> px;
    Buffer(int w_, int h_, uint32_t fill = 0xFF000000u)
        : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
    Framebuffer fb() { return Framebuffer{px.data(), w, h, w}; }
    uint32_t at(int x, int y) const { return px.at(static_cast<size_t>(y) * w + x); }
};

// An opaque picture where every pixel says where it is: red = x, green = y.
struct Gradient {
    int w, h;
    std::vector<uint32_t> px;
    Gradient(int w_, int h_) : w(w_), h(h_) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.push_back(0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | 7);
    }
    ImageView view() const { return ImageView{px.data(), w, h, w, true}; }
};

DrawCommand picture(const ImageView& img, float x, float y, float w, float h, PixelRect clip) {
    DrawCommand c;
    c.image = img;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.srcW = float(img.w);
    c.srcH = float(img.h);
    c.clip = clip;
    return c;
}

DrawCommand rect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                 PixelRect clip) {
    DrawCommand c;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    c.clip = clip;
    return c;
}

const PixelRect kAll{0, 0, 1 << 20, 1 << 20};

}  // namespace

TEST(Compositor, BandsMeetWithoutASeamAndMatchOneBand) {
    Buffer out(64, 200);
    Gradient g(40, 150);
    std::vector<DrawCommand> list{
        picture(g.view(), 10, 20, 40, 150, kAll),
        // The same picture stretched, half see-through, so every kind of row is crossed.
        picture(g.view(), 3.4f, 7.6f, 51, 181, kAll),
    };
    list[1].a = 128;
    list[1].flipX = true;
    Compositor::draw(list, out.fb());

    Buffer one(64, 200);
    Compositor::drawRows(list, one.fb(), 0, one.h);
    EXPECT_EQ(out.px, one.px);

    // One to one, each output pixel is its source pixel, at every band edge too.
    list.pop_back();
    Buffer exact(64, 200);
    Compositor::draw(list, exact.fb());
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(exact.at(10 + x, 20 + y), g.px[static_cast<size_t>(y) * 40 + x]) << x << "," << y;
    EXPECT_EQ(exact.at(9, 20), 0xFF000000u);
    EXPECT_EQ(exact.at(10, 19), 0xFF000000u);
    EXPECT_EQ(exact.at(50, 169), 0xFF000000u);
    EXPECT_EQ(exact.at(49, 170), 0xFF000000u);
}

TEST(Compositor, ClipRectangleKeepsEverythingInside) {
    Buffer out(100, 100);
    PixelRect clip{20, 30, 40, 10};
    Compositor::draw({rect(0, 0, 100, 100, 0, 255, 0, 255, clip)}, out.fb());
    int green = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            bool inside = x >= 20 && x < 60 && y >= 30 && y < 40;
            EXPECT_EQ(out.at(x, y), inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
            green += inside;
        }
    EXPECT_EQ(green, 400);
    // A clip outside the frame (or empty) draws nothing and touches nothing.
    Buffer none(10, 10);
    Compositor::draw({rect(0, 0, 10, 10, 255, 0, 0, 255, PixelRect{-50, -50, 20, 20}),
                      rect(0, 0, 10, 10, 255, 0, 0, 255, PixelRect{2, 2, 0, 5}),
                      rect(-5, -5, 100, 100, 255, 0, 0, 255, PixelRect{20, 0, 5, 5})},
                     none.fb());
    for (uint32_t p : none.px) EXPECT_EQ(p, 0xFF000000u);
    // Far-off or broken positions draw nothing rather than overflowing.
    float nan = std::nanf("");
    Compositor::draw(
        {rect(1e20f, 0, 5, 5, 255, 0, 0, 255, kAll), rect(-1e20f, -1e20f, 1e20f, 1e20f, 255, 0, 0, 255, kAll),
         rect(nan, nan, 5, 5, 255, 0, 0, 255, kAll), rect(0, 0, nan, 5, 255, 0, 0, 255, kAll)},
        none.fb());
    for (uint32_t p : none.px) EXPECT_EQ(p, 0xFF000000u);
}

TEST(Compositor, MirroredPictureAndItsFilledPart) {
    Gradient g(8, 4);
    Buffer out(20, 10);
    Compositor::draw({[&] {
                         auto c = picture(g.view(), 2, 3, 8, 4, kAll);
                         c.flipX = true;
                         return c;
                     }()},
                     out.fb());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out.at(2 + x, 3 + y), g.px[static_cast<size_t>(y) * 8 + (7 - x)]) << x << "," << y;

    // The left half of the picture, mirrored: its column 0 lands on the right.
    Buffer half(20, 10);
    auto c = picture(g.view(), 0, 0, 4, 4, kAll);
    c.srcW = 4;
    c.flipX = true;
    Compositor::draw({c}, half.fb());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(half.at(x, 0), g.px[static_cast<size_t>(3 - x)]) << x;
    EXPECT_EQ(half.at(4, 0), 0xFF000000u);
}

TEST(Compositor, ScaledPictureIsSampledBetweenItsPixels) {
    // Black then white, doubled: each output centre lies a quarter of the way between.
    std::vector<uint32_t> bw{0xFF000000u, 0xFFFFFFFFu};
    Buffer out(4, 1, 0xFF00FF00u);
    Compositor::draw({picture(ImageView{bw.data(), 2, 1, 2, true}, 0, 0, 4, 1, kAll)}, out.fb());
    int want[] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(near(out.at(x, 0), Argb{255, want[x], want[x], want[x]})) << x << str(out.at(x, 0));
    // Mirrored and doubled: the same ramp the other way round.
    auto m = picture(ImageView{bw.data(), 2, 1, 2, true}, 0, 0, 4, 1, kAll);
    m.flipX = true;
    Compositor::draw({m}, out.fb());
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(near(out.at(x, 0), Argb{255, want[3 - x], want[3 - x], want[3 - x]})) << x;

    // A solid picture drawn a little larger or smaller keeps its colour to every edge,
    // and a see-through border stays see-through only at the edge it was.
    Gradient g(30, 20);
    for (auto& p : g.px) p = 0xFF2060A0u;
    for (float size : {27.f, 33.f, 61.f}) {
        Buffer big(70, 70, 0xFF000000u);
        Compositor::draw({picture(g.view(), 5, 5, size, size, kAll)}, big.fb());
        int s = static_cast<int>(size);
        for (int y = 5; y < 5 + s; ++y)
            for (int x = 5; x < 5 + s; ++x)
                ASSERT_EQ(big.at(x, y), 0xFF2060A0u) << size << " at " << x << "," << y;
        EXPECT_EQ(big.at(4, 5), 0xFF000000u);
        EXPECT_EQ(big.at(5 + s, 5 + s - 1), 0xFF000000u);
    }
}

TEST(Compositor, HalfTransparentPicturesBlendToTheExpectedColour) {
    struct Case {
        const char* what;
        uint32_t under;      // opaque, what is already there
        uint32_t source;     // straight alpha, as an artist drew it
        uint8_t r, g, b, a;  // the tint
        Argb want;
    };
    for (const Case& c : {
             Case{"half red over blue", 0xFF0000FFu, 0x80FF0000u, 255, 255, 255, 255, {255, 128, 0, 127}},
             Case{"opaque white faded to a quarter",
                  0xFF000000u,
                  0xFFFFFFFFu,
                  255,
                  255,
                  255,
                  64,
                  {255, 64, 64, 64}},
             Case{"white tinted blue, half alpha, over red",
                  0xFFFF0000u,
                  0xFFFFFFFFu,
                  0,
                  0,
                  255,
                  128,
                  {255, 127, 0, 128}},
             Case{"half grey tinted red over green",
                  0xFF00FF00u,
                  0x80808080u,
                  255,
                  0,
                  0,
                  255,
                  {255, 64, 127, 0}},
             Case{"fully transparent leaves the pixel",
                  0xFF123456u,
                  0x00FFFFFFu,
                  255,
                  255,
                  255,
                  255,
                  {255, 0x12, 0x34, 0x56}},
         }) {
        // A row long enough for the four-at-a-time loop and its tail.
        std::vector<uint32_t> src(7, c.source);
        premultiplyPixels(src.data(), src.size());
        Buffer out(7, 1, c.under);
        auto cmd = picture(ImageView{src.data(), 7, 1, 7, false}, 0, 0, 7, 1, kAll);
        cmd.r = c.r, cmd.g = c.g, cmd.b = c.b, cmd.a = c.a;
        Compositor::drawRows({cmd}, out.fb(), 0, 1);
        for (int x = 0; x < 7; ++x)
            EXPECT_TRUE(near(out.at(x, 0), c.want)) << c.what << " at " << x << ": " << str(out.at(x, 0));
    }
    // A plain rectangle of half-transparent colour.
    Buffer out(9, 1, 0xFFFFFFFFu);
    Compositor::drawRows({rect(0, 0, 9, 1, 0, 0, 0, 128, kAll)}, out.fb(), 0, 1);
    for (uint32_t p : out.px) EXPECT_TRUE(near(p, Argb{255, 127, 127, 127})) << str(p);
}

TEST(Compositor, PremultipliedPixelsGoBackToStraightAlpha) {
    std::vector<uint32_t> px{0xFF102030u, 0x80FF8040u, 0x00FFFFFFu, 0x01FF0000u, 0xC0FFFFFFu};
    auto straight = px;
    premultiplyPixels(px.data(), px.size());
    EXPECT_EQ(px[0], 0xFF102030u);
    EXPECT_TRUE(near(px[1], Argb{128, 128, 64, 32}));
    EXPECT_EQ(px[2], 0u);
    unpremultiplyPixels(px.data(), px.size());
    EXPECT_EQ(px[0], straight[0]);
    EXPECT_TRUE(near(px[1], split(straight[1]), 2)) << str(px[1]);
    EXPECT_EQ(px[2], 0u);
    EXPECT_TRUE(near(px[4], split(straight[4]), 2)) << str(px[4]);
}

TEST(Compositor, PartsDrawnAgainMatchTheWholeFrameAndLeaveTheRest) {
    Gradient g(40, 150);
    std::vector<DrawCommand> list{
        rect(0, 0, 300, 200, 10, 20, 30, 255, kAll),
        picture(g.view(), 3.4f, 7.6f, 251, 181, kAll),
        rect(100, 50, 80, 90, 200, 0, 0, 100, PixelRect{90, 40, 70, 200}),
    };
    list[1].a = 200;
    list[1].flipX = true;
    Buffer whole(300, 200);
    Compositor::draw(list, whole.fb());

    // Parts of every shape: a few rows (drawn on the calling thread), a tall one, one off
    // the frame's edge, and one row.
    const std::vector<PixelRect> parts{
        {5, 5, 30, 7}, {120, 0, 40, 200}, {280, 190, 50, 50}, {0, 100, 110, 1}};
    Buffer some(300, 200);
    std::fill(some.px.begin(), some.px.end(), 0xFF123456u);
    Compositor::draw(list, some.fb(), parts);
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            bool inside = false;
            for (const PixelRect& p : parts) inside |= x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
            ASSERT_EQ(some.at(x, y), inside ? whole.at(x, y) : 0xFF123456u) << x << "," << y;
            drawn += inside;
        }
    EXPECT_EQ(drawn, 30 * 7 + 40 * 200 + 20 * 10 + 110);
    // Overlapping parts are drawn as one: the pixels are still the whole frame's.
    Buffer joined(300, 200);
    Compositor::draw(list, joined.fb(), {{0, 0, 200, 120}, {100, 100, 200, 100}});
    EXPECT_EQ(joined.px, whole.px);
}

TEST(Compositor, DrawingRasterisedInStripsMatchesItDrawnWhole) {
    namespace fs = std::filesystem;
    fs::path dir = support::freshDir("strips");
    fs::path file = dir / "art.svg";
    // Curves, a gradient and a half-pixel-thick line crossing where the strips meet.
    std::ofstream(file) << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="40">
      <defs><linearGradient id="g" x2="0" y2="1"><stop offset="0" stop-color="#f00"/>
      <stop offset="1" stop-color="#00f" stop-opacity="0.3"/></linearGradient></defs>
      <rect width="50" height="40" fill="url(#g)"/>
      <circle cx="25" cy="20" r="17" fill="#0f0" fill-opacity="0.6" stroke="#000" stroke-width="1.5"/>
      <path d="M0 13.3 L50 26.7" stroke="#fff" stroke-width="0.5"/></svg>)svg";
    const int w = 173, h = 131;  // stretched, to an odd size
    std::vector<uint32_t> whole(static_cast<size_t>(w) * h, 0), strips(whole.size(), 0);
    ASSERT_TRUE(rasteriseSvgRows(file, w, h, 0, h, whole.data()));
    for (int y = 0; y < h; y += 37)
        ASSERT_TRUE(rasteriseSvgRows(file, w, h, y, std::min(h, y + 37), strips.data()));
    int differ = 0;
    for (size_t i = 0; i < whole.size(); ++i) differ += !near(strips[i], split(whole[i]), 1);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(std::count_if(whole.begin(), whole.end(), [](uint32_t p) { return (p >> 24) != 0; }),
              w * h / 2);
    EXPECT_FALSE(rasteriseSvgRows(dir / "none.svg", w, h, 0, h, whole.data()));
    EXPECT_FALSE(rasteriseSvgRows(file, w, h, 10, 5, whole.data()));
    fs::remove_all(dir);
}
