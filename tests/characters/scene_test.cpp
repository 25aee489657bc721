// The game's own character templates and creation window, played through taps.
#include <algorithm>

#include "characters/CharacterSelectController.h"
#include "characters/FastFoodItem.h"
#include "fixture.h"

using namespace chartest;

TEST(CharacterAssets, EveryKindHasItsLookPosesAndDisplays) {
    TestWorld w(/*gameAssets=*/true);
    struct Kind {
        const char* name;
        Genero genero;
    };
    for (const Kind& k : std::vector<Kind>{{"ana", Genero::MENINA},
                                           {"bia", Genero::MENINA},
                                           {"caio", Genero::MENINO},
                                           {"davi", Genero::MENINO}}) {
        SceneNode* tpl = w.engine->templates().load(std::string("Prefabs/Character/") + k.name);
        ASSERT_NE(tpl, nullptr) << k.name;
        EXPECT_EQ(tpl->name(), k.name);
        SceneNode* copy = w.engine->instantiate(*tpl);
        auto* c = copy->getComponent<Character>();
        ASSERT_NE(c, nullptr) << k.name;
        EXPECT_EQ(c->genero, k.genero) << k.name;
        for (bool present : {bool(c->energyImage), bool(c->energyValue), bool(c->fomeImage),
                             bool(c->fomeValue), bool(c->felicidadeImage), bool(c->felicidadeValue),
                             bool(c->nameTX), bool(c->profileMenu), bool(c->animator)})
            EXPECT_TRUE(present) << k.name;
        EXPECT_FALSE(c->profileMenu->activeSelf()) << k.name;

        // The references point into the copy, not into the template.
        EXPECT_TRUE(copy->isAncestorOf(c->energyImage->node())) << k.name;
        auto* image = copy->getComponent<luma::ImageWidget>();
        std::string base = std::string("Texture/Characters/") + k.name + "/";
        EXPECT_EQ(image->sprite, base + "idle");
        struct Pose {
            const char* trigger;
            const char* sprite;
        };
        for (const Pose& p : std::vector<Pose>{
                 {"sleep", "sleep"}, {"wakeup", "wake"}, {"mergulhar", "water"}, {"happy", "happy"}}) {
            c->animator->setTrigger(p.trigger);
            EXPECT_EQ(image->sprite, base + p.sprite) << k.name << " " << p.trigger;
            EXPECT_TRUE(w.engine->assets().resolve(base + p.sprite, {".svg"})) << base + p.sprite;
        }
    }
    EXPECT_EQ(w.log->errorCount(), 0);
}

namespace {

// The creation window of the game with the game's player state, texts and pop-ups.
struct GameWindow {
    TestWorld w{/*gameAssets=*/true};
    SceneNode* window = nullptr;

    GameWindow() {
        EXPECT_NE(w.loadScene(R"({"name":"Main","children":[{"$include":"Scenes/Main/Characters.json"},
            {"$include":"Scenes/Main/Game.json"},{"name":"UserInterface"}]})"),
                  nullptr);
        window = w.find("Characters")->findChild("CharacterWindow");
        window->setActive(true);
        w.frames(1);
    }
    User* user() { return w.find("User")->getComponent<User>(); }
    SceneNode* nameChoice() { return window->findChild("NameChoice"); }
    SceneNode* slot(const std::string& kind) { return window->findChild("Kinds")->findChild("Slot-" + kind); }
    void tapKind(const std::string& kind) { w.engine->click(slot(kind)); }
    void confirm(const std::string& name) {
        w.engine->typeText(nameChoice()->findChild("Input"), name);
        w.engine->click(nameChoice()->findChild("Confirm"));
    }
    std::string failText() {
        SceneNode* fail = w.find("MessagePop")->findChild("Fail");
        return fail->activeSelf() ? fail->child(0)->getComponent<luma::TextLabel>()->text : "";
    }
};

}  // namespace

TEST(CharacterAssets, CreationWindowMakesTheNamedCharacter) {
    GameWindow g;
    EXPECT_FALSE(g.nameChoice()->activeSelf());
    g.tapKind("bia");
    EXPECT_TRUE(g.nameChoice()->activeSelf());
    g.confirm("Clara");
    auto& household = g.user()->getCharacters();
    ASSERT_EQ(household.size(), 1u);
    Character* clara = household[0].get();
    EXPECT_EQ(clara->node()->name(), "bia");
    EXPECT_EQ(clara->nome, "Clara");
    EXPECT_EQ(clara->genero, Genero::MENINA);
    EXPECT_EQ(clara->nameTX->text, "Clara");
    EXPECT_FALSE(g.nameChoice()->activeSelf());  // the success closes the naming panel

    // The kind's tap area is its slot; the character itself carries no button, so the
    // house view's copy is selected by its own tap.
    EXPECT_EQ(clara->node()->getComponent<luma::Button>(), nullptr);
}

TEST(CharacterAssets, CreationWindowRefusesBlankAndLongNames) {
    GameWindow g;
    g.tapKind("caio");
    g.confirm("   ");
    EXPECT_EQ(g.failText(), g.w.find("Tradutor")->getComponent<Tradutor>()->getText("NOME_VAZIO").value());
    g.confirm(std::string(41, 'x'));
    EXPECT_EQ(g.failText(),
              g.w.find("Tradutor")->getComponent<Tradutor>()->getText(Tradutor::_ERRO_NOME_GRANDE));
    EXPECT_TRUE(g.user()->getCharacters().empty());
    EXPECT_TRUE(g.nameChoice()->activeSelf());  // still open to try again
}

