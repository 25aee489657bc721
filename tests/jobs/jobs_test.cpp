// The three jobs: countdown, pay, job levels, records and the menu that ties them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>

#include "game/User.h"
#include "jobs/JobController.h"
#include "jobs/JobsMenu.h"
#include "support/TestWorld.h"

using luma::test::TestWorld;

namespace {

// One job button: countdown, level, bar, animation.
std::string jobNode(const std::string& name, int id, bool active = true) {
    std::string p = "Jobs/" + name;
    // The animator and the job share the node, so videoAnim points at the node itself while the
    // texts and the bar are its children.
    return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"class": "AnimatorRef"}, {"class": "JobController", "jobID": )" +
           std::to_string(id) + R"(, "tempoTX": ")" + p + R"(/Tempo", "lvlTX": ")" + p +
           R"(/Lvl", "videoAnim": ")" + p + R"(", "jobImageEXP": ")" + p + R"(/Bar"}],
      "children": [{"name": "Tempo", "components": [{"class": "TextLabel"}]},
                   {"name": "Lvl", "components": [{"class": "TextLabel"}]},
                   {"name": "Bar", "components": [{"class": "ImageWidget"}]}]})";
}

// Musician 3, cook 1, teacher 2: numbers out of order, so the save order shows.
std::string scene(bool teacherActive = true) {
    // The menu's three references are paths to the job nodes built below. The Pops node carries
    // the floating message that a worked job shows and floating() reads back.
    return R"({"name": "Root", "children": [
      {"name": "User", "components": [{"class": "User"}]},
      {"name": "Pops", "components": [{"class": "MessagePop", "textBG": "Pops/TextBG", "text": "Pops/TextBG/Text"}],
       "children": [{"name": "TextBG", "children": [{"name": "Text", "components": [{"class": "TextLabel"}]}]}]},
      {"name": "Jobs", "components": [{"class": "JobsMenu", "musico": "Jobs/Musico", "chef": "Jobs/Chef",
                                       "professor": "Jobs/Professor"}],
       "children": [)" +
           jobNode("Musico", 3) + "," + jobNode("Chef", 1) + "," + jobNode("Professor", 2, teacherActive) +
           "]}]}";
}

// The tests set records through the preferences first and call load() afterwards, because a job
// takes its record when it starts. The lookups go through the scene on each call, so they remain
// right after a restart or a second load.
struct Jobs : ::testing::Test {
    TestWorld w;
    JobController* job(const std::string& name) {
        return w.engine->find("Jobs/" + name)->getComponent<JobController>();
    }
    std::string text(const std::string& path) { return w.find(path)->getComponent<luma::TextLabel>()->text; }
    User& user() { return *w.find("User")->getComponent<User>(); }
    JobsMenu& menu() { return *w.find("Jobs")->getComponent<JobsMenu>(); }
    // Reads the animator flag that follows the job's availability: true once it can be worked,
    // false again after the click.
    bool liberado(const std::string& name) {
        return w.engine->find("Jobs/" + name)->getComponent<luma::AnimatorRef>()->getBool("liberado");
    }
    std::string floating() { return text("Pops/TextBG/Text"); }
    // Runs the countdowns out, so every job can be worked.
    void unlockAll() { w.seconds(181); }
    // The single frame after loading lets the jobs start, so records, level texts and bars are in
    // place when a test looks at them.
    void load(const std::string& sceneText = scene()) {
        ASSERT_NE(w.loadScene(sceneText), nullptr) << (w.log->lines.empty() ? "" : w.log->lines.back().text);
        w.frames(1);
    }
};

// Minutes are split off first and the rest is rounded half to even: 61.5 leaves 1.5, shown as 2,
// while 60.5 leaves 0.5, shown as 0. A rest that would round to 60 stays at 59, so 59.6 gives
// 00:59 and not 00:60 or 01:00. Times below zero show 00:00.
TEST(Countdown, RoundsSecondsHalfToEvenAndNeverShowsSixty) {
    struct Case {
        float t;
        const char* shown;
    } cases[] = {
        {179.98f, "02:59"}, {180.0f, "03:00"}, {120.0f, "02:00"}, {60.5f, "01:00"},
        {61.5f, "01:02"},   {59.5f, "00:59"},  {59.6f, "00:59"},  {2.5f, "00:02"},
        {3.5f, "00:04"},    {9.4f, "00:09"},   {10.0f, "00:10"},  {599.6f, "09:59"},
        {0.0f, "00:00"},    {-0.01f, "00:00"}, {-0.7f, "00:00"},  {-75.0f, "00:00"},
    };
    for (auto& c : cases) EXPECT_EQ(countdownText(c.t), c.shown) << c.t;
}

TEST_F(Jobs, CountsDownOnFixedStepsThenUnlocks) {
    load();
    JobController* m = job("Musico");
    EXPECT_EQ(text("Jobs/Musico/Lvl"), "1");
    EXPECT_FALSE(m->getPodeTrabalhar());
    EXPECT_FALSE(liberado("Musico"));

    // Starting again from exactly 180 makes the next step predictable: one step of 0.02 leaves
    // 179.98, whose 59.98 seconds are held at 59.
    m->reset();
    w.frames(1, 0.02);  // exactly one fixed step
    EXPECT_EQ(text("Jobs/Musico/Tempo"), "02:59");

    // With the first step that is 179.52 seconds, so about half a second is left and the click
    // must still be refused. The next second carries the countdown past zero.
    w.seconds(179.5);
    EXPECT_FALSE(m->getPodeTrabalhar());
    EXPECT_FALSE(m->click());
    w.seconds(1);
    EXPECT_TRUE(m->getPodeTrabalhar());
    EXPECT_TRUE(liberado("Musico"));
    EXPECT_EQ(text("Jobs/Musico/Tempo"), "");

    // An inactive job's countdown stands still.
    w.find("Jobs/Musico")->setActive(false);
    // reset() still works on the inactive job and puts the time back to 180; the 200 seconds that
    // follow take nothing off it.
    m->reset();
    w.seconds(200);
    EXPECT_FLOAT_EQ(m->getUpdateTime(), 180);
}

// The pay is 20000 times the level held when the click comes. With 95 experience at level 3 the
// work brings 105, so the job ends at level 4 with 5 left over, yet 60000 is paid and not 80000.
TEST_F(Jobs, PayIsThatOfTheLevelBeforeTheWork) {
    struct Case {
        const char* stored;
        double pay;
        const char* shown;
        int lvl, exp;
        float bar;
    } cases[] = {
        {nullptr, 20000, "+ $ 200,00, +10 Exp", 1, 10, 0.1f},
        {R"({"jobEXP":0,"jobLvl":3})", 60000, "+ $ 600,00, +10 Exp", 3, 10, 0.1f},
        {R"({"jobEXP":95,"jobLvl":3})", 60000, "Wow, lvl +1", 4, 5, 0.05f},           // rises to 4, paid as 3
        {R"({"jobEXP":90,"jobLvl":2})", 40000, "+ $ 400,00, +10 Exp", 2, 100, 1.0f},  // 100 is not above 100
    };
    // The case without a record runs first; the later ones write their own JOB-3 before loading,
    // so no case depends on what the one before left behind.
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no record");
        // The restart must come before the record is set and the scene loaded, so that the job
        // starts anew and reads this case's text.
        w.restart();
        if (c.stored) w.engine->prefs().setString("JOB-3", c.stored);
        load();
        unlockAll();
        double before = user().money;
        // The player's own experience grows by 5 for a piece of work, whatever the job's level,
        // and is kept apart from the job's 10.
        int userExp = user().getExpAtual();
        ASSERT_TRUE(job("Musico")->click());
        EXPECT_DOUBLE_EQ(user().money - before, c.pay);
        EXPECT_EQ(floating(), c.shown);
        EXPECT_EQ(job("Musico")->lvlAtual, c.lvl);
        EXPECT_EQ(job("Musico")->expAtual, c.exp);
        // The bar is the experience divided by 100, so 5 fills 0.05 and exactly 100 fills it whole
        // without a level up.
        EXPECT_FLOAT_EQ(w.find("Jobs/Musico/Bar")->getComponent<luma::ImageWidget>()->fill, c.bar);
        EXPECT_EQ(text("Jobs/Musico/Lvl"), std::to_string(c.lvl));
        EXPECT_EQ(user().getExpAtual(), userExp + 5);
        EXPECT_FALSE(job("Musico")->getPodeTrabalhar());
        EXPECT_FALSE(liberado("Musico"));
        EXPECT_FALSE(job("Musico")->click());  // locked again
    }
}

