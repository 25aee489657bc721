// Telling a tap from a drag, following the pointer and keeping placed items inside their
// limits.

#include <gtest/gtest.h>

#include "items/ItemsWorld.h"

using namespace items_test;

namespace {

// Time is advanced in steps of a sixtieth of a second, so a held item gets regular updates and the
// short time limits are met closely.
constexpr double kFrame = 1.0 / 60;

// Plays the finger. The pressed node is remembered so that the release goes to the same one,
// wherever the pointer has moved meanwhile.
struct Drag {
    ItemsWorld& world;
    luma::SceneNode* pressed = nullptr;

    // The pointer is placed before the press, so the item never sees an old position. The press
    // goes straight to the item's node without a hit test.
    void press(Item* item, luma::Vec2 pointer) {
        world.engine().setPointer(pointer);
        pressed = item->node();
        world.engine().press(pressed);
    }
    void hold(double seconds) { world.w.seconds(seconds, kFrame); }
    void moveTo(luma::Vec2 pointer) { world.engine().setPointer(pointer); }
    void release() { world.engine().release(pressed); }
};

// Turns a pointer position into the item's position within its room by taking off the room's own.
// With a room at (10, 5), the pointer (120, -60) gives (110, -65).
luma::Vec3 expectedLocal(Item* item, luma::Vec2 world) {
    luma::Vec3 room = item->node()->parent()->position();
    return {world.x - room.x, world.y - room.y, 0};
}

bool menuOpen(Item* item) {
    return item->getItemMenu()->activeSelf();
}

}  // namespace

TEST(ItemDrag, TapsOpenTheMenuAndLongerPressesDrag) {
    struct Case {
        double held;
        bool moves;
        bool opensMenu;
    };
    // The drag starts after 0.1 s and the tap ends after 0.25 s. So 0.05 is only a tap, 1.0 only a
    // drag, and 0.2 lies between the limits and is both: the item moves and the menu opens.
    const Case cases[] = {{0.05, false, true}, {0.2, true, true}, {1.0, true, false}};
    for (const Case& c : cases) {
        ItemsWorld world;
        Item* item = world.place();
        const luma::Vec3 placed = item->node()->localPosition();  // the free spot it was put in
        Drag d{world};
        const luma::Vec2 target{120, -60};
        d.press(item, target);
        d.hold(c.held);
        d.release();
        luma::Vec3 at = item->node()->localPosition();
        if (c.moves) {
            EXPECT_EQ(at, expectedLocal(item, target)) << c.held;
            // The item's stored position must agree with its node after the move.
            EXPECT_FLOAT_EQ(item->getPosX(), at.x);
            EXPECT_FLOAT_EQ(item->getPosY(), at.y);
        } else {
            EXPECT_EQ(at, placed) << c.held;
        }
        EXPECT_EQ(menuOpen(item), c.opensMenu) << c.held;
        EXPECT_FALSE(item->getIsDragging());
        // After the release the item no longer follows the pointer.
        d.moveTo({-300, 50});
        world.w.frames(3);
        EXPECT_EQ(item->node()->localPosition(), at) << c.held;
    }
}

TEST(ItemDrag, TheDragStartsAfterATenthOfASecondAndTheTapEndsAfterAQuarter) {
    ItemsWorld world;
    Item* item = world.place();
    const luma::Vec3 placed = item->node()->localPosition();
    Drag d{world};
    d.press(item, {200, 0});
    // 0.08 s is still below the 0.1 s at which dragging starts.
    d.hold(0.08);
    EXPECT_FALSE(item->getIsDragging());
    EXPECT_TRUE(item->getSingleClick());
    EXPECT_EQ(item->node()->localPosition(), placed);
    // Taken before the drag starts, as the reference for both the lifted size and the size after
    // the release.
    const luma::Vec3 size = item->node()->localScale();
    // Now 0.13 s in all, past the start of the drag but short of the 0.25 s at which the tap ends.
    d.hold(0.05);
    EXPECT_TRUE(item->getIsDragging());
    // Picked up it looks lifted: a little larger until it is put down.
    EXPECT_FLOAT_EQ(item->node()->localScale().x, size.x * Item::LIFTED);
    EXPECT_FLOAT_EQ(item->node()->localScale().y, size.y * Item::LIFTED);
    EXPECT_EQ(item->node()->localPosition(), expectedLocal(item, {200, 0}));
    // 0.28 s in all, so the press no longer counts as a tap and the release below opens no menu.
    d.hold(0.15);
    EXPECT_FALSE(item->getSingleClick());
    // Following a moving finger.
    d.moveTo({-150, 40});
    world.w.frames(1);
    EXPECT_EQ(item->node()->localPosition(), expectedLocal(item, {-150, 40}));
    d.release();
    EXPECT_FALSE(menuOpen(item));
    EXPECT_EQ(item->node()->localScale(), size) << "settles at its own size";
}

