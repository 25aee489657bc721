#include "platform/DrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Widgets.h"

namespace luma {

namespace {

// Rasterising above this is a layout mistake, not something worth a huge allocation.
constexpr int kMaxRasterSide = 4096;
// More separate parts than this are joined: each costs a pass over the list.
constexpr size_t kMaxDamageParts = 8;

int clampSide(float v) {
    return std::clamp(static_cast<int>(std::lround(v)), 1, kMaxRasterSide);
}

// A whole number of pixels, kept in range: a field far off the canvas must not overflow.
int pixels(float v) {
    if (!(v >= -1e8f)) return -100000000;
    if (!(v <= 1e8f)) return 100000000;
    return static_cast<int>(v);
}

// Whole pixels, each edge rounded on its own: cutting the fractions off the position and
// the size apart would leave gaps between neighbours.
FloatRect snap(const FloatRect& r) {
    float x0 = std::round(r.x), y0 = std::round(r.y);
    return FloatRect{x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

TextAlign alignOf(const std::string& align) {
    if (align == "left") return TextAlign::Left;
    if (align == "right") return TextAlign::Right;
    return TextAlign::Center;
}

long long area(const PixelRect& r) {
    return r.empty() ? 0 : static_cast<long long>(r.w) * r.h;
}

// Texts are not measured ahead.
struct FixedSizeMeasure : TextMeasure {
    TextSize measure(const TextRun&, Color) override { return {}; }
};

}  // namespace

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return PixelRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

Viewport Viewport::fit(int outputW, int outputH, float pixelRatio, Insets safe) {
    Viewport v;
    v.outputW = std::max(outputW, 1);
    v.outputH = std::max(outputH, 1);
    v.pixelRatio = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1;
    auto margin = [&](float m, int side) { return std::isfinite(m) ? std::clamp(m, 0.f, side / 4.f) : 0.f; };
    v.safe = Insets{margin(safe.left, v.outputW), margin(safe.top, v.outputH), margin(safe.right, v.outputW),
                    margin(safe.bottom, v.outputH)};
    v.scale = std::min(v.outputW / kCanvasWidth, v.outputH / kCanvasHeight);
    v.offsetX = (v.outputW - kCanvasWidth * v.scale) / 2;
    v.offsetY = (v.outputH - kCanvasHeight * v.scale) / 2;
    return v;
}

FloatRect Viewport::toPixels(float cx, float cy, float w, float h) const {
    return FloatRect{offsetX + (cx + kCanvasWidth / 2 - w / 2) * scale,
                     offsetY + (kCanvasHeight / 2 - cy - h / 2) * scale, w * scale, h * scale};
}

Vec2 Viewport::toCanvas(float px, float py) const {
    return Vec2{(px - offsetX) / scale - kCanvasWidth / 2, kCanvasHeight / 2 - (py - offsetY) / scale};
}

PixelRect Viewport::canvasPixels() const {
    return PixelRect{0, 0, outputW, outputH};
}

int Viewport::textPixels(float units) const {
    const float px = units * scale;
    if (!(px >= 0.5f)) return 0;
    return std::max(static_cast<int>(std::lround(std::min(px, 1e6f))), leastTextPixels());
}

int Viewport::leastTextPixels() const {
    return static_cast<int>(std::ceil(kLeastTextCss * pixelRatio - 0.01f));
}

FloatRect Viewport::keptInside(FloatRect r) const {
    auto in = [](float at, float side, float lo, float hi) {
        return side <= hi - lo ? std::clamp(at, lo, hi - side) : at;
    };
    r.x = in(r.x, r.w, safe.left, outputW - safe.right);
    r.y = in(r.y, r.h, safe.top, outputH - safe.bottom);
    return r;
}

TextSize fitCaption(const Viewport& view, TextMeasure& measure, TextRun& run, float boxW,
                    std::string& shortened, Color color) {
    TextSize t = measure.measure(run, color);
    if (!(t.w > boxW) || t.w <= 0) return t;
    run.px = std::max(view.leastTextPixels(), static_cast<int>(std::floor(run.px * boxW / t.w)));
    t = measure.measure(run, color);
    if (!(t.w > boxW)) return t;
    // The most whole characters that fit before the "…".
    const std::string whole(run.text);
    std::vector<size_t> starts;
    for (size_t i = 0; i < whole.size(); ++i)
        if ((static_cast<unsigned char>(whole[i]) & 0xC0) != 0x80) starts.push_back(i);
    size_t fits = 0, over = starts.size();
    while (over - fits > 1) {
        const size_t mid = (fits + over) / 2;
        shortened = whole.substr(0, starts[mid]) + "\xE2\x80\xA6";
        run.text = shortened;
        (measure.measure(run, color).w <= boxW ? fits : over) = mid;
    }
    shortened = whole.substr(0, fits < starts.size() ? starts[fits] : whole.size()) + "\xE2\x80\xA6";
    run.text = shortened;
    return measure.measure(run, color);
}

ScreenShape Viewport::shape() const {
    ScreenShape s;
    s.width = std::max(outputW / scale, kCanvasWidth);
    s.height = std::max(outputH / scale, kCanvasHeight);
    s.left = safe.left / scale;
    s.right = safe.right / scale;
    s.top = safe.top / scale;
    s.bottom = safe.bottom / scale;
    s.cssPerUnit = scale / pixelRatio;
    s.ui = std::clamp(kFingerUnitCss / s.cssPerUnit, 1.f, kMaxInterfaceGrowth);
    return s;
}

PixelRect DrawItem::bounds() const {
    int x0 = static_cast<int>(std::floor(dst.x)), y0 = static_cast<int>(std::floor(dst.y));
    int x1 = static_cast<int>(std::ceil(dst.x + dst.w)), y1 = static_cast<int>(std::ceil(dst.y + dst.h));
    if (!(dst.x >= -1e8f && dst.y >= -1e8f && dst.x + dst.w <= 1e8f && dst.y + dst.h <= 1e8f)) return clip;
    return intersect(PixelRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)}, clip);
}

bool DrawItem::sameAs(const DrawItem& o) const {
    return kind == o.kind && dst == o.dst && clip == o.clip && color == o.color && fill == o.fill &&
           flipX == o.flipX && rasterW == o.rasterW && rasterH == o.rasterH && corner == o.corner &&
           px == o.px && bold == o.bold && wrap == o.wrap && align == o.align && asset == o.asset &&
           text == o.text;
}

// One walk of the tree; items are written over the slots of the list before the last, so
// their strings keep their memory from frame to frame.
struct DrawList::Walk {
    DrawList& list;
    const Viewport& view;
    TextMeasure& measure;
    const TextEditing& editing;
    double now = 0;
    PixelRect canvas;
    PixelRect clip;
    size_t count = 0;
    const SceneNode* held = nullptr;  // the button held down under the pointer: drawn pressed
    // Ahead: only the pictures of hidden screens, collected here; `first` marks those of a
    // hidden node with a shown sibling (another room, another tab: the likeliest next).
    struct Wanted {
        bool first;
        const std::string* asset;
        int w, h;
    };
    std::vector<Wanted>* ahead = nullptr;
    bool hidden = false;  // inside a hidden node, walked ahead
    bool alternative = false;

