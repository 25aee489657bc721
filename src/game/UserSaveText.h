#pragma once
// The text of the "user" record, kept from one save to the next.
//
// The placed items are nearly all of a large household's record and seldom change, so
// each item's text is kept and written again only when its node or the item itself
// says it changed (SceneNode watching). The rest of the record is small and written
// afresh each time. The result is byte for byte what RecordJson::write gives for the
// whole record, and a test build checks that at every save (EngineConfig::selfChecks).

#include <string>
#include <unordered_map>
#include <vector>

#include "game/UserVO.h"

namespace luma {
class Engine;
class SceneNode;
}  // namespace luma

class UserSaveText {
public:
    UserSaveText() = default;
    UserSaveText(const UserSaveText&) = delete;
    UserSaveText& operator=(const UserSaveText&) = delete;
    ~UserSaveText();

    // The record's text: `head` for everything but its houseItems (which are ignored),
    // and the given items, dead ones left out, as convertItemsToVO would.
    const std::string& text(luma::Engine& engine, const UserVO& head,
                            const std::vector<luma::Ref<Item>>& items);
    // Starts over: the next text writes every item again.
    void forget();

private:
    struct Entry {
        luma::Ref<Item> item;
        std::string text;
        int sameNode = -1;  // the next entry of the same node: a list may hold one twice
        bool dirty = false;
    };
    // Brings the entries up to date; true when any item's text changed.
    bool refreshItems(luma::Engine& engine, const std::vector<luma::Ref<Item>>& items);
    bool sameList(const std::vector<luma::Ref<Item>>& items) const;
    void rebuildEntries(const std::vector<luma::Ref<Item>>& items);
    void unwatchAll();

    std::vector<Entry> entries_;
    // The pointers the items were listed under, side by side for a quick compare.
    std::vector<const Item*> listed_;
    std::unordered_map<const luma::SceneNode*, int> byNode_;  // first entry of each node
    unsigned long long goneSeen_ = 0;
    bool valid_ = false;

    std::string record_;
    size_t beforeSize_ = 0;  // the record up to and with "houseItems":
    size_t itemsEnd_ = 0;    // where the items' array ends
    std::string before_, after_;
};
