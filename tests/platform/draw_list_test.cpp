// The draw list every front end draws from, and the pointer and typing rules they share.
#include <gtest/gtest.h>

#include <functional>

#include "platform/DrawList.h"
#include "platform/PointerInput.h"
#include "platform/Widgets.h"
#include "support/TestWorld.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

// Every character is 10 x 20 pixels at any size: enough to place text by.
struct FixedMeasure : TextMeasure {
    int calls = 0;
    TextSize measure(const TextRun& run, Color) override {
        ++calls;
        return TextSize{10.f * static_cast<float>(run.text.size()), 20.f, nullptr};
    }
};

struct Scene {
    TestWorld w;
    FixedMeasure measure;
    DrawList list;
    SceneNode* root = w.engine->createNode("Root");

    ImageWidget* image(const std::string& name, Vec2 at, Vec2 size, const std::string& sprite = "") {
        SceneNode* n = w.engine->createNode(name, root);
        n->setLocalPosition({at.x, at.y, 0});
        auto* img = n->addComponent<ImageWidget>();
        img->size = size;
        img->sprite = sprite;
        return img;
    }
    TextLabel* label(const std::string& name, Vec2 at, const std::string& text) {
        SceneNode* n = w.engine->createNode(name, root);
        n->setLocalPosition({at.x, at.y, 0});
        auto* t = n->addComponent<TextLabel>();
        t->text = text;
        t->fontSize = 20;
        return t;
    }
    const std::vector<PixelRect>& build(int width = 1280, int height = 720) {
        list.build(*w.engine, Viewport::fit(width, height), measure);
        return list.damage();
    }
};

bool covers(const std::vector<PixelRect>& parts, const PixelRect& r) {
    for (const PixelRect& p : parts)
        if (intersect(p, r) == r) return true;
    return false;
}

long long areaOf(const std::vector<PixelRect>& parts) {
    long long a = 0;
    for (const PixelRect& p : parts) a += static_cast<long long>(p.w) * p.h;
    return a;
}

TEST(DrawList, WalksTheTreeInOrderOverTheWholeOutput) {
    Scene s;
    s.image("Back", {0, 0}, {200, 100}, "Texture/Floor");
    ImageWidget* hidden = s.image("Hidden", {0, 0}, {10, 10});
    hidden->node()->setActive(false);
    ImageWidget* flat = s.image("Flat", {0, 0}, {10, 10});
    flat->node()->setLocalScale({1, 0, 1});
    ImageWidget* mirrored = s.image("Mirrored", {100, 50}, {40, 20}, "Texture/Bed");
    mirrored->fill = 0.5f;
    mirrored->node()->setLocalScale({-1, 1, 1});
    s.label("Caption", {0, -100}, "abc");
    s.build(1280, 1080);  // a tall output: the design in the middle, more canvas above and below

    const auto& items = s.list.items();
    ASSERT_EQ(items.size(), 4u);
    // The canvas background over the whole output (no bars), then the nodes in tree order.
    EXPECT_EQ(items[0].color, DrawList::kCanvasBackground);
    EXPECT_EQ(items[0].dst, (FloatRect{0, 0, 1280, 1080}));
    EXPECT_EQ(items[0].clip, (PixelRect{0, 0, 1280, 1080}));
    EXPECT_EQ(items[1].kind, DrawKind::Picture);
    EXPECT_EQ(items[1].asset, "Texture/Floor");
    EXPECT_EQ(items[1].dst, (FloatRect{540, 490, 200, 100}));
    EXPECT_EQ(items[1].rasterW, 200);
    // Mirrored and half filled: the kept half sits on the right of the 40 px box.
    const DrawItem& m = items[2];
    EXPECT_TRUE(m.flipX);
    EXPECT_EQ(m.dst, (FloatRect{740, 480, 20, 20}));
    EXPECT_EQ(m.rasterW, 40);
    EXPECT_FLOAT_EQ(m.fill, 0.5f);
    EXPECT_EQ(items[3].kind, DrawKind::Text);
    EXPECT_EQ(items[3].text, "abc");
}

