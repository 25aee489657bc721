#pragma once
// What the game knows of its own stored records, for the engine's save file and history:
// which records it can read (an import takes nothing else), and what a save is (its
// house's name, money and level, shown in the list of saves).

#include <optional>
#include <string>

#include "platform/PreferenceStore.h"
#include "platform/SaveHistory.h"
#include "platform/Services.h"

namespace luma {
class Engine;
}

namespace SaveRecords {

// Why the game cannot read this record, or none when its own readers take it.
std::optional<std::string> check(const luma::PreferenceStore::Entry& record);
// A template's name the game may load: no folder, no way up, nothing unprintable.
bool safeResourceName(const std::string& name);
// A key that keepUnreadableRecord made: "<key>.unreadable", "<key>.unreadable.2", ...
bool isKeptCopy(const std::string& key);
// Puts the newest save of the history that the game can read (every record, and its house
// template there) in place of the store's records, in one transaction, keeping the copies
// of unreadable records aside. Gives its time; none when the history holds no such save.
std::optional<luma::DateTime> restoreNewestReadable(luma::Engine& engine);
// The house's name, money and level of the save in this store (empty when it has none).
luma::SaveHistory::About describe(const luma::PreferenceStore& store, const std::string& kind);
// Hands the engine's save files and history the two above: until then every record of a
// save file is refused. The program calls it as it starts, and the game's scene again as it
// loads (a web page has no start of its own); a second call changes nothing.
void install();

}  // namespace SaveRecords
