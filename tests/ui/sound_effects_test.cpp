// Effects for purchases, sales and refusals, silenced by the sound toggle.
#include <gtest/gtest.h>

#include "game/User.h"
#include "support/TestWorld.h"
#include "ui/SceneUtilities.h"
#include "ui/SoundEffects.h"

using luma::test::TestWorld;

namespace {

// Follows an effect from its cause, a paid purchase or a direct play call, to the SoundSource that
// sounds it. The effect is found as a child node of SoundEffects, and the sound button named as
// its toggle decides whether it is heard. Each test starts from a freshly loaded scene that has
// run one frame.
const char* kScene = R"({"name": "Main", "children": [
  {"name": "User", "components": [{"class": "User"}]},
  {"name": "SoundManager", "components": [{"class": "SoundSource", "clip": "Sounds/music"}], "children": [
    {"name": "SoundButton", "components": [{"class": "PauseSoundScript"}]},
    {"name": "SoundEffects", "components": [{"class": "SoundEffects", "toggle": "SoundManager/SoundButton"}],
     "children": [{"name": "buy", "components": [{"class": "SoundSource", "clip": "Sounds/buy"}]},
                  {"name": "refuse", "components": [{"class": "SoundSource", "clip": "Sounds/refuse"}]}]}]}]})";

struct SoundEffectsTest : ::testing::Test {
    TestWorld w;
    void SetUp() override {
        ASSERT_TRUE(w.loadScene(kScene));
        w.frames(1);
    }
    bool playing(const char* effect) {
        // The effect must name a child in the scene, here buy or refuse, because the result of the
        // lookup is used directly.
        return w.find(std::string("SoundEffects/") + effect)->getComponent<luma::SoundSource>()->isPlaying();
    }
};

TEST_F(SoundEffectsTest, APurchasePlaysAndARefusedOneDoesNot) {
    User& user = *w.find("User")->getComponent<User>();
    EXPECT_FALSE(user.removeMoney(1e9));
    // This has to be checked before the paid purchase, which starts the same source and would hide
    // a sound made by the refusal.
    EXPECT_FALSE(playing("buy"));
    EXPECT_TRUE(user.removeMoney(100));
    EXPECT_TRUE(playing("buy"));
    // An effect the node does not have stays silent.
    SoundEffects::play(*w.engine, SoundEffects::SELL);
    EXPECT_EQ(w.log->errorCount(), 0);
}

TEST_F(SoundEffectsTest, TheSoundToggleSilencesTheEffects) {
    w.find("SoundButton")->getComponent<PauseSoundScript>()->pause();
    SoundEffects::play(*w.engine, SoundEffects::REFUSE);
    EXPECT_FALSE(playing("refuse"));
    // A second pause() switches the sound back on, so the same call that was silent above is now
    // heard.
    w.find("SoundButton")->getComponent<PauseSoundScript>()->pause();
    SoundEffects::play(*w.engine, SoundEffects::REFUSE);
    EXPECT_TRUE(playing("refuse"));
}

}  // namespace