    DrawItem& next(DrawKind kind) {
        if (count == list.items_.size()) list.items_.emplace_back();
        DrawItem& d = list.items_[count++];
        d.kind = kind;
        d.clip = clip;
        d.fill = 1;
        d.flipX = false;
        d.rasterW = d.rasterH = d.corner = 0;
        d.asset.clear();
        d.text.clear();
        d.px = 0;
        d.bold = false;
        d.wrap = 0;
        d.align = TextAlign::Center;
        d.raster = nullptr;
        return d;
    }

    void rect(const FloatRect& r, Color c) {
        DrawItem& d = next(DrawKind::Rect);
        d.dst = r;
        d.color = c;
    }

    void node(const SceneNode& n, Vec3 pw, Vec3 ps) {
        // A node destroyed this frame is gone from the player's point of view already.
        if (n.destroyPending()) return;
        if (!n.activeSelf()) {
            // Ahead: a hidden node under a shown one (an inactive root is a stored template).
            if (!ahead || hidden || !n.parent()) return;
            hidden = true;
            alternative = false;
            for (auto& sibling : n.parent()->children())
                alternative |= sibling.get() != &n && sibling->activeSelf() && !sibling->destroyPending();
            shown(n, pw, ps);
            hidden = false;
            return;
        }
        shown(n, pw, ps);
    }

    // Nodes drawn on top of the rest, met in the walk and drawn after it.
    struct Later {
        const SceneNode* node;
        Vec3 pw, ps;
    };
    std::vector<Later> later;
    bool drawingTops = false;

