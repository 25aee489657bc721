// Damage is not "no save": the real game finds an emptied or broken save file, a log that
// lost saves, and a broken list of saved games, and plays on with the newest game it still
// has, saying so, instead of starting a new one or silently keeping no more saves.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "e2e/GameRun.h"
#include "platform/PreferenceStore.h"
#include "platform/SaveHistory.h"

namespace fs = std::filesystem;
using e2e::Json;

namespace {

const std::string kShowStore = "frames 2\necho =store\nstore\nquit\n";

std::string buyAVase() {
    return support::kBuyAVase;
}

// What makes a household this one: its house, its members, its items by id.
std::string household(const std::string& user) {
    Json vo = Json::parse(user, nullptr, false);
    if (!vo.is_object()) return "not a player record: " + user;
    std::string out = vo.value("houseName", std::string()) + " /";
    for (const Json& c : vo["characters"]) out += " " + c.value("nome", std::string());
    out += " /";
    for (const Json& i : vo["houseItems"]) out += " " + std::to_string(i.value("id", -1));
    return out;
}

std::string storedUser(const fs::path& dir) {
    luma::PreferenceStore store((dir / "lumavila.db").string());
    return store.getString("user").value_or("");
}

size_t filesNamed(const fs::path& dir, const std::string& prefix) {
    size_t n = 0;
    for (const auto& f : fs::directory_iterator(dir)) {
        const std::string name = f.path().filename().string();
        // Its log goes beside it.
        if (name.rfind(prefix, 0) == 0 && name.find("-wal") == std::string::npos) ++n;
    }
    return n;
}

size_t linesWith(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Bytes no text file holds, over `size` bytes from `offset`.
void scribble(const fs::path& file, std::streamoff offset, size_t size) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    std::mt19937 rng(7);
    for (size_t i = 0; i < size; ++i) f.put(static_cast<char>(i % 64 == 0 ? 0 : rng() | 0x80));
}

}  // namespace

TEST(Damage, AnEmptiedOrBrokenSaveFileIsSetAsideAndTheNewestSavedGameIsPlayed) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"zero bytes", [](const fs::path& db) { fs::resize_file(db, 0); }},
        {"a damaged first page", [](const fs::path& db) { scribble(db, 0, 4096); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir =
            support::freshDir(std::string("damage-store-") + (c.name[0] == 'z' ? "empty" : "page"));
        auto played = e2e::runGame(dir, std::string(e2e::kNewGame) + buyAVase() + "quit\n");
        ASSERT_EQ(played.exitCode, 0) << played.errors;
        const std::string user = storedUser(dir);
        ASSERT_NE(user.find("Casa da Ana"), std::string::npos);
        fs::remove(dir / "lumavila.db-wal");
        fs::remove(dir / "lumavila.db-shm");
        c.damage(dir / "lumavila.db");

        auto next = e2e::runGame(dir, kShowStore);
        EXPECT_EQ(next.exitCode, 0) << next.errors;
        const Json store = next.at("store");
        EXPECT_EQ(household(store.value("user", std::string())), household(user))
            << "the household of the newest saved game";
        EXPECT_EQ(filesNamed(dir, "lumavila.db.damaged-"), 1u) << "the damaged file, set aside";
        EXPECT_NE(next.errors.find("damaged"), std::string::npos) << next.errors;
        EXPECT_EQ(household(storedUser(dir)), household(user)) << "and it is the save from now on";
    }
}

TEST(Damage, SavedGamesNewerThanTheSaveFileAreLoadedAndSaid) {
    const fs::path dir = support::freshDir("damage-rolled-back");
    auto first = e2e::runGame(dir, std::string(e2e::kNewGame) + "quit\n");
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    // The file as it was then: what a store whose log was lost holds.
    fs::copy_file(dir / "lumavila.db", dir / "older.db");
    auto second = e2e::runGame(dir, "frames 2\n" + buyAVase() + "quit\n");
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    const std::string newer = storedUser(dir);
    ASSERT_NE(newer, "");
    fs::copy_file(dir / "older.db", dir / "lumavila.db", fs::copy_options::overwrite_existing);
    fs::remove(dir / "lumavila.db-wal");
    fs::remove(dir / "lumavila.db-shm");
    ASSERT_NE(household(storedUser(dir)), household(newer)) << "the older file has no vase";

    auto third = e2e::runGame(dir, kShowStore);
    EXPECT_EQ(third.exitCode, 0) << third.errors;
    EXPECT_EQ(household(third.at("store").value("user", std::string())), household(newer));
    EXPECT_NE(third.errors.find("its log was lost"), std::string::npos) << third.errors;

    // Told once: the next start finds the store and the list agreeing.
    auto fourth = e2e::runGame(dir, kShowStore);
    EXPECT_EQ(household(fourth.at("store").value("user", std::string())), household(newer));
    EXPECT_EQ(fourth.errors.find("its log was lost"), std::string::npos) << fourth.errors;

    // A player who deleted the save meant it: a new game, whatever the list holds.
    for (const char* f : {"lumavila.db", "lumavila.db-wal", "lumavila.db-shm"}) fs::remove(dir / f);
    auto fresh = e2e::runGame(dir, kShowStore);
    EXPECT_EQ(fresh.exitCode, 0) << fresh.errors;
    EXPECT_FALSE(fresh.at("store").contains("user")) << "a deleted save came back";
}

TEST(Damage, ABrokenListOfSavedGamesIsSetAsideAndKeepsSavesAgain) {
    struct Case {
        const char* name;
        std::streamoff offset;
    };
    // Its header, and a page of its entries.
    for (const Case& c : {Case{"first page", 0}, Case{"an entry's page", 4096}}) {
        SCOPED_TRACE(c.name);
        const fs::path dir =
            support::freshDir(std::string("damage-history-") + (c.offset ? "entry" : "head"));
        auto played = e2e::runGame(dir, std::string(e2e::kNewGame) + buyAVase() + "quit\n");
        ASSERT_EQ(played.exitCode, 0) << played.errors;
        const fs::path history = dir / "lumavila-history.db";
        ASSERT_GT(fs::file_size(history), static_cast<uintmax_t>(c.offset + 4096));
        fs::remove(dir / "lumavila-history.db-wal");
        fs::remove(dir / "lumavila-history.db-shm");
        scribble(history, c.offset, 4096);

        auto next = e2e::runGame(dir, "frames 2\n" + buyAVase() + buyAVase() + "quit\n");
        EXPECT_EQ(next.exitCode, 0) << next.errors;
        EXPECT_EQ(linesWith(next.errors, "it was moved to"), 1u) << next.errors;
        EXPECT_EQ(filesNamed(dir, "lumavila-history.db.damaged-"), 1u);
        // The saves of this run are in the list again, the last one first.
        luma::SaveHistory again(history.string());
        auto list = again.list();
        ASSERT_GE(list.size(), 2u);
        EXPECT_TRUE(again.setAside().empty()) << "whole again";
        EXPECT_NE(again.saveText(list.front().id)->find("Casa da Ana"), std::string::npos);
    }
}
