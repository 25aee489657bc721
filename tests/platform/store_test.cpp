#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/PreferenceStore.h"

namespace fs = std::filesystem;
using luma::PreferenceStore;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "luma-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs SQL straight on the file, as another program (or a hand edit) would.
    void rawExec(const fs::path& file, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    fs::path dir;
};

TEST_F(StoreTest, MissingKeysAndKindsReadAsTheFallback) {
    PreferenceStore store("");
    EXPECT_EQ(store.getInt("nothing"), 0);
    EXPECT_EQ(store.getInt("nothing", 7), 7);
    EXPECT_EQ(store.getString("nothing"), std::nullopt);
    EXPECT_FALSE(store.hasKey("nothing"));

    store.setString("text", "12");
    store.setInt("number", 12);
    EXPECT_EQ(store.getInt("text", -1), -1);  // a text is never read as a number
    EXPECT_EQ(store.getString("number"), std::nullopt);
    EXPECT_TRUE(store.hasKey("text"));

    // Writing the other kind replaces the value and its kind.
    store.setInt("text", 5);
    EXPECT_EQ(store.getInt("text"), 5);
    EXPECT_EQ(store.getString("text"), std::nullopt);
    store.setString("empty", "");
    EXPECT_EQ(store.getString("empty"), std::optional<std::string>(""));

    store.setInt("low", INT_MIN);
    store.setInt("high", INT_MAX);
    EXPECT_EQ(store.getInt("low"), INT_MIN);
    EXPECT_EQ(store.getInt("high"), INT_MAX);

    store.deleteKey("number");
    store.deleteKey("never there");
    EXPECT_FALSE(store.hasKey("number"));
    EXPECT_EQ(store.getInt("number", 3), 3);
}

TEST_F(StoreTest, HostileKeysAndValuesAreStoredVerbatim) {
    PreferenceStore store("");
    const std::string big(2 * 1024 * 1024, 'x');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'; DROP TABLE prefs; --", "Robert'); DELETE FROM prefs; --"},
        {"quote\"and'apostrophe", "\"\\n\\u0000"},
        {"", "an empty key is still a key"},
        {std::string("nul\0inside", 10), std::string("value\0with\0nuls", 15)},
        {"Quarto-1-2", "{\"id\":\"Quarto-1-2\",\"colorRGB\":\"FF8000\",\"spriteName\":\"\"}"},
        {"ção 家 🏠", "Olá, 世界 👋"},
        {"big", big},
        {"%_*?", "LIKE wildcards in a key must not match other keys"},
    };
    for (auto& [k, v] : cases) store.setString(k, v);
    for (auto& [k, v] : cases) {
        SCOPED_TRACE(k.substr(0, 30));
        EXPECT_EQ(store.getString(k), std::optional<std::string>(v));
    }
    EXPECT_EQ(store.all().size(), cases.size());
    EXPECT_FALSE(store.hasKey("%"));
    EXPECT_FALSE(store.hasKey("nul"));  // the NUL is part of the key, not its end
}

TEST_F(StoreTest, SurvivesReopenAndListsEverythingInKeyOrder) {
    fs::path file = dir / "deep" / "er" / "lumavila.db";
    {
        PreferenceStore store(file.string());
        EXPECT_TRUE(fs::exists(file));  // folders and file created on first use
        store.setString("user", "{\"money\":7500}");
        store.setInt("rate", 1);
        store.setInt("JOB-1", 4);
        store.setString("gone", "soon");
        store.deleteKey("gone");
        EXPECT_EQ(store.file(), file.string());
    }
    PreferenceStore again(file.string());
    EXPECT_EQ(again.getString("user"), std::optional<std::string>("{\"money\":7500}"));
    EXPECT_EQ(again.getInt("rate"), 1);
    EXPECT_FALSE(again.hasKey("gone"));

    auto all = again.all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].key, "JOB-1");
    EXPECT_TRUE(all[0].isInt);
    EXPECT_EQ(all[0].intValue, 4);
    EXPECT_EQ(all[1].key, "rate");
    EXPECT_EQ(all[2].key, "user");
    EXPECT_FALSE(all[2].isInt);
    EXPECT_EQ(all[2].text, "{\"money\":7500}");
}

