// The window sleeps when nothing on screen moves: between the moments something is due it
// waits in SDL's event queue, runs no frame and shows nothing, and any event ends the
// wait at once. Counted in frames and needs ticks, never in milliseconds.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "characters/Character.h"
#include "game/User.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "proof/Household.h"
#include "proof/MainGame.h"
#include "support/WindowDriver.h"

namespace {

constexpr double kFrame = 1.0 / 60;

struct StillHouse {
    proof::MainGame game{{{UserVO::KEY, proof::householdText(2, 20)}}};
    luma::Window win{*game.engine};

    void open() { ASSERT_TRUE(win.open(support::testWindow(game.dir))) << win.error(); }
    // One turn of the window's own loop: a frame, then the wait before the next one.
    bool turn() {
        win.frame();
        return win.waitForNextFrame(kFrame);
    }
    // The needs ticks so far: each character's next tick moves on 3 s at each.
    double ticks() {
        double sum = 0;
        std::vector<const luma::SceneNode*> stack;
        for (auto& root : game.engine->roots()) stack.push_back(root.get());
        while (!stack.empty()) {
            const luma::SceneNode* n = stack.back();
            stack.pop_back();
            if (!n->activeInHierarchy()) continue;
            if (auto* c = n->getComponent<Character>()) sum += c->getProximoTime();
            for (auto& child : n->children()) stack.push_back(child.get());
        }
        return sum;
    }
};

// The restore's frames, every picture drawn, then turns until the next frame is more than
// a frame away: the window is about to sleep.
void untilAsleep(StillHouse& h) {
    luma::Engine& e = *h.game.engine;
    while (e.frameCount() < 30 || h.win.renderer().waiting()) h.turn();
    ASSERT_NE(e.find("HouseController"), nullptr) << "no house view";
    for (;;) {
        h.win.frame();
        if (h.win.secondsToNextFrame() > kFrame) return;
        h.win.waitForNextFrame(kFrame);
    }
}

TEST(StillWindow, TheStillHouseViewSleepsBetweenItsDueMomentsAndItsNeedsStillTick) {
    StillHouse h;
    ASSERT_NO_FATAL_FAILURE(h.open());
    ASSERT_NO_FATAL_FAILURE(untilAsleep(h));
    luma::Engine& e = *h.game.engine;

    // From one needs tick to the next: the frames the window ran beside those it would run
    // at 60 a second over the same engine time (which is the wall clock's). The animations
    // are due a few times a second, each with the frames that settle after it.
    double last = h.ticks();
    while (h.ticks() == last) h.turn();
    const long frame0 = e.frameCount();
    const long presents0 = h.win.renderer().stats().presents;
    const double time0 = e.time();
    int sleeps = 0;
    last = h.ticks();
    while (h.ticks() == last) {
        h.win.frame();
        if (h.win.secondsToNextFrame() > kFrame) ++sleeps;
        h.win.waitForNextFrame(kFrame);
    }
    const long ran = e.frameCount() - frame0;
    const double atSixty = (e.time() - time0) / kFrame;
    EXPECT_LT(ran, atSixty / 2) << "the still house view ran " << ran << " frames of " << atSixty;
    EXPECT_GT(sleeps, 0);
    // The frames that settle after a change show nothing.
    EXPECT_LT(h.win.renderer().stats().presents - presents0, ran);
}

TEST(StillWindow, AnEventEndsTheSleepAtOnceAndItsFrameAnswersIt) {
    StillHouse h;
    ASSERT_NO_FATAL_FAILURE(h.open());
    support::WindowDriver drive(h.win, *h.game.engine, h.game.dir);
    luma::Engine& e = *h.game.engine;
    // Pushed from another thread, as the desktop's events come: before the wait or during
    // it, the wait ends on the event, not on the next due moment.
    auto wokenBy = [&](SDL_Event ev) {
        ASSERT_NO_FATAL_FAILURE(untilAsleep(h));
        ev.common.timestamp = SDL_GetTicks();
        std::thread pusher([ev]() mutable { SDL_PushEvent(&ev); });
        const bool woken = h.win.waitForNextFrame(kFrame);
        pusher.join();
        EXPECT_TRUE(woken) << "the wait ended on its due moment";
        h.win.frame();
        EXPECT_EQ(h.win.secondsToNextFrame(), 0) << "nothing settles after the event";
    };
    const Uint32 window = SDL_GetWindowID(h.win.sdlWindow());

    // The pointer moved over the house: the frame has it where it went.
    SDL_Event moved{};
    moved.type = SDL_MOUSEMOTION;
    moved.motion.windowID = window;
    std::tie(moved.motion.x, moved.motion.y) = drive.toWindow(luma::Vec2{200, 100});
    wokenBy(moved);
    EXPECT_NEAR(e.pointer().x, 200, 2);
    EXPECT_NEAR(e.pointer().y, 100, 2);

    // The window uncovered: the frame shows all of it again, though nothing changed.
    const long presents = h.win.renderer().stats().presents;
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = window;
    wokenBy(exposed);
    EXPECT_GT(h.win.renderer().stats().presents, presents);

    // Closed: the game is asked to quit.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    wokenBy(quit);
    EXPECT_TRUE(e.quitRequested());
}

}  // namespace
