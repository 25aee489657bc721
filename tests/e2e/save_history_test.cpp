// The saved games of the game menu: choosing one, after the question, keeps the game on
// screen in the list and brings the chosen household back exactly as it was saved.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <random>

#include "e2e/GameRun.h"
#include "platform/SaveHistory.h"

using e2e::Json;

// The first run leaves several saves behind, the test picks one directly from the history
// database, and the second run loads it through the menu. The sale and the spent money make the
// last state differ from the chosen one, so a load that did nothing would be noticed.
TEST(SavedGames, LoadingOneBringsThatHouseholdBackExactlyAndKeepsTheGameItReplaced) {
    auto dir = support::freshDir("history-restore");
    // The vase is bought (saved by itself), then sold, and more money spent before the end.
    auto first = e2e::runGame(dir, std::string(e2e::kNewGame) + R"S(wait 12
click Loja
frames 1
click AbaSala
frames 1
click Paginas/Sala/Vaso
frames 2
echo =withVase
store
call "Vaso Variant(Clone)" Item.venderItem
frames 2
call Game/User User.removeMoney 100
quit
)S");
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    const Json withVase = first.at("withVase");
    ASSERT_TRUE(withVase.contains("user"));

    // The entry of the vase's save, found by what it holds.
    int64_t chosen = 0;
    size_t entries = 0;
    {
        // The inner block ends this object's life before the second run starts working on the same
        // file.
        luma::SaveHistory history((dir / "lumavila-history.db").string());
        for (const auto& e : history.list()) {
            ++entries;
            Json save = Json::parse(*history.saveText(e.id));
            // All records are compared, the count of saves included, which tells this save from a
            // later one with the same household. chosen stays 0 if nothing matches.
            if (save["records"] == withVase) chosen = e.id;
            EXPECT_EQ(e.about.houseName, "Casa da Ana");
        }
    }
    ASSERT_NE(chosen, 0) << "the save at the purchase is in the list";
    ASSERT_GE(entries, 3u) << "the purchase, the sale and the way out";

    // The row is chosen by calling the menu's method with the id, so the test does not depend on
    // the order of the rows. The load itself still goes through the question and its Sim button.
    auto second = e2e::runGame(
        dir,
        "frames 1\necho =current\nstore\nclick MenuButton\nframes 1\n"
        "echo =paused\ndump Game/User\nclick JogosSalvos\nframes 1\necho =list\ndump Saves/Painel/Lista\n"
        "call Game/GameMenu GameMenu.escolher " +
            std::to_string(chosen) +
            "\nframes 1\nclick ConfirmarCarregar/Painel/Sim\nframes 3\n"
            "echo =restored\nstore\necho =user\ndump Game/User\n");
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_TRUE(second.errorLines().empty()) << second.errors;
    const Json current = second.at("current"), list = second.at("list");
    // entries was counted before this run, so opening the menu and its list must not have added a
    // save of its own.
    EXPECT_EQ(list["children"].size(), entries) << "one row per saved game";
    // Every record as it was at the purchase, byte for byte; the count of saves is the
    // device's own and goes on.
    Json restored = second.at("restored"), expected = withVase;
    // The count has to be higher than in the chosen save. It is then taken out of both sides, so
    // that the rest can be compared for full equality.
    EXPECT_GT(restored["saveCount"], expected["saveCount"]);
    restored.erase("saveCount");
    expected.erase("saveCount");
    EXPECT_EQ(restored, expected);
    Json user = second.at("user");
    size_t items = 0;
    for (const Json& c : user["components"])
        if (c.value("class", "") == "User") items = c["houseItems"].size();
    EXPECT_EQ(items, 1u) << "the vase is in the house again";

    // The game that was on screen (standing still behind the menu) went into the list
    // before it was replaced: its money, and no vase.
    double pausedMoney = -1;
    // Dumped after the menu was opened, since the money may still have changed between the start
    // of the run and the pause.
    const Json paused = second.at("paused");
    for (const Json& c : paused["components"])
        if (c.value("class", "") == "User") pausedMoney = c.value("money", -1.0);
    luma::SaveHistory history((dir / "lumavila-history.db").string());
    bool kept = false;
    for (const auto& e : history.list()) {
        // Two parses: the save is JSON, and the user record inside it is a string that holds JSON
        // again.
        Json saved = Json::parse(Json::parse(*history.saveText(e.id))["records"].value("user", "{}"));
        // The fallback -2 differs from the -1 that pausedMoney starts with, so two missing amounts
        // can never pass for a match.
        if (e.id != chosen && saved.value("money", -2.0) == pausedMoney && saved["houseItems"].empty())
            kept = true;
    }
    EXPECT_TRUE(kept) << pausedMoney;
    // If both were equal, the comparison of the restored records would hold even without a load.
    EXPECT_NE(current, withVase) << "the game on screen was another one than the chosen";
}