TEST(DrawList, TextIsPlacedByItsMeasuredSizeAndAlignment) {
    Scene s;
    TextLabel* centred = s.label("C", {0, 0}, "abcd");
    TextLabel* left = s.label("L", {0, 100}, "ab");
    left->size = {200, 40};
    left->align = "left";
    TextLabel* right = s.label("R", {0, -100}, "ab");
    right->size = {200, 40};
    right->align = "right";
    right->bold = true;
    s.build();
    const auto& items = s.list.items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].text, "abcd");
    EXPECT_EQ(items[1].dst, (FloatRect{620, 350, 40, 20}));
    EXPECT_EQ(items[1].wrap, 0);
    EXPECT_EQ(items[2].dst, (FloatRect{540, 250, 20, 20}));
    EXPECT_EQ(items[2].wrap, 200);
    EXPECT_EQ(items[2].align, TextAlign::Left);
    EXPECT_EQ(items[3].dst, (FloatRect{720, 450, 20, 20}));
    EXPECT_TRUE(items[3].bold);
    EXPECT_EQ(items[1].px, 20);
    centred->text.clear();  // empty text draws nothing and is not measured
    int before = s.measure.calls;
    s.build();
    EXPECT_EQ(s.list.items().size(), 3u);
    EXPECT_EQ(s.measure.calls, before + 2);
}

TEST(DrawList, DamageIsOnlyWhatChanged) {
    Scene s;
    s.image("Floor", {0, 0}, {1280, 720}, "Texture/Floor");
    ImageWidget* sofa = s.image("Sofa", {-300, 0}, {100, 100}, "Texture/Sofa");
    TextLabel* clock = s.label("Clock", {400, 300}, "0:10");
    s.image("Lamp", {300, -200}, {50, 50}, "Texture/Lamp");

    // The first frame is drawn whole; a frame like the one before needs nothing.
    EXPECT_EQ(s.build(), (std::vector<PixelRect>{{0, 0, 1280, 720}}));
    EXPECT_TRUE(s.build().empty());

    // A label's new text: the label alone (its old and new text overlap, so one part).
    clock->text = "0:09";
    auto damage = s.build();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (PixelRect{1020, 50, 40, 20}));

    // A dragged item: where it was and where it is now, nothing else.
    sofa->node()->setLocalPosition({-100, 0, 0});
    damage = s.build();
    EXPECT_TRUE(covers(damage, PixelRect{290, 310, 100, 100}));
    EXPECT_TRUE(covers(damage, PixelRect{490, 310, 100, 100}));
    EXPECT_EQ(areaOf(damage), 2 * 100 * 100);

    // An item that goes: its place only, though every later item moved up the list.
    sofa->node()->setActive(false);
    damage = s.build();
    EXPECT_EQ(damage, (std::vector<PixelRect>{{490, 310, 100, 100}}));

    // A new output size is a new frame.
    EXPECT_EQ(s.build(1920, 1080), (std::vector<PixelRect>{{0, 0, 1920, 1080}}));
    // And so is one the front end has lost.
    s.list.forget();
    EXPECT_EQ(s.build(1920, 1080), (std::vector<PixelRect>{{0, 0, 1920, 1080}}));
}

TEST(DrawList, DamagePartsNeverOverlapAndStayFew) {
    Scene s;
    s.build();
    struct Case {
        std::vector<PixelRect> added;
        std::vector<PixelRect> expected;
    };
    const Case cases[] = {
        {{{0, 0, 10, 10}, {100, 100, 10, 10}}, {{0, 0, 10, 10}, {100, 100, 10, 10}}},
        // Overlapping parts become one, and that one takes in what it reaches next.
        {{{0, 0, 10, 10}, {20, 0, 10, 10}, {5, 5, 20, 2}}, {{0, 0, 30, 10}}},
        // Off the output: cut to it, or nothing.
        {{{-50, -50, 60, 60}, {2000, 0, 10, 10}}, {{0, 0, 10, 10}}},
    };
    for (const Case& c : cases) {
        s.build();
        for (const PixelRect& r : c.added) s.list.invalidate(r);
        EXPECT_EQ(s.list.damage(), c.expected);
    }
    // Many small changes: a few parts that still hold every one of them.
    s.build();
    std::vector<PixelRect> added;
    for (int i = 0; i < 40; ++i) added.push_back(PixelRect{(i * 97) % 1200, (i * 61) % 700, 8, 8});
    for (const PixelRect& r : added) s.list.invalidate(r);
    const auto& parts = s.list.damage();
    EXPECT_LE(parts.size(), 8u);
    for (const PixelRect& r : added) EXPECT_TRUE(covers(parts, r));
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_TRUE(intersect(parts[i], parts[j]).empty());
}

