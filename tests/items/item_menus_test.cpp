// The item menu's room arrows and texts, the sell dialog, selling and moving items
// between rooms, and the windows closing each other. The menus are the game's own
// layouts, so their buttons are pressed as a player would.

#include <gtest/gtest.h>

#include "items/ItemsWorld.h"
#include "items/SceneControllersManager.h"
#include "ui/Tradutor.h"

using namespace items_test;

namespace {

// Both windows have a child called BackButton, so inMenu decides which one is searched. The search
// runs on the window itself, so it does not depend on where that window currently hangs, inside
// the item or under the interface.
luma::SceneNode* button(Item* item, bool inMenu, const char* name) {
    luma::SceneNode* window = inMenu ? item->getItemMenu() : item->getSellOptionsMenu();
    return window->findChild(name);
}

// The click goes through the engine instead of calling the item's method, so a test also fails
// when the layout's button is not wired to that method.
void press(ItemsWorld& world, luma::SceneNode* node) {
    world.engine().click(node);
}

}  // namespace

// The same list of rooms is entered at different positions. A nullptr text marks a side whose
// arrow is hidden, and the label there is left unchecked.
TEST(ItemMenus, RoomArrowsAreHiddenAtTheEndsAndNamedAfterTheNeighbours) {
    struct Case {
        std::vector<std::string> rooms;
        int shown;
        bool previous, next;
        const char* previousText;
        const char* nextText;
    };
    const std::vector<std::string> five = {"Sala", "Quarto", "Quarto", "Cozinha", "Banheiro"};
    // Worked through for index 3 of the five rooms: index 2 is a Quarto and index 4 the Banheiro,
    // so the texts are "<< Bedroom" and ">> Bathroom". Index 0 has nothing before it, index 4
    // nothing after it, and a house of one room has neither.
    const Case cases[] = {
        {five, 0, false, true, nullptr, ">> Bedroom"},
        {five, 1, true, true, "<< Living room", ">> Bedroom"},  // the next room is Quarto-2
        {five, 3, true, true, "<< Bedroom", ">> Bathroom"},
        {five, 4, true, false, "<< Kitchen", nullptr},
        {{"Quarto"}, 0, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ItemsWorld world({ItemValues{}}, c.rooms);
        // The room is chosen before the item is placed, because place() puts the item in the shown
        // room and the arrows are worked out from there.
        world.showRoom(c.shown);
        Item* bed = world.place();
        bed->mostrarItemMenu();
        ItemMenuController* m = world.menu();
        EXPECT_EQ(m->comodoAnteriorButton->activeSelf(), c.previous) << c.shown;
        EXPECT_EQ(m->proximoComodoButton->activeSelf(), c.next) << c.shown;
        if (c.previousText) {
            EXPECT_EQ(m->comodoAnteriorTX->text, c.previousText);
        }
        if (c.nextText) {
            EXPECT_EQ(m->proximoComodoTX->text, c.nextText);
        }
    }
}

// Room 1 has a neighbour on both sides, so both arrow texts can be read from one opening. The
// language is changed after the world is built, so this also relies on the texts being chosen
// later than that.
TEST(ItemMenus, RoomArrowsSpeakThePlayersLanguage) {
    ItemsWorld world;
    world.w.system->lang = "pt-BR";
    world.showRoom(1);
    Item* bed = world.place();
    bed->mostrarItemMenu();
    EXPECT_EQ(world.menu()->proximoComodoTX->text, ">> Quarto");
    EXPECT_EQ(world.menu()->comodoAnteriorTX->text, "<< Sala de estar");
    EXPECT_EQ(world.menu()->sellTX->text, "Vender");
}

// A price of 50000 has to appear as $ 425,00, which is 0.0085 times the number given, with a
// decimal comma in the English text too.
TEST(ItemMenus, TheSellDialogAsksForTheSellPriceAboveTheHouse) {
    ItemValues s;
    s.node = "Sofa";
    s.shown = "Sofa";
    s.type = static_cast<int>(ItemType::SOFA);
    s.price = 50000;
    ItemsWorld world({s});
    Item* sofa = world.place("Sofa");
    sofa->mostrarItemMenu();
    press(world, button(sofa, true, "SellButton"));
    luma::SceneNode* dialog = sofa->getSellOptionsMenu();
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_FALSE(sofa->getItemMenu()->activeSelf());
    EXPECT_EQ(dialog->parent(), world.ui());
    EXPECT_EQ(dialog->localPosition(), (luma::Vec3{0, -300, 0}));
    // The last sibling index is childCount() - 1. The cast keeps the comparison between signed
    // integers, since siblingIndex() is compared as an int.
    EXPECT_EQ(dialog->siblingIndex(), static_cast<int>(world.ui()->childCount()) - 1);
    auto* sell = dialog->getComponent<SellOptionsMenuController>();
    EXPECT_EQ(sell->confirmDialogTX->text, "Sell Sofa for $ 425,00?");
    EXPECT_EQ(sell->confirmTX->text, "Sell");
    EXPECT_EQ(sell->backButtonTX->text, "<< Back");
    // The question mark follows the price with no blank, in either language.
    Tradutor::INSTANCE->idioma = "pt-BR";
    // The same dialog is opened a second time, so the controller pointer taken above still holds.
    // The question has to be put together again on each opening, or it would keep the English
    // words.
    sofa->showSellOptions();
    EXPECT_EQ(sell->confirmDialogTX->text, "Vender Sofa por $ 425,00?");
}

TEST(ItemMenus, AMissingTranslationLeavesOnlyTheFixedParts) {
    ItemsWorld world;
    Item* bed = world.place();
    // The question's rows are gone from the table.
    auto* tradutor = world.engine().find("Tradutor")->getComponent<Tradutor>();
    // The test looks at the filter alone and not at the language, so the two keys disappear in
    // every language and no other row can stand in for them.
    std::erase_if(tradutor->textos, [](const Tradutor::Texto& t) {
        return t._filter == "VENDA_DIALOGO_ITEM" || t._filter == "POR";
    });
    bed->showSellOptions();
    // The question is built from a verb, the item's name, a linking word and the price. With the
    // verb empty, its following blank leads the text; with the linking word empty, the blanks on
    // both sides of it meet, which gives the two spaces before the $ sign.
    EXPECT_EQ(bed->getSellOptionsMenu()->getComponent<SellOptionsMenuController>()->confirmDialogTX->text,
              " Cama  $ 255,00?");
}

// Follows one sale through both windows and checks what it touches: the money, the user's list,
// the room's children and the two windows.
TEST(ItemMenus, SellingPaysAndRemovesTheItemWithItsWindows) {
    ItemsWorld world;
    world.user()->money = 1000;
    // Both items come from the same values, so nothing but their addresses tells them apart.
    // Placing the one to keep first makes a sale that removes the wrong entry show up in the
    // comparison below.
    Item* keep = world.place();
    Item* bed = world.place();
    // Copied beforehand because bed must not be read once the sale has destroyed it. The Refs
    // below can still be tested then, as they turn false when their node is gone.
    const double sellPrice = bed->sellPrice;
    luma::Ref<luma::SceneNode> node = bed->node();
    luma::Ref<luma::SceneNode> menu = bed->getItemMenu();
    luma::Ref<luma::SceneNode> dialog = bed->getSellOptionsMenu();
    luma::SceneNode* room = node->parent();
    // Opening a window moves it from the item to the interface, so neither window counts among the
    // room's children and the sale must lower this number by exactly one.
    const size_t childrenBefore = room->childCount();
    bed->mostrarItemMenu();
    press(world, button(bed, true, "SellButton"));
    press(world, button(bed, false, "ConfirmButton"));
    // The Refs are checked after a frame has run, so the nodes need not vanish inside the click
    // itself.
    world.w.frames(1);
    EXPECT_FALSE(node);
    EXPECT_FALSE(menu);
    EXPECT_FALSE(dialog);
    EXPECT_DOUBLE_EQ(world.user()->money, 1000 + sellPrice);
    ASSERT_EQ(world.user()->getHouseItens().size(), 1u);
    EXPECT_EQ(world.user()->getHouseItens()[0].get(), keep);
    EXPECT_EQ(room->childCount(), childrenBefore - 1);
}

TEST(ItemMenus, TheBackButtonsCloseTheirWindows) {
    ItemsWorld world;
    Item* bed = world.place();
    bed->mostrarItemMenu();
    press(world, button(bed, true, "BackButton"));
    EXPECT_FALSE(bed->getItemMenu()->activeSelf());
    bed->showSellOptions();
    press(world, button(bed, false, "BackButton"));
    EXPECT_FALSE(bed->getSellOptionsMenu()->activeSelf());
    // Backing out of the sell dialog must not sell: the item is still in the user's list.
    EXPECT_EQ(world.user()->getHouseItens().size(), 1u);
}

// The character is created selected, and the action applies to the selected one. The dormindo flag
// shows that the two buttons are opposites: the first sets it, the second clears it.
TEST(ItemMenus, TheActionButtonsRunTheItemsActivity) {
    ItemsWorld world;
    Item* bed = world.place();
    Character* who = world.character(true);
    bed->mostrarItemMenu();
    press(world, button(bed, true, "ActionButton"));
    EXPECT_TRUE(who->dormindo);
    // Opening the menu again makes the second press independent of whether the first one closed
    // it.
    bed->mostrarItemMenu();
    press(world, button(bed, true, "CounterActionButton"));
    EXPECT_FALSE(who->dormindo);
}

// The rooms are counted from 0, so the item starts in comodos[2], Quarto-2, and the next room is
// comodos[3]. Room names carry a number per kind, which is why the fourth room is Cozinha-1 and
// not Cozinha-4.
TEST(ItemMenus, SendingToTheNextRoomMovesTheItemThere) {
    ItemsWorld world;  // five rooms
    world.showRoom(2);
    Item* bed = world.place();
    // This is the position in the scene, not the one relative to the parent. Changing rooms
    // changes the parent, and the item must still appear at the same spot.
    luma::Vec3 onScreen = bed->node()->position();
    bed->mostrarItemMenu();
    press(world, button(bed, true, "NextRoomButton"));
    luma::SceneNode* fourth = world.house()->comodos[3].get();
    EXPECT_EQ(bed->node()->parent(), fourth);
    EXPECT_EQ(bed->getComodoName(), fourth->name());
    EXPECT_EQ(bed->getComodoName(), "Cozinha-1");
    EXPECT_EQ(bed->node()->position(), onScreen);
    EXPECT_FALSE(bed->getItemMenu()->activeSelf());
    EXPECT_FALSE(bed->node()->activeInHierarchy());  // hidden with its new room
    // A move keeps the single entry in the user's list; it neither adds a second one nor drops the
    // first.
    EXPECT_EQ(world.user()->getHouseItens().size(), 1u);
    // Stepping the house forward from index 2 shows index 3, the room the item was sent to, so it
    // becomes visible without being touched itself.
    world.house()->passarComodo();
    EXPECT_TRUE(bed->node()->activeInHierarchy());

    // And back again to the previous room.
    bed->mostrarItemMenu();
    press(world, button(bed, true, "PreviousRoomButton"));
    EXPECT_EQ(bed->getComodoName(), "Quarto-2");
    EXPECT_EQ(bed->node()->parent(), world.house()->comodos[2].get());
}

TEST(ItemMenus, SendingPastTheEndsLeavesTheItemWhereItWasWithItsWindowsClosed) {
    ItemsWorld world;
    // Indexes 0 and 4 are the first and last of the five default rooms. The world is shared by
    // both rounds, so the second one works with a newly placed item while the first is still in
    // its room.
    for (int room : {0, 4}) {
        world.showRoom(room);
        Item* bed = world.place();
        luma::SceneNode* parent = bed->node()->parent();
        const std::string name = bed->getComodoName();
        // A window has to be open beforehand, otherwise the checks that both are closed would pass
        // without anything having been closed.
        bed->showSellOptions();
        // The methods are called directly because the arrow that would lead past the end is hidden
        // in these rooms.
        if (room == 0)
            bed->enviarComodoAnterior();
        else
            bed->enviarProximoComodo();
        EXPECT_EQ(bed->node()->parent(), parent);
        EXPECT_EQ(bed->getComodoName(), name);
        EXPECT_FALSE(bed->getSellOptionsMenu()->activeSelf());
        EXPECT_FALSE(bed->getItemMenu()->activeSelf());
        // Storing changes nothing either.
        bed->guardarItem();
        EXPECT_EQ(bed->node()->parent(), parent);
    }
}

// Goes through both directions in turn, since each opening method has to close the other window
// itself: at any of the checks exactly one of the two is open.
TEST(ItemMenus, TheSellDialogAndTheItemMenuCloseEachOther) {
    ItemsWorld world;
    Item* bed = world.place();
    bed->mostrarItemMenu();
    bed->showSellOptions();
    EXPECT_FALSE(bed->getItemMenu()->activeSelf());
    EXPECT_TRUE(bed->getSellOptionsMenu()->activeSelf());
    bed->mostrarItemMenu();
    EXPECT_TRUE(bed->getItemMenu()->activeSelf());
    EXPECT_FALSE(bed->getSellOptionsMenu()->activeSelf());
}

TEST(ItemMenus, ClosingEverythingClosesEveryOpenSellDialog) {
    ItemsWorld world;
    Item* a = world.place();
    Item* b = world.place();
    SceneControllersManager::disableItemMenu();  // nothing opened yet: nothing happens
    a->showSellOptions();                        // a's dialog is created: registered
    b->showSellOptions();                        // b's dialog is created: registered
    a->showSellOptions();                        // opened again, not created: b stays registered
    // One controller is registered at a time, and creating a dialog replaces it while reopening
    // does not. Here that leaves b's, so closing the registered dialog alone would miss a's, which
    // is open as well.
    EXPECT_EQ(SellOptionsMenuController::registered(),
              b->getSellOptionsMenu()->getComponent<SellOptionsMenuController>());
    b->mostrarItemMenu();
    EXPECT_FALSE(b->getSellOptionsMenu()->activeSelf());
    EXPECT_FALSE(a->getSellOptionsMenu()->activeSelf()) << "another item's dialog closes too";
    a->showSellOptions();
    // Switched on directly and not through showSellOptions, so both dialogs are open at this point
    // whatever opening one does to the other.
    b->getSellOptionsMenu()->setActive(true);
    SceneControllersManager::disableItemMenu();
    EXPECT_FALSE(b->getItemMenu()->activeSelf());
    EXPECT_FALSE(b->getSellOptionsMenu()->activeSelf());
    EXPECT_FALSE(a->getSellOptionsMenu()->activeSelf());
    // Leaving the room closes every item's windows.
    a->showSellOptions();
    world.house()->passarComodo();
    EXPECT_FALSE(a->getSellOptionsMenu()->activeSelf());
}

// Covers the two ways of closing without a button: fechar on the opened menu's own controller, and
// disableAll on the class, which is given no item.
TEST(ItemMenus, TheMenuClosesItself) {
    ItemsWorld world;
    Item* bed = world.place();
    bed->mostrarItemMenu();
    world.menu()->fechar();
    EXPECT_FALSE(bed->getItemMenu()->activeSelf());
    bed->mostrarItemMenu();
    ItemMenuController::disableAll();
    EXPECT_FALSE(bed->getItemMenu()->activeSelf());
}

TEST(ItemMenus, AnItemRemovedWithItsRoomTakesItsOpenedWindowsAlong) {
    ItemsWorld world;
    // Windows never opened are inside the item and simply go with it.
    Item* other = world.place();
    luma::Ref<luma::SceneNode> unopened = other->getItemMenu();
    other->node()->destroy();
    world.w.frames(1);
    EXPECT_FALSE(unopened);

    Item* bed = world.place();
    bed->mostrarItemMenu();
    bed->showSellOptions();
    luma::Ref<luma::SceneNode> menu = bed->getItemMenu();
    luma::Ref<luma::SceneNode> dialog = bed->getSellOptionsMenu();
    // An opened menu hangs under the interface and is no longer a descendant of the room.
    // Destroying the room therefore does not reach it through the tree, and the item has to take
    // its windows along.
    ASSERT_EQ(menu->parent(), world.ui());
    // A house change destroys the old rooms and everything in them.
    bed->node()->parent()->destroy();
    world.w.frames(1);
    EXPECT_FALSE(menu);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(world.w.log->errorCount(), 0);
}

TEST(ItemMenus, RoomArrowsFollowTheRoomTheItemStandsInNow) {
    // A vase has no activity check, so only the opening itself can refresh its arrows.
    ItemValues vase;
    vase.node = "Vaso";
    vase.type = static_cast<int>(ItemType::VASO);
    vase.interactable = false;
    ItemsWorld world({vase});  // Sala, Quarto, Quarto, Cozinha, Banheiro
    Item* item = world.place("Vaso");
    item->mostrarItemMenu();
    // The pointer is kept for the whole test, as the item goes on using the same menu. The texts
    // read through it must change from one opening to the next.
    ItemMenuController* m = world.menu();
    EXPECT_FALSE(m->comodoAnteriorButton->activeSelf());
    EXPECT_EQ(m->proximoComodoTX->text, ">> Bedroom");

    press(world, button(item, true, "NextRoomButton"));
    world.house()->passarComodo();  // the player follows it into the bedroom
    item->mostrarItemMenu();
    EXPECT_TRUE(m->comodoAnteriorButton->activeSelf());
    EXPECT_EQ(m->comodoAnteriorTX->text, "<< Living room");
    EXPECT_EQ(m->proximoComodoTX->text, ">> Bedroom");

    // From the room it stands in, even when another room is shown: it goes on into the
    // second bedroom, the bathroom is shown.
    press(world, button(item, true, "NextRoomButton"));
    // The expectations below are counted from this room, so the test stops here if the item is
    // elsewhere.
    ASSERT_EQ(item->getComodoName(), "Quarto-2");
    world.showRoom(4);
    item->mostrarItemMenu();
    // The item is at index 2, between the Quarto at 1 and the Cozinha at 3. Counted from the shown
    // room, index 4, the previous room would be the kitchen and there would be no next one.
    EXPECT_EQ(m->comodoAnteriorTX->text, "<< Bedroom");
    EXPECT_EQ(m->proximoComodoTX->text, ">> Kitchen");
    press(world, button(item, true, "NextRoomButton"));
    EXPECT_EQ(item->getComodoName(), "Cozinha-1") << "the move counts from the item's room too";
}

// The table pairs an item kind with the method that starts its activity and the flag that activity
// sets, as pointers to members, so one body serves four kinds. Each kind runs twice, once sold and
// once moved, in a fresh world.
TEST(ItemMenus, AnItemInUseIsLeftByEveryoneUsingItBeforeItIsSoldOrMoved) {
    struct Case {
        ItemType type;
        void (Character::*start)(Item*);
        bool Character::*flag;
    };
    const Case kinds[] = {
        {ItemType::CAMA, &Character::dormir, &Character::dormindo},
        {ItemType::CHUVEIRO, &Character::tomarBanho, &Character::tomandoBanho},
        {ItemType::PISCINA, &Character::brincar, &Character::brincando},
        {ItemType::TV, &Character::assistir, &Character::assistindo},
    };
    for (const Case& k : kinds) {
        for (bool sell : {true, false}) {
            SCOPED_TRACE(std::string(itemTypeName(k.type)) + (sell ? ", sold" : ", moved"));
            ItemValues values;
            values.type = static_cast<int>(k.type);
            ItemsWorld world({values});
            // Room 1 has a next room, which the moving half needs for its NextRoomButton.
            world.showRoom(1);
            Item* item = world.place();
            Item* other = world.place();
            // Two use it, unselected (the sell button shows); a third uses another one.
            Character* a = world.character(false);
            Character* b = world.character(false);
            Character* c = world.character(false);
            for (Character* who : {a, b}) (who->*k.start)(item);
            (c->*k.start)(other);
            for (Character* who : {a, b}) {
                who->node()->setLocalPosition({300, 40, 0});  // as on the item's spot
                who->node()->setLocalScale(0.5f);
            }
            item->mostrarItemMenu();
            // The rest presses this button, so a hidden one has to stop the test here instead of
            // showing up later as a sale that did not happen.
            ASSERT_TRUE(world.menu()->sellButton->activeSelf());
            if (sell) {
                press(world, button(item, true, "SellButton"));
                press(world, button(item, false, "ConfirmButton"));
            } else {
                press(world, button(item, true, "NextRoomButton"));
            }
            // Leaving undoes everything the use changed: the flag, the selected item, the position
            // and the scale. The last two were set to other values above, so a reset that is left
            // out cannot pass unnoticed.
            for (Character* who : {a, b}) {
                EXPECT_FALSE(who->*k.flag);
                EXPECT_EQ(who->selectedItem.get(), nullptr);
                EXPECT_EQ(who->node()->localPosition(), Character::HOME_POSITION);
                EXPECT_EQ(who->node()->localScale(), (luma::Vec3{1, 1, 1}));
            }
            EXPECT_TRUE(c->*k.flag) << "someone on another item goes on";
            EXPECT_EQ(c->selectedItem.get(), other);

            // Free again: the same character can use another item at once.
            a->selected = true;
            // The character is selected now because the action button works on the selected one. A
            // leftover flag or selectedItem from the first item could keep it from starting here.
            other->mostrarItemMenu();
            press(world, button(other, true, "ActionButton"));
            EXPECT_TRUE(a->*k.flag);
        }
    }
}

TEST(ItemMenus, TheMenuOpensAtItsOwnPlaceUnderTheInterfaceAndFitsItsShownButtons) {
    // Wherever the item stands, the opened menu sits at the same place of the interface.
    struct Case {
        luma::Vec3 at;
        int room;
    };
    // The rooms differ as well as the positions: 0 and 4 hide one arrow, 1 and 2 show both. The
    // number of shown buttons changes with them, and the panel has to fit in each case.
    const Case cases[] = {
        {{0, -100, 0}, 0},
        {{560, -100, 0}, 1},
        {{-200, 250, 0}, 4},
        {{-600, -330, 0}, 2},
    };
    for (const Case& c : cases) {
        ItemsWorld world;
        world.showRoom(c.room);
        Item* bed = world.place();
        bed->node()->setLocalPosition(c.at);
        bed->mostrarItemMenu();
        world.w.frames(1);
        luma::SceneNode* menu = bed->getItemMenu();
        auto* panel = menu->getComponent<luma::ImageWidget>();
        const float h = panel->size.y;
        SCOPED_TRACE("item at " + std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        EXPECT_EQ(menu->parent(), world.ui());
        EXPECT_EQ(menu->siblingIndex(), static_cast<int>(world.ui()->childCount()) - 1);
        EXPECT_EQ(menu->localPosition(), (luma::Vec3{-138, -115, 0}));

        // The shown buttons, the back button last, follow each other from the top with no
        // empty slot, and the panel ends as far below the last one as it starts above the first.
        std::vector<luma::SceneNode*> shown;
        // Children without a text label are passed over, as are hidden buttons. The order of the
        // children is taken as the order from top to bottom, which the spacing checks below rely
        // on.
        for (auto& child : menu->children())
            if (child->activeSelf() && child->getComponent<luma::TextLabel>()) shown.push_back(child.get());
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.back()->name(), "BackButton");
        const float bh = shown[0]->getComponent<luma::ImageWidget>()->size.y;
        // Distance between the centres of two neighbouring buttons, with y growing upwards. With
        // buttons 40 high and a gap of 10 it is 50, inside the limits of 40 and 60; a hidden
        // button's slot left empty would make it 90 or more and fail.
        const float pitch = shown[0]->localPosition().y - shown[1]->localPosition().y;
        EXPECT_GT(pitch, bh);
        EXPECT_LT(pitch, bh + 20);
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_FLOAT_EQ(shown[i - 1]->localPosition().y - shown[i]->localPosition().y, pitch);
        // Positions are relative to the panel's centre, so its edges lie at h / 2 and -h / 2. For
        // a panel 200 high and buttons of 40 at 70 down to -70, the top margin is 100 - 90 = 10
        // and the bottom one -90 + 100 = 10.
        const float top = h / 2 - (shown.front()->localPosition().y + bh / 2);
        const float bottom = (shown.back()->localPosition().y - bh / 2) + h / 2;
        EXPECT_NEAR(top, bottom, 0.01);
        EXPECT_GT(top, 0);
    }
}

TEST(ItemMenus, ItemsWhoseWindowsWereOpenedStillOpenThemAfterTheHouseIsRebuilt) {
    ItemsWorld world;
    Item* vase = world.place();
    world.place();
    vase->mostrarItemMenu();
    vase->showSellOptions();
    vase->closeSellOptions();
    // A bigger house: the rooms and their items are made again from the ones there were.
    world.house()->mudarHouse();
    world.w.frames(1);
    // Read again after the rebuild, since the pointer from before it may no longer be used. Plain
    // auto makes a copy of the list, so the loop does not depend on what opening the windows does
    // to the user's own.
    const auto items = world.user()->getHouseItens();
    ASSERT_EQ(items.size(), 2u);
    for (const luma::Ref<Item>& ref : items) {
        Item* item = ref.get();
        ASSERT_NE(item, nullptr);
        item->mostrarItemMenu();
        ASSERT_TRUE(shown(item->getItemMenu()));
        EXPECT_EQ(world.menu(), item->getItemMenu()->getComponent<ItemMenuController>());
        // The menu must point back at the rebuilt item. One still tied to the earlier item would
        // open, but its buttons would act on something that is gone.
        EXPECT_EQ(world.menu()->getItem(), item);
        EXPECT_EQ(world.menu()->sellTX->text, "Sell");
        item->showSellOptions();
        EXPECT_FALSE(shown(item->getItemMenu()));
        ASSERT_NE(item->getSellOptionsMenu(), nullptr);
        EXPECT_TRUE(item->getSellOptionsMenu()->activeSelf());
        item->closeSellOptions();
    }
    EXPECT_EQ(world.w.log->errorCount(), 0);
}
