// Starting, restoring and saving the player.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/GameController.h"
#include "game/UserVO.h"
#include "house/HouseController.h"
#include "platform/RecordJson.h"
#include "ui/MessagePop.h"

using gametest::GameWorld;
using gametest::readGolden;

namespace {

// ---- Golden records: restoring one and saving it again gives the same text ----

class GoldenSave : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenSave, RestoreThenSaveGivesTheSameTextByteForByte) {
    const std::string golden = readGolden(GetParam());
    ASSERT_FALSE(golden.empty()) << GetParam();
    GameWorld g;
    g.startWith(golden);
    ASSERT_TRUE(g.w.find("HouseUpgrade")) << "the house view was not built";
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(g.stored(), golden);
    EXPECT_EQ(g.w.log->errorCount(), 0);
    // And once more from what was just written.
    g.w.restart();
    g.start();
    g.user().saveUser();
    EXPECT_EQ(g.stored(), golden);
}

INSTANTIATE_TEST_SUITE_P(Households, GoldenSave, ::testing::Values("household.json", "empty.json"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

TEST(Restore, FillsThePlayerStateAndTheHouseView) {
    GameWorld g;
    g.startWith(readGolden("household.json"));
    User& u = g.user();
    EXPECT_EQ(u.money, 123456.5);
    EXPECT_EQ(u.getExpAtual(), 42);
    EXPECT_EQ(u.getExpMaximo(), 100);
    EXPECT_EQ(u.level, 3);
    EXPECT_EQ(u.houseLvl, 2);
    EXPECT_EQ(Item::controlID, 9);
    EXPECT_EQ(u.houseName, "Casa da Ana");
    ASSERT_TRUE(u.house);
    EXPECT_EQ(u.house.get(), g.w.engine->templates().loadComponent<House>("Prefabs/House/casa"));

    // Detached characters, each its own, with the stored values and the name shown.
    ASSERT_EQ(u.getCharacters().size(), 3u);
    Character* ana = u.getCharacters()[0].get();
    Character* outra = u.getCharacters()[2].get();
    ASSERT_TRUE(ana && outra);
    EXPECT_NE(ana, outra);
    EXPECT_EQ(ana->energiaAtual, 101);
    EXPECT_EQ(ana->nome, "Ana Lú");
    EXPECT_EQ(ana->nameTX->text, "Ana Lú");
    EXPECT_EQ(ana->genero, Genero::MENINA);
    EXPECT_EQ(outra->nome, "Outra Ana");
    EXPECT_EQ(outra->comodoAtual, 1);
    EXPECT_EQ(u.getCharacters()[1]->genero, Genero::MENINO);

    // The house view made live characters and placed the items in their rooms.
    ASSERT_EQ(u.getSceneCharacters().size(), 3u);
    EXPECT_EQ(u.getSceneCharacters()[1]->nome, "Davi \"D\"");
    EXPECT_EQ(u.getSceneCharacters()[1]->felicidadeAtual, 39);
    ASSERT_EQ(u.houseItems.size(), 3u);
    luma::SceneNode* quarto = g.room("Quarto-1");
    ASSERT_TRUE(quarto);
    Item* first = u.houseItems[0].get();
    Item* second = u.houseItems[1].get();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->node()->parent(), quarto);
    EXPECT_EQ(first->getId(), 3);
    EXPECT_EQ(second->getId(), 7);
    EXPECT_EQ(first->node()->siblingIndex(), 2);
    EXPECT_EQ(second->node()->siblingIndex(), 1);
    EXPECT_EQ(first->node()->localPosition(), (luma::Vec3{-120.5f, 40.25f, 0}));
    EXPECT_EQ(u.houseItems[2]->node()->parent(), g.room("Cozinha-1"));
}

TEST(Restore, NothingStoredKeepsTheStartingValues) {
    GameWorld g;
    g.start();
    User& u = g.user();
    EXPECT_FALSE(u.loadUser());
    EXPECT_EQ(u.money, 7500.0);
    EXPECT_EQ(u.level, 1);
    EXPECT_EQ(u.getExpAtual(), 0);
    EXPECT_FALSE(u.house);
    EXPECT_TRUE(u.getCharacters().empty());
    EXPECT_TRUE(u.houseItems.empty());
    EXPECT_EQ(u.houseLvl, 0);
    EXPECT_EQ(Item::controlID, 0);
    EXPECT_FALSE(g.w.find("HouseUpgrade"));  // no house view
    u.buscarValoresMenu();
    EXPECT_EQ(g.w.find("ExpValueText")->getComponent<luma::TextLabel>()->text, "Exp: 0/100");
    EXPECT_EQ(g.w.find("lvlValueText")->getComponent<luma::TextLabel>()->text, "1");
    EXPECT_FLOAT_EQ(g.w.find("ExpValueBar")->getComponent<luma::ImageWidget>()->fill,
                    0.3f);  // left as it was
    // The empty text is nothing stored as well.
    g.w.engine->prefs().setString("user", "");
    EXPECT_FALSE(u.loadUser());
    EXPECT_EQ(g.w.log->errorCount(), 0);
}

TEST(Save, TakesTheLiveCharactersAsTheyAreNow) {
    GameWorld g;
    g.startWith(readGolden("household.json"));
    User& u = g.user();
    u.getSceneCharacters()[0]->energiaAtual = 12;
    u.getSceneCharacters()[0]->dormindo = true;
    u.houseItems[2]->node()->setLocalPosition({33, 44, 0});  // dragged
    u.money = 99;
    u.saveUser();
    auto vo = luma::RecordJson::read<UserVO>(g.stored());
    ASSERT_TRUE(vo);
    EXPECT_EQ(vo->characters[0].energiaAtual, 12);
    EXPECT_TRUE(vo->characters[0].dormindo);
    EXPECT_EQ(vo->houseItems[2].posX, 33);
    EXPECT_EQ(vo->houseItems[2].posY, 44);
    EXPECT_EQ(vo->money, 99);
    // The detached character restored from the record is not what is saved.
    EXPECT_EQ(u.getCharacters()[0]->energiaAtual, 101);

    // Every character comes back idle in the house view; the stored flag stays in the
    // detached one.
    g.w.restart();
    g.start();
    EXPECT_TRUE(g.user().getCharacters()[0]->dormindo);
    EXPECT_FALSE(g.user().getSceneCharacters()[0]->dormindo);
}

TEST(Save, WithoutAnActiveUpgradePanelNothingIsWrittenButTheMessageShows) {
    GameWorld g;
    g.start();
    g.w.engine->prefs().setString("user", "kept as it was");
    User& u = g.user();
    u.house = g.w.engine->templates().loadComponent<House>("Prefabs/House/casa");
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(g.stored(), "kept as it was");
    EXPECT_TRUE(g.w.find("Pops/BG")->activeSelf());
    EXPECT_EQ(g.w.find("Pops/BG/T")->getComponent<luma::TextLabel>()->text, "Game saved");
}

// Saves that are safe only when the test says so, as in the browser.
struct HeldSaves : luma::SaveKeeper {
    int commits = 0;
    std::vector<std::function<void()>> waiting;
    void committed() override { ++commits; }
    void whenSafe(std::function<void()> done) override { waiting.push_back(std::move(done)); }
};

TEST(Save, GameSavedIsShownOnlyOnceTheSaveIsSafe) {
    GameWorld g;
    auto saves = std::make_shared<HeldSaves>();
    g.w.saves = saves;
    g.startWith(readGolden("empty.json"));
    const int before = saves->commits;
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_GT(saves->commits, before) << "the store did not report its commit";
    ASSERT_EQ(saves->waiting.size(), 1u);
    g.w.frames(2);
    EXPECT_EQ(g.w.find("Pops/BG"), nullptr) << "told before the save was safe";
    saves->waiting.front()();
    ASSERT_NE(g.w.find("Pops/BG"), nullptr);
    EXPECT_EQ(g.w.find("Pops/BG/T")->getComponent<luma::TextLabel>()->text, "Game saved");
}

TEST(Save, HouseLevelComesFromTheUpgradePanelAndTheHouseByItsTemplateName) {
    GameWorld g;
    g.startWith(readGolden("empty.json"));
    auto* upgrade = g.w.find("HouseUpgrade")->getComponent<HouseUpgradeController>();
    ASSERT_TRUE(upgrade->atualHouse);
    upgrade->atualHouse = upgrade->house2;  // as an upgrade does
    User& u = g.user();
    EXPECT_EQ(u.houseLvl, 1);
    // A house node bearing another name is still stored by its template's name.
    u.house->node()->setName("My house");
    u.saveUser();
    u.house->node()->setName("casa");
    auto vo = luma::RecordJson::read<UserVO>(g.stored());
    ASSERT_TRUE(vo);
    EXPECT_EQ(vo->houseLvl, 2);
    EXPECT_EQ(vo->housePrefabName, "casa");
    EXPECT_EQ(vo->itemControlId, 4);
}

// ---- Template names from the record ----

TEST(SaveRecords, CloneSuffixesAreDroppedAndUnsafeNamesAreNotFound) {
    GameWorld g;
    g.start();
    luma::Engine& e = *g.w.engine;
    for (const char* name : {"ana", "ana(Clone)", "ana(Clone)(Clone)", "an(Clone)a"}) {
        CharacterVO c;
        c.prefabName = name;
        c.nome = "N";
        c.energiaAtual = 7;
        Character* ch = c.getCharacter(e);
        ASSERT_TRUE(ch) << name;
        EXPECT_EQ(ch->energiaAtual, 7);
        EXPECT_FALSE(ch->node()->activeInHierarchy() && e.find(ch->node()->name()) == ch->node())
            << "detached";
    }
    for (const char* name : {"../Character/ana", "zed", "", "(Clone)"}) {
        CharacterVO c;
        c.prefabName = name;
        EXPECT_EQ(c.getCharacter(e), nullptr) << name;
    }
    ItemVO i;
    i.prefabName = "Cama Variant(Clone)(Clone)";
    i.id = 12;
    i.comodoName = "Quarto-2";
    Item* it = i.getItem(e);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->getId(), 12);
    EXPECT_EQ(it->getComodoName(), "Quarto-2");
    EXPECT_DOUBLE_EQ(it->sellPrice, 25500);  // worked out by the item
    // The template itself is untouched.
    EXPECT_EQ(e.templates().loadComponent<Item>("Prefabs/Items/Cama Variant")->getId(), 0);
    i.prefabName = "../../x";
    EXPECT_EQ(i.getItem(e), nullptr);
}

