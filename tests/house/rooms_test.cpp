// Rooms, navigation and furnishing of the house view.

#include <stdexcept>

#include "HouseWorld.h"
#include "painting/Paintable.h"

namespace house_test {
namespace {

using luma::Vec3;

struct Rooms : HouseWorld {
    void SetUp() override {
        for (const char* r : {"A", "B", "Sala de Estar", "Quarto", "Cozinha", "Banheiro", "Quintal"}) room(r);
        item("Cama", 50000);
        scene();
    }

    Character* savedCharacter(const std::string& nome, int comodo) {
        SceneNode* n = w.engine->instantiateDetached(*w.engine->templates().load("Prefabs/Character/ana"));
        Character* c = n->getComponent<Character>();
        c->nome = nome;
        c->comodoAtual = comodo;
        user()->addCharacter(c);
        return c;
    }
};

TEST_F(Rooms, CopiesAreNumberedPerTemplateInHouseOrder) {
    house("casa", {"A", "B", "A", "A"});
    HouseController* h = view("casa");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(roomNames(), (std::vector<std::string>{"A-1", "B-1", "A-2", "A-3"}));
    for (auto& r : h->comodos) EXPECT_EQ(r->parent(), h->comodosGO.get());
    // The arrows draw on top of the rooms.
    SceneNode* parent = h->leftButton->parent();
    EXPECT_EQ(parent->child(parent->childCount() - 1), h->rightButton.get());
    EXPECT_EQ(parent->child(parent->childCount() - 2), h->leftButton.get());
}

TEST(GetComodoByName, FindsTheFirstRoomOfThatBaseName) {
    luma::test::TestWorld w;
    std::vector<std::unique_ptr<SceneNode>> nodes;
    auto list = [&](std::initializer_list<const char*> names) {
        std::vector<luma::Ref<SceneNode>> out;
        for (const char* n : names)
            out.emplace_back(nodes.emplace_back(std::make_unique<SceneNode>(n)).get());
        return out;
    };
    struct Case {
        std::vector<luma::Ref<SceneNode>> rooms;
        std::string name;
        const char* expected;  // null: none
    } cases[] = {
        {list({"B-1", "A-1", "A-2"}), "A", "A-1"},
        {list({"Sala de Estar-1", "Sala-1"}), "Sala", "Sala-1"},
        {list({"AB-1", "a-1"}), "A", nullptr},  // exact, case-sensitive
        {list({"A-1"}), "A-1", nullptr},
        {list({"A", "-1"}), "", "A"},  // no "-", or a leading one: the base name is empty
        {list({"Casa-de-A-2"}), "Casa-de-A", "Casa-de-A-2"},
        {list({}), "A", nullptr},
    };
    for (auto& c : cases) {
        SceneNode* found = HouseController::getComodoByName(c.name, c.rooms);
        if (c.expected)
            EXPECT_EQ(found ? found->name() : "(none)", c.expected) << c.name;
        else
            EXPECT_EQ(found, nullptr) << c.name;
    }
}

TEST(RoomTextKey, DropsCloneUpperCasesAndDropsTheFirstThreeNumbers) {
    struct Case {
        const char* room;
        const char* key;
    } cases[] = {
        {"Sala de Estar-1", "SALA DE ESTAR"},
        {"Quarto-2", "QUARTO"},
        {"Cozinha(Clone)-3", "COZINHA"},
        {"Banheiro-4", "BANHEIRO-4"},  // a fourth copy keeps its number and has no text
    };
    for (auto& c : cases) EXPECT_EQ(HouseController::roomTextKey(c.room), c.key) << c.room;
}

TEST_F(Rooms, ShownRoomIsNamedInThePlayersLanguageAndBalanceFollows) {
    house("casa", {"Sala de Estar", "Quarto"});
    HouseController* h = view("casa");
    EXPECT_EQ(h->nomeComodoTX->text, "Living room");
    EXPECT_FALSE(h->statusTX->node()->activeSelf());
    user()->money = 500000;
    w.frames(1);
    EXPECT_EQ(h->houseValue->text, "Your balance: $ 5.000,00");
    h->passarComodo();
    EXPECT_EQ(h->nomeComodoTX->text, "Bedroom");
    EXPECT_EQ(h->comodos[1]->name(), "Quarto-1");
}

TEST_F(Rooms, ArrowsStopAtBothEndsAndOneRoomIsShown) {
    house("casa", {"Sala de Estar", "Quarto", "Cozinha", "Banheiro"});
    HouseController* h = view("casa");
    struct Step {
        int room;
        bool left, right;
    } steps[] = {{0, false, true}, {1, true, true}, {2, true, true}, {3, true, false}};
    for (auto& s : steps) {
        while (h->comodoAtual < s.room) w.engine->click(h->rightButton.get());
        ASSERT_EQ(h->comodoAtual, s.room);
        EXPECT_EQ(h->leftButton->activeSelf(), s.left) << s.room;
        EXPECT_EQ(h->rightButton->activeSelf(), s.right) << s.room;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(h->comodos[i]->activeSelf(), i == s.room);
    }
    w.engine->click(h->leftButton.get());
    EXPECT_EQ(h->comodoAtual, 2);
    house("one", {"A"});
    view("one");
    EXPECT_FALSE(hc()->leftButton->activeSelf());
    EXPECT_FALSE(hc()->rightButton->activeSelf());
}

TEST_F(Rooms, SelectedIdleCharacterFollowsThePlayer) {
    house("casa", {"A", "B", "A"});
    savedCharacter("segue", 0);
    savedCharacter("dorme", 0);
    savedCharacter("fica", 2);
    HouseController* h = view("casa");
    auto& live = user()->getSceneCharacters();
    ASSERT_EQ(live.size(), 3u);
    Character* segue = live[0].get();
    Character* dorme = live[1].get();
    Character* fica = live[2].get();
    // Selection belongs to the live characters: the player taps them in the house.
    segue->selected = true;
    dorme->selected = true;
    h->ativarComodo(h->comodoAtual);
    EXPECT_TRUE(visible(segue) && visible(dorme));
    EXPECT_FALSE(visible(fica));
    dorme->dormindo = true;
    h->passarComodo();
    EXPECT_TRUE(visible(segue));
    EXPECT_EQ(segue->comodoAtual, 1);
    EXPECT_FALSE(visible(dorme));
    EXPECT_EQ(dorme->comodoAtual, 0);
    EXPECT_FALSE(visible(fica));
    h->passarComodo();
    EXPECT_TRUE(visible(fica));
    EXPECT_EQ(fica->comodoAtual, 2);
    EXPECT_EQ(segue->comodoAtual, 2);
}

TEST_F(Rooms, RestoredCharacterStartsIdleAtHome) {
    house("casa", {"A", "B"});
    Character* saved = savedCharacter("Bia", 1);
    saved->dormindo = true;
    saved->energiaAtual = 40;
    saved->fomeAtual = 30;
    saved->felicidadeAtual = 20;
    HouseController* h = view("casa");
    ASSERT_EQ(user()->getSceneCharacters().size(), 1u);
    Character* c = user()->getSceneCharacters()[0].get();
    EXPECT_NE(c, saved);
    EXPECT_FALSE(c->dormindo || c->tomandoBanho || c->brincando || c->assistindo);
    // The saved needs, not the template's full ones (the first needs tick may already
    // have taken its point).
    EXPECT_NEAR(c->energiaAtual, 40, 1);
    EXPECT_NEAR(c->fomeAtual, 30, 1);
    EXPECT_NEAR(c->felicidadeAtual, 20, 1);
    EXPECT_EQ(c->comodoAtual, 1);
    EXPECT_EQ(c->nome, "Bia");
    EXPECT_EQ(c->node()->parent(), h->personagensGO.get());
    EXPECT_EQ(c->node()->localPosition(), (Vec3{0, -180, 0}));
    EXPECT_EQ(user()->getCharacters().size(), 1u);
}

TEST_F(Rooms, SavedItemsArePlacedInTheirRooms) {
    house("casa", {"Quarto", "Cozinha"});
    item("Fogao", 1000);
    user()->houseItems = {savedItem("Cama", "Quarto-1", 10, -20, 0, 5),
                          savedItem("Fogao", "Quintal-1", 0, 0, 0, 6),
                          savedItem("Fogao", "Cozinha-1", -30, 40, 1, 9)};
    // Something already in the kitchen, so that the sibling index matters.
    w.engine->templates().load("Prefabs/Rooms/Cozinha")->addChild("Tapete");
    HouseController* h = view("casa");
    auto& items = user()->getHouseItens();
    ASSERT_EQ(items.size(), 2u);
    struct Expect {
        const char* room;
        Vec3 pos;
        int sibling, id;
    } expected[] = {{"Quarto-1", {10, -20, 0}, 0, 5}, {"Cozinha-1", {-30, 40, 0}, 1, 9}};
    for (size_t i = 0; i < 2; ++i) {
        Item* it = items[i].get();
        ASSERT_NE(it, nullptr);
        SceneNode* n = it->node();
        EXPECT_EQ(n->parent()->name(), expected[i].room);
        EXPECT_EQ(n->localPosition(), expected[i].pos);
        EXPECT_EQ(n->siblingIndex(), expected[i].sibling);
        EXPECT_EQ(it->getId(), expected[i].id);
        EXPECT_EQ(it->getComodoName(), expected[i].room);
        EXPECT_TRUE(it->getComprado());
        EXPECT_FALSE(it->getBg()->activeSelf());
        EXPECT_FALSE(it->getPriceTX()->node()->activeSelf());
        EXPECT_FALSE(it->getNameTX()->node()->activeSelf());
        EXPECT_EQ(it->getImagem()->size, (luma::Vec2{120, 80}));
        EXPECT_TRUE(n->getComponent<luma::Button>()->enabled());
    }
    EXPECT_EQ(h->comodos[1]->child(1), items[1]->node());
}

TEST_F(Rooms, UpgradeKeepsTheRoomAndCarriesItemsByRoomName) {
    house("old", {"Sala de Estar", "Quarto", "Cozinha", "A"});
    house("new", {"Sala de Estar", "Quarto", "Cozinha", "Banheiro", "Quintal"}, 2);
    user()->houseItems = {savedItem("Cama", "Cozinha-1", 5, 6, 0, 1), savedItem("Cama", "A-1", 0, 0, 0, 2)};
    HouseController* h = view("old");
    h->passarComodo();
    h->passarComodo();
    std::vector<luma::Ref<SceneNode>> oldRooms = h->comodos;
    luma::Ref<Item> oldKitchenItem = user()->getHouseItens()[0];
    user()->house = houseTemplate("new");
    h->mudarHouse();
    EXPECT_EQ(h->comodoAtual, 2);
    EXPECT_EQ(roomNames(), (std::vector<std::string>{"Sala de Estar-1", "Quarto-1", "Cozinha-1", "Banheiro-1",
                                                     "Quintal-1"}));
    EXPECT_TRUE(h->comodos[2]->activeSelf());
    EXPECT_EQ(h->nomeComodoTX->text, "Kitchen");
    ASSERT_EQ(user()->getHouseItens().size(), 1u);
    Item* carried = user()->getHouseItens()[0].get();
    EXPECT_EQ(carried->node()->parent(), h->comodos[2].get());
    EXPECT_EQ(carried->getId(), 1);
    EXPECT_EQ(carried->node()->localPosition(), (Vec3{5, 6, 0}));
    w.frames(1);
    for (auto& r : oldRooms) EXPECT_FALSE(r);
    EXPECT_FALSE(oldKitchenItem);
    EXPECT_TRUE(user()->getHouseItens()[0]);
}

TEST_F(Rooms, RemovingAnItemKeepsTheOthersInOrderAndLogsTheIds) {
    house("casa", {"A"});
    user()->houseItems = {savedItem("Cama", "A-1", 0, 0, 0, 3), savedItem("Cama", "A-1", 0, 0, 0, 7),
                          savedItem("Cama", "A-1", 0, 0, 0, 9)};
    HouseController* h = view("casa");
    w.log->lines.clear();
    Item* sold = user()->getHouseItens()[1].get();
    h->removerItem(sold);
    std::vector<int> ids;
    for (auto& it : user()->getHouseItens()) ids.push_back(it->getId());
    EXPECT_EQ(ids, (std::vector<int>{3, 9}));
    for (const char* id : {"3", "7", "9"}) EXPECT_TRUE(w.log->contains(id)) << id;
    EXPECT_TRUE(sold->node()->activeInHierarchy());  // the seller destroys it, not this
}

TEST_F(Rooms, WallsWithoutPaintableAreSkipped) {
    room("Pintado", R"([{"name": "Porta"},
        {"name": "Parede", "components": [{"class": "ImageWidget"}, {"class": "Paintable", "paredeID": 1,
            "imagens": ["Piso/Paredes/Parede"]}]}])");
    house("casa", {"Pintado"});
    w.engine->prefs().setString("Pintado-1-1",
                                R"({"id": "Pintado-1-1", "colorRGB": "FF0000", "spriteName": ""})");
    HouseController* h = view("casa");
    SceneNode* wall = h->comodos[0]->child(0)->child(0)->child(1);
    EXPECT_EQ(wall->getComponent<luma::ImageWidget>()->color, (luma::Color{1, 0, 0, 1}));
    EXPECT_FALSE(w.log->contains("rror"));
}

TEST_F(Rooms, BrokenRoomsAreLoggedNotFatal) {
    w.writeAsset("Prefabs/Rooms/Bare", R"({"name": "Bare", "components": [{"class": "Comodo"}]})");
    house("bare", {"Bare", "A"});
    HouseController* h = view("bare");
    // The room is still shown and named; only its walls could not be applied.
    EXPECT_TRUE(h->comodos[0]->activeSelf());
    EXPECT_TRUE(w.log->contains("out of range") || w.log->contains("out_of_range") ||
                w.log->contains("range"));
    EXPECT_FALSE(h->statusTX->node()->activeSelf());
    EXPECT_THROW(h->ativarComodo(5), std::out_of_range);
    EXPECT_THROW(h->ativarComodo(-1), std::out_of_range);

    house("empty", {});
    h = view("empty");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->comodos.empty());
    EXPECT_FALSE(h->statusTX->node()->activeSelf());
    EXPECT_THROW(h->getComodoAtualGO(), std::out_of_range);
    EXPECT_EQ(h->getProximoComodo(), nullptr);
    EXPECT_EQ(h->getComodoAnterior(), nullptr);
    w.frames(2);  // the game goes on
}

TEST_F(Rooms, NeighboursStopAtTheEnds) {
    house("casa", {"A", "B", "A"});
    HouseController* h = view("casa");
    EXPECT_EQ(h->getComodoAnterior(), nullptr);
    EXPECT_EQ(h->getProximoComodo(), h->comodos[1]->getComponent<Comodo>());
    h->passarComodo();
    h->passarComodo();
    EXPECT_EQ(h->getProximoComodo(), nullptr);
    EXPECT_EQ(h->getComodoAnterior(), h->comodos[1]->getComponent<Comodo>());
    EXPECT_EQ(h->getComodoAtualGO()->name(), "A-2");
}

}  // namespace
}  // namespace house_test
