#include "platform/sdl/FontFace.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace luma {

namespace {

// 26.6 to whole pixels, rounded down and up.
int floorPx(FT_Pos v) {
    return static_cast<int>((v & -64) / 64);
}
int ceilPx(FT_Pos v) {
    return floorPx(v + 63);
}

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;

bool breaksLine(char32_t c) {
    return c == '\n' || c == '\r';
}

// Faces are opened and closed on the library FreeType keeps its modules in: one thread
// at a time (a window's renderer and a test's may live at once).
std::mutex& facesLock() {
    static std::mutex lock;
    return lock;
}

// One FreeType instance for the process's life; null if FreeType did not start.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

}  // namespace

char32_t nextCharacter(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const size_t start = i++;
    const unsigned char lead = byte(start);
    if (lead < 0x80) return lead;
    const int more = lead >= 0xC0 && lead < 0xE0   ? 1
                     : lead >= 0xE0 && lead < 0xF0 ? 2
                     : lead >= 0xF0 && lead < 0xF8 ? 3
                                                   : 0;
    // A bad sequence gives up its first byte alone: the bytes after it are read again.
    if (more == 0 || text.size() - start <= static_cast<size_t>(more)) return kReplacement;
    char32_t c = lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        if ((byte(start + k) & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (byte(start + k) & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return kReplacement;  // overlong, surrogate
    i = start + 1 + more;
    return c;
}

std::unique_ptr<FontFace> FontFace::open(const std::filesystem::path& file, std::string& error) {
    if (!freetype()) {
        error = "FreeType did not start";
        return nullptr;
    }
    FT_Face face = nullptr;
    FT_Error e;
    {
        std::lock_guard<std::mutex> hold(facesLock());
        e = FT_New_Face(freetype(), file.c_str(), 0, &face);
    }
    if (e || !face) {
        error = "cannot open the font " + file.string() + " (FreeType error " + std::to_string(e) + ")";
        return nullptr;
    }
    // FreeType picks the Unicode character map itself when the font has one.
    return std::unique_ptr<FontFace>(new FontFace(face));
}

FontFace::~FontFace() {
    std::lock_guard<std::mutex> hold(facesLock());
    FT_Done_Face(face_);
}

bool FontFace::hasKerning() const {
    return FT_HAS_KERNING(face_);
}

bool FontFace::setSize(int px) {
    if (px == px_) return true;
    if (px <= 0 || !FT_IS_SCALABLE(face_) || FT_Set_Char_Size(face_, 0, px * 64, 0, 0) != 0) return false;
    px_ = px;
    glyphs_.clear();
    // As SDL_ttf measures them: the font's own lines scaled and rounded up, rather than
    // FreeType's hinted size metrics (rounded to the nearest pixel).
    FT_Fixed scale = face_->size->metrics.y_scale;
    ascent_ = ceilPx(FT_MulFix(face_->ascender, scale));
    descent_ = ceilPx(FT_MulFix(face_->descender, scale));
    height_ = ceilPx(FT_MulFix(face_->ascender - face_->descender, scale));
    lineSkip_ = ceilPx(FT_MulFix(face_->height, scale));
    return true;
}

const FontFace::Glyph& FontFace::glyph(FT_UInt index) {
    auto found = glyphs_.find(index);
    if (found != glyphs_.end()) return found->second;
    Glyph& g = glyphs_[index];
    // Hinted as SDL_ttf had them (its default): whole-pixel advances, crisp stems.
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0) return g;  // drawn as nothing
    FT_GlyphSlot slot = face_->glyph;
    g.advance = slot->advance.x;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;  // the fonts' outlines render grey
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.w = static_cast<int>(bm.width);
    g.h = bm.width ? static_cast<int>(bm.rows) : 0;
    g.coverage.resize(static_cast<size_t>(g.w) * g.h);
    for (int y = 0; y < g.h; ++y)
        std::memcpy(g.coverage.data() + static_cast<size_t>(y) * g.w,
                    bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, static_cast<size_t>(g.w));
    return g;
}

FontFace::Box FontFace::place(std::string_view text, std::vector<Placed>* placed, int maxWidth, int* fits) {
    Box box;
    box.maxY = height_;
    if (placed) placed->clear();
    if (fits) *fits = 0;
    const bool kerning = kerning_ && hasKerning();
    FT_Pos x = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t c = nextCharacter(text, i);
        if (c == kByteOrderMark) continue;
        // A character the font lacks draws as its missing-glyph box, as SDL_ttf did.
        FT_UInt index = FT_Get_Char_Index(face_, c);
        if (kerning && previous && index) {
            FT_Vector kern{0, 0};
            if (FT_Get_Kerning(face_, previous, index, FT_KERNING_UNFITTED, &kern) == 0) x += kern.x;
        }
        previous = index;
        const Glyph& g = glyph(index);
        int gx = floorPx(x) + g.left, gy = ascent_ - g.top;
        Box grown{std::min(box.minX, gx), std::max(box.maxX, gx + g.w), std::min(box.minY, gy),
                  std::max(box.maxY, gy + g.h)};
        if (maxWidth > 0) {
            if (std::max(grown.maxX, floorPx(x + g.advance)) - grown.minX > maxWidth) break;
            ++*fits;
        }
        box = grown;
        if (placed) placed->push_back({&g, x});
        x += g.advance;
    }
    // A line of spaces alone is as wide as its advances.
    box.maxX = std::max(box.maxX, floorPx(x));
    return box;
}

FontFace::Layout FontFace::layout(std::string_view text, int wrap, TextAlign align) {
    Layout out;
    if (text.empty() || px_ <= 0) return out;
    wrap = std::max(wrap, 0);
    const Box whole = place(text, nullptr);
    if (whole.maxX - whole.minX == 0) return out;

    // Each line takes as many characters as fit in the width, then gives back the
    // unfinished word (a word alone longer than the line is cut after its last slash that
    // fits, so a file's path breaks between folders, else where it stops fitting).
    constexpr size_t kOpen = std::string_view::npos;
    std::vector<Line>& lines = out.lines;
    size_t pos = 0;
    do {
        Line line{pos, kOpen};
        int fits = 0;
        if (wrap > 0) {
            place(text.substr(pos), nullptr, wrap, &fits);
            fits = std::max(fits, 1);
        }
        int count = 0;
        size_t afterSpace = kOpen, afterSlash = kOpen;
        while (pos < text.size()) {
            size_t at = pos;
            char32_t c = nextCharacter(text, pos);
            if (c == kByteOrderMark) continue;
            ++count;
            bool space = wrap > 0 ? c == ' ' || c == '\t' || breaksLine(c) : c == '\n';
            if (space) {
                afterSpace = pos;
                if (breaksLine(c)) {
                    line.end = at;
                    break;
                }
            }
            if (c == '/') afterSlash = pos;
            if (count == fits) break;
        }
        if (afterSpace != kOpen && pos < text.size())
            pos = afterSpace;
        else if (afterSlash != kOpen && pos < text.size())
            pos = afterSlash;
        lines.push_back(line);
    } while (pos < text.size());
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].end == kOpen) lines[i].end = i + 1 < lines.size() ? lines[i + 1].begin : text.size();

    std::vector<Box> boxes;
    boxes.reserve(lines.size());
    for (Line& line : lines) {
        boxes.push_back(place(text.substr(line.begin, line.end - line.begin), nullptr));
        line.w = boxes.back().maxX - boxes.back().minX;
    }
    const int n = static_cast<int>(lines.size());
    if (wrap == 0) {
        out.w = whole.maxX - whole.minX;
        if (n > 1) {
            out.w = 0;
            for (const Line& line : lines) out.w = std::max(out.w, line.w);
        }
    } else {
        // One line left-aligned is as wide as itself; else as wide as the wrap, to align in.
        out.w = n > 1 || align != TextAlign::Left ? wrap : std::min(wrap, whole.maxX - whole.minX);
    }
    out.h = std::max(whole.maxY - whole.minY, lineSkip_) + lineSkip_ * (n - 1);
    for (int i = 0; i < n; ++i) {
        Line& line = lines[i];
        const Box& b = boxes[i];
        line.x = b.minX < 0 ? -b.minX : 0;
        line.y = (b.minY < 0 ? -b.minY : 0) + i * lineSkip_;
        if (align == TextAlign::Right)
            line.x += out.w - line.w;
        else if (align == TextAlign::Center)
            line.x += out.w / 2 - line.w / 2;
    }
    return out;
}

