#pragma once
// A plain list of items set in the scene data.

#include <vector>

#include "platform/Widgets.h"

class Item;

class ItemDatabase : public luma::SceneComponent {
    LUMA_COMPONENT(ItemDatabase)
public:
    std::vector<luma::Ref<Item>> items;

    std::vector<luma::Ref<Item>>& getItemList() { return items; }
    // The first item of the list with this id, or none.
    Item* getItemByID(int id) const;
};