// A front end's side of typing: which field the keyboard is open for.
struct FakeHost : PointerHost {
    bool active = false;
    int starts = 0;
    Vec2 field;
    Vec2 toCanvas(Vec2 p) const override { return Vec2{p.x - 640, 360 - p.y}; }
    void startTextInput(Vec2 centre, Vec2) override {
        active = true;
        ++starts;
        field = centre;
    }
    void stopTextInput() override { active = false; }
    bool textInputActive() const override { return active; }
};

TEST(PointerInput, OnePointerFocusAndTyping) {
    Scene s;
    FakeHost host;
    PointerInput in(*s.w.engine, host);
    SceneNode* nameNode = s.w.engine->createNode("Name", s.root);
    nameNode->setLocalPosition({0, 100, 0});
    auto* name = nameNode->addComponent<TextInput>();
    name->text = "Ana";
    auto* block = s.image("Block", {0, -200}, {100, 100});
    block->raycast = true;

    // The first finger presses the field; a second finger changes nothing.
    in.fingerDown(1, {640, 260});
    EXPECT_EQ(in.focused(), nameNode);
    EXPECT_TRUE(name->focused);
    EXPECT_EQ(host.field, (Vec2{0, 100}));
    in.fingerDown(2, {640, 560});
    in.fingerUp(2, {640, 560});
    EXPECT_EQ(in.focused(), nameNode);
    in.fingerUp(1, {640, 260});

    // Typed text, a composition that backspace edits, then whole characters deleted.
    in.type("é");
    EXPECT_EQ(name->text, "Anaé");
    in.compose("ka");
    EXPECT_EQ(in.editing().composition, "ka");
    EXPECT_TRUE(in.key(EditKey::Backspace));
    EXPECT_EQ(name->text, "Anaé");
    in.type("か");
    EXPECT_EQ(in.editing().composition, "");
    EXPECT_EQ(name->text, "Anaéか");
    in.key(EditKey::Backspace);
    in.key(EditKey::Backspace);
    EXPECT_EQ(name->text, "Ana");
    // A field with a limit keeps the first characters typed (whole ones), a paste too.
    name->maxChars = 6;
    in.type("bcdef");
    EXPECT_EQ(name->text, "Anabcd");
    in.type("x");
    EXPECT_EQ(name->text, "Anabcd");
    in.key(EditKey::Backspace);
    in.type("\xC3\xA9\xC3\xA9");
    EXPECT_EQ(name->text, "Anabc\xC3\xA9");
    name->maxChars = 0;
    name->text = "Ana";

    // A press elsewhere takes the focus and closes the keyboard; keys are not taken then.
    in.mouseButton(true, {640, 560});
    in.mouseButton(false, {640, 560});
    EXPECT_EQ(in.focused(), nullptr);
    EXPECT_FALSE(name->focused);
    EXPECT_FALSE(host.active);
    EXPECT_FALSE(in.key(EditKey::Backspace));

    // A focused field that is hidden stops taking text at the next frame.
    in.mouseButton(true, {640, 260});
    EXPECT_TRUE(host.active);
    nameNode->setActive(false);
    in.beginFrame();
    EXPECT_EQ(in.focused(), nullptr);
    EXPECT_FALSE(host.active);
}

TEST(PointerInput, EnterPressesTheFieldsButtonAndEscapeClosesTheTopWindow) {
    Scene s;
    FakeHost host;
    PointerInput in(*s.w.engine, host);
    // A window with a name field, its confirm button (which hides a marker) and a close button.
    SceneNode* marker = s.w.engine->createNode("Confirmed", s.root);
    SceneNode* window = s.w.engine->createNode("Window", s.root);
    SceneNode* fieldNode = s.w.engine->createNode("Name", window);
    fieldNode->setLocalPosition({0, 100, 0});
    auto* field = fieldNode->addComponent<TextInput>();
    SceneNode* ok = s.w.engine->createNode("Ok", window);
    ok->addComponent<Button>()->onClick.add(marker, "SceneNode.setActive", {CallArg{false, nullptr, false}});
    field->submit = ok;
    SceneNode* close = s.w.engine->createNode("Close", window);
    auto* closeButton = close->addComponent<Button>();
    closeButton->cancel = true;
    closeButton->onClick.add(window, "SceneNode.setActive", {CallArg{false, nullptr, false}});

    // Enter without a focused field does nothing; with one it presses the field's button
    // and leaves the field.
    EXPECT_FALSE(in.key(EditKey::Enter));
    EXPECT_TRUE(marker->activeSelf());
    in.mouseButton(true, {640, 260});
    in.mouseButton(false, {640, 260});
    ASSERT_EQ(in.focused(), fieldNode);
    in.compose("ka");  // while the IME composes, Enter is the IME's
    EXPECT_TRUE(in.key(EditKey::Enter));
    EXPECT_TRUE(marker->activeSelf());
    in.type("ka");
    EXPECT_TRUE(in.key(EditKey::Enter));
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(in.focused(), nullptr);
    EXPECT_FALSE(host.active);

    // Escape, field focused or not, closes the window; with nothing left to close it is
    // the game's own Back (its menu).
    in.mouseButton(true, {640, 260});
    in.mouseButton(false, {640, 260});
    EXPECT_TRUE(in.key(EditKey::Escape));
    EXPECT_FALSE(window->activeSelf());
    EXPECT_EQ(in.focused(), nullptr);
    EXPECT_FALSE(s.w.engine->backPressed());
    EXPECT_TRUE(in.key(EditKey::Escape));
    EXPECT_TRUE(s.w.engine->backPressed());
}

