#include "platform/sdl/Renderer.h"

#include <SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "platform/Parallel.h"
#include "platform/sdl/FontFace.h"

namespace luma {

namespace {

constexpr int kMaxFontPx = 512;
// A picture or text unused for this many frames gives its pixels back.
// A picture or text off the screen this long (in the game's seconds) gives its pixels
// back: long enough that going back to a room or a shop tab seen a while ago finds its
// pictures still there, short enough that a long session does not keep every screen.
constexpr double kKeepSeconds = 90;
constexpr double kEvictEvery = 5;
// The screens one step away are looked at for pictures to make ahead this often, in the
// game's seconds, while nothing changes on the screen.
constexpr double kAheadEvery = 1;
// At most this many bytes of pictures are made ahead: the other rooms of a big house,
// floors and walls.
constexpr long long kAheadBytes = 24LL << 20;

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

Uint32 inkOf(Color c) {
    return (Uint32(channel(c.r)) << 16) | (Uint32(channel(c.g)) << 8) | channel(c.b);
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Straight pixels made ready to draw: premultiplied, and marked opaque when they are.
void premultiply(Picture& p) {
    premultiplyPixels(p.pixels.data(), p.pixels.size());
    p.opaque = std::all_of(p.pixels.begin(), p.pixels.end(), [](uint32_t px) { return (px >> 24) == 255; });
}

// An SDL surface (any format) as premultiplied pixels.
bool fromSurface(SDL_Surface* s, Picture& out) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    out.w = argb->w;
    out.h = argb->h;
    out.pixels.resize(static_cast<size_t>(out.w) * out.h);
    for (int y = 0; y < out.h; ++y)
        std::memcpy(out.pixels.data() + static_cast<size_t>(y) * out.w,
                    static_cast<const char*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                    static_cast<size_t>(out.w) * 4);
    SDL_FreeSurface(argb);
    premultiply(out);
    return true;
}

}  // namespace

bool rasteriseSvgRows(const std::filesystem::path& file, int w, int h, int y0, int y1, uint32_t* pixels) {
    if (w <= 0 || h <= 0 || y0 < 0 || y1 > h || y1 <= y0) return false;
    GError* err = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &err);
    if (!handle) {
        if (err) g_error_free(err);
        return false;
    }
    double iw = 0, ih = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &iw, &ih) || iw <= 0 || ih <= 0) {
        gboolean hasW = false, hasH = false, hasBox = false;
        RsvgLength lw{}, lh{};
        RsvgRectangle box{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasBox, &box);
        iw = hasBox ? box.width : w;
        ih = hasBox ? box.height : h;
        if (iw <= 0 || ih <= 0) iw = w, ih = h;
    }

    // Cairo draws straight into the picture's own rows: the same premultiplied ARGB.
    bool ok = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) == w * 4;
    cairo_surface_t* surface =
        ok ? cairo_image_surface_create_for_data(
                 reinterpret_cast<unsigned char*>(pixels + static_cast<size_t>(y0) * w), CAIRO_FORMAT_ARGB32,
                 w, y1 - y0, w * 4)
           : nullptr;
    if (surface) {
        cairo_t* cr = cairo_create(surface);
        // The rows above the strip are drawn off the top; whole pixels, so the strips of
        // a picture meet exactly.
        cairo_translate(cr, 0, -y0);
        // Stretch the drawing to the rectangle, as an image widget does with any picture.
        cairo_scale(cr, w / iw, h / ih);
        RsvgRectangle viewport{0, 0, iw, ih};
        ok = rsvg_handle_render_document(handle, cr, &viewport, &err);
        if (err) g_error_free(err);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
    return ok;
}

void warmUpRasterising() {
    // librsvg and cairo start up with a tiny drawing, here on the rasteriser's thread
    // rather than inside the first frame. (No text: the game's drawings have none, and the
    // font setup behind it alone took 10 ms.)
    static const char kSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                               R"(<rect width="4" height="4" fill="#fff"/></svg>)";
    GError* err = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(kSvg), sizeof kSvg - 1, &err);
    if (err) g_error_free(err);
    if (!handle) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, 4, 4};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
}

bool loadPicture(const std::filesystem::path& file, Picture& out) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return false;
    bool ok = fromSurface(s, out);
    SDL_FreeSurface(s);
    return ok;
}

Picture::~Picture() {
    if (texture) SDL_DestroyTexture(texture);
}

