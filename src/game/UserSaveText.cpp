#include "game/UserSaveText.h"

#include "items/Item.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"

namespace {

std::string itemText(const Item& item) {
    return luma::RecordJson::write(UserVO::convertItemToVO(item));
}

}  // namespace

UserSaveText::~UserSaveText() {
    unwatchAll();
}

void UserSaveText::unwatchAll() {
    for (Entry& e : entries_)
        if (Item* item = e.item.get(); item && item->node()) item->node()->setWatched(false);
}

void UserSaveText::forget() {
    unwatchAll();
    entries_.clear();
    listed_.clear();
    byNode_.clear();
    valid_ = false;
    record_.clear();
}

const std::string& UserSaveText::text(luma::Engine& engine, const UserVO& head,
                                      const std::vector<luma::Ref<Item>>& items) {
    const bool itemsChanged = refreshItems(engine, items);
    luma::RecordJson::writeAround(head, "houseItems", before_, after_);
    if (itemsChanged || record_.empty() || before_.size() != beforeSize_) {
        size_t size = before_.size() + after_.size() + 2;
        for (const Entry& e : entries_) size += e.text.size() + 1;
        record_.clear();
        record_.reserve(size);
        record_ += before_;
        record_ += '[';
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (i) record_ += ',';
            record_ += entries_[i].text;
        }
        record_ += ']';
        beforeSize_ = before_.size();
        itemsEnd_ = record_.size();
        record_ += after_;
    } else {
        // Same items and a head of the same length: only the head and the tail are new.
        record_.replace(0, beforeSize_, before_);
        record_.replace(itemsEnd_, std::string::npos, after_);
    }
    return record_;
}

bool UserSaveText::sameList(const std::vector<luma::Ref<Item>>& items) const {
    if (items.size() != listed_.size()) return false;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].rawUnchecked() != listed_[i]) return false;
    return true;
}

bool UserSaveText::refreshItems(luma::Engine& engine, const std::vector<luma::Ref<Item>>& items) {
    bool anyDirty = false;
    for (luma::SceneNode* n : engine.takeWatchedChanges()) {
        auto it = byNode_.find(n);
        if (it == byNode_.end()) continue;
        for (int i = it->second; i >= 0; i = entries_[static_cast<size_t>(i)].sameNode)
            entries_[static_cast<size_t>(i)].dirty = true;
        anyDirty = true;
    }
    // A watched node deleted may be one of ours, and its address may be taken again:
    // then only the full check below, by lifetime-checked references, can tell.
    const bool someGone = engine.watchedGoneCount() != goneSeen_;
    goneSeen_ = engine.watchedGoneCount();
    if (valid_ && !someGone && sameList(items)) {
        if (!anyDirty) return false;
        bool allThere = true;
        for (Entry& e : entries_)
            if (e.dirty) {
                if (Item* item = e.item.get(); item && item->node()) {
                    e.text = itemText(*item);
                    e.dirty = false;
                } else {
                    allThere = false;
                }
            }
        if (allThere) return true;
    }
    rebuildEntries(items);
    return true;
}

void UserSaveText::rebuildEntries(const std::vector<luma::Ref<Item>>& items) {
    std::vector<Entry> old = std::move(entries_);
    std::unordered_map<const luma::SceneNode*, int> oldByNode = std::move(byNode_);
    entries_.clear();
    byNode_.clear();
    entries_.reserve(items.size());
    listed_.clear();
    for (const luma::Ref<Item>& ref : items) listed_.push_back(ref.rawUnchecked());
    for (const luma::Ref<Item>& ref : items) {
        Item* item = ref.get();
        if (!item || !item->node()) continue;  // as convertItemsToVO: nothing to keep
        luma::SceneNode* node = item->node();
        Entry e;
        e.item = ref;
        // The old text still holds when the same live item had no change since.
        bool reused = false;
        if (auto it = oldByNode.find(node); it != oldByNode.end()) {
            Entry& o = old[static_cast<size_t>(it->second)];
            if (o.item.get() == item && !o.dirty) {
                e.text = o.text;
                reused = true;
            }
        }
        if (!reused) e.text = itemText(*item);
        node->setWatched(true);
        const int index = static_cast<int>(entries_.size());
        auto [at, fresh] = byNode_.try_emplace(node, index);
        if (!fresh) {
            // Chain it after the node's last entry so far.
            int last = at->second;
            while (entries_[static_cast<size_t>(last)].sameNode >= 0)
                last = entries_[static_cast<size_t>(last)].sameNode;
            entries_[static_cast<size_t>(last)].sameNode = index;
        }
        entries_.push_back(std::move(e));
    }
    // Nodes no longer listed need not be watched any more.
    for (Entry& o : old)
        if (Item* item = o.item.get(); item && item->node() && !byNode_.count(item->node()))
            item->node()->setWatched(false);
    valid_ = true;
}
