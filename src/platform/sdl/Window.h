#pragma once
// The game's window: an SDL2 front end over the engine. It draws the scene tree, feeds
// mouse, touch and keyboard input to the engine and provides the real screen capture,
// sound and system services while it is open. Game code never includes this header.

#include <memory>
#include <string>

#include "platform/Engine.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace luma {

struct WindowOptions {
    bool fullscreen = false;
    int width = 1280, height = 720;
    std::string videoDriver;        // e.g. "offscreen" for tests; empty: SDL's choice
    std::string audioDriver;        // e.g. "dummy" for tests; empty: SDL's choice
    std::string dataDir;            // screenshots/ go here; empty: the default data directory
    std::string language;           // the --lang override; empty: the desktop's preferred language
    bool softwareRenderer = false;  // skip the GPU (tests and benchmarks)
    bool hidden = false;            // no window on the desktop (tests and benchmarks)
    bool textureDrawing = false;    // SDL textures even on the software renderer (tests compare)
    bool reportFirstFrame = false;  // print when the first frame was shown (start benchmarks)
    // How long a frame waits for its new pictures, in seconds (the rest are drawn when they
    // are made); below 0, every frame waits for all of them (tests that read pixels).
    double pictureWait = 0.012;
};

// Runs the engine's scene in a window until quit; returns the exit code. Prints one clear
// line and returns non-zero when no display is available (pointing at --headless).
int runWindow(Engine& engine, const WindowOptions& options);

class Renderer;
struct DumpScreen;
class InputMapper;
class WindowCapture;
class WindowAudio;
class WindowSystem;

// The window itself, one frame at a time, so tests can step it and push events between
// frames. runWindow is open() then frame() and waitForNextFrame() until the engine asks
// to quit.
class Window {
public:
    explicit Window(Engine& engine);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens SDL, the window and the renderer and swaps in the window's services.
    // False (with error() telling why) when there is no display.
    bool open(const WindowOptions& options);
    // Handles pending events, then one engine frame of dt seconds: tick, draw, capture,
    // present, end of frame. dt < 0 measures the time since the last frame.
    void frame(double dt = -1);
    // Gives the engine its own services back and shuts SDL down.
    void close();

    // Seconds from the last frame's start until the next frame has something to do: the
    // engine's next due moment (Engine::nextFrameDue), 0 at once, infinity not before input.
    double secondsToNextFrame() const;
    // Between two frames of runWindow. With something due every frame, the rest of the
    // frame's 1/60 s (`frameLeft`). Otherwise asleep in SDL's event wait until the due
    // moment or the first event, which is handled (it wakes the engine) and ends the wait
    // at once; true when an event ended it. A quit asked for ends it too.
    bool waitForNextFrame(double frameLeft);

    bool isOpen() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }
    void toggleFullscreen();

    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdl_; }
    Renderer& renderer() { return *renderer_; }
    // The window's screen for the runner's dumps: its viewport and its texts' measure.
    DumpScreen dumpScreen();
    InputMapper& input() { return *input_; }
    WindowCapture& capture() { return *capture_; }
    // Null before the first frame (the sound opens after it), and when the sound device
    // could not be opened (the game then plays silently).
    WindowAudio* audio();
    bool vsync() const { return vsync_; }

private:
    void handle(const SDL_Event& e);
    void makeRenderer(const WindowOptions& options, SDL_Window* window);
    void installServices(const WindowOptions& options);

    Engine& engine_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<InputMapper> input_;
    std::shared_ptr<WindowCapture> capture_;
    std::shared_ptr<WindowAudio> audio_;
    std::shared_ptr<WindowSystem> system_;
    Services saved_;  // the engine's services before the window swapped its own in
    bool vsync_ = false;
    bool sdlStarted_ = false;
    bool firstShown_ = false;
    unsigned long long lastCounter_ = 0;
    double slept_ = 0;  // the due moment the window last slept until, from its last frame
    std::string error_;
};

}  // namespace luma
