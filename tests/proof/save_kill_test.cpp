// The game killed while it saves over and over, each time after a counted number of saves
// it has acknowledged: every next run must open the store cleanly and come back with the
// last acknowledged save (or the one being written when the kill came), never an older one
// and never a broken one, and the player and job records must come from the same save.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

#include "game/UserVO.h"
#include "jobs/JobVO.h"
#include "platform/PreferenceStore.h"
#include "platform/RecordJson.h"
#include "proof/Household.h"
#include "support/FreshDir.h"
#include "support/Game.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using luma::PreferenceStore;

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

// The stored state: the player's money and the first job's experience counted in whole
// (level by level), or the job's start (level 1, nothing) when it has no record yet.
struct Saved {
    double money = 0;
    long jobTotal = 0;
};
constexpr long kJobStart = 100;  // level 1, 0 experience: 100 per level

Saved readSaved(PreferenceStore& store, const UserVO& initial, int k) {
    Saved out;
    auto text = store.getString(UserVO::KEY);
    if (!text) {
        ADD_FAILURE() << "the player record is gone after kill " << k;
        return out;
    }
    auto vo = luma::RecordJson::read<UserVO>(*text);
    if (!vo) {
        ADD_FAILURE() << "the player record is broken after kill " << k << ": " << *text;
        return out;
    }
    // Everything but the money is as it was first stored.
    EXPECT_EQ(vo->housePrefabName, initial.housePrefabName);
    EXPECT_EQ(vo->level, initial.level);
    EXPECT_EQ(vo->characters.size(), initial.characters.size());
    EXPECT_EQ(vo->houseItems.size(), initial.houseItems.size());
    for (size_t i = 0; i < std::min(vo->houseItems.size(), initial.houseItems.size()); ++i) {
        EXPECT_EQ(vo->houseItems[i].id, initial.houseItems[i].id);
        EXPECT_EQ(vo->houseItems[i].comodoName, initial.houseItems[i].comodoName);
        EXPECT_EQ(withoutClone(vo->houseItems[i].prefabName), withoutClone(initial.houseItems[i].prefabName));
    }
    for (size_t i = 0; i < std::min(vo->characters.size(), initial.characters.size()); ++i)
        EXPECT_EQ(vo->characters[i].nome, initial.characters[i].nome);
    out.money = vo->money;
    out.jobTotal = kJobStart;
    if (auto job = store.getString(JobVO::key(1))) {
        auto j = luma::RecordJson::read<JobVO>(*job);
        EXPECT_TRUE(j) << "the job record is broken after kill " << k << ": " << *job;
        if (j) out.jobTotal = static_cast<long>(j->jobLvl) * 100 + j->jobEXP;
    }
    return out;
}

}  // namespace

namespace {

// Finds the node in scene data, following includes of the main scene's fragments.
std::optional<std::string> search(const luma::Json& j, const std::string& cls, int depth) {
    if (depth > 20) return std::nullopt;
    if (j.is_object()) {
        if (j.contains("$include") && j["$include"].is_string()) {
            std::ifstream in(fs::path(LUMA_SOURCE_ASSETS) / j["$include"].get<std::string>());
            luma::Json inc = luma::Json::parse(in, nullptr, false);
            return inc.is_discarded() ? std::nullopt : search(inc, cls, depth + 1);
        }
        if (j.contains("components") && j["components"].is_array())
            for (const auto& c : j["components"])
                if (c.is_object() && c.value("class", "") == cls && j.contains("name"))
                    return j["name"].get<std::string>();
        if (j.contains("children") && j["children"].is_array())
            for (const auto& c : j["children"])
                if (auto found = search(c, cls, depth + 1)) return found;
    }
    return std::nullopt;
}

}  // namespace

