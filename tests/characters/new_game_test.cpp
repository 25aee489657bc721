// A new game in the real main scene: house choice, character creation, the live
// character in the house view, and the character coming back after a save.
#include <cmath>

#include "characters/CharacterSelectController.h"
#include "fixture.h"
#include "game/Guia.h"
#include "game/UserVO.h"
#include "house/House.h"
#include "house/HouseSelectController.h"
#include "platform/DrawList.h"
#include "platform/RecordJson.h"
#include "support/NewGame.h"

using namespace chartest;
using luma::test::newGame;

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

TEST(NewGame, TheChosenCardsAreMarkedAndATapWhileThePanelIsOpenClosesIt) {
    TestWorld w(/*gameAssets=*/true);
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(2);
    auto marked = [&](const std::string& card) { return w.find(card)->findChild("Marca")->activeSelf(); };
    w.engine->click(w.find("Jogar"));
    w.frames(1);
    auto* choice = w.find("HouseChoice")->getComponent<HouseSelectController>();
    SceneNode* houseName = choice->nameChoice.get();

    // Cases: the card tapped, then whether the name panel is open and which card is marked.
    struct Step {
        const char* card;
        bool open;
        const char* markedCard;  // null: none
    };
    auto play = [&](SceneNode* panel, const std::vector<std::string>& cards, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            w.engine->click(w.find(s.card));
            EXPECT_EQ(panel->activeSelf(), s.open) << s.card;
            for (const std::string& c : cards)
                EXPECT_EQ(marked(c), s.markedCard && c == s.markedCard) << s.card << " then " << c;
        }
    };
    // Any house card tapped while the name panel is open hides it, and that house is the
    // chosen one from then on.
    play(houseName, {"casa-a", "casa-b"}, {{"casa-a", true, "casa-a"}, {"casa-b", false, nullptr}});
    EXPECT_EQ(choice->selectedHouse->node()->name(), "casa-b");
    play(houseName, {"casa-a", "casa-b"}, {{"casa-a", true, "casa-a"}});
    EXPECT_EQ(choice->selectedHouse->node()->name(), "casa-a");

    w.engine->typeText(w.find("HouseChoice/NameChoice/Input"), "Casa");
    w.engine->click(w.find("Comprar"));
    w.frames(1);
    auto* creation = w.find("CharacterWindow")->getComponent<CharacterSelectController>();
    SceneNode* characterName = creation->nameChoice.get();
    // A character card tapped while the name panel is open closes it and forgets the kind.
    const std::vector<std::string> slots = {"Slot-ana", "Slot-bia", "Slot-caio", "Slot-davi"};
    play(characterName, slots, {{"Slot-bia", true, "Slot-bia"}, {"Slot-davi", false, nullptr}});
    EXPECT_FALSE(creation->selectedCharacter);
    play(characterName, slots, {{"Slot-ana", true, "Slot-ana"}});
    ASSERT_TRUE(creation->selectedCharacter);
    EXPECT_EQ(creation->selectedCharacter->node()->name(), "ana");
}

