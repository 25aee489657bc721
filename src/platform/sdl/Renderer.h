#pragma once
// Draws one frame of the engine's scene into an SDL_Renderer, from the shared draw list.
//
// Without a GPU renderer the frame is composed on the CPU straight into the window's own
// surface (no SDL_Renderer, no GL), and only the parts that changed are composed and shown
// again; a still frame costs nothing but the walk of the scene. With an SDL_Renderer (a
// GPU asked for) the same list is drawn with SDL textures, the whole frame whenever
// anything changed.
//
// Pictures and texts are rasterised at the pixel size they are drawn at and kept until
// they go unused for a while, so a still frame rasterises nothing.

#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Compositor.h"
#include "platform/DrawList.h"
#include "platform/Engine.h"

typedef struct _TTF_Font TTF_Font;

namespace luma {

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

class Renderer : private TextMeasure {
public:
    // fontDir holds DejaVuSans.ttf and DejaVuSans-Bold.ttf. Without an SDL renderer the
    // frame is composed into the window's surface.
    Renderer(SDL_Window* window, SDL_Renderer* sdl, const Assets& assets, Log& log,
             std::filesystem::path fontDir);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws what changed in the scene since the last frame (everything when `whole`);
    // does not present.
    void draw(const Engine& engine, const TextEditing& editing = {}, bool whole = false);
    // Shows what the last draw changed; nothing when it changed nothing.
    void present();
    // The window was uncovered: the next present shows all of it again.
    void exposed() { exposed_ = true; }
    // The frame as it is now, in RGB24 (the caller frees it); null with the reason logged.
    SDL_Surface* snapshot();
    const Viewport& viewport() const { return view_; }
    void outputSize(int* w, int* h) const;
    bool composesOnCpu() const { return compose_; }
    const DrawList& list() const { return list_; }

    // Counters for tests and benchmarks: how many pictures and texts were rasterised, how
    // many pixels were composed and how many frames shown.
    struct Stats {
        long sprites = 0, texts = 0, shapes = 0;
        long long composedPixels = 0, presentedPixels = 0;
        long presents = 0;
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
        int px = 0, wrap = 0;
        TextAlign align = TextAlign::Center;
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

    TextSize measure(const TextRun& run, Color color) override;
    void pushPicture(Picture* picture, float fill, const FloatRect& dst, Color tint, bool flipX,
                     const PixelRect& clip);
    void pushShape(const DrawItem& item, float x);
    bool rasterisePending();
    void compose();
    void drawWithTextures();
    SDL_Surface* windowSurface();

    // The picture of an asset at this size: made before the frame is drawn when new, null
    // when it cannot be had.
    Picture* sprite(const std::string& name, int w, int h);
    // A text picture in its colour (its alpha is applied when drawn) and the size to draw
    // it at (a raster made for a nearly equal size is reused, so a gently pulsing label is
    // not rasterised again each frame); no picture for empty text or no font.
    struct TextDraw {
        Picture* picture = nullptr;
        float w = 0, h = 0;
    };
    TextDraw text(std::string_view text, int px, bool bold, int wrap, TextAlign align, Color color);
    Picture* roundedRect(int w, int h, int radius);
    TTF_Font* font(int px, bool bold);
    SDL_Texture* textureOf(Picture& p);
    void evictUnused();

    SDL_Window* window_;
    SDL_Renderer* sdl_;
    const Assets& assets_;
    Log& log_;
    std::filesystem::path fontDir_;
    Viewport view_;
    DrawList list_;
    long frameNumber_ = 0;
    Stats stats_;

    bool compose_ = false;
    SDL_Surface* surface_ = nullptr;  // the window's, as last composed into
    std::vector<uint32_t> frame_;     // the frame, when the window's pixels are laid out otherwise
    std::vector<SDL_Rect> shown_;     // what the last draw changed, to present
    bool drewAll_ = false;            // the renderer path drew a whole frame to present
    bool exposed_ = false;
    std::vector<DrawCommand> commands_;
    std::vector<Source> sources_;
    std::vector<Pending> pending_;

    std::unordered_map<std::string, SpriteEntry> sprites_;
    // Looked up by the text itself, without copying it into a key first.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<TextRaster>, TextHash, std::equal_to<>> texts_;
    std::unordered_map<uint64_t, Raster> shapes_;
    std::unordered_map<int, TTF_Font*> fonts_;  // px * 2 + bold
    bool fontWarned_ = false;
};

}  // namespace luma
