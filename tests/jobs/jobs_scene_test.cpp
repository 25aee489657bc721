// The game's own jobs fragment: the jobs window, the reward button, the ad manager and
// the rating prompt, played through their buttons.
#include <gtest/gtest.h>

#include <set>

#include "ads/AdManager.h"
#include "ads/RatingController.h"
#include "game/User.h"
#include "jobs/JobController.h"
#include "jobs/JobsMenu.h"
#include "platform/AdServices.h"
#include "platform/RecordJson.h"
#include "support/TestWorld.h"

using luma::test::TestWorld;

namespace {

// The User node stands beside the included fragment because the jobs, the reward and the rating
// all pay into its money, which balance() reads.
const char* kScene = R"({"name": "Main", "children": [
  {"name": "User", "components": [{"class": "User"}]},
  {"$include": "Scenes/Main/Jobs.json"}]})";

// Every test calls load() itself, so one can store preferences first, as the rating test does;
// what the scene reads on starting must be there before load().
struct JobsScene : ::testing::Test {
    TestWorld w{/*gameAssets=*/true};
    void load() {
        luma::SceneNode* root = w.loadScene(kScene);
        // A fatal assertion needs a function returning void, so load() hands nothing back and the
        // tests look nodes up by path. The last log line is added because a null root alone would
        // not say why loading failed.
        ASSERT_NE(root, nullptr) << (w.log->lines.empty() ? "" : w.log->lines.back().text);
        // The job and video buttons wait hidden until a house view's menu shows them.
        for (const char* name : {"JobsOpen", "RewardVideo"})
            root->findChild("Jobs")->findChild(name)->setActive(true);
        w.frames(1);
    }
    double balance() { return w.find("User")->getComponent<User>()->money; }
};

