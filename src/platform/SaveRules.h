#pragma once
// What the game says of its own records, for the engine's save files and history: which
// records it can read, which keys are the game (and not the device's settings), whether a
// whole save is a game it can play, and how a save is shown in the list. The game hands
// these to every call that reads or replaces a save, so nothing of it is process-wide.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/PreferenceStore.h"

namespace luma {

class Assets;

// What the game tells of a save, for the list of saved games.
struct SaveAbout {
    std::string kind;  // "auto", "manual" (the player's), "before restore", "before import"
    std::string houseName;
    double money = 0;
    int level = 0;
    int members = 0;
};

struct SaveRules {
    // Why a record cannot be taken into the store, or none when the game can read it.
    // Without one every record is refused.
    std::function<std::optional<std::string>(const PreferenceStore::Entry&)> record;
    // Whether a key is one of the game's own records (the household, its jobs, its walls),
    // which a load or an import replaces; every other key (the settings, the rating
    // prompt's) stays with the device. Without it every key is a game record.
    std::function<bool(const std::string& key)> isGame;
    // Why a whole save is not a game the game can play (no player record, a house that does
    // not exist...), or none. `assets` may be null where no assets are at hand.
    std::function<std::optional<std::string>(const std::vector<PreferenceStore::Entry>&, const Assets*)> save;
    // What the game says of the save in a store; without it only the kind is known.
    std::function<SaveAbout(const PreferenceStore&, const std::string& kind)> describe;

    std::optional<std::string> checkRecord(const PreferenceStore::Entry& r) const {
        if (!record) return "the game has no reader for it";
        return record(r);
    }
    bool isGameRecord(const std::string& key) const { return !isGame || isGame(key); }
    std::optional<std::string> checkSave(const std::vector<PreferenceStore::Entry>& records,
                                         const Assets* assets) const {
        if (!save) return std::nullopt;
        return save(records, assets);
    }
    SaveAbout describeSave(const PreferenceStore& store, const std::string& kind) const {
        if (describe) return describe(store, kind);
        SaveAbout about;
        about.kind = kind;
        return about;
    }
};

}  // namespace luma
