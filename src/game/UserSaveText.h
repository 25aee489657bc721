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
    // An item's text lives in record_ itself, at `offset` from the start of the items'
    // array: a change of one item patches the record in place.
    struct Entry {
        luma::Ref<Item> item;
        size_t offset = 0;
        size_t length = 0;
        int sameNode = -1;  // the next entry of the same node: a list may hold one twice
        bool dirty = false;
    };
    // Brings the items' array in record_ up to date.
    void refreshItems(luma::Engine& engine, const std::vector<luma::Ref<Item>>& items);
    bool sameList(const std::vector<luma::Ref<Item>>& items) const;
    // Writes the array anew, keeping the text of every item that did not change.
    void rebuild(const std::vector<luma::Ref<Item>>& items);
    // Puts an entry's new text in place, moving what follows when its length changed.
    void patch(size_t index, const std::string& text);
    void putHead();
    void unwatchAll();

    std::vector<Entry> entries_;
    // The pointers the items were listed under, side by side for a quick compare.
    std::vector<const Item*> listed_;
    std::unordered_map<const luma::SceneNode*, int> byNode_;  // first entry of each node
    unsigned long long goneSeen_ = 0;
    bool valid_ = false;
    // The list held an empty or dead reference: a new item could take its address, so
    // the quick compare of pointers cannot be trusted while it is there.
    bool listHadDead_ = false;

    // before_ + "[" + the items' texts joined by "," + "]" + after_
    std::string record_;
    size_t arrayStart_ = 0;  // where the '[' is: the head's length
    size_t arrayEnd_ = 0;    // just after the ']'
    std::string before_, after_;
};
