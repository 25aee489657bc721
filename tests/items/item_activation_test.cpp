// Using an item: the item menu and its checks, the actions and counter-actions, and
// buying a shop entry.

#include <gtest/gtest.h>

#include <functional>

#include "items/ItemController.h"
#include "items/ItemsWorld.h"
#include "painting/ColorPicker.h"
#include "ui/MessagePop.h"

using namespace items_test;

namespace {

// Compared as a whole, so one check covers every button of the menu, and the printer below spells
// out all four values when it fails.
struct MenuState {
    bool sell, action, counter, arrows;
    bool operator==(const MenuState&) const = default;
};

// The two room arrows are folded into one value that is true only when both show. With a single
// arrow visible it reads false.
MenuState stateOf(ItemMenuController* m) {
    return {m->sellButton->activeSelf(), m->actionButton->activeSelf(), m->counterActionButton->activeSelf(),
            m->comodoAnteriorButton->activeSelf() && m->proximoComodoButton->activeSelf()};
}

std::ostream& operator<<(std::ostream& o, const MenuState& s) {
    return o << "sell " << s.sell << " action " << s.action << " counter " << s.counter << " arrows "
             << s.arrows;
}

// The bed a character's selectedItem points to: none, the bed whose menu is opened, or a second
// one.
enum class On { NONE, THIS, OTHER };
struct Who {
    bool selected;
    bool sleeping;
    On on;
};

}  // namespace

TEST(ItemActivation, BedMenuFollowsWhatTheSelectedCharactersDo) {
    struct Case {
        const char* what;
        std::vector<Who> characters;
        MenuState expected;
        // When set, the action value in the expected state is not used; the test puts in whatever
        // the button had before the opening.
        bool actionKept = false;  // the action button stays as the opening before left it
    };
    // Every opening sets the buttons it speaks of, whatever an earlier opening left: each
    // case starts once from everything hidden and once from everything shown.
    const Case cases[] = {
        {"no selected character (an unselected one sleeps here)",
         {{false, true, On::THIS}},
         {true, true, false, true}},
        {"the only selected character sleeps here: the action is left as it was",
         {{true, true, On::THIS}},
         {false, false, true, true},
         true},
        {"one selected sleeps here, another selected is awake",
         {{true, true, On::THIS}, {true, false, On::NONE}},
         {false, true, true, true}},
        {"the selected character sleeps in another bed",
         {{true, true, On::OTHER}},
         {true, true, false, true}},
    };
    for (const Case& c : cases) {
        for (bool before : {false, true}) {
            // A fresh world for each run, so neither characters nor menus carry over between
            // cases.
            ItemsWorld world;
            // Room 1 is the first of the two bedrooms and has a neighbour on both sides, which
            // fits the arrows expected in every case.
            world.showRoom(1);
            Item* bed = world.place();
            Item* otherBed = world.place();
            for (const Who& who : c.characters)
                world.character(who.selected, who.sleeping,
                                who.on == On::THIS    ? bed
                                : who.on == On::OTHER ? otherBed
                                                      : nullptr);
            // This first opening is only there to bring the menu into being, since menu() gives
            // null before it. The buttons are then forced to one state, and the second opening is
            // the one under test.
            bed->mostrarItemMenu();
            ItemMenuController* m = world.menu();
            ASSERT_NE(m, nullptr);
            for (luma::SceneNode* b :
                 {m->sellButton.get(), m->actionButton.get(), m->counterActionButton.get(),
                  m->comodoAnteriorButton.get(), m->proximoComodoButton.get()})
                b->setActive(before);
            bed->mostrarItemMenu();
            MenuState expected = c.expected;
            // For the lone sleeper this turns the expected state into sell off, action off,
            // counter on, arrows on in the first pass, and the same with action on in the second.
            if (c.actionKept) expected.action = before;
            EXPECT_EQ(stateOf(m), expected)
                << c.what << (before ? ", all shown before" : ", all hidden before");
            // The menu has to know which item it serves, as two beds are in the room.
            EXPECT_EQ(m->getItem(), bed);
        }
    }
}

