// Screens of other shapes: the viewport that fills them, the anchors that keep the
// interface at the screen's edges and grow it on a small screen, what is drawn and tapped
// on top, and the rectangles the runner's dump gives.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/DrawList.h"
#include "platform/HeadlessRunner.h"
#include "platform/Widgets.h"
#include "support/TestWorld.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

struct NoMeasure : TextMeasure {
    TextSize measure(const TextRun& run, Color) override {
        return TextSize{10.f * static_cast<float>(run.text.size()), static_cast<float>(run.px), nullptr};
    }
};

TEST(ScreenShape, TheDesignFitsWholeAndTheCanvasGoesOnToTheEdges) {
    struct Case {
        int w, h;
        float ratio;
        float width, height, ui;
    };
    // A desktop window as designed; a wide one shows more at the sides; a tablet more
    // above and below; phones (CSS px x ratio) grow the interface until a unit is 0.75 px.
    for (Case c : {Case{1280, 720, 1, 1280, 720, 1}, Case{2400, 1080, 1, 1600, 720, 1},
                   Case{1024, 768, 1, 1280, 960, 1}, Case{844 * 3, 390 * 3, 3, 1558.15f, 720, 1.3846f},
                   Case{667 * 2, 375 * 2, 2, 1280.64f, 720, 1.44f}, Case{320, 180, 1, 1280, 720, 1.6f}}) {
        const Viewport v = Viewport::fit(c.w, c.h, c.ratio);
        const ScreenShape s = v.shape();
        EXPECT_NEAR(s.width, c.width, 0.05) << c.w << "x" << c.h;
        EXPECT_NEAR(s.height, c.height, 0.05) << c.w << "x" << c.h;
        EXPECT_NEAR(s.ui, c.ui, 0.001) << c.w << "x" << c.h;
        EXPECT_EQ(v.canvasPixels(), (PixelRect{0, 0, c.w, c.h}));
        // A tap area is never below 44 CSS px, a text never below 12.
        EXPECT_NEAR(s.fingerUnits() * s.cssPerUnit, 44, 0.01);
        EXPECT_GE(v.textPixels(4) / c.ratio, 12 - 0.01);
    }
    // Margins out of reason (a page's broken style) are kept to a quarter of the side.
    const Viewport odd = Viewport::fit(800, 400, 1, Insets{-5, 1e9f, std::nanf(""), 30});
    EXPECT_EQ(odd.safe, (Insets{0, 100, 0, 30}));
}

struct Anchored {
    TestWorld w;
    SceneNode* ui = w.engine->createNode("UI");
    NoMeasure measure;

    SceneNode* add(SceneNode* parent, const std::string& name, Vec3 pos, Vec2 edge, Vec2 size = {64, 64}) {
        SceneNode* n = w.engine->createNode(name, parent);
        n->setLocalPosition(pos);
        n->addComponent<ImageWidget>()->size = size;
        auto* a = n->addComponent<ScreenAnchor>();
        a->edge = edge;
        return n;
    }
    void on(int width, int height, float ratio = 1, Insets safe = {}) {
        w.engine->setScreen(Viewport::fit(width, height, ratio, safe).shape());
        w.frames(1);
    }
};

TEST(ScreenAnchor, KeepsItsDistanceToTheEdgeAndGrowsOnAPhone) {
    Anchored s;
    SceneNode* corner = s.add(s.ui, "Corner", {596, 316, 0}, {1, 1});
    SceneNode* side = s.add(s.ui, "Side", {-590, 70, 0}, {-1, 0});
    SceneNode* middle = s.add(s.ui, "Middle", {0, -322, 0}, {0, -1});
    s.on(1280, 720);  // as designed
    EXPECT_EQ(corner->position(), (Vec3{596, 316, 0}));
    EXPECT_EQ(side->position(), (Vec3{-590, 70, 0}));
    EXPECT_EQ(corner->lossyScale(), (Vec3{1, 1, 1}));

    s.on(2400, 1080);  // 1600 x 720 units: 160 more on each side, same size
    EXPECT_NEAR(corner->position().x, 756, 1e-3);
    EXPECT_NEAR(side->position().x, -750, 1e-3);
    EXPECT_NEAR(middle->position().y, -322, 1e-3);

    s.on(844 * 3, 390 * 3, 3);  // grown by 1.3846 from each edge
    const float g = 1.3846f, half = 1558.15f / 2;
    EXPECT_NEAR(corner->position().x, half - 44 * g, 0.05);
    EXPECT_NEAR(corner->position().y, 360 - 44 * g, 0.05);
    EXPECT_NEAR(corner->lossyScale().x, g, 1e-3);
    EXPECT_NEAR(side->position().x, -half + 50 * g, 0.05);
    EXPECT_NEAR(side->position().y, 70 * g, 0.05);
    EXPECT_NEAR(middle->position().y, -360 + 38 * g, 0.05);

    // The safe area's margins (notch on the left, home indicator below) push inwards.
    s.on(844 * 3, 390 * 3, 3, Insets{47 * 3, 0, 47 * 3, 21 * 3});
    const float unit = 390.f / 720;  // CSS px per canvas unit
    EXPECT_NEAR(side->position().x, -half + 47 / unit + 50 * g, 0.1);
    EXPECT_NEAR(middle->position().y, -360 + 21 / unit + 38 * g, 0.1);
}

