// The game's own character templates and creation window, played through taps.
#include <algorithm>
#include <set>

#include "characters/CharacterSelectController.h"
#include "characters/FastFoodItem.h"
#include "fixture.h"

using namespace chartest;

// The four kinds share one world, so the error count at the end covers all of them. Each template
// is loaded by path, copied, and its copy then taken through its triggers by hand.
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
        // A missing template stops the test here, because the lines below dereference it.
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
        // Trigger and picture names differ: "wakeup" shows "wake", "mergulhar" shows "water", and
        // "happy", "play" and "celebrate" share one picture. No frame runs between the trigger and
        // the check, so setTrigger itself has to change the sprite.
        for (const Pose& p : std::vector<Pose>{{"sleep", "sleep"},
                                               {"wakeup", "wake"},
                                               {"mergulhar", "water"},
                                               {"happy", "happy"},
                                               {"shower", "shower"},
                                               {"play", "happy"},
                                               {"watch", "watch"},
                                               {"eat", "eat"},
                                               {"celebrate", "happy"}}) {
            c->animator->setTrigger(p.trigger);
            EXPECT_EQ(image->sprite, base + p.sprite) << k.name << " " << p.trigger;
        }
        // Every picture of every pose is there: a missing frame would flash a plain box.
        for (const luma::AnimPose& p : c->animator->poses) {
            // A pose may hold a single sprite, a list of frames or both. One with neither would
            // have nothing to show, so the gathered list must not be empty.
            std::vector<std::string> sprites;
            if (!p.sprite.empty()) sprites.push_back(p.sprite);
            for (const luma::AnimFrame& f : p.frames) sprites.push_back(f.sprite);
            EXPECT_FALSE(sprites.empty()) << k.name << " " << p.trigger;
            for (const std::string& sprite : sprites)
                EXPECT_TRUE(w.engine->assets().resolve(sprite, {".svg"})) << sprite;
        }
    }
    EXPECT_EQ(w.log->errorCount(), 0);
}

namespace {

// A live character of the game's own kind "ana" in a room, without a house controller, so
// that no needs tick changes what a test sets.
struct LiveAna {
    // The pointers below lead into this world's scene, so they are good only while it lives.
    TestWorld w{/*gameAssets=*/true};
    SceneNode* room = nullptr;
    Character* c = nullptr;
    luma::ImageWidget* image = nullptr;
    LiveAna() {
        room = w.loadScene(R"({"name":"Room"})");
        // The copy is placed under the room, so it belongs to the loaded scene and takes part in
        // the frames the tests run.
        c = w.engine->instantiate(*w.engine->templates().load("Prefabs/Character/ana"), room)
                ->getComponent<Character>();
        image = c->node()->getComponent<luma::ImageWidget>();
    }
    // Cuts the kind's folder off the sprite: "Texture/Characters/ana/idle-in" gives "idle-in". The
    // rfind from position 0 is a prefix test. A sprite from another folder comes back whole, so a
    // failed comparison prints its full path.
    std::string shown() const {
        const std::string base = "Texture/Characters/ana/";
        return image->sprite.rfind(base, 0) == 0 ? image->sprite.substr(base.size()) : image->sprite;
    }
};

}  // namespace

// The needs are asked in a fixed order: energy, then food, then happiness. The first at 40 or less
// picks the face, however low the later ones are. With 100/12/3 the food value of 12 already
// decides for "hungry", although happiness is lower; at 41 no need counts yet.
TEST(LivingCharacter, TheFaceFollowsTheFirstNeedAtOrBelowTheWarningLevel) {
    struct Case {
        int energia, fome, felicidade;
        const char* face;
    };
    for (const Case& k : std::vector<Case>{{100, 100, 100, "idle"},
                                           {41, 41, 41, "idle"},
                                           {40, 100, 100, "tired"},
                                           {100, 40, 100, "hungry"},
                                           {100, 100, 40, "sad"},
                                           {0, 0, 0, "tired"},
                                           {100, 12, 3, "hungry"}}) {
        LiveAna a;
        // One frame runs before the needs are set and one after, so the face checked is the answer
        // of a running character to a change, not its starting look.
        a.w.frames(1);
        a.c->energiaAtual = k.energia;
        a.c->fomeAtual = k.fome;
        a.c->felicidadeAtual = k.felicidade;
        a.w.frames(1);
        std::string at =
            std::to_string(k.energia) + "/" + std::to_string(k.fome) + "/" + std::to_string(k.felicidade);
        EXPECT_EQ(a.c->humor(), std::string(k.face)) << at;
        EXPECT_EQ(a.shown(), k.face) << at;
        // It breathes and blinks: within a few seconds it shows other frames of the same face.
        std::set<std::string> seen;
        // 360 frames are six seconds at sixty frames a second, enough for both a breath and a
        // blink to turn up.
        for (int i = 0; i < 6 * 60; ++i) {
            a.w.frames(1);
            seen.insert(a.shown());
        }
        // Comparing whole sets checks both directions: the plain face, "-in" and "-blink" must all
        // appear, and a frame of another face would fail the test. This relies on the needs
        // standing still meanwhile.
        EXPECT_EQ(seen, (std::set<std::string>{k.face, std::string(k.face) + "-in",
                                               std::string(k.face) + "-blink"}))
            << at;
    }
}