TEST(ItemActivation, TheActionOfABedItsSleeperUsesIsLeftShownAndTellsThatTheCharacterIsBusy) {
    ItemsWorld world;
    Item* bed = world.place();
    // Selected and awake, so the menu offers the action and the click below has someone to act on.
    world.character(true);
    bed->mostrarItemMenu();
    ItemMenuController* m = world.menu();
    ASSERT_TRUE(shown(m->actionButton));
    // Goes through the engine's click, so the button's wiring in the game's own layout is tested
    // along with the action.
    world.engine().click(m->actionButton.get());
    ASSERT_TRUE(world.user()->getSceneCharacters()[0]->dormindo);
    // The failure pop-up must still be silent here, or the "Busy" read further down would prove
    // nothing.
    EXPECT_EQ(world.failText(), "");

    // Opened again while the only selected character sleeps on it: the action button is
    // still there, and pressing it says the character is busy.
    bed->mostrarItemMenu();
    EXPECT_TRUE(shown(m->actionButton));
    EXPECT_TRUE(shown(m->counterActionButton));
    EXPECT_FALSE(shown(m->sellButton));
    world.engine().click(m->actionButton.get());
    EXPECT_EQ(world.failText(), "Busy");
    // The refused action closes the menu all the same, and the sleeper is not woken.
    EXPECT_FALSE(shown(bed->getItemMenu()));
    EXPECT_TRUE(world.user()->getSceneCharacters()[0]->dormindo);
}

TEST(ItemActivation, EachActivityStartsFromTheActionAndStopsFromTheCounterAction) {
    // Each kind is paired with the character flag it switches. Kinds can share one: bath and
    // shower both use tomandoBanho, while pool, slide and sandbox all use brincando.
    struct Case {
        ItemType type;
        std::function<bool(const Character&)> flag;
    };
    const Case cases[] = {
        {ItemType::CAMA, [](const Character& c) { return c.dormindo; }},
        {ItemType::BANHEIRA, [](const Character& c) { return c.tomandoBanho; }},
        {ItemType::CHUVEIRO, [](const Character& c) { return c.tomandoBanho; }},
        {ItemType::TV, [](const Character& c) { return c.assistindo; }},
        {ItemType::PISCINA, [](const Character& c) { return c.brincando; }},
        {ItemType::ESCORREGADOR, [](const Character& c) { return c.brincando; }},
        {ItemType::CAIXA_AREIA, [](const Character& c) { return c.brincando; }},
    };
    for (const Case& c : cases) {
        const char* kind = itemTypeName(c.type);
        ItemValues s;
        s.type = static_cast<int>(c.type);
        // A new world for each kind, needed because of the shared flags: one left on by the bath
        // would make the shower pass.
        ItemsWorld world({s});
        Item* item = world.place();
        Character* who = world.character(true);
        item->mostrarItemMenu();
        // Calls the item directly instead of pressing the menu button. The selected character is
        // the one that takes up the activity.
        item->ativar();
        EXPECT_TRUE(c.flag(*who)) << kind;
        // Starting sets two things, the flag and the link to the item. The reopened menu needs
        // that link to tell that this item is the one in use.
        EXPECT_EQ(who->selectedItem.get(), item) << kind;
        EXPECT_FALSE(item->getItemMenu()->activeSelf()) << kind;

        // Reopened, the menu knows a selected character uses this item.
        item->mostrarItemMenu();
        EXPECT_FALSE(world.menu()->sellButton->activeSelf()) << kind;
        EXPECT_TRUE(world.menu()->counterActionButton->activeSelf()) << kind;

        // Stopping must undo both; a link left behind would keep the character tied to the item.
        item->desativar();
        EXPECT_FALSE(c.flag(*who)) << kind;
        EXPECT_EQ(who->selectedItem.get(), nullptr) << kind;
        EXPECT_FALSE(item->getItemMenu()->activeSelf()) << kind;
    }
}

