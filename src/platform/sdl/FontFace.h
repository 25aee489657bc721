#pragma once
// The window's texts, laid out and drawn with FreeType alone. The game's texts are
// English and Brazilian Portuguese in Latin script with precomposed accents: a glyph per
// character needs no shaping library (SDL_ttf brought harfbuzz and glib with it, a
// megabyte and a half of the window's memory).
//
// The layout is SDL_ttf's wrapped layout, which the game's screens were laid out from:
// the same line skip, ascent, picture size, breaks and alignment. SDL_ttf, as the window
// used it, shaped without a script set, and DejaVu's kerning lives under the Latin script:
// its texts were never kerned. Kerning (from the kern table) is there to turn on, off
// until the screens are laid out again for it.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DrawList.h"

namespace luma {

// A text drawn in one colour: straight (not premultiplied) ARGB, w * h, the colour in
// every pixel and the glyphs' coverage in the alpha.
struct TextImage {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
};

class FontFace {
public:
    // One face of a font file; nullptr (and why) when the file is not a font.
    static std::unique_ptr<FontFace> open(const std::filesystem::path& file, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Sets the size in pixels (false if the font refuses it); the glyphs drawn at the
    // last size are dropped.
    bool setSize(int px);
    int size() const { return px_; }
    // Whole pixels: above the baseline, below it (negative), and from one line to the next.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int lineSkip() const { return lineSkip_; }
    // Whether the font has a kern table, and whether texts are kerned with it.
    bool hasKerning() const;
    void setKerning(bool on) { kerning_ = on; }

    // Where each line goes: its bytes in the text (the break's space kept, the newline
    // left out), where its pen starts in the picture, its own width.
    struct Line {
        size_t begin = 0, end = 0;
        int x = 0, y = 0, w = 0;
    };
    struct Layout {
        int w = 0, h = 0;  // 0 x 0: nothing to draw (an empty text, or one of no width)
        std::vector<Line> lines;
    };
    // Wrapped at spaces (and inside a word longer than the line) to at most wrap pixels,
    // and at each '\n'; wrap 0: at '\n' only.
    Layout layout(std::string_view text, int wrap, TextAlign align);
    // The text drawn in rgb (0xRRGGBB); empty when there is nothing to draw.
    TextImage render(std::string_view text, uint32_t rgb, int wrap, TextAlign align);

private:
    struct Glyph {
        int left = 0, top = 0, w = 0, h = 0;
        FT_Pos advance = 0;  // 26.6
        std::vector<uint8_t> coverage;
    };
    // A glyph placed on a line: its pen position in 26.6 from the line's start.
    struct Placed {
        const Glyph* glyph;
        FT_Pos x;
    };
    struct Box {
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
    };

    explicit FontFace(FT_Face face) : face_(face) {}
    const Glyph& glyph(FT_UInt index);
    // The line's glyphs placed, and the box SDL_ttf measures them in (from the pen's
    // start at the top of the ascent); maxWidth > 0 stops before the first glyph that
    // would reach it, and counts the characters placed in *fits.
    Box place(std::string_view text, std::vector<Placed>* placed, int maxWidth = 0, int* fits = nullptr);

    FT_Face face_;
    int px_ = 0;
    bool kerning_ = false;
    int ascent_ = 0, descent_ = 0, height_ = 0, lineSkip_ = 0;
    std::unordered_map<FT_UInt, Glyph> glyphs_;  // at the size set
};

// The next character of UTF-8 text at i, moving i past it; U+FFFD for bytes that are not
// UTF-8 (one for each bad sequence, so that a bad byte never hides the next character).
char32_t nextCharacter(std::string_view text, size_t& i);

}  // namespace luma
