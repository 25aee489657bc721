// The game menu of the house view: it pauses the game while open, keeps the Back key
// for other windows while they are open, and leads back to the title, whose Play then
// continues the same game.
#include <gtest/gtest.h>

#include "e2e/GameRun.h"

using e2e::Json;

namespace {

const Json* userOf(const Json& dump) {
    for (const Json& c : dump["components"])
        if (c.value("class", "") == "User") return &c;
    return nullptr;
}

}  // namespace

TEST(GameMenu, WhileOpenNeedsMoneyAndCountdownsStandStillAndNothingIsSaved) {
    auto dir = support::freshDir("menu-pause");
    auto run = e2e::runGame(dir, std::string(e2e::kNewGame) + R"S(click MenuButton
frames 1
echo =before
dump
echo =storeBefore
store
wait 200
echo =after
dump
echo =storeAfter
store
back
frames 1
echo =menu
dump Game/GameMenu
wait 10
echo =resumed
dump
)S");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.errorLines().empty()) << run.errors;
    Json before = run.at("before"), after = run.at("after"), resumed = run.at("resumed");
    // Every node's fields as dumped: the needs, money, job and video countdowns, the
    // rating prompt's clock. 200 seconds of an open menu change none of them.
    for (const char* name : {"User", "RewardVideo", "Rating"}) {
        SCOPED_TRACE(name);
        const Json *b = e2e::findNode(before, name), *a = e2e::findNode(after, name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->at("components"), a->at("components"));
    }
    const Json* anaBefore = e2e::findNode(before, "ana(Clone)");
    const Json* anaAfter = e2e::findNode(after, "ana(Clone)");
    ASSERT_TRUE(anaBefore && anaAfter);
    EXPECT_EQ(anaBefore->at("components"), anaAfter->at("components"));
    const Json* jobsBefore = e2e::findNode(before, "Musico");
    const Json* jobsAfter = e2e::findNode(after, "Musico");
    ASSERT_TRUE(jobsBefore && jobsAfter);
    EXPECT_EQ(jobsBefore->at("components"), jobsAfter->at("components"));
    EXPECT_EQ(run.at("storeBefore"), run.at("storeAfter")) << "no minute of play passed";
    // Back closed it, and the game runs again.
    const Json menu = run.at("menu");
    const Json* janela = e2e::findNode(menu, "Janela");
    ASSERT_TRUE(janela);
    EXPECT_FALSE(janela->value("active", true));
    const Json *u1 = e2e::findNode(resumed, "User"), *u0 = e2e::findNode(after, "User");
    ASSERT_TRUE(u0 && u1);
    EXPECT_NE(userOf(*u1)->value("money", 0.0), userOf(*u0)->value("money", 0.0));
}

TEST(GameMenu, TheBackKeyOpensItOnlyWhenNoOtherWindowIsOpen) {
    auto dir = support::freshDir("menu-back");
    auto run = e2e::runGame(dir, R"S(frames 2
back
frames 1
echo =title
dump Game/GameMenu
)S" + std::string(e2e::kNewGame) + R"S(click Loja
frames 1
back
frames 1
echo =shop
dump Game/GameMenu
click HouseSHOP/Fechar
frames 1
back
frames 1
echo =house
dump Game/GameMenu
click JogosSalvos
frames 1
back
frames 1
echo =savesClosed
dump Game/GameMenu
back
frames 1
echo =closed
dump Game/GameMenu
)S");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    auto open = [&](const char* label) {
        const Json dump = run.at(label);
        const Json* j = e2e::findNode(dump, "Janela");
        return j && j->value("active", false);
    };
    EXPECT_FALSE(open("title")) << "no game to pause on the title";
    EXPECT_FALSE(open("shop")) << "Back belongs to the open shop";
    EXPECT_TRUE(open("house"));
    EXPECT_TRUE(open("savesClosed")) << "Back closes the saved games first, then the menu";
    const Json savesClosed = run.at("savesClosed");
    const Json* saves = e2e::findNode(savesClosed, "Saves");
    ASSERT_TRUE(saves);
    EXPECT_FALSE(saves->value("active", true));
    EXPECT_FALSE(open("closed"));
}

