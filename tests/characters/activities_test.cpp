// Starting and ending activities, selection, and what User does for the selected characters.
#include <functional>

#include "fixture.h"

using namespace chartest;

namespace {

const luma::Vec3 kOne{1, 1, 1};
luma::Vec3 uniform(float s) {
    return {s, s, s};
}

// Items sit at (200, 50); their spot "Face" is at (10, 20) inside them.
const luma::Vec3 kSpot{210, 70, 0};

std::vector<std::string> triggers(Character* c) {
    return c->animator->triggerHistory;
}

}  // namespace

TEST(CharacterActivities, EachItemKindPlacesScalesAndAnimates) {
    using Start = std::function<void(User*, Item*)>;
    using Stop = std::function<void(User*)>;
    Start dormir = [](User* u, Item* i) { u->dormir(i); };
    Start banho = [](User* u, Item* i) { u->tomarBanho(i); };
    Start brincar = [](User* u, Item* i) { u->brincar(i); };
    Start assistir = [](User* u, Item* i) { u->assistir(i); };
    Stop acordar = [](User* u) { u->acordar(); };
    Stop pararBanho = [](User* u) { u->pararBanho(); };
    Stop pararBrincadeira = [](User* u) { u->pararBrincadeira(); };
    Stop desligarTV = [](User* u) { u->desligarTV(); };
    struct Case {
        ItemType type;
        Start start;
        Stop stop;
        float scale;
        bool moves;
        std::vector<std::string> started;  // triggers fired by the start
        std::vector<std::string> stopped;  // and by the end
        bool Character::*flag;
        const char* pose;  // the resting pose while it lasts
    };
    for (const Case& k : std::vector<Case>{
             {ItemType::CAMA,
              dormir,
              acordar,
              0.5f,
              true,
              {"sleep"},
              {"wakeup", "happy"},
              &Character::dormindo,
              "idle"},
             {ItemType::BANHEIRA,
              banho,
              pararBanho,
              0.5f,
              true,
              {"mergulhar"},
              {"happy"},
              &Character::tomandoBanho,
              "idle"},
             {ItemType::CHUVEIRO,
              banho,
              pararBanho,
              0.7f,
              true,
              {},
              {"happy"},
              &Character::tomandoBanho,
              "shower"},
             {ItemType::PISCINA,
              brincar,
              pararBrincadeira,
              0.5f,
              true,
              {"mergulhar"},
              {"happy"},
              &Character::brincando,
              "idle"},
             {ItemType::ESCORREGADOR,
              brincar,
              pararBrincadeira,
              0.7f,
              true,
              {},
              {"happy"},
              &Character::brincando,
              "play"},
             {ItemType::CAIXA_AREIA,
              brincar,
              pararBrincadeira,
              0.7f,
              true,
              {},
              {"happy"},
              &Character::brincando,
              "play"},
             {ItemType::TV,
              assistir,
              desligarTV,
              1.0f,
              false,
              {},
              {"happy"},
              &Character::assistindo,
              "watch"},
         }) {
        std::string kind = itemTypeName(k.type);
        Household h({"Ana"}, {itemNode("Thing", k.type, 200, 50)});
        Character* c = h.characters[0];
        User* u = h.user();
        Item* item = h.item("Thing");
        c->selecionar();
        k.start(u, item);
        EXPECT_TRUE(c->*k.flag) << kind;
        EXPECT_EQ(c->selectedItem.get(), item) << kind;
        EXPECT_EQ(c->node()->localScale(), uniform(k.scale)) << kind;
        EXPECT_EQ(c->node()->position(), (k.moves ? kSpot : luma::Vec3{0, -180, 0})) << kind;
        // The shower, the slide, the sand box and the television fire no trigger: their
        // pose is the resting one while the activity lasts.
        EXPECT_EQ(triggers(c), k.started) << kind;
        EXPECT_EQ(c->pose(), std::string(k.pose)) << kind;
        if (std::string(k.pose) != "idle") {
            EXPECT_EQ(c->animator->state(), k.pose) << kind;
        }
        EXPECT_EQ(h.takeFail(), "") << kind;

        // Shown again after a room change at the activity's size.
        c->sumir();
        c->mostrar();
        EXPECT_EQ(c->node()->localScale(), uniform(k.scale)) << kind;

        k.stop(u);
        EXPECT_FALSE(c->*k.flag) << kind;
        EXPECT_EQ(c->selectedItem.get(), nullptr) << kind;
        EXPECT_EQ(c->node()->localPosition(), Character::HOME_POSITION) << kind;
        EXPECT_EQ(c->node()->localScale(), kOne) << kind;
        std::vector<std::string> all = k.started;
        all.insert(all.end(), k.stopped.begin(), k.stopped.end());
        EXPECT_EQ(triggers(c), all) << kind;
        EXPECT_EQ(c->pose(), std::string("idle")) << kind;
        EXPECT_EQ(h.takeFail(), "") << kind;
    }
}