TEST(CharacterAssets, FoodOffersShowTheirValuesAndBuyByTapOrConfirmation) {
    struct Offer {
        const char* name;
        const char* price;
        double cost;
        int increment;
        const char* shownName;  // in English; the template's name stays the key
    };
    for (const Offer& o : std::vector<Offer>{{"Suco", "$ 5,00", 500, 10, "Juice"},
                                             {"Salada", "$ 12,00", 1200, 25, "Salad"},
                                             {"Hamburguer", "$ 20,00", 2000, 40, "Burger"},
                                             {"Pizza", "$ 30,00", 3000, 60, "Pizza"}}) {
        TestWorld w(/*gameAssets=*/true);
        ASSERT_NE(w.loadScene(std::string(R"({"name":"Main","children":[{"$include":"Scenes/Main/Game.json"},
            {"name":"Ana","components":[{"class":"Character"}]},
            {"name":"Menu","children":[{"use":"Prefabs/Food/)") +
                              o.name + R"(","name":"Offer"}]}]})"),
                  nullptr);
        SceneNode* offer = w.find("Offer");
        auto text = [&](const char* child) {
            return offer->findChild(child)->getComponent<luma::TextLabel>()->text;
        };
        EXPECT_EQ(text("Price"), o.price) << o.name;
        EXPECT_EQ(text("Status"), "+ " + std::to_string(o.increment)) << o.name;
        EXPECT_EQ(text("Name"), o.shownName) << o.name;

        User* u = w.find("User")->getComponent<User>();
        Character* ana = w.find("Ana")->getComponent<Character>();
        u->getSceneCharacters().push_back(ana);
        ana->selecionar();
        ana->fomeAtual = 0;
        u->money = 10000;

        w.engine->click(offer);  // a tap buys at once
        EXPECT_DOUBLE_EQ(u->money, 10000 - o.cost) << o.name;
        EXPECT_EQ(ana->fomeAtual, o.increment) << o.name;

        SceneNode* confirm = offer->findChild("ConfirmMenu");
        confirm->setActive(true);
        w.engine->click(confirm->findChild("Back"));
        EXPECT_FALSE(confirm->activeSelf()) << o.name;
        EXPECT_DOUBLE_EQ(u->money, 10000 - o.cost) << o.name;

        confirm->setActive(true);
        w.engine->click(confirm->findChild("Confirm"));
        EXPECT_FALSE(confirm->activeSelf()) << o.name;
        EXPECT_DOUBLE_EQ(u->money, 10000 - 2 * o.cost) << o.name;
        EXPECT_EQ(ana->fomeAtual, std::min(100, 2 * o.increment)) << o.name;  // capped at 100
        EXPECT_EQ(w.log->errorCount(), 0) << o.name;
    }
}

TEST(CharacterAssets, ACheerPlaysForAMomentThenTheIdleOrTheNextActivitysPoseShows) {
    TestWorld w(/*gameAssets=*/true);
    ASSERT_NE(w.loadScene(R"({"name":"Main","children":[
        {"name":"Chars","children":[{"use":"Prefabs/Character/bia","name":"Bia"}]},
        {"name":"Bed","components":[{"class":"Item","itemType":0,"faceLocation":"Bed/Face"}],
         "children":[{"name":"Face","pos":[40,10]}]},
        {"name":"Tub","components":[{"class":"Item","itemType":22,"faceLocation":"Tub/Face"}],
         "children":[{"name":"Face","pos":[-40,10]}]}]})"),
              nullptr);
    Character* bia = w.find("Bia")->getComponent<Character>();
    Item* bed = w.find("Bed")->getComponent<Item>();
    Item* tub = w.find("Tub")->getComponent<Item>();
    auto* image = bia->node()->getComponent<luma::ImageWidget>();
    const std::string base = "Texture/Characters/bia/";
    auto pose = [&] { return image->sprite.substr(base.size()); };

    bia->dormir(bed);
    w.frames(120, 1.0 / 60);
    EXPECT_EQ(pose(), "sleep") << "an activity's pose lasts as long as the activity";
    bia->acordar();
    EXPECT_EQ(pose(), "happy");
    w.frames(60, 1.0 / 60);
    EXPECT_EQ(pose(), "happy") << "a moment, not a blink";
    w.frames(60, 1.0 / 60);
    EXPECT_EQ(pose(), "idle") << "the cheer ends";

    // Eating, watching or a shower show no pose of their own: the idle one stays.
    bia->comer(10);
    w.frames(300, 1.0 / 60);
    EXPECT_EQ(pose(), "idle");

    // An activity that follows within the cheer's moment shows its own pose, and the
    // end of the cheer's moment does not take it away.
    bia->tomarBanho(tub);
    EXPECT_EQ(pose(), "water");
    bia->pararBanho();
    EXPECT_EQ(pose(), "happy");
    w.frames(30, 1.0 / 60);
    bia->dormir(bed);
    w.frames(180, 1.0 / 60);
    EXPECT_EQ(pose(), "sleep");
    bia->acordar();
    w.frames(180, 1.0 / 60);
    EXPECT_EQ(pose(), "idle");
    EXPECT_EQ(w.log->errorCount(), 0);
}
