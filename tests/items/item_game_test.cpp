// The items in the game's own scene: buy a bed from the shop, tap it, send it to the
// bedroom and sell it there, through the buttons a player presses.

#include <gtest/gtest.h>

#include <cmath>

#include "game/User.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "items/ItemMenuController.h"
#include "items/SellOptionsMenuController.h"
#include "platform/Engine.h"
#include "support/SceneLookup.h"
#include "support/TestWorld.h"
#include "ui/Tradutor.h"

namespace {

luma::SceneNode* findBelow(luma::SceneNode* n, std::string_view name) {
    if (n->name() == name) return n;
    for (auto& c : n->children())
        if (luma::SceneNode* f = findBelow(c.get(), name)) return f;
    return nullptr;
}

void tap(luma::test::TestWorld& w, luma::SceneNode* item) {
    luma::Vec3 p = item->position();
    luma::SceneNode* hit = w.engine->hitTest({p.x, p.y});
    ASSERT_NE(hit, nullptr);
    w.engine->setPointer({p.x, p.y});
    w.engine->press(hit);
    w.frames(2);
    w.engine->release(hit);
}

}  // namespace

TEST(ItemsInTheGame, BuyTapMoveAndSellABed) {
    luma::test::TestWorld w(/*gameAssets=*/true);
    w.engine->prefs().setString(
        "user",
        R"({"characters":[],"houseItems":[],"housePrefabName":"casa-a","money":1000000.0,"expAtual":0,)"
        R"("houseLvl":1,"level":1,"itemControlId":4,"houseName":"Casa"})");
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(3);
    User* user = User::INSTANCE.get();
    ASSERT_NE(user, nullptr);
    HouseController* house = w.find("HouseController")->getComponent<HouseController>();
    ASSERT_NE(house, nullptr);
    Tradutor* tradutor = Tradutor::INSTANCE.get();
    ASSERT_NE(tradutor, nullptr);

    // The shop is opened and the bed bought: it lands in the shown room.
    luma::SceneNode* shop = findBelow(luma::test::nodeAt(*w.engine, "UserInterface"), "HouseSHOP");
    ASSERT_NE(shop, nullptr);
    shop->setActive(true);
    w.frames(1);
    luma::SceneNode* entry = findBelow(shop, "Cama");
    ASSERT_NE(entry, nullptr);
    entry->parent()->setActive(true);
    w.engine->click(entry);
    ASSERT_EQ(user->getHouseItens().size(), 1u);
    Item* bed = user->getHouseItens()[0].get();
    EXPECT_EQ(bed->getId(), 5);
    EXPECT_EQ(user->money, 1000000.0 - entry->getComponent<Item>()->buyPrice);
    EXPECT_EQ(bed->getComodoName(), house->getComodoAtualGO()->name());
    entry->getComponent<Item>()->jogarItemCena();
    EXPECT_FALSE(shop->activeSelf());
    w.frames(1);

    // A tap opens its menu above the house, with the neighbouring room named.
    tap(w, bed->node());
    luma::SceneNode* menu = bed->getItemMenu();
    ASSERT_TRUE(menu->activeSelf());
    auto* m = menu->getComponent<ItemMenuController>();
    EXPECT_FALSE(m->comodoAnteriorButton->activeSelf());
    EXPECT_EQ(m->proximoComodoTX->text, ">> " + tradutor->getText("QUARTO").value_or(""));
    EXPECT_FALSE(m->actionTX->text.empty());

    // Sent to the bedroom, then followed there and sold.
    w.engine->click(menu->findChild("NextRoomButton"));
    EXPECT_EQ(bed->getComodoName(), "Quarto-1");
    EXPECT_FALSE(bed->node()->activeInHierarchy());
    house->passarComodo();
    w.frames(1);
    ASSERT_TRUE(bed->node()->activeInHierarchy());
    tap(w, bed->node());
    ASSERT_TRUE(menu->activeSelf());
    double before = user->money;
    double sellPrice = bed->sellPrice;
    w.engine->click(menu->findChild("SellButton"));
    luma::SceneNode* dialog = bed->getSellOptionsMenu();
    ASSERT_TRUE(dialog->activeSelf());
    EXPECT_NE(dialog->getComponent<SellOptionsMenuController>()->confirmDialogTX->text.find("$ 255,00?"),
              std::string::npos);
    // Both windows' buttons are on the 1280 x 720 canvas.
    for (luma::SceneNode* window : {menu, dialog})
        for (auto& child : window->children()) {
            luma::Vec3 p = child->position();
            EXPECT_TRUE(std::abs(p.x) < 640 && std::abs(p.y) < 360) << child->path();
        }
    luma::Ref<luma::SceneNode> bedNode = bed->node();
    w.engine->click(dialog->findChild("ConfirmButton"));
    w.frames(1);
    EXPECT_FALSE(bedNode);
    EXPECT_DOUBLE_EQ(user->money, before + sellPrice);
    EXPECT_TRUE(user->getHouseItens().empty());
    for (auto& l : w.log->lines)
        if (l.error) ADD_FAILURE() << l.text;
}