TEST(ScreenAnchor, GrowsNoMoreThanFitsAndInsideAGrownParentStaysItsSize) {
    Anchored s;
    s.ui->addComponent<ScreenAnchor>();  // the whole interface grows
    SceneNode* window = s.add(s.ui, "Window", {0, -20, 0}, {0, 0}, {1160, 620});
    window->getComponent<ScreenAnchor>()->fit = {1160, 640};
    SceneNode* room = s.add(s.ui, "Room", {0, 0, 0}, {0, 0}, {1280, 420});
    room->getComponent<ScreenAnchor>()->grow = false;
    s.on(844 * 3, 390 * 3, 3);
    EXPECT_NEAR(s.ui->lossyScale().x, 1.3846f, 1e-3);
    EXPECT_NEAR(window->lossyScale().x, 720.f / 640, 1e-3);  // as much as the height allows
    EXPECT_NEAR(window->position().y, -20 * 720.f / 640, 1e-3);
    EXPECT_NEAR(room->lossyScale().x, 1, 1e-4);  // the room is never grown

    // A window closed with a scale of 0 stays closed; opened with 1, it is placed again.
    window->setLocalScale(0.f);
    s.w.frames(1);
    EXPECT_EQ(window->localScale().x, 0);
    window->setLocalScale(1.f);
    s.w.frames(1);
    EXPECT_NEAR(window->lossyScale().x, 720.f / 640, 1e-3);

    // Moved by the game, it takes the move as its design place.
    room->setLocalPosition({100, 0, 0});
    s.w.frames(1);
    EXPECT_NEAR(room->position().x, 100, 1e-3);
    // Moved to another parent where it stands, it keeps its place in the design; given a
    // scale of its own after, that scale is its design's.
    SceneNode* loose = s.add(nullptr, "Loose", {300, 0, 0}, {0, 0});
    loose->getComponent<ScreenAnchor>()->grow = false;
    s.w.frames(1);
    loose->setParent(s.ui, true);
    s.w.frames(1);
    EXPECT_NEAR(loose->position().x, 300, 1e-3);
    EXPECT_NEAR(loose->lossyScale().x, 1, 1e-4);
    loose->setParent(nullptr, true);
    loose->setParent(s.ui, true);
    loose->setLocalScale(1.f);
    s.w.frames(1);
    EXPECT_NEAR(loose->lossyScale().x, 1, 1e-4);

    // A grown window lifted out of the grown interface where it stands (a picker raised to
    // the scene's root) stays the size and place it was: grown once, not twice.
    SceneNode* lifted = s.add(s.ui, "Lifted", {0, 10, 0}, {0, 0}, {600, 460});
    s.w.frames(1);
    const Vec3 at = lifted->position(), size = lifted->lossyScale();
    EXPECT_NEAR(size.x, 1.3846f, 1e-3);
    lifted->setParent(nullptr, true);
    s.w.frames(1);
    EXPECT_NEAR(lifted->lossyScale().x, size.x, 1e-4);
    EXPECT_NEAR(lifted->position().y, at.y, 1e-3);
    s.on(1280, 720);  // and back as designed on the desktop
    EXPECT_NEAR(lifted->lossyScale().x, 1, 1e-4);
    EXPECT_NEAR(lifted->position().y, 10, 1e-3);
}

