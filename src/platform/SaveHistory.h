#pragma once
// Earlier saves, kept in a second SQLite file beside the store (lumavila-history.db), so
// that one damaged file never takes both the save and its history. They are kept by age,
// counted from the newest save's time: the last 10, one per 10 minutes for the last 2
// hours, one per hour for the last 2 days, one per day for the last 30 days, and the
// player's own saves (the Save button) the last 10 of them whatever their age. Each comes
// with its time and what the game says of it (house name, money, level, members) to show
// in a list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PreferenceStore.h"
#include "platform/SaveRules.h"
#include "platform/Services.h"

struct sqlite3;

namespace luma {

class SaveHistory {
public:
    // The last saves, whatever their kind: a mistake of a minute ago can be undone.
    static constexpr int kRecentKept = 10;
    // The player's own saves kept whatever their age.
    static constexpr int kManualKept = 10;
    static constexpr int kTenMinutesFor = 2 * 3600;  // seconds of age
    static constexpr int kHoursFor = 2 * 86400;
    static constexpr int kDaysFor = 30 * 86400;
    static constexpr const char* kManual = "manual";

    // What the game tells of a save.
    using About = SaveAbout;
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
    // keep, counting ages from `when`. A save equal to the newest entry is not kept twice
    // (the player's own save marks it as theirs). A save dated more than 30 days after
    // every other entry (a clock set far ahead, or a long break) lets go of nothing: the
    // next save, when the clock stays there, does. Gives the entry's id (the newest one's
    // when nothing was added). Throws std::runtime_error when it cannot write.
    int64_t keep(const PreferenceStore& store, const DateTime& when, const About& about);
    // Newest first.
    std::vector<Entry> list() const;
    // The whole save of an entry, as a save file text (SaveFile.h); none when it is gone.
    std::optional<std::string> saveText(int64_t id) const;
    const std::string& file() const { return file_; }
    // Where a damaged history file was set aside (at opening, or when a write found a bad
    // page) before the history started again; empty while that never happened.
    const std::string& setAside() const { return setAside_; }

    struct Dated {
        int64_t id = 0;
        DateTime when;
        bool manual = false;
    };
    // The ids the rules keep out of these entries at `now`, highest first: the kRecentKept
    // highest ids; the kManualKept highest manual ones; of those dated within kTenMinutesFor before now
    // the newest of each 10 minutes of the clock, within kHoursFor the newest of each hour,
    // within kDaysFor the newest of each day; and every one dated after now.
    static std::vector<int64_t> kept(const std::vector<Dated>& entries, const DateTime& now);

private:
    void exec(const char* sql);
    void open();
    void startAgain(const std::string& why);
    int64_t keepOnce(const PreferenceStore& store, const DateTime& when, const About& about);
    sqlite3* db_ = nullptr;
    std::string file_;
    std::string where_;  // how errors name the history
    std::string setAside_;
    bool damaged_ = false;  // the last open failed on damage
};

}  // namespace luma
