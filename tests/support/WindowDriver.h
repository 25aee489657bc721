#pragma once
// What the window tests do to a real window: SDL's own mouse, keyboard, text and touch
// events through its queue, at the pixels where canvas points are drawn, and the game's
// screenshots read back as plain pixels.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/DrawList.h"
#include "platform/Engine.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace support {

// A window for a test: hidden, composed on the CPU, with silent sound, on SDL's offscreen
// driver where there is no display.
inline luma::WindowOptions testWindow(const std::filesystem::path& dataDir,
                                      const std::string& language = "en") {
    luma::WindowOptions o;
    o.hidden = true;
    o.softwareRenderer = true;
    o.audioDriver = "dummy";
    o.dataDir = dataDir.string();
    o.language = language;
    if (!std::getenv("DISPLAY")) o.videoDriver = "offscreen";
    return o;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A screenshot as plain pixels.
struct Shot {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    bool ok() const { return w == 1280 && h == 720; }
    Rgb at(int x, int y) const { return px.at(static_cast<size_t>(y) * w + x); }
    // Canvas point (origin at the centre, y up) -> pixel, for a 1280 x 720 window.
    Rgb canvas(float x, float y) const { return at(static_cast<int>(640 + x), static_cast<int>(360 - y)); }
};

// A PNG read back; a test failure (and an empty shot) when there is none.
inline Shot loadShot(const std::filesystem::path& file) {
    Shot s;
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        ADD_FAILURE() << "no screenshot " << file << ": " << IMG_GetError();
        return s;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    s.w = rgba->w;
    s.h = rgba->h;
    for (int y = 0; y < s.h; ++y) {
        auto* row = static_cast<const Uint8*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        for (int x = 0; x < s.w; ++x) s.px.push_back({row[x * 4], row[x * 4 + 1], row[x * 4 + 2]});
    }
    SDL_FreeSurface(rgba);
    return s;
}

class WindowDriver {
public:
    // The game's screenshots go to dataDir/screenshots.
    WindowDriver(luma::Window& window, luma::Engine& engine, std::filesystem::path dataDir)
        : window_(window), engine_(engine), data_(std::move(dataDir)) {}

    // The window pixel where a canvas point is drawn, through the letterbox.
    std::pair<int, int> toWindow(luma::Vec2 canvas) const {
        const luma::Viewport& v = window_.renderer().viewport();
        return {static_cast<int>(std::lround(v.offsetX + (canvas.x + luma::kCanvasWidth / 2) * v.scale)),
                static_cast<int>(std::lround(v.offsetY + (luma::kCanvasHeight / 2 - canvas.y) * v.scale))};
    }

    // A motion, a left button press or a release, at window pixels.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id();
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    void mouse(Uint32 type, luma::Vec2 canvas) {
        auto [x, y] = toWindow(canvas);
        mouse(type, x, y);
    }
    void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id();
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        push(e);
    }
    void key(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id();
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        push(e);
    }
    // Fingers come in fractions of the window.
    void finger(Uint32 type, SDL_FingerID fingerId, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = fingerId;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    // An event with nothing more to it: the quit, the phone's lifecycle.
    void event(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        push(e);
    }

    // The screenshot the game takes as it draws the next frame (which this draws).
    Shot screenshot(const std::string& name = "shot.png") {
        EXPECT_TRUE(engine_.services().screen->capture(name));
        window_.frame(1.0 / 60);
        return loadShot(data_ / "screenshots" / name);
    }

private:
    Uint32 id() const { return SDL_GetWindowID(window_.sdlWindow()); }
    static void push(SDL_Event& e) {
        e.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
    }

    luma::Window& window_;
    luma::Engine& engine_;
    std::filesystem::path data_;
};

}  // namespace support