TEST(ScreenAnchor, ABackgroundReachesTheEdgesWhereItMeetsTheDesignsEdges) {
    Anchored s;
    SceneNode* floor = s.add(s.ui, "Floor", {0, -150, 0}, {0, 0}, {1280, 420});
    SceneNode* wall = s.add(s.ui, "Wall", {-320, 190, 0}, {0, 0}, {640, 260});
    for (SceneNode* n : {floor, wall}) {
        n->getComponent<ScreenAnchor>()->grow = false;
        n->getComponent<ScreenAnchor>()->cover = true;
    }
    s.on(1280, 720);
    auto* f = floor->getComponent<ImageWidget>();
    EXPECT_EQ(f->reachSize(), (Vec2{1280, 420}));  // as designed: nothing added
    s.on(1024, 768);                               // 1280 x 960 units: 120 more below and above
    EXPECT_NEAR(f->reachBottom, 120, 1e-3);
    EXPECT_NEAR(f->reachTop, 0, 1e-3);  // its top edge is inside the design
    auto* wl = wall->getComponent<ImageWidget>();
    EXPECT_NEAR(wl->reachTop, 120, 1e-3);  // within a bar's height of the top: it follows it
    EXPECT_NEAR(wl->reachRight, 0, 1e-3);
    s.on(2400, 1080);
    EXPECT_NEAR(f->reachLeft, 160, 1e-3);
    EXPECT_NEAR(f->reachRight, 160, 1e-3);
    EXPECT_NEAR(wl->reachLeft, 160, 1e-3);
    EXPECT_NEAR(wl->reachRight, 0, 1e-3);
    // Drawn and tapped over the whole stretch.
    Vec2 centre, size;
    floor->addComponent<Button>();
    ASSERT_TRUE(s.w.engine->tapArea(*floor, centre, size));
    EXPECT_NEAR(size.x, 1600, 1e-3);
    EXPECT_EQ(s.w.engine->hitTest({-790, -300}), floor);
}

TEST(ScreenAnchor, AWindowAboveIsDrawnAndTappedBeforeWhatComesLater) {
    Anchored s;
    SceneNode* window = s.add(s.ui, "Window", {0, 0, 0}, {0, 0}, {600, 400});
    window->getComponent<ImageWidget>()->raycast = true;
    window->getComponent<ScreenAnchor>()->above = true;
    SceneNode* later = s.w.engine->createNode("Later");  // a later root, normally on top
    SceneNode* button = s.w.engine->createNode("Button", later);
    button->addComponent<ImageWidget>()->size = {80, 80};
    button->addComponent<Button>();
    s.on(1280, 720);
    EXPECT_TRUE(window->onTop());
    EXPECT_EQ(s.w.engine->hitTest({0, 0}), window);
    DrawList list;
    list.recordDrawn(true);
    list.build(*s.w.engine, Viewport::fit(1280, 720), s.measure);
    ASSERT_EQ(list.drawn().size(), 2u);
    EXPECT_EQ(list.drawn()[1].node, window);
    window->setActive(false);
    EXPECT_EQ(s.w.engine->hitTest({0, 0}), button);
}

TEST(ScreenAnchor, KeepsClearOfTheNodesBesideItInItsRowAndGrowsLessWhereTheRoomIsShort) {
    Anchored s;
    s.add(s.ui, "Menu", {-240, 318, 0}, {-1, 1});
    s.add(s.ui, "Sound", {596, 316, 0}, {1, 1});
    s.add(s.ui, "Below", {-100, 0, 0}, {-1, 0});  // not in its row
    SceneNode* title = s.add(s.ui, "Title", {0, 334, 0}, {0, 1}, {400, 30});
    auto* a = title->getComponent<ScreenAnchor>();
    a->fit = {400, 30};
    a->clear = {"Menu", "Sound", "Below", "Missing"};
    s.on(1280, 720);  // as designed: room enough, in the middle
    EXPECT_EQ(title->position(), (Vec3{0, 334, 0}));
    EXPECT_EQ(title->lossyScale().x, 1);

    // 667 x 375: the buttons grow by 1.44 from their edges and leave less than the
    // title's grown width between them: it takes all of that room, and no more.
    s.on(667 * 2, 375 * 2, 2);
    const float half = 1280.64f / 2, g = 1.44f;
    const float menuRight = -half + (640 - 240) * g + 32 * g, soundLeft = half - 44 * g - 32 * g;
    EXPECT_NEAR(title->lossyScale().x, (soundLeft - menuRight) / 400, 1e-3);
    EXPECT_NEAR(title->position().x, (menuRight + soundLeft) / 2, 0.05);
}

