// The item's data and display: labels, sell price, shared references, ids, type tests,
// the menu check dispatch and the item list.

#include <gtest/gtest.h>

#include "house/HouseUpgradeController.h"
#include "items/ItemDatabase.h"
#include "items/ItemsWorld.h"

using namespace items_test;

namespace {

// One table row: price and exp are fed in, and the other fields are what the shop entry must then
// show. Prices count hundredths, so 50000 reads "$ 500,00"; sellPrice is in that same unit.
struct Shown {
    double price;
    int exp;
    const char* priceText;
    const char* expText;
    double sellPrice;
};

}  // namespace

TEST(ItemModel, ShopEntryShowsPriceNameExperienceAndWorksOutItsSellPrice) {
    const Shown cases[] = {
        {50000, 10, "$ 500,00", "+10 Exp", 42500},
        {1234, 3, "$ 12,34", "+3 Exp", 1048.9},
        {0, 0, "$ 0,00", "+0 Exp", 0},
    };
    for (const Shown& c : cases) {
        ItemValues s;
        s.price = c.price;
        s.exp = c.exp;
        s.shown = "Sofa";
        ItemsWorld world({s});
        Item* e = world.entry();
        // Stops the test here, because every check below goes through this pointer.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getPriceTX()->text, c.priceText);
        ASSERT_NE(e->getExpValueTX(), nullptr);
        EXPECT_EQ(e->getExpValueTX()->text, c.expText);
        EXPECT_EQ(e->getNameTX()->text, "Sofa");
        // Compared with a tolerance since 1234 less 15 % gives 1048.9, which a double cannot hold
        // exactly. The price is streamed so a failure tells which row broke.
        EXPECT_NEAR(e->sellPrice, c.sellPrice, 1e-9) << c.price;
        EXPECT_FALSE(e->getComprado());
        // A shop entry keeps id 0; numbering starts at 1 with the first bought item.
        EXPECT_EQ(e->getId(), 0);
    }
}

TEST(ItemModel, SellPriceIsNotRounded) {
    ItemValues s;
    s.price = 1234;
    ItemsWorld world({s});
    // 85 % of 1234 in double precision, not a whole hundredth.
    EXPECT_DOUBLE_EQ(world.entry()->sellPrice, 1234 + 1234 * -0.15);
    // Rounding to a whole unit would turn 1048.9 into 1049, so this fails as soon as someone adds
    // it.
    EXPECT_NE(world.entry()->sellPrice, 1049.0);
}

// The experience label sits at child index 6. With six children the last index is 5, so the getter
// must return null while indexes 2 and 3 still resolve.
TEST(ItemModel, SixChildrenMeanNoExperienceLabelButPriceAndNameStillShow) {
    ItemValues s;
    s.expLabel = false;
    s.price = 2500;
    ItemsWorld world({s});
    Item* e = world.entry();
    EXPECT_EQ(e->node()->childCount(), 6u);
    EXPECT_EQ(e->getExpValueTX(), nullptr);
    EXPECT_EQ(e->getPriceTX()->text, "$ 25,00");
    EXPECT_EQ(e->getNameTX()->text, "Cama");
    // Hiding the labels of a placed copy works without the experience label too.
    Item* placed = world.place();
    EXPECT_FALSE(placed->getPriceTX()->node()->activeSelf());
    EXPECT_FALSE(placed->getNameTX()->node()->activeSelf());
}

// The getters depend on child order, not on names. Price and name are both a TextLabel at indexes
// 2 and 3, so swapping them in a template would raise no type mismatch and simply show each text
// in the wrong place.
TEST(ItemModel, PartsAreFoundByChildPosition) {
    ItemsWorld world;
    Item* e = world.entry();
    luma::SceneNode* n = e->node();
    EXPECT_EQ(e->getBg(), n->child(0));
    EXPECT_EQ(e->getImagem(), n->child(1)->getComponent<luma::ImageWidget>());
    EXPECT_EQ(e->getPriceTX(), n->child(2)->getComponent<luma::TextLabel>());
    EXPECT_EQ(e->getNameTX(), n->child(3)->getComponent<luma::TextLabel>());
    EXPECT_EQ(e->getItemMenu(), n->child(4));
    EXPECT_EQ(e->getSellOptionsMenu(), n->child(5));
    EXPECT_EQ(e->getExpValueTX(), n->child(6)->getComponent<luma::TextLabel>());
}

