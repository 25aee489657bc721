// Frame time of the window front end: a full 1280 x 720 frame of 500 pictures and 200
// labels, each measured beside an empty frame in the same run, offscreen (or on $DISPLAY).
// "Software" is SDL's own renderer; "Default" is what the window picks (a GPU's GL, or the
// software renderer when GL would be drawn by the CPU; SDL_RENDER_DRIVER=opengl forces GL).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/Engine.h"
#include "platform/Widgets.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace {

using namespace luma;

const char* kSprites[] = {"Texture/Items/CAMA", "Texture/Items/SOFA", "Texture/Items/TV",
                          "Texture/Items/VASO", "Texture/Items/FLOR", "Texture/UI/coin",
                          "Texture/UI/button",  "Texture/Food/pizza", "Texture/Characters/ana/idle",
                          "Texture/Items/GATO"};

void frames(benchmark::State& state, int pictures, int labels, bool software) {
    EngineConfig cfg;
    cfg.assetsDir = LUMA_SOURCE_ASSETS;
    Engine engine(std::move(cfg));
    SceneNode* root = engine.createNode("Root");
    for (int i = 0; i < pictures; ++i) {
        SceneNode* n = engine.createNode("P" + std::to_string(i), root);
        n->setLocalPosition(
            {static_cast<float>((i * 37) % 1200 - 600), static_cast<float>((i * 53) % 680 - 340), 0});
        auto* img = n->addComponent<ImageWidget>();
        img->sprite = kSprites[i % 10];
        img->size = {60.f + (i % 5) * 10, 60.f + (i % 3) * 10};
        img->color = {1, 1, 1, i % 4 == 0 ? 0.7f : 1.f};  // some see-through
    }
    for (int i = 0; i < labels; ++i) {
        SceneNode* n = engine.createNode("L" + std::to_string(i), root);
        n->setLocalPosition(
            {static_cast<float>((i * 61) % 1100 - 550), static_cast<float>((i * 29) % 660 - 330), 0});
        auto* t = n->addComponent<TextLabel>();
        t->text = "Preço $ " + std::to_string(i * 125) + ",00";
        t->fontSize = 18.f + (i % 3) * 4;
    }
    Window window(engine);
    WindowOptions o;
    o.hidden = true;
    o.softwareRenderer = software;
    o.audioDriver = "dummy";
    o.dataDir = std::filesystem::temp_directory_path().string();
    if (!std::getenv("DISPLAY")) o.videoDriver = "offscreen";
    if (!window.open(o)) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    window.frame(1.0 / 60);  // rasterises everything once; the frames measured reuse it
    for (auto _ : state) window.frame(1.0 / 60);
    state.counters["vsync"] = window.vsync() ? 1 : 0;
}

void BM_EmptyFrameSoftware(benchmark::State& s) {
    frames(s, 0, 0, true);
}
void BM_Frame500Sprites200LabelsSoftware(benchmark::State& s) {
    frames(s, 500, 200, true);
}
void BM_EmptyFrameDefault(benchmark::State& s) {
    frames(s, 0, 0, false);
}
void BM_Frame500Sprites200LabelsDefault(benchmark::State& s) {
    frames(s, 500, 200, false);
}

}  // namespace

#define LUMA_FRAME_BENCH(f) \
    BENCHMARK(f)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true)
LUMA_FRAME_BENCH(BM_EmptyFrameSoftware);
LUMA_FRAME_BENCH(BM_Frame500Sprites200LabelsSoftware);
LUMA_FRAME_BENCH(BM_EmptyFrameDefault);
LUMA_FRAME_BENCH(BM_Frame500Sprites200LabelsDefault);