TEST(ItemDrag, DraggingStopsAtEachLimit) {
    // Limits of the test item: x from -400 to 400, y from -200 (yMaxLimit) up to 100
    // (yMinLimit).
    struct Case {
        luma::Vec2 pointer;
        luma::Vec2 expected;
    };
    // Covers each limit alone, two at once at opposite corners, the limits themselves and a point
    // inside. For example (900, 900) is held at (400, 100), while (50, -50) is kept as it is.
    const Case cases[] = {
        {{1000, 0}, {400, 0}},    {{-1000, 0}, {-400, 0}},      {{0, 500}, {0, 100}},
        {{0, -500}, {0, -200}},   {{900, 900}, {400, 100}},     {{-900, -900}, {-400, -200}},
        {{400, 100}, {400, 100}}, {{-400, -200}, {-400, -200}}, {{50, -50}, {50, -50}},
    };
    for (const Case& c : cases) {
        ItemsWorld world;
        Item* item = world.place();
        Drag d{world};
        d.press(item, {0, 0});
        // Long enough to start the drag at the centre, so the move that follows is made by an item
        // already being dragged.
        d.hold(0.15);
        d.moveTo(c.pointer);
        d.hold(0.5);
        d.release();
        luma::Vec3 at = item->node()->localPosition();
        EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.pointer.x << "," << c.pointer.y;
        EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.pointer.x << "," << c.pointer.y;
        EXPECT_FLOAT_EQ(item->getPosX(), c.expected.x);
        EXPECT_FLOAT_EQ(item->getPosY(), c.expected.y);
    }
}

TEST(ItemDrag, InvertedLimitsPinTheItem) {
    // yMinLimit below yMaxLimit pins y at yMaxLimit; xMinLimit above xMaxLimit pins x at
    // xMaxLimit.
    ItemValues s;
    s.xMin = 300;
    s.xMax = -100;
    s.yMin = -50;
    s.yMax = 80;
    // Both pointers inside and far outside the swapped limits are tried. Even (200, 60), which
    // lies between the two x values and the two y values, ends at (-100, 80).
    for (luma::Vec2 pointer :
         {luma::Vec2{0, 0}, luma::Vec2{500, 500}, luma::Vec2{-500, -500}, luma::Vec2{200, 60}}) {
        ItemsWorld world({s});
        Item* item = world.place();
        Drag d{world};
        d.press(item, pointer);
        d.hold(0.4);
        d.release();
        EXPECT_EQ(item->node()->localPosition(), (luma::Vec3{-100, 80, 0})) << pointer.x << "," << pointer.y;
    }
}

TEST(ItemDrag, AHeldShopEntryNeitherMovesNorOpensAMenu) {
    ItemsWorld world;
    Item* e = world.entry();
    luma::Vec3 before = e->node()->localPosition();
    int index = e->node()->siblingIndex();
    world.w.frames(1);
    Drag d{world};
    d.press(e, {300, 200});
    d.hold(1.0);
    d.release();
    EXPECT_EQ(e->node()->localPosition(), before);
    EXPECT_EQ(e->node()->siblingIndex(), index);
    EXPECT_FALSE(menuOpen(e));
    // No item menu has been opened in this world, so there is no instance at all, not merely a
    // hidden menu.
    EXPECT_EQ(ItemMenuController::INSTANCE.get(), nullptr);
    // A short tap on it opens no menu either.
    d.press(e, {300, 200});
    d.release();
    EXPECT_FALSE(menuOpen(e));
}