Renderer::Renderer(SDL_Window* window, SDL_Renderer* sdl, const Assets& assets, Log& log,
                   std::filesystem::path fontDir)
    : window_(window), sdl_(sdl), assets_(assets), log_(log), fontDir_(std::move(fontDir)), compose_(!sdl) {
    // What the first frame would otherwise pay for: the two font files opened, and the
    // worker pool's threads started.
    font(16, false);
    font(16, true);
    parallelSlices(64, 1, [](size_t, size_t) {});
}

Renderer::~Renderer() {
    // Pictures hold textures of the SDL renderer: they go first.
    sprites_.clear();
    texts_.clear();
    shapes_.clear();
}

std::filesystem::path Renderer::findFontDir(const Assets& assets) {
    std::vector<std::filesystem::path> candidates{assets.root() / "Fonts"};
#ifdef LUMA_DEV_ASSETS
    candidates.push_back(std::filesystem::path(LUMA_DEV_ASSETS) / "Fonts");
#endif
    candidates.push_back("/usr/share/fonts/truetype/dejavu");
    std::error_code ec;
    for (auto& c : candidates)
        if (std::filesystem::exists(c / "DejaVuSans.ttf", ec)) return c;
    return candidates.front();
}

void Renderer::outputSize(int* w, int* h) const {
    if (sdl_) {
        SDL_GetRendererOutputSize(sdl_, w, h);
        return;
    }
    // The window surface has the window's size in pixels.
    *w = *h = 0;
    SDL_GetWindowSizeInPixels(window_, w, h);
}

Viewport Renderer::viewOf(int w, int h) const {
    // Window pixels stand for CSS pixels: on a high-density display there are more
    // output pixels to each.
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    return Viewport::fit(w, h, ww > 0 && w > 0 ? static_cast<float>(w) / ww : 1);
}

Viewport Renderer::outputView() const {
    int w = 0, h = 0;
    outputSize(&w, &h);
    return viewOf(w, h);
}

SDL_Surface* Renderer::windowSurface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) {
        log_.error(std::string("cannot draw in the window: ") + SDL_GetError());
        return nullptr;
    }
    // A new surface (the window was resized) holds nothing of what was drawn.
    if (s != surface_) list_.forget();
    surface_ = s;
    return s;
}

TextSize Renderer::measure(const TextRun& run, Color color) {
    TextDraw t = text(run.text, run.px, run.bold, run.wrap, run.align, color);
    if (!t.picture) return {};
    return TextSize{t.w, t.h, t.picture};
}

