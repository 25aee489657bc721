#pragma once
// Earlier saves, kept in a second SQLite file beside the store (lumavila-history.db), so
// that one damaged file never takes both the save and its history. It keeps the last 10
// saves and, for each of the last 7 days, that day's last save; each with its time and
// what the game says of it (house name, money, level) to show in a list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PreferenceStore.h"
#include "platform/Services.h"

struct sqlite3;

namespace luma {

class SaveHistory {
public:
    static constexpr int kRecent = 10;
    static constexpr int kDays = 7;

    // What the game tells of a save.
    struct About {
        std::string kind;  // "auto", "manual", "before restore", "before import"
        std::string houseName;
        double money = 0;
        int level = 0;
    };
    struct Entry {
        int64_t id = 0;
        DateTime when;  // local time of the save
        About about;
    };

    // Opens (creating it if needed) the history file; an empty name keeps it in memory. A
    // damaged file is set aside (setAside()) and the history starts again. Throws
    // std::runtime_error when the file cannot be opened or is not a history.
    explicit SaveHistory(const std::string& file);
    ~SaveHistory();
    SaveHistory(const SaveHistory&) = delete;
    SaveHistory& operator=(const SaveHistory&) = delete;

    // Keeps the store's records as they are now, then lets go of what the rules no longer
    // keep. A save equal to the newest entry is not kept twice. Gives the entry's id (the
    // newest one's when nothing was added). Throws std::runtime_error when it cannot write.
    int64_t keep(const PreferenceStore& store, const DateTime& when, const About& about);
    // Newest first.
    std::vector<Entry> list() const;
    // The whole save of an entry, as a save file text (SaveFile.h); none when it is gone.
    std::optional<std::string> saveText(int64_t id) const;
    const std::string& file() const { return file_; }
    // Where a damaged history file was set aside (at opening, or when a write found a bad
    // page) before the history started again; empty while that never happened.
    const std::string& setAside() const { return setAside_; }

    // The ids the rules keep out of these (id, local time) pairs: the kRecent highest ids,
    // and the highest id of each of the kDays days up to the newest entry's day.
    static std::vector<int64_t> kept(const std::vector<std::pair<int64_t, DateTime>>& entries);

private:
    void exec(const char* sql);
    void open();
    void setAside(const std::string& why);
    int64_t keepOnce(const PreferenceStore& store, const DateTime& when, const About& about);
    sqlite3* db_ = nullptr;
    std::string file_;
    std::string setAside_;
    bool damaged_ = false;  // the last open failed on damage
};

}  // namespace luma
