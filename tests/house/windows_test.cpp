// Windows, the house view and the house choice of a new game.

#include "HouseWorld.h"
#include "house/HouseSelectController.h"
#include "house/HouseSelector.h"
#include "house/Window.h"

namespace house_test {
namespace {

// The player starts with 7500, so casa-a can be bought with nothing left over and casa-b, at 7501,
// is one unit too dear.
struct Windows : HouseWorld {
    void SetUp() override {
        room("A");
        house("casa-a", {"A"}, 1, 7500);
        house("casa-b", {"A"}, 1, 7501);
        scene(R"({"name": "Menu", "components": [{"class": "TextLabel", "text": "menu"}]})");
        // Has to follow scene(), because it hangs the choice screen under the loaded root and
        // looks up the user and the translator there.
        SetUpChoice();
    }

    // Builds the choice screen in the world now loaded. A test that restarts the world has to call
    // it again before it uses choice.
    void SetUpChoice() {
        // The choice screen: two cards, the name panel and a marker the success event shows.
        SceneNode* root = w.engine->roots()[0].get();
        SceneNode* next = root->addChild("Next");
        // Starts hidden, so seeing it active later proves that the success event ran.
        next->setActive(false);
        w.writeAsset("Prefabs/UI/Choice",
                     R"({"name": "Choice", "components": [{"class": "HouseSelectController",
            "selectedHouseNameInput": "Nome/Input", "userMoneyTMP": "Saldo", "nameChoice": "Nome"}],
          "children": [{"name": "Saldo", "components": [{"class": "TextLabel"}]},
            {"name": "CardA", "components": [{"class": "HouseSelector", "priceTMP": "CardA/Preco", "house": "@Prefabs/House/casa-a"}],
             "children": [{"name": "Preco", "components": [{"class": "TextLabel"}]}]},
            {"name": "Nome", "active": false, "children": [{"name": "Input", "components": [{"class": "TextInput"}]}]}]})");
        // The scene data of a real screen points at the scene's nodes; set them here.
        luma::SceneNode* tmpl = w.engine->templates().load("Prefabs/UI/Choice");
        auto* c = tmpl->getComponent<HouseSelectController>();
        // These fields are set on the template before it is instantiated, so that the copy already
        // has its user, translator and success call when it starts.
        c->user = user();
        c->tradutor = w.find("Tradutor")->getComponent<Tradutor>();
        c->onSuccess.add(next, "SceneNode.setActive", {luma::CallArg{true, nullptr, false}});
        choice = w.engine->instantiate(*tmpl, root)->getComponent<HouseSelectController>();
    }

    // Points into the current world and is stale after a restart until SetUpChoice() runs again.
    HouseSelectController* choice = nullptr;
    SceneNode* nameChoice() { return choice->nameChoice.get(); }
    // Puts the text straight into the input, so it works whether the name panel is open or closed.
    void typeName(const std::string& name) { choice->selectedHouseNameInput->setText(name); }
    bool succeeded() { return w.engine->roots()[0]->findChild("Next")->activeSelf(); }
};

TEST_F(Windows, OneWindowAtATime) {
    SceneNode* w1 = w.find("UserInterface/W1");
    SceneNode* w2 = w.engine->roots()[0]->findChild("UserInterface")->findChild("W2");
    EXPECT_TRUE(w1->activeSelf());
    EXPECT_FALSE(w2->activeSelf());
    // A single call must do both halves, closing W1 and opening W2.
    ui()->setNewRoom(w2->getComponent<Window>());
    EXPECT_FALSE(w1->activeSelf());
    EXPECT_TRUE(w2->activeSelf());
}

// Amounts are in hundredths, so 7500 reads 75,00 on the card and in the balance alike.
TEST_F(Windows, CardShowsPriceAndChoiceScreenShowsBalance) {
    EXPECT_EQ(choice->node()->findChild("CardA")->findChild("Preco")->getComponent<TextLabel>()->text,
              "$ 75,00");
    EXPECT_EQ(choice->node()->findChild("Saldo")->getComponent<TextLabel>()->text, "Your balance: $ 75,00");
}

TEST_F(Windows, TappingACardTwiceOpensAndClosesTheNamePanel) {
    House* a = houseTemplate("casa-a");
    choice->selectHouse(a);
    EXPECT_TRUE(nameChoice()->activeSelf());
    choice->selectHouse(a);
    EXPECT_FALSE(nameChoice()->activeSelf());
    // Closing the name panel doesn't drop the choice: the house stays selected.
    EXPECT_EQ(choice->selectedHouse.get(), a);
}

TEST_F(Windows, BuyingAtTheExactBalanceLeavesNothing) {
    choice->selectHouse(houseTemplate("casa-a"));
    typeName("Lar");
    choice->setNewHouse();
    EXPECT_EQ(user()->money, 0);
    // The user holds the template itself, not a copy, so the pointers can be compared.
    EXPECT_EQ(user()->house.get(), houseTemplate("casa-a"));
    EXPECT_TRUE(succeeded());
}

