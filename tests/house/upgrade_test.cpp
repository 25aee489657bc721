// The house upgrade panel: arming on the money, confirming along the fixed chain.

#include "HouseWorld.h"

namespace house_test {
namespace {

const char* kPanel = R"({"name": "HouseUpgrade", "components": [{"class": "HouseUpgradeController",
    "house1": "@Prefabs/House/house1", "house2": "@Prefabs/House/house2", "house3": "@Prefabs/House/house3",
    "houseLvlTX": "UserInterface/HouseMenu/HouseUpgrade/Lvl", "housePrice": "UserInterface/HouseMenu/HouseUpgrade/Preco",
    "arrow": "UserInterface/HouseMenu/HouseUpgrade/Seta", "houseUpgradeImage": "UserInterface/HouseMenu/HouseUpgrade/Imagem",
    "menu": "UserInterface/HouseMenu/HouseUpgrade/Confirmar",
    "proximaTX": "UserInterface/HouseMenu/HouseUpgrade/Proxima",
    "proximaFundo": "UserInterface/HouseMenu/HouseUpgrade/ProximaFundo"}],
  "children": [{"name": "Lvl", "components": [{"class": "TextLabel"}]},
    {"name": "Preco", "components": [{"class": "TextLabel"}]},
    {"name": "Seta"}, {"name": "Imagem", "components": [{"class": "ImageWidget"}]},
    {"name": "Confirmar"}, {"name": "ProximaFundo"},
    {"name": "Proxima", "components": [{"class": "TextLabel"}]}]})";

// The five room templates are registered before the houses that name them. casa-a has the same
// rooms and level as house1 but is a template of its own, so the tests can tell the house that was
// bought from the first house of the chain.
struct Upgrade : HouseWorld {
    void SetUp() override {
        for (const char* r : {"Sala de Estar", "Quarto", "Cozinha", "Banheiro", "Quintal"}) room(r);
        house("house1", {"Sala de Estar", "Quarto", "Cozinha", "Banheiro"}, 1);
        // Naming Quarto twice puts two rooms of one template in the house. The chain test below
        // finds them as Quarto-1 and Quarto-2.
        house("house2", {"Sala de Estar", "Quarto", "Cozinha", "Banheiro", "Quarto"}, 2);
        house("house3", {"Sala de Estar", "Quarto", "Cozinha", "Banheiro", "Quarto", "Quintal"}, 3);
        house("casa-a", {"Sala de Estar", "Quarto", "Cozinha", "Banheiro"}, 1, 7500);
        scene(kPanel);
    }
    // Gives null when the panel is not in the scene. The helpers below use the result unchecked,
    // so the first test asserts it before calling them.
    HouseUpgradeController* panel() {
        SceneNode* n = w.find("HouseUpgrade");
        return n ? n->getComponent<HouseUpgradeController>() : nullptr;
    }
    // Both the flag and the arrow must be on. EXPECT_FALSE(armed()) therefore passes when just one
    // of them is off, and a test that cares which one has to look at ativado itself.
    bool armed() { return panel()->ativado && panel()->arrow->activeSelf(); }
    std::string price() { return panel()->housePrice->text; }
};

TEST_F(Upgrade, ArmsAndDisarmsOnTheMoney) {
    // One unit below the 500000 that the upgrade costs, so the two amounts in this test stand on
    // either side of the limit.
    user()->money = 499999;
    view("casa-a");
    w.frames(1);
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(armed());
    EXPECT_EQ(price(), "");
    EXPECT_FALSE(panel()->menu->activeSelf());
    user()->money = 500000;
    // The panel reacts to the money while a frame runs, so each change of the amount is followed
    // by one before anything is checked.
    w.frames(1);
    EXPECT_TRUE(armed());
    // The label shows 5.000 for a stored 500000: the amount is divided by 100 and the thousands
    // are split with a dot.
    EXPECT_EQ(price(), "$ 5.000");
    panel()->abrirMenu();
    EXPECT_TRUE(panel()->menu->activeSelf());
    user()->money = 499999;
    w.frames(1);
    EXPECT_FALSE(armed());
    EXPECT_EQ(price(), "");
}

TEST_F(Upgrade, TheCheerOfABiggerHouseIsInThePlayersLanguage) {
    user()->money = 1100000;
    view("casa-a");
    w.frames(1);
    // The language changes after the panel has started, so the cheer has to be looked up at the
    // moment of confirming.
    Tradutor::INSTANCE->idioma = "pt-BR";
    panel()->confirmarUpgrade();
    EXPECT_EQ(floatingText(), "Uau, casa +1");
}