TEST(PointerInput, AFieldThatAsksForItTakesTheFocusWhenItsWindowOpens) {
    Scene s;
    FakeHost host;
    PointerInput in(*s.w.engine, host);
    SceneNode* window = s.w.engine->createNode("Window", s.root);
    window->setActive(false);
    SceneNode* fieldNode = s.w.engine->createNode("Name", window);
    fieldNode->setLocalPosition({0, 100, 0});
    auto* field = fieldNode->addComponent<TextInput>();
    field->autofocus = true;
    SceneNode* plainNode = s.w.engine->createNode("Plain", s.root);
    plainNode->addComponent<TextInput>();
    in.beginFrame();
    EXPECT_EQ(in.focused(), nullptr);

    // Shown: focused at the next frame, the keyboard open at it, typing goes there.
    window->setActive(true);
    in.beginFrame();
    EXPECT_EQ(in.focused(), fieldNode);
    EXPECT_TRUE(field->focused);
    EXPECT_TRUE(host.active);
    EXPECT_EQ(host.field, (Vec2{0, 100}));
    in.type("Lia");
    EXPECT_EQ(field->text, "Lia");
    // Left, it asks again only when shown again.
    in.mouseButton(true, {20, 20});
    in.mouseButton(false, {20, 20});
    in.beginFrame();
    EXPECT_EQ(in.focused(), nullptr);
    window->setActive(false);
    in.beginFrame();
    window->setActive(true);
    in.beginFrame();
    EXPECT_EQ(in.focused(), fieldNode);
}

