#pragma once
// What the game knows of its own stored records, for the engine's save file and history:
// which records it can read (an import takes nothing else), and what a save is (its
// house's name, money and level, shown in the list of saves).

#include <optional>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/PreferenceStore.h"
#include "platform/SaveHistory.h"
#include "platform/Services.h"

namespace luma {
class Engine;
}

namespace SaveRecords {

// What a key of the store holds. The game itself is the player, job, wall and goals
// records: a load or an import replaces those and nothing else. The settings and the rating
// prompt's keys stay with the device (a rated game is never asked again), and copies kept
// aside stay where they are. A new record of the game (its own key) gets a kind here, a
// case in kindOf and isGameRecord, and its reader in check(); until then its key reads as
// a painted wall's.
enum class Kind { Player, Job, Wall, Goals, Setting, Rating, KeptCopy, SaveCount };
Kind kindOf(const std::string& key);
bool isGameRecord(const std::string& key);
// How many saves this device's store has committed, raised by every save in the same
// transaction. It stays with the device: a saved game in the list that counts higher than
// the store is a save the store lost (its log rolled back).
constexpr const char* SAVE_COUNT_KEY = "saveCount";
// When the newest saved game of the list counts higher than the store, puts the newest
// readable one in place (as restoreNewestReadable) and gives its time; none otherwise, and
// none for a store file made new at this start (the player deleted the save).
std::optional<luma::DateTime> restoreIfHistoryNewer(luma::Engine& engine);
// At most this many painted walls in a save: far more than every house has walls.
constexpr size_t MAX_WALLS = 1000;

// Why the game cannot read this record, or none when its own readers take it.
std::optional<std::string> check(const luma::PreferenceStore::Entry& record);
// Why a whole save is not a game that can be played (no player record, its house not among
// these assets, too many walls), or none. Every record has passed check() already.
std::optional<std::string> checkSave(const std::vector<luma::PreferenceStore::Entry>& records,
                                     const luma::Assets* assets);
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
// The checks and the description above, as the engine's save files and history take them:
// every call that reads, replaces or lists a save is handed these.
const luma::SaveRules& rules();

}  // namespace SaveRecords
