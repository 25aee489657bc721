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

// The same timer, whose due moments change only what it shows itself.
class QuietTicker : public StillTicker {
    LUMA_COMPONENT(QuietTicker)
public:
    void start() override { next = period; }
    bool quietDue() const override { return true; }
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
LUMA_REGISTER(QuietTicker) {
    b.data("period", &QuietTicker::period);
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

TEST(Stillness, AQuietDueMomentRunsOneFrameAndALoudOneSettles) {
    TestWorld w;
    w.loadScene(R"({"name": "Root", "components": [{"class": "QuietTicker", "period": 0.5},
      {"class": "StillTicker", "period": 3}]})");
    Engine& e = *w.engine;
    sleepUntil(e, 0.2);  // started and settled
    auto* quiet = w.find("Root")->getComponent<QuietTicker>();
    auto* loud = static_cast<StillTicker*>(w.find("Root")->getComponentByClass("StillTicker"));
    // One frame per moment due, as a front end runs it: a frame that drew something asks
    // to settle, which a quiet frame ignores.
    auto dueFrame = [&] {
        double due = e.nextFrameDue();
        EXPECT_GT(due, e.time());
        e.tick(due - e.time());
        e.settle();
        e.endFrame();
    };
    int settled = 0;
    for (int i = 0; i < 11; ++i) {
        size_t q = quiet->firedAt.size(), l = loud->firedAt.size();
        dueFrame();
        if (loud->firedAt.size() > l) {
            // The loud tick (which the quiet one's shares at 3 s): frames follow at once.
            EXPECT_TRUE(dueNow(e)) << e.time();
            while (dueNow(e)) e.runFrame(kFrame), ++settled;
        } else {
            EXPECT_GT(quiet->firedAt.size(), q) << e.time();
            EXPECT_FALSE(dueNow(e)) << e.time();
        }
    }
    EXPECT_EQ(loud->firedAt.size(), 1u);
    EXPECT_EQ(settled, 2);
    ASSERT_EQ(quiet->firedAt.size(), 11u);
    for (size_t i = 0; i < quiet->firedAt.size(); ++i)
        EXPECT_NEAR(quiet->firedAt[i], 0.5 * static_cast<double>(i + 1), kFrame) << i;
}

TEST(Stillness, PulsesAndPicturesShareTheirFramesOnThePictureSteps) {
    // Two pulses started apart and an animation whose pictures last 0.25 s: a sleeping front
    // end wakes for all of them on the same steps, a few pictures a second.
    TestWorld w;
    w.loadScene(R"({"name": "Root", "children": [
      {"name": "A", "components": [{"class": "ImageWidget"}, {"class": "AnimatorRef", "pulseBool": "on"}]},
      {"name": "B", "components": [{"class": "ImageWidget"}, {"class": "AnimatorRef", "pulseBool": "on"}]},
      {"name": "C", "components": [{"class": "ImageWidget"}, {"class": "AnimatorRef", "rest": "idle",
        "poses": [{"trigger": "idle", "frames": [{"sprite": "a", "seconds": 0.25}, {"sprite": "b", "seconds": 0.25}]}]}]}]})");
    Engine& e = *w.engine;
    auto anim = [&](const char* n) { return w.find(n)->getComponent<AnimatorRef>(); };
    anim("A")->setBool("on", true);
    sleepUntil(e, 0.33);
    anim("B")->setBool("on", true);
    sleepUntil(e, 1);
    const std::string before = w.find("C")->getComponent<ImageWidget>()->sprite;
    int frames = 0, changes = 0;
    const double step = AnimatorRef::kPictureStep;
    while (e.time() < 3 - 1e-9) {
        double due = e.nextFrameDue();
        ASSERT_GT(due, e.time());
        EXPECT_NEAR(due / step, std::round(due / step), 1e-6) << due;
        const float scaleA = w.find("A")->localScale().x;
        const std::string sprite = w.find("C")->getComponent<ImageWidget>()->sprite;
        e.runFrame(due - e.time());
        ++frames;
        EXPECT_NE(w.find("A")->localScale().x, scaleA) << e.time();
        if (w.find("C")->getComponent<ImageWidget>()->sprite != sprite) ++changes;
    }
    EXPECT_EQ(frames, static_cast<int>(std::lround(2 / step)));
    EXPECT_EQ(changes, 8);  // every quarter second, each on a step at or after its moment
    EXPECT_NE(before, "");
    // Stopped, a pulse asks for its last frame at once, and then for none.
    anim("A")->setBool("on", false);
    anim("B")->setBool("on", false);
    EXPECT_TRUE(dueNow(e));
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