TEST(ItemModel, TooFewChildrenLeaveTheMissingPartsEmptyInsteadOfFailing) {
    luma::test::TestWorld w;
    // Only indexes 0 and 1 exist here, so every part from the price label onwards is missing.
    w.writeAsset("Prefabs/Items/Odd", R"({"name": "Odd", "components": [{"class": "Item", "buyPrice": 100}],
      "children": [{"name": "BG"}, {"name": "Picture", "components": [{"class": "ImageWidget"}]}]})");
    w.loadScene(R"({"name": "Root"})");
    luma::SceneNode* n = w.engine->instantiate(*w.engine->templates().load("Prefabs/Items/Odd"));
    Item* item = n->getComponent<Item>();
    EXPECT_NE(item->getImagem(), nullptr);
    EXPECT_EQ(item->getPriceTX(), nullptr);
    EXPECT_EQ(item->getItemMenu(), nullptr);
    // 100 less 15 % is 85: the sell price is worked out even though there is no label to show the
    // price. No frame has run since instantiate, so the value must be ready when that call
    // returns.
    EXPECT_DOUBLE_EQ(item->sellPrice, 85);
    EXPECT_EQ(w.log->errorCount(), 0);
    // Operations that need the missing windows skip them.
    item->mostrarItemMenu();
    item->showSellOptions();
    item->ativar();
    // The log is checked a second time so that an error from the three calls above can be told
    // apart from one raised while the item was set up.
    EXPECT_EQ(w.log->errorCount(), 0);
}

// The references are static, so one assignment affects every item. Placing an item is what
// triggers the lookup, and it must only fill a reference that reads null.
TEST(ItemModel, SharedReferencesAreLookedUpOnlyWhileEmptyOrGone) {
    ItemsWorld world;
    EXPECT_EQ(Item::user.get(), world.user());
    EXPECT_EQ(Item::houseController.get(), world.house());
    ASSERT_NE(Item::itemController.get(), nullptr);

    // Another player state, still alive: later items keep it and do not look again.
    luma::SceneNode* other = world.engine().createNode("OtherUser");
    User* otherUser = other->addComponent<User>();
    Item::user = otherUser;
    world.place();
    EXPECT_EQ(Item::user.get(), otherUser);

    // Once its node is gone, the next item finds the node named "User" again.
    other->destroy();
    // A frame runs after destroy before the reference is expected to read null. Nobody clears
    // Item::user by hand; it has to notice by itself that its target is gone.
    world.w.frames(1);
    EXPECT_EQ(Item::user.get(), nullptr);
    world.place();
    EXPECT_EQ(Item::user.get(), world.user());
}

TEST(ItemModel, BoughtItemsGetRisingIdsAndTheCounterSurvivesASave) {
    ItemsWorld world;
    EXPECT_EQ(Item::controlID, 0);
    // Enough money that the price cannot block either purchase.
    world.user()->money = 1e9;
    world.entry()->click();
    world.entry()->click();
    auto& items = world.user()->getHouseItens();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->getId(), 1);
    EXPECT_EQ(items[1]->getId(), 2);
    EXPECT_TRUE(items[0]->getComprado());

    // Saved with the counter at 7 and restored in the next run: the items keep their ids
    // and the next bought item gets 8.
    Item::controlID = 7;
    // The controller is created before saveUser is called; keep that order when changing the
    // setup.
    world.engine().createNode("HouseUpgrade")->addComponent<HouseUpgradeController>();
    world.user()->saveUser();
    std::optional<std::string> saved = world.engine().prefs().getString("user");
    ASSERT_TRUE(saved.has_value());
    // The restart puts the static counter back to 0, so the 7 expected further down can only come
    // from the saved record. The items reference belongs to the world before the restart and is
    // not used again.
    world.w.restart();
    EXPECT_EQ(Item::controlID, 0);
    // The test world's store lives in memory: carry the record over by hand.
    world.engine().prefs().setString("user", *saved);
    // Loading must come after the record is written back, otherwise there would be nothing to
    // restore.
    world.load(false);
    EXPECT_EQ(Item::controlID, 7);
    auto& restored = world.user()->getHouseItens();
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0]->getId(), 1);
    EXPECT_EQ(restored[1]->getId(), 2);
    world.user()->money = 1e9;
    world.entry()->click();
    ASSERT_EQ(restored.size(), 3u);
    // The new id is the restored counter plus one, 7 + 1 = 8. Deriving it from the list size or
    // the highest id in use would give 3.
    EXPECT_EQ(restored[2]->getId(), 8);
}

