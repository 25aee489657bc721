// A new game in the real main scene: house choice, character creation, the live
// character in the house view, and the character coming back after a save.
#include "fixture.h"
#include "game/UserVO.h"
#include "platform/RecordJson.h"

using namespace chartest;

namespace {

void newGame(TestWorld& w, const std::string& kind, const std::string& name) {
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(2);
    auto click = [&](const std::string& path) {
        SceneNode* n = w.find(path);
        ASSERT_NE(n, nullptr) << path;
        w.engine->click(n);
    };
    click("Jogar");
    w.frames(1);
    click("casa-a");
    w.engine->typeText(w.find("HouseChoice/NameChoice/Input"), "Casa");
    click("Comprar");
    w.frames(1);
    click("Slot-" + kind);
    w.engine->typeText(w.find("CharacterWindow/NameChoice/Input"), name);
    click("CharacterWindow/NameChoice/Confirm");
    w.frames(2);
}

}  // namespace

TEST(NewGame, TheCreatedCharacterLivesInTheHouseAndComesBackAfterASave) {
    TestWorld w(/*gameAssets=*/true);
    w.restart();  // a store file, so that the next run sees the save
    newGame(w, "davi", " Léo ");
    User* u = User::INSTANCE.get();
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->getSceneCharacters().size(), 1u);
    Character* live = u->getSceneCharacters()[0].get();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->nome, " Léo ");
    EXPECT_EQ(live->genero, Genero::MENINO);
    EXPECT_EQ(live->node()->localPosition(), Character::HOME_POSITION);

    // The live character ticks in the house view and pays its salary.
    double money = u->money;
    int contador = live->getContador();
    w.seconds(6.0);
    EXPECT_EQ(live->getContador(), contador + 2);
    EXPECT_DOUBLE_EQ(u->money, money + 2 * 1000);

    // A tap selects it and opens its panel; sleeping needs a bed, so feed it instead.
    w.engine->click(live->node());
    EXPECT_TRUE(live->selected);
    EXPECT_TRUE(live->profileMenu->activeSelf());
    live->fomeAtual = 50;
    u->comer(20, 100);
    EXPECT_EQ(live->fomeAtual, 70);

    w.engine->click(w.find("SaveButton"));
    w.frames(1);
    auto stored = luma::RecordJson::read<UserVO>(w.engine->prefs().getString("user").value_or(""));
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->characters.size(), 1u);
    EXPECT_EQ(stored->characters[0].prefabName, "davi(Clone)");
    EXPECT_EQ(stored->characters[0].nome, " Léo ");
    EXPECT_EQ(stored->characters[0].fomeAtual, 70);

    w.restart();
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(2);
    User* again = User::INSTANCE.get();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->getSceneCharacters().size(), 1u);
    Character* back = again->getSceneCharacters()[0].get();
    EXPECT_EQ(back->nome, " Léo ");
    EXPECT_EQ(back->fomeAtual, 69);  // restored at 70, then its first tick
    EXPECT_EQ(back->node()->getComponent<luma::ImageWidget>()->sprite, "Texture/Characters/davi/idle");
    EXPECT_EQ(back->nameTX->text, " Léo ");
    EXPECT_FALSE(back->selected);  // the selection is not stored
}