    void shown(const SceneNode& n, Vec3 pw, Vec3 ps) {
        if (n.onTop() && !ahead && !drawingTops) {
            later.push_back(Later{&n, pw, ps});
            return;
        }
        Vec3 lp = n.localPosition(), ls = n.localScale();
        Vec3 world{pw.x + ps.x * lp.x, pw.y + ps.y * lp.y, pw.z + ps.z * lp.z};
        Vec3 scale{ps.x * ls.x, ps.y * ls.y, ps.z * ls.z};
        if (scale.x == 0 || scale.y == 0) return;
        // A button held down sinks a little and darkens, and comes back when the pointer
        // leaves it (a release there would not click).
        float shade = 1;
        if (&n == held) {
            world.y -= kPressDepth * std::fabs(scale.y);
            shade = kPressShade;
        }

        for (auto& c : n.components()) {
            if (!c->enabled()) continue;
            SceneComponent* comp = c.get();
            if (ahead) {
                if (auto* img = hidden ? dynamic_cast<ImageWidget*>(comp) : nullptr)
                    image(*img, world, scale, 1);
                continue;
            }
            if (auto* img = dynamic_cast<ImageWidget*>(comp)) {
                image(*img, world, scale, shade);
                if (list.recordDrawn_ && img->fill > 0 && img->color.a > 0)
                    list.drawn_.push_back(Drawn{&n, img, world.x + img->reachOffset().x * std::fabs(scale.x),
                                                world.y + img->reachOffset().y * std::fabs(scale.y),
                                                img->reachSize().x * std::fabs(scale.x),
                                                img->reachSize().y * std::fabs(scale.y)});
            } else if (auto* label = dynamic_cast<TextLabel*>(comp)) {
                text(label->text, label->fontSize, label->color, label->align, label->size, label->bold,
                     world, scale, label->fit, label->inside);
            } else if (auto* plain = dynamic_cast<PlainTextLabel*>(comp)) {
                text(plain->text, plain->fontSize, plain->color, plain->align, plain->size, false, world,
                     scale);
            } else if (auto* input = dynamic_cast<TextInput*>(comp)) {
                field(*input, input->focused, world, scale);
            }
        }
        for (auto& child : n.children()) {
            // Ahead, a hidden node and what would show with it: not what is hidden under it
            // (a panel's other tabs), which is one step further.
            if (ahead && hidden) {
                if (child->activeSelf() && !child->destroyPending()) shown(*child, world, scale);
            } else {
                node(*child, world, scale);
            }
        }
    }

    void image(const ImageWidget& img, Vec3 world, Vec3 scale, float shade) {
        float fill = std::clamp(img.fill, 0.f, 1.f);
        // Ahead, a picture about to fade in is wanted too.
        if (fill <= 0 || (img.color.a <= 0 && !ahead)) return;
        const Color color{img.color.r * shade, img.color.g * shade, img.color.b * shade, img.color.a};
        const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
        const Vec2 off = img.reachOffset(), size = img.reachSize();
        FloatRect r =
            snap(view.toPixels(world.x + off.x * sx, world.y + off.y * sy, size.x * sx, size.y * sy));
        if (r.w <= 0 || r.h <= 0) return;
        float cornerPx = img.corner * std::fabs(scale.y) * view.scale;
        int radius = static_cast<int>(std::lround(std::min({cornerPx, r.w / 2, r.h / 2})));
        FloatRect dst{r.x, r.y, std::round(r.w * fill), r.h};
        if (ahead && !img.hasSprite()) return;
        if (!img.hasSprite()) {
            // A plain block of the colour.
            DrawItem& d = next(DrawKind::Rect);
            d.dst = dst;
            d.color = color;
            if (radius >= 1) {
                d.corner = radius;
                d.fill = fill;
                d.rasterW = clampSide(r.w);
                d.rasterH = clampSide(r.h);
            }
            return;
        }
        if (ahead) {
            ahead->push_back(Wanted{alternative, &img.sprite, clampSide(r.w), clampSide(r.h)});
            return;
        }
        // Mirrored: the kept part is still the picture's left, now on the right.
        if (scale.x < 0) dst.x = r.x + r.w - dst.w;
        DrawItem& d = next(DrawKind::Picture);
        d.dst = dst;
        d.color = color;
        d.fill = fill;
        d.flipX = scale.x < 0;
        d.rasterW = clampSide(r.w);
        d.rasterH = clampSide(r.h);
        d.corner = std::max(radius, 0);
        d.asset = img.sprite;
    }

