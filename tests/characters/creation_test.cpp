// The character creation window and the food offers.
#include "characters/CharacterSelectController.h"
#include "characters/FastFoodItem.h"
#include "fixture.h"

using namespace chartest;

namespace {

// Drives the character creation window and a food offer through scenes built from JSON, with no
// real input or drawing. A creation test picks a kind, writes a name into the input, calls
// setNewCharacter, and then reads the outcome from three places: the marker nodes the events
// switch on, the failure pop-up, and the user's household list. The order matters, because
// creation works on the current choice and the text present at that moment. The food test buys
// through the same calls a player's taps would reach and compares money and hunger around each
// one.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The creation window: two kinds, the naming panel with its input, and two marker
// nodes that the success and failure events switch on.
struct CreationWindow {
    TestWorld w;
    CharacterSelectController* controller = nullptr;

    CreationWindow() {
        // The parent path must match where the scene below nests these nodes, since each character
        // refers to its own parts by full path, such as "Window/Kinds/ana/Panel/EnergyBar".
        std::string kinds =
            characterNode("ana", "Window/Kinds") + "," + characterNode("caio", "Window/Kinds");
        // Both markers start inactive and only the two events switch them on, so an active marker
        // proves that its event was raised.
        std::string scene = R"({"name":"Root","children":[{"name":"User","components":[{"class":"User"}]},)" +
                            tradutorNode() + "," + messagePopNode() + R"(,
          {"name":"Window","components":[{"class":"CharacterSelectController",
              "characterNameInputField":"Window/NameChoice/Input","user":"User","tradutor":"Tradutor",
              "nameChoice":"Window/NameChoice",
              "onSuccess":[{"target":"Succeeded","call":"SceneNode.setActive","args":[true]}],
              "onFail":[{"target":"Failed","call":"SceneNode.setActive","args":[true]}]}],
           "children":[{"name":"Kinds","children":[)" +
                            kinds + R"(]},
             {"name":"NameChoice","active":false,"children":[{"name":"Input","components":[{"class":"TextInput"}]}]}]},
          {"name":"Succeeded","active":false},{"name":"Failed","active":false}]})";
        // The last log line explains a failed load; the empty check is there because back() on an
        // empty vector is undefined.
        EXPECT_NE(w.loadScene(scene), nullptr) << (w.log->lines.empty() ? "" : w.log->lines.back().text);
        controller = w.find("Window")->getComponent<CharacterSelectController>();
    }

    // Looks up by node name, so take the pointer early in a test that creates a second node named
    // like its kind.
    Character* kind(const std::string& name) { return w.find(name)->getComponent<Character>(); }
    User* user() { return w.find("User")->getComponent<User>(); }
    SceneNode* nameChoice() { return w.find("Window")->findChild("NameChoice"); }
    void type(const std::string& text) {
        nameChoice()->findChild("Input")->getComponent<luma::TextInput>()->text = text;
    }
    SceneNode* marker(const char* name) { return w.find("Root")->findChild(name); }
    bool succeeded() { return marker("Succeeded")->activeSelf(); }
    bool failed() { return marker("Failed")->activeSelf(); }
    // A marker stays on once raised. Without this reset, a second creation in the same window
    // would pass on the success of the first.
    void resetMarkers() {
        marker("Succeeded")->setActive(false);
        marker("Failed")->setActive(false);
    }
    // Reading also hides the pop-up, so a second call returns "" unless a new message has
    // appeared. Call it once per check.
    std::string failText() {
        SceneNode* fail = w.find("MessagePop")->findChild("Fail");
        if (!fail->activeSelf()) return "";
        std::string t = fail->child(0)->getComponent<luma::TextLabel>()->text;
        fail->setActive(false);
        return t;
    }
};

}  // namespace

// The limit is 40 UTF-16 units, counted before any trimming: 38 letters with 3 spaces make 41 and
// are refused, while 37 with 3 make 40 and pass.
TEST(CharacterCreation, NameLengthIsCountedInUtf16UnitsAsTyped) {
    struct Case {
        const char* what;
        std::string name;
        bool accepted;
    };
    const std::string e = "\xC3\xA9";              // é: one unit, two bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // an emoji: two units
    // The accented and emoji cases rule out other ways of counting. Forty accented letters are 80
    // bytes yet pass, and 19 emoji with 3 letters are only 22 characters yet fail, as 19 * 2 + 3 =
    // 41.
    for (const Case& k : std::vector<Case>{
             {"40 letters", repeat("a", 40), true},
             {"41 letters", repeat("a", 41), false},
             {"38 letters in 3 spaces", " " + repeat("a", 38) + "  ", false},
             {"37 letters in 3 spaces", " " + repeat("a", 37) + "  ", true},
             {"40 accented letters", repeat(e, 40), true},
             {"41 accented letters", repeat(e, 41), false},
             {"20 emoji", repeat(smile, 20), true},
             {"19 emoji and 3 letters", repeat(smile, 19) + "abc", false},
         }) {
        // A new window for each case, so markers, pop-up and household start empty.
        CreationWindow cw;
        Character* ana = cw.kind("ana");
        cw.controller->selectCharacter(ana);
        cw.type(k.name);
        cw.controller->setNewCharacter();
        EXPECT_EQ(cw.succeeded(), k.accepted) << k.what;
        EXPECT_FALSE(cw.failed()) << k.what;  // too long is a message, not the failure event
        EXPECT_EQ(cw.failText(), k.accepted ? "" : Tradutor::_ERRO_NOME_GRANDE) << k.what;
        EXPECT_EQ(cw.user()->getCharacters().size(), k.accepted ? 1u : 0u) << k.what;
        // The fixture sets nome to the node name, so "ana" here means that the refused name was
        // never written.
        EXPECT_EQ(ana->nome, k.accepted ? k.name : "ana") << k.what;
        // A refused name leaves the choice and the text for the player to shorten.
        if (!k.accepted) {
            EXPECT_EQ(cw.controller->selectedCharacter.get(), ana) << k.what;
        }
    }
}

