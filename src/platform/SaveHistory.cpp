#include "platform/SaveHistory.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/SaveFile.h"

namespace luma {

namespace {

const char* const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

DateTime parseTime(const std::string& s) {
    DateTime t;
    if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second) != 6)
        return DateTime{};
    return t;
}

// Seconds on one count, for ages and clock buckets (local times, read as they are).
long long secondsOf(const DateTime& t) {
    DateTime whole = t;
    whole.millisecond = 0;
    return fileTimeFromUtc(whole) / 10'000'000LL;
}

bool isDamage(sqlite3* db) {
    const int code = db ? (sqlite3_extended_errcode(db) & 0xff) : 0;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

class Stmt {
public:
    Stmt(sqlite3* db, const std::string& file, const char* sql) : db_(db), file_(file) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail("cannot prepare");
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    void bind(int i, const std::string& s) {
        sqlite3_bind_text64(st_, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void bind(int i, long long v) { sqlite3_bind_int64(st_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(st_, i, v); }
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail("cannot read or write");
    }
    long long integer(int c) const { return sqlite3_column_int64(st_, c); }
    double real(int c) const { return sqlite3_column_double(st_, c); }
    std::string text(int c) const {
        const unsigned char* p = sqlite3_column_text(st_, c);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(st_, c)))
                 : std::string();
    }

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error("the save history " + (file_.empty() ? std::string("in memory") : file_) +
                                 ": " + what + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_;
    const std::string& file_;
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace

SaveHistory::SaveHistory(const std::string& file) : file_(file) {
    try {
        open();
    } catch (const std::runtime_error& e) {
        // A damaged history is set aside and starts again: later saves are kept again.
        if (!damaged_) throw;
        startAgain(e.what());
    }
}

void SaveHistory::open() {
    damaged_ = false;
    std::string path = ":memory:";
    if (!file_.empty()) {
        path = std::filesystem::absolute(file_).string();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    }
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw std::runtime_error("the save history " + file_ +
                                     ": cannot open: " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 5000);
        if (!file_.empty()) {
            exec("PRAGMA journal_mode = WAL");
            // A copy of saves the store already holds: a power cut may cost its newest
            // entry, never the store's save, so one sync per save is enough.
            exec("PRAGMA synchronous = NORMAL");
        }
        exec(
            "CREATE TABLE IF NOT EXISTS history (id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, "
            "kind TEXT NOT NULL, house TEXT NOT NULL, money REAL NOT NULL, level INTEGER NOT NULL, "
            "save TEXT NOT NULL, members INTEGER NOT NULL DEFAULT 0)");
        {
            // A history from before members were kept gains their column (0: not known).
            sqlite3_stmt* probe = nullptr;
            const bool hasMembers = sqlite3_prepare_v2(db_, "SELECT members FROM history LIMIT 0", -1, &probe,
                                                       nullptr) == SQLITE_OK;
            sqlite3_finalize(probe);
            if (!hasMembers) exec("ALTER TABLE history ADD COLUMN members INTEGER NOT NULL DEFAULT 0");
        }
        Stmt check(db_, file_,
                   "SELECT id, at, kind, house, money, level, save, members FROM history LIMIT 0");
        check.step();
        if (!file_.empty()) {
            // A bad page would otherwise fail every later save's entry, one by one.
            Stmt quick(db_, file_, "PRAGMA quick_check(1)");
            if (quick.step() && quick.text(0) != "ok") {
                damaged_ = true;
                throw std::runtime_error("the save history " + file_ + " is damaged: " + quick.text(0));
            }
        }
    } catch (...) {
        damaged_ = damaged_ || isDamage(db_);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void SaveHistory::startAgain(const std::string& why) {
    if (db_) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    namespace fs = std::filesystem;
    const std::string path = fs::absolute(file_).string();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec)
        throw std::runtime_error("the save history " + file_ + " is damaged (" + why +
                                 ") and cannot be set aside: " + ec.message());
    fs::rename(path + "-wal", aside + "-wal", ec);
    fs::remove(path + "-shm", ec);
    open();
    setAside_ = aside;
}

SaveHistory::~SaveHistory() {
    sqlite3_close_v2(db_);
}

void SaveHistory::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw std::runtime_error("the save history " + (file_.empty() ? std::string("in memory") : file_) +
                                 ": " + why);
    }
}

std::vector<int64_t> SaveHistory::kept(const std::vector<Dated>& entries, const DateTime& now) {
    std::vector<Dated> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const Dated& a, const Dated& b) { return a.id > b.id; });
    std::set<int64_t> keep;
    for (size_t i = 0; i < sorted.size() && i < static_cast<size_t>(kRecentKept); ++i)
        keep.insert(sorted[i].id);
    int manual = 0;
    const long long nowSeconds = secondsOf(now);
    // (tier, bucket of the clock) -> the newest id in it: buckets are fixed stretches of
    // the clock, so an entry kept for its 10 minutes stays the one kept as it ages.
    std::map<std::pair<int, long long>, int64_t> newestOf;
    for (const Dated& e : sorted) {
        if (e.manual && manual < kManualKept) {
            keep.insert(e.id);
            ++manual;
        }
        const long long at = secondsOf(e.when);
        const long long age = nowSeconds - at;
        if (age < 0) {
            keep.insert(e.id);  // dated after now: the clock went back; nothing to judge by
            continue;
        }
        std::pair<int, long long> bucket;
        if (age < kTenMinutesFor)
            bucket = {0, at / 600};
        else if (age < kHoursFor)
            bucket = {1, at / 3600};
        else if (age < kDaysFor)
            bucket = {2, at / 86400};
        else
            continue;
        newestOf.emplace(bucket, e.id);  // sorted newest first: the first one seen stays
    }
    for (const auto& [bucket, id] : newestOf) keep.insert(id);
    return std::vector<int64_t>(keep.rbegin(), keep.rend());
}

