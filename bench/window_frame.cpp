// Frame time of the window front end: a 1280 x 720 frame of 500 pictures and 200 labels,
// offscreen (or on $DISPLAY), beside an empty frame in the same run:
// - "Moving": the whole scene moves by a pixel each frame, so every pixel is composed
//   and shown again (the most a frame draws);
// - "Still": nothing changes, so nothing is composed or shown;
// - "Textures": SDL's software renderer drawing the list with its own textures, the whole
//   frame each time anything changed (the path a GPU renderer takes).
// Left out: rasterising (done once before the frames measured) and the engine's own work
// (the scene has no components that update).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

enum class Mode { Moving, Still, Textures };

void frames(benchmark::State& state, int pictures, int labels, Mode mode) {
    EngineConfig cfg;
    cfg.assetsDir = LUMA_SOURCE_ASSETS;
    Engine engine(std::move(cfg));
    SceneNode* root = engine.createNode("Root");
    if (pictures == 1) {
        auto* img = root->addComponent<ImageWidget>();
        img->size = {1282, 722};
        pictures = 0;
    }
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
    // A data folder of its own (the window keeps its pictures there), gone after the window.
    struct Folder {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("lumavila-bench-frame-" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } data;
    Window window(engine);
    WindowOptions o;
    o.hidden = true;
    o.softwareRenderer = true;
    o.textureDrawing = mode == Mode::Textures;
    o.pictureWait = -1;
    o.audioDriver = "dummy";
    o.dataDir = data.dir.string();
    if (!std::getenv("DISPLAY")) o.videoDriver = "offscreen";
    if (!window.open(o)) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    window.frame(1.0 / 60);  // rasterises everything once; the frames measured reuse it
    float x = 0;
    for (auto _ : state) {
        if (mode != Mode::Still) root->setLocalPosition({x = 1 - x, 0, 0});
        window.frame(1.0 / 60);
    }
    state.counters["vsync"] = window.vsync() ? 1 : 0;
}

// The baseline: a scene of one full-frame rectangle that moves, so the whole frame is
// composed and shown each time with the least to compose.
void BM_EmptyFrame(benchmark::State& s) {
    frames(s, 1, 0, Mode::Moving);
}
void BM_Frame500Sprites200LabelsMoving(benchmark::State& s) {
    frames(s, 500, 200, Mode::Moving);
}
void BM_Frame500Sprites200LabelsStill(benchmark::State& s) {
    frames(s, 500, 200, Mode::Still);
}
void BM_Frame500Sprites200LabelsTextures(benchmark::State& s) {
    frames(s, 500, 200, Mode::Textures);
}

}  // namespace

#define LUMA_FRAME_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->Iterations(200)
LUMA_FRAME_BENCH(BM_EmptyFrame);
LUMA_FRAME_BENCH(BM_Frame500Sprites200LabelsMoving);
LUMA_FRAME_BENCH(BM_Frame500Sprites200LabelsStill);
LUMA_FRAME_BENCH(BM_Frame500Sprites200LabelsTextures);
