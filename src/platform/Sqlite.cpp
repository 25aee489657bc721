// The SQLite helpers of the store and the save history.

#include "platform/Sqlite.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace luma::sqlite {

namespace {
constexpr int kBusyTimeoutMs = 5000;
}

sqlite3* open(const std::string& path, const std::string& where) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still gives a handle that holds the reason, so the message is
        // copied before the close frees it. A null handle means there was no memory even for that.
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw std::runtime_error(where + ": cannot open: " + why);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

void closeAsFound(sqlite3*& db) {
    // Must come before the close: closing the last connection in WAL mode would otherwise write
    // the log into the main file and delete it.
    if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
    db = nullptr;
}

int lastCode(sqlite3* db) {
    // With extended codes on, the low byte is the primary code: SQLITE_IOERR_READ is 266, and 266
    // & 0xff gives 10, SQLITE_IOERR.
    return db ? (sqlite3_extended_errcode(db) & 0xff) : 0;
}

void exec(sqlite3* db, const std::string& where, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied into a string first, since the next line frees SQLite's buffer.
        std::string why = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(where + ": " + why);
    }
}

void fail(sqlite3* db, const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

Statement::Statement(sqlite3* db, const std::string& where, const char* sql) : db_(db), where_(where) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(db_, where_, "cannot prepare");
}

Statement::Statement(sqlite3* db, const std::string& where, const char* sql, sqlite3_stmt*& kept)
    : db_(db), where_(where), kept_(true) {
    // Prepared on the first use; later calls find `kept` set and ignore `sql`, so one `kept`
    // belongs to one SQL text. The caller owns it and must finalize it before closing the
    // database.
    if (!kept && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr) != SQLITE_OK) {
        kept = nullptr;
        fail(db_, where_, "cannot prepare");
    }
    stmt_ = kept;
}

Statement::~Statement() {
    if (kept_) {
        // Also after a failed step: the statement must be ready for the next call.
        sqlite3_reset(stmt_);
        // A reset alone keeps the bindings, and bound text is only pointed at, so the statement
        // would hold on to strings that may be gone.
        sqlite3_clear_bindings(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

void Statement::bind(int index, const std::string& text) {
    // Indexes count from 1. The length is passed along, so a zero byte inside the text does not
    // end it.
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        fail(db_, where_, "cannot bind a value");
}

void Statement::bind(int index, long long value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, where_, "cannot bind a value");
}

void Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, where_, "cannot bind a value");
}

bool Statement::step(const char* what) {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, where_, what);
}

int Statement::type(int col) const {
    return sqlite3_column_type(stmt_, col);
}

long long Statement::integer(int col) const {
    return sqlite3_column_int64(stmt_, col);
}

double Statement::real(int col) const {
    return sqlite3_column_double(stmt_, col);
}

std::string Statement::text(int col) const {
    const unsigned char* p = sqlite3_column_text(stmt_, col);
    // Asked after the text, since that call may convert the value and so change its length. SQL
    // NULL comes out as an empty string; type() tells the two apart.
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::string setAside(const std::string& path, std::error_code& ec) {
    namespace fs = std::filesystem;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    // A second file set aside within the same second gets "-2", the next "-3".
    for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) return aside;
    std::error_code ignored;
    // SQLite finds a log by its database's name, so the log takes the new name too. A file without
    // a log is no failure, hence the separate code.
    fs::rename(path + "-wal", aside + "-wal", ignored);
    fs::remove(path + "-shm", ignored);
    return aside;
}

}  // namespace luma::sqlite