TEST(CharacterActivities, TelevisionKeepsTheCharacterWhereItIsAtItsSize) {
    Household h({"Ana"}, {itemNode("Tv", ItemType::TV, 200, 50)});
    Character* c = h.characters[0];
    c->node()->setLocalScale(0.8f);
    c->assistir(h.item("Tv"));
    EXPECT_EQ(c->node()->localScale(), uniform(0.8f));
    c->sumir();
    c->mostrar();
    EXPECT_EQ(c->node()->localScale(), kOne);
}

TEST(CharacterActivities, ItemWithoutASpotOnlySetsTheActivity) {
    for (ItemType type : {ItemType::CAMA, ItemType::BANHEIRA, ItemType::PISCINA}) {
        Household h({"Ana"}, {itemNode("Thing", type, 200, 50, /*spot=*/false)});
        Character* c = h.characters[0];
        Item* item = h.item("Thing");
        if (type == ItemType::CAMA) c->dormir(item);
        if (type == ItemType::BANHEIRA) c->tomarBanho(item);
        if (type == ItemType::PISCINA) c->brincar(item);
        EXPECT_TRUE(c->blockedInRoom());
        EXPECT_EQ(c->selectedItem.get(), item);
        EXPECT_EQ(c->node()->localPosition(), Character::HOME_POSITION);
        EXPECT_EQ(c->node()->localScale(), kOne);
        EXPECT_TRUE(triggers(c).empty());
    }
    // Bathing in something that is neither a tub nor a shower does not move either.
    Household h({"Ana"}, {itemNode("Sofa", ItemType::SOFA, 200, 50)});
    Character* c = h.characters[0];
    c->tomarBanho(h.item("Sofa"));
    EXPECT_TRUE(c->tomandoBanho);
    EXPECT_EQ(c->node()->localPosition(), Character::HOME_POSITION);
}

TEST(CharacterActivities, ABusyCharacterStartsNothingElse) {
    Household h({"Ana"}, {itemNode("Bed", ItemType::CAMA, 200, 50), itemNode("Tv", ItemType::TV, -200, 0)});
    Character* c = h.characters[0];
    c->dormir(h.item("Bed"));
    c->assistir(h.item("Tv"));  // the character's own guard
    EXPECT_FALSE(c->assistindo);
    EXPECT_EQ(c->selectedItem.get(), h.item("Bed"));
    EXPECT_EQ(h.user()->personagemOcupado(c), true);
}

TEST(CharacterActivities, SelectedCharactersAreHandledOneByOne) {
    Household h({"Ana", "Bia", "Caio"},
                {itemNode("Bed", ItemType::CAMA, 200, 50), itemNode("Tv", ItemType::TV, 0, 0)});
    Character* ana = h.characters[0];
    Character* bia = h.characters[1];
    Character* caio = h.characters[2];
    User* u = h.user();

    // Nobody selected.
    u->assistir(h.item("Tv"));
    EXPECT_EQ(h.takeFail(), Tradutor::_SEM_PERSONAGEM_SELECIONADO);
    EXPECT_FALSE(ana->assistindo);

    // Two selected, one asleep: the sleeper is refused, the other watches; Caio is not selected.
    ana->selecionar();
    bia->selecionar();
    ana->dormir(h.item("Bed"));
    u->assistir(h.item("Tv"));
    EXPECT_EQ(h.takeFail(), Tradutor::_PERSONAGEM_OCUPADO);
    EXPECT_TRUE(ana->dormindo);
    EXPECT_FALSE(ana->assistindo);
    EXPECT_TRUE(bia->assistindo);
    EXPECT_FALSE(caio->assistindo);

    // Two selected idle characters both go onto the same bed.
    bia->desligarTV();
    ana->acordar();
    u->dormir(h.item("Bed"));
    EXPECT_TRUE(ana->dormindo && bia->dormindo);
    EXPECT_EQ(ana->node()->position(), kSpot);
    EXPECT_EQ(bia->node()->position(), kSpot);
    EXPECT_EQ(h.takeFail(), "");
}

TEST(CharacterActivities, StoppingGoesByActivityNotByItem) {
    Household h({"Ana", "Bia"},
                {itemNode("Bed", ItemType::CAMA, 200, 50), itemNode("Bed2", ItemType::CAMA, -200, 0),
                 itemNode("Tub", ItemType::BANHEIRA, 0, 0)});
    Character* ana = h.characters[0];
    Character* bia = h.characters[1];
    User* u = h.user();
    ana->selecionar();
    u->dormir(h.item("Bed"));
    bia->dormir(h.item("Bed2"));  // asleep but not selected

    // Selected, but not bathing.
    u->pararBanho();
    EXPECT_EQ(h.takeFail(), Tradutor::_SEM_PERSONAGEM_SELECIONADO);
    EXPECT_TRUE(ana->dormindo);

    // The other bed's counter-action wakes her; Bia, not selected, sleeps on.
    u->acordar();
    EXPECT_EQ(h.takeFail(), "");
    EXPECT_FALSE(ana->dormindo);
    EXPECT_TRUE(bia->dormindo);

    u->acordar();  // nobody selected is asleep any more
    EXPECT_EQ(h.takeFail(), Tradutor::_SEM_PERSONAGEM_SELECIONADO);
    for (auto stop : {&User::pararBrincadeira, &User::desligarTV}) {
        (u->*stop)();
        EXPECT_EQ(h.takeFail(), Tradutor::_SEM_PERSONAGEM_SELECIONADO);
    }
}