TEST(LivingCharacter, AnActivityKeepsItsPoseAndTheFaceComesBackAfterTheCheer) {
    LiveAna a;
    luma::SceneNode* tv =
        a.w.engine->instantiate(*a.w.engine->templates().load("Prefabs/Items/TV Variant"), a.room);
    a.w.frames(1);
    a.c->assistir(tv->getComponent<Item>());
    // Food at 20 is under the warning level while the television is on. The watching pose has to
    // hold against it, and the same value decides the face once the cheer is over.
    a.c->fomeAtual = 20;
    a.w.seconds(2);
    // Only the start of the name is compared, because after two seconds a later frame of the pose
    // may be showing.
    EXPECT_EQ(a.shown().rfind("watch", 0), 0u) << a.shown();
    a.c->desligarTV();
    EXPECT_EQ(a.shown(), "happy");
    // These two steps bracket the length of the cheer: it still shows after 1 second and has given
    // way to the face by 1.5 seconds.
    a.w.seconds(1);
    EXPECT_EQ(a.shown(), "happy");
    a.w.seconds(0.5);
    EXPECT_EQ(a.shown(), "hungry");

    // A cheer is short; a sleeper does not cheer.
    a.c->comemorar();
    EXPECT_EQ(a.shown(), "happy");
    // By now the face has had time to breathe or blink, so any frame of "hungry" is accepted.
    a.w.seconds(2.6);
    EXPECT_EQ(a.shown().rfind("hungry", 0), 0u) << a.shown();
    luma::SceneNode* bed =
        a.w.engine->instantiate(*a.w.engine->templates().load("Prefabs/Items/Cama Variant"), a.room);
    // The order matters: the character is asleep before the cheer is asked for. No frame runs
    // before the check, so a cheer that started would be seen at once.
    a.c->dormir(bed->getComponent<Item>());
    a.c->comemorar();
    EXPECT_EQ(a.shown(), "sleep");
}

// The poses must follow from what the character is doing. The trigger history is checked to be
// empty, so a pose set by firing a trigger would not pass.
TEST(LivingCharacter, TheShowerTheSlideAndAMealShowTheirPosesWithoutATrigger) {
    struct Case {
        const char* item;  // empty: a meal
        const char* pose;
    };
    for (const Case& k : std::vector<Case>{{"Chuveiro Variant", "shower"},
                                           {"Escorregador Variant", "play"},
                                           {"CaixaAreia Variant", "play"},
                                           {"", "eat"}}) {
        SCOPED_TRACE(k.pose);
        LiveAna a;
        a.w.frames(1);
        Item* item = nullptr;
        // Looks at the first character of the name; an empty name takes the meal branch and leaves
        // item null, which the end of the loop uses to tell the cases apart.
        if (*k.item) {
            item = a.w.engine
                       ->instantiate(*a.w.engine->templates().load(std::string("Prefabs/Items/") + k.item),
                                     a.room)
                       ->getComponent<Item>();
            ASSERT_TRUE(item->faceLocation);
            // The conditional only picks the call: the shower case bathes, and both "play" cases
            // use brincar.
            std::string(k.pose) == "shower" ? a.c->tomarBanho(item) : a.c->brincar(item);
        } else {
            // 50 is above the warning level of 40, so the face that returns after the meal is
            // "idle" and not "hungry".
            a.c->fomeAtual = 50;
            a.c->comer(20);
        }
        a.w.frames(1);
        EXPECT_EQ(a.c->animator->currentPose(), k.pose) << a.shown();
        a.w.seconds(2.0);
        EXPECT_EQ(a.c->animator->currentPose(), k.pose) << a.shown();
        EXPECT_TRUE(a.c->animator->triggerHistory.empty());
        // The meal's pose is a moment; an activity's lasts until it ends.
        if (item) a.c->terminarAtividade();
        // The meal's pose is still up about 2 seconds after it began and must be gone 0.6 seconds
        // later. An activity is ended by hand first and then gets 1.5 seconds to return to the
        // idle face.
        a.w.seconds(*k.item ? 1.5 : 0.6);
        EXPECT_EQ(a.shown().rfind("idle", 0), 0u) << a.shown();
    }
}