    // A measured run placed with its top left corner at x and its middle at cy.
    void run(std::string_view str, const TextRun& r, const TextSize& size, float x, float cy, Color color) {
        DrawItem& d = next(DrawKind::Text);
        d.dst = FloatRect{std::round(x), std::round(cy - size.h / 2.f), size.w, size.h};
        d.color = color;
        d.text.assign(str);
        d.px = r.px;
        d.bold = r.bold;
        d.wrap = r.wrap;
        d.align = r.align;
        d.raster = size.raster;
    }

    void text(const std::string& whole, float fontSize, Color color, const std::string& align, Vec2 size,
              bool bold, Vec3 world, Vec3 scale, bool fit = false, bool inside = false) {
        if (whole.empty() || color.a <= 0) return;
        const std::string cut =
            whole.size() > kMaxDrawnChars ? cutText(whole, kMaxDrawnChars) : std::string();
        const std::string& str = cut.empty() ? whole : cut;
        float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
        int px = view.textPixels(fontSize * sy);
        if (px < 1) return;
        float boxW = size.x * sx * view.scale;
        // A caption that fits stays on one line, drawn smaller where it would not fit.
        fit = fit && size.x > 0;
        TextRun r{str, px, bold, size.x > 0 && !fit ? std::max(1, static_cast<int>(std::lround(boxW))) : 0,
                  alignOf(align)};
        std::string shortened;
        TextSize t = fit ? fitCaption(view, measure, r, boxW, shortened, color) : measure.measure(r, color);
        if (t.w <= 0 || t.h <= 0) return;

        FloatRect box = view.toPixels(world.x, world.y, size.x * sx, size.y * sy);
        float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
        float x = cx - t.w / 2.f;
        if (size.x > 0 && r.align == TextAlign::Left) x = box.x;
        if (size.x > 0 && r.align == TextAlign::Right) x = box.x + box.w - t.w;
        if (inside) {
            const FloatRect in = view.keptInside(FloatRect{x, cy - t.h / 2.f, t.w, t.h});
            x = in.x, cy = in.y + t.h / 2.f;
        }
        run(r.text, r, t, x, cy, color);
    }

    void setClip(const FloatRect* r) {
        if (!r) {
            clip = canvas;
            return;
        }
        PixelRect want{pixels(std::floor(r->x)), pixels(std::floor(r->y)), pixels(std::ceil(r->w)),
                       pixels(std::ceil(r->h))};
        clip = intersect(want, canvas);
    }

