#include "platform/sdl/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

namespace luma {

namespace {

// Rasterising above this is a layout mistake, not something worth a huge allocation.
constexpr int kMaxRasterSide = 4096;
constexpr int kMaxFontPx = 512;
// A picture or text unused for this many frames gives its texture back.
constexpr long kKeepFrames = 300;
constexpr long kEvictEvery = 120;

const SDL_Color kLetterbox{0, 0, 0, 255};
// Marks (as a texture's user data) a picture whose every pixel is opaque.
char kOpaque = 0;
const SDL_Color kCanvasBackground{242, 238, 230, 255};

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

void tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(t, channel(c.a));
}

// Texts carry their colour already: only the alpha is applied, which keeps the software
// renderer on its fast path (colour modulation halves its speed).
void fade(SDL_Texture* t, float alpha) {
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, channel(alpha));
}

Uint32 inkOf(Color c) {
    return (Uint32(channel(c.r)) << 16) | (Uint32(channel(c.g)) << 8) | channel(c.b);
}

int alignCode(const std::string& align) {
    if (align == "left") return 0;
    if (align == "right") return 2;
    return 1;
}

int clampSide(float v) {
    return std::clamp(static_cast<int>(std::lround(v)), 1, kMaxRasterSide);
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Cairo hands out premultiplied pixels; SDL's software blender wants straight alpha.
void unpremultiply(const unsigned char* src, int stride, int w, int h, std::vector<Uint32>& out) {
    out.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(src + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            Uint32 p = row[x];
            Uint32 a = p >> 24;
            if (a == 0) {
                p = 0;
            } else if (a < 255) {
                Uint32 r = ((p >> 16) & 255) * 255 / a, g = ((p >> 8) & 255) * 255 / a,
                       b = (p & 255) * 255 / a;
                p = (a << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
            }
            out[static_cast<size_t>(y) * w + x] = p;
        }
    }
}

// Whole pixels, each edge rounded on its own: the renderer would otherwise cut the
// fractions off the position and the size apart and leave gaps between neighbours.
SDL_FRect snap(const SDL_FRect& r) {
    float x0 = std::round(r.x), y0 = std::round(r.y);
    return SDL_FRect{x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

}  // namespace

Viewport Viewport::fit(int outputW, int outputH) {
    Viewport v;
    v.outputW = std::max(outputW, 1);
    v.outputH = std::max(outputH, 1);
    v.scale = std::min(v.outputW / kCanvasWidth, v.outputH / kCanvasHeight);
    v.offsetX = (v.outputW - kCanvasWidth * v.scale) / 2;
    v.offsetY = (v.outputH - kCanvasHeight * v.scale) / 2;
    return v;
}

SDL_FRect Viewport::toPixels(float cx, float cy, float w, float h) const {
    return SDL_FRect{offsetX + (cx + kCanvasWidth / 2 - w / 2) * scale,
                     offsetY + (kCanvasHeight / 2 - cy - h / 2) * scale, w * scale, h * scale};
}

Vec2 Viewport::toCanvas(float px, float py) const {
    return Vec2{(px - offsetX) / scale - kCanvasWidth / 2, kCanvasHeight / 2 - (py - offsetY) / scale};
}

Renderer::Renderer(SDL_Renderer* sdl, const Assets& assets, Log& log, std::filesystem::path fontDir)
    : sdl_(sdl), assets_(assets), log_(log), fontDir_(std::move(fontDir)) {
    TTF_Init();  // counted: balanced by the TTF_Quit below
}

Renderer::~Renderer() {
    for (auto& [name, e] : sprites_)
        for (auto& r : e.rasters)
            if (r.texture) SDL_DestroyTexture(r.texture);
    for (auto& [s, list] : texts_)
        for (auto& t : list)
            if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, r] : shapes_)
        if (r.texture) SDL_DestroyTexture(r.texture);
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

void Renderer::draw(const Engine& engine) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    view_ = Viewport::fit(w, h);
    ++frame_;
    now_ = engine.time();

    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, kLetterbox.r, kLetterbox.g, kLetterbox.b, kLetterbox.a);
    SDL_RenderClear(sdl_);

    // Round the canvas inwards so nothing spills into the letterbox bars.
    int x0 = static_cast<int>(std::ceil(view_.offsetX)), y0 = static_cast<int>(std::ceil(view_.offsetY));
    int x1 = static_cast<int>(std::floor(view_.offsetX + kCanvasWidth * view_.scale));
    int y1 = static_cast<int>(std::floor(view_.offsetY + kCanvasHeight * view_.scale));
    canvasClip_ = SDL_Rect{x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
    SDL_SetRenderDrawColor(sdl_, kCanvasBackground.r, kCanvasBackground.g, kCanvasBackground.b, 255);
    SDL_RenderFillRect(sdl_, &canvasClip_);
    SDL_RenderSetClipRect(sdl_, &canvasClip_);

    for (auto& root : engine.roots()) drawNode(*root, Vec3{0, 0, 0}, Vec3{1, 1, 1});

    SDL_RenderSetClipRect(sdl_, nullptr);
    if (frame_ % kEvictEvery == 0) evictUnused();
}

