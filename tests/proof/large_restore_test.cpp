// A large household is restored, and moved to a bigger house: every item must come back
// to its own room, place and id, in a stable order.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/User.h"
#include "game/UserVO.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "platform/RecordJson.h"
#include "proof/Household.h"
#include "proof/MainGame.h"

namespace {

std::string savedNow(proof::MainGame& g) {
    g.component<User>("Game/User")->saveUser();
    return g.engine->prefs().getString(UserVO::KEY).value_or("");
}

// The placed items by id, each in the room its record names, at its record's place; every
// copy adds a "(Clone)" to the name (`copies` of them on top of the record's).
void expectPlaced(User* user, const UserVO& original, int copies) {
    ASSERT_EQ(user->getHouseItens().size(), original.houseItems.size());
    std::map<int, const Item*> placed;
    for (const auto& ref : user->getHouseItens()) {
        const Item* item = ref.get();
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->node()->parent(), nullptr);
        EXPECT_EQ(item->node()->parent()->name(), item->getComodoName());
        placed[item->getId()] = item;
    }
    for (const ItemVO& vo : original.houseItems) {
        ASSERT_TRUE(placed.count(vo.id)) << vo.id;
        const Item* item = placed[vo.id];
        EXPECT_EQ(item->getComodoName(), vo.comodoName);
        EXPECT_EQ(item->node()->localPosition().x, vo.posX);
        EXPECT_EQ(item->node()->localPosition().y, vo.posY);
        std::string name = vo.prefabName;
        for (int i = 0; i < copies; ++i) name += "(Clone)";
        EXPECT_EQ(item->node()->name(), name);
    }
}

TEST(LargeRestore, EveryItemComesBackToItsRoomPlaceAndId) {
    const UserVO original = proof::household(4, 700, /*backYard=*/true);
    proof::MainGame g({{UserVO::KEY, luma::RecordJson::write(original)}});
    EXPECT_EQ(g.log->errorCount(), 0);

    User* user = g.component<User>("Game/User");
    ASSERT_NE(user, nullptr);
    expectPlaced(user, original, 1);

    // Saved and restored again, the household saves the same text: nothing moved.
    std::string first = savedNow(g);
    g.restart();
    EXPECT_EQ(savedNow(g), first);
}

TEST(LargeRestore, AHouseChangeMovesEveryItemIntoTheNewRooms) {
    const UserVO original = proof::household(4, 700);  // the big house, five rooms
    proof::MainGame g({{UserVO::KEY, luma::RecordJson::write(original)}});
    User* user = g.component<User>("Game/User");
    auto* view = g.engine->findComponent<HouseController>("HouseController");
    House* next = g.engine->templates().loadComponent<House>("Prefabs/House/house3");
    ASSERT_TRUE(user && view && next);
    user->house = next;
    view->mudarHouse();
    g.frames(1);  // the old rooms go at the end of the frame
    EXPECT_EQ(g.log->errorCount(), 0);
    expectPlaced(user, original, 2);
    EXPECT_EQ(view->comodos.size(), 6u);
}

}  // namespace
