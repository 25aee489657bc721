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

#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/PreferenceStore.h"
#include "platform/SaveRules.h"
#include "platform/Services.h"
#include "platform/Version.h"

namespace luma {

constexpr int kSaveFileFormat = 1;
// Far above any household the game can make; a larger file is refused unread.
constexpr size_t kSaveFileMaxBytes = 4u << 20;
// The game's records nest a few levels deep; a deeper file is refused before it is parsed
// (a parser that follows it could run out of stack).
constexpr int kSaveFileMaxDepth = 64;
// Every record is written in full at each save: many thousands would make each save slow.
constexpr size_t kSaveFileMaxRecords = 1200;

std::string writeSaveFile(const std::vector<PreferenceStore::Entry>& records, const DateTime& local);

struct SaveFile {
    std::string time;                             // as written in the header
    std::vector<PreferenceStore::Entry> records;  // ordered by key
};
// Reads and checks a whole save text: its size and nesting, valid JSON, the known format,
// every record of a kind the store holds and readable by the game (the rules' record check),
// and the whole a game (their save check, with these assets). Throws std::runtime_error
// saying what is wrong, and with which record.
SaveFile readSaveFile(const std::string& text, const SaveRules& rules, const Assets* assets = nullptr);

// The store's game records (the rules' isGameRecord) replaced by the game records among
// these, in one transaction: every record or none. Every other key of the store stays as it is.
void replaceRecords(PreferenceStore& store, const std::vector<PreferenceStore::Entry>& records,
                    const SaveRules& rules);

// "lumavila-save-<yyyy-MM-dd-HH-mm-ss>.json": the name of an export made at that time.
std::string saveFileName(const DateTime& local);
// The store's save as a save file's text; throws std::runtime_error when it holds none, or
// when the text is one readSaveFile would refuse (an export is always importable).
std::string saveFileText(const PreferenceStore& store, const DateTime& local, const SaveRules& rules,
                         const Assets* assets = nullptr);

// The store's save into the named file (written beside, synced and renamed into place).
void exportSaveToFile(const PreferenceStore& store, const std::string& file, const DateTime& local,
                      const SaveRules& rules, const Assets* assets = nullptr);

}  // namespace luma