void Renderer::drawNode(const SceneNode& node, Vec3 pw, Vec3 ps) {
    // A node destroyed this frame is gone from the player's point of view already.
    if (!node.activeSelf() || node.destroyPending()) return;
    Vec3 lp = node.localPosition(), ls = node.localScale();
    Vec3 world{pw.x + ps.x * lp.x, pw.y + ps.y * lp.y, pw.z + ps.z * lp.z};
    Vec3 scale{ps.x * ls.x, ps.y * ls.y, ps.z * ls.z};
    if (scale.x == 0 || scale.y == 0) return;

    for (auto& c : node.components()) {
        if (!c->enabled()) continue;
        SceneComponent* comp = c.get();
        if (auto* img = dynamic_cast<ImageWidget*>(comp)) {
            drawImage(*img, world, scale);
        } else if (auto* label = dynamic_cast<TextLabel*>(comp)) {
            drawText(label->text, label->fontSize, label->color, label->align, label->size, label->bold,
                     world, scale);
        } else if (auto* plain = dynamic_cast<PlainTextLabel*>(comp)) {
            drawText(plain->text, plain->fontSize, plain->color, plain->align, plain->size, false, world,
                     scale);
        } else if (auto* input = dynamic_cast<TextInput*>(comp)) {
            drawInput(*input, world, scale);
        }
    }
    for (auto& child : node.children()) drawNode(*child, world, scale);
}

void Renderer::drawImage(const ImageWidget& img, Vec3 world, Vec3 scale) {
    float fill = std::clamp(img.fill, 0.f, 1.f);
    if (fill <= 0 || img.color.a <= 0) return;
    SDL_FRect r = snap(
        view_.toPixels(world.x, world.y, img.size.x * std::fabs(scale.x), img.size.y * std::fabs(scale.y)));
    if (r.w <= 0 || r.h <= 0) return;

    SDL_Texture* tex = img.hasSprite() ? sprite(img.sprite, clampSide(r.w), clampSide(r.h)) : nullptr;
    if (!tex) {
        // No picture (or one that could not be read): a plain block of the colour.
        float corner = img.corner * std::fabs(scale.y) * view_.scale;
        drawRect(r, img.color, corner, fill);
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(tw * fill))), th};
    SDL_FRect dst{r.x, r.y, std::round(r.w * fill), r.h};
    tint(tex, img.color);
    // A picture without see-through pixels, drawn fully opaque, is copied, not blended:
    // for the big floors and walls that is most of a frame's work.
    bool copy = SDL_GetTextureUserData(tex) == &kOpaque && channel(img.color.a) == 255;
    SDL_SetTextureBlendMode(tex, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (scale.x < 0) {
        // Mirrored: the kept part is still the picture's left, now on the right.
        dst.x = r.x + r.w - dst.w;
        SDL_RenderCopyExF(sdl_, tex, &src, &dst, 0, nullptr, SDL_FLIP_HORIZONTAL);
    } else {
        SDL_RenderCopyF(sdl_, tex, &src, &dst);
    }
}

void Renderer::drawRect(const SDL_FRect& r, Color c, float cornerPx, float fill) {
    SDL_FRect dst{r.x, r.y, std::round(r.w * fill), r.h};
    int radius = static_cast<int>(std::lround(std::min({cornerPx, r.w / 2, r.h / 2})));
    if (radius < 1) {
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
        SDL_RenderFillRectF(sdl_, &dst);
        return;
    }
    SDL_Texture* tex = roundedRect(clampSide(r.w), clampSide(r.h), radius);
    if (!tex) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(tw * fill))), th};
    tint(tex, c);
    SDL_RenderCopyF(sdl_, tex, &src, &dst);
}

