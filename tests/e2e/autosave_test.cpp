// The game saves by itself: at the next frame after each change worth keeping, every
// minute of play in the house view, and never before there is a house view to save.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "e2e/GameRun.h"
#include "support/Scripts.h"

using e2e::Json;

namespace {

Json userRecord(const Json& store) {
    return store.contains("user") ? Json::parse(store["user"].get<std::string>()) : Json();
}

double userMoney(const Json& dump) {
    for (const Json& c : dump["components"])
        if (c.value("class", "") == "User") return c.value("money", -1.0);
    return -1;
}

}  // namespace

TEST(AutoSave, EachChangeWorthKeepingIsSavedAtTheNextFrameWithoutAWord) {
    struct Change {
        const char* name;
        const char* before;  // lines run before the store is read the first time
        const char* change;
        int items;  // placed items in the record after the change
    };
    const Change changes[] = {
        {"a purchase", "wait 9\n", "click Loja\nframes 1\nclick AbaSala\nframes 1\nclick Paginas/Sala/Vaso\n",
         2},
        {"a sale", "", "call \"Vaso Variant(Clone)\" Item.venderItem\n", 0},
        {"an item sent to the next room", "", "call \"Vaso Variant(Clone)\" Item.enviarProximoComodo\n", 1},
        {"a job paid", "click JobsOpen\nframes 1\nwait 181\n", "click JobsWindow/Musico\n", 1},
        {"the video reward", "", "call Jobs/RewardVideo RewardVideoController.getRecompensa\n", 1},
        {"the rating reward", "", "call Jobs/Rating RatingController.avaliar\n", 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        auto dir = support::freshDir("autosave-change");
        std::string script =
            std::string(e2e::kNewGame) + support::kBuyAVase + c.before + "echo =before\nstore\n" + c.change +
            "frames 1\necho =user\ndump User\necho =after\nstore\necho =pop\ndump Game/MessagePop\n";
        auto run = e2e::runGame(dir, script);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(run.errorLines().empty()) << run.errors;
        Json before = userRecord(run.at("before")), after = userRecord(run.at("after"));
        ASSERT_TRUE(before.is_object()) << "the purchase of the vase was saved";
        ASSERT_EQ(before["houseItems"].size(), 1u);
        ASSERT_TRUE(after.is_object());
        EXPECT_EQ(after["houseItems"].size(), static_cast<size_t>(c.items));
        EXPECT_EQ(after.value("money", -1.0), userMoney(run.at("user"))) << "the save is of this frame";
        if (std::string(c.name) == "an item sent to the next room") {
            EXPECT_NE(after["houseItems"][0]["comodoName"], before["houseItems"][0]["comodoName"]);
        } else {
            EXPECT_NE(after.value("money", -1.0), before.value("money", -1.0));
        }
        // No "Game saved" for a save the player did not ask for.
        EXPECT_EQ(e2e::textOf(e2e::nodeAt(run.at("pop"), "TextBG/Text")).find("saved"), std::string::npos);
    }
}

TEST(AutoSave, SavesEveryMinuteOfPlayInTheHouseViewAndNeverBeforeIt) {
    auto dir = support::freshDir("autosave-minute");
    // The title, the house choice and the character window: a house is bought before
    // the characters are made, but a household without them is never saved.
    auto run = e2e::runGame(dir, R"S(frames 2
wait 70
echo =title
store
click Jogar
frames 2
click casa-a
frames 1
type HouseChoice/NameChoice/Input Casa da Ana
click Comprar
frames 2
wait 70
echo =choosing
store
click Slot-ana
frames 1
type CharacterWindow/NameChoice/Input Ana
click Confirm
frames 5
wait 58
echo =58s
store
wait 3
echo =61s
store
)S");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.at("title"), Json::object());
    EXPECT_EQ(run.at("choosing"), Json::object());
    EXPECT_EQ(run.at("58s"), Json::object());
    EXPECT_TRUE(run.at("61s").contains("user"));
    EXPECT_TRUE(run.at("61s").contains("JOB-1")) << "the save button's save: the jobs too";
}

TEST(AutoSave, AFailingSaveSaysCouldNotSaveOnceAndKeepsTryingQuietly) {
    auto dir = support::freshDir("autosave-failing");
    auto first = e2e::runGame(dir, std::string(e2e::kNewGame) + support::kBuyAVase + "echo =saved\nstore\n");
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    // From now on the file refuses every change, as a full disk would.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "lumavila.db").c_str(), &db), SQLITE_OK);
        const char* sql =
            "CREATE TRIGGER refuse BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
            "CREATE TRIGGER refuseNew BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto second = e2e::runGame(dir, R"S(frames 2
wait 60.5
echo =first
dump Game/MessagePop
wait 60.5
echo =second
dump Game/MessagePop
echo =store
store
)S");
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    auto failShown = [&](const char* label) {
        const Json pops = second.at(label);
        const Json* fail = e2e::nodeAt(pops, "Fail");
        return fail && fail->value("active", false) ? e2e::textOf(e2e::nodeAt(*fail, "Label"))
                                                    : std::string();
    };
    EXPECT_EQ(failShown("first"), e2e::wording("JOGO_NAO_GRAVADO", "en"));
    EXPECT_EQ(failShown("second"), "") << "said once, not at every minute";
    // Tried every minute, said once in the log; the earlier save is whole.
    EXPECT_EQ(second.errorLines().size(), 1u) << second.errors;
    // The count of saves is the device's own, raised by every save.
    auto game = [](Json store) {
        store.erase("saveCount");
        return store;
    };
    EXPECT_EQ(game(second.at("store")), game(first.at("saved")));
}
