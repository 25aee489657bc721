// The preference store on SQLite. docs/saves.md explains the journal and sync settings.

#include "platform/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Sqlite.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

using sqlite::Statement;

constexpr const char* kGetSql = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kHasSql = "SELECT 1 FROM prefs WHERE key = ?1";
constexpr const char* kSetSql =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";

// What the check on opening found, when it found damage.
struct Damaged : std::runtime_error {
    explicit Damaged(const std::string& what) : std::runtime_error(what), why(what) {}
    std::string why;
};

std::string quickCheck(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* line = sqlite3_column_text(st, 0);
        std::string text = line ? reinterpret_cast<const char*>(line) : "";
        if (text == "ok") continue;
        if (!out.empty()) out += "; ";
        out += text;
        if (out.size() > 500) break;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && out.empty()) out = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return out;
}

// Every record that can still be read from a damaged file: once through the table alone,
// which works when the damage is in its index, then through the index, which finds rows
// beyond a damaged page of the table. Each pass keeps what it read before an error.
std::vector<PreferenceStore::Entry> salvage(const std::string& path) {
    std::vector<PreferenceStore::Entry> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return out;
    }
    // The damaged file and its log are kept as they are.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    std::set<std::string> seen;
    for (const char* sql :
         {"SELECT key, value FROM prefs NOT INDEXED",
          "SELECT key, value FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(st, 0);
            if (!k) continue;
            std::string key(reinterpret_cast<const char*>(k),
                            static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            if (seen.count(key)) continue;
            int type = sqlite3_column_type(st, 1);
            if (type == SQLITE_INTEGER) {
                out.push_back({key, true, sqlite3_column_int64(st, 1), ""});
            } else if (type == SQLITE_TEXT) {
                const unsigned char* v = sqlite3_column_text(st, 1);
                out.push_back({key, false, 0,
                               std::string(reinterpret_cast<const char*>(v),
                                           static_cast<size_t>(sqlite3_column_bytes(st, 1)))});
            } else {
                continue;
            }
            seen.insert(key);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

// A file holding only printable text is somebody's notes, not a store whose first page was
// damaged: that one is left alone. A store's first page always holds zero bytes.
bool looksLikeText(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char head[4096];
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i)
        if (head[i] == 0 || (head[i] < 0x20 && head[i] != '\n' && head[i] != '\r' && head[i] != '\t'))
            return false;
    return true;
}

long long sizeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace

PreferenceStore::PreferenceStore(const std::string& file)
    : file_(file), where_(file.empty() ? "the memory preference store" : "the preference store " + file) {
    if (!file.empty()) {
        // Absolute, so that no name is ever taken for a URI or a special name.
        std::error_code ec;
        path_ = fs::absolute(file, ec).lexically_normal().string();
        if (ec) throw std::runtime_error("the preference store " + file + ": " + ec.message());
    }
    if (!path_.empty()) {
        std::error_code ec;
        madeNew_ = !fs::exists(path_, ec);
    }
    try {
        // An empty file with nothing in its log was a store that lost everything (a
        // database is never empty once made): damage, not a new game.
        if (!path_.empty() && sizeOf(path_) == 0 && sizeOf(path_ + "-wal") <= 0)
            throw Damaged("the file is empty");
        open();
    } catch (const Damaged& damage) {
        // Moved aside as it is, and a fresh store made of what it still holds.
        std::vector<Entry> rescued = salvage(path_);
        std::error_code ec;
        const std::string aside = sqlite::setAside(path_, ec);
        if (ec)
            throw std::runtime_error("the preference store " + file_ + " is damaged (" + damage.why +
                                     ") and cannot be moved aside: " + ec.message());
        open();
        putAll(rescued);
        recovered_ = Recovery{aside, rescued.size(), damage.why};
    }
}

void PreferenceStore::putAll(const std::vector<Entry>& entries) {
    transaction([&] {
        for (const Entry& e : entries) {
            Statement st(db_, where_, kSetSql, prepared_[kSet]);
            st.bind(1, e.key);
            if (e.isInt)
                st.bind(2, e.intValue);
            else
                st.bind(2, e.text);
            st.step("cannot write");
        }
    });
}

void PreferenceStore::open() {
    std::string path = ":memory:";
    std::vector<fs::path> created;
    if (!file_.empty()) {
        path = path_;
        fs::path folder = fs::path(path_).parent_path();
        std::error_code ec;
        for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            created.push_back(p);
            if (p == p.parent_path()) break;
        }
        if (!folder.empty()) fs::create_directories(folder, ec);
        if (ec)
            throw std::runtime_error("the preference store " + file_ +
                                     ": cannot create its folder: " + ec.message());
    }
    std::error_code ec;
    if (!file_.empty() && fs::is_directory(path_, ec))
        throw std::runtime_error("the preference store " + file_ + " is a folder, not a file");
    db_ = sqlite::open(path, where_);
    try {
        if (!file_.empty()) {
            // The first statement that reads the file: a file that is not a database fails here.
            std::string mode;
            {
                Statement st(db_, where_, "PRAGMA journal_mode = WAL");
                if (st.step("cannot open")) mode = st.text(0);
            }
            // Where the file system cannot do WAL, the rollback journal needs EXTRA to be
            // as durable: it also syncs the folder after deleting the journal.
            exec(mode == "wal" ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = EXTRA");
        }
        exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)");
        // Check the table has the shape we expect, so a foreign database fails now and not
        // at the first save.
        Statement check(db_, where_, "SELECT key, value FROM prefs LIMIT 0");
        check.step("cannot read");
        // A damaged page would otherwise show as a lost save, or fail every later save.
        if (!file_.empty()) {
            std::string problem = quickCheck(db_);
            if (!problem.empty()) throw Damaged{problem};
        }
    } catch (...) {
        // A damaged first page makes the file "not a database"; a text file in its place is
        // not ours and is left alone.
        const int code = sqlite::lastCode(db_);
        const bool corrupt =
            code == SQLITE_CORRUPT || (code == SQLITE_NOTADB && !file_.empty() && !looksLikeText(path_));
        const std::string why = sqlite3_errmsg(db_);
        // Whatever is wrong with the file, it is left as it was found.
        sqlite::closeAsFound(db_);
        if (corrupt && !file_.empty()) throw Damaged{why};
        throw;
    }
    if (!file_.empty()) {
        syncDirectory(fs::path(path_).parent_path());
        for (const fs::path& dir : created) syncDirectory(dir.parent_path());
        fileIdentity(path_, device_, inode_);
        walInode_ = 0;
        fileIdentity(path_ + "-wal", walDevice_, walInode_);
    }
}

void PreferenceStore::close(bool checkpoint) {
    for (sqlite3_stmt*& st : prepared_) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    // A clean quit leaves everything in the database file itself, so that a copy of it
    // alone holds the whole save, even while another program still has the file open.
    if (checkpoint && db_ && !file_.empty())
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (checkpoint) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    } else {
        sqlite::closeAsFound(db_);
    }
}

