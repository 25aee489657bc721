#include "platform/sdl/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Parallel.h"

namespace luma {

namespace {

constexpr int kMaxFontPx = 512;
// A picture or text unused for this many frames gives its pixels back.
constexpr long kKeepFrames = 300;
constexpr long kEvictEvery = 120;
// A drawing is rasterised in strips of about this many pixels (and at least these rows).
constexpr int kStripPixels = 128 * 1024;
constexpr int kStripRows = 16;

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

Uint32 inkOf(Color c) {
    return (Uint32(channel(c.r)) << 16) | (Uint32(channel(c.g)) << 8) | channel(c.b);
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool allOpaque(const std::vector<uint32_t>& px) {
    return std::all_of(px.begin(), px.end(), [](uint32_t p) { return (p >> 24) == 255; });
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
    premultiplyPixels(out.pixels.data(), out.pixels.size());
    out.opaque = allOpaque(out.pixels);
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

namespace {

bool loadPng(const std::filesystem::path& file, Picture& out) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return false;
    bool ok = fromSurface(s, out);
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

Picture::~Picture() {
    if (texture) SDL_DestroyTexture(texture);
}

Renderer::Renderer(SDL_Window* window, SDL_Renderer* sdl, const Assets& assets, Log& log,
                   std::filesystem::path fontDir)
    : window_(window), sdl_(sdl), assets_(assets), log_(log), fontDir_(std::move(fontDir)), compose_(!sdl) {
    TTF_Init();  // counted: balanced by the TTF_Quit below
}

Renderer::~Renderer() {
    // Pictures hold textures of the SDL renderer: they go first.
    sprites_.clear();
    texts_.clear();
    shapes_.clear();
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    TTF_Quit();
}

std::filesystem::path Renderer::findFontDir(const Assets& assets) {
    std::vector<std::filesystem::path> candidates{assets.root() / "Fonts"};
#ifdef LUMA_SOURCE_ASSETS
    candidates.push_back(std::filesystem::path(LUMA_SOURCE_ASSETS) / "Fonts");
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
    view_ = Viewport::fit(w, h);
    ++frameNumber_;
    // SDL's own drawing keeps no frame from the last: all of it again once uncovered.
    if (exposed_ && !compose_) whole = true, exposed_ = false;
    if (whole) list_.forget();
    list_.build(engine, view_, *this, editing);
    if (frameNumber_ % kEvictEvery == 0) evictUnused();
    if (list_.damage().empty()) return;
    const std::vector<DrawItem>& items = list_.items();

    // Pictures seen for the first time are rasterised together before anything is drawn;
    // one that cannot be read is drawn as its colour instead.
    for (const DrawItem& item : items)
        if (item.kind == DrawKind::Picture) sprite(item.asset, item.rasterW, item.rasterH);
    if (!pending_.empty()) rasterisePending();

    commands_.clear();
    sources_.clear();
    for (const DrawItem& item : items) {
        switch (item.kind) {
            case DrawKind::Rect:
                pushShape(item, item.dst.x);
                break;
            case DrawKind::Picture:
                if (Picture* pic = sprite(item.asset, item.rasterW, item.rasterH))
                    pushPicture(pic, item.fill, item.dst, item.color, item.flipX, item.clip);
                else  // a mirrored block keeps its place
                    pushShape(item, item.flipX ? item.dst.x + item.dst.w - item.rasterW : item.dst.x);
                break;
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
    sources_.clear();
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

Picture* Renderer::sprite(const std::string& name, int w, int h) {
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
    if (e.missing) return nullptr;
    Raster* near = nullptr;
    for (auto& r : e.rasters) {
        if (!e.svg || (r.w == w && r.h == h)) {
            r.lastUsed = frameNumber_;
            return r.picture.get();
        }
        // A drawing made for nearly this size is scaled rather than rasterised again, so
        // a pulsing or animated size costs nothing per frame.
        bool close = std::abs(r.w - w) * 10 <= std::max(w, 10) && std::abs(r.h - h) * 10 <= std::max(h, 10);
        if (close &&
            (!near || std::abs(r.w - w) + std::abs(r.h - h) < std::abs(near->w - w) + std::abs(near->h - h)))
            near = &r;
    }
    if (near) {
        near->lastUsed = frameNumber_;
        return near->picture.get();
    }
    // Made before the frame is drawn, together with every other new picture of the frame.
    auto pic = std::make_unique<Picture>();
    pending_.push_back(Pending{name, &e, pic.get(), e.svg ? w : 0, e.svg ? h : 0, false});
    e.rasters.push_back(Raster{e.svg ? w : 0, e.svg ? h : 0, std::move(pic), frameNumber_});
    return e.rasters.back().picture.get();
}

bool Renderer::rasterisePending() {
    // Large drawings are cut into strips of rows, so one big floor does not keep the
    // others waiting; every strip has its own handle and surface.
    struct Task {
        size_t pending;
        int y0, y1;
        bool ok = false;
    };
    std::vector<Task> tasks;
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        if (!p.entry->svg) {
            tasks.push_back(Task{i, 0, 0});
            continue;
        }
        p.picture->w = p.w;
        p.picture->h = p.h;
        p.picture->pixels.assign(static_cast<size_t>(p.w) * p.h, 0);
        int rows = std::max(kStripRows, kStripPixels / p.w);
        for (int y = 0; y < p.h; y += rows) tasks.push_back(Task{i, y, std::min(p.h, y + rows)});
    }
    parallelSlices(tasks.size(), 1, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            Task& t = tasks[i];
            Pending& p = pending_[t.pending];
            t.ok = p.entry->svg
                       ? rasteriseSvgRows(p.entry->file, p.w, p.h, t.y0, t.y1, p.picture->pixels.data())
                       : loadPng(p.entry->file, *p.picture);
        }
    });
    for (Pending& p : pending_) p.ok = true;
    for (const Task& t : tasks) pending_[t.pending].ok &= t.ok;

    for (Pending& p : pending_) {
        if (!p.ok) continue;
        if (p.entry->svg) p.picture->opaque = allOpaque(p.picture->pixels);
        ++stats_.sprites;
    }
    // Only then the failures: one drops every size of its picture, the good ones too.
    bool allOk = true;
    for (Pending& p : pending_) {
        if (p.ok) continue;
        allOk = false;
        if (!p.entry->missing) log_.error("picture could not be read: " + p.name);
        p.entry->missing = true;
        p.entry->rasters.clear();
    }
    pending_.clear();
    return allOk;
}

TTF_Font* Renderer::font(int px, bool bold) {
    px = std::min(px, kMaxFontPx);
    int key = px * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    auto file = fontDir_ / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* f = TTF_OpenFont(file.c_str(), px);
    if (!f && !fontWarned_) {
        fontWarned_ = true;
        log_.error("font not found: " + file.string());
    }
    fonts_.emplace(key, f);
    return f;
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
            t.lastUsed = frameNumber_;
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
        near->lastUsed = frameNumber_;
        return drawn(*near);
    }
    TextRaster t{px, wrap, align, bold, ink, nullptr, frameNumber_};
    if (TTF_Font* f = font(px, bold)) {
        TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                               : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Color fg{channel(color.r), channel(color.g), channel(color.b), 255};
        std::string copy(str);  // SDL_ttf wants its end marked
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, copy.c_str(), fg, static_cast<Uint32>(wrap));
        if (s) {
            auto pic = std::make_unique<Picture>();
            if (fromSurface(s, *pic)) t.picture = std::move(pic);
            SDL_FreeSurface(s);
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
        it->second.lastUsed = frameNumber_;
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
    shapes_[key] = Raster{w, h, std::move(pic), frameNumber_};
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
    long cutoff = frameNumber_ - kKeepFrames;
    auto old = [&](auto& r) { return r.lastUsed < cutoff; };
    for (auto& [name, e] : sprites_) std::erase_if(e.rasters, old);
    for (auto it = texts_.begin(); it != texts_.end();) {
        std::erase_if(it->second, old);
        it = it->second.empty() ? texts_.erase(it) : std::next(it);
    }
    for (auto it = shapes_.begin(); it != shapes_.end();)
        it = old(it->second) ? shapes_.erase(it) : std::next(it);
}

}  // namespace luma