TEST_F(StoreTest, EveryWriteIsCommittedBeforeTheCallReturns) {
    fs::path file = dir / "killed.db";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No destructor, no close, no exit handlers: the process just stops.
        PreferenceStore store(file.string());
        for (int i = 0; i < 50; ++i) store.setInt("k" + std::to_string(i), i);
        store.setString("user", "last save");
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    PreferenceStore store(file.string());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(store.getInt("k" + std::to_string(i), -1), i);
    EXPECT_EQ(store.getString("user"), std::optional<std::string>("last save"));

    // The journal mode is a property of the file: check what was chosen for durability.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(StoreTest, TwoStoresOnOneFileSeeEachOthersWrites) {
    fs::path file = dir / "shared.db";
    PreferenceStore a(file.string());
    PreferenceStore b(file.string());
    a.setInt("x", 1);
    EXPECT_EQ(b.getInt("x"), 1);
    b.setString("x", "two");
    EXPECT_EQ(a.getString("x"), std::optional<std::string>("two"));
}

TEST_F(StoreTest, ForeignValuesInTheFileDoNotWrapOrLeak) {
    fs::path file = dir / "edited.db";
    { PreferenceStore store(file.string()); }
    rawExec(file,
            "INSERT INTO prefs VALUES ('huge', 4294967297), ('real', 1.5), ('blob', x'00ff'), "
            "('null', NULL)");
    PreferenceStore store(file.string());
    EXPECT_EQ(store.getInt("huge", -1), -1);
    EXPECT_EQ(store.getInt("real", -1), -1);
    EXPECT_EQ(store.getString("blob"), std::nullopt);
    EXPECT_EQ(store.getString("null"), std::nullopt);
    ASSERT_EQ(store.all().size(), 1u);  // only the int; the rest is not an int or a text
    EXPECT_EQ(store.all()[0].key, "huge");
}

TEST_F(StoreTest, UnusableFilesThrowClearErrorsAndAreLeftAlone) {
    fs::path notDb = dir / "notes.txt";
    const std::string content = "These are my notes, not a database. " + std::string(600, 'n');
    std::ofstream(notDb) << content;
    try {
        PreferenceStore store(notDb.string());
        FAIL() << "opened a text file as the store";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(notDb.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    std::ifstream in(notDb);
    std::stringstream back;
    back << in.rdbuf();
    EXPECT_EQ(back.str(), content);

    // Another program's database that happens to have a table of the same name.
    fs::path other = dir / "other.db";
    rawExec(other, "CREATE TABLE prefs (id INTEGER, payload BLOB)");
    EXPECT_THROW(PreferenceStore(other.string()), std::runtime_error);

    // A folder that cannot be made because a file is in the way; a folder as the file.
    std::ofstream(dir / "blocker") << "x";
    EXPECT_THROW(PreferenceStore((dir / "blocker" / "sub" / "a.db").string()), std::runtime_error);
    EXPECT_THROW(PreferenceStore(dir.string()), std::runtime_error);
}

TEST_F(StoreTest, AFailedWriteThrowsInsteadOfPassingForASave) {
    fs::path file = dir / "locked.db";
    PreferenceStore store(file.string());
    store.setInt("before", 1);
    int commits = 0;
    store.setAfterCommit([&] { ++commits; });

    // Another connection holds the write lock; after the busy timeout the write must fail loudly.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(store.setInt("during", 2), std::runtime_error);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(store.hasKey("during"));
    EXPECT_EQ(commits, 0) << "a failed write was reported as committed";
    store.setInt("after", 3);
    EXPECT_EQ(store.getInt("after"), 3);
    EXPECT_EQ(commits, 1);
}

TEST_F(StoreTest, TheAfterCommitHookSeesEachWriteAlreadyInTheFile) {
    fs::path file = dir / "hooked.db";
    PreferenceStore store(file.string());
    PreferenceStore reader(file.string());
    std::vector<std::string> seen;  // what another connection reads when the hook runs
    store.setAfterCommit([&] {
        seen.push_back(reader.getString("user").value_or("-") + "/" + std::to_string(reader.getInt("n", -1)));
    });
    store.setString("user", "a");
    store.setInt("n", 2);
    (void)store.getString("user");  // reads commit nothing
    (void)store.hasKey("n");
    store.deleteKey("user");
    EXPECT_EQ(seen, (std::vector<std::string>{"a/-1", "a/2", "-/2"}));
}

}  // namespace