TEST(NewGame, ASelectedCharacterIsRingedAndItsNeedPanelKeepsItsSizeAtHalfScale) {
    TestWorld w(/*gameAssets=*/true);
    newGame(w, "bia", "Bia");
    Character* live = User::INSTANCE->getSceneCharacters()[0].get();
    ASSERT_TRUE(live->selectionRing);
    EXPECT_FALSE(live->selectionRing->activeSelf());
    w.engine->click(live->node());
    w.frames(1);
    EXPECT_TRUE(live->selectionRing->activeSelf());
    SceneNode* panel = live->profileMenu.get();
    const luma::Vec3 fullPos = panel->position();
    const float nameY = live->nameTX->node()->position().y;

    // In bed or in the bath a character is drawn at half size; its panel is not, and it
    // stays as far above the (smaller) name as before.
    live->node()->setLocalScale(0.5f);
    w.frames(1);
    EXPECT_FLOAT_EQ(panel->lossyScale().x, 1);
    EXPECT_FLOAT_EQ(panel->lossyScale().y, 1);
    const float halfNameY = live->nameTX->node()->position().y;
    EXPECT_NEAR(panel->position().y - halfNameY, fullPos.y - nameY, 0.01);

    live->node()->setLocalScale(1.0f);
    w.frames(1);
    EXPECT_FLOAT_EQ(panel->lossyScale().y, 1);
    EXPECT_NEAR(panel->position().y, fullPos.y, 0.01);

    // A second tap deselects: ring and panel go together.
    w.engine->click(live->node());
    EXPECT_FALSE(live->selectionRing->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
}

TEST(NewGame, TheCardsOfTheAddAMemberWindowNeitherTireNorEarn) {
    TestWorld w(/*gameAssets=*/true);
    newGame(w, "bia", "Bia");
    User* u = User::INSTANCE.get();
    ASSERT_EQ(u->getSceneCharacters().size(), 1u);
    Character* live = u->getSceneCharacters()[0].get();
    live->energiaAtual = 10;  // too tired to earn
    w.engine->click(w.find("HouseMenu(Clone)/NovoMembro"));
    w.frames(1);
    auto* creation = w.find("CharacterWindow")->getComponent<CharacterSelectController>();
    ASSERT_TRUE(creation->node()->activeInHierarchy());
    std::vector<Character*> cards;
    for (const char* kind : {"ana", "bia", "caio", "davi"}) {
        SceneNode* slot = w.find(std::string("Slot-") + kind);
        ASSERT_NE(slot, nullptr) << kind;
        for (auto& child : slot->children())
            if (auto* c = child->getComponent<Character>()) cards.push_back(c);
    }
    ASSERT_GE(cards.size(), 4u);
    std::vector<int> energy;
    for (Character* c : cards) energy.push_back(c->energiaAtual);
    const double money = u->money;
    const int ticks = live->getContador();
    w.seconds(15.0);
    EXPECT_GE(live->getContador(), ticks + 4);  // the household's own clock runs on
    EXPECT_DOUBLE_EQ(u->money, money);
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->energiaAtual, energy[i]) << cards[i]->node()->name();
        EXPECT_EQ(cards[i]->getContador(), 0) << cards[i]->node()->name();
    }
}

TEST(NewGame, TheGuideSpeaksOfTheCharacterAsTheGirlOrBoyItIs) {
    struct Case {
        const char* kind;
        const char* lang;
        const char* hint;
    };
    for (const Case& k : std::vector<Case>{
             {"ana", "en", "Tap your character to see her needs"},
             {"davi", "en", "Tap your character to see his needs"},
             {"bia", "pt-BR", "Toque na sua personagem para ver o que ela precisa"},
             {"caio", "pt-BR", "Toque no seu personagem para ver o que ele precisa"},
         }) {
        TestWorld w(/*gameAssets=*/true);
        newGame(w, k.kind, "Nome");
        w.frames(2);
        auto* guia = w.find("Guia")->getComponent<Guia>();
        ASSERT_EQ(guia->passo, 0) << k.kind;
        Tradutor::INSTANCE->idioma = k.lang;
        guia->retraduzir();
        EXPECT_EQ(guia->dicaTX->text, k.hint) << k.kind << " " << k.lang;
    }
}

TEST(NewGame, EachNameFieldAsksToBeTypedIntoWhenItsPanelOpens) {
    TestWorld w(/*gameAssets=*/true);
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(2);
    w.engine->click(w.find("Jogar"));
    w.frames(1);
    w.engine->takeFocusRequest();
    w.engine->click(w.find("casa-a"));
    EXPECT_EQ(w.engine->takeFocusRequest(), w.find("HouseChoice/NameChoice/Input"));
    w.engine->typeText(w.find("HouseChoice/NameChoice/Input"), "Casa");
    w.engine->click(w.find("Comprar"));
    w.frames(1);
    w.engine->takeFocusRequest();
    w.engine->click(w.find("Slot-bia"));
    EXPECT_EQ(w.engine->takeFocusRequest(), w.find("CharacterWindow/NameChoice/Input"));
    // Closed and opened again, it asks again.
    w.engine->click(w.find("Slot-bia"));
    EXPECT_EQ(w.engine->takeFocusRequest(), nullptr);
    w.engine->click(w.find("Slot-ana"));
    EXPECT_EQ(w.engine->takeFocusRequest(), w.find("CharacterWindow/NameChoice/Input"));
}

