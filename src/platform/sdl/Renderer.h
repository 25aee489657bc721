#pragma once
// Draws one frame of the engine's scene into an SDL_Renderer.
//
// The 1280 x 720 canvas (origin at the centre, y up) is scaled to fit the output and
// letterboxed. Nodes are drawn in tree order: roots in order, a parent before its
// children, later siblings on top; inactive subtrees and nodes scaled to 0 are skipped.
// Pictures and texts are rasterised at the pixel size they are drawn at and kept until
// they go unused for a while, so a still frame rasterises nothing. A frame is first a
// list of draw commands (a walk of the tree), then drawn from that list.

#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Engine.h"
#include "platform/Widgets.h"
#include "platform/sdl/Compositor.h"

typedef struct _TTF_Font TTF_Font;

namespace luma {

inline constexpr float kCanvasWidth = 1280, kCanvasHeight = 720;

// Where the canvas lands in the output, in output pixels.
struct Viewport {
    int outputW = 1280, outputH = 720;
    float scale = 1, offsetX = 0, offsetY = 0;

    static Viewport fit(int outputW, int outputH);
    // A rectangle of w x h canvas units centred on a canvas point, in output pixels.
    SDL_FRect toPixels(float cx, float cy, float w, float h) const;
    Vec2 toCanvas(float px, float py) const;
};

// One picture as pixels, and as an SDL texture once the texture path has drawn it.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;  // premultiplied ARGB, w * h
    bool opaque = false;
    SDL_Texture* texture = nullptr;

    Picture() = default;
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ImageView view() const { return ImageView{pixels.data(), w, h, w, opaque}; }
};

// Rasterises rows [y0, y1) of an SVG drawing stretched to w x h into pixels (w * h
// premultiplied ARGB, zeroed). Safe on several threads at once, a strip each.
bool rasteriseSvgRows(const std::filesystem::path& file, int w, int h, int y0, int y1, uint32_t* pixels);

// How a frame reaches the window. SDL's software renderer gets a frame composed on the
// CPU by the Compositor and copied in once; a GPU renderer draws the same list with SDL
// textures.
enum class Drawing { Automatic, Compositor, Textures };

class Renderer {
public:
    // fontDir holds DejaVuSans.ttf and DejaVuSans-Bold.ttf.
    Renderer(SDL_Renderer* sdl, const Assets& assets, Log& log, std::filesystem::path fontDir,
             Drawing drawing = Drawing::Automatic);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to the letterbox colour and draws the scene; does not present.
    void draw(const Engine& engine);
    const Viewport& viewport() const { return view_; }
    bool composesOnCpu() const { return compose_; }

    // The caret of the focused field blinks from the last time its text changed; the IME
    // composition is shown after its text until it is committed.
    void setCaretTime(double now) { caretSince_ = now; }
    void setComposition(std::string text) { composition_ = std::move(text); }

    // Counters for tests and benchmarks: how many pictures and texts were rasterised.
    struct Stats {
        long sprites = 0, texts = 0, shapes = 0;
    };
    const Stats& stats() const { return stats_; }

    // Finds the bundled font folder: assets/Fonts, the source tree's, or the system's.
    static std::filesystem::path findFontDir(const Assets& assets);

private:
    struct Raster {
        int w = 0, h = 0;  // 0 x 0: any size (PNG, scaled when drawn)
        std::unique_ptr<Picture> picture;
        long lastUsed = 0;
    };
    struct SpriteEntry {
        bool missing = false;
        bool svg = false;
        std::filesystem::path file;
        std::vector<Raster> rasters;
    };
    struct TextRaster {
        int px = 0, wrap = 0, align = 0;
        bool bold = false;
        Uint32 ink = 0;  // the colour (red, green, blue) drawn into it
        std::unique_ptr<Picture> picture;
        long lastUsed = 0;
    };
    // A picture asked for by this frame and not rasterised yet: all of them are made at
    // once, in parallel, before the frame is drawn.
    struct Pending {
        std::string name;
        SpriteEntry* entry = nullptr;
        Picture* picture = nullptr;
        int w = 0, h = 0;
        bool ok = false;
    };
    // What each draw command shows, resolved once its picture exists.
    struct Source {
        Picture* picture = nullptr;
        float fill = 1;  // the part of the picture's width shown, from the left
    };

    void walk(const Engine& engine);
    void drawNode(const SceneNode& node, Vec3 parentWorld, Vec3 parentScale);
    void drawImage(const ImageWidget& img, Vec3 world, Vec3 scale);
    void drawText(const std::string& text, float fontSize, Color color, const std::string& align, Vec2 size,
                  bool bold, Vec3 world, Vec3 scale, bool fit = false);
    void drawInput(const TextInput& input, Vec3 world, Vec3 scale);
    void drawRect(const SDL_FRect& r, Color c, float cornerPx, float fill);
    void fillRect(const SDL_FRect& r, Color c);
    void pushPicture(Picture* picture, float fill, const SDL_FRect& dst, Color tint, bool flipX);
    void setClip(const SDL_FRect* r);
    bool rasterisePending();
    void compose();
    void drawWithTextures();

    Picture* sprite(const std::string& name, int w, int h);
    // A text picture in its colour (its alpha is applied when drawn) and the size to draw
    // it at (a raster made for a nearly equal size is reused, so a gently pulsing label is
    // not rasterised again each frame); no picture for empty text or no font.
    struct TextDraw {
        Picture* picture = nullptr;
        float w = 0, h = 0;
    };
    TextDraw text(const std::string& text, int px, bool bold, int wrap, int align, Color color);
    Picture* roundedRect(int w, int h, int radius);
    TTF_Font* font(int px, bool bold);
    SDL_Texture* textureOf(Picture& p);
    void evictUnused();

    SDL_Renderer* sdl_;
    const Assets& assets_;
    Log& log_;
    std::filesystem::path fontDir_;
    Viewport view_;
    PixelRect canvasClip_{};
    PixelRect clip_{};
    long frame_ = 0;
    double now_ = 0;
    Stats stats_;

    bool compose_ = false;
    Compositor pool_;
    SDL_Texture* frameTexture_ = nullptr;  // the composed frame, streamed to the renderer
    int frameW_ = 0, frameH_ = 0;
    std::vector<DrawCommand> commands_;
    std::vector<Source> sources_;
    std::vector<Pending> pending_;

    std::unordered_map<std::string, SpriteEntry> sprites_;
    std::unordered_map<std::string, std::vector<TextRaster>> texts_;
    std::unordered_map<uint64_t, Raster> shapes_;
    std::unordered_map<int, TTF_Font*> fonts_;  // px * 2 + bold
    bool fontWarned_ = false;

    double caretSince_ = 0;
    std::string composition_;
};

}  // namespace luma
