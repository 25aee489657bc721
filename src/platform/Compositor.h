#pragma once
// Draws a frame's list of pictures and rectangles into a plain pixel buffer on the CPU.
//
// SDL's own software renderer blends one pixel at a time on one core; without a GPU that
// alone took most of a frame. This does the same work in horizontal bands of rows on the
// worker pool (Parallel.h): each band clips every command to its rows, so no two threads
// ever touch the same pixel and the bands need no locking. Only the parts of the frame
// that changed are drawn again; a small part runs on the calling thread alone.
//
// Pixels are 32-bit ARGB (alpha in the top byte) with premultiplied colour, the layout
// cairo rasterises into. The frame itself ends up opaque.

#include <cstdint>
#include <vector>

#include "platform/DrawList.h"

namespace luma {

// Premultiplied ARGB pixels somebody else owns; stride is in pixels.
struct ImageView {
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0, stride = 0;
    bool opaque = false;  // every pixel has alpha 255: lets an untinted copy skip blending
};

struct DrawCommand {
    ImageView image;                               // no pixels: a plain rectangle of the tint colour
    float x = 0, y = 0, w = 0, h = 0;              // where it lands, output pixels (edges rounded)
    float srcX = 0, srcY = 0, srcW = 0, srcH = 0;  // the part of the image shown, its pixels
    uint8_t r = 255, g = 255, b = 255, a = 255;    // tint, straight (not premultiplied)
    bool flipX = false;                            // mirrored left to right within its source part
    PixelRect clip;                                // nothing is drawn outside it
};

struct Framebuffer {
    uint32_t* pixels = nullptr;
    int w = 0, h = 0, stride = 0;  // stride in pixels
};

// Straight colour and alpha to a premultiplied pixel.
uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In place: straight-alpha ARGB to premultiplied, and back (for SDL textures).
void premultiplyPixels(uint32_t* px, size_t n);
void unpremultiplyPixels(uint32_t* px, size_t n);

class Compositor {
public:
    // Draws the commands in order, later ones on top, into the parts of the frame given
    // (all of it when none are; parts that overlap are drawn as the one holding both);
    // what lies outside them is left as it was.
    static void draw(const std::vector<DrawCommand>& commands, const Framebuffer& out,
                     const std::vector<PixelRect>& parts = {});
    // The same, for rows [y0, y1) of one part only: what one band does.
    static void drawRows(const std::vector<DrawCommand>& commands, const Framebuffer& out, int y0, int y1,
                         const PixelRect* part = nullptr);
    // Rows, and pixels, drawn by one thread at least: fewer are not worth waking another.
    // A dragged item's few hundred rows woke every helper at each frame, and waking them
    // cost more than the drawing they shared.
    static constexpr int kMinBandRows = 16;
    static constexpr long long kMinBandPixels = 64 * 1024;
};

}  // namespace luma
