// The item shop: purchases into the shown room and the back-yard page.

#include "HouseWorld.h"

namespace house_test {
namespace {

using luma::Vec3;

// Cama costs 50000 and has a placed form. Sem costs 100 and is written without one, so a refusal
// to sell it can't come from the price.
const char* kEntries = R"({"use": "Prefabs/Items/Cama"}, {"use": "Prefabs/Items/Sem"})";

struct Shop : HouseWorld {
    void SetUp() override {
        // The templates are written from the inside out: rooms, then the houses that list them,
        // then the items named in kEntries, and the scene last.
        for (const char* r : {"Sala de Estar", "Quarto", "Quintal"}) room(r);
        house("house2", {"Sala de Estar", "Quarto"}, 2);
        house("house3", {"Sala de Estar", "Quarto", "Quintal"}, 3);
        item("Cama", 50000);
        item("Sem", 100, /*withVariant=*/false);
        scene("", kEntries);
    }
    // Gives one flag per entry of contents, in their order, so comparing the whole list checks
    // both that the right page is open and that the others are closed.
    std::vector<bool> pages() {
        std::vector<bool> out;
        for (auto& p : shop()->contents) out.push_back(p->activeSelf());
        return out;
    }
};

TEST_F(Shop, StartsOnTheFirstPage) {
    w.frames(1);
    EXPECT_EQ(pages(), (std::vector<bool>{true, false, false}));
}

// Two purchases at 50000 use up 100000 exactly, so a price equal to the balance has to be
// accepted.
TEST_F(Shop, BuyingAtTheExactBalancePlacesTheNextIdOnTop) {
    HouseController* h = view("house2");
    user()->money = 100000;
    // The counter holds the last id given, not the next one: from 41 the two beds get 42 and 43,
    // and it ends at 43.
    Item::controlID = 41;
    Item* cama = shopEntry("Cama");
    ASSERT_NE(cama, nullptr);
    ASSERT_TRUE(shop()->comprar(cama));
    ASSERT_TRUE(shop()->comprar(cama));
    EXPECT_EQ(user()->money, 0);
    auto& items = user()->getHouseItens();
    ASSERT_EQ(items.size(), 2u);
    SceneNode* room = h->getComodoAtualGO();
    for (int i = 0; i < 2; ++i) {
        Item* it = items[i].get();
        EXPECT_EQ(it->getId(), 42 + i);
        EXPECT_EQ(it->node()->parent(), room);
        EXPECT_EQ(it->node()->localPosition(), (Vec3{0, 0, 0}));
        EXPECT_EQ(it->getComodoName(), "Sala de Estar-1");
        EXPECT_TRUE(it->getComprado());
        // The background and the price label belong to the shop entry's look, so the placed copy
        // has both switched off.
        EXPECT_FALSE(it->getBg()->activeSelf());
        EXPECT_FALSE(it->getPriceTX()->node()->activeSelf());
        EXPECT_EQ(it->getImagem()->size, (luma::Vec2{120, 80}));
        // The placed form keeps its button as its template has it.
        EXPECT_FALSE(it->node()->getComponent<luma::Button>()->enabled());
    }
    // Later siblings are drawn on top, so the newest purchase must be the last child of the room.
    EXPECT_EQ(room->child(room->childCount() - 1), items[1]->node());
    EXPECT_EQ(Item::controlID, 43);
    EXPECT_TRUE(cama->node()->activeInHierarchy());  // the entry stays in the shop
}

// With 49999 against a price of 50000, the refusal must leave the balance, the item list and the
// id counter as they were.
TEST_F(Shop, OneUnitShortIsRefused) {
    view("house2");
    user()->money = 49999;
    EXPECT_FALSE(shop()->comprar(shopEntry("Cama")));
    EXPECT_EQ(user()->money, 49999);
    EXPECT_TRUE(user()->getHouseItens().empty());
    EXPECT_EQ(floatingText(), "Not enough money");
    EXPECT_EQ(Item::controlID, 0);
}

TEST_F(Shop, AnEntryWithoutPlacedFormTakesNoMoney) {
    view("house2");
    user()->money = 100000;
    EXPECT_FALSE(shop()->comprar(shopEntry("Sem")));
    EXPECT_EQ(user()->money, 100000);
    EXPECT_TRUE(user()->getHouseItens().empty());
    EXPECT_EQ(Item::controlID, 0);
}

TEST_F(Shop, BuyingWhileTheViewIsReplacedTakesNoMoney) {
    view("house2");
    user()->money = 100000;
    ASSERT_TRUE(shop()->comprar(shopEntry("Cama")));
    ui()->instantiateHouse();  // the new view builds its rooms before its first frame
    EXPECT_FALSE(shop()->comprar(shopEntry("Cama")));
    EXPECT_EQ(user()->money, 50000);
    w.frames(1);
    ASSERT_TRUE(shop()->comprar(shopEntry("Cama")));
    EXPECT_EQ(user()->money, 0);
    // The second bed has to land in the first room of the new view, not in a room of the view it
    // replaced.
    EXPECT_EQ(user()->getHouseItens().back()->node()->parent(), hc()->comodos[0].get());
}

TEST_F(Shop, BuyingInTheSecondRoom) {
    HouseController* h = view("house2");
    user()->money = 100000;
    h->passarComodo();
    ASSERT_TRUE(shop()->comprar(shopEntry("Cama")));
    Item* it = user()->getHouseItens()[0].get();
    EXPECT_EQ(it->node()->parent(), h->comodos[1].get());
    EXPECT_EQ(it->getComodoName(), "Quarto-1");
}

TEST_F(Shop, BoughtItemsKeepTheirDrawingOrderThroughAnUpgrade) {
    HouseController* h = view("house2");
    user()->money = 100000;
    ASSERT_TRUE(shop()->comprar(shopEntry("Cama")));
    ASSERT_TRUE(shop()->comprar(shopEntry("Cama")));
    // Never pressed, so their own sibling field is still 0: the floor's place.
    std::vector<int> before;
    for (auto& it : user()->getHouseItens()) before.push_back(it->node()->siblingIndex());
    EXPECT_EQ(before, (std::vector<int>{1, 2}));
    // The new house is set on the user first; mudarHouse() takes no argument and rebuilds the
    // rooms for the house found there.
    user()->house = houseTemplate("house3");
    h->mudarHouse();
    std::vector<int> after;
    for (auto& it : user()->getHouseItens()) {
        after.push_back(it->node()->siblingIndex());
        // The field that was still 0 before the upgrade must now agree with the node's real place,
        // or a later rebuild could put the item under the floor.
        EXPECT_EQ(it->getSiblingIndex(), it->node()->siblingIndex());
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(h->comodos[0]->child(0)->name(), "Piso");  // the floor stays below
}

TEST_F(Shop, BackYardOnlyFromLevelThree) {
    view("house2");
    // The second page is opened first, so that a refusal can be told from a fall back to the first
    // page.
    shop()->contents[1]->setActive(true);
    shop()->contents[0]->setActive(false);
    shop()->abrirQuintal();
    EXPECT_EQ(floatingText(), "Needs a level 3 house");
    EXPECT_EQ(pages(), (std::vector<bool>{false, true, false}));
    // Only the user's house changes between the two calls, and the view isn't rebuilt, so this
    // alone must turn the refusal into an opened page.
    user()->house = houseTemplate("house3");
    shop()->abrirQuintal();
    EXPECT_EQ(pages(), (std::vector<bool>{false, false, true}));
}

}  // namespace
}  // namespace house_test