PreferenceStore::~PreferenceStore() {
    close(true);
}

bool PreferenceStore::fileIsReplaced() const {
    if (file_.empty()) return false;
    unsigned long long device = 0, inode = 0;
    if (!fileIdentity(path_, device, inode) || device != device_ || inode != inode_) return true;
    // The log too: what is written to a deleted one is lost at the next crash.
    if (walInode_ != 0 &&
        (!fileIdentity(path_ + "-wal", device, inode) || device != walDevice_ || inode != walInode_))
        return true;
    return false;
}

bool PreferenceStore::reopenIfReplaced() {
    if (batchDepth_ > 0 || !fileIsReplaced()) return false;
    // What the open file holds is still readable through it: carried into the new one.
    std::vector<Entry> kept = all();
    close(false);
    open();
    putAll(kept);
    return true;
}

void PreferenceStore::exec(const char* sql) {
    sqlite::exec(db_, where_, sql);
}

int PreferenceStore::getInt(const std::string& key, int fallback) const {
    Statement st(db_, where_, kGetSql, prepared_[kGet]);
    st.bind(1, key);
    if (!st.step("cannot read") || st.type(0) != SQLITE_INTEGER) return fallback;
    long long v = st.integer(0);
    // Only written by setInt, but the file is the player's: an edited value must not wrap.
    if (v < INT_MIN || v > INT_MAX) return fallback;
    return static_cast<int>(v);
}

std::optional<std::string> PreferenceStore::getString(const std::string& key) const {
    Statement st(db_, where_, kGetSql, prepared_[kGet]);
    st.bind(1, key);
    if (!st.step("cannot read") || st.type(0) != SQLITE_TEXT) return std::nullopt;
    return st.text(0);
}

bool PreferenceStore::hasKey(const std::string& key) const {
    Statement st(db_, where_, kHasSql, prepared_[kHas]);
    st.bind(1, key);
    return st.step("cannot read");
}

void PreferenceStore::setInt(const std::string& key, int value) {
    Statement st(db_, where_, kSetSql, prepared_[kSet]);
    st.bind(1, key);
    st.bind(2, static_cast<long long>(value));
    st.step("cannot write");
    committed();
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    Statement st(db_, where_, kSetSql, prepared_[kSet]);
    st.bind(1, key);
    st.bind(2, value);
    st.step("cannot write");
    committed();
}

void PreferenceStore::deleteKey(const std::string& key) {
    Statement st(db_, where_, kDeleteSql, prepared_[kDelete]);
    st.bind(1, key);
    st.step("cannot write");
    committed();
}

PreferenceStore::Batch::Batch(PreferenceStore& store) : store_(store), outer_(store.batchDepth_ == 0) {
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so a busy file
    // fails before anything is written rather than at the commit.
    if (outer_) {
        store_.exec("BEGIN IMMEDIATE");
        store_.innerFailed_ = false;
    }
    ++store_.batchDepth_;
}

PreferenceStore::Batch::~Batch() {
    --store_.batchDepth_;
    if (done_) return;
    if (!outer_) {
        store_.innerFailed_ = true;
        return;
    }
    // A failed commit may already have ended the transaction.
    if (!sqlite3_get_autocommit(store_.db_)) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void PreferenceStore::Batch::commit() {
    if (done_) return;
    if (!outer_) {
        done_ = true;
        return;
    }
    if (store_.innerFailed_) {
        throw std::runtime_error(store_.where_ + ": a part of the batch failed; nothing of it was written");
    }
    store_.exec("COMMIT");
    done_ = true;
    if (store_.afterCommit_) store_.afterCommit_();
}

std::vector<PreferenceStore::Entry> PreferenceStore::all() const {
    Statement st(db_, where_, "SELECT key, value FROM prefs ORDER BY key");
    std::vector<Entry> out;
    while (st.step("cannot read")) {
        // Only ints and texts are ever written; anything else came from outside and is
        // invisible to getInt and getString too.
        int type = st.type(1);
        if (type == SQLITE_INTEGER)
            out.push_back({st.text(0), true, st.integer(1), ""});
        else if (type == SQLITE_TEXT)
            out.push_back({st.text(0), false, 0, st.text(1)});
    }
    return out;
}

}  // namespace luma
