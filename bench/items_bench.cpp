// Cost of a frame while one placed item is dragged, in a room of 20 and of 2,000 placed
// items. Only the dragged item follows the pointer; every other item returns from its
// frame operation at once:
//   BM_DraggedItem  the dragged item's own frame: the same at both sizes;
//   BM_AllItems     every item's frame operation; grows only by one early return per idle
//                   item (items/s is the rate to compare);
//   BM_EngineFrame  a whole engine frame, for scale: the engine walking the room's nodes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "items/Item.h"
#include "platform/Engine.h"
#include "platform/TemplateStore.h"
#include "support/TestWorld.h"

using namespace luma;

namespace {

struct Room {
    test::TestWorld w;
    std::vector<Item*> items;
    Item* dragged = nullptr;

    explicit Room(int n) {
        w.writeAsset("Prefabs/Items/Chair Variant", R"({"name": "Chair Variant",
          "components": [{"class": "Item", "xMinLimit": -500, "xMaxLimit": 500, "yMinLimit": 200, "yMaxLimit": -200}],
          "children": [{"name": "BG", "active": false}, {"name": "Picture", "components": [{"class": "ImageWidget"}]},
                       {"name": "Price", "active": false}, {"name": "Name", "active": false},
                       {"name": "ItemMenu", "active": false}, {"name": "SellOptions", "active": false}]})");
        w.loadScene(R"({"name": "Root", "children": [{"name": "Room"}]})");
        SceneNode* room = w.find("Room");
        SceneNode* tpl = w.engine->templates().load("Prefabs/Items/Chair Variant");
        for (int i = 0; i < n; ++i) {
            Item* item = w.engine->instantiate(*tpl, room)->getComponent<Item>();
            item->setComprado(true);
            items.push_back(item);
        }
        dragged = items[items.size() / 2];
        dragged->clickDown();
        w.seconds(0.3);  // past the tap: the item is being dragged
    }

    // The pointer moves a little every frame, so the dragged item does its full work.
    void wiggle(int frame) { w.engine->setPointer({static_cast<float>(frame % 200) - 100, 20}); }
};

void BM_DraggedItem(benchmark::State& state) {
    Room r(static_cast<int>(state.range(0)));
    if (!r.dragged->getIsDragging()) state.SkipWithError("the item is not being dragged");
    int frame = 0;
    for (auto _ : state) {
        r.wiggle(++frame);
        r.dragged->update();
        benchmark::DoNotOptimize(r.dragged->getPosX());
    }
}
BENCHMARK(BM_DraggedItem)->Arg(20)->Arg(2000);

void BM_AllItems(benchmark::State& state) {
    Room r(static_cast<int>(state.range(0)));
    if (!r.dragged->getIsDragging()) state.SkipWithError("the item is not being dragged");
    int frame = 0;
    for (auto _ : state) {
        r.wiggle(++frame);
        for (Item* item : r.items) item->update();
        benchmark::DoNotOptimize(r.dragged->getPosX());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(r.items.size()));
}
BENCHMARK(BM_AllItems)->Arg(20)->Arg(2000);

void BM_EngineFrame(benchmark::State& state) {
    Room r(static_cast<int>(state.range(0)));
    if (!r.dragged->getIsDragging()) state.SkipWithError("the item is not being dragged");
    int frame = 0;
    for (auto _ : state) {
        r.wiggle(++frame);
        r.w.engine->runFrame(1.0 / 60);
        benchmark::DoNotOptimize(r.dragged->getPosX());
    }
}
BENCHMARK(BM_EngineFrame)->Arg(20)->Arg(2000);

}  // namespace