int64_t SaveHistory::keep(const PreferenceStore& store, const DateTime& when, const About& about) {
    try {
        return keepOnce(store, when, about);
    } catch (const std::runtime_error& e) {
        // A page found bad while writing: the history starts again rather than failing
        // every save from now on.
        if (file_.empty() || !damaged_) throw;
        startAgain(e.what());
    }
    return keepOnce(store, when, about);
}

int64_t SaveHistory::keepOnce(const PreferenceStore& store, const DateTime& when, const About& about) {
    damaged_ = false;
    std::string save = writeSaveFile(store.all(), when);
    // Two saves of the same game differ in their header's time only.
    auto body = [](const std::string& s) {
        size_t at = s.find("\"records\"");
        return at == std::string::npos ? s : s.substr(at);
    };
    exec("BEGIN IMMEDIATE");
    try {
        int64_t id = 0;
        {
            Stmt newest(db_, file_, "SELECT id, save FROM history ORDER BY id DESC LIMIT 1");
            if (newest.step() && body(newest.text(1)) == body(save)) id = newest.integer(0);
        }
        if (id != 0 && about.kind == kManual) {
            // The player saved what was already kept: it is theirs now.
            Stmt mark(db_, file_, "UPDATE history SET kind = ?1 WHERE id = ?2");
            mark.bind(1, std::string(kManual));
            mark.bind(2, static_cast<long long>(id));
            mark.step();
        }
        if (id == 0) {
            Stmt add(db_, file_,
                     "INSERT INTO history (at, kind, house, money, level, save, members) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            add.bind(1, when.format(kTimeFormat));
            add.bind(2, about.kind);
            add.bind(3, about.houseName);
            add.bind(4, about.money);
            add.bind(5, static_cast<long long>(about.level));
            add.bind(6, save);
            add.bind(7, static_cast<long long>(about.members));
            add.step();
            id = sqlite3_last_insert_rowid(db_);
            std::vector<Dated> all;
            {
                Stmt list(db_, file_, "SELECT id, at, kind FROM history");
                while (list.step())
                    all.push_back({list.integer(0), parseTime(list.text(1)), list.text(2) == kManual});
            }
            // A save far ahead of every other one may come from a wrong clock: it takes
            // nothing away.
            long long before = LLONG_MIN;
            for (const Dated& d : all)
                if (d.id != id) before = std::max(before, secondsOf(d.when));
            if (before == LLONG_MIN || secondsOf(when) - before <= kDaysFor) {
                std::vector<int64_t> keepIds = kept(all, when);
                std::set<int64_t> keepSet(keepIds.begin(), keepIds.end());
                for (const Dated& d : all) {
                    if (keepSet.count(d.id)) continue;
                    Stmt drop(db_, file_, "DELETE FROM history WHERE id = ?1");
                    drop.bind(1, static_cast<long long>(d.id));
                    drop.step();
                }
            }
        }
        exec("COMMIT");
        return id;
    } catch (...) {
        damaged_ = isDamage(db_);  // before the rollback sets another result
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<SaveHistory::Entry> SaveHistory::list() const {
    Stmt st(db_, file_, "SELECT id, at, kind, house, money, level, members FROM history ORDER BY id DESC");
    std::vector<Entry> out;
    while (st.step()) {
        Entry e;
        e.id = st.integer(0);
        e.when = parseTime(st.text(1));
        e.about.kind = st.text(2);
        e.about.houseName = st.text(3);
        e.about.money = st.real(4);
        e.about.level = static_cast<int>(st.integer(5));
        e.about.members = static_cast<int>(st.integer(6));
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<std::string> SaveHistory::saveText(int64_t id) const {
    Stmt st(db_, file_, "SELECT save FROM history WHERE id = ?1");
    st.bind(1, static_cast<long long>(id));
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

}  // namespace luma
