// `--import-save` and `--export-save` killed at random moments of their work, run after
// run: the store afterwards holds the old save whole or the imported one whole, and the
// game reads it; an export's file is the earlier one whole or the new one whole, never a
// part of either under its name. The moments are spread over one unkilled run's length,
// measured in the same test, so that most kills land inside the work on any machine; the
// checks hold wherever a kill lands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/PreferenceStore.h"
#include "platform/RecordJson.h"
#include "platform/Registry.h"
#include "proof/Household.h"
#include "support/FreshDir.h"
#include "support/Game.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using luma::Json;
using luma::PreferenceStore;
using Records = std::vector<PreferenceStore::Entry>;

namespace {

// Starts the binary with these options on the data folder; killed after `killAfter`
// unless it ends first. Its exit status, and whether the kill came before its end.
struct Ended {
    int status = 0;
    bool killed = false;
};
Ended runKilled(const fs::path& dir, const std::vector<std::string>& options,
                std::optional<std::chrono::microseconds> killAfter) {
    std::vector<std::string> args = {"--data-dir", dir.string()};
    args.insert(args.end(), options.begin(), options.end());
    support::Process game(support::gameWith(args));
    Ended e;
    if (killAfter) {
        std::this_thread::sleep_for(*killAfter);
        e.killed = game.killIfRunning();
    }
    e.status = game.wait();
    if (e.killed && !WIFSIGNALED(e.status)) e.killed = false;  // it ended just before
    return e;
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

std::string text(const Records& records) {
    std::ostringstream s;
    for (const auto& e : records) s << e.key << '=' << e.isInt << ':' << e.intValue << ':' << e.text << '\n';
    return s.str();
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Records saveOf(int characters, int items, double money, const std::vector<std::string>& jobs) {
    Records r;
    for (size_t i = 0; i < jobs.size(); ++i) r.push_back({"JOB-" + std::to_string(i + 1), false, 0, jobs[i]});
    r.push_back({"user", false, 0,
                 luma::RecordJson::write(proof::household(characters, items, /*backYard=*/true, money))});
    return r;
}

void store(const fs::path& db, const Records& records) {
    PreferenceStore s(db.string());
    s.transaction([&] {
        for (const auto& e : s.all()) s.deleteKey(e.key);
        for (const auto& e : records) s.setString(e.key, e.text);
    });
}

std::chrono::microseconds medianOf(std::vector<std::chrono::microseconds> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// The game's own start on the folder: the money it restored.
double restoredMoney(const fs::path& dir) {
    support::Process game(support::headlessGame(dir, "frames 1\necho =user\ndump Game/User\nquit\n"));
    EXPECT_TRUE(game.waitForLine("=user")) << game.errors();
    EXPECT_EQ(game.wait(), 0) << game.errors();
    const auto& lines = game.lines();
    auto at = std::find(lines.begin(), lines.end(), "=user");
    if (at == lines.end() || at + 1 == lines.end()) return -1;
    Json user = Json::parse(*(at + 1), nullptr, false);
    return user.is_object() ? user["components"][0].value("money", -1.0) : -1;
}

const int kRuns = 30;

}  // namespace

TEST(KillTransfer, AKilledImportLeavesTheOldSaveWholeOrTheNewOneWhole) {
    const fs::path dir = support::freshDir("kill-import");
    const fs::path db = dir / "lumavila.db";
    const Records before = saveOf(2, 12, 111, {R"({"jobEXP":1,"jobLvl":1})"});
    // Large enough that reading, checking and writing it takes a while.
    const Records imported =
        saveOf(4, 4000, 222, {R"({"jobEXP":7,"jobLvl":3})", R"({"jobEXP":2,"jobLvl":2})"});
    const fs::path file = dir.string() + "-import.json";
    {
        const fs::path source = support::freshDir("kill-import-source");
        store(source / "lumavila.db", imported);
        ASSERT_EQ(runKilled(source, {"--export-save", file.string()}, std::nullopt).status, 0);
        fs::remove_all(source);
    }

    // One import's length, unkilled, on this machine now.
    std::vector<std::chrono::microseconds> lengths;
    for (int i = 0; i < 3; ++i) {
        store(db, before);
        auto start = Clock::now();
        ASSERT_EQ(runKilled(dir, {"--import-save", file.string()}, std::nullopt).status, 0);
        lengths.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
        ASSERT_EQ(text(PreferenceStore(db.string()).all()), text(imported));
    }
    const auto length = medianOf(lengths);

    std::mt19937 rng(20261224);
    int old = 0, whole = 0, killed = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        store(db, before);
        auto at = std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, length.count() * 6 / 5)(rng));
        Ended e = runKilled(dir, {"--import-save", file.string()}, at);
        if (e.killed) ++killed;
        ASSERT_TRUE(e.killed || (WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0)) << e.status;
        ASSERT_EQ(integrity(db), "ok");
        const std::string now = text(PreferenceStore(db.string()).all());
        if (now == text(before)) {
            ++old;
        } else {
            ASSERT_EQ(now, text(imported)) << "neither the old save nor the imported one";
            ++whole;
        }
        // A kill between keeping the old save in the history and the store's commit
        // leaves one entry more there: the history must still open.
        EXPECT_EQ(integrity(dir / "lumavila-history.db"), "ok");
    }
    std::cout << kRuns << " imports (" << length.count() << " us each unkilled): " << killed << " killed, "
              << old << " left the old save, " << whole << " the imported one\n";
    // And the game comes back with what the store holds.
    const bool holdsImported = text(PreferenceStore(db.string()).all()) == text(imported);
    EXPECT_EQ(restoredMoney(dir), holdsImported ? 222 : 111);
    fs::remove_all(dir);
    fs::remove(file);
}