// Each byte that belongs to no valid sequence counts as one unit, so the three bytes of an encoded
// surrogate give 3, while the three valid bytes of the euro sign give 1.
TEST(CharacterCreation, Utf16LengthOfMalformedText) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("\xFF\xFE"), 2u);      // stray bytes count one each
    EXPECT_EQ(utf16Length("\xC3"), 1u);          // cut short
    EXPECT_EQ(utf16Length("\xC0\xAF"), 2u);      // overlong form
    EXPECT_EQ(utf16Length("\xED\xA0\x80"), 3u);  // a surrogate written as UTF-8
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "b" would become part of \xAC.
    EXPECT_EQ(utf16Length("a\xE2\x82\xAC"
                          "b"),
              3u);  // a, euro sign, b
}

// A blank name and a too long one are told apart by their channel: blank raises the failure event
// without a pop-up, too long shows a pop-up without the event.
TEST(CharacterCreation, BlankNameRaisesTheFailureEventOnly) {
    // The last text ends in a no-break space (U+00A0), which must count as blank just like a tab
    // or a plain space.
    for (std::string blank : {std::string(""), std::string("   "), std::string("\t \xC2\xA0")}) {
        CreationWindow cw;
        cw.controller->selectCharacter(cw.kind("ana"));
        cw.type(blank);
        cw.controller->setNewCharacter();
        EXPECT_TRUE(cw.failed());
        EXPECT_FALSE(cw.succeeded());
        EXPECT_EQ(cw.failText(), "");
        EXPECT_TRUE(cw.user()->getCharacters().empty());
    }
}

TEST(CharacterCreation, NameIsStoredUntrimmedAndShown) {
    CreationWindow cw;
    Character* ana = cw.kind("ana");
    // ana is built as the first of two kinds, so finding it last further down shows that it was
    // moved.
    SceneNode* kinds = ana->node()->parent();
    cw.controller->selectCharacter(ana);
    EXPECT_TRUE(cw.nameChoice()->activeSelf());
    cw.type("  Maria  ");
    cw.controller->setNewCharacter();
    EXPECT_TRUE(cw.succeeded());
    EXPECT_EQ(ana->nome, "  Maria  ");
    EXPECT_EQ(ana->nameTX->text, "  Maria  ");
    // ASSERT rather than EXPECT, since the next line indexes the list.
    ASSERT_EQ(cw.user()->getCharacters().size(), 1u);
    EXPECT_EQ(cw.user()->getCharacters()[0].get(), ana);
    EXPECT_EQ(kinds->child(kinds->childCount() - 1), ana->node());  // drawn on top
    EXPECT_TRUE(cw.nameChoice()->activeSelf());                     // closing is the scene's business
}

TEST(CharacterCreation, TappingAKindTwiceClosesThePanelAndForgetsIt) {
    CreationWindow cw;
    cw.controller->selectCharacter(cw.kind("ana"));
    cw.controller->selectCharacter(cw.kind("ana"));
    EXPECT_FALSE(cw.nameChoice()->activeSelf());
    EXPECT_EQ(cw.controller->selectedCharacter.get(), nullptr);
    // The name is valid, so the silence that follows comes from the missing choice and not from
    // the text.
    cw.type("Maria");
    cw.controller->setNewCharacter();
    EXPECT_FALSE(cw.succeeded());
    EXPECT_FALSE(cw.failed());
    EXPECT_TRUE(cw.user()->getCharacters().empty());
}

