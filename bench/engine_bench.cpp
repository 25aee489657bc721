// Cost of one engine frame over a scene of N nodes, and of copying a template of N nodes.
// Both should grow linearly (the complexity fit is printed as "BigO").
#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/TemplateStore.h"
#include "platform/Widgets.h"
#include "support/TestWorld.h"

using namespace luma;

namespace {

// A component that does a little per-frame work, like a need display.
class Ticker : public SceneComponent {
    LUMA_COMPONENT(Ticker)
public:
    float value = 0;
    void update() override { value += engine().deltaTime(); }
};
LUMA_REGISTER(Ticker) {
    b.data("value", &Ticker::value);
}

// A flat-ish tree: rows of ten nodes, each with a label, an image and a ticker.
Json tree(int nodes) {
    Json root = {{"name", "Root"}, {"children", Json::array()}};
    int made = 1;
    for (int row = 0; made < nodes; ++row) {
        Json r = {{"name", "Row" + std::to_string(row)}, {"children", Json::array()}};
        ++made;
        for (int i = 0; i < 9 && made < nodes; ++i, ++made) {
            r["children"].push_back({{"name", "N" + std::to_string(made)},
                                     {"pos", {i * 10, row * 10}},
                                     {"components",
                                      {{{"class", "TextLabel"}, {"text", "100"}},
                                       {{"class", "ImageWidget"}, {"fill", 0.5}},
                                       {{"class", "Ticker"}}}}});
        }
        root["children"].push_back(r);
    }
    return root;
}

void BM_Frame(benchmark::State& state) {
    luma::test::TestWorld w;
    w.loadScene(tree(static_cast<int>(state.range(0))).dump());
    w.frames(2);
    for (auto _ : state) w.engine->runFrame(1.0 / 60);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Frame)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN);

void BM_CopyTemplate(benchmark::State& state) {
    luma::test::TestWorld w;
    w.writeAsset("Prefabs/Bench/Thing", tree(static_cast<int>(state.range(0))).dump());
    w.loadScene(R"({"name": "Scene"})");
    SceneNode* tpl = w.engine->templates().load("Prefabs/Bench/Thing");
    SceneNode* parent = w.find("Scene");
    for (auto _ : state) {
        SceneNode* copy = w.engine->instantiate(*tpl, parent);
        copy->destroy();
        w.engine->endFrame();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyTemplate)->RangeMultiplier(2)->Range(50, 400)->Complexity(benchmark::oN);

}  // namespace