TEST(LivingCharacter, TheTelevisionShowsAMovingPictureWhileAnyoneWatches) {
    LiveAna a;
    Character* b = a.w.engine->instantiate(*a.w.engine->templates().load("Prefabs/Character/bia"), a.room)
                       ->getComponent<Character>();
    Item* tv = a.w.engine->instantiate(*a.w.engine->templates().load("Prefabs/Items/TV Variant"), a.room)
                   ->getComponent<Item>();
    // The screen is the node that emUso refers to; without it there is nothing to observe, so the
    // test stops.
    ASSERT_TRUE(tv->emUso);
    luma::SceneNode* screen = tv->emUso.get();
    auto* picture = screen->getComponent<luma::ImageWidget>();
    a.w.frames(1);
    EXPECT_FALSE(screen->activeInHierarchy());

    a.c->assistir(tv);
    b->assistir(tv);
    // Checked before a frame runs: assistir itself has to switch the screen on.
    EXPECT_TRUE(screen->activeInHierarchy());
    a.w.frames(1);
    // Collects the distinct pictures over 120 frames. The check asks for at least three, so adding
    // pictures to the animation does not break it.
    std::set<std::string> pictures;
    for (int i = 0; i < 2 * 60; ++i) {
        pictures.insert(picture->sprite);
        a.w.frames(1);
    }
    EXPECT_GE(pictures.size(), 3u);

    // One of two watchers stops: the picture goes on; the last one turns it off.
    a.c->desligarTV();
    EXPECT_TRUE(screen->activeInHierarchy());
    b->desligarTV();
    EXPECT_FALSE(screen->activeInHierarchy());
    EXPECT_EQ(tv->usuarios(), 0);
}

namespace {

// The creation window of the game with the game's player state, texts and pop-ups.
struct GameWindow {
    TestWorld w{/*gameAssets=*/true};
    SceneNode* window = nullptr;

    GameWindow() {
        // EXPECT is used because the ASSERT macros return from the enclosing function with a
        // value, which a constructor does not allow.
        EXPECT_NE(w.loadScene(R"({"name":"Main","children":[{"$include":"Scenes/Main/Characters.json"},
            {"$include":"Scenes/Main/Game.json"},{"name":"UserInterface"}]})"),
                  nullptr);
        window = w.find("Characters")->findChild("CharacterWindow");
        // The window is opened directly rather than by a tap, and one frame runs before a test
        // touches it.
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
    // Gives the text of the failure pop-up's first child, or an empty string while the pop-up is
    // hidden. A refusal that shows no message therefore fails the comparison with the expected
    // wording.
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
    // The node keeps the name of its kind; the typed name goes to nome and to the label only.
    EXPECT_EQ(clara->node()->name(), "bia");
    EXPECT_EQ(clara->nome, "Clara");
    EXPECT_EQ(clara->genero, Genero::MENINA);
    EXPECT_EQ(clara->nameTX->text, "Clara");
    EXPECT_FALSE(g.nameChoice()->activeSelf());  // the success closes the naming panel

    // The kind's tap area is its slot; the character itself carries no button, so the
    // house view's copy is selected by its own tap.
    EXPECT_EQ(clara->node()->getComponent<luma::Button>(), nullptr);
}

// Both refusals run in one window. The panel stays open after the blank name, so the long one can
// be entered without tapping the kind again. The expected messages are looked up in the game's
// texts, so rewording them does not break the test.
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

