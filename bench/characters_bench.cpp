// Cost of the characters' per-frame need displays and of their needs tick for 1, 10 and
// 100 characters. The cost per character should stay flat: the items-per-second rate
// (one item = one character handled once) is the number to compare across sizes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "characters/Character.h"
#include "platform/Engine.h"
#include "platform/TemplateStore.h"
#include "support/TestWorld.h"

using namespace luma;

namespace {

std::string characterNode(int i) {
    std::string n = "C" + std::to_string(i);
    std::string p = "HouseController/Personagens/" + n + "/";
    return R"({"name":")" + n +
           R"(","components":[{"class":"ImageWidget","size":[120,200]},{"class":"AnimatorRef"},
      {"class":"Character","nome":")" +
           n + R"(","animator":")" + p + R"(","energyImage":")" + p + R"(E","energyValue":")" + p +
           R"(EV","fomeImage":")" + p + R"(F","fomeValue":")" + p + R"(FV","felicidadeImage":")" + p +
           R"(H","felicidadeValue":")" + p + R"(HV"}],
      "children":[{"name":"E","components":[{"class":"ImageWidget"}]},{"name":"EV","components":[{"class":"TextLabel"}]},
                  {"name":"F","components":[{"class":"ImageWidget"}]},{"name":"FV","components":[{"class":"TextLabel"}]},
                  {"name":"H","components":[{"class":"ImageWidget"}]},{"name":"HV","components":[{"class":"TextLabel"}]}]})";
}

struct Household {
    test::TestWorld w;
    std::vector<Character*> characters;

    explicit Household(int n) {
        std::string chars;
        for (int i = 0; i < n; ++i) chars += (i ? "," : "") + characterNode(i);
        w.loadScene(R"({"name":"Root","children":[{"name":"User","components":[{"class":"User"}]},
          {"name":"HouseController","components":[{"class":"HouseController","statusTX":"HouseController/Status",
             "personagensGO":"HouseController/Personagens"}],
           "children":[{"name":"Status","components":[{"class":"TextLabel"}]},
                       {"name":"Personagens","children":[)" +
                    chars + "]}]}]}");
        for (int i = 0; i < n; ++i)
            characters.push_back(w.find("C" + std::to_string(i))->getComponent<Character>());
    }

    // Keeps the needs in the middle so every tick does its full work.
    void refill() {
        for (Character* c : characters) c->energiaAtual = c->fomeAtual = c->felicidadeAtual = 90;
    }
};

// What every character does each frame between ticks: three displays and the timer check.
void BM_NeedsDisplays(benchmark::State& state) {
    Household h(static_cast<int>(state.range(0)));
    h.w.frames(2);  // the first tick is behind us; frames of 1/60 s tick rarely
    int calls = 0;
    for (auto _ : state) {
        for (Character* c : h.characters) c->update();
        if (++calls % 120 == 0) h.refill();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NeedsDisplays)->Arg(1)->Arg(10)->Arg(100);

// One needs tick per character: after a frame of exactly the tick length every call of
// the timer is due.
void BM_NeedsTick(benchmark::State& state) {
    Household h(static_cast<int>(state.range(0)));
    h.w.frames(1, Character::TICK_SECONDS);
    int calls = 0;
    for (auto _ : state) {
        for (Character* c : h.characters) c->atualizarDados();
        if (++calls % 20 == 0) h.refill();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NeedsTick)->Arg(1)->Arg(10)->Arg(100);

// A whole engine frame of the household, for scale.
void BM_HouseholdFrame(benchmark::State& state) {
    Household h(static_cast<int>(state.range(0)));
    h.w.frames(2);
    for (auto _ : state) h.w.engine->runFrame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HouseholdFrame)->Arg(1)->Arg(10)->Arg(100);

// The same frame with the game's own characters, which breathe and blink (their animator
// steps through frames): shown (0), all scaled to 0 as in another room (1), or shown with
// their poses taken away (2), the baseline without any animation.
void BM_LivingHouseholdFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    test::TestWorld w(/*gameAssets=*/true);
    w.loadScene(R"({"name":"Root","children":[{"name":"User","components":[{"class":"User"}]},
      {"name":"HouseController","components":[{"class":"HouseController","statusTX":"HouseController/Status",
         "personagensGO":"HouseController/Personagens"}],
       "children":[{"name":"Status","components":[{"class":"TextLabel"}]},{"name":"Personagens"}]}]})");
    SceneNode* room = w.find("Personagens");
    SceneNode* tpl = w.engine->templates().load("Prefabs/Character/ana");
    for (int i = 0; i < n; ++i) {
        SceneNode* c = w.engine->instantiate(*tpl, room);
        if (state.range(1) == 1) c->setLocalScale(0.0f);
        if (state.range(1) == 2) c->getComponent<AnimatorRef>()->poses.clear();
    }
    w.frames(2);
    for (auto _ : state) w.engine->runFrame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LivingHouseholdFrame)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({100, 2});

}  // namespace