TEST(PointerInput, SelectAllLetsTheNextTypingOrBackspaceReplaceTheWholeText) {
    struct Case {
        const char* name;
        std::function<void(PointerInput&)> then;
        const char* text;
    };
    const std::vector<Case> cases{
        {"typing replaces it", [](PointerInput& in) { in.type("Bia"); }, "Bia"},
        {"backspace clears it", [](PointerInput& in) { in.key(EditKey::Backspace); }, ""},
        {"leaving the field keeps it",
         [](PointerInput& in) {
             in.mouseButton(true, {20, 20});
             in.mouseButton(false, {20, 20});
             in.mouseButton(true, {640, 260});
             in.mouseButton(false, {640, 260});
             in.type("!");
         },
         "Ana Lu!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        FakeHost host;
        PointerInput in(*s.w.engine, host);
        SceneNode* nameNode = s.w.engine->createNode("Name", s.root);
        nameNode->setLocalPosition({0, 100, 0});
        auto* name = nameNode->addComponent<TextInput>();
        name->text = "Ana Lu";
        EXPECT_FALSE(in.key(EditKey::SelectAll));  // no field: not taken
        in.mouseButton(true, {640, 260});
        in.mouseButton(false, {640, 260});
        EXPECT_TRUE(in.key(EditKey::SelectAll));
        EXPECT_TRUE(name->allSelected);
        c.then(in);
        EXPECT_EQ(name->text, c.text);
        EXPECT_FALSE(name->allSelected);
    }
}

TEST(DrawList, AFocusedFieldShowsItsCaretAndASelectedTextOnABand) {
    Scene s;
    SceneNode* n = s.w.engine->createNode("Name", s.root);
    auto* field = n->addComponent<TextInput>();
    field->text = "Ana";
    field->size = {400, 60};
    auto rects = [&] {
        s.list.build(*s.w.engine, Viewport::fit(1280, 720), s.measure, TextEditing{{}, s.w.engine->time()});
        std::vector<DrawItem> out;
        for (const DrawItem& d : s.list.items())
            if (d.kind == DrawKind::Rect) out.push_back(d);
        return out;
    };
    const size_t base = rects().size();  // the field's own box; no caret while not typed into
    field->focused = true;
    auto caret = rects();
    ASSERT_EQ(caret.size(), base + 1);
    EXPECT_LE(caret.back().dst.w, 3);  // a thin bar
    field->allSelected = true;
    auto selected = rects();
    ASSERT_EQ(selected.size(), base + 2);
    const DrawItem& band = selected[selected.size() - 2];
    EXPECT_FLOAT_EQ(band.dst.w, 30);  // behind the three letters
    EXPECT_LT(band.color.a, 1);
}

TEST(DrawList, AHeldButtonSinksAndDarkensUntilThePointerLeavesIt) {
    Scene s;
    ImageWidget* face = s.image("Button", {0, 0}, {100, 40});
    face->color = Color{1, 0.5f, 0.25f, 1};
    SceneNode* button = face->node();
    button->addComponent<Button>()->onClick.add(button, "SceneNode.setActive",
                                                {CallArg{true, nullptr, false}});
    SceneNode* icon = s.w.engine->createNode("Icon", button);
    icon->addComponent<ImageWidget>()->size = {20, 20};
    // The button's block is 100 pixels wide, the icon's 20.
    auto itemsOf = [&](const SceneNode* n) {
        std::vector<DrawItem> out;
        for (const DrawItem& d : s.list.items())
            if (d.dst.w == (n == icon ? 20 : 100)) out.push_back(d);
        return out;
    };
    s.build();
    const DrawItem up = itemsOf(button).at(0), iconUp = itemsOf(icon).at(0);

    s.w.engine->setPointer({10, 5});
    s.w.engine->press(s.w.engine->hitTest({10, 5}));
    EXPECT_FALSE(s.build().empty());
    const DrawItem down = itemsOf(button).at(0), iconDown = itemsOf(icon).at(0);
    EXPECT_EQ(down.dst.y, up.dst.y + 3);
    EXPECT_EQ(iconDown.dst.y, iconUp.dst.y + 3);  // what is on the button goes down with it
    EXPECT_LT(down.color.r, up.color.r);
    EXPECT_LT(down.color.g, up.color.g);
    EXPECT_EQ(down.color.a, up.color.a);

    s.w.engine->setPointer({300, 200});  // dragged off: a release here would not click
    s.build();
    EXPECT_TRUE(itemsOf(button).at(0).sameAs(up));
    s.w.engine->release(nullptr);
    EXPECT_TRUE(s.build().empty());
}

}  // namespace

namespace {

struct Wanted : DrawList::PictureWanted {
    std::vector<std::string> seen;
    void want(const std::string& asset, int w, int h) override {
        seen.push_back(asset + " " + std::to_string(w) + "x" + std::to_string(h));
    }
};

TEST(DrawList, AheadWantsThePicturesOfHiddenScreensOneStepAway) {
    Scene s;
    s.image("Shown", {0, 0}, {10, 10}, "Texture/Shown");
    ImageWidget* room = s.image("Room2", {0, 0}, {1280, 720}, "Texture/Room2");
    room->node()->setActive(false);
    // What shows with the hidden room (at its scale), but not a tab hidden inside it.
    SceneNode* sofa = s.w.engine->createNode("Sofa", room->node());
    sofa->setLocalScale(0.5f);
    sofa->addComponent<ImageWidget>()->sprite = "Texture/Sofa";
    SceneNode* tab = s.w.engine->createNode("Tab", room->node());
    tab->addComponent<ImageWidget>()->sprite = "Texture/Tab";
    tab->setActive(false);
    // A hidden root is a stored template, not a screen.
    SceneNode* stored = s.w.engine->createNode("Stored");
    stored->addComponent<ImageWidget>()->sprite = "Texture/Stored";
    stored->setActive(false);

    // A closed panel under the shown room: after the other room, beside the shown one.
    SceneNode* shown = s.w.engine->find("Shown");
    SceneNode* panel = s.w.engine->createNode("Panel", shown);
    panel->addComponent<ImageWidget>()->sprite = "Texture/Panel";
    panel->setActive(false);
    room->node()->setSiblingIndex(2);

    Wanted wanted;
    DrawList::ahead(*s.w.engine, Viewport::fit(640, 360), wanted);
    EXPECT_EQ(wanted.seen, (std::vector<std::string>{"Texture/Room2 640x360", "Texture/Sofa 25x25",
                                                     "Texture/Panel 50x50"}));
}

}  // namespace