// Six members side by side, each at her place with her needs open: no panel covers another,
// and none stands under the house card.
TEST(NewGame, TheNeedPanelsOfMembersSideBySideNeverCoverEachOther) {
    TestWorld w(/*gameAssets=*/true);
    newGame(w, "ana", "Ana");
    Character* live = User::INSTANCE->getSceneCharacters()[0].get();
    w.engine->click(live->node());
    w.frames(1);
    SceneNode* panel = live->profileMenu.get();
    ASSERT_TRUE(panel->activeSelf());
    const luma::Vec2 size = panel->getComponent<luma::ImageWidget>()->size;
    struct Box {
        float x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    SceneNode* card = w.find("HouseMenu(Clone)/HouseUpgrade");
    ASSERT_NE(card, nullptr);
    const luma::Vec2 cardSize = card->getComponent<luma::ImageWidget>()->size;
    const luma::Vec3 cc = card->position();
    const float cardLeft = cc.x - cardSize.x * card->lossyScale().x / 2;
    for (int place = 0; place < 6; ++place) {
        live->lugar = place;
        live->node()->setLocalPosition(live->homePosition());
        w.frames(1);
        // Nobody stands under the house card.
        EXPECT_LT(live->node()->position().x + Character::PLACE_SPACING / 2, cardLeft) << place;
        const luma::Vec3 c = panel->position();
        boxes.push_back({c.x - size.x / 2, c.y - size.y / 2, c.x + size.x / 2, c.y + size.y / 2});
        // Still above her, clear of the top bar.
        EXPECT_GT(c.y, live->node()->position().y) << place;
        EXPECT_LT(c.y + size.y / 2, 264) << place;
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                << "the panels of places " << i << " and " << j << " overlap";
        }
}

// An open needs panel takes the taps on its drawn rectangle and no others: a tap just
// outside it reaches what it would reach with the panel closed, on the desktop as on a
// phone, where the interface around it is grown.
TEST(NewGame, AnOpenNeedPanelTakesOnlyTheTapsOnItsDrawnRectangle) {
    TestWorld w(/*gameAssets=*/true);
    newGame(w, "ana", "Ana");
    Character* live = User::INSTANCE->getSceneCharacters()[0].get();
    w.engine->click(live->node());
    SceneNode* panel = live->profileMenu.get();
    for (luma::Viewport screen :
         {luma::Viewport::fit(1280, 720, 1), luma::Viewport::fit(844 * 3, 390 * 3, 3)}) {
        w.engine->setScreen(screen.shape());
        w.frames(2);
        ASSERT_TRUE(panel->activeInHierarchy());
        const luma::Vec2 size = panel->getComponent<luma::ImageWidget>()->size;
        const luma::Vec3 c = panel->position(), s = panel->lossyScale();
        const float hw = size.x * std::fabs(s.x) / 2, hh = size.y * std::fabs(s.y) / 2, d = 3;
        for (luma::Vec2 in : {luma::Vec2{c.x - hw + d, c.y}, luma::Vec2{c.x + hw - d, c.y},
                              luma::Vec2{c.x, c.y + hh - d}, luma::Vec2{c.x, c.y - hh + d}}) {
            SceneNode* got = w.engine->hitTest(in);
            EXPECT_TRUE(got && (got == panel || panel->isAncestorOf(got)))
                << "inside at (" << in.x << ", " << in.y << "): " << (got ? got->path() : "nothing");
        }
        for (luma::Vec2 out :
             {luma::Vec2{c.x - hw - d, c.y}, luma::Vec2{c.x + hw + d, c.y}, luma::Vec2{c.x, c.y + hh + d},
              luma::Vec2{c.x, c.y - hh - d}, luma::Vec2{c.x - hw - d, c.y + hh + d}}) {
            SceneNode* with = w.engine->hitTest(out);
            panel->setActive(false);
            SceneNode* without = w.engine->hitTest(out);
            panel->setActive(true);
            EXPECT_EQ(with, without) << "outside at (" << out.x << ", " << out.y
                                     << "): " << (with ? with->path() : "nothing") << " instead of "
                                     << (without ? without->path() : "nothing");
        }
    }
}
