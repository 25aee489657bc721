// The game's own house templates, rooms and interface fragment, played through.

#include "HouseWorld.h"
#include "house/HouseSelectController.h"
#include "painting/Paintable.h"

namespace house_test {
namespace {

TEST(GameHouses, UpgradeChainAndChoiceHousesAreWellFormed) {
    luma::test::TestWorld w(true);
    struct Case {
        const char* name;
        int lvl;
        size_t rooms;
    } cases[] = {{"house1", 1, 4}, {"house2", 2, 5}, {"house3", 3, 6}, {"casa-a", 1, 4}, {"casa-b", 1, 4}};
    for (auto& c : cases) {
        House* h = w.engine->templates().loadComponent<House>(std::string("Prefabs/House/") + c.name);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(h->node()->name(), c.name);
        EXPECT_EQ(h->lvl, c.lvl) << c.name;
        EXPECT_EQ(h->sprite, std::string("Texture/Houses/") + c.name);
        ASSERT_EQ(h->comodos.size(), c.rooms) << c.name;
        for (auto& room : h->comodos) {
            ASSERT_TRUE(room) << c.name;
            SceneNode* walls = room->node()->child(0)->child(0);
            EXPECT_GE(walls->childCount(), 2u);
            EXPECT_LE(walls->childCount(), 3u);
            for (auto& wall : walls->children()) EXPECT_NE(wall->getComponent<Paintable>(), nullptr);
        }
        EXPECT_NE(h->node()->findChild("HouseController"), nullptr);
    }
    // The starting money buys one of the offered houses exactly.
    EXPECT_EQ(w.engine->templates().loadComponent<House>("Prefabs/House/casa-a")->buyValue, 7500);
    EXPECT_LT(w.engine->templates().loadComponent<House>("Prefabs/House/casa-b")->buyValue, 7500);
    // The shared view is not a house a record could name.
    EXPECT_EQ(w.engine->templates().loadComponent<House>("Prefabs/House/HouseView"), nullptr);
}

struct GameInterface : ::testing::Test {
    luma::test::TestWorld w{true};
    void SetUp() override {
        w.writeAsset("Scenes/HouseOnly", R"({"name": "Main", "children": [
            {"$include": "Scenes/Main/UserInterface.json"}, {"$include": "Scenes/Main/Game.json"},
            {"$include": "Scenes/Main/Items.json"}, {"$include": "Scenes/Main/Painting.json"}]})");
        ASSERT_TRUE(w.engine->loadScene("Scenes/HouseOnly"));
        w.frames(1);
    }
    SceneNode* ui() { return w.find("UserInterface"); }
    SceneNode* at(const std::string& path) {
        SceneNode* n = ui();
        size_t from = 0;
        while (n && from <= path.size()) {
            size_t slash = path.find('/', from);
            n = n->findChild(
                path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        return n;
    }
    User* user() { return w.find("User")->getComponent<User>(); }
};

TEST_F(GameInterface, NewGameChoosesAHouseAndPlaysInIt) {
    EXPECT_TRUE(at("Title")->activeSelf());
    EXPECT_FALSE(at("HouseChoice")->activeSelf());
    w.engine->click(at("Title/Jogar"));
    w.frames(1);
    ASSERT_TRUE(at("HouseChoice")->activeSelf());
    EXPECT_FALSE(at("Title")->activeSelf());
    EXPECT_EQ(at("HouseChoice/Cards/casa-a/Preco")->getComponent<TextLabel>()->text, "$ 75,00");
    w.engine->click(at("HouseChoice/Cards/casa-a"));
    ASSERT_TRUE(at("HouseChoice/NameChoice")->activeSelf());
    w.engine->typeText(at("HouseChoice/NameChoice/Input"), "Casa Azul");
    w.engine->click(at("HouseChoice/NameChoice/Comprar"));
    EXPECT_EQ(user()->money, 0);
    ASSERT_TRUE(user()->house);
    EXPECT_EQ(user()->house->node()->name(), "casa-a");
    EXPECT_EQ(user()->houseName, "Casa Azul");

    ui()->getComponent<UserInterfaceController>()->instantiateHouse();
    w.frames(2);
    SceneNode* hcNode = w.find("HouseController");
    ASSERT_NE(hcNode, nullptr);
    auto* hc = hcNode->getComponent<HouseController>();
    EXPECT_EQ(hc->comodos.size(), 4u);
    EXPECT_EQ(hc->houseNameTX->text, "Casa Azul");
    EXPECT_FALSE(hc->nomeComodoTX->text.empty());
    w.engine->click(hc->rightButton.get());
    EXPECT_EQ(hc->comodoAtual, 1);

    // The shop opens from the house menu above the view; a purchase lands in this room.
    user()->money = 100000;
    SceneNode* shop = at("HouseSHOP");
    w.engine->click(w.find("HouseMenu(Clone)/Loja"));
    w.frames(1);
    ASSERT_TRUE(shop->activeSelf());
    EXPECT_EQ(ui()->child(ui()->childCount() - 1), shop);
    w.engine->click(at("HouseSHOP/Abas/AbaQuarto"));
    SceneNode* cama = at("HouseSHOP/Paginas/Quarto/Cama");
    ASSERT_TRUE(cama->activeInHierarchy());
    w.engine->click(cama);
    EXPECT_EQ(user()->money, 70000);
    ASSERT_EQ(user()->getHouseItens().size(), 1u);
    EXPECT_EQ(user()->getHouseItens()[0]->node()->parent(), hc->comodos[1].get());
    EXPECT_FALSE(shop->activeSelf());  // closed after a purchase

    // The back yard waits for level 3. The open tab is marked, whatever opened its page;
    // a refused tab leaves the mark where it was.
    auto openTabs = [&] {
        w.frames(1);
        std::string open;
        for (auto& tab : at("HouseSHOP/Abas")->children())
            if (tab->findChild("Aberta")->activeSelf()) open += (open.empty() ? "" : " ") + tab->name();
        return open;
    };
    w.engine->click(w.find("HouseMenu(Clone)/Loja"));
    EXPECT_EQ(openTabs(), "AbaQuarto");
    w.engine->click(at("HouseSHOP/Abas/AbaQuintal"));
    EXPECT_FALSE(at("HouseSHOP/Paginas/Quintal")->activeSelf());
    EXPECT_EQ(openTabs(), "AbaQuarto");
    w.engine->click(at("HouseSHOP/Abas/AbaCozinha"));
    EXPECT_EQ(openTabs(), "AbaCozinha");

    // Two upgrades reach level 3 and bring the back yard.
    user()->money = 1000000;
    w.frames(1);
    SceneNode* upgrade = w.find("HouseUpgrade");
    ASSERT_NE(upgrade, nullptr);
    w.engine->click(upgrade);
    SceneNode* confirm = upgrade->findChild("Confirmar");
    ASSERT_TRUE(confirm->activeSelf());
    w.engine->click(confirm->findChild("Sim"));
    EXPECT_FALSE(confirm->activeSelf());
    w.frames(1);
    w.engine->click(upgrade);
    w.engine->click(confirm->findChild("Sim"));
    EXPECT_EQ(user()->money, 0);
    EXPECT_EQ(user()->house->lvl, 3);
    EXPECT_EQ(hc->comodos.size(), 6u);
    EXPECT_EQ(hc->comodos[1]->name(), "Quarto-1");
    EXPECT_EQ(hc->comodos[4]->name(), "Quarto-2");
    w.frames(1);
    ASSERT_EQ(user()->getHouseItens().size(), 1u);
    EXPECT_EQ(user()->getHouseItens()[0]->node()->parent(), hc->comodos[1].get());
    w.engine->click(at("HouseSHOP/Abas/AbaQuintal"));
    EXPECT_TRUE(at("HouseSHOP/Paginas/Quintal")->activeSelf());
    EXPECT_EQ(openTabs(), "AbaQuintal");
    EXPECT_FALSE(w.log->contains("rror")) << "an error was logged";
}

TEST(GameMain, NewGameGoesFromTitleThroughChoiceAndCreationToTheHouse) {
    luma::test::TestWorld w(true);
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(1);
    SceneNode* ui = w.find("UserInterface");
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->findChild("Title")->activeSelf());
    w.engine->click(ui->findChild("Title")->findChild("Jogar"));
    SceneNode* choice = ui->findChild("HouseChoice");
    w.engine->click(choice->findChild("Cards")->findChild("casa-b"));
    w.engine->typeText(choice->findChild("NameChoice")->findChild("Input"), "Lar");
    w.engine->click(choice->findChild("NameChoice")->findChild("Comprar"));
    w.frames(1);
    EXPECT_FALSE(choice->activeSelf());
    SceneNode* creation = w.find("Characters/CharacterWindow");
    ASSERT_NE(creation, nullptr) << "the character window follows the house choice";
    EXPECT_EQ(w.find("User")->getComponent<User>()->money, 1500);

    SceneNode* kinds = creation->findChild("Kinds");
    ASSERT_GT(kinds->childCount(), 0u);
    w.engine->click(kinds->child(0));
    SceneNode* nameChoice = creation->findChild("NameChoice");
    w.engine->typeText(nameChoice->findChild("Input"), "Bia");
    w.engine->click(nameChoice->findChild("Confirm"));
    w.frames(2);
    SceneNode* hcNode = w.find("HouseController");
    ASSERT_NE(hcNode, nullptr) << "the house view follows the character creation";
    auto* hc = hcNode->getComponent<HouseController>();
    EXPECT_EQ(hc->comodos.size(), 4u);
    EXPECT_EQ(hc->houseNameTX->text, "Lar");
    User* user = w.find("User")->getComponent<User>();
    ASSERT_EQ(user->getSceneCharacters().size(), 1u);
    EXPECT_EQ(user->getSceneCharacters()[0]->nome, "Bia");
    EXPECT_EQ(w.find("Characters/CharacterWindow"), nullptr);
    EXPECT_FALSE(w.log->contains("rror")) << "an error was logged";
}

}  // namespace
}  // namespace house_test
