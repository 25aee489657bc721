#pragma once
// A whole save as one JSON text: the format of `--export-save`, of `--import-save` and of
// each entry of the save history. A small header, then every record of the store by key:
//
//   {"format": 1, "game": "1.0.0", "time": "2026-12-24 16:20:05",
//    "records": {"JOB-1": "{\"jobEXP\":0,\"jobLvl\":1}", "rate": 1, "user": "{...}"}}
//
// A text record is a JSON string, an int record a JSON number. A text that is not valid
// UTF-8 (only a hand-edited store holds one) is {"hex": "..."}, so that every record
// comes back byte for byte.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/PreferenceStore.h"
#include "platform/SaveHistory.h"
#include "platform/Services.h"
#include "platform/Version.h"

namespace luma {

constexpr int kSaveFileFormat = 1;
// Far above any household the game can make; a larger file is refused unread.
constexpr size_t kSaveFileMaxBytes = 32u << 20;

std::string writeSaveFile(const std::vector<PreferenceStore::Entry>& records, const DateTime& local);

// Why a record cannot be taken into the store, or none when the game can read it. The
// game sets this (its own readers); without one every record is refused.
using RecordCheck = std::function<std::optional<std::string>(const PreferenceStore::Entry&)>;
void setRecordCheck(RecordCheck check);
// The check the game set, for a record; "no reader" when none was set.
std::optional<std::string> checkRecord(const PreferenceStore::Entry& record);

// What the game says of the save in a store (for the history's list); set by the game.
using SaveDescriber = std::function<SaveHistory::About(const PreferenceStore&, const std::string& kind)>;
void setSaveDescriber(SaveDescriber describer);
SaveHistory::About describeSave(const PreferenceStore& store, const std::string& kind);

struct SaveFile {
    std::string time;                             // as written in the header
    std::vector<PreferenceStore::Entry> records;  // ordered by key
};
// Reads and checks a whole save text: valid JSON, the known format, every record of a
// kind the store holds and readable by the game (checkRecord). Throws
// std::runtime_error saying what is wrong, and with which record.
SaveFile readSaveFile(const std::string& text);

// The store's records replaced by these, in one transaction: every record or none.
void replaceRecords(PreferenceStore& store, const std::vector<PreferenceStore::Entry>& records);

// "lumavila-save-<yyyy-MM-dd-HH-mm-ss>.json": the name of an export made at that time.
std::string saveFileName(const DateTime& local);
// The store's save as a save file's text; throws std::runtime_error when it holds none.
std::string saveFileText(const PreferenceStore& store, const DateTime& local);

// The store's save into the named file (written beside, synced and renamed into place).
void exportSaveToFile(const PreferenceStore& store, const std::string& file, const DateTime& local);

// The command line's --export-save and --import-save on the store and history files:
// one line to `out` on success, to `err` on failure; the exit code. A refused import
// changes nothing; an accepted one first keeps the current save in the history.
int exportSaveCommand(const std::string& storeFile, const std::string& file, Clock& clock, std::ostream& out,
                      std::ostream& err);
int importSaveCommand(const std::string& storeFile, const std::string& historyFile, const std::string& file,
                      Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace luma
