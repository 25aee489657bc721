#pragma once
// Draws one frame of the engine's scene into the window, from the shared draw list.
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

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Compositor.h"
#include "platform/DrawList.h"
#include "platform/Engine.h"
#include "platform/sdl/Rasteriser.h"

namespace luma {

class FontFace;

// One picture as pixels, and as an SDL texture once the texture path has drawn it. A
// picture being made (Queued) is touched by the rasteriser's thread alone.
struct Picture {
    enum State { Queued, Ready, Failed };
    std::atomic<int> state{Ready};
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
// Starts librsvg and cairo up with a tiny drawing, so that their setup is not paid inside
// a frame.
void warmUpRasterising();
// Reads a PNG (or any image SDL_image reads) as premultiplied pixels.
bool loadPicture(const std::filesystem::path& file, Picture& out);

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
    // does not present. New pictures are waited for until the wait's end (none: all of
    // them, as a screenshot wants); the ones not made by then are drawn when they are.
    void draw(const Engine& engine, const TextEditing& editing = {}, bool whole = false);
    // How long a frame waits for new pictures, in seconds; below 0, as long as they take.
    // The wait counts from the frame's start when it is marked (the game's own work in
    // the frame comes out of the same budget), else from the draw.
    void setPictureWait(double seconds) { pictureWait_ = seconds; }
    void frameStarts() { frameStart_ = std::chrono::steady_clock::now(); }
    // Some picture on the screen is still being made.
    bool waiting() const { return !waiting_.empty(); }
    // Shows what the last draw changed; nothing when it changed nothing.
    void present();
    // The window was uncovered: the next present shows all of it again.
    void exposed() { exposed_ = true; }
    // The frame as it is now, in RGB24 (the caller frees it); null with the reason logged.
    SDL_Surface* snapshot();
    const Viewport& viewport() const { return view_; }
    void outputSize(int* w, int* h) const;
    // Where the canvas lands on an output of w x h pixels of this window, and on the
    // window's output as it is now.
    Viewport viewOf(int w, int h) const;
    Viewport outputView() const;
    // Texts measured as this renderer draws them.
    TextMeasure& textMeasure() { return *this; }
    bool composesOnCpu() const { return compose_; }
    const DrawList& list() const { return list_; }
    // For tests that tap what is drawn (see DrawList::recordDrawn).
    using Drawn = DrawList::Drawn;
    void recordDrawn(bool on) { list_.recordDrawn(on); }
    const std::vector<Drawn>& drawn() const { return list_.drawn(); }

    // Counters for tests and benchmarks: how many pictures and texts were made, how many
    // pixels were composed and how many frames shown.
    struct Stats {
        long sprites = 0, texts = 0, shapes = 0;
        long long composedPixels = 0, presentedPixels = 0;
        long presents = 0;
    };
    Stats stats() const;
    // The bytes of pixels it holds: pictures (those made ahead too), texts, shapes, and
    // the frame when it keeps its own.
    long long heldBytes() const;

    // Finds the bundled font folder: assets/Fonts, the source tree's, or the system's.
    static std::filesystem::path findFontDir(const Assets& assets);

private:
    struct Raster {
        int w = 0, h = 0;                  // 0 x 0: any size (PNG, scaled when drawn)
        std::shared_ptr<Picture> picture;  // shared with the rasteriser while it is made
        double lastUsed = 0;               // the game time it was last drawn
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
        double lastUsed = 0;  // the game time it was last drawn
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
    // A picture to draw now (the one asked for, or another size of it while that one is
    // made), the one being made, or neither when the asset cannot be had.
    struct Found {
        Picture* ready = nullptr;
        std::shared_ptr<Picture> waiting;
        bool missing = false;
    };
    Found sprite(const std::string& name, int w, int h, bool ahead = false);
    void wantAhead(const Engine& engine);
    void compose();
    void drawWithTextures();
    SDL_Surface* windowSurface();

    // A text picture in its colour (its alpha is applied when drawn) and the size to draw
    // it at (a raster made for a nearly equal size is reused, so a gently pulsing label is
    // not rasterised again each frame); no picture for empty text or no font.
    struct TextDraw {
        Picture* picture = nullptr;
        float w = 0, h = 0;
    };
    TextDraw text(std::string_view text, int px, bool bold, int wrap, TextAlign align, Color color);
    Picture* roundedRect(int w, int h, int radius);
    FontFace* font(int px, bool bold);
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
    double now_ = 0, lastEvicted_ = 0;
    Stats stats_;

    bool compose_ = false;
    SDL_Surface* surface_ = nullptr;  // the window's, as last composed into
    std::vector<uint32_t> frame_;     // the frame, when the window's pixels are laid out otherwise
    std::vector<SDL_Rect> shown_;     // what the last draw changed, to present
    bool drewAll_ = false;            // the renderer path drew a whole frame to present
    bool exposed_ = false;
    std::vector<DrawCommand> commands_;
    std::vector<Source> sources_;
    std::vector<Source> onScreen_;  // what the last frame drawn shows
    Rasteriser rasteriser_;
    double pictureWait_ = 0.012;
    std::optional<std::chrono::steady_clock::time_point> frameStart_;
    long seenFinished_ = 0;
    // Where a picture still being made belongs, drawn again once that picture is made.
    struct Waiting {
        PixelRect where;
        std::weak_ptr<const Picture> picture;
    };
    std::vector<Waiting> waiting_;
    void wait(const PixelRect& where, const std::shared_ptr<Picture>& picture);
    double lastAhead_ = -1e9;

    std::unordered_map<std::string, SpriteEntry> sprites_;
    std::vector<Raster> dropped_;  // pictures given up on this frame, freed at the next
    // Looked up by the text itself, without copying it into a key first.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<TextRaster>, TextHash, std::equal_to<>> texts_;
    std::unordered_map<uint64_t, Raster> shapes_;
    struct Face {
        std::unique_ptr<FontFace> font;
        bool opened = false;
    };
    Face regular_, bold_;
    bool fontWarned_ = false;
};

}  // namespace luma