void Renderer::draw(const Engine& engine, const TextEditing& editing, bool whole) {
    int w = 0, h = 0;
    if (compose_) {
        SDL_Surface* s = windowSurface();
        if (!s) return;
        w = s->w;
        h = s->h;
    } else {
        outputSize(&w, &h);
    }
    view_ = viewOf(w, h);
    ++frameNumber_;
    dropped_.clear();
    now_ = engine.time();
    // SDL's own drawing keeps no frame from the last: all of it again once uncovered.
    if (exposed_ && !compose_) whole = true, exposed_ = false;
    if (whole) list_.forget();
    const auto start = frameStart_.value_or(std::chrono::steady_clock::now());
    frameStart_.reset();
    list_.build(engine, view_, *this, editing);
    // Pictures made since the last frame go where they were waited for.
    if (long finished = rasteriser_.finished(); finished != seenFinished_) {
        seenFinished_ = finished;
        // Only where a picture is made now: another still being made would be composed
        // again for nothing, once more for each picture that comes before it.
        std::erase_if(waiting_, [&](const Waiting& entry) {
            std::shared_ptr<const Picture> p = entry.picture.lock();
            if (p && p->state.load(std::memory_order_acquire) == Picture::Queued) return false;
            list_.invalidate(entry.where);
            return true;
        });
    }
    if (now_ - lastEvicted_ >= kEvictEvery || now_ < lastEvicted_) {
        lastEvicted_ = now_;
        evictUnused();
    }
    if (list_.damage().empty()) {
        // A still screen: time to make the next screens' pictures.
        if (waiting_.empty() && (now_ - lastAhead_ >= kAheadEvery || now_ < lastAhead_)) {
            lastAhead_ = now_;
            wantAhead(engine);
        }
        return;
    }
    const std::vector<DrawItem>& items = list_.items();

    // New pictures are made on the rasteriser's thread, waited for as long as the frame
    // can afford; one that cannot be read is drawn as its colour instead.
    std::vector<const Picture*> needed;
    for (const DrawItem& item : items)
        if (item.kind == DrawKind::Picture)
            if (Picture* p = sprite(item.asset, item.rasterW, item.rasterH).waiting.get()) {
                rasteriser_.hurry(p);
                needed.push_back(p);
            }
    if (!needed.empty()) {
        std::optional<Rasteriser::Deadline> until;
        if (pictureWait_ >= 0)
            until = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(pictureWait_));
        rasteriser_.waitFor(needed, until);
    }

    commands_.clear();
    sources_.clear();
    for (const DrawItem& item : items) {
        switch (item.kind) {
            case DrawKind::Rect:
                pushShape(item, item.dst.x);
                break;
            case DrawKind::Picture: {
                Found f = sprite(item.asset, item.rasterW, item.rasterH);
                if (f.missing)  // a mirrored block keeps its place
                    pushShape(item, item.flipX ? item.dst.x + item.dst.w - item.rasterW : item.dst.x);
                else if (f.ready)  // perhaps another size, until this one is made
                    pushPicture(f.ready, item.fill, item.dst, item.color, item.flipX, item.clip);
                if (f.waiting) wait(item.bounds(), f.waiting);
                break;
            }
            case DrawKind::Text:
                // Texts carry their colour already: only the alpha is applied.
                if (item.raster)
                    pushPicture(static_cast<Picture*>(const_cast<void*>(item.raster)), 1, item.dst,
                                Color{1, 1, 1, item.color.a}, false, item.clip);
                break;
        }
    }

    for (size_t i = 0; i < commands_.size(); ++i) {
        Source& src = sources_[i];
        if (!src.picture) continue;
        DrawCommand& c = commands_[i];
        c.image = src.picture->view();
        c.srcX = c.srcY = 0;
        c.srcW = static_cast<float>(std::max(1, static_cast<int>(std::lround(src.picture->w * src.fill))));
        c.srcH = static_cast<float>(src.picture->h);
    }

    if (compose_)
        compose();
    else
        drawWithTextures();

    commands_.clear();
    sources_.swap(onScreen_);
    sources_.clear();
}

void Renderer::wait(const PixelRect& where, const std::shared_ptr<Picture>& picture) {
    // Once each: a picture may take many frames to make.
    for (const Waiting& w : waiting_)
        if (w.where == where && w.picture.lock() == picture) return;
    waiting_.push_back(Waiting{where, picture});
}

void Renderer::present() {
    if (sdl_) {
        if (drewAll_) {
            SDL_RenderPresent(sdl_);
            ++stats_.presents;
            stats_.presentedPixels += static_cast<long long>(view_.outputW) * view_.outputH;
        }
        drewAll_ = false;
        return;
    }
    if (exposed_ && surface_) {
        shown_.assign(1, SDL_Rect{0, 0, surface_->w, surface_->h});
        exposed_ = false;
    }
    if (shown_.empty()) return;
    if (SDL_UpdateWindowSurfaceRects(window_, shown_.data(), static_cast<int>(shown_.size())) == 0) {
        ++stats_.presents;
        for (const SDL_Rect& r : shown_) stats_.presentedPixels += static_cast<long long>(r.w) * r.h;
    }
    shown_.clear();
}

SDL_Surface* Renderer::snapshot() {
    SDL_Surface* shot = nullptr;
    if (compose_) {
        if (surface_) shot = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGB24, 0);
    } else {
        int w = 0, h = 0;
        outputSize(&w, &h);
        shot = w > 0 && h > 0 ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24) : nullptr;
        if (shot &&
            SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) != 0) {
            SDL_FreeSurface(shot);
            shot = nullptr;
        }
    }
    if (!shot) log_.error(std::string("screenshot: cannot read the frame: ") + SDL_GetError());
    return shot;
}

void Renderer::pushPicture(Picture* picture, float fill, const FloatRect& dst, Color tint, bool flipX,
                           const PixelRect& clip) {
    DrawCommand c;
    c.x = dst.x;
    c.y = dst.y;
    c.w = dst.w;
    c.h = dst.h;
    c.r = channel(tint.r);
    c.g = channel(tint.g);
    c.b = channel(tint.b);
    c.a = channel(tint.a);
    c.flipX = flipX;
    c.clip = clip;
    commands_.push_back(c);
    sources_.push_back(Source{picture, fill});
}

