#include "platform/sdl/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HeadlessRunner.h"
#include "platform/sdl/Input.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/WindowServices.h"

namespace luma {

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
// A longer pause (a dragged window, a debugger) is not played back as one big step.
constexpr double kMaxStep = 0.25;
// A window asleep looks at the quit signals this often (a signal does not end SDL's wait).
constexpr int kQuitCheckMs = 250;

bool isSet(const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
}

}  // namespace

Window::Window(Engine& engine) : engine_(engine) {}

Window::~Window() {
    close();
}

namespace {

// The hints SDL reads when it starts, set before SDL_Init.
void setStartHints(const WindowOptions& options) {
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
    // SIGINT and SIGTERM are the game's own (QuitSignals.h): SDL would turn them into a
    // quit event only while it runs, and never SIGHUP.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetMainReady();
}

bool startVideo() {
    // Once more after a moment: under a loaded X server the connection was seen to fail
    // now and then (about one start in a few hundred) and to work at the next try.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    SDL_Delay(100);  // not SDL_Quit: it would forget the hints set above
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

}  // namespace

bool Window::open(const WindowOptions& options) {
    if (window_) return true;
    error_.clear();
    const bool chosen = !options.videoDriver.empty() || isSet("SDL_VIDEODRIVER");
    // Composed on the CPU (no SDL renderer), unless a test or a GPU driver asks for one.
    const bool withRenderer =
        options.textureDrawing || (isSet("SDL_RENDER_DRIVER") && !options.softwareRenderer);
    setStartHints(options);
    const bool started = startVideo();
    std::string why = started ? std::string() : SDL_GetError();
    if (!started) {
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
    // Frames are composed on the CPU into the window's own pixels, and only what changed is
    // shown again: no renderer, and no GL library loaded (probing for a GPU renderer took
    // longer than the whole start, and a GL drawn by the CPU costs several times more
    // per frame). SDL's renderer is made only when a driver is asked for by name (a GPU's
    // GL through SDL_RENDER_DRIVER), or for tests that compare SDL's own drawing.
    if (options.textureDrawing)
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    else if (withRenderer)
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (sdl_) {
        SDL_RendererInfo info{};
        vsync_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
                 !(info.flags & SDL_RENDERER_SOFTWARE);
    } else if (!SDL_GetWindowSurface(window_)) {
        error_ = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        close();
        return false;
    }

    makeRenderer(options, window_);
    input_ = std::make_unique<InputMapper>(engine_, *renderer_, window_);
    // SDL starts with text input on; it belongs to a focused field only.
    SDL_StopTextInput();
    installServices(options);
    lastCounter_ = 0;
    firstShown_ = false;
    return true;
}

void Window::makeRenderer(const WindowOptions& options, SDL_Window* window) {
    renderer_ = std::make_unique<Renderer>(window, sdl_, engine_.assets(), engine_.log(),
                                           Renderer::findFontDir(engine_.assets()));
    renderer_->setPictureWait(options.pictureWait);
}

// The window's screen capture, system and sound in place of the engine's own.
void Window::installServices(const WindowOptions& options) {
    saved_ = engine_.services();
    std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    capture_ = std::make_shared<WindowCapture>(std::filesystem::path(dataDir) / "screenshots", engine_.log());
    // Earlier versions kept the pictures they made under cache/; nothing reads them now.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(dataDir) / "cache" / "pictures", ignored);
    std::filesystem::remove(std::filesystem::path(dataDir) / "cache", ignored);  // only if empty
    engine_.services().screen = capture_;
    system_ = std::make_shared<WindowSystem>(saved_.system, engine_, options.language);
    system_->isFull = [this] {
        return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    };
    system_->setFull = [this](bool on) {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    };
    engine_.services().system = system_;

    // The sound opens after the first frame (frame()); until then it keeps what is played.
    audio_ = std::make_shared<WindowAudio>(engine_.assets(), engine_.log());
    engine_.services().audio = audio_;
}

void Window::close() {
    if (!sdlStarted_ && !capture_) return;
    if (capture_ || audio_) {
        engine_.services().screen = saved_.screen;
        engine_.services().system = saved_.system;
        engine_.services().audio = saved_.audio;
    }
    audio_.reset();  // closes the sound device and frees its clips
    capture_.reset();
    system_.reset();
    input_.reset();
    renderer_.reset();  // its textures belong to the SDL renderer
    if (sdl_) SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_) SDL_Quit();
    sdlStarted_ = false;
    saved_ = Services{};
}

WindowAudio* Window::audio() {
    return audio_ && audio_->isOpen() ? audio_.get() : nullptr;
}

void Window::toggleFullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::handle(const SDL_Event& e) {
    // Whatever came from outside (input, the window shown, resized or uncovered) may change
    // what is shown: the next frames run.
    engine_.wake();
    switch (e.type) {
        case SDL_QUIT:
            engine_.requestQuit();
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine_.requestQuit();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) renderer_->exposed();
            return;
        case SDL_LOCALECHANGED:
            system_->localesChanged();
            return;
        // A phone ends or shelves the app without asking: the game saves at once, since
        // it may never get another frame.
        case SDL_APP_TERMINATING:
            engine_.applicationQuit();
            engine_.requestQuit();
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            engine_.applicationPause(true);
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            engine_.applicationPause(false);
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
    renderer_->frameStarts();
    // The sound opens once the first frame is shown; later calls return at once.
    if (firstShown_) audio_->open();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);

