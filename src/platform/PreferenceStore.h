#pragma once
// The persistent store of ints and strings by key, on SQLite. Every write is its own
// committed transaction (see docs/saves.md for the journal and sync settings).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace luma {

class PreferenceStore {
public:
    struct Entry {
        std::string key;
        bool isInt;
        long long intValue;
        std::string text;
    };

    // Opens (creating it and its folder if needed) the store file; throws
    // std::runtime_error when it cannot be opened. An empty path opens a memory store.
    explicit PreferenceStore(const std::string& file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int getInt(const std::string& key, int fallback = 0) const;
    std::optional<std::string> getString(const std::string& key) const;  // none when missing
    bool hasKey(const std::string& key) const;
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    std::vector<Entry> all() const;  // ordered by key
    const std::string& file() const { return file_; }
    // Called after every write once it is committed (a copy of the file can be taken then).
    void setAfterCommit(std::function<void()> hook) { afterCommit_ = std::move(hook); }

    enum Query { kGet, kHas, kSet, kDelete, kQueries };

private:
    void exec(const char* sql);
    sqlite3* db_ = nullptr;
    // Prepared once, on first use: preparing costs more than a small write itself.
    mutable sqlite3_stmt* prepared_[kQueries] = {};
    std::string file_;
    std::function<void()> afterCommit_;
};

}  // namespace luma