TEST(KillTransfer, AKilledExportNeverLeavesAPartOfAFileUnderItsName) {
    const fs::path dir = support::freshDir("kill-export");
    const fs::path file = dir.string() + "-export.json";
    const Records earlier = saveOf(1, 3, 111, {R"({"jobEXP":1,"jobLvl":1})"});
    const Records current = saveOf(4, 4000, 222, {R"({"jobEXP":7,"jobLvl":3})"});
    store(dir / "lumavila.db", earlier);
    ASSERT_EQ(runKilled(dir, {"--export-save", file.string()}, std::nullopt).status, 0);
    const std::string earlierFile = readFile(file);
    store(dir / "lumavila.db", current);

    std::vector<std::chrono::microseconds> lengths;
    std::string currentRecords;
    for (int i = 0; i < 3; ++i) {
        fs::path f = dir.string() + "-length.json";
        auto start = Clock::now();
        ASSERT_EQ(runKilled(dir, {"--export-save", f.string()}, std::nullopt).status, 0);
        lengths.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
        currentRecords = Json::parse(readFile(f))["records"].dump();
        fs::remove(f);
    }
    const auto length = medianOf(lengths);

    std::mt19937 rng(20261225);
    int old = 0, whole = 0, killed = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << earlierFile; }
        auto at = std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, length.count() * 6 / 5)(rng));
        Ended e = runKilled(dir, {"--export-save", file.string()}, at);
        if (e.killed) ++killed;
        ASSERT_TRUE(e.killed || (WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0)) << e.status;
        const std::string now = readFile(file);
        if (now == earlierFile) {
            ++old;
        } else {
            Json j = Json::parse(now, nullptr, false);
            ASSERT_FALSE(j.is_discarded()) << "a part of a file, " << now.size() << " bytes";
            ASSERT_EQ(j["records"].dump(), currentRecords);
            ++whole;
        }
    }
    std::cout << kRuns << " exports (" << length.count() << " us each unkilled): " << killed << " killed, "
              << old << " left the earlier file, " << whole << " the new one\n";
    // A part written beside by a killed export does not stop the next one.
    ASSERT_EQ(runKilled(dir, {"--export-save", file.string()}, std::nullopt).status, 0);
    EXPECT_EQ(Json::parse(readFile(file))["records"].dump(), currentRecords);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    fs::remove_all(dir);
    fs::remove(file);
}
