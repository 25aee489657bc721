#include "platform/SaveHistory.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/SaveFile.h"
#include "platform/Sqlite.h"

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
    const int code = sqlite::lastCode(db);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

using Stmt = sqlite::Statement;

}  // namespace

SaveHistory::SaveHistory(const std::string& file)
    : file_(file), where_("the save history " + (file.empty() ? std::string("in memory") : file)) {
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
    db_ = sqlite::open(path, where_);
    try {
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
        Stmt check(db_, where_,
                   "SELECT id, at, kind, house, money, level, save, members FROM history LIMIT 0");
        check.step();
        if (!file_.empty()) {
            // A bad page would otherwise fail every later save's entry, one by one.
            Stmt quick(db_, where_, "PRAGMA quick_check(1)");
            if (quick.step() && quick.text(0) != "ok") {
                damaged_ = true;
                throw std::runtime_error("the save history " + file_ + " is damaged: " + quick.text(0));
            }
        }
    } catch (...) {
        damaged_ = damaged_ || isDamage(db_);
        sqlite::closeAsFound(db_);
        throw;
    }
}

void SaveHistory::startAgain(const std::string& why) {
    sqlite::closeAsFound(db_);
    std::error_code ec;
    const std::string aside = sqlite::setAside(std::filesystem::absolute(file_).string(), ec);
    if (ec)
        throw std::runtime_error("the save history " + file_ + " is damaged (" + why +
                                 ") and cannot be set aside: " + ec.message());
    open();
    setAside_ = aside;
}

SaveHistory::~SaveHistory() {
    sqlite3_close_v2(db_);
}

void SaveHistory::exec(const char* sql) {
    sqlite::exec(db_, where_, sql);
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
            Stmt newest(db_, where_, "SELECT id, save FROM history ORDER BY id DESC LIMIT 1");
            if (newest.step() && body(newest.text(1)) == body(save)) id = newest.integer(0);
        }
        if (id != 0 && about.kind == kManual) {
            // The player saved what was already kept: it is theirs now.
            Stmt mark(db_, where_, "UPDATE history SET kind = ?1 WHERE id = ?2");
            const std::string manual = kManual;
            mark.bind(1, manual);
            mark.bind(2, static_cast<long long>(id));
            mark.step();
        }
        if (id == 0) {
            Stmt add(db_, where_,
                     "INSERT INTO history (at, kind, house, money, level, save, members) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            const std::string at = when.format(kTimeFormat);
            add.bind(1, at);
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
                Stmt list(db_, where_, "SELECT id, at, kind FROM history");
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
                    Stmt drop(db_, where_, "DELETE FROM history WHERE id = ?1");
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
    Stmt st(db_, where_, "SELECT id, at, kind, house, money, level, members FROM history ORDER BY id DESC");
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
    Stmt st(db_, where_, "SELECT save FROM history WHERE id = ?1");
    st.bind(1, static_cast<long long>(id));
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

}  // namespace luma