TEST(GameMenu, BackToTheTitleSavesAndPlayContinuesTheSameGame) {
    auto dir = support::freshDir("menu-title");
    auto run = e2e::runGame(dir, std::string(e2e::kNewGame) + R"S(wait 7
call Game/User User.removeMoney 100
echo =playing
dump Game/User
click MenuButton
frames 1
click VoltarInicio
frames 2
echo =title
dump UserInterface
echo =store
store
click Jogar
frames 3
echo =continued
dump Game/User
echo =ui
dump UserInterface
)S");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.errorLines().empty()) << run.errors;
    const Json titleDump = run.at("title"), ui = run.at("ui"), playing = run.at("playing"),
               continued = run.at("continued");
    const Json* title = e2e::findNode(titleDump, "Title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->value("active", false));
    EXPECT_FALSE(e2e::findNode(titleDump, "casa-a(Clone)")) << "no house view behind the title";
    ASSERT_TRUE(userOf(playing) && userOf(continued));
    double money = userOf(playing)->value("money", 0.0);
    Json record = Json::parse(run.at("store").value("user", "{}"));
    EXPECT_EQ(record.value("money", -1.0), money);
    // The saved money, and at most the one salary its first needs tick has paid since.
    EXPECT_GE(userOf(continued)->value("money", -1.0), money);
    EXPECT_LE(userOf(continued)->value("money", -1.0), money + 1000);
    EXPECT_TRUE(e2e::findNode(ui, "casa-a(Clone)")) << "Play went back into the house";
    const Json* choice = e2e::findNode(ui, "HouseChoice");
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->value("active", true)) << "not a new game";
}

// The video's two minutes go on across Back to title and a saved game loaded in the same run
// of the app; a new run starts from the scene's wait.
TEST(GameMenu, TheVideosWaitCarriesAcrossTheTitleAndALoadedGame) {
    auto dir = support::freshDir("menu-video");
    const std::string reward = "call Jobs/RewardVideo RewardVideoController.getRecompensa\n";
    const std::string show = "frames 1\necho =%s\ndump Jobs/RewardVideo\n";
    auto label = [&](const char* name) {
        std::string s = show;
        s.replace(s.find("%s"), 2, name);
        return s;
    };
    auto run = e2e::runGame(
        dir, std::string(e2e::kNewGame) + "wait 31\n" + reward + "wait 10\n" +
                 "click MenuButton\nframes 1\nclick VoltarInicio\nframes 2\nclick Jogar\nframes 2\n" +
                 label("afterTitle") + "wait 10\n" +
                 "click MenuButton\nframes 1\nclick JogosSalvos\nframes 1\n"
                 "call Game/GameMenu GameMenu.escolher 1\nframes 1\n"
                 "click ConfirmarCarregar/Painel/Sim\nframes 3\n" +
                 label("afterLoad") + "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.errorLines().empty()) << "the saved game was loaded: " << run.errors;
    auto wait = [](const Json& dump) {
        for (const Json& c : dump["components"])
            if (c.value("class", "") == "RewardVideoController") return c.value("updateTime", -1.0);
        return -1.0;
    };
    auto left = [&](const char* at) { return wait(run.at(at)); };
    // 120 s after the reward, 10 s played, then the title: what remained, not the scene's 30.
    EXPECT_NEAR(left("afterTitle"), 110, 0.5);
    EXPECT_NEAR(left("afterLoad"), 100, 0.5);

    auto next = e2e::runGame(dir, label("fresh") + "quit\n");
    ASSERT_EQ(next.exitCode, 0) << next.errors;
    const double fresh = wait(next.at("fresh"));
    EXPECT_NEAR(fresh, 30, 0.5) << "a new run of the app starts from the scene's wait";
}
