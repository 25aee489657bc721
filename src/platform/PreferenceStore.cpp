// The preference store on SQLite. docs/saves.md explains the journal and sync settings.

#include "platform/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace luma {

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void fail(sqlite3* db, const std::string& file, const std::string& what) {
    std::string where = file.empty() ? "the memory preference store" : "the preference store " + file;
    throw std::runtime_error(where + ": " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// One prepared statement, finalized when it goes out of scope; or one of the store's
// kept statements, reset for its next use instead. Keys and values come from save
// records and players, so they only ever reach SQLite as bound parameters.
class Statement {
public:
    Statement(sqlite3* db, const std::string& file, const char* sql) : db_(db), file_(file) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(db_, file_, "cannot prepare");
    }
    Statement(sqlite3* db, const std::string& file, const char* sql, sqlite3_stmt*& kept)
        : db_(db), file_(file), kept_(true) {
        if (!kept &&
            sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr) != SQLITE_OK) {
            kept = nullptr;
            fail(db_, file_, "cannot prepare");
        }
        stmt_ = kept;
    }
    ~Statement() {
        if (kept_) {
            // Also after a failed step: the statement must be ready for the next call.
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        } else {
            sqlite3_finalize(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const std::string& text) {
        if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) !=
            SQLITE_OK)
            fail(db_, file_, "cannot bind a value");
    }
    void bind(int index, long long value) {
        if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, file_, "cannot bind a value");
    }
    // True while there is a row to read.
    bool step(const char* what) {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, file_, what);
    }
    int type(int col) const { return sqlite3_column_type(stmt_, col); }
    long long integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        int n = sqlite3_column_bytes(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3* db_;
    const std::string& file_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

constexpr const char* kGetSql = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kHasSql = "SELECT 1 FROM prefs WHERE key = ?1";
constexpr const char* kSetSql =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";

// Makes a new directory entry survive a power cut, not only the file's contents.
void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

PreferenceStore::PreferenceStore(const std::string& file) : file_(file) {
    std::string path = ":memory:";
    std::vector<fs::path> created;
    if (!file.empty()) {
        // A relative name starting with ':' would otherwise be read as a special name.
        path = file.front() == ':' ? "./" + file : file;
        fs::path folder = fs::path(file).parent_path();
        std::error_code ec;
        for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            created.push_back(p);
            if (p == p.parent_path()) break;
        }
        if (!folder.empty()) fs::create_directories(folder, ec);
        if (ec)
            throw std::runtime_error("the preference store " + file +
                                     ": cannot create its folder: " + ec.message());
    }
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK) fail(db_, file_, "cannot open");
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        if (!file.empty()) {
            // The first statement that reads the file: a file that is not a database fails here.
            std::string mode;
            {
                Statement st(db_, file_, "PRAGMA journal_mode = WAL");
                if (st.step("cannot open")) mode = st.text(0);
            }
            // Where the file system cannot do WAL, the rollback journal needs EXTRA to be
            // as durable: it also syncs the folder after deleting the journal.
            exec(mode == "wal" ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = EXTRA");
        }
        exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)");
        // Check the table has the shape we expect, so a foreign database fails now and not
        // at the first save.
        Statement check(db_, file_, "SELECT key, value FROM prefs LIMIT 0");
        check.step("cannot read");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
    if (!file.empty()) {
        syncDirectory(fs::path(file).parent_path());
        for (const fs::path& dir : created) syncDirectory(dir.parent_path());
    }
}

PreferenceStore::~PreferenceStore() {
    for (sqlite3_stmt* st : prepared_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
}

void PreferenceStore::exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        std::string where = file_.empty() ? "the memory preference store" : "the preference store " + file_;
        throw std::runtime_error(where + ": " + text);
    }
}

int PreferenceStore::getInt(const std::string& key, int fallback) const {
    Statement st(db_, file_, kGetSql, prepared_[kGet]);
    st.bind(1, key);
    if (!st.step("cannot read") || st.type(0) != SQLITE_INTEGER) return fallback;
    long long v = st.integer(0);
    // Only written by setInt, but the file is the player's: an edited value must not wrap.
    if (v < INT_MIN || v > INT_MAX) return fallback;
    return static_cast<int>(v);
}

std::optional<std::string> PreferenceStore::getString(const std::string& key) const {
    Statement st(db_, file_, kGetSql, prepared_[kGet]);
    st.bind(1, key);
    if (!st.step("cannot read") || st.type(0) != SQLITE_TEXT) return std::nullopt;
    return st.text(0);
}

bool PreferenceStore::hasKey(const std::string& key) const {
    Statement st(db_, file_, kHasSql, prepared_[kHas]);
    st.bind(1, key);
    return st.step("cannot read");
}

void PreferenceStore::setInt(const std::string& key, int value) {
    Statement st(db_, file_, kSetSql, prepared_[kSet]);
    st.bind(1, key);
    st.bind(2, static_cast<long long>(value));
    st.step("cannot write");
    if (afterCommit_) afterCommit_();
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    Statement st(db_, file_, kSetSql, prepared_[kSet]);
    st.bind(1, key);
    st.bind(2, value);
    st.step("cannot write");
    if (afterCommit_) afterCommit_();
}

void PreferenceStore::deleteKey(const std::string& key) {
    Statement st(db_, file_, kDeleteSql, prepared_[kDelete]);
    st.bind(1, key);
    st.step("cannot write");
    if (afterCommit_) afterCommit_();
}

std::vector<PreferenceStore::Entry> PreferenceStore::all() const {
    Statement st(db_, file_, "SELECT key, value FROM prefs ORDER BY key");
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