TEST(ItemActivation, KitchenItemsOpenTheirMenusAndHaveNoCounterAction) {
    struct Case {
        ItemType type;
        const char* menu;
    };
    const Case cases[] = {{ItemType::GELADEIRA, "GeladeiraMenu"},
                          {ItemType::ARMARIO, "ArmarioMenu"},
                          {ItemType::FOGAO, "FogaoMenu"}};
    for (const Case& c : cases) {
        ItemValues s;
        s.type = static_cast<int>(c.type);
        ItemsWorld world({s});
        Item* item = world.place();
        luma::SceneNode* kitchen = world.engine().find("ItemController");
        // The kitchen menus are children of the ItemController node from the game's own scene file
        // and start hidden.
        luma::SceneNode* menu = kitchen->findChild(c.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->activeSelf());

        item->mostrarItemMenu();
        // The counter-action closes the item's menu and opens nothing. It is tried first, while
        // the kitchen menu is still hidden, so an unwanted opening would show.
        item->desativar();
        EXPECT_FALSE(menu->activeSelf()) << c.menu;
        EXPECT_FALSE(item->getItemMenu()->activeSelf());

        item->mostrarItemMenu();
        item->ativar();
        EXPECT_TRUE(menu->activeSelf()) << c.menu;
        EXPECT_FALSE(item->getItemMenu()->activeSelf());
        // The action also moves the controller to the last place among its siblings, so that its
        // menus are drawn over the rest.
        EXPECT_EQ(kitchen->siblingIndex(), static_cast<int>(kitchen->parent()->childCount()) - 1);
    }
    ItemValues fridge;
    fridge.type = static_cast<int>(ItemType::GELADEIRA);
    ItemsWorld world({fridge});
    // The fridge opens here without its item menu having been shown first, so ativar does not
    // depend on mostrarItemMenu.
    world.place()->ativar();
    world.engine().find("ItemController")->getComponent<ItemController>()->esconderGeladeira();
    EXPECT_FALSE(world.engine().find("ItemController")->findChild("GeladeiraMenu")->activeSelf());
}

TEST(ItemActivation, ANonInteractableItemOpensWithoutTheActionAndOnlyClosesItsMenu) {
    ItemValues s;
    s.interactable = false;
    ItemsWorld world({s});
    Item* bed = world.place();
    // A selected, waking character is present, so the bed going unused below is due to the item
    // and not to a lack of anyone to use it.
    Character* who = world.character(true);
    bed->mostrarItemMenu();
    EXPECT_TRUE(bed->getItemMenu()->activeSelf());
    EXPECT_FALSE(world.menu()->actionButton->activeSelf());
    // Even when called directly the action starts nothing, but it still closes the menu.
    bed->ativar();
    EXPECT_FALSE(who->dormindo);
    EXPECT_FALSE(bed->getItemMenu()->activeSelf());
}

TEST(ItemActivation, OpeningAMenuClosesTheOneBeforeAndRaisesItAboveTheHouse) {
    ItemsWorld world;
    Item* a = world.place();
    Item* b = world.place();
    a->mostrarItemMenu();
    // Kept in a variable because the menu moves: once opened it hangs under the interface and no
    // longer under its item. Being last among the children there puts it above the house.
    luma::SceneNode* menuA = a->getItemMenu();
    EXPECT_TRUE(menuA->activeSelf());
    EXPECT_EQ(menuA->parent(), world.ui());
    EXPECT_EQ(menuA->localPosition(), (luma::Vec3{-138, -115, 0}));
    EXPECT_EQ(menuA->siblingIndex(), static_cast<int>(world.ui()->childCount()) - 1);

    b->mostrarItemMenu();
    EXPECT_FALSE(menuA->activeSelf());
    EXPECT_TRUE(b->getItemMenu()->activeSelf());
    // The shared instance follows the menu opened last. It moves from a's menu to b's here and, as
    // checked below, stays on b's after closing.
    EXPECT_EQ(world.menu(), b->getItemMenu()->getComponent<ItemMenuController>());
    // The menu stays under the interface after it closes.
    b->voltar();
    EXPECT_FALSE(b->getItemMenu()->activeSelf());
    EXPECT_EQ(b->getItemMenu()->parent(), world.ui());
    EXPECT_EQ(world.menu(), b->getItemMenu()->getComponent<ItemMenuController>());
    // The menu's texts: translated action, counter-action and sell, and the back button
    // reads "<< " and the word for going back (Escape presses it too).
    ItemMenuController* m = world.menu();
    EXPECT_EQ(m->actionTX->text, "Sleep");
    EXPECT_EQ(m->counterActionTX->text, "Wake up");
    EXPECT_EQ(m->sellTX->text, "Sell");
    ASSERT_TRUE(m->backTX);
    EXPECT_EQ(m->backTX->text, "<< Back");
    ASSERT_TRUE(m->backButton);
    // The label sits on the button's own node, not on a child of it.
    EXPECT_EQ(m->backTX->node(), m->backButton.get());
    EXPECT_TRUE(m->backButton->getComponent<luma::Button>()->cancel);
}

