// A player who taps anything at all: seeded runs tap, hold, drag and type on whatever
// control is on screen, from a new game and from a saved household. Nothing may log an
// error, and the money must stay a real, non-negative amount.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>

#include "game/User.h"
#include "game/UserVO.h"
#include "platform/Widgets.h"
#include "proof/Household.h"
#include "proof/MainGame.h"

namespace {

// Classes a tap reaches besides buttons: placed items, characters and walls.
bool tappable(const luma::SceneNode& n) {
    for (const auto& c : n.components()) {
        const std::string& cls = c->className();
        if (cls == "Item" || cls == "Character" || cls == "Paintable") return true;
        if (auto* b = dynamic_cast<const luma::Button*>(c.get())) {
            // The quit control would end the run.
            for (const auto& call : b->onClick.calls)
                if (call.call == "ApplicationController.quit") return false;
            return true;
        }
    }
    return false;
}

void collect(luma::SceneNode& n, std::vector<luma::SceneNode*>& taps, std::vector<luma::SceneNode*>& inputs) {
    if (!n.activeSelf()) return;
    if (tappable(n)) taps.push_back(&n);
    if (n.getComponent<luma::TextInput>()) inputs.push_back(&n);
    for (const auto& k : n.children()) collect(*k, taps, inputs);
}

// Gives how many different controls were tapped, so a run stuck on one screen shows.
size_t play(proof::MainGame& g, unsigned seed, int steps) {
    std::mt19937 rng(seed);
    std::set<std::string> tapped;
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int step = 0; step < steps; ++step) {
        std::vector<luma::SceneNode*> taps, inputs;
        for (const auto& r : g.engine->roots()) collect(*r, taps, inputs);
        EXPECT_FALSE(taps.empty()) << "nothing left to tap at step " << step;
        if (taps.empty()) break;
        luma::SceneNode* target = taps[pick(taps.size())];
        tapped.insert(g.engine->pathOf(target));
        switch (pick(10)) {
            case 0:
                if (!inputs.empty())
                    g.engine->typeText(inputs[pick(inputs.size())], "Nome " + std::to_string(step));
                g.engine->click(target);
                break;
            case 1:  // held long enough to drag, moved, let go
                g.engine->press(target);
                g.frames(20);
                g.engine->setPointer(
                    {static_cast<float>(pick(1280)) - 640, static_cast<float>(pick(720)) - 360});
                g.frames(5);
                g.engine->release(target);
                break;
            default:
                g.engine->click(target);
        }
        g.frames(pick(10) == 0 ? 300 : 2);  // now and then five seconds go by
        const double money = User::INSTANCE ? User::INSTANCE->money : 0;
        EXPECT_TRUE(std::isfinite(money) && money >= 0) << "money " << money << " at step " << step;
        EXPECT_FALSE(g.loggedErrors()) << "step " << step << ": " << g.log->lines.back().text;
        if (::testing::Test::HasFailure()) break;
    }
    return tapped.size();
}

TEST(RandomPlay, FromANewGameNothingLogsAnError) {
    for (unsigned seed : {1u, 2u, 3u}) {
        proof::MainGame g;
        EXPECT_GT(play(g, seed, 300), 20u) << "seed " << seed;
    }
}

TEST(RandomPlay, FromASavedHouseholdNothingLogsAnError) {
    for (unsigned seed : {11u, 12u, 13u}) {
        proof::MainGame g({{UserVO::KEY, proof::householdText(3, 30, true)}});
        EXPECT_GT(play(g, seed, 300), 40u) << "seed " << seed;
    }
}

}  // namespace
