#pragma once
// The window's heavier libraries are opened the first time they are wanted, not when the
// process starts: the dynamic loader mapping and relocating them, with the dozens of
// libraries behind them (librsvg brings pango, gio, libxml2 and ICU), took as long as the
// minimal SDL window's whole start, and none of them is needed before the window opens.
// LibraryOpener opens the texts' library (FreeType) on a thread of its own while the game
// reads its save (the pictures' too on a first start); the pictures' otherwise opens with
// the first picture not found in the picture cache (PictureCache.h). The sound needs
// none: SDL's own audio plays it (Mixer.h).
//
// Each library is a table of the functions the window calls, typed by the library's own
// header. The libraries' names come from the build (CMakeLists.txt), which also makes the
// package depend on them.

#include <SDL_image.h>
#include <cairo.h>
#include <ft2build.h>
#include <librsvg/rsvg.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <string>
#include <thread>

// clang-format off
// SVG drawings: librsvg draws them with cairo; glib frees what they return.
#define LUMA_SVG_FUNCTIONS(F)                    \
    F(rsvg_handle_new_from_file)                 \
    F(rsvg_handle_new_from_data)                 \
    F(rsvg_handle_get_intrinsic_size_in_pixels)  \
    F(rsvg_handle_get_intrinsic_dimensions)      \
    F(rsvg_handle_render_document)               \
    F(cairo_format_stride_for_width)             \
    F(cairo_image_surface_create)                \
    F(cairo_image_surface_create_for_data)       \
    F(cairo_create)                              \
    F(cairo_translate)                           \
    F(cairo_scale)                               \
    F(cairo_destroy)                             \
    F(cairo_surface_flush)                       \
    F(cairo_surface_status)                      \
    F(cairo_surface_destroy)                     \
    F(g_object_unref)                            \
    F(g_error_free)

// Texts: FreeType alone (FontFace.h lays them out), without a shaping library behind it.
#define LUMA_FONT_FUNCTIONS(F)  \
    F(FT_Init_FreeType)         \
    F(FT_New_Face)              \
    F(FT_Done_Face)             \
    F(FT_Set_Char_Size)         \
    F(FT_Get_Char_Index)        \
    F(FT_Get_Kerning)           \
    F(FT_Load_Glyph)            \
    F(FT_Render_Glyph)          \
    F(FT_MulFix)

// PNG images, read and written.
#define LUMA_IMAGE_FUNCTIONS(F)  \
    F(IMG_Init)                  \
    F(IMG_Load)                  \
    F(IMG_SavePNG)
// clang-format on

#define LUMA_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;

namespace luma {

// Each table is opened once, by its first caller; a caller meanwhile waits for it. When
// a library cannot be opened (or lacks a function) the table is false and says why.
struct SvgLibrary {
    LUMA_SVG_FUNCTIONS(LUMA_LIBRARY_FUNCTION)
    std::string error;
    explicit operator bool() const { return error.empty(); }
};
const SvgLibrary& svgLibrary();
// Whether svgLibrary() has been asked for yet (and finished opening): a returning player's
// start, every picture read from the cache, never asks.
bool svgLibraryOpened();

// Opened with FreeType's library instance made, kept for the process's life.
struct FontLibrary {
    LUMA_FONT_FUNCTIONS(LUMA_LIBRARY_FUNCTION)
    FT_Library library = nullptr;
    std::string error;
    explicit operator bool() const { return error.empty(); }
};
const FontLibrary& fontLibrary();

struct ImageLibrary {
    LUMA_IMAGE_FUNCTIONS(LUMA_LIBRARY_FUNCTION)
    std::string error;
    explicit operator bool() const { return error.empty(); }
};
const ImageLibrary& imageLibrary();

// Opens the texts' library on a thread of its own, so that the window finds it open, and
// the pictures' too when the picture cache is empty (the first start: every picture must
// be made); waits for that thread when it goes.
class LibraryOpener {
public:
    explicit LibraryOpener(std::filesystem::path pictureCache);
    ~LibraryOpener();
    LibraryOpener(const LibraryOpener&) = delete;
    LibraryOpener& operator=(const LibraryOpener&) = delete;
    // Whether the pictures' library is being opened too (a first start).
    bool opensPictures() const { return opensPictures_; }

private:
    bool opensPictures_ = false;
    std::thread thread_;
};

}  // namespace luma