TEST_F(Upgrade, ConfirmingMovesAlongTheChain) {
    user()->money = 1100000;
    HouseController* h = view("casa-a");  // whatever was bought, the first upgrade gives house2
    w.frames(1);
    EXPECT_EQ(panel()->houseLvlTX->text, "1");
    panel()->confirmarUpgrade();
    // 1100000 less the price of 500000. The amount is chosen to pay for exactly two upgrades and
    // leave 100000, too little for a third.
    EXPECT_EQ(user()->money, 600000);
    EXPECT_EQ(floatingText(), "Wow, House +1");
    EXPECT_EQ(w.find("MessagePop/Float")->localPosition(), (luma::Vec3{-255, -80, 0}));
    EXPECT_EQ(panel()->houseLvlTX->text, "2");
    EXPECT_TRUE(panel()->proximaFundo->activeSelf());
    EXPECT_NE(panel()->proximaTX->text, "");
    EXPECT_EQ(panel()->houseUpgradeImage->sprite, "Texture/Houses/house2");
    EXPECT_EQ(user()->house.get(), houseTemplate("house2"));
    EXPECT_EQ(roomNames(), (std::vector<std::string>{"Sala de Estar-1", "Quarto-1", "Cozinha-1", "Banheiro-1",
                                                     "Quarto-2"}));
    // Confirming clears the flag by itself. No frame has run since, so the panel is armed again
    // only by the next one.
    EXPECT_FALSE(panel()->ativado);
    w.frames(1);
    EXPECT_TRUE(armed());  // 600000 is still enough
    panel()->confirmarUpgrade();
    EXPECT_EQ(user()->money, 100000);
    EXPECT_EQ(panel()->houseLvlTX->text, "3");
    // The top house: no next one, and no empty box where it would be told.
    EXPECT_FALSE(panel()->proximaFundo->activeSelf());
    EXPECT_EQ(panel()->proximaTX->text, "");
    // h was fetched before both upgrades and now holds the six rooms of house3: the view is
    // refilled, not replaced.
    EXPECT_EQ(h->comodos.size(), 6u);
    EXPECT_EQ(h->comodos[5]->name(), "Quintal-1");
    w.frames(1);
    EXPECT_FALSE(armed());
    EXPECT_EQ(price(), "");
    // At the top of the chain nothing happens, whatever the money.
    user()->money = 900000;
    w.frames(1);
    EXPECT_FALSE(armed());
    // Calls the confirmation directly, past the disarmed panel, to show that the top level itself
    // stops the charge.
    panel()->confirmarUpgrade();
    EXPECT_EQ(user()->money, 900000);
    EXPECT_EQ(user()->house.get(), houseTemplate("house3"));
}

TEST_F(Upgrade, RefusedConfirmationChangesNothing) {
    user()->money = 499999;
    view("casa-a");
    w.frames(1);
    // The panel is not armed, yet the method is called all the same: it has to check for itself
    // and leave money, house, level and pop-up as they were.
    panel()->confirmarUpgrade();
    EXPECT_EQ(user()->money, 499999);
    EXPECT_EQ(user()->house.get(), houseTemplate("casa-a"));
    EXPECT_EQ(panel()->houseLvlTX->text, "1");
    EXPECT_EQ(floatingText(), "(hidden)");
}

TEST_F(Upgrade, StartsAtTheSavedLevel) {
    // Saved levels 1 to 3 pick the house of the chain. 0 and 7 lie outside that range and fall
    // back to house1 at level 1.
    struct Case {
        int saved;
        const char* house;
        const char* shown;
    } cases[] = {{0, "house1", "1"}, {2, "house2", "2"}, {3, "house3", "3"}, {7, "house1", "1"}};
    for (auto& c : cases) {
        user()->houseLvl = c.saved;
        // The house on view is casa-a in every case, so the level shown can come only from the
        // saved number.
        view("casa-a");
        w.frames(1);
        EXPECT_EQ(panel()->atualHouse.get(), houseTemplate(c.house)) << c.saved;
        EXPECT_EQ(panel()->houseLvlTX->text, c.shown) << c.saved;
    }
}

TEST_F(Upgrade, MenuRefusalFollowsTheHouseLevelNow) {
    user()->houseLvl = 2;
    user()->money = 500000;
    view("house2");
    w.frames(1);
    panel()->abrirMenu();  // armed: the confirmation opens
    EXPECT_TRUE(panel()->menu->activeSelf());
    // Closed by hand, so that the last check on the menu tells whether the second abrirMenu opened
    // it.
    panel()->menu->setActive(false);
    panel()->confirmarUpgrade();  // now level 3, in this very run
    w.seconds(3);                 // past the "Wow, House +1"
    panel()->abrirMenu();
    EXPECT_FALSE(panel()->menu->activeSelf());
    EXPECT_EQ(floatingText(), "(hidden)") << "nothing is left to afford at the top";
}

TEST_F(Upgrade, MenuRefusesBelowTheTopWithoutTheMoney) {
    // Levels 0 and 1 both stand for the first house, so both are viewed with house1.
    for (int saved : {0, 1, 2}) {
        user()->houseLvl = saved;
        user()->money = 499999;
        view(saved == 2 ? "house2" : "house1");
        w.frames(1);
        panel()->abrirMenu();
        EXPECT_FALSE(panel()->menu->activeSelf()) << saved;
        EXPECT_EQ(floatingText(), "Not enough money") << saved;
        // Lets the pop-up run out, so the text read in the next pass cannot be left over from this
        // one.
        w.seconds(3);
    }
}

}  // namespace
}  // namespace house_test