// The first node of the main scene (and its fragments) carrying a component of that class.
std::optional<std::string> nodeWithComponent(const std::string& cls) {
    std::ifstream in(fs::path(LUMA_SOURCE_ASSETS) / "Scenes" / "Main.json");
    luma::Json j = luma::Json::parse(in, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return search(j, cls, 0);
}

TEST(SaveKill, EveryKillKeepsTheLastAcknowledgedSave) {
    auto saver = nodeWithComponent("GameController");
    ASSERT_TRUE(saver) << "no node of the main scene carries the GameController";

    const fs::path data = support::freshDir("save-kill");
    const fs::path db = data / "lumavila.db";
    const double start = 1e9;
    // A game in progress: a house with two characters and a dozen items. Each save below
    // lowers the money by one and adds one to the first job's experience, with no frame
    // in between, so nothing else changes either: both count the saves.
    UserVO initial = proof::household(2, 12, /*backYard=*/false, start);
    {
        PreferenceStore store(db.string());
        store.setString(UserVO::KEY, luma::RecordJson::write(initial));
    }

    const int kills = envInt("LUMA_SAVE_KILLS", 60);
    std::mt19937 rng(static_cast<unsigned>(envInt("LUMA_SAVE_KILL_SEED", 20261224)));
    auto scriptOf = [&](int saves) {
        std::ostringstream script;
        script << "frames 1\ndump User\necho restored\n";
        for (int i = 1; i <= saves; ++i)
            script << "call User User.removeMoney 1\ncall Musico JobController.addExp 1\ncall " << *saver
                   << " GameController.saveGame\necho saved " << i << "\n";
        return script.str();
    };

    Saved held{start, kJobStart};  // what the store holds before each run
    long totalSaves = 0;
    int killedInStartUp = 0, killedWhileBusy = 0;
    for (int k = 0; k < kills; ++k) {
        // Every tenth run is killed at once, in its start-up; the others once save
        // `target` is acknowledged. The game is given only up to `ahead` saves more and
        // then waits for input, so the kill falls among those on any machine, however
        // busy: the count, not the clock, says where.
        const int target = k % 10 == 5 ? 0 : std::uniform_int_distribution<int>(1, 40)(rng);
        const int ahead = std::uniform_int_distribution<int>(0, 30)(rng);
        support::Process game(support::headlessGame(data, scriptOf(target + ahead), {}).keepingInputOpen());
        if (target > 0) {
            ASSERT_TRUE(game.waitForLine("saved " + std::to_string(target)))
                << "run " << k << " never acknowledged save " << target << ":\n"
                << game.errors();
        }
        game.kill();
        game.waitForEnd();
        const int status = game.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << k << " ended before its kill:\n" << game.errors();

        int lastSaved = 0;
        bool restored = false;
        for (const std::string& line : game.lines()) {
            if (auto m = dumpedMoney(line)) {
                ASSERT_EQ(*m, held.money) << "run " << k << " restored an older or a different save";
                restored = true;
            } else if (line.rfind("saved ", 0) == 0) {
                lastSaved = std::stoi(line.substr(6));
            }
        }
        if (target == 0) ++killedInStartUp;
        if (target > 0 && lastSaved < target + ahead) ++killedWhileBusy;
        ASSERT_TRUE(target == 0 || restored);
        ASSERT_GE(lastSaved, target);
        ASSERT_LE(lastSaved, target + ahead);
        totalSaves += lastSaved;

        // The run opened the store and restored without a word of complaint.
        ASSERT_EQ(game.errors().find("[error]"), std::string::npos) << "run " << k << ":\n" << game.errors();
        ASSERT_EQ(integrity(db), "ok") << "after kill " << k;
        PreferenceStore store(db.string());
        EXPECT_FALSE(store.hasKey(std::string(UserVO::KEY) + ".unreadable"));
        const Saved now = readSaved(store, initial, k);
        ASSERT_FALSE(HasFailure());
        // The acknowledged save, or at most the one in flight when the kill came.
        const long saves = std::lround(held.money - now.money);
        ASSERT_TRUE(saves == lastSaved || saves == lastSaved + 1)
            << "after kill " << k << " the store holds " << saves << " saves of this run, " << lastSaved
            << " were acknowledged";
        // And the job record from that same save.
        ASSERT_EQ(now.jobTotal - held.jobTotal, saves)
            << "the player and job records differ after kill " << k;
        held = now;
    }
    std::cout << kills << " kills: " << killedInStartUp << " in the start-up, " << killedWhileBusy
              << " before the saves given were done; " << totalSaves << " saves acknowledged\n";
    fs::remove_all(data);
}
