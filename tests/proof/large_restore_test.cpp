// A large household is restored with its copies made side by side on several threads;
// every item must still come back to its own room, place and id, in a stable order.
#include <gtest/gtest.h>

#include <map>

#include "game/User.h"
#include "game/UserVO.h"
#include "items/Item.h"
#include "platform/RecordJson.h"
#include "proof/Household.h"
#include "proof/MainGame.h"

namespace {

std::string savedNow(proof::MainGame& g) {
    g.component<User>("Game/User")->saveUser();
    return g.engine->prefs().getString(UserVO::KEY).value_or("");
}

TEST(LargeRestore, EveryItemComesBackToItsRoomPlaceAndId) {
    const UserVO original = proof::household(4, 700, /*backYard=*/true);
    proof::MainGame g({{UserVO::KEY, luma::RecordJson::write(original)}});
    EXPECT_EQ(g.log->errorCount(), 0);

    User* user = g.component<User>("Game/User");
    ASSERT_NE(user, nullptr);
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
        EXPECT_EQ(item->node()->name(), vo.prefabName + "(Clone)");
    }

    // Saved and restored again, the household saves the same text: nothing moved.
    std::string first = savedNow(g);
    g.restart();
    EXPECT_EQ(savedNow(g), first);
}

}  // namespace
