#pragma once
// The persistent store of ints and strings by key, on SQLite. A write outside a Batch is
// its own committed transaction; inside one, every write of the batch commits together
// (see docs/saves.md for the journal and sync settings).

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

    // Opens (creating it and its folder if needed) the store file, always by its absolute
    // path and never as a URI; throws std::runtime_error when it cannot be opened. An
    // empty path opens a memory store.
    //
    // A store file found damaged when it opens (PRAGMA quick_check) is moved aside, with
    // the time in its name, and replaced by a fresh store holding every record that could
    // still be read from it; recovered() then says so.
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
    // Called after every commit: a write outside a batch, or a whole batch (a copy of the
    // file can be taken then).
    void setAfterCommit(std::function<void()> hook) { afterCommit_ = std::move(hook); }

    struct Recovery {
        std::string damaged;  // where the damaged file was moved
        size_t salvaged = 0;  // records carried into the fresh store
        std::string why;      // what the check found
    };
    const std::optional<Recovery>& recovered() const { return recovered_; }
    // The file was not there when the store opened: made new (a first start, or a player
    // who deleted the save).
    bool madeNew() const { return madeNew_; }

    // The file at the store's path is no longer the open one (the folder or the file was
    // deleted or replaced while the game ran): every write would go to a file nobody will
    // read. Reopens the path (creating it anew) and says whether it had to; throws when it
    // cannot. Not inside a batch.
    bool reopenIfReplaced();

    // Every write made while a Batch is open joins one transaction: commit() makes them
    // durable together, with one sync; a Batch that ends without commit (an exception
    // left its scope) rolls them all back, so the file holds all of them or none. A batch
    // opened inside another joins it; if the inner one ends uncommitted, the outer one
    // cannot commit either.
    class Batch {
    public:
        explicit Batch(PreferenceStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();  // throws std::runtime_error when the commit fails (then rolled back)

    private:
        PreferenceStore& store_;
        bool outer_;
        bool done_ = false;
    };
    // fn() inside one Batch.
    template <class F>
    void transaction(F&& fn) {
        Batch batch(*this);
        fn();
        batch.commit();
    }
    bool inBatch() const { return batchDepth_ > 0; }

    enum Query { kGet, kHas, kSet, kDelete, kQueries };

private:
    void exec(const char* sql);
    void open();
    void close(bool checkpoint);
    void putAll(const std::vector<Entry>& entries);
    bool fileIsReplaced() const;
    sqlite3* db_ = nullptr;
    // Prepared once, on first use: preparing costs more than a small write itself.
    mutable sqlite3_stmt* prepared_[kQueries] = {};
    std::string file_;
    std::string path_;   // absolute
    std::string where_;  // how errors name the store
    unsigned long long device_ = 0, inode_ = 0, walDevice_ = 0, walInode_ = 0;
    std::optional<Recovery> recovered_;
    bool madeNew_ = false;
    int batchDepth_ = 0;
    bool innerFailed_ = false;  // an inner batch ended without commit
    std::function<void()> afterCommit_;
    // A write outside a batch is committed at once; inside one, when the batch commits.
    void committed() {
        if (batchDepth_ == 0 && afterCommit_) afterCommit_();
    }
};

}  // namespace luma