// Money is counted in hundredths of the shown price: "$ 5,00" costs 500. Each offer gets a fresh
// world, so purchases do not add up across foods.
TEST(CharacterAssets, FoodOffersShowTheirValuesAndBuyByTapOrConfirmation) {
    struct Offer {
        const char* name;
        const char* price;
        double cost;
        int increment;
        const char* shownName;  // the template's name, untranslated
    };
    for (const Offer& o : std::vector<Offer>{{"Suco", "$ 5,00", 500, 10, "Suco"},
                                             {"Salada", "$ 12,00", 1200, 25, "Salada"},
                                             {"Hamburguer", "$ 20,00", 2000, 40, "Hambúrguer"},
                                             {"Pizza", "$ 30,00", 3000, 60, "Pizza"}}) {
        TestWorld w(/*gameAssets=*/true);
        // The two raw strings are joined around the food's name, so the offer is built from a path
        // such as Prefabs/Food/Suco.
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
        // A food's name is shown as the template writes it, untranslated.
        EXPECT_EQ(text("Name"), o.shownName) << o.name;

        User* u = w.find("User")->getComponent<User>();
        Character* ana = w.find("Ana")->getComponent<Character>();
        // The purchase feeds the selected character, so Ana is put among the scene's characters
        // and selected before the first tap.
        u->getSceneCharacters().push_back(ana);
        ana->selecionar();
        // Starting from zero makes the food value equal the increment after one purchase. The
        // money covers two of the dearest offer, 2 * 3000 = 6000.
        ana->fomeAtual = 0;
        u->money = 10000;

        w.engine->click(offer);  // a tap buys at once
        EXPECT_DOUBLE_EQ(u->money, 10000 - o.cost) << o.name;
        EXPECT_EQ(ana->fomeAtual, o.increment) << o.name;

        // A tap on the offer buys without this menu, so it is opened by hand. Back must close it
        // and leave the money alone.
        SceneNode* confirm = offer->findChild("ConfirmMenu");
        confirm->setActive(true);
        w.engine->click(confirm->findChild("Back"));
        EXPECT_FALSE(confirm->activeSelf()) << o.name;
        EXPECT_DOUBLE_EQ(u->money, 10000 - o.cost) << o.name;

        // The second purchase goes through the menu. For Pizza the money ends at 10000 - 6000 =
        // 4000, and the food value would be 60 + 60 = 120, so it stops at 100; the other foods
        // stay below the cap.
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
    // Bia comes from the game's template, while the two items are written inline. Each item names
    // its own Face child by path as the place for the character's face.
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
    // The pose, whichever of its frames shows ("idle-in" is a breath of "idle").
    auto pose = [&] {
        std::string name = image->sprite.substr(base.size());
        return name.substr(0, name.find('-'));
    };

    bia->dormir(bed);
    w.frames(120, 1.0 / 60);
    EXPECT_EQ(pose(), "sleep") << "an activity's pose lasts as long as the activity";
    bia->acordar();
    EXPECT_EQ(pose(), "happy");
    // After 60 frames, one second, the cheer still shows; after 60 more it must be over.
    w.frames(60, 1.0 / 60);
    EXPECT_EQ(pose(), "happy") << "a moment, not a blink";
    w.frames(60, 1.0 / 60);
    EXPECT_EQ(pose(), "idle") << "the cheer ends";

    // A few bites, then the idle face again.
    bia->comer(10);
    // Five seconds, well past the end of the meal's pose.
    w.frames(300, 1.0 / 60);
    EXPECT_EQ(pose(), "idle");

    // An activity that follows within the cheer's moment shows its own pose, and the
    // end of the cheer's moment does not take it away.
    bia->tomarBanho(tub);
    EXPECT_EQ(pose(), "water");
    bia->pararBanho();
    EXPECT_EQ(pose(), "happy");
    // Half a second is well inside the cheer, so sleep begins while its time is still running. The
    // three seconds after that pass the moment when the cheer would have ended; if its end reset
    // the picture regardless, the sleeper would show the idle face.
    w.frames(30, 1.0 / 60);
    bia->dormir(bed);
    w.frames(180, 1.0 / 60);
    EXPECT_EQ(pose(), "sleep");
    bia->acordar();
    w.frames(180, 1.0 / 60);
    EXPECT_EQ(pose(), "idle");
    EXPECT_EQ(w.log->errorCount(), 0);
}
