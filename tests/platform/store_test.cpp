/*
 * Checks PreferenceStore, a key-value store of ints and texts kept in an SQLite file, from the
 * outside. Tests write through one store and then look at the result through something that shares
 * no memory with it: a second store, a raw SQLite connection, the bytes of the file, or the parent
 * of a child process that was killed mid-save. StoreTest gives a test its own directory, and
 * StoreFileTest adds helpers that read files without going through the class. Scope matters
 * throughout: a block around a store closes it, and with it its log, before the next step opens or
 * copies the file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "platform/PreferenceStore.h"
#include "support/FreshDir.h"

namespace fs = std::filesystem;
using luma::PreferenceStore;

namespace {

// The stores are locals of the test bodies, so they are closed before TearDown removes the
// directory. The forked children end by SIGKILL and never reach TearDown, which leaves the
// directory to the parent.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { dir = support::freshDir("store"); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs SQL straight on the file, as another program (or a hand edit) would.
    void rawExec(const fs::path& file, const std::string& sql) {
        sqlite3* db = nullptr;
        // An ASSERT here returns from this helper only; the calling test carries on and is marked
        // as failed.
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        // sqlite3_exec sets err only when it fails, and the message has to be released by SQLite's
        // own allocator. sqlite3_free does nothing on null.
        sqlite3_free(err);
        sqlite3_close(db);
    }

    fs::path dir;
};

// A key holds one value together with its kind. Asking for the other kind behaves as if the key
// were missing: getInt gives the fallback and getString gives nullopt, without any conversion,
// even for a text such as "12".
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
    // An empty text is a stored value, so it comes back as an optional holding "", which differs
    // from the nullopt of a missing key.
    store.setString("empty", "");
    EXPECT_EQ(store.getString("empty"), std::optional<std::string>(""));

    // Both ends of int must survive the trip, so a range check on reading has to include the
    // limits themselves.
    store.setInt("low", INT_MIN);
    store.setInt("high", INT_MAX);
    EXPECT_EQ(store.getInt("low"), INT_MIN);
    EXPECT_EQ(store.getInt("high"), INT_MAX);

    // Deleting a key that is not there is no error and leaves the other keys alone.
    store.deleteKey("number");
    store.deleteKey("never there");
    EXPECT_FALSE(store.hasKey("number"));
    EXPECT_EQ(store.getInt("number", 3), 3);
}

TEST_F(StoreTest, HostileKeysAndValuesAreStoredVerbatim) {
    PreferenceStore store("");
    const std::string big(2 * 1024 * 1024, 'x');
    // The two strings with NULs inside are built with a length, because construction from the bare
    // literal would stop at the first NUL. The lengths are 3 + 1 + 6 = 10 bytes and 5 + 1 + 4 + 1
    // + 4 = 15 bytes.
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
    // All pairs are written before any is read, so a key that was cut short or treated as a
    // pattern could overwrite or match another one, which the reads and the count below would
    // show.
    for (auto& [k, v] : cases) store.setString(k, v);
    for (auto& [k, v] : cases) {
        SCOPED_TRACE(k.substr(0, 30));
        EXPECT_EQ(store.getString(k), std::optional<std::string>(v));
    }
    EXPECT_EQ(store.all().size(), cases.size());
    // Looked up with LIKE, a lone % would match any stored key; compared for equality it matches
    // none.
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

    // Keys were written as user, rate, JOB-1 and are listed as JOB-1, rate, user. The order is by
    // character code, where capitals come before small letters.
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
    // No store is open at the fork. An SQLite connection must not be carried into a child process,
    // so the child opens its own and the parent opens one only after the child is dead.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No destructor, no close, no exit handlers: the process just stops.
        PreferenceStore store(file.string());
        // Outside a batch each call is a commit of its own, so the child makes 51 commits, and
        // none may still be pending when the signal arrives.
        for (int i = 0; i < 50; ++i) store.setInt("k" + std::to_string(i), i);
        store.setString("user", "last save");
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes sure the child really died by the signal. An exit with a status would mean that it
    // never reached the kill or outlived it, and the reads below would prove nothing.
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
    // The text belongs to the statement, so it is compared before sqlite3_finalize releases it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A save writes several records; a process killed anywhere inside the batch must leave
// every one of them from the same moment.
TEST_F(StoreTest, ABatchKilledBeforeItsCommitLeavesEveryRecordOld) {
    // The expected value also names the file, so the two cases work on old.db and new.db and
    // cannot see each other's records.
    struct Case {
        const char* name;
        bool commit;
        const char* expected;
    };
    for (const Case& c :
         {Case{"killed before the commit", false, "old"}, Case{"killed after it", true, "new"}}) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / (std::string(c.expected) + ".db");
        {
            PreferenceStore store(file.string());
            for (const char* key : {"user", "JOB-0", "JOB-1", "JOB-2"}) store.setString(key, "old");
        }
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PreferenceStore store(file.string());
            // SIGKILL runs no destructor, so the batch gets no chance to roll back by itself. In
            // the uncommitted case the old values must come from what SQLite finds in the file at
            // the next opening.
            PreferenceStore::Batch batch(store);
            for (const char* key : {"user", "JOB-0", "JOB-1", "JOB-2"}) store.setString(key, "new");
            // The other four keys are overwritten; this one is inserted. It shows that an
            // unfinished batch leaves no new rows behind either.
            store.setString("added", "new");
            if (c.commit) batch.commit();
            raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        PreferenceStore store(file.string());
        for (const char* key : {"user", "JOB-0", "JOB-1", "JOB-2"})
            EXPECT_EQ(store.getString(key), std::optional<std::string>(c.expected)) << key;
        EXPECT_EQ(store.hasKey("added"), c.commit);
    }
}

TEST_F(StoreTest, AFailureInsideABatchRollsBackAllOfIt) {
    fs::path file = dir / "batch.db";
    PreferenceStore store(file.string());
    store.setString("user", "old");

    // transaction() undoes the writes of its callback and then lets the callback's exception
    // through, so the caller learns of the failure. An overwritten key returns to its old value
    // and an inserted one disappears.
    EXPECT_THROW(store.transaction([&] {
        store.setString("user", "new");
        store.setInt("JOB-0", 1);
        throw std::runtime_error("the disk is full");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.getString("user"), std::optional<std::string>("old"));
    EXPECT_FALSE(store.hasKey("JOB-0"));
    // The store must have left the batch, or later single writes would wait for a commit that
    // never comes.
    EXPECT_FALSE(store.inBatch());

    // An inner batch that ends uncommitted, its error swallowed: the outer one must not
    // commit half a save.
    {
        PreferenceStore::Batch outer(store);
        store.setString("user", "half");
        try {
            store.transaction([&] { throw std::runtime_error("a job record failed"); });
        } catch (const std::runtime_error&) {
        }
        // The failed inner transaction has condemned the outer batch: commit() throws although its
        // own write of "half" succeeded, and the old value is back once the batch is gone.
        EXPECT_THROW(outer.commit(), std::runtime_error);
    }
    EXPECT_EQ(store.getString("user"), std::optional<std::string>("old"));

    // The store goes on working, and a batch that commits is seen by another connection.
    PreferenceStore other(file.string());
    store.transaction([&] {
        store.setString("user", "new");
        store.setInt("JOB-0", 2);
        // In WAL mode a reader is not blocked by an open write transaction; it sees the last
        // committed state. The same read gives "new" after transaction() returns.
        EXPECT_EQ(other.getString("user"), std::optional<std::string>("old")) << "seen before the commit";
    });
    EXPECT_EQ(other.getString("user"), std::optional<std::string>("new"));
    EXPECT_EQ(other.getInt("JOB-0"), 2);
}

// Neither store may answer from a remembered value. After b replaces the int with a text, a has to
// notice both the new value and its new kind.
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
    // The value column accepts any SQLite type, so a row can hold what the store itself never
    // writes. The store opened and closed just before has created the table.
    rawExec(file,
            "INSERT INTO prefs VALUES ('huge', 4294967297), ('real', 1.5), ('blob', x'00ff'), "
            "('null', NULL)");
    PreferenceStore store(file.string());
    // 4294967297 is 2^32 + 1. Cut down to 32 bits it would read as 1, so getting the fallback
    // shows that the range is checked before narrowing.
    EXPECT_EQ(store.getInt("huge", -1), -1);
    EXPECT_EQ(store.getInt("real", -1), -1);
    EXPECT_EQ(store.getString("blob"), std::nullopt);
    EXPECT_EQ(store.getString("null"), std::nullopt);
    // Listing goes by the stored type and not by the range: huge counts as an int here although
    // getInt refuses its value.
    ASSERT_EQ(store.all().size(), 1u);  // only the int; the rest is not an int or a text
    EXPECT_EQ(store.all()[0].key, "huge");
}

TEST_F(StoreTest, UnusableFilesThrowClearErrorsAndAreLeftAlone) {
    fs::path notDb = dir / "notes.txt";
    const std::string content = "These are my notes, not a database. " + std::string(600, 'n');
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the store looks at it.
    std::ofstream(notDb) << content;
    try {
        PreferenceStore store(notDb.string());
        FAIL() << "opened a text file as the store";
    } catch (const std::runtime_error& e) {
        // The message has to name the file as well as the reason, so that a user can tell which
        // file is meant.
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
    // This is a valid database, but its prefs table lacks the columns the store uses. It has to be
    // refused on opening and not at the first read or write.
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
    // The hook is set after the first write, so "before" is not counted. Only "during" and "after"
    // can move the counter, and of these only the second may.
    store.setAfterCommit([&] { ++commits; });

    // Another connection holds the write lock; after the busy timeout the write must fail loudly.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without having to change anything. The setInt
    // below then waits out the store's busy timeout before it throws, which is time this test has
    // to spend.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(store.setInt("during", 2), std::runtime_error);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(store.hasKey("during"));
    EXPECT_EQ(commits, 0) << "a failed write was reported as committed";
    // The failure must not leave the store stuck in a half-open transaction: once the lock is
    // gone, the next write succeeds and calls the hook.
    store.setInt("after", 3);
    EXPECT_EQ(store.getInt("after"), 3);
    EXPECT_EQ(commits, 1);
}

TEST_F(StoreTest, TheAfterCommitHookSeesEachWriteAlreadyInTheFile) {
    fs::path file = dir / "hooked.db";
    PreferenceStore store(file.string());
    PreferenceStore reader(file.string());
    std::vector<std::string> seen;  // what another connection reads when the hook runs
    // The reader is a connection of its own, so it can see a write only once it is committed.
    // After "user" is set, n is still missing, giving a/-1; then n is 2, giving a/2; after the
    // delete the user falls back to "-", giving -/2.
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

namespace {

class StoreFileTest : public StoreTest {
protected:
    // Binary mode keeps the bytes as they are, which the comparisons of damaged files rely on. A
    // file that cannot be opened reads as an empty string.
    static std::string bytesOf(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Returns the first column of the first row as text. Failures come back as the bracketed
    // placeholders, which equal no expected value, so a comparison fails and shows what went
    // wrong. The file is opened read-only, so asking about a missing file does not create it.
    std::string query(const fs::path& file, const std::string& sql) {
        sqlite3* db = nullptr;
        std::string out = "<cannot open>";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            out = "<no row>";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        // A failed open can still hand back a connection, so it is closed on both paths; finalize
        // and close both accept null.
        sqlite3_close(db);
        return out;
    }
};

// A store of a save's worth of records: a long player record over several pages, the job
// records and a few dozen small ones.
std::map<std::string, std::string> saveLikeRecords() {
    std::map<std::string, std::string> out;
    std::string user = "{\"houseItems\":[";
    // Each item takes 20 characters plus the digits of its id, so 400 of them make about 9 KB.
    // That is more than two 4096-byte pages, and the record cannot fit on a single one.
    for (int i = 0; i < 400; ++i) user += "{\"id\":" + std::to_string(i) + ",\"posX\":12.5},";
    out["user"] = user + "]}";
    for (int j = 1; j <= 3; ++j) out["JOB-" + std::to_string(j)] = "{\"jobEXP\":" + std::to_string(j) + "}";
    for (int i = 0; i < 60; ++i)
        out["Quarto-1-" + std::to_string(i)] = std::string(40, static_cast<char>('a' + i % 26));
    return out;
}

TEST_F(StoreFileTest, ADamagedPageIsMovedAsideAndEveryReadableRecordCarriedOver) {
    const fs::path pristine = dir / "pristine.db";
    const auto records = saveLikeRecords();
    {
        PreferenceStore store(pristine.string());
        store.transaction([&] {
            for (const auto& [k, v] : records) store.setString(k, v);
        });
    }
    // Closing the last connection moves the log into the main file and deletes it. If a log were
    // left, the bytes copied below would not hold all the records.
    ASSERT_FALSE(fs::exists(pristine.string() + "-wal"));
    const std::string clean = bytesOf(pristine);
    const size_t pages = clean.size() / 4096;
    ASSERT_GE(pages, 5u);
    // SQLite builds this index by itself to keep the keys unique. Its page number is looked up
    // because damage there is a special case: the index only repeats keys that the table also
    // holds.
    const size_t indexPage = std::stoul(
        query(pristine, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_prefs_1'"));

    // The fixed seed makes the damage the same on each run, so a failing page can be reproduced.
    std::mt19937 rng(4096);
    size_t recoveredPages = 0;
    // Every page but the first, whose header says the file is a database at all.
    for (size_t page = 2; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page) + " of " + std::to_string(pages));
        // Each page gets a folder of its own, so a database and the copy moved aside next to it do
        // not mix with those of other pages.
        const fs::path data = dir / ("page" + std::to_string(page));
        fs::create_directories(data);
        const fs::path file = data / "lumavila.db";
        std::string damaged = clean;
        // SQLite numbers pages from 1, so page 2 covers bytes 4096 to 8191.
        for (size_t i = 0; i < 4096; ++i) damaged[(page - 1) * 4096 + i] = static_cast<char>(rng());
        std::ofstream(file, std::ios::binary) << damaged;

        std::optional<PreferenceStore> store;
        // Recovery happens while the store is being opened, so a damaged page must not surface as
        // an exception here.
        ASSERT_NO_THROW(store.emplace(file.string()));
        // Whatever it still holds was written, key for key. Pages carry no checksum, so
        // the bytes of the one record that lay on the page can come back changed (the
        // game's reader then refuses that text and keeps it aside); no other record can.
        int changed = 0;
        for (const PreferenceStore::Entry& e : store->all()) {
            ASSERT_TRUE(records.count(e.key)) << "a key that was never written";
            if (e.text != records.at(e.key)) ++changed;
        }
        EXPECT_LE(changed, 1);
        // Counted before the next write: if the user record was lost with its page, setString adds
        // it again, and the count would no longer match what was salvaged.
        const size_t held = store->all().size();
        EXPECT_NO_THROW(store->setString("user", "the next save"));
        if (!store->recovered()) continue;  // damage the check cannot see is not read either
        ++recoveredPages;
        const PreferenceStore::Recovery& r = *store->recovered();
        // rfind with position 0 tests for a prefix: the damaged file stays beside the original,
        // under its name with a suffix.
        EXPECT_EQ(r.damaged.rfind(file.string() + ".damaged-", 0), 0u) << r.damaged;
        EXPECT_EQ(bytesOf(r.damaged), damaged) << "the damaged file was changed";
        EXPECT_FALSE(r.why.empty());
        EXPECT_EQ(r.salvaged, held);
        if (page == indexPage) {
            // The rows themselves lie on other pages, so all 64 records must be carried over: one
            // user, three jobs and sixty small ones.
            EXPECT_EQ(r.salvaged, records.size()) << "a lost index loses nothing";
        }
        // Closes the store first, so the check below reads a finished file.
        store.reset();
        EXPECT_EQ(query(file, "PRAGMA quick_check"), "ok");
        // Opened again, it is a sound store: no second recovery.
        EXPECT_FALSE(PreferenceStore(file.string()).recovered());
    }
    // Pages whose damage went unnoticed skip the recovery checks through the continue above.
    // Without this bound the test could pass with no recovery having run.
    EXPECT_GE(recoveredPages, pages / 2) << "the check found almost none of the damaged pages";
}

TEST_F(StoreFileTest, ANameLikeAUriIsAFolderAndACleanCloseLeavesTheWholeSaveInTheFile) {
    // The name has to begin with "file:" to look like a URI, so it must be a relative path and the
    // test has to move into its directory. The working directory belongs to the whole process and
    // is put back afterwards.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    {
        PreferenceStore store("file:x?mode=memory/lumavila.db");
        store.setString("user", "kept");
        // Another program reading the file at the moment the game quits.
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "file:x?mode=memory" / "lumavila.db").c_str(), &reader), SQLITE_OK);
        // sqlite3_open does not touch the file until it is needed. The query makes this a real
        // reader of the database, so the inner store closes while other connections are still
        // using the file and log.
        sqlite3_exec(reader, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr);
        {
            PreferenceStore other("file:x?mode=memory/lumavila.db");
            other.setString("JOB-1", "also kept");
        }
        sqlite3_close(reader);
    }
    fs::current_path(cwd);
    const fs::path file = dir / "file:x?mode=memory" / "lumavila.db";
    ASSERT_TRUE(fs::exists(file));
    // A copy of the database file alone, without its log, holds everything.
    const fs::path copy = dir / "copy.db";
    fs::copy_file(file, copy);
    EXPECT_EQ(query(copy, "SELECT value FROM prefs WHERE key = 'user'"), "kept");
    EXPECT_EQ(query(copy, "SELECT value FROM prefs WHERE key = 'JOB-1'"), "also kept");
}

TEST_F(StoreFileTest, AFolderOrLogDeletedWhileOpenIsMadeAgainWithEverythingInIt) {
    for (const char* what : {"the folder", "the log"}) {
        SCOPED_TRACE(what);
        const fs::path data = dir / "data";
        const fs::path file = data / "lumavila.db";
        PreferenceStore store(file.string());
        store.setString("Quarto-1-0", "a painted wall");
        EXPECT_FALSE(store.reopenIfReplaced());
        if (std::string(what) == "the folder")
            fs::remove_all(data);
        else
            fs::remove(file.string() + "-wal");
        // On POSIX systems a deleted file lives on for those who have it open, so writes could
        // continue into a file that no path leads to. The call notices this, builds the file again
        // with the earlier records and reports true; a second call finds nothing to do.
        EXPECT_TRUE(store.reopenIfReplaced());
        EXPECT_FALSE(store.reopenIfReplaced());
        store.setString("user", "the next save");

        // A separate store reads by path, so it finds only what is really in the new file: the
        // record from before the deletion and the one written after it.
        PreferenceStore next(file.string());
        EXPECT_EQ(next.getString("Quarto-1-0"), std::optional<std::string>("a painted wall"));
        EXPECT_EQ(next.getString("user"), std::optional<std::string>("the next save"));
        // Clears the folder so that the second pass starts from nothing, although the two stores
        // of this pass stay open until the end of the loop body.
        fs::remove_all(data);
    }
}

}  // namespace
