// Start to the first drawn frame of a restored game in the window (store opened, main
// scene loaded, the household restored, SDL and the window opened, one frame drawn and
// presented), beside an empty SDL window opened, cleared and presented the same way.
// Neither counts its shutdown.
// Both use SDL's software renderer on a hidden window; without DISPLAY both run on SDL's
// offscreen driver. Run under xvfb-run for an X display (docs/performance.md).
#include <benchmark/benchmark.h>

#ifdef LUMA_HAVE_WINDOW
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/PreferenceStore.h"
#include "platform/sdl/Window.h"
#include "proof/Household.h"
#include "support/Doubles.h"

namespace fs = std::filesystem;

namespace {

std::string driver() {
    return std::getenv("DISPLAY") ? std::string() : std::string("offscreen");
}

void BM_WindowRestoredGameFirstFrame(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "lumavila-bench-window";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string db = (dir / "lumavila.db").string();
    if (state.range(0) > 0) {
        luma::PreferenceStore store(db);
        store.setString(UserVO::KEY, proof::householdText(4, static_cast<int>(state.range(0))));
    }
    for (auto _ : state) {
        luma::EngineConfig cfg;
        cfg.assetsDir = LUMA_SOURCE_ASSETS;
        cfg.storeFile = db;
        cfg.services.log = std::make_shared<luma::MemoryLog>();
        cfg.services.system = std::make_shared<luma::FakeSystem>();
        auto engine = std::make_unique<luma::Engine>(std::move(cfg));
        if (!engine->loadScene("Scenes/Main")) {
            state.SkipWithError("the main scene does not load");
            break;
        }
        auto win = std::make_unique<luma::Window>(*engine);
        luma::WindowOptions o;
        o.hidden = true;
        o.softwareRenderer = true;
        o.audioDriver = "dummy";
        o.videoDriver = driver();
        o.dataDir = dir.string();
        if (!win->open(o)) {
            state.SkipWithError(win->error().c_str());
            break;
        }
        win->frame(1.0 / 60);
        // Shutting down is not part of starting (closing SDL's dummy sound device alone
        // takes tens of milliseconds); the empty window leaves its shutdown out as well.
        state.PauseTiming();
        win.reset();
        engine.reset();
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
// 0: nothing stored, the title screen of a new game; 60: the realistic household.
BENCHMARK(BM_WindowRestoredGameFirstFrame)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_EmptySdlWindow(benchmark::State& state) {
    for (auto _ : state) {
        std::string d = driver();
        if (!d.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, d.c_str(), SDL_HINT_OVERRIDE);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        SDL_Window* w = SDL_CreateWindow("Empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (!r) {
            state.SkipWithError(SDL_GetError());
            if (w) SDL_DestroyWindow(w);
            SDL_Quit();
            break;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(r, 242, 238, 230, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        state.PauseTiming();
        SDL_DestroyRenderer(r);
        SDL_DestroyWindow(w);
        SDL_Quit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EmptySdlWindow)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

#else
// A build without the window (-DLUMA_WINDOW=OFF) has nothing to open.
namespace {
void BM_WindowRestoredGameFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
    }
    state.SkipWithError("built without the window");
}
BENCHMARK(BM_WindowRestoredGameFirstFrame);
}  // namespace
#endif