void Renderer::drawText(const std::string& str, float fontSize, Color color, const std::string& align,
                        Vec2 size, bool bold, Vec3 world, Vec3 scale) {
    if (str.empty() || color.a <= 0) return;
    float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    int px = static_cast<int>(std::lround(fontSize * sy * view_.scale));
    if (px < 1) return;
    float boxW = size.x * sx * view_.scale;
    int wrap = size.x > 0 ? std::max(1, static_cast<int>(std::lround(boxW))) : 0;
    int code = alignCode(align);
    TextDraw t = text(str, px, bold, wrap, code, color);
    if (!t.texture) return;

    SDL_FRect box = view_.toPixels(world.x, world.y, size.x * sx, size.y * sy);
    float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    float x = cx - t.w / 2.f;
    if (size.x > 0 && code == 0) x = box.x;
    if (size.x > 0 && code == 2) x = box.x + box.w - t.w;
    SDL_FRect dst{std::round(x), std::round(cy - t.h / 2.f), t.w, t.h};
    fade(t.texture, color.a);
    SDL_RenderCopyF(sdl_, t.texture, nullptr, &dst);
}

void Renderer::setClip(const SDL_FRect* r) {
    if (!r) {
        SDL_RenderSetClipRect(sdl_, &canvasClip_);
        return;
    }
    SDL_Rect want{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)),
                  static_cast<int>(std::ceil(r->w)), static_cast<int>(std::ceil(r->h))};
    SDL_Rect clip{};
    if (!SDL_IntersectRect(&want, &canvasClip_, &clip)) clip = SDL_Rect{0, 0, 0, 0};
    SDL_RenderSetClipRect(sdl_, &clip);
}

void Renderer::drawInput(const TextInput& input, Vec3 world, Vec3 scale) {
    float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    SDL_FRect r = view_.toPixels(world.x, world.y, input.size.x * sx, input.size.y * sy);
    int px = static_cast<int>(std::lround(input.fontSize * sy * view_.scale));
    if (px < 1 || r.w <= 0 || r.h <= 0) return;

    const std::string& comp = input.focused ? composition_ : std::string();
    bool empty = input.text.empty() && comp.empty();
    Color faded = input.color;
    faded.a *= 0.5f;
    TextDraw main = text(empty ? input.placeholder : input.text, px, false, 0, 0, input.color);
    TextDraw extra = comp.empty() ? TextDraw{} : text(comp, px, false, 0, 0, input.color);
    float mainW = main.texture && !empty ? main.w : 0;  // over a placeholder the caret sits at the start
    float extraW = extra.texture ? extra.w : 0;

    float pad = 10 * sx * view_.scale;
    float avail = r.w - 2 * pad;
    float x = r.x + pad;
    // Keep the end of a long text (where typing happens) in view.
    if (mainW + extraW > avail) x -= (mainW + extraW) - avail;
    float cy = r.y + r.h / 2;

    setClip(&r);
    if (main.texture) {
        SDL_FRect dst{std::round(x), std::round(cy - main.h / 2.f), main.w, main.h};
        fade(main.texture, empty ? faded.a : input.color.a);
        SDL_RenderCopyF(sdl_, main.texture, nullptr, &dst);
    }
    if (extra.texture) {
        SDL_FRect dst{std::round(x + mainW), std::round(cy - extra.h / 2.f), extra.w, extra.h};
        fade(extra.texture, faded.a);
        SDL_RenderCopyF(sdl_, extra.texture, nullptr, &dst);
    }
    double since = now_ - caretSince_;
    bool caretOn = input.focused && (since < 0 || std::fmod(since, 1.0) < 0.5);
    if (caretOn) {
        float cw = std::max(1.f, std::round(2 * sy * view_.scale));
        float ch = px * 1.15f;
        SDL_FRect caret{std::round(x + mainW + extraW), std::round(cy - ch / 2), cw, std::round(ch)};
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, channel(input.color.r), channel(input.color.g), channel(input.color.b),
                               channel(input.color.a));
        SDL_RenderFillRectF(sdl_, &caret);
    }
    setClip(nullptr);
}

SDL_Texture* Renderer::sprite(const std::string& name, int w, int h) {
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
            r.lastUsed = frame_;
            return r.texture;
        }
        // A drawing made for nearly this size is scaled rather than rasterised again, so
        // a pulsing or animated size costs nothing per frame.
        bool close = std::abs(r.w - w) * 10 <= std::max(w, 10) && std::abs(r.h - h) * 10 <= std::max(h, 10);
        if (close &&
            (!near || std::abs(r.w - w) + std::abs(r.h - h) < std::abs(near->w - w) + std::abs(near->h - h)))
            near = &r;
    }
    if (near) {
        near->lastUsed = frame_;
        return near->texture;
    }
    SDL_Texture* tex = e.svg ? rasteriseSvg(e.file, w, h) : loadPng(e.file);
    if (!tex) {
        e.missing = true;
        log_.error("picture could not be read: " + name);
        return nullptr;
    }
    ++stats_.sprites;
    e.rasters.push_back(Raster{e.svg ? w : 0, e.svg ? h : 0, tex, frame_});
    return tex;
}

