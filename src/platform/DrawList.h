#pragma once
// A frame as plain data: what every front end draws, in order, later items on top.
//
// The 1280 x 720 canvas (origin at the centre, y up) is scaled to fit the output whole
// and goes on to the output's edges (see Viewport). Nodes are walked in tree order: roots in order, a parent
// before its children, later siblings on top; inactive subtrees and nodes scaled to 0 are skipped. Each item
// is placed in output pixels already, so a front end only has to draw rectangles, pictures (by asset path, at
// the size given) and runs of text, each inside its clip and with its colour's alpha as opacity.
//
// The list built for a frame is compared with the one before it: what differs is the
// damage, the only part of the output that has to be drawn and shown again. When nothing
// in the scene changed the damage is empty and a front end draws nothing at all.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/ScreenShape.h"

namespace luma {

class Engine;
class ImageWidget;
class SceneNode;

// Whole output pixels: x, y of the top left corner, width and height.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
    bool empty() const { return w <= 0 || h <= 0; }
};

PixelRect intersect(const PixelRect& a, const PixelRect& b);
// The smallest rectangle holding both (an empty one adds nothing).
PixelRect unite(const PixelRect& a, const PixelRect& b);

// Output pixels with fractions: x, y of the top left corner, width and height.
struct FloatRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const FloatRect&) const = default;
};

// Safe-area margins of the output (notches, rounded corners), in output pixels.
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

// Where the canvas lands in the output, in output pixels. The 1280 x 720 design fits
// whole, centred, and the canvas goes on around it to the output's edges: no bars.
struct Viewport {
    int outputW = 1280, outputH = 720;
    float scale = 1, offsetX = 0, offsetY = 0;
    float pixelRatio = 1;  // output pixels per CSS pixel (per window pixel on a desktop)
    Insets safe;
    bool operator==(const Viewport&) const = default;

    static Viewport fit(int outputW, int outputH, float pixelRatio = 1, Insets safe = {});
    // A rectangle of w x h canvas units centred on a canvas point, in output pixels.
    FloatRect toPixels(float cx, float cy, float w, float h) const;
    Vec2 toCanvas(float px, float py) const;
    // The output's pixels: the canvas covers them all.
    PixelRect canvasPixels() const;
    // A text's size in output pixels for a height of `units` canvas units: never below
    // kLeastTextCss, so that it stays readable on a small screen (0: too small to draw).
    int textPixels(float units) const;
    int leastTextPixels() const;
    // A rectangle (output pixels) moved in from the output's edges, inside the safe area,
    // as far as it fits there.
    FloatRect keptInside(FloatRect r) const;
    // The screen as the game sees it: canvas shown, safe margins, how much the interface grows.
    ScreenShape shape() const;
};

// The interface grows until a canvas unit is this many CSS pixels (a 64-unit round
// button 48 px), at most by kMaxInterfaceGrowth.
inline constexpr float kFingerUnitCss = 0.75f;
inline constexpr float kMaxInterfaceGrowth = 1.6f;

enum class TextAlign : uint8_t { Left, Center, Right };

// One run of text as the front end is asked to lay it out: wrapped at `wrap` pixels
// (0: one line), each line aligned within that width.
struct TextRun {
    std::string_view text;
    int px = 0;
    bool bold = false;
    int wrap = 0;
    TextAlign align = TextAlign::Center;
};

// The size a text run takes when drawn, from the front end's own font. `raster` is the
// front end's handle for what it made while measuring (the list only carries it back).
struct TextSize {
    float w = 0, h = 0;
    const void* raster = nullptr;
};

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // No size (0 x 0) for text that draws nothing.
    virtual TextSize measure(const TextRun& run, Color color) = 0;
};

// A caption held to `boxW` output pixels on one line (a TextLabel's `fit`): drawn smaller
// where it would not fit, down to the least text size, then cut short with "…" where even
// that is too wide (`shortened` then holds the text the run shows). The size is the run's
// as it ends, measured last.
TextSize fitCaption(const Viewport& view, TextMeasure& measure, TextRun& run, float boxW,
                    std::string& shortened, Color color);

