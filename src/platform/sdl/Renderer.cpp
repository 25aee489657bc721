#include "platform/sdl/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace luma {

namespace {

// Rasterising above this is a layout mistake, not something worth a huge allocation.
constexpr int kMaxRasterSide = 4096;
constexpr int kMaxFontPx = 512;
// A picture or text unused for this many frames gives its pixels back.
constexpr long kKeepFrames = 300;
constexpr long kEvictEvery = 120;
// A drawing is rasterised in strips of about this many pixels (and at least these rows).
constexpr int kStripPixels = 128 * 1024;
constexpr int kStripRows = 16;

const Color kLetterbox{0, 0, 0, 1};
const Color kCanvasBackground{242 / 255.f, 238 / 255.f, 230 / 255.f, 1};

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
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

// Whole pixels, each edge rounded on its own: cutting the fractions off the position and
// the size apart would leave gaps between neighbours.
SDL_FRect snap(const SDL_FRect& r) {
    float x0 = std::round(r.x), y0 = std::round(r.y);
    return SDL_FRect{x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

// A whole number of pixels, kept in range: a field far off the canvas must not overflow.
int pixels(float v) {
    if (!(v >= -1e8f)) return -100000000;
    if (!(v <= 1e8f)) return 100000000;
    return static_cast<int>(v);
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return PixelRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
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

Renderer::Renderer(SDL_Renderer* sdl, const Assets& assets, Log& log, std::filesystem::path fontDir,
                   Drawing drawing)
    : sdl_(sdl), assets_(assets), log_(log), fontDir_(std::move(fontDir)) {
    TTF_Init();  // counted: balanced by the TTF_Quit below
    SDL_RendererInfo info{};
    bool software = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    compose_ = drawing == Drawing::Compositor || (drawing == Drawing::Automatic && software);
}

Renderer::~Renderer() {
    // Pictures hold textures of the SDL renderer: they go first.
    sprites_.clear();
    texts_.clear();
    shapes_.clear();
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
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

    // Pictures seen for the first time are rasterised together, then the list is made
    // again if one of them could not be read (it is drawn as its colour instead). Each
    // failed round marks a picture missing for good, so this ends.
    walk(engine);
    while (!pending_.empty())
        if (!rasterisePending()) walk(engine);

    for (size_t i = 0; i < commands_.size(); ++i) {
        Source& src = sources_[i];
        if (!src.picture) continue;
        DrawCommand& c = commands_[i];
        c.image = src.picture->view();
        c.srcX = c.srcY = 0;
        c.srcW = static_cast<float>(std::max(1, static_cast<int>(std::lround(src.picture->w * src.fill))));
        c.srcH = static_cast<float>(src.picture->h);
    }

    if (compose_) compose();
    if (!compose_) drawWithTextures();

    commands_.clear();
    sources_.clear();
    if (frame_ % kEvictEvery == 0) evictUnused();
}

void Renderer::walk(const Engine& engine) {
    commands_.clear();
    sources_.clear();
    pending_.clear();
    PixelRect output{0, 0, view_.outputW, view_.outputH};
    clip_ = output;

    // Round the canvas inwards so nothing spills into the letterbox bars.
    int x0 = static_cast<int>(std::ceil(view_.offsetX)), y0 = static_cast<int>(std::ceil(view_.offsetY));
    int x1 = static_cast<int>(std::floor(view_.offsetX + kCanvasWidth * view_.scale));
    int y1 = static_cast<int>(std::floor(view_.offsetY + kCanvasHeight * view_.scale));
    canvasClip_ = intersect(PixelRect{x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)}, output);
    const PixelRect& c = canvasClip_;
    // The bars around the canvas, then the canvas: every pixel written once.
    auto fill = [&](int x, int y, int w, int h, Color colour) {
        if (w > 0 && h > 0) fillRect(SDL_FRect{float(x), float(y), float(w), float(h)}, colour);
    };
    fill(0, 0, output.w, c.y, kLetterbox);
    fill(0, c.y + c.h, output.w, output.h - c.y - c.h, kLetterbox);
    fill(0, c.y, c.x, c.h, kLetterbox);
    fill(c.x + c.w, c.y, output.w - c.x - c.w, c.h, kLetterbox);
    clip_ = canvasClip_;
    fill(c.x, c.y, c.w, c.h, kCanvasBackground);

    for (auto& root : engine.roots()) drawNode(*root, Vec3{0, 0, 0}, Vec3{1, 1, 1});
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

void Renderer::pushPicture(Picture* picture, float fill, const SDL_FRect& dst, Color tint, bool flipX) {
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
    c.clip = clip_;
    commands_.push_back(c);
    sources_.push_back(Source{picture, fill});
}

void Renderer::fillRect(const SDL_FRect& r, Color c) {
    pushPicture(nullptr, 1, r, c, false);
}

void Renderer::drawImage(const ImageWidget& img, Vec3 world, Vec3 scale) {
    float fill = std::clamp(img.fill, 0.f, 1.f);
    if (fill <= 0 || img.color.a <= 0) return;
    SDL_FRect r = snap(
        view_.toPixels(world.x, world.y, img.size.x * std::fabs(scale.x), img.size.y * std::fabs(scale.y)));
    if (r.w <= 0 || r.h <= 0) return;

    Picture* pic = img.hasSprite() ? sprite(img.sprite, clampSide(r.w), clampSide(r.h)) : nullptr;
    if (!pic) {
        // No picture (or one that could not be read): a plain block of the colour.
        float corner = img.corner * std::fabs(scale.y) * view_.scale;
        drawRect(r, img.color, corner, fill);
        return;
    }
    SDL_FRect dst{r.x, r.y, std::round(r.w * fill), r.h};
    // Mirrored: the kept part is still the picture's left, now on the right.
    if (scale.x < 0) dst.x = r.x + r.w - dst.w;
    pushPicture(pic, fill, dst, img.color, scale.x < 0);
}

void Renderer::drawRect(const SDL_FRect& r, Color c, float cornerPx, float fill) {
    SDL_FRect dst{r.x, r.y, std::round(r.w * fill), r.h};
    int radius = static_cast<int>(std::lround(std::min({cornerPx, r.w / 2, r.h / 2})));
    if (radius < 1) {
        fillRect(dst, c);
        return;
    }
    if (Picture* shape = roundedRect(clampSide(r.w), clampSide(r.h), radius))
        pushPicture(shape, fill, dst, c, false);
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
    if (!t.picture) return;

    SDL_FRect box = view_.toPixels(world.x, world.y, size.x * sx, size.y * sy);
    float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    float x = cx - t.w / 2.f;
    if (size.x > 0 && code == 0) x = box.x;
    if (size.x > 0 && code == 2) x = box.x + box.w - t.w;
    // Texts carry their colour already: only the alpha is applied.
    pushPicture(t.picture, 1, SDL_FRect{std::round(x), std::round(cy - t.h / 2.f), t.w, t.h},
                Color{1, 1, 1, color.a}, false);
}

void Renderer::setClip(const SDL_FRect* r) {
    if (!r) {
        clip_ = canvasClip_;
        return;
    }
    PixelRect want{pixels(std::floor(r->x)), pixels(std::floor(r->y)), pixels(std::ceil(r->w)),
                   pixels(std::ceil(r->h))};
    clip_ = intersect(want, canvasClip_);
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
    float mainW = main.picture && !empty ? main.w : 0;  // over a placeholder the caret sits at the start
    float extraW = extra.picture ? extra.w : 0;

    float pad = 10 * sx * view_.scale;
    float avail = r.w - 2 * pad;
    float x = r.x + pad;
    // Keep the end of a long text (where typing happens) in view.
    if (mainW + extraW > avail) x -= (mainW + extraW) - avail;
    float cy = r.y + r.h / 2;

    setClip(&r);
    if (main.picture)
        pushPicture(main.picture, 1, SDL_FRect{std::round(x), std::round(cy - main.h / 2.f), main.w, main.h},
                    Color{1, 1, 1, empty ? faded.a : input.color.a}, false);
    if (extra.picture)
        pushPicture(extra.picture, 1,
                    SDL_FRect{std::round(x + mainW), std::round(cy - extra.h / 2.f), extra.w, extra.h},
                    Color{1, 1, 1, faded.a}, false);
    double since = now_ - caretSince_;
    bool caretOn = input.focused && (since < 0 || std::fmod(since, 1.0) < 0.5);
    if (caretOn) {
        float cw = std::max(1.f, std::round(2 * sy * view_.scale));
        float ch = px * 1.15f;
        fillRect(SDL_FRect{std::round(x + mainW + extraW), std::round(cy - ch / 2), cw, std::round(ch)},
                 input.color);
    }
    setClip(nullptr);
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
            r.lastUsed = frame_;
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
        near->lastUsed = frame_;
        return near->picture.get();
    }
    // Made before the frame is drawn, together with every other new picture of the frame.
    auto pic = std::make_unique<Picture>();
    pending_.push_back(Pending{name, &e, pic.get(), e.svg ? w : 0, e.svg ? h : 0, false});
    e.rasters.push_back(Raster{e.svg ? w : 0, e.svg ? h : 0, std::move(pic), frame_});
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
    pool_.parallel(static_cast<int>(tasks.size()), [&](int i) {
        Task& t = tasks[static_cast<size_t>(i)];
        Pending& p = pending_[t.pending];
        t.ok = p.entry->svg ? rasteriseSvgRows(p.entry->file, p.w, p.h, t.y0, t.y1, p.picture->pixels.data())
                            : loadPng(p.entry->file, *p.picture);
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

Renderer::TextDraw Renderer::text(const std::string& whole, int px, bool bold, int wrap, int align,
                                  Color color) {
    if (whole.empty()) return {};
    const std::string cut = whole.size() > kMaxDrawnChars ? cutText(whole, kMaxDrawnChars) : std::string();
    const std::string& str = cut.empty() ? whole : cut;
    Uint32 ink = inkOf(color);
    auto& list = texts_.try_emplace(str).first->second;
    auto drawn = [px](const TextRaster& t) {
        if (!t.picture) return TextDraw{};
        float k = t.px > 0 ? static_cast<float>(px) / t.px : 1;
        return TextDraw{t.picture.get(), t.picture->w * k, t.picture->h * k};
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
    TextRaster t{px, wrap, align, bold, ink, nullptr, frame_};
    if (TTF_Font* f = font(px, bold)) {
        TTF_SetFontWrappedAlign(f, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Color fg{channel(color.r), channel(color.g), channel(color.b), 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, str.c_str(), fg, static_cast<Uint32>(wrap));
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
        it->second.lastUsed = frame_;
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
    shapes_[key] = Raster{w, h, std::move(pic), frame_};
    return out;
}

void Renderer::compose() {
    int w = view_.outputW, h = view_.outputH;
    if (!frameTexture_ || frameW_ != w || frameH_ != h) {
        if (frameTexture_) SDL_DestroyTexture(frameTexture_);
        // In the window's own layout when that is ours with the alpha byte unused, so the
        // copy to the window is a plain copy rather than a conversion pixel by pixel.
        SDL_Window* window = SDL_RenderGetWindow(sdl_);
        Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32(SDL_PIXELFORMAT_UNKNOWN);
        if (format != SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_ARGB8888;
        frameTexture_ = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
        frameW_ = w;
        frameH_ = h;
        if (frameTexture_) SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (!frameTexture_ || SDL_LockTexture(frameTexture_, nullptr, &pixels, &pitch) != 0 || pitch % 4 != 0) {
        // No frame to draw into: SDL's own drawing still works.
        log_.error(std::string("drawing on the CPU is not possible, SDL draws instead: ") + SDL_GetError());
        if (frameTexture_) SDL_DestroyTexture(frameTexture_);
        frameTexture_ = nullptr;
        compose_ = false;
        return;
    }
    // Written straight into the texture's memory; one copy takes it to the window.
    pool_.draw(commands_, Framebuffer{static_cast<uint32_t*>(pixels), w, h, pitch / 4});
    SDL_UnlockTexture(frameTexture_);
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_RenderCopy(sdl_, frameTexture_, nullptr, nullptr);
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
}

void Renderer::evictUnused() {
    long cutoff = frame_ - kKeepFrames;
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