void Renderer::pushShape(const DrawItem& item, float x) {
    if (item.color.a <= 0) return;
    FloatRect dst{x, item.dst.y, item.dst.w, item.dst.h};
    if (item.corner < 1) {
        pushPicture(nullptr, 1, dst, item.color, false, item.clip);
        return;
    }
    // White with anti-aliased corners, tinted when drawn, its filled part shown.
    if (Picture* shape = roundedRect(item.rasterW, item.rasterH, item.corner))
        pushPicture(shape, item.fill, dst, item.color, false, item.clip);
}

Renderer::Found Renderer::sprite(const std::string& name, int w, int h, bool ahead) {
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
        SpriteEntry e;
        std::optional<std::filesystem::path> file = assets_.resolve(name, {".svg", ".png"});
        if (!file && (endsWith(name, ".svg") || endsWith(name, ".png"))) file = assets_.resolve(name, {""});
        if (file) {
            e.file = *file;
            e.svg = file->extension() == ".svg";
        } else {
            e.missing = true;
            log_.error("picture not found: " + name);
        }
        it = sprites_.emplace(name, std::move(e)).first;
    }
    SpriteEntry& e = it->second;
    if (e.missing) return Found{nullptr, nullptr, true};
    // One size that cannot be made drops every size of the picture.
    for (const Raster& r : e.rasters)
        if (r.picture->state.load(std::memory_order_acquire) == Picture::Failed) {
            log_.error("picture could not be read: " + name);
            e.missing = true;
            // Freed at the next frame: this frame may already hold them (a size waited
            // for, a picture drawn), and the rasteriser may have let its copy go.
            for (Raster& dropped : e.rasters) dropped_.push_back(std::move(dropped));
            e.rasters.clear();
            return Found{nullptr, nullptr, true};
        }
    // The size asked for; else one made for nearly this size, scaled rather than made
    // again (so a pulsing or animated size costs nothing per frame); while the one asked
    // for is being made, the nearest size already made stands in.
    auto distance = [&](const Raster& r) { return std::abs(r.w - w) + std::abs(r.h - h); };
    auto ready = [](const Raster& r) {
        return r.picture->state.load(std::memory_order_acquire) == Picture::Ready;
    };
    Raster *exact = nullptr, *near = nullptr, *fallback = nullptr;
    for (auto& r : e.rasters) {
        if (!e.svg || (r.w == w && r.h == h)) {
            exact = &r;
            continue;
        }
        if (!ready(r)) continue;
        if (!fallback || distance(r) < distance(*fallback)) fallback = &r;
        bool close = std::abs(r.w - w) * 10 <= std::max(w, 10) && std::abs(r.h - h) * 10 <= std::max(h, 10);
        if (close && (!near || distance(r) < distance(*near))) near = &r;
    }
    Raster* use = exact ? exact : near;
    if (!use) {
        size_t standIn = fallback ? static_cast<size_t>(fallback - e.rasters.data()) : e.rasters.size();
        auto pic = std::make_shared<Picture>();
        rasteriser_.request(pic, e.file, e.svg, w, h, ahead);
        e.rasters.push_back(Raster{e.svg ? w : 0, e.svg ? h : 0, std::move(pic), now_});
        use = &e.rasters.back();
        fallback = standIn < e.rasters.size() - 1 ? &e.rasters[standIn] : nullptr;
    }
    use->lastUsed = now_;
    if (ready(*use)) return Found{use->picture.get()};
    if (fallback) fallback->lastUsed = now_;
    return Found{fallback ? fallback->picture.get() : nullptr, use->picture};
}

void Renderer::wantAhead(const Engine& engine) {
    // Up to a budget of memory, in the tree's order (the rooms before the panels over them):
    // the rest is made when it is shown, in its frame's time and the next ones'.
    struct Want : DrawList::PictureWanted {
        Renderer& r;
        long long bytes = 0;
        explicit Want(Renderer& r_) : r(r_) {}
        void want(const std::string& asset, int w, int h) override {
            bytes += 4LL * w * h;
            if (bytes <= kAheadBytes) r.sprite(asset, w, h, true);
        }
    } want{*this};
    DrawList::ahead(engine, view_, want);
}

Renderer::Stats Renderer::stats() const {
    Stats s = stats_;
    s.sprites = rasteriser_.made();
    return s;
}