// The first creation hands over the kind's own node. The kind stays chosen, so the second creation
// has to make a separate character, and the first one's name and label must not change with it.
TEST(CharacterCreation, ASecondCharacterOfTheSameKindIsItsOwn) {
    CreationWindow cw;
    Character* ana = cw.kind("ana");
    cw.controller->selectCharacter(ana);
    cw.type("Maria");
    cw.controller->setNewCharacter();
    cw.resetMarkers();
    cw.type("Joana");
    cw.controller->setNewCharacter();
    EXPECT_TRUE(cw.succeeded());

    // Held by reference, so the same variable shows the third character further down.
    auto& household = cw.user()->getCharacters();
    ASSERT_EQ(household.size(), 2u);
    Character* first = household[0].get();
    Character* second = household[1].get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first, ana);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->nome, "Maria");
    EXPECT_EQ(first->nameTX->text, "Maria");
    EXPECT_EQ(second->nome, "Joana");
    EXPECT_EQ(second->nameTX->text, "Joana");
    // Same look and the kind's node name, so a save finds the template again.
    EXPECT_EQ(second->node()->name(), "ana");
    EXPECT_EQ(second->genero, ana->genero);

    // Another kind is used as it is.
    cw.controller->selectCharacter(nullptr);  // closes
    cw.controller->selectCharacter(cw.kind("caio"));
    cw.type("Pedro");
    cw.controller->setNewCharacter();
    ASSERT_EQ(household.size(), 3u);
    EXPECT_EQ(household[2].get(), cw.kind("caio"));
}

TEST(CharacterCreation, WithoutThePlayerStateNothingIsReportedAsDone) {
    CreationWindow cw;
    // Only the controller's link is cleared; the User node is still in the scene.
    cw.controller->user = nullptr;
    cw.controller->selectCharacter(cw.kind("ana"));
    cw.type("Maria");
    cw.controller->setNewCharacter();
    EXPECT_FALSE(cw.succeeded());
    // The name must still be the old one: a creation that cannot reach the household may not leave
    // a renamed kind behind.
    EXPECT_EQ(cw.kind("ana")->nome, "ana");
}

TEST(CharacterCreation, CallErrorShowsTheTranslatedMessage) {
    CreationWindow cw;
    cw.controller->callError(Tradutor::_ERRO_NOME_GRANDE);
    EXPECT_EQ(cw.failText(), Tradutor::_ERRO_NOME_GRANDE);
}

TEST(FastFood, OfferShowsItsLabelsAndBuysWithClickOrConfirm) {
    TestWorld w;
    // The prefab has to be written before the scene loads, because the scene's "use" entry refers
    // to it. The scene renames the instance to "Offer", the name used for the lookup.
    w.writeAsset("Prefabs/Food/Test", R"({"name":"Test","components":[{"class":"FastFoodItem","price":1500,
        "name":"Burger","statusIncrement":15,"priceTX":"Price","nameTX":"Name","statusTX":"Status",
        "confirmMenu":"Confirm"}],
      "children":[{"name":"Price","components":[{"class":"TextLabel"}]},
                  {"name":"Name","components":[{"class":"TextLabel"}]},
                  {"name":"Status","components":[{"class":"TextLabel"}]},
                  {"name":"Confirm","active":false}]})");
    std::string scene = R"({"name":"Root","children":[{"name":"User","components":[{"class":"User"}]},)" +
                        tradutorNode() + "," + messagePopNode() + R"(,
        {"name":"Ana","components":[{"class":"Character"}]},
        {"name":"Menu","children":[{"use":"Prefabs/Food/Test","name":"Offer"}]}]})";
    ASSERT_NE(w.loadScene(scene), nullptr);
    SceneNode* offer = w.find("Offer");
    auto* food = offer->getComponent<FastFoodItem>();
    // Prices are held in hundredths: 1500 is shown as 15,00 with a decimal comma.
    EXPECT_EQ(offer->findChild("Price")->getComponent<luma::TextLabel>()->text, "$ 15,00");
    EXPECT_EQ(offer->findChild("Name")->getComponent<luma::TextLabel>()->text, "Burger");
    EXPECT_EQ(offer->findChild("Status")->getComponent<luma::TextLabel>()->text, "+ 15");

    User* u = w.find("User")->getComponent<User>();
    Character* ana = w.find("Ana")->getComponent<Character>();
    // Hunger starts at 10 so that two burgers of 15 give 25 and then 40, and 5000 pays for both,
    // leaving 3500 and then 2000.
    u->getSceneCharacters().push_back(ana);
    ana->selecionar();
    ana->fomeAtual = 10;
    u->money = 5000;
    SceneNode* confirm = offer->findChild("Confirm");

    // click buys at once, without the confirm panel, which the test opens by hand before back and
    // confirm.
    food->click();
    EXPECT_DOUBLE_EQ(u->money, 3500);
    EXPECT_EQ(ana->fomeAtual, 25);

    confirm->setActive(true);
    food->back();
    EXPECT_FALSE(confirm->activeSelf());
    EXPECT_DOUBLE_EQ(u->money, 3500);  // back never spends

    confirm->setActive(true);
    food->confirm();
    EXPECT_FALSE(confirm->activeSelf());
    EXPECT_DOUBLE_EQ(u->money, 2000);
    EXPECT_EQ(ana->fomeAtual, 40);

    // Refused purchases leave the money alone, and confirm still closes its panel.
    u->money = 1499;
    confirm->setActive(true);
    // 1499 is one below the price, the closest amount that must still be refused.
    food->confirm();
    EXPECT_DOUBLE_EQ(u->money, 1499);
    EXPECT_FALSE(confirm->activeSelf());
}