    void field(const TextInput& input, bool focused, Vec3 world, Vec3 scale) {
        float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
        FloatRect r = view.toPixels(world.x, world.y, input.size.x * sx, input.size.y * sy);
        int px = view.textPixels(input.fontSize * sy);
        if (px < 1 || r.w <= 0 || r.h <= 0) return;

        std::string_view comp = focused ? editing.composition : std::string_view();
        bool empty = input.text.empty() && comp.empty();
        Color faded = input.color;
        faded.a *= 0.5f;
        std::string_view shown = empty ? std::string_view(input.placeholder) : std::string_view(input.text);
        TextRun mainRun{shown, px, false, 0, TextAlign::Left};
        TextRun extraRun{comp, px, false, 0, TextAlign::Left};
        TextSize main = shown.empty() ? TextSize{} : measure.measure(mainRun, input.color);
        TextSize extra = comp.empty() ? TextSize{} : measure.measure(extraRun, input.color);
        float mainW = !empty ? main.w : 0;  // over a placeholder the caret sits at the start
        float extraW = extra.w;

        float pad = 10 * sx * view.scale;
        float avail = r.w - 2 * pad;
        float x = r.x + pad;
        // Keep the end of a long text (where typing happens) in view.
        if (mainW + extraW > avail) x -= (mainW + extraW) - avail;
        float cy = r.y + r.h / 2;

        setClip(&r);
        // A selected text (select-all) sits on a light band, as text fields show it.
        if (focused && input.allSelected && !empty && main.w > 0 && main.h > 0)
            rect(FloatRect{std::round(x), std::round(cy - main.h / 2), std::round(mainW), std::round(main.h)},
                 Color{0.35f, 0.6f, 1.0f, 0.4f});
        if (main.w > 0 && main.h > 0) {
            Color c = input.color;
            c.a = empty ? faded.a : input.color.a;
            run(shown, mainRun, main, x, cy, c);
        }
        if (extra.w > 0 && extra.h > 0) run(comp, extraRun, extra, x + mainW, cy, faded);
        double since = now - editing.caretSince;
        bool caretOn = focused && (since < 0 || std::fmod(since, 1.0) < 0.5);
        if (caretOn) {
            float cw = std::max(1.f, std::round(2 * sy * view.scale));
            float ch = px * 1.15f;
            rect(FloatRect{std::round(x + mainW + extraW), std::round(cy - ch / 2), cw, std::round(ch)},
                 input.color);
        }
        setClip(nullptr);
    }
};

void DrawList::build(const Engine& engine, const Viewport& view, TextMeasure& measure,
                     const TextEditing& editing) {
    bool sameView = haveView_ && view == view_;
    view_ = view;
    haveView_ = true;
    std::swap(items_, previous_);
    if (!sameView) previous_.clear();

    Walk w{*this, view_, measure, editing};
    w.now = engine.time();
    Button* held = engine.heldButton();
    w.held = held ? held->node() : nullptr;
    drawn_.clear();
    w.canvas = view_.canvasPixels();
    const PixelRect& c = w.canvas;
    // The canvas's background under everything.
    w.clip = c;
    w.rect(FloatRect{float(c.x), float(c.y), float(c.w), float(c.h)}, kCanvasBackground);
    for (auto& root : engine.roots()) w.node(*root, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    w.drawingTops = true;
    for (size_t i = 0; i < w.later.size(); ++i) w.shown(*w.later[i].node, w.later[i].pw, w.later[i].ps);
    items_.resize(w.count);

    damage_.clear();
    if (!sameView)
        invalidate();
    else
        diff();
}

void DrawList::ahead(const Engine& engine, const Viewport& view, PictureWanted& out) {
    DrawList scratch;
    FixedSizeMeasure none;
    TextEditing editing;
    Walk w{scratch, view, none, editing};
    std::vector<Walk::Wanted> wanted;
    w.ahead = &wanted;
    w.canvas = w.clip = view.canvasPixels();
    for (auto& root : engine.roots()) w.node(*root, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    std::stable_partition(wanted.begin(), wanted.end(), [](const Walk::Wanted& x) { return x.first; });
    for (const Walk::Wanted& x : wanted) out.want(*x.asset, x.w, x.h);
}

void DrawList::diff() {
    // The items both lists start and end with are the same drawing; of the rest, pairs at
    // the same place that differ, or everything in between when items came or went.
    const size_t n = previous_.size(), m = items_.size();
    size_t head = 0;
    while (head < n && head < m && items_[head].sameAs(previous_[head])) ++head;
    if (head == n && head == m) return;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && items_[m - 1 - tail].sameAs(previous_[n - 1 - tail])) ++tail;
    if (n == m) {
        for (size_t i = head; i < m - tail; ++i) {
            if (items_[i].sameAs(previous_[i])) continue;
            invalidate(previous_[i].bounds());
            invalidate(items_[i].bounds());
        }
        return;
    }
    for (size_t i = head; i < n - tail; ++i) invalidate(previous_[i].bounds());
    for (size_t i = head; i < m - tail; ++i) invalidate(items_[i].bounds());
}

void DrawList::invalidate() {
    damage_.clear();
    damage_.push_back(PixelRect{0, 0, view_.outputW, view_.outputH});
}

void DrawList::invalidate(const PixelRect& rect) {
    PixelRect r = intersect(rect, PixelRect{0, 0, view_.outputW, view_.outputH});
    if (r.empty()) return;
    // Joined with every part it overlaps, again and again, so no two parts overlap.
    for (size_t i = 0; i < damage_.size();) {
        if (!intersect(damage_[i], r).empty()) {
            r = unite(r, damage_[i]);
            damage_.erase(damage_.begin() + static_cast<long>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    damage_.push_back(r);
    if (damage_.size() <= kMaxDamageParts) return;
    // Too many: the two that grow least when joined become one.
    size_t bi = 0, bj = 1;
    long long best = -1;
    for (size_t i = 0; i < damage_.size(); ++i)
        for (size_t j = i + 1; j < damage_.size(); ++j) {
            long long grow = area(unite(damage_[i], damage_[j])) - area(damage_[i]) - area(damage_[j]);
            if (best < 0 || grow < best) best = grow, bi = i, bj = j;
        }
    PixelRect joined = unite(damage_[bi], damage_[bj]);
    damage_.erase(damage_.begin() + static_cast<long>(bj));
    damage_.erase(damage_.begin() + static_cast<long>(bi));
    invalidate(joined);
}

}  // namespace luma