// ---- Stored texts the game cannot use ----

struct BadRecord {
    const char* name;
    std::string text;
};

class UnusableRecord : public ::testing::TestWithParam<BadRecord> {};

TEST_P(UnusableRecord, StartsANewGameAndKeepsTheTextAsideOnce) {
    GameWorld g;
    g.startWith(GetParam().text);
    User& u = g.user();
    EXPECT_EQ(u.money, 7500.0);
    EXPECT_EQ(u.level, 1);
    EXPECT_FALSE(u.house);
    EXPECT_FALSE(g.w.find("HouseUpgrade"));
    EXPECT_EQ(g.w.engine->prefs().getString("user.unreadable"), GetParam().text);
    EXPECT_EQ(g.stored(), GetParam().text);  // nothing overwritten by starting
    const int errors = g.w.log->errorCount();
    EXPECT_GE(errors, 1);
    // The next start finds it kept already and says nothing more.
    g.w.restart();
    g.start();
    EXPECT_EQ(g.w.log->errorCount(), 0);
    EXPECT_FALSE(g.w.engine->prefs().hasKey("user.unreadable.2"));
}

std::string withHouse(const std::string& name) {
    std::string t = readGolden("empty.json");
    t.replace(t.find("\"casa\""), 6, "\"" + name + "\"");
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableRecord,
    ::testing::Values(BadRecord{"NotJson", "{\"characters\": ["}, BadRecord{"NotAnObject", "[1, 2]"},
                      BadRecord{"MissingMembers", "{\"characters\":[],\"houseItems\":[]}"},
                      BadRecord{"WrongKind",
                                withHouse("casa").replace(withHouse("casa").find("7500.0"), 6, "\"x\"")},
                      BadRecord{"MissingHouse", withHouse("nada")},
                      BadRecord{"HouseOutsideAssets", withHouse("../../x")},
                      BadRecord{"HouseNotAHouse", withHouse("../Character/ana")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Restore, EntriesWithoutTemplateAreSkippedAndTheRestRestored) {
    GameWorld g;
    std::string text = readGolden("household.json");
    // One character and one item of kinds that do not exist.
    text.replace(text.find("davi(Clone)"), 4, "zedd");
    text.replace(text.find("Sofa Variant"), 4, "Nope");
    g.startWith(text);
    User& u = g.user();
    EXPECT_EQ(u.money, 123456.5);
    ASSERT_EQ(u.getCharacters().size(), 2u);
    EXPECT_EQ(u.getCharacters()[1]->nome, "Outra Ana");
    ASSERT_EQ(u.houseItems.size(), 2u);
    EXPECT_TRUE(g.w.log->contains("zedd"));
    EXPECT_TRUE(g.w.log->contains("Nope Variant"));
    // The original text is kept before a save drops the skipped entries.
    EXPECT_EQ(g.w.engine->prefs().getString("user.unreadable"), text);
}

TEST(Restore, HandEditedNumbersCannotStartInDebt) {
    GameWorld g;
    std::string text = readGolden("empty.json");
    text.replace(text.find("7500.0"), 6, "-50");
    text.replace(text.find("\"level\":1"), 9, "\"level\":-4");
    g.startWith(text);
    EXPECT_EQ(g.user().money, 0);
    EXPECT_EQ(g.user().level, 1);
}

}  // namespace

namespace {

TEST(Restore, ListsHoldDetachedObjectsUntilTheHouseViewStarts) {
    GameWorld g;
    g.w.engine->prefs().setString("user", readGolden("household.json"));
    g.w.restart();
    std::string scene = gametest::kScene;
    const std::string dm =
        R"({"name": "DataManager", "components": [{"class": "DataManager", "user": "User"}]},)";
    scene.erase(scene.find(dm), dm.size());
    g.w.loadScene(scene);
    User& u = g.user();
    ASSERT_TRUE(u.loadUser());
    // The view is built, but it has not started: the lists hold what the record made.
    ASSERT_TRUE(g.w.find("casa(Clone)"));
    EXPECT_TRUE(u.getSceneCharacters().empty());
    ASSERT_EQ(u.houseItems.size(), 3u);
    Item* detached = u.houseItems[0].get();
    EXPECT_EQ(detached->node()->parent(), nullptr);
    EXPECT_EQ(detached->getPosX(), -120.5f);
    EXPECT_EQ(detached->getSiblingIndex(), 2);
    EXPECT_FALSE(g.w.find(detached->node()->name()));  // not in the scene
    g.w.frames(1);
    ASSERT_EQ(u.getSceneCharacters().size(), 3u);
    ASSERT_EQ(u.houseItems.size(), 3u);
    EXPECT_EQ(u.houseItems[0]->node()->parent(), g.room("Quarto-1"));
    EXPECT_EQ(u.getCharacters().size(), 3u);
}

TEST(Save, ItemsNotPlacedYetKeepTheirStoredPlace) {
    GameWorld g;
    g.start();
    ItemVO vo;
    vo.prefabName = "Sofa Variant(Clone)";
    vo.posX = 5.5f;
    vo.posY = -7;
    vo.siblingIndex = 4;
    vo.comodoName = "Cozinha-1";
    vo.id = 11;
    Item* item = vo.getItem(*g.w.engine);
    ASSERT_TRUE(item);
    auto out = UserVO::convertItemsToVO({item});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].posX, 5.5f);
    EXPECT_EQ(out[0].posY, -7);
    EXPECT_EQ(out[0].siblingIndex, 4);
    EXPECT_EQ(out[0].comodoName, "Cozinha-1");
    EXPECT_EQ(out[0].prefabName, "Sofa Variant(Clone)");
    EXPECT_EQ(out[0].id, 11);
}

}  // namespace
