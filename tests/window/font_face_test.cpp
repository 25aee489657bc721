// The window's text layout on the game's own fonts: the metrics the screens are laid out
// from, where lines break, how they align, and texts that are not plain words.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/FontFace.h"

using namespace luma;

namespace {

std::filesystem::path fontFile(bool bold) {
    return std::filesystem::path(LUMA_SOURCE_ASSETS) / "Fonts" /
           (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}

std::unique_ptr<FontFace> openFace(bool bold, int px) {
    std::string why;
    auto face = FontFace::open(fontFile(bold), why);
    EXPECT_TRUE(face) << why;
    if (face) {
        EXPECT_TRUE(face->setSize(px));
    }
    return face;
}

std::vector<std::string> lineTexts(std::string_view text, const FontFace::Layout& lay) {
    std::vector<std::string> out;
    for (const FontFace::Line& l : lay.lines) out.emplace_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

// The width of a text alone on one line.
int widthOf(FontFace& face, std::string_view text) {
    return face.layout(text, 0, TextAlign::Left).w;
}

// Columns of a picture's rows [y0, y1) holding any ink: first and last (-1 when none).
std::pair<int, int> inkColumns(const TextImage& img, int y0, int y1) {
    int first = -1, last = -1;
    for (int y = y0; y < y1 && y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (img.pixels[static_cast<size_t>(y) * img.w + x] >> 24) {
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
    return {first, last};
}

}  // namespace

TEST(FontFace, MetricsAreTheFontsLinesScaledAndRoundedUp) {
    // DejaVu's own numbers, in its 2048 units to the em.
    constexpr double kEm = 2048, kAscender = 1901, kDescender = -483, kLineGap = 2384;
    for (bool bold : {false, true}) {
        auto face = openFace(bold, 12);
        ASSERT_TRUE(face);
        for (int px : {12, 13, 16, 20, 24, 31, 48}) {
            SCOPED_TRACE("px " + std::to_string(px) + (bold ? " bold" : ""));
            ASSERT_TRUE(face->setSize(px));
            EXPECT_EQ(face->ascent(), std::ceil(kAscender * px / kEm));
            EXPECT_EQ(face->descent(), std::ceil(kDescender * px / kEm));
            EXPECT_EQ(face->lineSkip(), std::ceil(kLineGap * px / kEm));
            // A line of plain letters is one line skip high; three lines, three.
            EXPECT_EQ(face->layout("Sala", 0, TextAlign::Left).h, face->lineSkip());
            auto three = face->layout("sala de casa", widthOf(*face, "sala "), TextAlign::Left);
            EXPECT_EQ(three.lines.size(), 3u);
            EXPECT_EQ(three.h, 3 * face->lineSkip());
        }
    }
}

TEST(FontFace, SizesAreSetAndSetBack) {
    auto face = openFace(false, 16);
    ASSERT_TRUE(face);
    const std::string text = "Você precisa de uma casa nível 3";
    TextImage at16 = face->render(text, 0xFFFFFF, 0, TextAlign::Left);
    ASSERT_TRUE(face->setSize(32));
    int w32 = widthOf(*face, text);
    EXPECT_NEAR(w32, 2 * at16.w, 6);
    ASSERT_TRUE(face->setSize(16));
    TextImage again = face->render(text, 0xFFFFFF, 0, TextAlign::Left);
    EXPECT_EQ(again.w, at16.w);
    EXPECT_EQ(again.pixels, at16.pixels);
    EXPECT_FALSE(face->setSize(0));
    EXPECT_EQ(face->size(), 16);
}

TEST(FontFace, BreaksLines) {
    auto face = openFace(false, 16);
    ASSERT_TRUE(face);
    const int upToBbb = widthOf(*face, "aaa bbb"), withSpace = widthOf(*face, "aaa bbb ");
    const int path = widthOf(*face, "/bbb/ccc/d");
    struct Case {
        const char* name;
        std::string text;
        int wrap;
        std::vector<std::string> lines;
    };
    // As SDL_ttf broke them: a word followed by more text stays on its line only when the
    // space after it fits too; the break's space stays on its line.
    const std::vector<Case> cases{
        {"at the last space that fits", "aaa bbb cc", withSpace, {"aaa bbb ", "cc"}},
        {"a word that fits without its space goes", "aaa bbb cc", withSpace - 1, {"aaa ", "bbb cc"}},
        {"the last word fits without a space", "aaa bbb", upToBbb, {"aaa bbb"}},
        {"one pixel short", "aaa bbb", upToBbb - 1, {"aaa ", "bbb"}},
        {"at newlines, unwrapped", "ab\ncd", 0, {"ab", "cd"}},
        {"spaces do not break unwrapped", "aaa bbb cc", 0, {"aaa bbb cc"}},
        {"a final newline adds no line", "ab\n", 0, {"ab"}},
        {"empty lines are kept", "\n\nab", 0, {"", "", "ab"}},
        {"at newlines and spaces", "aaa bbb\ncc", 500, {"aaa bbb", "cc"}},
        {"a trailing space stays", "aaa ", 500, {"aaa "}},
        {"a path too long for the line breaks after a slash", "/bbb/ccc/ddd", path, {"/bbb/ccc/", "ddd"}},
        {"a path after words goes on a line of its own first",
         "aaa /bbb/ccc/dd",
         path,
         {"aaa ", "/bbb/ccc/", "dd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lay = face->layout(c.text, c.wrap, TextAlign::Left);
        EXPECT_EQ(lineTexts(c.text, lay), c.lines);
        EXPECT_GE(lay.h, face->lineSkip() * static_cast<int>(c.lines.size()));
        EXPECT_LE(lay.h, face->lineSkip() * static_cast<int>(c.lines.size()) + 2);
        for (size_t i = 0; i < lay.lines.size(); ++i)
            EXPECT_EQ(lay.lines[i].y, face->lineSkip() * static_cast<int>(i));
    }
}

TEST(FontFace, CutsAWordLongerThanTheLine) {
    auto face = openFace(true, 20);
    ASSERT_TRUE(face);
    const std::string word = "Escorregadorescorregador";
    const int wrap = widthOf(*face, "Escorreg");
    auto lay = face->layout(word + " fim", wrap, TextAlign::Left);
    std::string joined;
    for (const std::string& l : lineTexts(word + " fim", lay)) joined += l;
    EXPECT_EQ(joined, word + " fim");  // nothing lost, nothing repeated
    ASSERT_GE(lay.lines.size(), 3u);
    for (const FontFace::Line& l : lay.lines) EXPECT_LE(l.w, wrap);
    EXPECT_EQ(lineTexts(word + " fim", lay).front(), "Escorreg");
    // Narrower than any letter: a letter a line, never none.
    auto narrow = face->layout("abc", 1, TextAlign::Left);
    EXPECT_EQ(lineTexts("abc", narrow), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FontFace, AlignsEachLineInTheWrapWidth) {
    auto face = openFace(false, 18);
    ASSERT_TRUE(face);
    const std::string text = "Abrir a loja de roupas\nVoltar";
    const int wrap = 300;
    for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        SCOPED_TRACE(static_cast<int>(align));
        auto lay = face->layout(text, wrap, align);
        ASSERT_EQ(lay.lines.size(), 2u);
        EXPECT_EQ(lay.w, wrap);  // more than one line: as wide as the wrap
        for (const FontFace::Line& l : lay.lines) {
            int want = align == TextAlign::Left    ? 0
                       : align == TextAlign::Right ? wrap - l.w
                                                   : wrap / 2 - l.w / 2;
            EXPECT_EQ(l.x, want);
        }
        // The ink is where the layout says: the short second line against its side.
        TextImage img = face->render(text, 0x336699, wrap, align);
        ASSERT_EQ(img.w, wrap);
        auto [first, last] = inkColumns(img, face->lineSkip(), img.h);
        const FontFace::Line& second = lay.lines[1];
        EXPECT_GE(first, second.x);
        EXPECT_LE(last, second.x + second.w - 1);
        EXPECT_GT(last - first, second.w / 2);
        if (align == TextAlign::Right) {
            EXPECT_GE(last, wrap - 3);
        } else if (align == TextAlign::Left) {
            EXPECT_LE(first, 2);
        }
    }
    // One line: left-aligned it is its own width, else the wrap's, to align in.
    const int own = widthOf(*face, "Voltar");
    EXPECT_EQ(face->layout("Voltar", wrap, TextAlign::Left).w, own);
    EXPECT_EQ(face->layout("Voltar", wrap, TextAlign::Center).w, wrap);
    auto cut = face->layout("Voltar", 20, TextAlign::Left);
    EXPECT_GT(cut.lines.size(), 1u);
    EXPECT_EQ(cut.w, 20);
}

TEST(FontFace, DrawsInOneColourWithCoverageInTheAlpha) {
    auto face = openFace(false, 24);
    ASSERT_TRUE(face);
    TextImage img = face->render("Lumavila", 0xAB12CD, 0, TextAlign::Left);
    ASSERT_GT(img.w, 0);
    ASSERT_EQ(img.pixels.size(), static_cast<size_t>(img.w) * img.h);
    int solid = 0, partial = 0;
    for (uint32_t p : img.pixels) {
        ASSERT_EQ(p & 0xFFFFFFu, 0xAB12CDu);
        solid += (p >> 24) == 255;
        partial += (p >> 24) > 0 && (p >> 24) < 255;
    }
    EXPECT_GT(solid, 50);    // the L's stem
    EXPECT_GT(partial, 20);  // smoothed edges
    // Nothing drawn above the ascent's top or below the descent of letters without either.
    EXPECT_EQ(inkColumns(img, 0, 2).first, -1);
    EXPECT_EQ(inkColumns(img, face->ascent() + 1, img.h).first, -1);
}

TEST(FontFace, TextsThatAreNotPlainWords) {
    auto face = openFace(false, 16);
    ASSERT_TRUE(face);
    // Nothing to draw.
    EXPECT_EQ(face->render("", 0, 0, TextAlign::Left).w, 0);
    EXPECT_TRUE(face->layout("", 100, TextAlign::Left).lines.empty());
    // A space alone has its width (a button's empty label keeps its height).
    auto space = face->layout(" ", 0, TextAlign::Left);
    EXPECT_GT(space.w, 0);
    EXPECT_EQ(space.h, face->lineSkip());
    // Bytes that are not UTF-8 draw as U+FFFD, one for each, never dropping what follows.
    EXPECT_EQ(widthOf(*face,
                      "a\xff"
                      "b"),
              widthOf(*face,
                      "a\xEF\xBF\xBD"
                      "b"));
    EXPECT_EQ(widthOf(*face, "a\xE2\x82"),
              widthOf(*face, "a\xEF\xBF\xBD\xEF\xBF\xBD"));  // cut short: each byte its own
    // A character the font lacks draws as its missing-glyph box, and still takes room.
    EXPECT_GT(widthOf(*face,
                      "a\xE4\xB8\xAD"
                      "b"),
              widthOf(*face, "ab"));
}

TEST(FontFace, ReadsUtf8) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> chars;
    };
    const std::vector<Case> cases{
        {"a\xC3\xA7\xC3\xA3o", {'a', 0xE7, 0xE3, 'o'}},          // ação
        {"\xE2\x82\xAC\xF0\x9F\x8F\xA0", {0x20AC, 0x1F3E0}},     // three and four bytes
        {"\x80z", {0xFFFD, 'z'}},                                // a continuation alone
        {"\xC3z", {0xFFFD, 'z'}},                                // a lead without its byte
        {"\xC0\xAFz", {0xFFFD, 0xFFFD, 'z'}},                    // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},              // a surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // beyond Unicode
        {"\xF0\x9F", {0xFFFD, 0xFFFD}},                          // the text ends inside
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got;
        for (size_t i = 0; i < c.bytes.size();) got.push_back(nextCharacter(c.bytes, i));
        EXPECT_EQ(got, c.chars) << c.bytes;
    }
}

TEST(FontFace, KernsWhenAsked) {
    auto face = openFace(false, 32);
    ASSERT_TRUE(face);
    ASSERT_TRUE(face->hasKerning());
    const int plain = widthOf(*face, "AVATAR"), noPairs = widthOf(*face, "lll");
    face->setKerning(true);
    EXPECT_LT(widthOf(*face, "AVATAR"), plain - 4);
    EXPECT_EQ(widthOf(*face, "lll"), noPairs);
}

TEST(FontFace, AFileThatIsNotAFont) {
    std::string why;
    EXPECT_FALSE(FontFace::open(std::filesystem::path(LUMA_SOURCE_ASSETS) / "Texts" / "Textos.json", why));
    EXPECT_NE(why.find("Textos.json"), std::string::npos);
    why.clear();
    EXPECT_FALSE(FontFace::open("/nonexistent/font.ttf", why));
    EXPECT_FALSE(why.empty());
}