TEST_F(JobsScene, JobsWindowOpensAndItsButtonsWork) {
    load();
    // Closed means scaled to 0: not drawn, not hit, but the jobs keep counting down.
    luma::SceneNode* window = w.find("JobsWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->localScale().x, 0);
    EXPECT_EQ(w.engine->hitTest({0, 0}), nullptr);
    auto& menu = *window->getComponent<JobsMenu>();
    // The countdown starts at 180 seconds and runs although the window is closed, so about 179 are
    // left, shown as 02:59.
    w.seconds(1);
    EXPECT_EQ(menu.musico->tempoTX->text, "02:59");
    w.engine->click(w.find("Jobs/JobsOpen"));
    EXPECT_EQ(window->localScale().x, 1);
    w.frames(1);
    // The id is part of the preference key, JOB- followed by the number. Two jobs sharing an id
    // would overwrite each other's record, so the set must end with three entries.
    std::set<int> ids;
    for (auto* j : {menu.musico.get(), menu.chef.get(), menu.professor.get()}) {
        ASSERT_NE(j, nullptr);
        ids.insert(j->jobID);
        EXPECT_EQ(j->lvlTX->text, "1");
    }
    EXPECT_EQ(ids.size(), 3u);

    // One second more than the 180 of the countdown, so all three jobs are ready; a ready job
    // shows an empty time.
    w.seconds(181);
    EXPECT_EQ(menu.professor->tempoTX->text, "");
    double before = balance();
    w.engine->click(w.find("JobsWindow/Professor"));
    // Money is counted in hundredths: 20000 is the $ 200,00 of a level 1 job.
    EXPECT_DOUBLE_EQ(balance() - before, 20000);
    w.frames(2);
    // The musician was ready too, and working the teacher sent it back to the start of its
    // countdown.
    EXPECT_EQ(menu.musico->tempoTX->text, "02:59");
    // One piece of work gives 10 experience and the bar is full at 100, hence 0.1.
    EXPECT_FLOAT_EQ(menu.professor->jobImageEXP->fill, 0.1f);

    w.engine->click(w.find("JobsWindow/Fechar"));
    EXPECT_EQ(window->localScale().x, 0);
    menu.saveJob();
    EXPECT_EQ(w.engine->prefs().getString("JOB-" + std::to_string(menu.professor->jobID)),
              std::optional<std::string>(R"({"jobEXP":10,"jobLvl":1})"));
}

TEST_F(JobsScene, ACardShowsItsPayAndLooksReadyOnlyWhileItCanBeWorked) {
    load();
    auto& menu = *w.find("JobsWindow")->getComponent<JobsMenu>();
    JobController& job = *menu.chef;
    // Reads the sprite afresh on each call, since the card changes its picture as the job locks
    // and unlocks.
    auto sprite = [&] { return job.node()->getComponent<luma::ImageWidget>()->sprite; };
    // Both references come from the game's own fragment and are dereferenced below, so a missing
    // one must stop the test here.
    ASSERT_TRUE(job.pagaTX && job.prontoGO);
    EXPECT_EQ(job.pagaTX->text, "$ 200,00");
    EXPECT_FALSE(job.prontoGO->activeSelf());
    EXPECT_EQ(sprite(), "Texture/UI/job-card");

    w.seconds(181);
    EXPECT_TRUE(job.getPodeTrabalhar());
    EXPECT_TRUE(job.prontoGO->activeSelf());
    EXPECT_EQ(sprite(), "Texture/UI/job-card-ready");

    // Worked: the countdown starts again and the card is plain again.
    w.engine->click(w.find("Jobs/JobsOpen"));
    w.engine->click(w.find("JobsWindow/Chef"));
    w.frames(1);
    EXPECT_FALSE(job.prontoGO->activeSelf());
    EXPECT_EQ(sprite(), "Texture/UI/job-card");
    EXPECT_EQ(job.tempoTX->text, "02:59");

    // A level up raises the pay shown.
    job.addExp(100);
    EXPECT_EQ(job.lvlAtual, 2);
    EXPECT_EQ(job.pagaTX->text, "$ 400,00");
}

TEST_F(JobsScene, RewardButtonPlaysTheVideoAndPays) {
    load();
    // The manager moved itself out of the fragment, to stay across scene loads.
    luma::SceneNode* ads = w.find("AdManager");
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->parent(), nullptr);
    EXPECT_TRUE(ads->keepAcrossLoads());
    EXPECT_EQ(luma::AdServiceHost::of(*w.engine).localNetwork().initializeCount, 1);

    luma::SceneNode* button = w.find("Jobs/RewardVideo");
    // The button's first wait has run out by now, which the offer text on the next line confirms.
    w.seconds(31);
    EXPECT_EQ(w.find("Jobs/RewardVideo/Money")->getComponent<luma::TextLabel>()->text, "+ $ 500,00");
    double before = balance();
    w.engine->click(button);
    ASSERT_NE(w.find("AdOverlay"), nullptr);
    // Long enough for the local video to end by itself; the overlay goes away and the finished
    // video pays 50000, the $ 500,00 offered.
    w.seconds(6);
    EXPECT_EQ(w.find("AdOverlay"), nullptr);
    EXPECT_DOUBLE_EQ(balance() - before, 50000);
    EXPECT_EQ(w.find("Jobs/RewardVideo/Money")->getComponent<luma::TextLabel>()->text, "");
    EXPECT_EQ(w.log->errorCount(), 0);
}

TEST_F(JobsScene, RatingScreenRatesAndCloses) {
    // The start date is put two days back and must be stored before load(), in the same JSON form
    // the controller reads.
    luma::DateTime then = w.clock->now.addDays(-2);
    w.engine->prefs().setString(
        "initialDate", luma::RecordJson::write(RatingController::JsonDateTime{luma::fileTimeFromUtc(then)}));
    load();
    // The rating screen is not there from the start; it appears while these five minutes of play
    // run.
    w.seconds(301);
    ASSERT_NE(w.find("Jobs/Rating/RateScreen"), nullptr);
    double before = balance();
    w.engine->click(w.find("Jobs/Rating/RateScreen/Avaliar"));
    EXPECT_EQ(w.find("Jobs/Rating/RateScreen"), nullptr);
    EXPECT_DOUBLE_EQ(balance() - before, 10000);
    EXPECT_EQ(w.engine->prefs().getInt("rate"), 1);
    // The size is asserted before the element is read; the test system records the address it is
    // asked to open.
    ASSERT_EQ(w.system->opened.size(), 1u);
    EXPECT_EQ(w.system->opened[0], "https://play.google.com/store/apps/details?id=com.lumavila.game");
}

}  // namespace
