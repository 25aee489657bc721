#include "game/UserSaveText.h"

#include "items/Item.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"

namespace {

std::string itemText(const Item& item) {
    return luma::RecordJson::write(UserVO::convertItemToVO(item));
}

// More changed items than this are written out in one pass instead of patched one by
// one: each patch of another length moves the rest of the record.
constexpr size_t kMostPatches = 16;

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
    luma::RecordJson::writeAround(head, "houseItems", before_, after_);
    refreshItems(engine, items);
    putHead();
    record_.replace(arrayEnd_, std::string::npos, after_);
    return record_;
}

void UserSaveText::putHead() {
    record_.replace(0, arrayStart_, before_);  // in place while its length stays
    // Offsets count from the array's start, so only the array's own place moves.
    arrayEnd_ = arrayEnd_ - arrayStart_ + before_.size();
    arrayStart_ = before_.size();
}

bool UserSaveText::sameList(const std::vector<luma::Ref<Item>>& items) const {
    if (items.size() != listed_.size()) return false;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].rawUnchecked() != listed_[i]) return false;
    return true;
}

void UserSaveText::refreshItems(luma::Engine& engine, const std::vector<luma::Ref<Item>>& items) {
    std::vector<size_t> dirty;
    for (luma::SceneNode* n : engine.takeWatchedChanges()) {
        auto it = byNode_.find(n);
        if (it == byNode_.end()) continue;
        for (int i = it->second; i >= 0; i = entries_[static_cast<size_t>(i)].sameNode) {
            entries_[static_cast<size_t>(i)].dirty = true;
            dirty.push_back(static_cast<size_t>(i));
        }
    }
    // A watched node deleted may be one of ours, and its address may be taken again:
    // then only the full pass, by lifetime-checked references, can tell.
    const bool someGone = engine.watchedGoneCount() != goneSeen_;
    goneSeen_ = engine.watchedGoneCount();
    if (!valid_ || someGone || listHadDead_ || !sameList(items) || dirty.size() > kMostPatches) {
        rebuild(items);
        return;
    }
    for (size_t i : dirty) {
        Entry& e = entries_[i];
        Item* item = e.item.get();
        if (!item || !item->node()) {  // cannot be without a deletion; be safe anyway
            rebuild(items);
            return;
        }
        patch(i, itemText(*item));
        e.dirty = false;
    }
}

void UserSaveText::patch(size_t index, const std::string& text) {
    Entry& e = entries_[index];
    record_.replace(arrayStart_ + e.offset, e.length, text);
    if (text.size() == e.length) return;
    const size_t grown = text.size(), was = e.length;
    e.length = grown;
    for (size_t i = index + 1; i < entries_.size(); ++i)
        entries_[i].offset = entries_[i].offset + grown - was;
    arrayEnd_ = arrayEnd_ + grown - was;
}

void UserSaveText::rebuild(const std::vector<luma::Ref<Item>>& items) {
    std::vector<Entry> old = std::move(entries_);
    std::unordered_map<const luma::SceneNode*, int> oldByNode = std::move(byNode_);
    const std::string oldRecord = std::move(record_);
    const size_t oldArrayStart = arrayStart_;
    entries_.clear();
    byNode_.clear();
    listed_.clear();
    entries_.reserve(items.size());
    listed_.reserve(items.size());
    for (const luma::Ref<Item>& ref : items) listed_.push_back(ref.rawUnchecked());

    record_.clear();
    record_.reserve(oldRecord.size() + 256);
    record_ += before_;
    arrayStart_ = record_.size();
    record_ += '[';
    listHadDead_ = false;
    for (const luma::Ref<Item>& ref : items) {
        Item* item = ref.get();
        if (!item || !item->node()) {  // as convertItemsToVO: nothing to keep
            listHadDead_ = true;
            continue;
        }
        luma::SceneNode* node = item->node();
        if (!entries_.empty()) record_ += ',';
        Entry e;
        e.item = ref;
        e.offset = record_.size() - arrayStart_;
        // The old text still holds when the same live item had no change since.
        bool reused = false;
        if (auto it = oldByNode.find(node); it != oldByNode.end()) {
            const Entry& o = old[static_cast<size_t>(it->second)];
            if (o.item.get() == item && !o.dirty) {
                record_.append(oldRecord, oldArrayStart + o.offset, o.length);
                reused = true;
            }
        }
        if (!reused) record_ += itemText(*item);
        e.length = record_.size() - arrayStart_ - e.offset;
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
    record_ += ']';
    arrayEnd_ = record_.size();
    record_ += after_;
    // Nodes no longer listed need not be watched any more.
    for (Entry& o : old)
        if (Item* item = o.item.get(); item && item->node() && !byNode_.count(item->node()))
            item->node()->setWatched(false);
    valid_ = true;
}