long long Renderer::heldBytes() const {
    // One being made belongs to the rasteriser's thread until it is ready.
    auto bytes = [](const Picture* p) {
        return p && p->state.load(std::memory_order_acquire) == Picture::Ready
                   ? static_cast<long long>(p->pixels.capacity()) * 4
                   : 0LL;
    };
    long long n = static_cast<long long>(frame_.capacity()) * 4;
    for (const auto& [name, e] : sprites_)
        for (const Raster& r : e.rasters) n += bytes(r.picture.get());
    for (const auto& [str, rasters] : texts_)
        for (const TextRaster& r : rasters) n += bytes(r.picture.get());
    for (const auto& [key, r] : shapes_) n += bytes(r.picture.get());
    return n;
}

FontFace* Renderer::font(int px, bool bold) {
    px = std::min(px, kMaxFontPx);
    // One face per weight, opened once and set to each size as it is wanted: opening the
    // file again for every size took milliseconds each on a screen's first frame.
    Face& face = bold ? bold_ : regular_;
    if (!face.opened) {
        face.opened = true;
        auto file = fontDir_ / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        std::string why;
        face.font = FontFace::open(file, why);
        if (!face.font && !fontWarned_) {
            fontWarned_ = true;
            log_.error("no texts: " + why);
        }
    }
    return face.font && face.font->setSize(px) ? face.font.get() : nullptr;
}

Renderer::TextDraw Renderer::text(std::string_view str, int px, bool bold, int wrap, TextAlign align,
                                  Color color) {
    if (str.empty()) return {};
    Uint32 ink = inkOf(color);
    auto found = texts_.find(str);
    if (found == texts_.end()) found = texts_.emplace(std::string(str), std::vector<TextRaster>{}).first;
    auto& list = found->second;
    auto drawn = [px](const TextRaster& t) {
        if (!t.picture) return TextDraw{};
        float k = t.px > 0 ? static_cast<float>(px) / t.px : 1;
        return TextDraw{t.picture.get(), t.picture->w * k, t.picture->h * k};
    };
    TextRaster* near = nullptr;
    for (auto& t : list) {
        if (t.ink != ink) continue;
        if (t.wrap == wrap && t.align == align && t.bold == bold && t.px == px) {
            t.lastUsed = now_;
            return drawn(t);
        }
        // Close enough to scale: within a tenth in size, wrapped at the same place.
        bool closePx = std::abs(t.px - px) * 10 <= px;
        bool sameWrap = wrap == 0 ? t.wrap == 0 : (t.px > 0 && std::abs(t.wrap * px / t.px - wrap) <= 1);
        if (t.align == align && t.bold == bold && closePx && sameWrap &&
            (!near || std::abs(t.px - px) < std::abs(near->px - px)))
            near = &t;
    }
    if (near) {
        near->lastUsed = now_;
        return drawn(*near);
    }
    TextRaster t{px, wrap, align, bold, ink, nullptr, now_};
    if (FontFace* f = font(px, bold)) {
        TextImage image = f->render(str, ink, wrap, align);
        if (image.w > 0) {
            auto pic = std::make_unique<Picture>();
            pic->w = image.w;
            pic->h = image.h;
            pic->pixels = std::move(image.pixels);
            premultiply(*pic);
            t.picture = std::move(pic);
        }
    }
    ++stats_.texts;
    list.push_back(std::move(t));
    return drawn(list.back());
}

Picture* Renderer::roundedRect(int w, int h, int radius) {
    uint64_t key = (static_cast<uint64_t>(w) << 40) | (static_cast<uint64_t>(h) << 20) | radius;
    auto it = shapes_.find(key);
    if (it != shapes_.end()) {
        it->second.lastUsed = now_;
        return it->second.picture.get();
    }
    // White with anti-aliased corners, tinted when drawn.
    auto pic = std::make_unique<Picture>();
    pic->w = w;
    pic->h = h;
    pic->pixels.assign(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cx = std::clamp(px, float(radius), float(w - radius));
            float cy = std::clamp(py, float(radius), float(h - radius));
            float d = std::hypot(px - cx, py - cy);
            float cover = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            if (cover < 1) pic->pixels[static_cast<size_t>(y) * w + x] = Uint32(cover * 255) * 0x01010101u;
        }
    }
    ++stats_.shapes;
    Picture* out = pic.get();
    shapes_[key] = Raster{w, h, std::move(pic), now_};
    return out;
}