TEST(ItemActivation, OpeningAMenuClosesTheWallColourPicker) {
    ItemsWorld world;
    luma::SceneNode* holder = world.engine().createNode("PickerPanel");
    // The picker has a parent of its own, so the check at the end is about the picker's node
    // itself being switched off.
    luma::SceneNode* pickerNode = world.engine().createNode("Picker", holder);
    pickerNode->addComponent<ColorPicker>();
    world.w.frames(1);  // the picker registers before its first frame
    // Opening a menu finds the picker through this instance, so it has to be registered before the
    // item is placed and opened.
    ASSERT_EQ(ColorPicker::INSTANCE.get(), pickerNode->getComponent<ColorPicker>());
    world.place()->mostrarItemMenu();
    EXPECT_FALSE(pickerNode->activeSelf());
}

TEST(ItemActivation, ClickingAPlacedItemDoesNothing) {
    ItemsWorld world;
    // Far more than the default price of 30000, so a lack of money cannot be why nothing is
    // bought.
    world.user()->money = 1e9;
    Item* placed = world.place();
    int fired = 0;
    // Success and failure raise the same counter; zero at the end means that neither was reported.
    placed->addEventSuccess({nullptr, "count", [&](EventCaller*, const EventArguments*) { ++fired; }});
    placed->addEventFailure({nullptr, "count", [&](EventCaller*, const EventArguments*) { ++fired; }});
    placed->click();
    EXPECT_EQ(world.user()->money, 1e9);
    // The single item is the one put there by place(), so the click added no second copy.
    EXPECT_EQ(world.user()->getHouseItens().size(), 1u);
    EXPECT_EQ(world.user()->getExpAtual(), 0);
    EXPECT_EQ(fired, 0);
}

TEST(ItemActivation, BuyingWithoutEnoughMoneyFailsAndGivesNoExperience) {
    ItemValues s;
    s.price = 10000;
    s.exp = 25;
    ItemsWorld world({s});
    // One unit short of the price, the closest amount that must still be refused.
    world.user()->money = 9999;
    int failures = 0, successes = 0;
    Item* e = world.entry();
    e->addEventFailure({nullptr, "f", [&](EventCaller*, const EventArguments*) { ++failures; }});
    e->addEventSuccess({nullptr, "s", [&](EventCaller*, const EventArguments*) { ++successes; }});
    e->click();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(world.user()->getExpAtual(), 0);
    // A refused purchase reports failure once and leaves experience, money and the house as they
    // were.
    EXPECT_EQ(world.user()->money, 9999);
    EXPECT_TRUE(world.user()->getHouseItens().empty());
}

TEST(ItemActivation, BuyingAddsExperienceThenShowsItThenReportsSuccess) {
    ItemValues s;
    s.price = 10000;
    s.exp = 25;
    ItemsWorld world({s});
    // Exactly the price, so the purchase must go through when nothing is left over.
    world.user()->money = 10000;
    luma::SceneNode* floating = world.engine().find("MessagePop")->getComponent<MessagePop>()->textBG.get();
    ASSERT_NE(floating, nullptr);
    // Moved away from the origin first, so that finding it at zero afterwards proves that the
    // purchase put it back.
    floating->setLocalPosition({50, 60, 0});
    // -1 cannot be a real result here, so a listener that was never called shows up in the check.
    int expSeen = -1;
    std::string textSeen;
    Item* e = world.entry();
    // The values are taken inside the listener, at the moment success is reported. Reading them
    // after the click would not show that the experience and its text came first.
    e->addEventSuccess({nullptr, "s", [&](EventCaller*, const EventArguments*) {
                            expSeen = world.user()->getExpAtual();
                            textSeen = world.floatingText();
                        }});
    e->click();
    EXPECT_EQ(expSeen, 25);
    EXPECT_EQ(textSeen, "+25 Exp");
    EXPECT_EQ(floating->localPosition(), (luma::Vec3{0, 0, 0}));
    EXPECT_EQ(world.user()->money, 0);
    ASSERT_EQ(world.user()->getHouseItens().size(), 1u);
    // The purchase puts a copy in the house. The entry itself is not marked as bought, so it can
    // be bought again.
    EXPECT_FALSE(e->getComprado());  // the entry stays in the shop
}