enum class DrawKind : uint8_t {
    Rect,     // a plain rectangle of `color`, with rounded corners of `corner` pixels
    Picture,  // `asset` rasterised at rasterW x rasterH, tinted by `color`; drawn as a
              // Rect of its colour and corner when the picture cannot be had
    Text,     // `text` in `color`, laid out as the run says, drawn at `dst`'s size
};

struct DrawItem {
    DrawKind kind = DrawKind::Rect;
    FloatRect dst;                 // where it lands, output pixels (edges on whole pixels, but text scaled)
    PixelRect clip;                // nothing is drawn outside it
    Color color;                   // straight colour; its alpha is the item's opacity
    float fill = 1;                // Rect and Picture: the part of the shape shown, from its left
    bool flipX = false;            // Picture: mirrored left to right (the kept part too)
    int rasterW = 0, rasterH = 0;  // Rect and Picture: the whole shape's size in pixels
    int corner = 0;                // Rect, and a Picture drawn as its colour: corner radius
    std::string asset;             // Picture: the asset path
    std::string text;              // Text
    int px = 0;                    // Text: font size in pixels
    bool bold = false;
    int wrap = 0;
    TextAlign align = TextAlign::Center;
    const void* raster = nullptr;  // Text: the measure's handle; not part of what is drawn

    // The output pixels it may touch: its rectangle rounded outwards, cut by its clip.
    PixelRect bounds() const;
    // Draws the same pixels (the raster handle aside).
    bool sameAs(const DrawItem& o) const;
};

// The focused text field's state that is not in the scene.
struct TextEditing {
    std::string_view composition;  // the IME's text not committed yet, shown after the field's
    double caretSince = 0;         // the caret blinks from the last time the text changed
};

class DrawList {
public:
    // Walks the scene into items for this output. Damage is measured against the list
    // built before; a new viewport damages the whole output.
    void build(const Engine& engine, const Viewport& view, TextMeasure& measure,
               const TextEditing& editing = {});

    const std::vector<DrawItem>& items() const { return items_; }
    const Viewport& viewport() const { return view_; }
    // The parts of the output that differ from the list before, none overlapping another
    // by more than a shared edge; empty when the frame would look the same.
    const std::vector<PixelRect>& damage() const { return damage_; }
    // Adds a part to the damage, for what changed outside the list (a picture that
    // arrived, a lost window surface); the whole output when no rectangle is given.
    void invalidate();
    void invalidate(const PixelRect& r);
    // The next build damages everything (the front end lost what it drew).
    void forget() { previous_.clear(), haveView_ = false; }

    // For tests that tap what is drawn: the images of the last frame in drawing order,
    // each with its node and its rectangle in canvas units (centre and size). Kept only
    // while recording is on; the pointers are good until the scene next changes.
    struct Drawn {
        const SceneNode* node = nullptr;
        const ImageWidget* image = nullptr;
        float x = 0, y = 0, w = 0, h = 0;
    };
    void recordDrawn(bool on) {
        recordDrawn_ = on;
        drawn_.clear();
    }
    const std::vector<Drawn>& drawn() const { return drawn_; }

    // The pictures of the screens one step away, at the size they would be drawn: every
    // hidden node whose parent is shown, as it would look shown (what is hidden under it
    // stays out). Those of a hidden node beside a shown one (another room, another tab)
    // come first, then the rest in tree order. A front
    // end makes them ahead, so that a room or a panel opened next is drawn at once.
    struct PictureWanted {
        virtual ~PictureWanted() = default;
        virtual void want(const std::string& asset, int w, int h) = 0;
    };
    static void ahead(const Engine& engine, const Viewport& view, PictureWanted& out);

    // The canvas's own background.
    static inline const Color kCanvasBackground{242 / 255.f, 238 / 255.f, 230 / 255.f, 1};
    // How a held button is drawn: this many canvas units lower, its pictures this much darker.
    static constexpr float kPressDepth = 3;
    static constexpr float kPressShade = 0.82f;

private:
    struct Walk;
    void diff();

    std::vector<DrawItem> items_, previous_;
    std::vector<PixelRect> damage_;
    std::vector<Drawn> drawn_;
    bool recordDrawn_ = false;
    Viewport view_;
    bool haveView_ = false;
};

}  // namespace luma
