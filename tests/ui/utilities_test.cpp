// The small scene utilities: scrolling, the right-limit jump, the sound toggle,
// screenshots and quitting.
#include <gtest/gtest.h>

#include "support/TestWorld.h"
#include "ui/SceneUtilities.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

// Covers small scene components one by one, each test building its own world with just the nodes
// it needs. Some tests call a component directly, while others go through the engine, with a real
// contact or a button click, to check the wiring as well. Results are read from node positions,
// active flags, the music source and the test doubles for the clock, screen capture and system.
TEST(SceneUtilitiesTest, ScrollingMovesAFixedStepAndWrapsBelowTheDestination) {
    struct Case {
        Vec3 start;
        float afterOne;
    } cases[] = {
        {{0, 40, 7}, -2},       // one step left; z becomes 0
        {{-801, 40, 0}, 798},   // below -800: back to 800, then the step
        {{-800, 40, 0}, -802},  // at the limit is not below it
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.start.x);
        // Each case gets a new world, so the single frame below always applies exactly one step to
        // the chosen start.
        TestWorld w;
        w.loadScene(R"({"name": "Sky", "components": [
          {"class": "MoveOffSet", "xOrigin": 800, "xDestin": -800, "speed": 2}]})");
        SceneNode* sky = w.find("Sky");
        sky->setLocalPosition(k.start);
        w.frames(1, 0.5);  // the step does not follow the frame time
        // The height is kept and z becomes 0 on a wrapped step as well as on a plain one.
        EXPECT_EQ(sky->localPosition(), (Vec3{k.afterOne, 40, 0}));
    }
}

TEST(SceneUtilitiesTest, OnlyTheRightLimitSendsAMenuBack) {
    TestWorld w;
    w.loadScene(R"({"name": "Root", "children": [
      {"name": "Menu", "pos": [500, 60, 3], "components": [{"class": "MenuPosition"}]},
      {"name": "Wall", "tag": "LeftLimit"}, {"name": "Limit", "tag": "RightLimit"}]})");
    SceneNode* menu = w.find("Menu");
    menu->getComponent<MenuPosition>()->onContact2D(*w.find("Wall"));
    // The tag decides, not the contact itself: a LeftLimit leaves even z as it was.
    EXPECT_EQ(menu->localPosition(), (Vec3{500, 60, 3}));
    menu->getComponent<MenuPosition>()->onContact2D(*w.find("Limit"));
    // Only x and z are replaced, by -350 and 0; the height of 60 stays.
    EXPECT_EQ(menu->localPosition(), (Vec3{-350, 60, 0}));
}

TEST(SceneUtilitiesTest, ARealContactWithTheRightLimitMovesTheMenu) {
    TestWorld w;
    w.loadScene(R"({"name": "Root", "children": [
      {"name": "Menu", "pos": [600, 10], "components": [{"class": "MenuPosition"},
        {"class": "BoxCollider2D", "size": [100, 100], "contacts": true}]},
      {"name": "Limit", "tag": "RightLimit", "pos": [640, 0], "components": [
        {"class": "BoxCollider2D", "size": [20, 720], "contacts": true}]}]})");
    // The centres are 40 apart in x and the half-widths, 50 and 10, add up to 60, so the boxes
    // overlap from the start. The engine has to report the contact itself, and the jump to -350
    // then takes the menu clear of the limit.
    w.frames(2);
    EXPECT_EQ(w.find("Menu")->localPosition(), (Vec3{-350, 10, 0}));
}

TEST(SceneUtilitiesTest, TheSoundButtonTogglesTheIconsAndTheMusic) {
    TestWorld w;
    w.loadScene(R"({"name": "Root", "children": [
      {"name": "SoundManager", "components": [{"class": "SoundSource", "clip": "Sounds/music", "playOnAwake": true}]},
      {"name": "Toggle", "components": [{"class": "PauseSoundScript", "soundOn": "Toggle/On", "soundOff": "Toggle/Off"}],
       "children": [{"name": "On"}, {"name": "Off", "active": false}]}]})");
    w.frames(1);
    auto* music = w.find("SoundManager")->getComponent<SoundSource>();
    auto* toggle = w.find("Toggle")->getComponent<PauseSoundScript>();
    SceneNode* on = w.find("Toggle")->findChild("On");
    SceneNode* off = w.find("Toggle")->findChild("Off");
    ASSERT_TRUE(music->isPlaying());

    toggle->pause();
    EXPECT_TRUE(off->activeSelf());
    EXPECT_FALSE(on->activeSelf());
    // The music is paused, not merely silent, and the next call resumes it.
    EXPECT_TRUE(music->isPaused());
    EXPECT_TRUE(toggle->isPaused());

    toggle->pause();
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(music->isPaused());
    EXPECT_FALSE(toggle->isPaused());

    // Without a music player the icons and the flag still agree.
    w.find("SoundManager")->setActive(false);
    toggle->pause();
    EXPECT_TRUE(off->activeSelf());
    // The toggle was on again before this call, so the flag flips to paused even though the
    // music's node is inactive.
    EXPECT_TRUE(toggle->isPaused());
}

