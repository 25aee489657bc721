/*
 * Looks items up by id in a list from the scene data, skipping empty entries.
 */
#include "items/ItemDatabase.h"

#include "items/Item.h"

LUMA_REGISTER(ItemDatabase) {
    b.data("items", &ItemDatabase::items);
}

Item* ItemDatabase::getItemByID(int id) const {
    for (auto& ref : items)
        if (Item* item = ref.get(); item && item->getId() == id) return item;
    return nullptr;
}
