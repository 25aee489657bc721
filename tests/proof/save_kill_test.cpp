// The game killed at random moments while it saves over and over: every next run must
// open the store cleanly and come back with the last save that had returned (or the one
// that was being written when the kill came), never an older one and never a broken one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

#include "game/UserVO.h"
#include "platform/PreferenceStore.h"
#include "platform/RecordJson.h"
#include "proof/GameProcess.h"
#include "proof/Household.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string integrity(const fs::path& db) {
    sqlite3* h = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return result;
}

// The money the "User" node reports in a dump line, if this line is one.
std::optional<double> dumpedMoney(const std::string& line) {
    luma::Json j = luma::Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("name", "") != "User") return std::nullopt;
    for (const auto& c : j["components"])
        if (c.is_object() && c.contains("money") && c["money"].is_number()) return c["money"].get<double>();
    return std::nullopt;
}

}  // namespace

TEST(SaveKill, EveryKillKeepsTheLastCompletedSave) {
    auto saver = proof::nodeWithComponent("GameController");
    ASSERT_TRUE(saver) << "no node of the main scene carries the GameController";

    const fs::path data = proof::freshDir("save-kill");
    const fs::path db = data / "lumavila.db";
    const double start = 1e9;
    // A game in progress: a house with two characters and a dozen items, and money that
    // each save below lowers by one. No frame runs between saves, so nothing else changes it.
    UserVO initial = proof::household(2, 12, /*backYard=*/false, start);
    {
        luma::PreferenceStore store(db.string());
        store.setString(UserVO::KEY, luma::RecordJson::write(initial));
    }

    const int kills = envInt("LUMA_SAVE_KILLS", 200);
    const int savesPerRun = 4000;  // more than any run gets through before its kill
    std::mt19937 rng(static_cast<unsigned>(envInt("LUMA_SAVE_KILL_SEED", 20261223)));
    std::ostringstream script;
    script << "frames 1\ndump User\necho restored\n";
    for (int i = 1; i <= savesPerRun; ++i)
        script << "call User User.removeMoney 1\ncall " << *saver << " GameController.saveGame\necho saved "
               << i << "\n";
    script << "quit\n";

    double acked = start;  // the money of the last save known to have returned
    int restoredRuns = 0, killsDuringSaves = 0;
    long totalSaves = 0;
    // Kill moments spread from the first instants of the start-up to well into the saves;
    // the window follows how long a start-up takes here.
    std::chrono::milliseconds window{400};
    for (int k = 0; k < kills; ++k) {
        proof::GameProcess game(data, script.str());
        auto begun = Clock::now();
        std::uniform_int_distribution<long> when(0, window.count());
        auto killAt = begun + std::chrono::milliseconds(when(rng));
        bool open = game.readUntil(killAt);
        game.kill();
        int status = game.wait();
        while (open && game.readUntil(Clock::now() + std::chrono::seconds(5))) {
        }
        if (!open) FAIL() << "the game ended before it was killed:\n" << game.errors();
        ASSERT_TRUE(WIFSIGNALED(status)) << game.errors();

        // What this run restored must be what the previous kill left behind.
        int lastSaved = 0;
        bool restored = false;
        for (const std::string& line : game.lines()) {
            if (auto m = dumpedMoney(line)) {
                ASSERT_EQ(*m, acked) << "run " << k << " restored an older or a different save";
                restored = true;
            } else if (line.rfind("saved ", 0) == 0) {
                lastSaved = std::stoi(line.substr(6));
            }
        }
        if (restored) ++restoredRuns;
        if (lastSaved > 0) ++killsDuringSaves;
        totalSaves += lastSaved;
        // A slow machine: widen the window once no early run got as far as the restore.
        if (k == 9 && restoredRuns == 0) window *= 4;

        // The run opened the store and restored without a word of complaint.
        ASSERT_EQ(game.errors().find("[error]"), std::string::npos) << "run " << k << ":\n" << game.errors();
        ASSERT_EQ(integrity(db), "ok") << "after kill " << k;
        luma::PreferenceStore store(db.string());
        auto text = store.getString(UserVO::KEY);
        ASSERT_TRUE(text) << "the player record is gone after kill " << k;
        auto vo = luma::RecordJson::read<UserVO>(*text);
        ASSERT_TRUE(vo) << "the player record is broken after kill " << k << ": " << *text;
        EXPECT_FALSE(store.hasKey(std::string(UserVO::KEY) + ".unreadable"));
        // Everything but the money is as it was first stored.
        EXPECT_EQ(vo->housePrefabName, initial.housePrefabName);
        EXPECT_EQ(vo->level, initial.level);
        ASSERT_EQ(vo->characters.size(), initial.characters.size());
        ASSERT_EQ(vo->houseItems.size(), initial.houseItems.size());
        for (size_t i = 0; i < vo->houseItems.size(); ++i) {
            EXPECT_EQ(vo->houseItems[i].id, initial.houseItems[i].id);
            EXPECT_EQ(vo->houseItems[i].comodoName, initial.houseItems[i].comodoName);
            EXPECT_EQ(withoutClone(vo->houseItems[i].prefabName),
                      withoutClone(initial.houseItems[i].prefabName));
        }
        for (size_t i = 0; i < vo->characters.size(); ++i)
            EXPECT_EQ(vo->characters[i].nome, initial.characters[i].nome);
        // The acked save, or at most the one in flight when the kill came.
        const double ackedNow = acked - lastSaved;
        ASSERT_TRUE(vo->money == ackedNow || vo->money == ackedNow - 1)
            << "after kill " << k << " the store holds " << vo->money << ", the last acked save had "
            << ackedNow;
        acked = vo->money;
    }
    std::cout << kills << " kills: " << restoredRuns << " runs restored, " << killsDuringSaves
              << " killed while saving, " << totalSaves << " saves acknowledged\n";
    // The kills must really have fallen during saving, not only during start-ups.
    EXPECT_GE(killsDuringSaves, kills / 4) << "restored runs: " << restoredRuns;
    EXPECT_GE(restoredRuns, kills / 4);
    fs::remove_all(data);
}
