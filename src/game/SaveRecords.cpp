#include "game/SaveRecords.h"

#include <algorithm>
#include <set>

#include "ads/RatingController.h"
#include "game/Guia.h"
#include "game/Objetivos.h"
#include "game/Settings.h"
#include "game/UserVO.h"
#include "house/House.h"
#include "jobs/JobVO.h"
#include "painting/PaintableVO.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/SaveFile.h"
#include "platform/TemplateStore.h"
#include "ui/Tradutor.h"

namespace SaveRecords {

bool isKeptCopy(const std::string& key) {
    // keepUnreadableRecord's copies: "<key>.unreadable", "<key>.unreadable.2", ...
    size_t at = key.rfind(".unreadable");
    if (at == std::string::npos || at == 0) return false;
    std::string rest = key.substr(at + 11);
    if (rest.empty()) return true;
    if (rest[0] != '.' || rest.size() == 1) return false;
    for (size_t i = 1; i < rest.size(); ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    return true;
}

namespace {

bool isJobKey(const std::string& key) {
    if (key.rfind("JOB-", 0) != 0 || key.size() == 4 || key.size() > 14) return false;
    for (size_t i = 4; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9') return false;
    return true;
}

std::optional<std::string> needText(const luma::PreferenceStore::Entry& r) {
    if (r.isInt) return std::string("a number where the game keeps a text");
    return std::nullopt;
}

// The same checks the restore makes before it loads a template by these names.
std::optional<std::string> checkUser(const std::string& text) {
    auto vo = luma::RecordJson::read<UserVO>(text);
    if (!vo) return std::string("not a readable player record");
    if (auto which = vo->outOfRange()) return "a number out of range (" + *which + ")";
    // Each item its own id, all below the next one a purchase takes; a repeated id would
    // make selling one item take another with it.
    std::set<int> ids;
    for (const ItemVO& i : vo->houseItems) {
        if (i.id < 1 || i.id > vo->itemControlId)
            return "the item id " + std::to_string(i.id) + " is not below the next id (itemControlId " +
                   std::to_string(vo->itemControlId) + ")";
        if (!ids.insert(i.id).second) return "the item id " + std::to_string(i.id) + " is used twice";
    }
    if (!safeResourceName(vo->housePrefabName)) return "the house template \"" + vo->housePrefabName + "\"";
    for (const CharacterVO& c : vo->characters)
        if (!safeResourceName(withoutClone(c.prefabName)))
            return "the character template \"" + c.prefabName + "\"";
    for (const ItemVO& i : vo->houseItems)
        if (!safeResourceName(withoutClone(i.prefabName)))
            return "the item template \"" + i.prefabName + "\"";
    return std::nullopt;
}

}  // namespace

bool safeResourceName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

Kind kindOf(const std::string& key) {
    if (isKeptCopy(key)) return Kind::KeptCopy;
    if (key == UserVO::KEY) return Kind::Player;
    if (isJobKey(key)) return Kind::Job;
    if (key == Objetivos::KEY) return Kind::Goals;
    if (key == Tradutor::IDIOMA_KEY || key == Settings::MUSIC_KEY || key == Settings::EFFECTS_KEY ||
        key == Settings::FULLSCREEN_KEY || key == Guia::DONE_KEY)
        return Kind::Setting;
    if (key == "rate" || key == "initialDate") return Kind::Rating;
    if (key == SAVE_COUNT_KEY) return Kind::SaveCount;
    return Kind::Wall;  // every other key is a painted wall's id
}

bool isGameRecord(const std::string& key) {
    Kind k = kindOf(key);
    return k == Kind::Player || k == Kind::Job || k == Kind::Wall || k == Kind::Goals;
}

std::optional<std::string> checkSave(const std::vector<luma::PreferenceStore::Entry>& records,
                                     const luma::Assets* assets) {
    const luma::PreferenceStore::Entry* user = nullptr;
    size_t walls = 0;
    for (const luma::PreferenceStore::Entry& r : records) {
        if (r.key == UserVO::KEY) user = &r;
        if (kindOf(r.key) == Kind::Wall) ++walls;
    }
    if (!user) return std::string("the save holds no player record (no game to play)");
    if (walls > MAX_WALLS)
        return "the save holds " + std::to_string(walls) + " painted walls, more than any house has";
    auto vo = luma::RecordJson::read<UserVO>(user->text);
    if (!vo) return std::string("the player record cannot be read");
    if (assets && !assets->resolve("Prefabs/House/" + vo->housePrefabName, {".json"}))
        return "the house template \"" + vo->housePrefabName + "\" does not exist in this game";
    return std::nullopt;
}

std::optional<std::string> check(const luma::PreferenceStore::Entry& r) {
    const std::string& key = r.key;
    if (isKeptCopy(key)) return needText(r);  // kept as it was, never read again
    if (key == "rate") {
        if (!r.isInt) return std::string("a text where the game keeps a number");
        return std::nullopt;
    }
    if (key == SAVE_COUNT_KEY) {
        if (!r.isInt || r.intValue < 0) return std::string("not a count of saves");
        return std::nullopt;
    }
    // The player's settings and the guide's mark are kept with the game and come back with it.
    if (key == Settings::MUSIC_KEY || key == Settings::EFFECTS_KEY) {
        if (!r.isInt) return std::string("a text where the game keeps a number");
        if (r.intValue < 0 || r.intValue > Settings::STEPS) return std::string("a volume out of range");
        return std::nullopt;
    }
    if (key == Settings::FULLSCREEN_KEY || key == Guia::DONE_KEY) {
        if (!r.isInt) return std::string("a text where the game keeps a number");
        if (r.intValue != 0 && r.intValue != 1) return std::string("neither 0 nor 1");
        return std::nullopt;
    }
    if (auto why = needText(r)) return why;
    if (key == Tradutor::IDIOMA_KEY) {
        if (r.text != "en" && r.text != "pt-BR") return std::string("not a language the game speaks");
        return std::nullopt;
    }
    if (key == UserVO::KEY) return checkUser(r.text);
    // Damaged goals are refused by the goals alone when the game reads them: the rest of
    // the save is still the household.
    if (key == Objetivos::KEY) return std::nullopt;
    if (key == "initialDate") {
        if (!luma::RecordJson::read<RatingController::JsonDateTime>(r.text))
            return std::string("not a date record");
        return std::nullopt;
    }
    if (isJobKey(key)) {
        auto job = luma::RecordJson::read<JobVO>(r.text);
        // As the job's own restore.
        if (!job || !job->readable()) return std::string("not a readable job record");
        return std::nullopt;
    }
    // Every other key is a painted wall's id.
    auto wall = luma::RecordJson::read<PaintableVO>(r.text);
    if (!wall) return std::string("not a record the game keeps");
    if (!wall->spriteName.empty() && !safeResourceName(wall->spriteName))
        return "the wallpaper \"" + wall->spriteName + "\"";
    return std::nullopt;
}

std::optional<luma::DateTime> restoreNewestReadable(luma::Engine& engine) {
    std::vector<luma::SaveHistory::Entry> entries;
    try {
        entries = engine.history().list();
    } catch (const std::exception& e) {
        engine.log().error(std::string("the list of saved games cannot be read: ") + e.what());
        return std::nullopt;
    }
    for (const luma::SaveHistory::Entry& entry : entries) {
        luma::SaveFile save;
        try {
            auto text = engine.history().saveText(entry.id);
            if (!text) continue;
            save = luma::readSaveFile(*text, rules(), &engine.assets());
        } catch (const std::exception&) {
            continue;  // a damaged entry: the next older one may do
        }
        auto user = std::find_if(save.records.begin(), save.records.end(),
                                 [](const luma::PreferenceStore::Entry& r) { return r.key == UserVO::KEY; });
        if (user == save.records.end()) continue;
        auto vo = luma::RecordJson::read<UserVO>(user->text);
        if (!vo || !engine.templates().loadComponent<House>("Prefabs/House/" + vo->housePrefabName)) continue;
        try {
            // Only the game's records: the copies kept aside and the settings stay.
            luma::replaceRecords(engine.prefs(), save.records, rules());
        } catch (const std::exception& e) {
            engine.log().error(std::string("the saved game cannot be put in place: ") + e.what());
            return std::nullopt;
        }
        return entry.when;
    }
    return std::nullopt;
}

std::optional<luma::DateTime> restoreIfHistoryNewer(luma::Engine& engine) {
    // A store made new at this start was deleted by the player (or never was): a new game.
    if (!engine.storeError().empty() || engine.prefs().madeNew()) return std::nullopt;
    int newest = 0;
    try {
        std::vector<luma::SaveHistory::Entry> entries = engine.history().list();
        if (entries.empty()) return std::nullopt;
        auto text = engine.history().saveText(entries.front().id);
        if (!text) return std::nullopt;
        for (const luma::PreferenceStore::Entry& r :
             luma::readSaveFile(*text, rules(), &engine.assets()).records)
            if (r.key == SAVE_COUNT_KEY) newest = static_cast<int>(r.intValue);
    } catch (const std::runtime_error&) {
        return std::nullopt;  // an unreadable newest entry tells nothing of the store
    } catch (const std::exception& e) {
        engine.log().error(std::string("the list of saved games cannot be read: ") + e.what());
        return std::nullopt;
    }
    const int stored = engine.prefs().getInt(SAVE_COUNT_KEY);
    if (newest <= stored) return std::nullopt;
    std::optional<luma::DateTime> when = restoreNewestReadable(engine);
    if (!when) return std::nullopt;
    try {
        // Counted from the list's, so that the next save does not look older again.
        engine.prefs().setInt(SAVE_COUNT_KEY, newest);
    } catch (const std::exception& e) {
        engine.log().error(std::string("the count of saves cannot be written: ") + e.what());
    }
    engine.log().error("the save file held save " + std::to_string(stored) +
                       " but the saved games hold save " + std::to_string(newest) +
                       " (its log was lost); the saved game of " + when->format("yyyy-MM-dd HH:mm:ss") +
                       " is loaded");
    return when;
}

luma::SaveHistory::About describe(const luma::PreferenceStore& store, const std::string& kind) {
    luma::SaveHistory::About about;
    about.kind = kind;
    if (auto text = store.getString(UserVO::KEY))
        if (auto vo = luma::RecordJson::read<UserVO>(*text)) {
            about.houseName = vo->houseName;
            about.money = vo->money;
            about.level = vo->level;
            about.members = static_cast<int>(vo->characters.size());
        }
    return about;
}

const luma::SaveRules& rules() {
    static const luma::SaveRules game{check, isGameRecord, checkSave, describe};
    return game;
}

}  // namespace SaveRecords