    double step = dt;
    Uint64 now = SDL_GetPerformanceCounter();
    if (step < 0) {
        step = lastCounter_ ? static_cast<double>(now - lastCounter_) / SDL_GetPerformanceFrequency()
                            : kFrameSeconds;
        // After a sleep the whole time slept counts, so timers fire on their moment.
        step = std::clamp(step, 0.0, kMaxStep + slept_);
    }
    lastCounter_ = now;
    slept_ = 0;

    input_->beginFrame();
    // The interface is placed for the window as it is now (resized, moved to another display).
    engine_.setScreen(renderer_->outputView().shape());
    engine_.tick(step);
    // A screenshot wants a whole frame where SDL's drawing keeps none from the last.
    renderer_->draw(engine_, input_->editing(), capture_->pending() && sdl_);
    // A frame that drew something is followed by a few more: what follows it settles.
    if (!renderer_->list().damage().empty()) engine_.settle();
    capture_->flush(*renderer_);
    renderer_->present();
    engine_.endFrame();
    firstShown_ = true;
}

double Window::secondsToNextFrame() const {
    if (!window_) return 0;
    // The caret blinks while a field is typed into, and a picture still being made for
    // the screen is drawn in the first frame after it is.
    if (SDL_IsTextInputActive() || renderer_->waiting()) return 0;
    return std::max(0.0, engine_.nextFrameDue() - engine_.time());
}

bool Window::waitForNextFrame(double frameLeft) {
    const double due = secondsToNextFrame();
    if (due <= kFrameSeconds) {
        // With vsync the present waited for the screen already; without it (or when a
        // driver claims it and returns at once) hold 60 a second.
        if (frameLeft > 0.001) SDL_Delay(static_cast<Uint32>(frameLeft * 1000));
        return false;
    }
    const bool never = std::isinf(due);
    const Uint64 freq = SDL_GetPerformanceFrequency();
    // Counted from the last frame's start, as the engine's time is; a millisecond more
    // leaves the timers, which add up their frames' time, no rounding short of it.
    const Uint64 until = never ? 0 : lastCounter_ + static_cast<Uint64>((due + 0.001) * freq);
    slept_ = never ? 0 : due;
    while (!engine_.quitRequested()) {
        int ms = kQuitCheckMs;
        if (!never) {
            const Uint64 now = SDL_GetPerformanceCounter();
            if (now >= until) return false;
            ms = std::min(ms, static_cast<int>(((until - now) * 1000 + freq - 1) / freq));
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) {
            handle(e);
            return true;
        }
    }
    return false;
}

int runWindow(Engine& engine, const WindowOptions& options) {
    Window window(engine);
    if (!window.open(options)) {
        std::cerr << "lumavila: " << window.error() << "; run with --headless to play without a window\n";
        return 1;
    }
    const Uint64 freq = SDL_GetPerformanceFrequency();
    // On the clock every process shares, so a benchmark can count from its start.
    auto report = [](const char* what) {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::fprintf(stderr, "%s shown at %.6f\n", what, static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9);
        std::fflush(stderr);
    };
    bool complete = !options.reportFirstFrame;
    Uint64 lastHeld = 0;
    for (bool first = true; !engine.quitRequested(); first = false) {
        Uint64 start = SDL_GetPerformanceCounter();
        window.frame();
        if (first && options.reportFirstFrame) report("first frame");
        // The first frame with every picture drawn: a frame draws what is made in its
        // time, and the rest follows in the next ones.
        if (!complete && !window.renderer().waiting()) {
            complete = true;
            report("first complete frame");
        }
        // And what the pictures hold, each second (the benchmarks set it beside the
        // process's memory).
        if (options.reportFirstFrame && start - lastHeld >= freq) {
            lastHeld = start;
            std::fprintf(stderr, "pictures held: %lld bytes\n", window.renderer().heldBytes());
            std::fflush(stderr);
        }
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
        window.waitForNextFrame(kFrameSeconds - spent);
    }
    engine.applicationQuit();  // the game saves while its window is still there
    window.close();
    return 0;
}

DumpScreen Window::dumpScreen() {
    return DumpScreen{renderer_->outputView(), &renderer_->textMeasure()};
}

}  // namespace luma