// Every character is as wide as half its size: a caption drawn smaller is narrower.
struct HalfEm : TextMeasure {
    TextSize measure(const TextRun& run, Color) override {
        float chars = 0;
        for (char c : run.text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return TextSize{chars * run.px / 2.f, static_cast<float>(run.px), nullptr};
    }
};

TEST(TextLabel, ACaptionTooLongEvenAtTheLeastSizeIsCutAndOneAtTheEdgeIsDrawnInside) {
    Anchored s;
    auto label = [&](const std::string& name, Vec3 at, const std::string& text, Vec2 size) {
        SceneNode* n = s.w.engine->createNode(name, s.ui);
        n->setLocalPosition(at);
        auto* t = n->addComponent<TextLabel>();
        t->text = text;
        t->fontSize = 20;
        t->size = size;
        return t;
    };
    label("Short", {0, 100, 0}, "Casa da Ana", {200, 0})->fit = true;  // fits: as it is
    label("Smaller", {0, 0, 0}, std::string(30, 'a'), {200, 0})->fit = true;
    label("Cut", {0, -100, 0}, std::string(60, 'b'), {200, 0})->fit = true;
    label("Edge", {630, -200, 0}, "+ $ 500,00", {0, 0})->inside = true;
    const Viewport v = Viewport::fit(1280, 720);
    HalfEm measure;
    DrawList list;
    list.build(*s.w.engine, v, measure);
    std::map<std::string, const DrawItem*> drawn;
    for (const DrawItem& d : list.items())
        if (d.kind == DrawKind::Text) drawn[d.text.substr(0, 4)] = &d;
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn["Casa"]->px, 20);
    EXPECT_EQ(drawn["aaaa"]->px, 13);  // 30 characters of 200 px: as large as fits
    const DrawItem& cut = *drawn["bbbb"];
    EXPECT_EQ(cut.px, v.leastTextPixels());
    EXPECT_EQ(cut.text, std::string(32, 'b') + "\xE2\x80\xA6");  // 33 of 6 px: 198 px
    EXPECT_LE(cut.dst.w, 200);
    const DrawItem& edge = *drawn["+ $ "];
    EXPECT_EQ(edge.dst.x + edge.dst.w, 1280);  // moved in from the right edge, no further
    // The dump says the same.
    Json j = dumpNode(*s.w.engine, *s.w.engine->find("Edge"), DumpScreen{v, &measure});
    EXPECT_NEAR(j["screen"][0].get<float>() + j["screen"][2].get<float>(), 1280, 0.01);
    j = dumpNode(*s.w.engine, *s.w.engine->find("Cut"), DumpScreen{v, &measure});
    EXPECT_NEAR(j["screen"][2].get<float>(), cut.dst.w, 0.01);
}

TEST(ScreenAnchor, ATapAreaIsAFingerWideAndTheDumpSaysWhere) {
    Anchored s;
    SceneNode* small = s.w.engine->createNode("Small", s.ui);
    small->setLocalPosition({100, 0, 0});
    small->addComponent<ImageWidget>()->size = {20, 20};
    small->addComponent<Button>();
    auto* label = small->addComponent<TextLabel>();
    label->text = "x";
    label->fontSize = 10;
    s.on(844 * 3, 390 * 3, 3);
    const float least = s.w.engine->screen().fingerUnits();
    EXPECT_EQ(s.w.engine->hitTest({100 + least / 2 - 1, 0}), small);
    EXPECT_EQ(s.w.engine->hitTest({100 + least / 2 + 1, 0}), nullptr);

    const Viewport v = Viewport::fit(844 * 3, 390 * 3, 3);
    Json j = dumpNode(*s.w.engine, *small, DumpScreen{v, &s.measure});
    ASSERT_TRUE(j.contains("screen"));
    // Its tap area in CSS px from the top left: 44 x 44 around its centre.
    const float cx = (v.offsetX + (100 + 640) * v.scale) / 3, cy = (v.offsetY + 360 * v.scale) / 3;
    EXPECT_NEAR(j["screen"][0].get<float>(), cx - 22, 0.02);
    EXPECT_NEAR(j["screen"][1].get<float>(), cy - 22, 0.02);
    EXPECT_NEAR(j["screen"][2].get<float>(), 44, 0.02);
    EXPECT_NEAR(j["screen"][3].get<float>(), 44, 0.02);
    EXPECT_NEAR(j["textPx"].get<float>(), 12, 0.01);
    // Hidden, it has no place on the screen.
    small->setActive(false);
    EXPECT_FALSE(dumpNode(*s.w.engine, *small, DumpScreen{v, &s.measure}).contains("screen"));
    // The runner's own dump, headless: the design's 1280 x 720 window.
    small->setActive(true);
    HeadlessRunner runner(*s.w.engine, 0.02);
    std::ostringstream out;
    runner.execute("dump Small", out);
    EXPECT_TRUE(Json::parse(out.str()).contains("screen"));
    // And what a tap at a screen point reaches: there, and nothing far off it.
    std::ostringstream hit, miss;
    runner.execute("hit 740 360", hit);
    runner.execute("hit 900 100", miss);
    EXPECT_EQ(hit.str(), "UI/Small\n");
    EXPECT_EQ(miss.str(), "none\n");
}

}  // namespace
