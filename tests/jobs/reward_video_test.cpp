// The reward button: its countdown, the offer and the pay for each finished video.
#include <gtest/gtest.h>

#include "game/User.h"
#include "jobs/RewardVideoController.h"
#include "platform/AdServices.h"
#include "support/TestWorld.h"

using luma::test::TestWorld;

namespace {

// The wait goes into the scene as the button's first updateTime; 0 makes it available at once. The
// ad manager is part of the scene because the button asks it to play the video.
std::string scene(float wait) {
    return R"({"name": "Root", "children": [
      {"name": "User", "components": [{"class": "User"}]},
      {"name": "AdManager", "components": [{"class": "AdManager"}]},
      {"name": "RewardVideo", "components": [
         {"class": "AnimatorRef"},
         {"class": "RewardVideoController", "updateTime": )" +
           std::to_string(wait) + R"(, "tempoTX": "RewardVideo/Tempo", "moneyTX": "RewardVideo/Money",
          "videoAnim": "RewardVideo"}],
       "children": [{"name": "Tempo", "components": [{"class": "TextLabel"}]},
                    {"name": "Money", "components": [{"class": "TextLabel"}]}]}]})";
}

// Holds a direct pointer to the button, set again by load(); a test can therefore call its methods
// without a click and check the texts, the animator flag and the money.
struct RewardVideo : ::testing::Test {
    TestWorld w;
    RewardVideoController* button = nullptr;
    void load(float wait) {
        ASSERT_NE(w.loadScene(scene(wait)), nullptr);
        button = w.find("RewardVideo")->getComponent<RewardVideoController>();
        // The button works out its availability on a frame, so with a wait of 0 it is already
        // unlocked when load() returns.
        w.frames(1);
    }
    std::string tempo() { return w.find("RewardVideo/Tempo")->getComponent<luma::TextLabel>()->text; }
    luma::TextLabel& money() { return *w.find("RewardVideo/Money")->getComponent<luma::TextLabel>(); }
    bool liberado() { return w.find("RewardVideo")->getComponent<luma::AnimatorRef>()->getBool("liberado"); }
    double balance() { return w.find("User")->getComponent<User>()->money; }
    luma::LocalVideoAdService& video() { return luma::AdServiceHost::of(*w.engine).localVideo(); }
};

TEST_F(RewardVideo, AvailableOnTheFirstFrameWithoutAWait) {
    load(0);
    EXPECT_TRUE(button->getPodeAssistir());
    EXPECT_TRUE(liberado());
    EXPECT_EQ(money().text, "+ $ 500,00");
    EXPECT_EQ(tempo(), "");
}

TEST_F(RewardVideo, RewardLocksForTwoMinutes) {
    load(0);
    double before = balance();
    // Stands in for the report of a finished video: it pays and starts the 120 second wait without
    // any video being played.
    button->getRecompensa();
    EXPECT_DOUBLE_EQ(balance() - before, 50000);
    EXPECT_FALSE(button->getPodeAssistir());
    EXPECT_FALSE(liberado());
    // A foreign text is put in to show that the countdown empties the label on its frames, not
    // just once when the wait begins.
    money().setText("something else");
    w.frames(1);
    EXPECT_EQ(tempo(), "01:59");
    EXPECT_EQ(money().text, "");  // kept empty on every frame of the countdown

    // While counting down the button does not start a video.
    button->assistir();
    w.frames(2);
    EXPECT_TRUE(video().shown.empty());

    // With the few frames already run this stays just short of 120 seconds; the second that
    // follows crosses it.
    w.seconds(119.5);
    EXPECT_FALSE(button->getPodeAssistir());
    w.seconds(1);
    EXPECT_TRUE(button->getPodeAssistir());
    EXPECT_EQ(money().text, "+ $ 500,00");
    EXPECT_EQ(tempo(), "");
}

// The payment does not ask whether the button is available: the first report comes during the
// opening wait, the second with about 60 seconds left, and both pay 50000.
TEST_F(RewardVideo, EachReportPaysAndRestartsTheWait) {
    load(30);
    EXPECT_FALSE(button->getPodeAssistir());
    double before = balance();
    button->getRecompensa();
    w.seconds(60);
    button->getRecompensa();
    EXPECT_DOUBLE_EQ(balance() - before, 100000);
    // The wait is set back to 120, not added to what was left, which would have given about 180.
    EXPECT_FLOAT_EQ(button->updateTime, 120);
    w.frames(1);
    EXPECT_EQ(tempo(), "01:59");
}

TEST_F(RewardVideo, AvailableButtonAsksTheAdManagerForTheRewardedVideo) {
    load(0);
    // Decides the outcome beforehand, so the test does not have to sit through the video.
    video().forcedResult = luma::ShowResult::Finished;
    double before = balance();
    button->assistir();
    EXPECT_EQ(video().shown, (std::vector<std::string>{"rewardedVideo"}));
    EXPECT_TRUE(button->getPodeAssistir());  // stays unlocked while the video plays
    // The result reaches the button on a later frame and not inside assistir(); only then is the
    // money paid and the button locked.
    w.frames(2);
    EXPECT_DOUBLE_EQ(balance() - before, 50000);
    EXPECT_FALSE(button->getPodeAssistir());
}

}  // namespace