// A level needs more than 100 experience, not 100 itself: 90 and 10 make 100 and stay at level 2;
// the next 10 make 110, which becomes level 3 with 10 over.
TEST_F(Jobs, ExperienceNinetyWorkedTwiceReachesTheNextLevel) {
    w.engine->prefs().setString("JOB-1", R"({"jobEXP":90,"jobLvl":2})");
    load();
    JobController* c = job("Chef");
    c->addExp(10);
    EXPECT_EQ(c->lvlAtual, 2);
    EXPECT_EQ(c->expAtual, 100);
    c->addExp(10);
    EXPECT_EQ(c->lvlAtual, 3);
    EXPECT_EQ(c->expAtual, 10);
    // At most one level per call, however much is added.
    c->addExp(250);
    EXPECT_EQ(c->lvlAtual, 4);
    EXPECT_EQ(c->expAtual, 160);
}

// The jobs are worked through the menu here, not by the job's own click(), because it is the menu
// that restarts the other two.
TEST_F(Jobs, WorkingOneJobRestartsTheOtherTwo) {
    load();
    unlockAll();
    double before = user().money;
    menu().clickChef();
    EXPECT_DOUBLE_EQ(user().money - before, 20000);
    for (const char* name : {"Musico", "Chef", "Professor"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(job(name)->getPodeTrabalhar());
        // No frame has run since the click, so all three stand at exactly 180, the unworked ones
        // included.
        EXPECT_FLOAT_EQ(job(name)->getUpdateTime(), 180);
        EXPECT_FALSE(liberado(name));
    }
    // Restarting a job is not working it: only the cook gains experience.
    EXPECT_EQ(job("Chef")->expAtual, 10);
    EXPECT_EQ(job("Musico")->expAtual, 0);

    // A click on a locked job changes nothing anywhere.
    w.seconds(60);
    // All three restarted at the same moment and count in step, so one reading serves to check
    // both the musician and the cook afterwards.
    float left = job("Musico")->getUpdateTime();
    before = user().money;
    menu().clickProfessor();
    menu().clickMusic();
    EXPECT_DOUBLE_EQ(user().money, before);
    EXPECT_FLOAT_EQ(job("Musico")->getUpdateTime(), left);
    EXPECT_FLOAT_EQ(job("Chef")->getUpdateTime(), left);
}

// The player is checked before anything is spent: the click returns false, the job stays ready and
// gains no experience, so the work is not lost.
TEST_F(Jobs, ClickWithoutAPlayerLeavesTheJobAvailable) {
    load();
    unlockAll();
    w.find("User")->setActive(false);
    // The player reference is shared by all jobs as a static, so hiding the node is not enough;
    // the reference already held must be cleared as well.
    JobController::user = nullptr;
    EXPECT_FALSE(job("Professor")->click());
    EXPECT_TRUE(job("Professor")->getPodeTrabalhar());
    EXPECT_EQ(job("Professor")->expAtual, 0);
}

TEST_F(Jobs, StoredRecordLoadsLevelAndBar) {
    w.engine->prefs().setString("JOB-2", R"({"jobEXP":40,"jobLvl":5})");
    load();
    JobController* p = job("Professor");
    EXPECT_EQ(p->lvlAtual, 5);
    EXPECT_EQ(p->expAtual, 40);
    EXPECT_EQ(text("Jobs/Professor/Lvl"), "5");
    // 40 of 100 experience fill 0.4 of the bar, while the cook, having no record, starts empty.
    EXPECT_FLOAT_EQ(w.find("Jobs/Professor/Bar")->getComponent<luma::ImageWidget>()->fill, 0.4f);
    EXPECT_FLOAT_EQ(w.find("Jobs/Chef/Bar")->getComponent<luma::ImageWidget>()->fill, 0.0f);
}

TEST_F(Jobs, UnreadableRecordStartsAtLevelOneAndIsKeptAside) {
    // In turn: no JSON, a missing field, a text where a number belongs, an array in place of an
    // object, a level below 1, negative experience, and a level too large for a 32-bit integer.
    // Each is refused as a whole; no single good field is taken from a bad record.
    const char* bad[] = {"not json",
                         "{\"jobEXP\":1}",
                         R"({"jobEXP":"a","jobLvl":2})",
                         "[1,2]",
                         R"({"jobEXP":0,"jobLvl":0})",
                         R"({"jobEXP":-4,"jobLvl":2})",
                         R"({"jobEXP":1,"jobLvl":99999999999})"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        w.restart();
        w.engine->prefs().setString("JOB-3", text);
        load();
        EXPECT_EQ(job("Musico")->lvlAtual, 1);
        EXPECT_EQ(job("Musico")->expAtual, 0);
        // The text is copied under a second key exactly as it was, so it can still be looked at
        // after the job has gone on from level 1.
        EXPECT_EQ(w.engine->prefs().getString("JOB-3.unreadable"), std::optional<std::string>(text));
        EXPECT_EQ(w.log->errorCount(), 1);
        // Saving now cannot destroy the kept text.
        menu().saveJob();
        EXPECT_EQ(w.engine->prefs().getString("JOB-3"),
                  std::optional<std::string>(R"({"jobEXP":0,"jobLvl":1})"));
        EXPECT_EQ(w.engine->prefs().getString("JOB-3.unreadable"), std::optional<std::string>(text));
        // The preferences outlive the restart, so without this the next text would be kept under
        // the following free name and the check on this key would fail.
        w.engine->prefs().deleteKey("JOB-3.unreadable");
    }
}

TEST_F(Jobs, TheSameUnreadableTextIsKeptOnceAndAnotherBesideIt) {
    // Moves the preferences onto a store file first, so that the texts set below are still there
    // after the later restarts.
    w.restart();
    w.engine->prefs().setString("JOB-3", "oops");
    load();
    w.restart();  // the player did not save: the same text is met again
    load();
    // The second load finds the same text already kept aside and neither logs nor copies it again;
    // the error of the first load is not counted after the restart.
    EXPECT_EQ(w.log->errorCount(), 0);
    w.engine->prefs().setString("JOB-3", "other");
    w.restart();
    load();
    // A different text takes the next numbered key and leaves the first copy untouched.
    EXPECT_EQ(w.engine->prefs().getString("JOB-3.unreadable"), std::optional<std::string>("oops"));
    EXPECT_EQ(w.engine->prefs().getString("JOB-3.unreadable.2"), std::optional<std::string>("other"));
    // An empty text is simply no record.
    w.engine->prefs().setString("JOB-1", "");
    w.restart();
    load();
    EXPECT_EQ(w.log->errorCount(), 0);
    EXPECT_EQ(job("Chef")->lvlAtual, 1);
}

// The jobs have the numbers 3, 1 and 2, so the order expected here matches neither a sort by
// number nor one by key; only the menu's own order gives it.
TEST_F(Jobs, SaveWritesMusicianCookTeacherInThatOrder) {
    w.restart();  // a store file, whose rows show the order of writing
    load();
    job("Musico")->addExp(30);
    // Set directly, without addExp(), to show that saving writes the fields as they stand at that
    // moment.
    job("Chef")->lvlAtual = 2;
    ASSERT_EQ(JobsMenu::INSTANCE.get(), &menu());  // how the game's save reaches the jobs
    JobsMenu::INSTANCE->saveJob();
    auto& prefs = w.engine->prefs();
    EXPECT_EQ(prefs.getString("JOB-3"), std::optional<std::string>(R"({"jobEXP":30,"jobLvl":1})"));
    EXPECT_EQ(prefs.getString("JOB-1"), std::optional<std::string>(R"({"jobEXP":0,"jobLvl":2})"));
    EXPECT_EQ(prefs.getString("JOB-2"), std::optional<std::string>(R"({"jobEXP":0,"jobLvl":1})"));

    std::string file = w.storeFile;
    // Dropping the engine lets go of its store before the file is opened a second time; the path
    // was copied out beforehand.
    w.engine.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // In a table filled by plain inserts the rowid grows with each new row, so sorting by it gives
    // the order in which the keys were first written.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key FROM prefs ORDER BY rowid", -1, &st, nullptr), SQLITE_OK);
    std::vector<std::string> keys;
    // The text SQLite returns is valid only until the next step, so it is copied into a string at
    // once.
    while (sqlite3_step(st) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The statement must be finalized first: sqlite3_close refuses to close a connection that
    // still has one open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::vector<std::string> jobKeys;
    for (auto& k : keys)
        if (k.rfind("JOB-", 0) == 0) jobKeys.push_back(k);
    EXPECT_EQ(jobKeys, (std::vector<std::string>{"JOB-3", "JOB-1", "JOB-2"}));
}

// A job on an inactive node has not read its record and still holds starting values. Saving must
// pass it over, or level 5 with 40 experience would be replaced by level 1 with none.
TEST_F(Jobs, AJobThatNeverStartedKeepsItsStoredRecord) {
    w.engine->prefs().setString("JOB-2", R"({"jobEXP":40,"jobLvl":5})");
    load(scene(/*teacherActive=*/false));
    menu().saveJob();
    EXPECT_EQ(w.engine->prefs().getString("JOB-2"),
              std::optional<std::string>(R"({"jobEXP":40,"jobLvl":5})"));
    // The jobs that did start are still saved, so one sleeping job does not hold up the rest.
    EXPECT_TRUE(w.engine->prefs().hasKey("JOB-3"));
}

}  // namespace
