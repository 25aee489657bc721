#include "platform/sdl/Libraries.h"

#include <dlfcn.h>

#include <atomic>
#include <sstream>
#include <vector>

#include "platform/Parallel.h"
#include "platform/sdl/PictureCache.h"

namespace luma {

namespace {

// The libraries of a table, opened for the process's whole life (their functions stay in
// use until it ends). A function is looked for in each, in order.
struct Opened {
    std::string names;
    std::vector<void*> handles;
    std::string error;

    explicit Opened(const char* libraries) : names(libraries) {
        std::istringstream in(names);
        for (std::string name; in >> name;) {
            void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) {
                const char* why = dlerror();
                error = "cannot open " + name + (why ? std::string(": ") + why : std::string());
                return;
            }
            handles.push_back(h);
        }
    }

    template <class F>
    void find(F& fn, const char* name) {
        if (!error.empty()) return;
        for (void* h : handles)
            if (void* p = dlsym(h, name)) {
                fn = reinterpret_cast<F>(p);
                return;
            }
        error = std::string("no function ") + name + " in " + names;
    }
};

// A table with each of its functions looked up in its libraries.
template <class Table, class Find>
Table openTable(const char* libraries, Find find) {
    Table table;
    Opened libs(libraries);
    find(libs, table);
    table.error = libs.error;
    return table;
}

#define LUMA_FIND(name) libs.find(lib.name, #name);

std::atomic<bool> svgOpened{false};

}  // namespace

const SvgLibrary& svgLibrary() {
    static const SvgLibrary table = [] {
        SvgLibrary t = openTable<SvgLibrary>(
            LUMA_SVG_SONAMES, [](Opened& libs, SvgLibrary& lib) { LUMA_SVG_FUNCTIONS(LUMA_FIND) });
        svgOpened.store(true, std::memory_order_release);
        return t;
    }();
    return table;
}

bool svgLibraryOpened() {
    return svgOpened.load(std::memory_order_acquire);
}

const FontLibrary& fontLibrary() {
    static const FontLibrary table = [] {
        FontLibrary t = openTable<FontLibrary>(
            LUMA_FONT_SONAMES, [](Opened& libs, FontLibrary& lib) { LUMA_FONT_FUNCTIONS(LUMA_FIND) });
        if (t && t.FT_Init_FreeType(&t.library) != 0) t.error = "FreeType did not start";
        return t;
    }();
    return table;
}

const ImageLibrary& imageLibrary() {
    static const ImageLibrary table = [] {
        ImageLibrary t = openTable<ImageLibrary>(
            LUMA_IMAGE_SONAMES, [](Opened& libs, ImageLibrary& lib) { LUMA_IMAGE_FUNCTIONS(LUMA_FIND) });
        // Once, here: PNG support stays ready for the process's life.
        if (t) t.IMG_Init(IMG_INIT_PNG);
        return t;
    }();
    return table;
}

// The worker pool's threads start first: a thread started while a library is being
// opened waits until it is open (the loader holds its lock), and the save's restore
// starts them otherwise.
LibraryOpener::LibraryOpener(std::filesystem::path pictureCache) {
    parallelSlices(64, 1, [](size_t, size_t) {});
    // On a first start every picture is made: opened by the first frame it would come too
    // late. A later start finds its pictures in the cache, most often all.
    opensPictures_ = !PictureCache::holdsPictures(pictureCache);
    thread_ = std::thread([pictures = opensPictures_] {
        // In the order the window wants them: its first frame's texts, then its pictures.
        fontLibrary();
        if (pictures) svgLibrary();
    });
}

LibraryOpener::~LibraryOpener() {
    thread_.join();
}

}  // namespace luma
