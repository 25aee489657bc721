// Whatever the player or the game does between two saves, the stored record must hold
// the household as it is now.
#include <gtest/gtest.h>

#include <functional>

#include "characters/Character.h"
#include "game/User.h"
#include "game/UserVO.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "platform/RecordJson.h"
#include "proof/Household.h"
#include "proof/MainGame.h"

namespace {

// The label names the step in a failure message; the function makes one kind of change between two
// saves.
struct Step {
    const char* what;
    std::function<void(proof::MainGame&, User&)> act;
};

Item* listed(User& u, size_t i) {
    // at() throws for an index past the end. The pointer may be null, since an entry can outlive
    // the item it refers to.
    return u.getHouseItens().at(i).get();
}

// All steps run on one game and build on each other, so the indexes refer to the list as the
// earlier steps left it. Moving, adding or removing a step can change which item a later one
// touches.
TEST(SaveText, EveryChangeBetweenSavesReachesTheRecord) {
    proof::MainGame g({{UserVO::KEY, proof::householdText(4, 40)}});
    User& user = *g.component<User>("Game/User");
    ASSERT_EQ(user.getHouseItens().size(), 40u);

    const std::vector<Step> steps = {
        {"saved twice without a change", [](proof::MainGame&, User&) {}},
        {"an item moved in its room",
         [](proof::MainGame&, User& u) {
             // Only the node is told of the move; the item's own fields stay behind, so the save
             // must notice it from the node.
             listed(u, 3)->node()->setLocalPosition({12.5f, -7.25f, 0});
         }},
        {"an item dragged",
         [](proof::MainGame&, User& u) {
             Item* it = listed(u, 4);
             it->node()->translate({3, 4, 0});
             it->setPosX(it->node()->localPosition().x);
         }},
        {"an item brought to the front of its room: the others' places shift",
         [](proof::MainGame&, User& u) { listed(u, 0)->node()->setSiblingIndex(0x7fff); }},
        {"another node put first in a room, then destroyed",
         [](proof::MainGame& game, User& u) {
             luma::SceneNode* room = listed(u, 5)->node()->parent();
             // The visitor pushes the room's items one place back, and the save inside the step
             // records that. Its removal shifts them again without any item having been touched.
             game.engine->createNode("Visitor", room)->setSiblingIndex(0);
             u.saveUser();
             room->child(0)->destroy();
             game.frames(1);
         }},
        {"an item sent to the next room",
         [](proof::MainGame&, User& u) { listed(u, 6)->enviarProximoComodo(); }},
        {"an item renamed",
         [](proof::MainGame&, User& u) { listed(u, 7)->node()->setName("Cama Variant(Clone)"); }},
        {"an item's own fields changed",
         [](proof::MainGame&, User& u) {
             listed(u, 8)->setId(999);
             // Only the field changes; the node stays in its room.
             listed(u, 8)->setComodoName("Quarto-2");
         }},
        {"an item sold",
         [](proof::MainGame& game, User& u) {
             u.venderItem(listed(u, 9));
             game.frames(2);
         }},
        {"an item bought and placed",
         [](proof::MainGame& game, User&) {
             luma::SceneNode* node = game.engine->find("HouseController");
             auto* house = node ? node->getComponent<HouseController>() : nullptr;
             Item* shopItem = game.engine->templates().loadComponent<Item>("Prefabs/Items/Abajur");
             ASSERT_NE(house, nullptr);
             ASSERT_NE(shopItem, nullptr);
             // The item passed in is the shop's template, as loaded, and the house view makes and
             // places the household's own.
             house->editarItem(shopItem);
             game.frames(1);
         }},
        {"an item destroyed while still listed",
         [](proof::MainGame& game, User& u) {
             // The entry stays in the list with nothing behind it, so the saves that follow have
             // to cope with a dead reference.
             listed(u, 10)->node()->destroy();
             game.frames(1);
         }},
        // The new item may well take the dead one's address.
        {"a new item put where the dead reference was",
         [](proof::MainGame& game, User& u) {
             luma::SceneNode* node = game.engine->find("HouseController");
             Item* shopItem = game.engine->templates().loadComponent<Item>("Prefabs/Items/Gato");
             ASSERT_TRUE(node && shopItem);
             node->getComponent<HouseController>()->editarItem(shopItem);
             // editarItem adds the new item at the end. Moving it into slot 10 and dropping the
             // last entry leaves the list as long as before, so its length gives no hint of the
             // change.
             u.houseItems.at(10) = u.houseItems.back();
             u.houseItems.pop_back();
         }},
        {"the same item listed twice, then moved",
         [](proof::MainGame&, User& u) {
             // Two entries share one item, so a single move has to show in both places of the
             // record.
             u.houseItems.push_back(u.houseItems.at(11));
             u.saveUser();
             listed(u, 11)->node()->translate({-5, 0, 0});
         }},
        {"money, level and needs of other lengths",
         [](proof::MainGame&, User& u) {
             // The new values take more or fewer characters than the old, and the name needs an
             // escaped quote and a two-byte letter, so the text around the items shifts.
             u.money = 123456789.5;
             u.level = 12;
             u.getSceneCharacters().at(0)->energiaAtual = 5;
             u.getSceneCharacters().at(1)->nome = "Ana \"Bia\" \xC3\xA7";
         }},
        {"the list replaced by a copy of itself",
         [](proof::MainGame&, User& u) {
             // The same items are listed in the same order, but the entries now lie elsewhere in
             // memory.
             std::vector<luma::Ref<Item>> copy = u.houseItems;
             u.houseItems = std::move(copy);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Saving first gives the second save an up-to-date record to start from, so only the
        // step's own change lies between them.
        user.saveUser();
        s.act(g, user);
        user.saveUser();
        EXPECT_EQ(g.log->errorCount(), 0);
        std::optional<UserVO> stored =
            luma::RecordJson::read<UserVO>(g.engine->prefs().getString(UserVO::KEY).value_or(""));
        ASSERT_TRUE(stored);
        // The expected text is converted afresh from the live list, so anything carried over from
        // an earlier save shows as a difference.
        EXPECT_EQ(luma::RecordJson::write(stored->houseItems),
                  luma::RecordJson::write(UserVO::convertItemsToVO(user.houseItems)));
    }
}

}  // namespace