TEST(SceneUtilitiesTest, ScreenshotsAreNamedAfterTheGameAndTheLocalTime) {
    struct Case {
        DateTime at;
        const char* name;
    } cases[] = {
        {{2026, 1, 9, 7, 5, 3}, "Lumavila09-01-2026-07-05-03.png"},
        {{2025, 12, 31, 23, 59, 59}, "Lumavila31-12-2025-23-59-59.png"},
        {{999, 10, 1, 0, 0, 0}, "Lumavila01-10-0999-00-00-00.png"},
    };
    // The name is day, month, year and then the time, with each part padded by zeros: month 1
    // gives 01 and year 999 gives 0999.
    for (auto& k : cases) EXPECT_EQ(PrintScreenScript::shotName(k.at), k.name);

    TestWorld w;
    w.loadScene(R"({"name": "Shot", "components": [{"class": "PrintScreenScript"}, {"class": "Button",
      "onClick": [{"target": "", "call": "PrintScreenScript.TakeAShot"}]}]})");
    w.clock->now = {2026, 1, 9, 7, 5, 3};
    // The clock's value is already local. Applying the offset of -180 minutes to it would turn
    // hour 07 into 04.
    w.clock->utcOffsetMinutes = -180;  // the name follows the local reading
    // The frame is opened here and closed by endFrame further down, so both clicks fall within the
    // same frame.
    w.engine->tick(1.0 / 60);
    w.engine->click(w.find("Shot"));
    w.engine->click(w.find("Shot"));  // the same second: the same name, both written
    EXPECT_EQ(w.capture->files, (std::vector<std::string>{"Lumavila09-01-2026-07-05-03.png",
                                                          "Lumavila09-01-2026-07-05-03.png"}));
    w.engine->endFrame();
    w.frames(1);
    // Ending that frame and running another adds no files, so each click is written once.
    EXPECT_EQ(w.capture->files.size(), 2u);
    EXPECT_EQ(w.log->errorCount(), 0);
}

TEST(SceneUtilitiesTest, TheQuitButtonAsksThePlatformToQuit) {
    TestWorld w;
    w.loadScene(R"({"name": "Quit", "components": [{"class": "ApplicationController"}, {"class": "Button",
      "onClick": [{"target": "", "call": "ApplicationController.quit"}]}]})");
    w.engine->click(w.find("Quit"));
    // The test system counts the request and the process goes on, so the click can be checked
    // afterwards.
    EXPECT_EQ(w.system->quits, 1);
}

}  // namespace

namespace {

TEST(SceneUtilitiesTest, TheGamesSoundButtonPausesAndResumesTheMusic) {
    // Loads the game's own asset files, so this test checks the real sound scene and not a copy
    // written here.
    TestWorld w(/*gameAssets=*/true);
    // Loading is checked first because the nodes looked up below come from the included file.
    ASSERT_NE(w.loadScene(R"({"name": "Root", "children": [{"$include": "Scenes/Main/Sound.json"}]})"),
              nullptr);
    w.frames(1);
    auto* music = w.find("SoundManager")->getComponent<SoundSource>();
    SceneNode* button = w.find("SoundButton");
    ASSERT_TRUE(music->isPlaying());
    EXPECT_EQ(music->clip, "Sounds/music");
    EXPECT_TRUE(music->loop);

    // The click goes through the wiring stored in the scene file, so a wrong call name there fails
    // here even if pause() itself works.
    w.engine->click(button);
    EXPECT_TRUE(music->isPaused());
    EXPECT_TRUE(button->findChild("Off")->activeSelf());
    EXPECT_FALSE(button->findChild("On")->activeSelf());
    w.engine->click(button);
    EXPECT_FALSE(music->isPaused());
    EXPECT_TRUE(button->findChild("On")->activeSelf());
    EXPECT_EQ(w.log->errorCount(), 0);
}

}  // namespace
