#include "platform/sdl/Window.h"

#include <SDL_image.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/sdl/Input.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/WindowServices.h"

namespace luma {

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
// A longer pause (a dragged window, a debugger) is not played back as one big step.
constexpr double kMaxStep = 0.25;
constexpr int kMixRate = 22050;

// The GL renderer just made is Mesa's CPU rasteriser rather than a graphics card.
bool onSoftwareGl() {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!getString || !current) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    std::string_view n = name ? reinterpret_cast<const char*>(name) : "";
    return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos ||
           n.find("Software Rasterizer") != n.npos;
}

bool isSet(const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
}

}  // namespace

Window::Window(Engine& engine) : engine_(engine) {}

Window::~Window() {
    close();
}

bool Window::open(const WindowOptions& options) {
    if (window_) return true;
    error_.clear();
    // An empty choice goes back to SDL's own (or the SDL_VIDEODRIVER variable's). With no
    // desktop session in sight Wayland is not tried: its library would print its own
    // complaint beside ours.
    bool chosen = !options.videoDriver.empty() || isSet("SDL_VIDEODRIVER");
    bool waylandPossible = isSet("WAYLAND_DISPLAY") || isSet("XDG_RUNTIME_DIR");
    if (options.videoDriver.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!chosen && !waylandPossible) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
    if (!options.videoDriver.empty())
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str(), SDL_HINT_OVERRIDE);
    if (options.audioDriver.empty())
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    else
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, options.audioDriver.c_str(), SDL_HINT_OVERRIDE);
    // The first click on a window that is not focused is a click in the game as well.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Drawn in memory, a frame goes to the window as it is: left alone SDL would route it
    // through a GL texture (a software GL without a GPU), which costs more than drawing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string why = SDL_GetError();
        // SDL's word when every driver failed says nothing useful to a player.
        if (why.empty() || why.find("not been initialized") != std::string::npos)
            why = "no X11, Wayland or console display could be opened";
        error_ = "no display available (" + why + ")";
        SDL_Quit();
        return false;
    }
    sdlStarted_ = true;
    // Left to itself SDL falls back to its invisible offscreen driver: a window nobody
    // can see is no window. Only an explicit choice gets one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && driver &&
        (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        error_ = "no display available (no X11 or Wayland session to open a window on)";
        close();
        return false;
    }

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("Lumavila", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!window_) {
        error_ = std::string("no display available (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    if (!options.softwareRenderer)
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (sdl_ && !isSet("SDL_RENDER_DRIVER") && onSoftwareGl()) {
        // GL drawn by the CPU (no GPU) costs several times what SDL's own software
        // renderer needs for the same frame, on every core.
        SDL_DestroyRenderer(sdl_);
        sdl_ = nullptr;
    }
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_) {
        error_ = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_RendererInfo info{};
    vsync_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
             !(info.flags & SDL_RENDERER_SOFTWARE);
    IMG_Init(IMG_INIT_PNG);

    renderer_ = std::make_unique<Renderer>(sdl_, engine_.assets(), engine_.log(),
                                           Renderer::findFontDir(engine_.assets()),
                                           options.textureDrawing ? Drawing::Textures : Drawing::Automatic);
    input_ = std::make_unique<InputMapper>(engine_, *renderer_, window_);
    // SDL starts with text input on; it belongs to a focused field only.
    SDL_StopTextInput();

    saved_ = engine_.services();
    std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    capture_ = std::make_shared<WindowCapture>(std::filesystem::path(dataDir) / "screenshots", engine_.log());
    engine_.services().screen = capture_;
    auto system = std::make_shared<WindowSystem>(saved_.system, engine_, options.language);
    system->isFull = [this] {
        return window_ &&
               (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
    };
    system->setFull = [this](bool on) {
        if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    };
    engine_.services().system = system;

    // No sound device is no reason not to play: the engine's silent audio stays.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        Mix_Init(MIX_INIT_OGG);
        // Mixed at the rate the game's sounds are recorded at (22050 Hz), exactly: SDL then
        // fits the mix to the device as it plays. Mixing at another rate would resample
        // every clip when it is loaded, which for the music alone took 26 ms at start.
        if (Mix_OpenAudioDevice(kMixRate, MIX_DEFAULT_FORMAT, 2, 512, nullptr, 0) == 0) {
            audio_ = std::make_shared<WindowAudio>(engine_.assets(), engine_.log());
            engine_.services().audio = audio_;
        } else {
            engine_.log().info(std::string("no sound: ") + Mix_GetError());
            Mix_Quit();
        }
    } else {
        engine_.log().info(std::string("no sound: ") + SDL_GetError());
    }
    lastCounter_ = 0;
    return true;
}

void Window::close() {
    if (!sdlStarted_) return;
    if (capture_ || audio_) {
        engine_.services().screen = saved_.screen;
        engine_.services().system = saved_.system;
        engine_.services().audio = saved_.audio;
    }
    if (audio_) {
        audio_.reset();  // halts and frees its clips while the mixer is still open
        Mix_CloseAudio();
        Mix_Quit();
    }
    capture_.reset();
    input_.reset();
    renderer_.reset();  // its textures belong to the SDL renderer
    if (sdl_) SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    IMG_Quit();
    SDL_Quit();
    sdlStarted_ = false;
    saved_ = Services{};
}

void Window::toggleFullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            engine_.requestQuit();
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine_.requestQuit();
            return;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                toggleFullscreen();
                return;
            }
            break;
        default:
            break;
    }
    input_->handle(e);
}

void Window::frame(double dt) {
    if (!window_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);

    double step = dt;
    Uint64 now = SDL_GetPerformanceCounter();
    if (step < 0) {
        step = lastCounter_ ? static_cast<double>(now - lastCounter_) / SDL_GetPerformanceFrequency()
                            : kFrameSeconds;
        step = std::clamp(step, 0.0, kMaxStep);
    }
    lastCounter_ = now;

    input_->beginFrame();
    engine_.tick(step);
    renderer_->draw(engine_);
    capture_->flush(sdl_);
    SDL_RenderPresent(sdl_);
    engine_.endFrame();
}

int runWindow(Engine& engine, const WindowOptions& options) {
    Window window(engine);
    if (!window.open(options)) {
        std::cerr << "lumavila: " << window.error() << "; run with --headless to play without a window\n";
        return 1;
    }
    const Uint64 freq = SDL_GetPerformanceFrequency();
    while (!engine.quitRequested()) {
        Uint64 start = SDL_GetPerformanceCounter();
        window.frame();
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
        // With vsync the present waits for the screen and nothing is left to wait here;
        // without it (or when a driver claims it and returns at once) hold 60 a second.
        double left = kFrameSeconds - spent;
        if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000));
    }
    window.close();
    return 0;
}

}  // namespace luma
