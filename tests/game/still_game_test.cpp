// The real game, played once ticking every frame and once sleeping between the moments
// the engine says something is due: the same needs ticks, countdowns and money, at the
// same moments, in far fewer frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/Character.h"
#include "game/User.h"
#include "jobs/JobController.h"
#include "jobs/RewardVideoController.h"
#include "platform/Widgets.h"
#include "support/NewGame.h"
#include "support/TestWorld.h"

using luma::test::newGame;
using luma::test::TestWorld;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Seen {
    std::vector<double> ticks;                 // a needs tick: the character's count moved
    std::vector<double> jobTurns, videoTurns;  // a countdown label read otherwise
    std::vector<std::string> jobTexts, videoTexts;
    double money = 0;
    int energy = 0, hunger = 0, happiness = 0;
    int frames = 0;
};

// Plays `seconds` of the house view, every frame or sleeping, and notes what changed when.
Seen play(bool sleeping, double seconds) {
    TestWorld w(/*gameAssets=*/true);
    Seen seen;
    newGame(w);
    luma::Engine& e = *w.engine;
    Character* ana = User::INSTANCE->getSceneCharacters().at(0).get();
    auto* job = w.find("Musico")->getComponent<JobController>();
    auto* video = w.find("RewardVideo")->getComponent<RewardVideoController>();
    auto text = [](const luma::Ref<luma::TextLabel>& l) { return l ? l->text : std::string("?"); };
    int count = ana->getContador();
    std::string jobText = text(job->tempoTX), videoText = text(video->tempoTX);
    const double end = e.time() + seconds;
    while (e.time() < end - 1e-9) {
        double dt = kFrame;
        if (sleeping) {
            double due = e.nextFrameDue();
            if (due > e.time()) dt = std::min(due, end) - e.time();
        }
        e.runFrame(dt);
        ++seen.frames;
        if (ana->getContador() != count) seen.ticks.push_back(e.time());
        count = ana->getContador();
        if (text(job->tempoTX) != jobText) {
            seen.jobTurns.push_back(e.time());
            seen.jobTexts.push_back(text(job->tempoTX));
        }
        jobText = text(job->tempoTX);
        if (text(video->tempoTX) != videoText) {
            seen.videoTurns.push_back(e.time());
            seen.videoTexts.push_back(text(video->tempoTX));
        }
        videoText = text(video->tempoTX);
    }
    seen.money = User::INSTANCE->money;
    seen.energy = ana->energiaAtual;
    seen.hunger = ana->fomeAtual;
    seen.happiness = ana->felicidadeAtual;
    return seen;
}

// Each moment of `slept` is one of `every`'s, apart by no more than a frame (and the
// millisecond a countdown waits past its turn, and what adding up float frame times drifts).
void sameMoments(const std::vector<double>& every, const std::vector<double>& slept, const char* what) {
    ASSERT_EQ(slept.size(), every.size()) << what;
    for (size_t i = 0; i < every.size(); ++i)
        EXPECT_NEAR(slept[i], every[i], kFrame + 2e-3) << what << " " << i;
}

TEST(StillGame, TheHouseViewSleepingKeepsEveryTimerOnItsMoment) {
    const double seconds = 20;
    Seen every = play(false, seconds);
    Seen slept = play(true, seconds);

    ASSERT_EQ(every.ticks.size(), 6u);  // one needs tick every 3 seconds
    sameMoments(every.ticks, slept.ticks, "needs tick");
    ASSERT_GE(every.jobTurns.size(), 19u);  // the job's clock turns once a second
    sameMoments(every.jobTurns, slept.jobTurns, "job countdown");
    EXPECT_EQ(slept.jobTexts, every.jobTexts);
    sameMoments(every.videoTurns, slept.videoTurns, "video countdown");
    EXPECT_EQ(slept.videoTexts, every.videoTexts);
    for (size_t i = 1; i < slept.jobTurns.size(); ++i)
        EXPECT_NEAR(slept.jobTurns[i] - slept.jobTurns[i - 1], 1.0, 2 * kFrame) << i;

    EXPECT_DOUBLE_EQ(slept.money, every.money);
    EXPECT_EQ(slept.energy, every.energy);
    EXPECT_EQ(slept.hunger, every.hunger);
    EXPECT_EQ(slept.happiness, every.happiness);
    EXPECT_EQ(every.frames, 1200);
    // The guide's arrow, the character's own animation and the clocks move on screen a few
    // times a second, a frame each (a picture or a clock's own label settles nothing); the
    // needs tick, which the bars follow, and the frames that settle after it.
    EXPECT_LT(slept.frames, every.frames / 8) << slept.frames;
}

}  // namespace
