// When the engine needs its next frame: a front end that sleeps until then runs the same
// game as one that ticks every frame, in far fewer frames.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Widgets.h"
#include "support/TestWorld.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

// Adds up its frames' time and fires every `period` seconds of game time, as the game's
// timers do; says when it is due.
class StillTicker : public SceneComponent {
    LUMA_COMPONENT(StillTicker)
public:
    float period = 3;
    float time = 0, next = 3;
    std::vector<double> firedAt;
    void update() override {
        time += engine().deltaTime();
        if (time < next) return;
        next += period;
        firedAt.push_back(engine().time());
    }
    double nextDue() const override { return engine().afterGameSeconds(next - time); }
};

// Does something every frame and says nothing: the default keeps the frames coming.
class Busy : public SceneComponent {
    LUMA_COMPONENT(Busy)
public:
    int ticks = 0;
    void update() override { ++ticks; }
};

// Nothing but the empty callbacks (every widget of a still screen).
class Plain : public SceneComponent {
    LUMA_COMPONENT(Plain)
};

LUMA_REGISTER(StillTicker) {
    b.data("period", &StillTicker::period);
}
LUMA_REGISTER(Busy) {}
LUMA_REGISTER(Plain) {}

constexpr double kFrame = 1.0 / 60;

// A front end that sleeps: a frame at once when one is due now, else a sleep to the due
// moment (or to `until`) and one frame handed the whole time slept. Returns the frames run.
int sleepUntil(Engine& e, double until) {
    int frames = 0;
    while (e.time() < until - 1e-9) {
        double due = e.nextFrameDue();
        double dt = due <= e.time() ? kFrame : std::min(due, until) - e.time();
        if (!(dt > 0) || std::isinf(dt)) dt = until - e.time();
        e.runFrame(dt);
        ++frames;
    }
    return frames;
}

bool dueNow(Engine& e) {
    return e.nextFrameDue() <= e.time();
}

const char* kStill = R"({"name": "Root", "components": [{"class": "Plain"}, {"class": "ImageWidget"}],
  "children": [{"name": "Label", "components": [{"class": "TextLabel"}]}]})";

TEST(Stillness, AStillSceneAsksForNoFrameUntilInputAndInputWakesIt) {
    TestWorld w;
    w.loadScene(kStill);
    // The first frames start everything, learn that its callbacks are the empty ones and settle.
    int frames = 0;
    while (dueNow(*w.engine) && frames < 10) {
        w.engine->runFrame(kFrame);
        ++frames;
    }
    EXPECT_LE(frames, 4);
    EXPECT_TRUE(std::isinf(w.engine->nextFrameDue()));
    EXPECT_EQ(w.engine->dueNowBecause(), "");

    // Input, a held pointer, a delayed call, a scene load: each asks for frames at once.
    w.engine->wake();
    EXPECT_TRUE(dueNow(*w.engine));
    for (int i = 0; i < 3; ++i) w.engine->runFrame(kFrame);
    EXPECT_FALSE(dueNow(*w.engine));
    w.engine->press(w.find("Label"));
    EXPECT_TRUE(dueNow(*w.engine));
    w.engine->release(w.find("Label"));
    for (int i = 0; i < 3; ++i) w.engine->runFrame(kFrame);
    SceneComponent* plain = w.find("Root")->getComponentByClass("Plain");
    w.engine->invoke(*plain, "nothing", 2.5);
    EXPECT_NEAR(w.engine->nextFrameDue() - w.engine->time(), 2.5, 1e-9);
}

TEST(Stillness, AComponentThatSaysNothingKeepsEveryFrame) {
    TestWorld w;
    w.loadScene(R"({"name": "Root", "components": [{"class": "Busy"}]})");
    for (int i = 0; i < 10; ++i) {
        w.engine->runFrame(kFrame);
        EXPECT_TRUE(dueNow(*w.engine));
    }
    EXPECT_NE(w.engine->dueNowBecause().find("Busy on Root"), std::string::npos);
}

TEST(Stillness, ATimerFiresAtTheSameMomentsAsWhenEveryFrameRuns) {
    const char* scene = R"({"name": "Root", "components": [{"class": "StillTicker"}, {"class": "Plain"}]})";
    TestWorld every, sleeping;
    every.loadScene(scene);
    sleeping.loadScene(scene);
    const double seconds = 31;
    for (int i = 0; i < std::lround(seconds / kFrame); ++i) every.engine->runFrame(kFrame);
    int frames = sleepUntil(*sleeping.engine, seconds);

    auto& a = every.find("Root")->getComponent<StillTicker>()->firedAt;
    auto& b = sleeping.find("Root")->getComponent<StillTicker>()->firedAt;
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), a.size());
    // Never late by more than a frame (here never late at all: it woke on the moment).
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(b[i], 3.0 * static_cast<double>(i + 1), kFrame) << i;
        EXPECT_LE(b[i], a[i] + 1e-6) << i;
    }
    // A few frames to start, then one for each tick and the frames that settle after it.
    EXPECT_LE(frames, 5 + 10 * 4);

    // Paused, a game-time timer is never due; unpaused it is again.
    sleeping.engine->setTimeScale(0);
    for (int i = 0; i < 3; ++i) sleeping.engine->runFrame(kFrame);
    EXPECT_TRUE(std::isinf(sleeping.engine->nextFrameDue()));
    sleeping.engine->setTimeScale(1);
    EXPECT_TRUE(dueNow(*sleeping.engine));
}

TEST(Stillness, ManyFixedStepsInOneFrameRunEachStep) {
    // A sleep hands one frame many fixed steps; each still runs, in order.
    struct Stepper : SceneComponent {
        const ClassInfo& classInfo() const override { return Plain().classInfo(); }
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    TestWorld w;
    SceneNode* root = w.engine->createNode("Root");
    auto* s = static_cast<Stepper*>(root->addComponent(std::make_unique<Stepper>()));
    w.engine->runFrame(kFrame);
    int before = s->steps;
    w.engine->runFrame(3.0);
    EXPECT_EQ(s->steps - before, 150);
}

}  // namespace