void Renderer::compose() {
    SDL_Surface* s = surface_;
    const int w = s->w, h = s->h;
    // Straight into the window's pixels when they are laid out as the frame is (the alpha
    // byte unused); otherwise into a frame of our own, converted part by part.
    Uint32 format = s->format->format;
    bool direct =
        (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && s->pitch % 4 == 0;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    Framebuffer fb{static_cast<uint32_t*>(s->pixels), w, h, s->pitch / 4};
    if (!direct) {
        frame_.resize(static_cast<size_t>(w) * h);
        fb = Framebuffer{frame_.data(), w, h, w};
    }
    const std::vector<PixelRect>& parts = list_.damage();
    Compositor::draw(commands_, fb, parts);
    for (const PixelRect& p : parts) {
        PixelRect r = intersect(p, PixelRect{0, 0, w, h});
        if (r.empty()) continue;
        if (!direct)
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888,
                              frame_.data() + static_cast<size_t>(r.y) * w + r.x, w * 4, format,
                              static_cast<char*>(s->pixels) + static_cast<size_t>(r.y) * s->pitch +
                                  static_cast<size_t>(r.x) * s->format->BytesPerPixel,
                              s->pitch);
        shown_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        stats_.composedPixels += static_cast<long long>(r.w) * r.h;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

SDL_Texture* Renderer::textureOf(Picture& p) {
    if (p.texture) return p.texture;
    // SDL blends straight alpha.
    std::vector<uint32_t> straight = p.pixels;
    unpremultiplyPixels(straight.data(), straight.size());
    p.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.w, p.h);
    if (p.texture) {
        SDL_UpdateTexture(p.texture, nullptr, straight.data(), p.w * 4);
        SDL_SetTextureScaleMode(p.texture, SDL_ScaleModeLinear);
        // Drawn by SDL from now on (this path never goes back to the compositor): the
        // pixels would only be a second copy.
        if (!compose_) std::vector<uint32_t>().swap(p.pixels);
    }
    return p.texture;
}

void Renderer::drawWithTextures() {
    PixelRect clip{-1, -1, -1, -1};
    for (size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& c = commands_[i];
        if (c.clip.x != clip.x || c.clip.y != clip.y || c.clip.w != clip.w || c.clip.h != clip.h) {
            clip = c.clip;
            SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
            SDL_RenderSetClipRect(sdl_, &r);
        }
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_FRect dst{c.x, c.y, c.w, c.h};
        Picture* pic = sources_[i].picture;
        if (!pic) {
            SDL_SetRenderDrawBlendMode(sdl_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(sdl_, &dst);
            continue;
        }
        SDL_Texture* tex = textureOf(*pic);
        if (!tex) continue;
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        // A picture without see-through pixels, drawn fully opaque, is copied, not blended.
        SDL_SetTextureBlendMode(tex, pic->opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_Rect src{static_cast<int>(c.srcX), static_cast<int>(c.srcY), static_cast<int>(c.srcW),
                     static_cast<int>(c.srcH)};
        if (c.flipX)
            SDL_RenderCopyExF(sdl_, tex, &src, &dst, 0, nullptr, SDL_FLIP_HORIZONTAL);
        else
            SDL_RenderCopyF(sdl_, tex, &src, &dst);
    }
    SDL_RenderSetClipRect(sdl_, nullptr);
    drewAll_ = true;
    stats_.composedPixels += static_cast<long long>(view_.outputW) * view_.outputH;
}

void Renderer::evictUnused() {
    // What is on the screen stays, however long it has been since it was drawn: a still
    // frame draws nothing, so it touches nothing.
    std::unordered_set<const Picture*> shown;
    for (const Source& s : onScreen_) shown.insert(s.picture);
    double cutoff = now_ - kKeepSeconds;
    auto old = [&](auto& r) { return r.lastUsed < cutoff && !shown.count(r.picture.get()); };
    for (auto& [name, e] : sprites_) std::erase_if(e.rasters, old);
    for (auto it = texts_.begin(); it != texts_.end();) {
        std::erase_if(it->second, old);
        it = it->second.empty() ? texts_.erase(it) : std::next(it);
    }
    for (auto it = shapes_.begin(); it != shapes_.end();)
        it = old(it->second) ? shapes_.erase(it) : std::next(it);
}

}  // namespace luma