TEST_F(Windows, RefusedChoicesChangeNothing) {
    struct Case {
        const char* house;
        const char* name;
        const char* message;
    } cases[] = {
        {"casa-b", "Lar", "Not enough money"},  // one unit short
        {"casa-b", "   ", "Not enough money"},  // the money is checked before the name
        {"casa-a", "   ", "Invalid name"},
        {"casa-a", "", "Invalid name"},
        {"casa-a", "\t\n", "Invalid name"},
        {"casa-a", "\u3000\u00a0", "Invalid name"},  // ideographic and no-break spaces
    };
    // Nothing is reset between the passes, so each one also shows that the refusals before it left
    // the money and the house alone.
    for (auto& c : cases) {
        choice->selectHouse(houseTemplate(c.house));
        typeName(c.name);
        choice->setNewHouse();
        EXPECT_EQ(failText(), c.message) << c.house << " '" << c.name << "'";
        EXPECT_EQ(user()->money, 7500);
        EXPECT_EQ(user()->house.get(), nullptr);
        EXPECT_FALSE(succeeded());
    }
    // Nothing picked: nothing happens.
    choice->selectedHouse = nullptr;
    // Without a selected house there is no price to read, so the call has to return before it
    // looks at one.
    choice->setNewHouse();
    EXPECT_EQ(user()->money, 7500);
}

// 20000 less one charge of 7500 is 12500. The refused attempt costs nothing and keeps the house
// selected, so only a new name is needed before trying again.
TEST_F(Windows, BlankNameThenARealOneChargesOnce) {
    user()->money = 20000;
    choice->selectHouse(houseTemplate("casa-a"));
    typeName("   ");
    choice->setNewHouse();
    EXPECT_EQ(user()->money, 20000);
    typeName("  Casa da Bia\u00a0 ");
    choice->setNewHouse();
    EXPECT_EQ(user()->money, 12500);
    // Blanks count only when deciding whether a name is empty; the stored name isn't trimmed.
    EXPECT_EQ(user()->houseName, "  Casa da Bia\u00a0 ");  // blanks kept as typed
}

TEST_F(Windows, TypedNameNeverRenamesTheTemplate) {
    // The save stores the house by its template's node name: a typed name there would
    // lose the house at the next start, and could be read as a path.
    choice->selectHouse(houseTemplate("casa-a"));
    typeName("../../x");
    choice->setNewHouse();
    EXPECT_EQ(houseTemplate("casa-a")->node()->name(), "casa-a");
    EXPECT_EQ(user()->house->node()->name(), "casa-a");
    EXPECT_EQ(user()->houseName, "../../x");
    ui()->instantiateHouse();
    w.frames(1);
    // The view's label comes from the user's houseName and not from the template's node name,
    // which is still casa-a.
    EXPECT_EQ(hc()->houseNameTX->text, "../../x");
}

TEST_F(Windows, TypedNameSurvivesASaveAndTheHouseIsFoundAgain) {
    const char* panel = R"({"name": "HouseUpgrade", "components": [{"class": "HouseUpgradeController",
        "house1": "@Prefabs/House/casa-a"}]})";
    // SetUp() has already loaded a scene without the upgrade panel, so the world starts over with
    // one that has it.
    w.restart();
    scene(panel);
    SetUpChoice();
    choice->selectHouse(houseTemplate("casa-a"));
    typeName("../../x");
    choice->setNewHouse();
    ui()->instantiateHouse();
    w.frames(1);
    user()->saveUser();
    // Drops all that was in memory, leaving only what saveUser() stored. The templates are loaded
    // anew, so the comparison below asks houseTemplate() again.
    w.restart();
    scene(panel);
    ASSERT_TRUE(user()->loadUser());
    w.frames(1);
    EXPECT_EQ(user()->house.get(), houseTemplate("casa-a"));
    EXPECT_EQ(user()->houseName, "../../x");
    // The test doesn't call instantiateHouse() in this second run: the house view has to come from
    // loading the save.
    ASSERT_NE(hc(), nullptr);
    EXPECT_EQ(hc()->houseNameTX->text, "../../x");
}

TEST_F(Windows, HouseViewReplacesThePreviousOne) {
    user()->house = houseTemplate("casa-a");
    ui()->instantiateHouse();
    // Kept as a Ref because it turns false once its node is destroyed, which a plain pointer
    // couldn't show.
    luma::Ref<SceneNode> first = ui()->houseInst;
    ui()->instantiateHouse();
    // The frame lets the removal of the first view finish before the views are counted.
    w.frames(1);
    EXPECT_FALSE(first);
    int views = 0;
    for (auto& c : ui()->node()->children())
        if (c->getComponent<House>()) ++views;
    EXPECT_EQ(views, 1);
    SceneNode* view = ui()->houseInst.get();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), ui()->node());
    EXPECT_EQ(view->localScale(), (luma::Vec3{1, 1, 1}));
    // The menu is inside the view and shown; no window stays on screen.
    SceneNode* menu = view->findChild("HouseMenu(Clone)");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->activeInHierarchy());
    // Opening the house view must also close the window that was open before, here W1.
    EXPECT_FALSE(ui()->node()->findChild("W1")->activeSelf());
    EXPECT_EQ(hc()->comodos.size(), 1u);
}

}  // namespace
}  // namespace house_test