TextImage FontFace::render(std::string_view text, uint32_t rgb, int wrap, TextAlign align) {
    TextImage image;
    Layout lay = layout(text, wrap, align);
    if (lay.w <= 0 || lay.h <= 0) return image;
    image.w = lay.w;
    image.h = lay.h;
    rgb &= 0xFFFFFFu;
    image.pixels.assign(static_cast<size_t>(image.w) * image.h, rgb);
    std::vector<Placed> placed;
    for (const Line& line : lay.lines) {
        place(text.substr(line.begin, line.end - line.begin), &placed);
        for (const Placed& p : placed) {
            const Glyph& g = *p.glyph;
            int gx = line.x + floorPx(p.x) + g.left, gy = line.y + ascent_ - g.top;
            int x0 = std::max(0, -gx), x1 = std::min(g.w, image.w - gx);
            int y0 = std::max(0, -gy), y1 = std::min(g.h, image.h - gy);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* src = g.coverage.data() + static_cast<size_t>(y) * g.w;
                uint32_t* dst = image.pixels.data() + static_cast<size_t>(gy + y) * image.w + gx;
                // Where glyphs overlap their coverage adds up as SDL_ttf's did (bits or'ed).
                for (int x = x0; x < x1; ++x) dst[x] |= uint32_t(src[x]) << 24;
            }
        }
    }
    return image;
}

}  // namespace luma