TEST(ItemModel, TypeTests) {
    // A bare item without a node is enough, as the type tests need only itemType. The same object
    // is reused for every row, so a cached answer would show up as a failure.
    Item item;
    struct Case {
        ItemType type;
        bool cama, banho, brinquedo;
    };
    const Case cases[] = {
        {ItemType::CAMA, true, false, false},         {ItemType::BANHEIRA, false, true, false},
        {ItemType::CHUVEIRO, false, true, false},     {ItemType::PISCINA, false, false, true},
        {ItemType::ESCORREGADOR, false, false, true}, {ItemType::CAIXA_AREIA, false, false, true},
        {ItemType::TV, false, false, false},          {ItemType::SOFA, false, false, false},
    };
    for (const Case& c : cases) {
        item.itemType = c.type;
        EXPECT_EQ(item.itemTipoCama(), c.cama) << itemTypeName(c.type);
        EXPECT_EQ(item.itemTipoBanho(), c.banho) << itemTypeName(c.type);
        EXPECT_EQ(item.itemTipoBrinquedo(), c.brinquedo) << itemTypeName(c.type);
    }
    EXPECT_STREQ(itemTypeName(ItemType::GATO), "GATO");
    // A value without a name gives an empty string, not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(itemTypeName(static_cast<ItemType>(36)), "");
}

namespace {
// The on/off flags of the five menu buttons, compared in one go by the defaulted operator. The
// field order must match the list in buttons(): all are bool, so a swap there would still compile.
struct ButtonState {
    bool action, counter, sell, previous, next;
    bool operator==(const ButtonState&) const = default;
};
ButtonState buttons(ItemMenuController* m) {
    return {m->actionButton->activeSelf(), m->counterActionButton->activeSelf(), m->sellButton->activeSelf(),
            m->comodoAnteriorButton->activeSelf(), m->proximoComodoButton->activeSelf()};
}
void setButtons(ItemMenuController* m, ButtonState s) {
    m->actionButton->setActive(s.action);
    m->counterActionButton->setActive(s.counter);
    m->sellButton->setActive(s.sell);
    m->comodoAnteriorButton->setActive(s.previous);
    m->proximoComodoButton->setActive(s.next);
}
}  // namespace

TEST(ItemModel, VerifyButtonsChangesNothingOnANonInteractableItemOrASofa) {
    for (int type = 0; type < ITEM_TYPE_COUNT; ++type) {
        for (bool interactable : {false, true}) {
            // Every type runs as non-interactable, but only SOFA also runs as interactable, which
            // makes ITEM_TYPE_COUNT + 1 runs, each in a fresh world.
            if (interactable && type != static_cast<int>(ItemType::SOFA)) continue;
            ItemValues s;
            s.type = type;
            s.interactable = interactable;
            ItemsWorld world({s});
            world.showRoom(1);
            Item* item = world.place();
            world.character(true, /*dormindo=*/true, item);
            item->mostrarItemMenu();
            ItemMenuController* m = world.menu();
            ASSERT_NE(m, nullptr);
            // A mix of on and off, so that switching all buttons on or all off would be noticed.
            // It is set after the menu has opened, which overwrites whatever opening it did to the
            // buttons.
            const ButtonState odd{true, true, false, false, true};
            setButtons(m, odd);
            item->verifyButtons();
            EXPECT_EQ(buttons(m), odd) << itemTypeName(static_cast<ItemType>(type));
        }
    }
}

TEST(ItemModel, GetItemByIdGivesTheFirstMatch) {
    ItemsWorld world;
    Item* a = world.place();
    Item* b = world.place();
    Item* c = world.place();
    b->setId(5);
    c->setId(5);
    luma::SceneNode* n = world.engine().createNode("Database");
    auto* db = n->addComponent<ItemDatabase>();
    EXPECT_EQ(db->getItemByID(5), nullptr);  // empty list
    // Both b and c carry id 5, so list order decides and b wins.
    db->items = {a, b, c};
    EXPECT_EQ(db->getItemByID(5), b);
    EXPECT_EQ(db->getItemByID(a->getId()), a);
    EXPECT_EQ(db->getItemByID(99), nullptr);
    // Compares addresses: the getter must hand out the list itself, not a copy.
    EXPECT_EQ(&db->getItemList(), &db->items);
}