TEST(CharacterActivities, Eating) {
    struct Case {
        const char* what;
        std::vector<bool> selected;  // per character Ana, Bia
        std::vector<bool> asleep;
        double money, price;
        int fome, food;
        std::string fail, floating;
        double moneyAfter;
        int fomeAfter;  // Ana's
    };
    const std::string noMoney = Tradutor::_SALDO_INSUFICIENTE;
    for (const Case& k : std::vector<Case>{
             {"nobody selected",
              {false, false},
              {false, false},
              5000,
              1000,
              50,
              20,
              Tradutor::_SEM_PERSONAGEM_SELECIONADO,
              "",
              5000,
              50},
             {"two selected",
              {true, true},
              {false, false},
              5000,
              1000,
              50,
              20,
              Tradutor::_APENAS_UM_POR_VEZ_PODE_COMER,
              "",
              5000,
              50},
             {"two selected, one asleep",
              {true, true},
              {false, true},
              5000,
              1000,
              50,
              20,
              Tradutor::_APENAS_UM_POR_VEZ_PODE_COMER,
              "",
              5000,
              50},
             {"asleep",
              {true, false},
              {true, false},
              5000,
              1000,
              50,
              20,
              Tradutor::_IMPOSSIVEL_COMER_DORMINDO,
              "",
              5000,
              50},
             {"exact money", {true, false}, {false, false}, 1000, 1000, 50, 20, "", "+ 20", 0, 70},
             {"hunger capped", {true, false}, {false, false}, 5000, 1000, 95, 20, "", "+ 20", 4000, 100},
             {"full still buys", {true, false}, {false, false}, 5000, 1000, 100, 20, "", "+ 20", 4000, 100},
             {"one unit short", {true, false}, {false, false}, 999, 1000, 50, 20, "", noMoney, 999, 50},
         }) {
        Household h({"Ana", "Bia"}, {itemNode("Bed", ItemType::CAMA, 200, 50)});
        User* u = h.user();
        for (size_t i = 0; i < 2; ++i) {
            if (k.selected[i]) h.characters[i]->selecionar();
            if (k.asleep[i]) h.characters[i]->dormir(h.item("Bed"));
        }
        h.characters[0]->fomeAtual = k.fome;
        u->money = k.money;
        u->comer(k.food, k.price);
        EXPECT_EQ(h.takeFail(), k.fail) << k.what;
        EXPECT_EQ(h.takeFloating(), k.floating) << k.what;
        EXPECT_DOUBLE_EQ(u->money, k.moneyAfter) << k.what;
        EXPECT_EQ(h.characters[0]->fomeAtual, k.fomeAfter) << k.what;
    }
}

TEST(CharacterActivities, BathingPlayingOrWatchingDoNotStopEating) {
    Household h({"Ana"}, {itemNode("Tub", ItemType::BANHEIRA, 0, 0)});
    Character* c = h.characters[0];
    c->selecionar();
    c->tomarBanho(h.item("Tub"));
    c->fomeAtual = 10;
    h.user()->comer(15, 100);
    EXPECT_EQ(c->fomeAtual, 25);
    EXPECT_EQ(h.takeFloating(), "+ 15");
}

TEST(CharacterActivities, TappingTogglesTheSelectionAndThePanel) {
    Household h({"Ana", "Bia"});
    Character* ana = h.characters[0];
    SceneNode* panel = ana->node()->findChild("Panel");
    // Asked twice, as a house change may; still one toggle per tap.
    ana->ativarButton();
    ana->ativarButton();
    h.w.engine->click(ana->node());
    EXPECT_TRUE(ana->selected);
    EXPECT_TRUE(panel->activeSelf());
    h.w.engine->click(ana->node());
    EXPECT_FALSE(ana->selected);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(h.characters[1]->selected);
}

TEST(CharacterActivities, CharactersAreBroughtToTheFront) {
    Household h({"Ana", "Bia"});
    SceneNode* parent = h.characters[0]->node()->parent();
    parent->addChild("Sofa");
    h.user()->enviarPersonagensFrente();
    ASSERT_EQ(parent->childCount(), 3u);
    EXPECT_EQ(parent->child(0)->name(), "Sofa");
    EXPECT_EQ(parent->child(1)->name(), "Ana");
    EXPECT_EQ(parent->child(2)->name(), "Bia");
}