// Saves once so that the list is not empty, then asks for an id that no row has and confirms. The
// run must end with code 0 and no error line.
TEST(SavedGames, ARowWhoseSaveLeftTheListSinceLoadsNothingAndIsNoFault) {
    auto dir = support::freshDir("history-gone");
    auto run = e2e::runGame(dir, std::string(e2e::kNewGame) +
                                     "click MenuButton\nframes 1\nclick Salvar\nframes 2\nclick JogosSalvos\n"
                                     "frames 1\ncall Game/GameMenu GameMenu.escolher 999999\nframes 1\n"
                                     "click ConfirmarCarregar/Painel/Sim\nframes 3\necho =after\n"
                                     "dump Saves/Painel/Lista\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.errorLines().empty()) << run.errors;
    EXPECT_FALSE(run.at("after")["children"].empty())
        << "the list, drawn again, still shows the saves there are";
}

TEST(SavedGames, ADamagedSaveFallsBackToTheNewestReadableOneAndThePlayerIsTold) {
    struct Damage {
        const char* name;
        std::function<void(const std::filesystem::path&)> apply;
        bool keptAside;  // the unreadable text waits under user.unreadable
    };
    const Damage damages[] = {
        {"the player record is not a record",
         [](const std::filesystem::path& db) {
             // The database stays valid and only the value is broken: the JSON stops inside an
             // array. Its text can still be read, so it is expected under user.unreadable.
             sqlite3* h = nullptr;
             sqlite3_open(db.c_str(), &h);
             sqlite3_exec(h, "UPDATE prefs SET value = '{\"characters\": [' WHERE key = 'user'", nullptr,
                          nullptr, nullptr);
             sqlite3_close(h);
         },
         true},
        {"random bytes over the page of the records",
         [](const std::filesystem::path& db) {
             // Opening for reading and writing keeps the existing content; writing alone would
             // empty the file. Bytes 4096 to 8191 are overwritten, and the fixed seed makes them
             // the same in every run.
             std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096);
             std::mt19937 rng(17);
             for (int i = 0; i < 4096; ++i) f.put(static_cast<char>(rng()));
         },
         false},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        auto dir = support::freshDir("history-fallback");
        auto first = e2e::runGame(dir, std::string(e2e::kNewGame) + R"S(wait 12
click Loja
frames 1
click AbaSala
frames 1
click Paginas/Sala/Vaso
frames 2
echo =saved
dump Game/User
quit
)S");
        ASSERT_EQ(first.exitCode, 0) << first.errors;
        d.apply(dir / "lumavila.db");

        auto second = e2e::runGame(dir,
                                   "frames 2\necho =user\ndump Game/User\necho =pop\ndump Game/MessagePop\n"
                                   "echo =store\nstore\n");
        ASSERT_EQ(second.exitCode, 0) << second.errors;
        const Json user = second.at("user"), pop = second.at("pop"), store = second.at("store");
        size_t items = 0;
        std::string house;
        for (const Json& c : user["components"])
            if (c.value("class", "") == "User") {
                items = c["houseItems"].size();
                house = c.value("houseName", "");
            }
        EXPECT_EQ(house, "Casa da Ana") << "the household, not a new game";
        // The vase was the last thing bought, so falling back to a save from before the purchase
        // would give 0 here.
        EXPECT_EQ(items, 1u) << "with its vase";
        const Json* fail = e2e::nodeAt(pop, "Fail");
        ASSERT_TRUE(fail);
        EXPECT_TRUE(fail->value("active", false));
        EXPECT_EQ(e2e::textOf(e2e::nodeAt(*fail, "Label")), e2e::wording("JOGO_RECUPERADO", "en"));
        // Must be absent in the second case as well: with the page overwritten there is no text
        // left to put aside.
        EXPECT_EQ(store.contains("user.unreadable"), d.keptAside);
        EXPECT_TRUE(store.contains("user"));
    }
}
