#include "platform/sdl/Libraries.h"

#include <dlfcn.h>

#include <sstream>
#include <vector>

#include "platform/Parallel.h"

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

#define LUMA_FIND(name) libs.find(table.name, #name);

SvgLibrary openSvg() {
    SvgLibrary table;
    Opened libs(LUMA_SVG_SONAMES);
    LUMA_SVG_FUNCTIONS(LUMA_FIND)
    table.error = libs.error;
    return table;
}

FontLibrary openFont() {
    FontLibrary table;
    Opened libs(LUMA_FONT_SONAMES);
    LUMA_FONT_FUNCTIONS(LUMA_FIND)
    table.error = libs.error;
    return table;
}

ImageLibrary openImage() {
    ImageLibrary table;
    Opened libs(LUMA_IMAGE_SONAMES);
    LUMA_IMAGE_FUNCTIONS(LUMA_FIND)
    table.error = libs.error;
    // Once, here: PNG support stays ready for the process's life.
    if (table) table.IMG_Init(IMG_INIT_PNG);
    return table;
}

MixerLibrary openMixer() {
    MixerLibrary table;
    Opened libs(LUMA_MIXER_SONAMES);
    LUMA_MIXER_FUNCTIONS(LUMA_FIND)
    table.error = libs.error;
    return table;
}

}  // namespace

const SvgLibrary& svgLibrary() {
    static const SvgLibrary table = openSvg();
    return table;
}

const FontLibrary& fontLibrary() {
    static const FontLibrary table = openFont();
    return table;
}

const ImageLibrary& imageLibrary() {
    static const ImageLibrary table = openImage();
    return table;
}

const MixerLibrary& mixerLibrary() {
    static const MixerLibrary table = openMixer();
    return table;
}

// The worker pool's threads start first: a thread started while a library is being
// opened waits until it is open (the loader holds its lock), and the save's restore
// starts them otherwise. The sound's library is not opened here: it opens with the
// sound, after the first frame, and opened here it delayed SDL's own start.
LibraryOpener::LibraryOpener() {
    parallelSlices(64, 1, [](size_t, size_t) {});
    thread_ = std::thread([] {
        // In the order the window wants them: its first frame's texts, then its pictures.
        fontLibrary();
        svgLibrary();
    });
}

LibraryOpener::~LibraryOpener() {
    thread_.join();
}

}  // namespace luma