SDL_Texture* Renderer::rasteriseSvg(const std::filesystem::path& file, int w, int h) {
    GError* err = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &err);
    if (!handle) {
        if (err) g_error_free(err);
        return nullptr;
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

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Stretch the drawing to the rectangle, as an image widget does with any picture.
    cairo_scale(cr, w / iw, h / ih);
    RsvgRectangle viewport{0, 0, iw, ih};
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &err);
    if (err) g_error_free(err);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    SDL_Texture* tex = nullptr;
    if (ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        std::vector<Uint32> pixels;
        unpremultiply(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), w, h,
                      pixels);
        tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (tex) {
            SDL_UpdateTexture(tex, nullptr, pixels.data(), w * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            bool opaque =
                std::all_of(pixels.begin(), pixels.end(), [](Uint32 p) { return (p >> 24) == 255; });
            if (opaque) SDL_SetTextureUserData(tex, &kOpaque);
        }
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return tex;
}

SDL_Texture* Renderer::loadPng(const std::filesystem::path& file) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl_, s);
    bool opaque = s->format->Amask == 0;
    SDL_FreeSurface(s);
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        if (opaque) SDL_SetTextureUserData(tex, &kOpaque);
    }
    return tex;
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

Renderer::TextDraw Renderer::text(const std::string& str, int px, bool bold, int wrap, int align,
                                  Color color) {
    if (str.empty()) return {};
    Uint32 ink = inkOf(color);
    auto& list = texts_.try_emplace(str).first->second;
    auto drawn = [px](const TextRaster& t) {
        float k = t.px > 0 ? static_cast<float>(px) / t.px : 1;
        return TextDraw{t.texture, t.w * k, t.h * k};
    };
    TextRaster* near = nullptr;
    for (auto& t : list) {
        if (t.ink != ink) continue;
        if (t.wrap == wrap && t.align == align && t.bold == bold && t.px == px) {
            t.lastUsed = frame_;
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
        near->lastUsed = frame_;
        return drawn(*near);
    }
    TextRaster t{px, wrap, align, bold, ink, nullptr, 0, 0, frame_};
    if (TTF_Font* f = font(px, bold)) {
        TTF_SetFontWrappedAlign(f, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Color fg{channel(color.r), channel(color.g), channel(color.b), 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, str.c_str(), fg, static_cast<Uint32>(wrap));
        if (s) {
            t.texture = SDL_CreateTextureFromSurface(sdl_, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
            if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        }
    }
    ++stats_.texts;
    list.push_back(t);
    return drawn(list.back());
}

SDL_Texture* Renderer::roundedRect(int w, int h, int radius) {
    uint64_t key = (static_cast<uint64_t>(w) << 40) | (static_cast<uint64_t>(h) << 20) | radius;
    auto it = shapes_.find(key);
    if (it != shapes_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    // White with anti-aliased corners, tinted when drawn.
    std::vector<Uint32> pixels(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cx = std::clamp(px, float(radius), float(w - radius));
            float cy = std::clamp(py, float(radius), float(h - radius));
            float d = std::hypot(px - cx, py - cy);
            float cover = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            if (cover < 1) pixels[static_cast<size_t>(y) * w + x] = (Uint32(cover * 255) << 24) | 0xFFFFFFu;
        }
    }
    SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (tex) {
        SDL_UpdateTexture(tex, nullptr, pixels.data(), w * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
    ++stats_.shapes;
    shapes_[key] = Raster{w, h, tex, frame_};
    return tex;
}

void Renderer::evictUnused() {
    long cutoff = frame_ - kKeepFrames;
    auto old = [&](auto& r) {
        if (r.lastUsed >= cutoff) return false;
        if (r.texture) SDL_DestroyTexture(r.texture);
        return true;
    };
    for (auto& [name, e] : sprites_) std::erase_if(e.rasters, old);
    for (auto it = texts_.begin(); it != texts_.end();) {
        std::erase_if(it->second, old);
        it = it->second.empty() ? texts_.erase(it) : std::next(it);
    }
    for (auto it = shapes_.begin(); it != shapes_.end();)
        it = old(it->second) ? shapes_.erase(it) : std::next(it);
}

}  // namespace luma