TEST(ItemDrag, ASecondTapBeforeTheFirstTapTimedOutIsNotATap) {
    ItemsWorld world;
    Item* item = world.place();
    Drag d{world};
    d.press(item, {0, 0});  // at 0 s
    d.hold(0.05);
    d.release();  // at 0.05 s
    EXPECT_TRUE(menuOpen(item));
    // The menu is closed between the taps; otherwise it would still be open at the last check,
    // whatever the second tap did.
    item->voltar();
    d.hold(0.15);
    // The first press's timer still has 0.05 s to run and goes off during this second press. It
    // ends the tap although this press lasts only 0.1 s.
    d.press(item, {0, 0});  // at 0.2 s
    d.hold(0.1);            // the first press's timer runs out at 0.25 s
    d.release();            // at 0.3 s
    EXPECT_FALSE(menuOpen(item));
}

TEST(ItemDrag, PressingDrawsTheItemOnTopOfItsRoom) {
    ItemsWorld world;
    Item* a = world.place();
    // Two more items in the same room, so the first one is not already on top when it is pressed.
    world.place();
    world.place();
    luma::SceneNode* room = a->node()->parent();
    ASSERT_LT(a->node()->siblingIndex(), static_cast<int>(room->childCount()) - 1);
    Drag d{world};
    d.press(a, {0, 0});
    int last = static_cast<int>(room->childCount()) - 1;
    EXPECT_EQ(a->node()->siblingIndex(), last);
    // The item keeps its own record of its place among the siblings, and it must match the node's
    // after the press.
    EXPECT_EQ(a->getSiblingIndex(), last);
    d.release();
}

TEST(ItemDrag, BothPressSourcesReachTheItem) {
    for (bool collider : {false, true}) {
        ItemValues s;
        s.collider = collider;
        ItemsWorld world({s});
        Item* item = world.place();
        item->jogarItemCena();  // the shop is closed over the house
        // Through the engine's own hit test at the item's place, as a finger would.
        luma::Vec3 at = item->node()->position();
        world.engine().setPointer({at.x, at.y});
        luma::SceneNode* hit = world.engine().hitTest({at.x, at.y});
        ASSERT_NE(hit, nullptr) << collider;
        // The hit may be a child such as the picture, in which case the press has to travel up to
        // the item.
        EXPECT_TRUE(hit == item->node() || item->node()->isAncestorOf(hit)) << collider;
        world.engine().press(hit);
        world.w.seconds(0.05, kFrame);
        world.engine().release(hit);
        EXPECT_TRUE(menuOpen(item)) << collider;
    }
}

TEST(ItemDrag, JogarItemCenaHidesTheShop) {
    ItemsWorld world;
    world.place()->jogarItemCena();
    // A hidden shop is not found by the engine's search, so null here means that it was switched
    // off.
    EXPECT_EQ(world.engine().find("HouseSHOP"), nullptr);
    // With the shop already hidden it does nothing further.
    world.place()->jogarItemCena();
}

TEST(ItemDrag, MovingAnItemInUseEndsTheUseAndHoldingItStillDoesNot) {
    for (bool moves : {true, false}) {
        ItemsWorld world;
        Item* bed = world.place();
        Character* sleeper = world.character(true);
        sleeper->energiaAtual = 10;  // far from waking by itself
        // Started through the user and not by setting fields, so the bed counts its sleeper and
        // the link between the two is real.
        world.user()->dormir(bed);
        ASSERT_TRUE(sleeper->dormindo);
        Drag d{world};
        const luma::Vec3 at = bed->node()->position();
        // In the second pass the pointer rests exactly where the bed already is. The press still
        // lasts long enough to be a drag, but the bed's position does not change.
        const luma::Vec2 target = moves ? luma::Vec2{120, -60} : luma::Vec2{at.x, at.y};
        d.press(bed, target);
        d.hold(1.0);
        d.release();
        EXPECT_EQ(bed->node()->position() != at, moves);
        EXPECT_EQ(sleeper->dormindo, !moves) << moves;
        EXPECT_EQ(sleeper->selectedItem.get(), moves ? nullptr : bed) << moves;
        if (moves) {
            EXPECT_EQ(sleeper->node()->localPosition(), Character::HOME_POSITION);
        }
        // The bed's count of users must drop with the sleeper's own state, or the bed would still
        // seem occupied.
        EXPECT_EQ(bed->usuarios(), moves ? 0 : 1);
    }
}
