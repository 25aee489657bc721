// The window while the realistic household (4 characters, 60 items) is played, in this
// process, offscreen or on $DISPLAY:
//
// - BM_ScreenChanges: the longest frame (wall time of Window::frame) in the half second
//   after each change of screen, at 60 frames a second: the restore's first frames, the
//   first visit of each room, the shop and each of its tabs, the house upgrade; beside the
//   median frame of the still house view;
// - BM_DragCpu: the CPU time of the whole process (every thread) while an item is dragged
//   in a circle for 10 seconds at 60 frames a second, as a share of one core, beside a
//   minimal SDL window (software renderer, cleared and presented) fed the same mouse
//   events in the same process; after three seconds of the still house view.
//
// Left out: process start and the libraries' loading (bench_window_process_bench), sound,
// and the real X server's event delivery (the events are pushed into SDL's queue).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "platform/HeadlessRunner.h"
#include "platform/PreferenceStore.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "proof/Household.h"
#include "support/Doubles.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

luma::WindowOptions options(const fs::path& dir) {
    luma::WindowOptions o;
    o.hidden = true;
    o.audioDriver = "dummy";
    o.dataDir = dir.string();
    if (!std::getenv("DISPLAY")) o.videoDriver = "offscreen";
    return o;
}

// The game's main scene over a store holding the household, in its window.
struct Game {
    fs::path dir = fs::temp_directory_path() / ("lumavila-bench-play-" + std::to_string(getpid()));
    std::unique_ptr<luma::Engine> engine;
    std::unique_ptr<luma::Window> window;
    std::string error;

    Game() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string db = (dir / "lumavila.db").string();
        {
            luma::PreferenceStore store(db);
            store.setString(UserVO::KEY, proof::householdText(4, 60));
        }
        luma::EngineConfig cfg;
        cfg.assetsDir = LUMA_SOURCE_ASSETS;
        cfg.storeFile = db;
        cfg.services.log = std::make_shared<luma::MemoryLog>();
        engine = std::make_unique<luma::Engine>(std::move(cfg));
        if (!engine->loadScene("Scenes/Main")) error = "the main scene does not load";
        window = std::make_unique<luma::Window>(*engine);
        if (error.empty() && !window->open(options(dir))) error = window->error();
    }
    ~Game() {
        window.reset();
        engine.reset();
        fs::remove_all(dir);
    }
};

void BM_ScreenChanges(benchmark::State& state) {
    Game g;
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    double longest = 0;
    std::string phase = "restore";
    std::map<std::string, double> worst;
    // Paced at 60 frames a second, as the window's own loop does: what runs beside the
    // frames (pictures made ahead) gets the time it would get in play.
    auto frame = [&](double dt) {
        auto t0 = Clock::now();
        g.window->frame(dt);
        double ms = seconds(Clock::now() - t0) * 1000;
        double left = 1.0 / 60 - ms / 1000;
        if (left > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(left));
        worst[phase] = std::max(worst[phase], ms);
        longest = std::max(longest, ms);
    };
    luma::HeadlessRunner runner(*g.engine, 1.0 / 60, frame);
    std::ostringstream out;
    auto run = [&](const std::string& name, const std::string& script) {
        phase = name;
        std::istringstream in(script + "\nframes 30\n");
        if (runner.run(in, out, out) != 0) state.SkipWithError(("the script failed at " + name).c_str());
    };
    for (auto _ : state) {
        run("restore", "");
        // The still house view, for comparison.
        std::vector<double> still;
        for (int i = 0; i < 60; ++i) {
            auto t0 = Clock::now();
            g.window->frame(1.0 / 60);
            still.push_back(seconds(Clock::now() - t0) * 1000);
        }
        std::sort(still.begin(), still.end());
        state.counters["still_median_ms"] = still[still.size() / 2];
        for (int room = 2; room <= 5; ++room) run("room" + std::to_string(room), "click Right");
        run("shop", "click Loja");
        for (const char* tab : {"AbaQuarto", "AbaCozinha", "AbaBanheiro", "AbaQuintal", "AbaSala"})
            run(std::string("tab_") + tab, std::string("click ") + tab);
        run("shop_closed", "click UserInterface/HouseSHOP/Fechar");
        run("upgrade", "click HouseUpgrade\nframes 5\nclick HouseUpgrade/Confirmar/Sim");
        state.SetIterationTime(longest / 1000);
    }
    for (auto& [name, ms] : worst) state.counters[name + "_ms"] = ms;
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_ScreenChanges)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Mouse events in window coordinates, as the window's own event loop would get them.
void push(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// 10 seconds at 60 frames a second, the pointer going round a circle about (x, y);
// returns the process's CPU time over wall time.
template <class Frame>
double dragFor(int x, int y, Frame&& frame) {
    const double period = 1.0 / 60;
    push(SDL_MOUSEBUTTONDOWN, x, y);
    auto start = Clock::now();
    double cpu0 = cpuNow();
    for (int i = 0; i < 600; ++i) {
        auto t0 = Clock::now();
        double a = i * 0.05;
        push(SDL_MOUSEMOTION, x + static_cast<int>(120 * std::sin(a)),
             y + static_cast<int>(60 * (1 - std::cos(a))));
        frame();
        double left = period - seconds(Clock::now() - t0);
        if (left > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
    double cpu = cpuNow() - cpu0, wall = seconds(Clock::now() - start);
    push(SDL_MOUSEBUTTONUP, x, y);
    return cpu / wall;
}

double minimalDrag() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!std::getenv("DISPLAY"))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1;
    SDL_Window* w = SDL_CreateWindow("Minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    double share = -1;
    if (r)
        share = dragFor(640, 360, [&] {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            SDL_SetRenderDrawColor(r, 242, 238, 230, 255);
            SDL_RenderClear(r);
            SDL_RenderPresent(r);
        });
    if (r) SDL_DestroyRenderer(r);
    if (w) SDL_DestroyWindow(w);
    SDL_Quit();
    return share;
}

void BM_DragCpu(benchmark::State& state) {
    for (auto _ : state) {
        double minimal = minimalDrag();
        double game = -1;
        {
            Game g;
            if (!g.error.empty()) {
                state.SkipWithError(g.error.c_str());
                return;
            }
            // Three seconds of the still house view at 60 a second first: the pictures of
            // the screens one step away are made meanwhile, as they would be in play.
            for (int i = 0; i < 180; ++i) {
                g.window->frame(1.0 / 60);
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
            // The first item of the living room that a press would reach.
            luma::SceneNode* item = g.engine->find("Sofa Variant(Clone)(Clone)");
            if (!item || !item->activeInHierarchy()) {
                state.SkipWithError("no sofa in the living room");
                return;
            }
            luma::Vec3 p = item->position();
            int x = 640 + static_cast<int>(p.x), y = 360 - static_cast<int>(p.y);
            const long long before = g.window->renderer().stats().composedPixels;
            int frames = 0;
            game = dragFor(x, y, [&] {
                g.window->frame(1.0 / 60);
                ++frames;
            });
            state.counters["composed_px_per_frame"] =
                double(g.window->renderer().stats().composedPixels - before) / std::max(frames, 1);
            state.counters["moved_px"] = std::hypot(item->position().x - p.x, item->position().y - p.y);
        }
        if (minimal <= 0 || game < 0) {
            state.SkipWithError("a window did not open");
            return;
        }
        state.counters["minimal_cpu_pct"] = minimal * 100;
        state.counters["game_cpu_pct"] = game * 100;
        state.counters["cpu_ratio"] = game / minimal;
        state.SetIterationTime(10);
    }
}
BENCHMARK(BM_DragCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
