// The window front end: what it draws, how input reaches the scene, sound, screenshots.
// Runs under Xvfb (xvfb-run -a) or, without any display, on SDL's offscreen driver.
#include "platform/sdl/Window.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/Widgets.h"
#include "platform/sdl/Input.h"
#include "platform/sdl/Mixer.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/WindowServices.h"
#include "support/TestWorld.h"
#include "support/Wav.h"
#include "support/WindowDriver.h"

using namespace luma;
using luma::test::TestWorld;
namespace fs = std::filesystem;

namespace {

using support::Rgb;
using support::Shot;

bool near(Rgb c, Rgb want, int tol = 12) {
    return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol;
}

std::string str(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kCanvas{242, 238, 230};

// An engine over a small fixture scene with the real window around it.
struct WindowWorld {
    TestWorld w;
    Window win{*w.engine};
    fs::path data = w.dir.parent_path() / "data";
    support::WindowDriver drive{win, *w.engine, data};
    bool textures = false;    // SDL's own drawing instead of the CPU compositor
    double pictureWait = -1;  // every frame complete, as the tests read its pixels
    std::string audioDriver = "dummy";

    WindowWorld() {
        // A white square picture; the image's colour tints it.
        w.writeFile("Texture/White.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                         R"(<rect width="10" height="10" fill="#ffffff"/></svg>)");
    }

    void open(int width = 1280, int height = 720) {
        WindowOptions o = support::testWindow(data, "pt-BR");
        o.width = width;
        o.height = height;
        o.audioDriver = audioDriver;
        o.textureDrawing = textures;
        o.pictureWait = pictureWait;
        ASSERT_TRUE(win.open(o)) << win.error();
    }

    Shot shot(const std::string& name = "shot.png") { return drive.screenshot(name); }

    void click(int x, int y) {
        drive.mouse(SDL_MOUSEBUTTONDOWN, x, y);
        drive.mouse(SDL_MOUSEBUTTONUP, x, y);
        win.frame(1.0 / 60);
    }
};

const char* kDrawScene = R"({"name": "Root", "children": [
  {"name": "Red", "pos": [-400, 200], "components": [
    {"class": "ImageWidget", "color": "#FF0000FF", "size": [200, 100]}]},
  {"name": "Tinted", "pos": [0, 200], "components": [
    {"class": "ImageWidget", "sprite": "Texture/White", "color": "#0000FFFF", "size": [100, 100]}]},
  {"name": "Bar", "pos": [0, -100], "components": [
    {"class": "ImageWidget", "color": "#00FF00FF", "fill": 0.25, "size": [400, 40]}]},
  {"name": "Under", "pos": [400, 0], "components": [
    {"class": "ImageWidget", "color": "#FF0000FF", "size": [100, 100]}]},
  {"name": "Over", "pos": [400, 0], "components": [
    {"class": "ImageWidget", "color": "#0000FFFF", "size": [60, 60]}]},
  {"name": "Glass", "pos": [-400, 0], "components": [
    {"class": "ImageWidget", "color": [1, 0, 0, 0.5], "size": [100, 100]}]},
  {"name": "GlassPicture", "pos": [-200, 0], "components": [
    {"class": "ImageWidget", "sprite": "Texture/White", "color": [1, 0, 0, 0.5], "size": [60, 60]}]},
  {"name": "Hidden", "active": false, "pos": [-400, -200], "components": [
    {"class": "ImageWidget", "color": "#FF00FFFF", "size": [100, 100]}]},
  {"name": "Flat", "scale": [0, 1, 1], "pos": [400, -200], "components": [
    {"class": "ImageWidget", "color": "#FF00FFFF", "size": [100, 100]}]},
  {"name": "Parent", "pos": [0, -250], "scale": 2, "children": [
    {"name": "Label", "components": [
      {"class": "TextLabel", "text": "Ação!", "fontSize": 24, "color": "#000000FF"}]}]}
]})";

}  // namespace

TEST(WindowDraw, ScreenshotShowsTintFillOrderAndText) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(kDrawScene), nullptr);
    ww.open();
    Shot s = ww.shot();
    ASSERT_EQ(s.w, 1280);
    ASSERT_EQ(s.h, 720);

    // A plain rectangle of its colour, exactly where the canvas puts it (200 x 100 at -400, 200).
    EXPECT_TRUE(near(s.canvas(-400, 200), kRed)) << str(s.canvas(-400, 200));
    EXPECT_TRUE(near(s.canvas(-495, 245), kRed));
    EXPECT_TRUE(near(s.canvas(-505, 200), kCanvas)) << str(s.canvas(-505, 200));
    EXPECT_TRUE(near(s.canvas(-400, 255), kCanvas));
    // The white picture tinted blue.
    EXPECT_TRUE(near(s.canvas(0, 200), kBlue)) << str(s.canvas(0, 200));
    // The bar is cut at a quarter of its width, from the left.
    EXPECT_TRUE(near(s.canvas(-190, -100), kGreen)) << str(s.canvas(-190, -100));
    EXPECT_TRUE(near(s.canvas(-110, -100), kGreen));
    EXPECT_TRUE(near(s.canvas(-90, -100), kCanvas)) << str(s.canvas(-90, -100));
    EXPECT_TRUE(near(s.canvas(150, -100), kCanvas));
    // The later sibling covers the earlier one.
    EXPECT_TRUE(near(s.canvas(400, 0), kBlue)) << str(s.canvas(400, 0));
    EXPECT_TRUE(near(s.canvas(400, 45), kRed));
    // Half-transparent red over the canvas colour.
    EXPECT_TRUE(near(s.canvas(-400, 0), Rgb{(255 + 242) / 2, 238 / 2, 230 / 2}, 6)) << str(s.canvas(-400, 0));
    // An opaque picture made see-through by its colour blends too.
    EXPECT_TRUE(near(s.canvas(-200, 0), Rgb{(255 + 242) / 2, 238 / 2, 230 / 2}, 6)) << str(s.canvas(-200, 0));
    // Inactive and flattened nodes are not drawn.
    EXPECT_TRUE(near(s.canvas(-400, -200), kCanvas));
    EXPECT_TRUE(near(s.canvas(400, -200), kCanvas));

    // The label (accents and all) is dark ink around its centre, twice its size from the
    // parent's scale: about 48 px high.
    int ink = 0, top = 720, bottom = 0;
    for (int y = 360 + 250 - 50; y < 360 + 250 + 50; ++y)
        for (int x = 640 - 150; x < 640 + 150; ++x)
            if (s.at(x, y).r < 100) {
                ++ink;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(ink, 300);
    EXPECT_GT(bottom - top, 35);  // the tilde above the a and the cedilla below the c
    EXPECT_EQ(ww.w.log->errorCount(), 0);
}

TEST(WindowDraw, AFittedCaptionStaysOnOneLineInsideItsWidth) {
    // The same long caption: fitted into 200 units, wrapped into 200 units, and free.
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root", "children": [
      {"name": "Fitted", "pos": [0, 200], "components": [{"class": "TextLabel", "text": "Tomar banho de chuveiro",
        "fontSize": 28, "color": "#000000FF", "size": [200, 52], "fit": true}]},
      {"name": "Wrapped", "pos": [0, 0], "components": [{"class": "TextLabel", "text": "Tomar banho de chuveiro",
        "fontSize": 28, "color": "#000000FF", "size": [200, 52]}]},
      {"name": "Free", "pos": [0, -200], "components": [{"class": "TextLabel", "text": "Tomar banho de chuveiro",
        "fontSize": 28, "color": "#000000FF"}]}]})"),
              nullptr);
    ww.open();
    Shot s = ww.shot();
    struct Ink {
        int left = 1280, right = 0, top = 720, bottom = 0;
    };
    auto inkAround = [&](float cy) {
        Ink k;
        for (int y = static_cast<int>(360 - cy) - 80; y < static_cast<int>(360 - cy) + 80; ++y)
            for (int x = 0; x < 1280; ++x)
                if (s.at(x, y).r < 100) {
                    k.left = std::min(k.left, x);
                    k.right = std::max(k.right, x);
                    k.top = std::min(k.top, y);
                    k.bottom = std::max(k.bottom, y);
                }
        return k;
    };
    const Ink fitted = inkAround(200), wrapped = inkAround(0), free = inkAround(-200);
    EXPECT_GT(free.right - free.left, 220) << "the caption is wider than the box unfitted";
    EXPECT_GE(fitted.left, 640 - 100);
    EXPECT_LE(fitted.right, 640 + 100);
    EXPECT_GT(fitted.right - fitted.left, 170) << "made smaller, not cut";
    EXPECT_LT(fitted.bottom - fitted.top, free.bottom - free.top + 2) << "one line";
    EXPECT_GT(wrapped.bottom - wrapped.top, free.bottom - free.top + 15) << "without fit it wraps";
}

TEST(WindowDraw, CompositorAndSdlTexturesDrawTheSameFrame) {
    // Everything the compositor adds: mirrored, stretched and rounded pictures, a clipped
    // text field with its caret, faded texts, on top of the fixture scene.
    std::string scene = kDrawScene;
    scene.insert(scene.rfind("]}"), R"(,
  {"name": "Mirror", "pos": [-500, -250], "scale": [-1, 1, 1], "components": [
    {"class": "ImageWidget", "sprite": "Texture/Half", "size": [80, 40]}]},
  {"name": "MirrorCut", "pos": [-350, -250], "scale": [-1, 1, 1], "components": [
    {"class": "ImageWidget", "sprite": "Texture/Half", "size": [80, 40], "fill": 0.75}]},
  {"name": "Round", "pos": [250, 250], "components": [
    {"class": "ImageWidget", "color": "#804020C0", "corner": 12, "size": [120, 60]}]},
  {"name": "Field", "pos": [300, -300], "components": [
    {"class": "TextInput", "text": "a long typed name that does not fit", "size": [200, 50],
     "color": "#000000FF"}]},
  {"name": "Faded", "pos": [-100, 300], "components": [
    {"class": "TextLabel", "text": "meio apagado", "fontSize": 20, "color": "#20408080"}]})");
    Shot shots[2];
    for (int i = 0; i < 2; ++i) {
        WindowWorld ww;
        // Left half red, right half see-through blue: mirrored, the blue is on the left.
        ww.w.writeFile("Texture/Half.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">)"
                                           R"(<rect width="4" height="4" fill="#ff0000"/>)"
                                           R"(<rect x="4" width="4" height="4" fill="#0000ff" )"
                                           R"(fill-opacity="0.5"/></svg>)");
        ASSERT_NE(ww.w.loadScene(scene), nullptr);
        ww.textures = i == 1;
        ww.w.find("Field")->getComponent<TextInput>()->focused = true;
        ww.open();
        EXPECT_EQ(ww.win.renderer().composesOnCpu(), i == 0);
        shots[i] = ww.shot();
        EXPECT_EQ(ww.w.log->errorCount(), 0);
    }
    const Shot& cpu = shots[0];
    ASSERT_EQ(cpu.px.size(), shots[1].px.size());
    int differ = 0, worst = 0;
    for (size_t i = 0; i < cpu.px.size(); ++i) {
        Rgb a = cpu.px[i], b = shots[1].px[i];
        int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        worst = std::max(worst, d);
        differ += d > 3;
    }
    EXPECT_EQ(differ, 0) << "worst difference " << worst;

    // The mirrored picture: blue over the canvas on the left, red on the right.
    Rgb blend{(0 + 242) / 2, 238 / 2, (255 + 230) / 2};
    EXPECT_TRUE(near(cpu.canvas(-530, -250), blend, 6)) << str(cpu.canvas(-530, -250));
    EXPECT_TRUE(near(cpu.canvas(-470, -250), kRed)) << str(cpu.canvas(-470, -250));
    // Cut at three quarters, mirrored: the kept left part (red, then half the blue) sits
    // on the right, the cut quarter at the left is canvas.
    EXPECT_TRUE(near(cpu.canvas(-385, -250), kCanvas)) << str(cpu.canvas(-385, -250));
    EXPECT_TRUE(near(cpu.canvas(-360, -250), blend, 6)) << str(cpu.canvas(-360, -250));
    EXPECT_TRUE(near(cpu.canvas(-320, -250), kRed)) << str(cpu.canvas(-320, -250));
    // The field's text stops at its edge: nothing dark just outside it.
    for (int y = -320; y < -280; ++y) {
        ASSERT_TRUE(near(cpu.canvas(402, float(y)), kCanvas)) << y;
        ASSERT_TRUE(near(cpu.canvas(197, float(y)), kCanvas)) << y;
    }
}

TEST(WindowDraw, ATallWindowShowsMoreCanvasAboveAndBelowAndNoBars) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(kDrawScene), nullptr);
    ww.open(640, 640);
    Shot s = ww.shot();
    ASSERT_EQ(s.w, 640);
    ASSERT_EQ(s.h, 640);
    // Scale 0.5: the design is 640 x 360 in the middle, the canvas goes on 140 px above
    // and below it, to the window's edges.
    for (int y : {2, 50, 600, 637})
        EXPECT_TRUE(near(s.at(320, y), kCanvas)) << y << ": " << str(s.at(320, y));
    EXPECT_TRUE(near(s.at(5, 145), kCanvas)) << str(s.at(5, 145));
    // The red rectangle at (-400, 200) lands at (320 - 200, 140 + 180 - 100) = (120, 220).
    EXPECT_TRUE(near(s.at(120, 220), kRed)) << str(s.at(120, 220));
    EXPECT_TRUE(near(s.at(120 + 45, 220 + 20), kRed));
    EXPECT_TRUE(near(s.at(120 + 55, 220), kCanvas));
}

// Says so in the log when it starts.
class Chatty : public SceneComponent {
    LUMA_COMPONENT(Chatty)
public:
    void start() override { engine().log().info("chatty started"); }
};
LUMA_REGISTER(Chatty) {}

TEST(WindowDraw, StillFramesRasteriseNothingAgain) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(kDrawScene), nullptr);
    ww.open();
    ww.win.frame(1.0 / 60);
    auto first = ww.win.renderer().stats();
    EXPECT_EQ(first.sprites, 2);  // the white square at two sizes
    EXPECT_EQ(first.texts, 1);
    for (int i = 0; i < 10; ++i) ww.win.frame(1.0 / 60);
    EXPECT_EQ(ww.win.renderer().stats().sprites, 2);
    EXPECT_EQ(ww.win.renderer().stats().texts, 1);

    // A new text is rasterised once; a gentle pulse of the size reuses what is there.
    ww.w.find("Label")->getComponent<TextLabel>()->setText("Olá");
    ww.w.find("Tinted")->setLocalScale(1.05f);
    for (int i = 0; i < 3; ++i) ww.win.frame(1.0 / 60);
    EXPECT_EQ(ww.win.renderer().stats().texts, 2);
    EXPECT_EQ(ww.win.renderer().stats().sprites, 2);
    // Texts are drawn in their colour: a new colour is a new raster, made once.
    ww.w.find("Label")->getComponent<TextLabel>()->color = Color{0.8f, 0, 0, 1};
    for (int i = 0; i < 3; ++i) ww.win.frame(1.0 / 60);
    EXPECT_EQ(ww.win.renderer().stats().texts, 3);
    // Doubling the size draws the picture afresh, sharp at its new size.
    ww.w.find("Tinted")->setLocalScale(2.f);
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(ww.win.renderer().stats().sprites, 3);
}

TEST(WindowDraw, PicturesStayWhileShownAndGoAfterAWhileOffScreen) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(kDrawScene), nullptr);
    ww.open();
    ww.win.frame(1.0 / 60);
    auto sprites = [&] { return ww.win.renderer().stats().sprites; };
    ASSERT_EQ(sprites(), 2);
    // Ten minutes of a still screen: nothing on it is dropped, nothing made again.
    for (int i = 0; i < 600; ++i) ww.win.frame(1.0);
    ww.w.find("Label")->getComponent<TextLabel>()->setText("Olá");
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(sprites(), 2);
    EXPECT_EQ(ww.win.renderer().stats().texts, 2);

    // A hidden node under a shown one is a screen one step away: its picture is kept...
    SceneNode* tinted = ww.w.find("Tinted");
    tinted->setActive(false);
    for (int i = 0; i < 300; ++i) ww.win.frame(1.0);
    tinted->setActive(true);
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(sprites(), 2);
    // ...but a picture nothing shows any more goes after minutes.
    ww.w.writeFile("Texture/Black.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                        R"(<rect width="10" height="10" fill="#000000"/></svg>)");
    auto* img = tinted->getComponent<ImageWidget>();
    img->sprite = "Texture/Black";
    for (int i = 0; i < 300; ++i) ww.win.frame(1.0);
    EXPECT_EQ(sprites(), 3);
    img->sprite = "Texture/White";
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(sprites(), 4);
}

TEST(WindowDraw, AFrameDoesNotWaitForPicturesItCannotAfford) {
    WindowWorld ww;
    ww.pictureWait = 0;
    ASSERT_NE(ww.w.loadScene(kDrawScene), nullptr);
    ww.open();
    ww.win.frame(1.0 / 60);
    // The pictures come when they are made; a frame goes on meanwhile.
    int frames = 1;
    while (ww.win.renderer().stats().sprites < 2 && frames < 5000) {
        ww.win.frame(1.0 / 60);
        ++frames;
        SDL_Delay(1);
    }
    ww.win.frame(1.0 / 60);
    ASSERT_EQ(ww.win.renderer().stats().sprites, 2);
    // Only where they belong is composed again: the two pictures' places at most.
    long long again = ww.win.renderer().stats().composedPixels - 1280LL * 720;
    EXPECT_LE(again, 100 * 100 + 60 * 60);
    Shot s = ww.shot();
    EXPECT_TRUE(near(s.canvas(0, 200), kBlue)) << str(s.canvas(0, 200));
}

TEST(WindowDraw, OnlyWhatChangesIsComposedAndShown) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(kDrawScene), nullptr);
    ww.open();
    ww.win.frame(1.0 / 60);
    const long long whole = 1280LL * 720;
    auto stats = [&] { return ww.win.renderer().stats(); };
    EXPECT_EQ(stats().composedPixels, whole);
    EXPECT_EQ(stats().presents, 1);

    // Still frames: nothing composed, nothing shown.
    for (int i = 0; i < 20; ++i) ww.win.frame(1.0 / 60);
    EXPECT_EQ(stats().composedPixels, whole);
    EXPECT_EQ(stats().presents, 1);

    // A label that ticks: its own few pixels, composed and shown once per change.
    auto* label = ww.w.find("Label")->getComponent<TextLabel>();
    for (const char* t : {"0:09", "0:08", "0:07"}) {
        auto before = stats();
        label->setText(t);
        ww.win.frame(1.0 / 60);
        ww.win.frame(1.0 / 60);
        long long composed = stats().composedPixels - before.composedPixels;
        EXPECT_GT(composed, 0);
        EXPECT_LT(composed, whole / 50) << t;
        EXPECT_EQ(stats().presentedPixels - before.presentedPixels, composed);
        EXPECT_EQ(stats().presents, before.presents + 1);
    }
    // An item dragged across: where it was and where it is, each frame.
    for (int i = 0; i < 5; ++i) {
        auto before = stats();
        ww.w.find("Tinted")->setLocalPosition({static_cast<float>(i * 30), 200, 0});
        ww.win.frame(1.0 / 60);
        EXPECT_LE(stats().composedPixels - before.composedPixels, 2 * 100 * 100);
    }

    // What was put together part by part is the frame drawn whole.
    Shot parts = ww.shot("parts.png");
    ww.win.close();
    ww.open();
    Shot fresh = ww.shot("fresh.png");
    ASSERT_EQ(parts.px.size(), fresh.px.size());
    size_t differ = 0;
    for (size_t i = 0; i < parts.px.size(); ++i)
        differ += parts.px[i].r != fresh.px[i].r || parts.px[i].g != fresh.px[i].g ||
                  parts.px[i].b != fresh.px[i].b;
    EXPECT_EQ(differ, 0u);
}

TEST(WindowDraw, ALabelOfMegabytesDrawsABoundedText) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root", "children": [{"name": "Label", "components": [
        {"class": "TextLabel", "text": "x", "fontSize": 24, "size": [300, 80], "color": "#000000FF"}]}]})"),
              nullptr);
    ww.open();
    // Several megabytes of words and of one word, as an edited save record could hold.
    std::string words;
    while (words.size() < 4'000'000) words += "Ana \xC3\xA7 ";
    for (const std::string& text : {words, std::string(4'000'000, 'W')}) {
        ww.w.find("Label")->getComponent<TextLabel>()->setText(text);
        ww.win.frame(1.0 / 60);
        ww.win.frame(1.0 / 60);
    }
    EXPECT_EQ(ww.win.renderer().stats().texts, 2);  // each long text once
}

TEST(WindowDraw, MissingPictureIsReportedOnceAndDrawnAsItsColour) {
    WindowWorld ww;
    // A file that is there but no drawing, at two sizes in the same frame, beside good
    // pictures rasterised in the same round.
    ww.w.writeFile("Texture/Broken.svg", "<svg this is not");
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root", "children": [
      {"name": "Gone", "components": [
        {"class": "ImageWidget", "sprite": "Texture/Nope", "color": "#00FF00FF", "size": [50, 50]}]},
      {"name": "Good", "pos": [-200, 0], "components": [
        {"class": "ImageWidget", "sprite": "Texture/White", "color": "#0000FFFF", "size": [50, 50]}]},
      {"name": "Broken", "pos": [200, 0], "components": [
        {"class": "ImageWidget", "sprite": "Texture/Broken", "color": "#FF0000FF", "size": [50, 50]}]},
      {"name": "BrokenBig", "pos": [400, 0], "components": [
        {"class": "ImageWidget", "sprite": "Texture/Broken", "color": "#FF0000FF", "size": [150, 150]}]},
      {"name": "GoodBig", "pos": [-400, 0], "components": [
        {"class": "ImageWidget", "sprite": "Texture/White", "color": "#0000FFFF", "size": [150, 150]}]}]})"),
              nullptr);
    ww.open();
    for (int i = 0; i < 3; ++i) ww.win.frame(1.0 / 60);
    Shot s = ww.shot();
    EXPECT_TRUE(near(s.canvas(0, 0), kGreen)) << str(s.canvas(0, 0));
    for (float x : {200.f, 400.f}) EXPECT_TRUE(near(s.canvas(x, 0), kRed)) << x << str(s.canvas(x, 0));
    for (float x : {-200.f, -400.f}) EXPECT_TRUE(near(s.canvas(x, 0), kBlue)) << x << str(s.canvas(x, 0));
    EXPECT_EQ(ww.w.log->errorCount(), 2);
    EXPECT_TRUE(ww.w.log->contains("Texture/Nope"));
    EXPECT_TRUE(ww.w.log->contains("picture could not be read: Texture/Broken"));
    EXPECT_EQ(ww.win.renderer().stats().sprites, 2);
}

TEST(WindowInput, WindowPointsMapToCanvasUnits) {
    struct Case {
        int w, h;
        float px, py;
        Vec2 want;
    };
    // 1280 x 720: one to one. 640 x 640: half size, more canvas above and below.
    // 2560 x 720: full height, more canvas at the sides.
    for (Case c : {Case{1280, 720, 640, 360, {0, 0}}, Case{1280, 720, 0, 0, {-640, 360}},
                   Case{1280, 720, 1280, 720, {640, -360}}, Case{640, 640, 320, 320, {0, 0}},
                   Case{640, 640, 0, 140, {-640, 360}}, Case{640, 640, 320, 0, {0, 640}},
                   Case{2560, 720, 1280, 360, {0, 0}}, Case{2560, 720, 1920, 0, {640, 360}}}) {
        Viewport v = Viewport::fit(c.w, c.h);
        Vec2 p = v.toCanvas(c.px, c.py);
        EXPECT_NEAR(p.x, c.want.x, 0.01) << c.w << "x" << c.h << " at " << c.px << "," << c.py;
        EXPECT_NEAR(p.y, c.want.y, 0.01) << c.w << "x" << c.h << " at " << c.px << "," << c.py;
        FloatRect r = v.toPixels(p.x, p.y, 0, 0);
        EXPECT_NEAR(r.x, c.px, 0.01);
        EXPECT_NEAR(r.y, c.py, 0.01);
    }

    // The live window: the pointer follows the mouse in canvas units, every frame.
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root"})"), nullptr);
    ww.open(640, 640);
    ww.drive.mouse(SDL_MOUSEMOTION, 480, 230);
    ww.win.frame(1.0 / 60);
    EXPECT_NEAR(ww.w.engine->pointer().x, 320, 0.01);
    EXPECT_NEAR(ww.w.engine->pointer().y, 180, 0.01);
}

TEST(WindowInput, MouseClickThroughTheEventQueueRunsTheButton) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root", "children": [
      {"name": "Target"},
      {"name": "Go", "pos": [300, -200], "components": [
        {"class": "ImageWidget", "size": [120, 60]},
        {"class": "Button", "onClick": [{"target": "Target", "call": "SceneNode.setActive", "args": [false]}]}]},
      {"name": "Cover", "pos": [-300, 0], "components": [
        {"class": "Button", "size": [100, 100],
         "onClick": [{"target": "Target", "call": "SceneNode.setActive", "args": [false]}]}]},
      {"name": "Blocker", "pos": [-300, 0], "components": [
        {"class": "ImageWidget", "raycast": true, "size": [100, 100]}]}]})"),
              nullptr);
    ww.open(640, 640);
    // In a 640 x 640 window the canvas point (300, -200) is at (470, 420).
    ww.click(470 - 70, 420);  // beside the button
    ASSERT_NE(ww.w.find("Target"), nullptr);
    ww.click(170, 320);  // the button under the raycast image is blocked
    ASSERT_NE(ww.w.find("Target"), nullptr);
    // Pressed on the button, released beside it: no click.
    ww.drive.mouse(SDL_MOUSEBUTTONDOWN, 470, 420);
    ww.drive.mouse(SDL_MOUSEBUTTONUP, 470 + 80, 420);
    ww.win.frame(1.0 / 60);
    ASSERT_NE(ww.w.find("Target"), nullptr);
    ww.click(470 + 25, 420 - 10);
    EXPECT_EQ(ww.w.find("Target"), nullptr);
}

TEST(WindowInput, TouchPressesLikeTheMouseAndASecondFingerIsIgnored) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root", "children": [
      {"name": "Target"},
      {"name": "Go", "pos": [300, -200], "components": [
        {"class": "Button", "size": [120, 60],
         "onClick": [{"target": "Target", "call": "SceneNode.setActive", "args": [false]}]}]}]})"),
              nullptr);
    ww.open(640, 640);
    // Fingers come in fractions of the window: (470, 420) of 640 x 640.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) { ww.drive.finger(type, id, x, y); };
    finger(SDL_FINGERDOWN, 1, 470 / 640.f, 420 / 640.f);
    finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);  // a second finger elsewhere changes nothing
    finger(SDL_FINGERUP, 2, 0.1f, 0.1f);
    ww.win.frame(1.0 / 60);
    EXPECT_NEAR(ww.w.engine->pointer().x, 300, 0.5);
    EXPECT_NEAR(ww.w.engine->pointer().y, -200, 0.5);
    ASSERT_NE(ww.w.find("Target"), nullptr);
    finger(SDL_FINGERUP, 1, 475 / 640.f, 422 / 640.f);
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(ww.w.find("Target"), nullptr);
}

TEST(WindowInput, AFieldShownWithItsWindowIsTypedIntoAtOnceAndCtrlASelectsItsText) {
    WindowWorld ww;
    luma::SceneNode* root = ww.w.loadScene(R"({"name": "Root", "children": [
      {"name": "Panel", "active": false, "children": [
        {"name": "Name", "components": [
          {"class": "TextInput", "text": "Ana", "size": [400, 60], "color": "#000000FF", "autofocus": true}]}]}]})");
    ASSERT_NE(root, nullptr);
    ww.open();
    ww.win.frame(1.0 / 60);
    luma::SceneNode* panel = root->child(0);
    auto* name = panel->child(0)->getComponent<TextInput>();
    EXPECT_FALSE(name->focused);
    panel->setActive(true);
    ww.win.frame(1.0 / 60);
    EXPECT_TRUE(name->focused);
    EXPECT_TRUE(SDL_IsTextInputActive());
    ww.drive.key(SDLK_a);  // a plain "a" key is the letter's text, not a selection
    ww.win.frame(1.0 / 60);
    EXPECT_FALSE(name->allSelected);
    ww.drive.key(SDLK_a, KMOD_LCTRL);
    ww.win.frame(1.0 / 60);
    EXPECT_TRUE(name->allSelected);
    ww.drive.text("Bia");
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(name->text, "Bia");
}

TEST(WindowInput, TypingGoesIntoTheFocusedField) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root", "children": [
      {"name": "Name", "pos": [0, 100], "components": [
        {"class": "TextInput", "placeholder": "Nome", "size": [400, 60], "color": "#000000FF"}]},
      {"name": "Other", "pos": [0, -100], "components": [
        {"class": "TextInput", "size": [400, 60]}]}]})"),
              nullptr);
    ww.open();
    auto* name = ww.w.find("Name")->getComponent<TextInput>();
    auto* other = ww.w.find("Other")->getComponent<TextInput>();

    ww.drive.text("ignored");  // no field has the focus yet
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(name->text, "");
    EXPECT_FALSE(SDL_IsTextInputActive());

    ww.click(640, 260);
    EXPECT_TRUE(name->focused);
    EXPECT_TRUE(SDL_IsTextInputActive());
    ww.drive.text("Jo");
    ww.drive.text("ão");
    ww.drive.text("€");
    ww.drive.key(SDLK_BACKSPACE);  // takes the whole three-byte euro sign
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(name->text, "João");
    EXPECT_EQ(other->text, "");

    // The text and the caret are drawn in the field.
    Shot s = ww.shot();
    int ink = 0;
    for (int y = 260 - 25; y < 260 + 25; ++y)
        for (int x = 640 - 190; x < 640 + 190; ++x) ink += s.at(x, y).r < 100;
    EXPECT_GT(ink, 100);

    // Pressing elsewhere moves the focus; pressing nothing ends typing.
    ww.click(640, 460);
    EXPECT_FALSE(name->focused);
    EXPECT_TRUE(other->focused);
    ww.drive.text("x");
    ww.win.frame(1.0 / 60);
    EXPECT_EQ(other->text, "x");
    ww.click(20, 20);
    EXPECT_FALSE(other->focused);
    EXPECT_FALSE(SDL_IsTextInputActive());

    // A hidden field stops taking text.
    ww.click(640, 260);
    ww.w.find("Root")->child(0)->setActive(false);
    ww.win.frame(1.0 / 60);
    EXPECT_FALSE(name->focused);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST(WindowInput, F11TogglesFullscreenAndClosingQuits) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root"})"), nullptr);
    ww.open();
    auto fullscreen = [&] {
        return (SDL_GetWindowFlags(ww.win.sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
    EXPECT_FALSE(fullscreen());
    ww.drive.key(SDLK_F11);
    ww.win.frame(1.0 / 60);
    EXPECT_TRUE(fullscreen());
    ww.drive.key(SDLK_F11);
    ww.win.frame(1.0 / 60);
    EXPECT_FALSE(fullscreen());

    EXPECT_FALSE(ww.w.engine->quitRequested());
    ww.drive.event(SDL_QUIT);
    ww.win.frame(1.0 / 60);
    EXPECT_TRUE(ww.w.engine->quitRequested());
}

TEST(WindowInput, BackspaceRemovesWholeCharacters) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"ação", "açã"}, Case{"a", ""}, Case{"", ""}, Case{"€", ""}, Case{"a😀", "a"},
                          Case{"\xC3", ""}}) {
        std::string s = c.in;
        popLastCharacter(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(WindowServices, ScreenshotsGoIntoTheDataFolderAndNeverLeaveIt) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root"})"), nullptr);
    ww.open();
    ScreenCapture& cap = *ww.w.engine->services().screen;
    for (const char* bad : {"", "../escape.png", "sub/dir.png", "..", ".", "a\nb.png"})
        EXPECT_FALSE(cap.capture(bad)) << bad;
    EXPECT_TRUE(cap.capture("Lumavila09-01-2026-07-05-03.png"));
    EXPECT_FALSE(
        fs::exists(ww.data / "screenshots" / "Lumavila09-01-2026-07-05-03.png"));  // not before drawing
    ww.win.frame(1.0 / 60);
    EXPECT_TRUE(fs::exists(ww.data / "screenshots" / "Lumavila09-01-2026-07-05-03.png"));
    EXPECT_FALSE(fs::exists(ww.data / "escape.png"));
    EXPECT_EQ(ww.win.capture().written().size(), 1u);

    // Closing gives the engine its own services back.
    ww.win.close();
    EXPECT_EQ(ww.w.engine->services().screen, ww.w.capture);
    EXPECT_EQ(ww.w.engine->services().system, ww.w.system);
}

TEST(WindowServices, SystemChecksAddressesAndKnowsTheLanguage) {
    EXPECT_TRUE(isOpenableUrl("https://example.com/app?id=1"));
    EXPECT_TRUE(isOpenableUrl("HTTP://example.com"));
    for (const char* bad : {"", "https://", "file:///etc/passwd", "javascript:alert(1)", "https://a b",
                            "https://a\nb", "--help"})
        EXPECT_FALSE(isOpenableUrl(bad)) << bad;
    EXPECT_EQ(localeTag("pt", "BR"), "pt-BR");
    EXPECT_EQ(localeTag("EN", nullptr), "en");
    EXPECT_EQ(localeTag("de", "x1"), "de");
    EXPECT_EQ(localeTag("C", nullptr), "");
    EXPECT_EQ(localeTag(nullptr, nullptr), "");

    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root"})"), nullptr);
    ww.open();
    System& sys = *ww.w.engine->services().system;
    EXPECT_EQ(sys.language(), "pt-BR");  // the player's choice wins over the desktop's
    EXPECT_EQ(sys.deviceId(), "TEST-DEVICE");
    sys.quit();
    EXPECT_TRUE(ww.w.engine->quitRequested());
}

namespace {

// One second of a quiet square wave, 8-bit mono.
std::string beepWav() {
    std::vector<int> samples;
    for (int i = 0; i < 22050; ++i) samples.push_back((i / 50) % 2 ? 140 : 116);
    return support::wav(8, 1, 22050, samples);
}

// The music looping on the parent, and children that play the beep or a clip that is not
// there; `chorus` more children play the beep at once.
std::string soundScene(int chorus = 0) {
    std::string many;
    for (int i = 0; i < chorus; ++i)
        many += R"(, {"name": "Chorus)" + std::to_string(i) +
                R"(", "components": [{"class": "SoundSource", "clip": "Sounds/beep", "playOnAwake": true}]})";
    return R"({"name": "SoundManager", "components": [
      {"class": "SoundSource", "clip": "Sounds/beep", "loop": true, "playOnAwake": true}],
      "children": [{"name": "Quiet", "components": [{"class": "SoundSource", "clip": "Sounds/none"}]},
        {"name": "Stopped", "components": [{"class": "SoundSource", "clip": "Sounds/beep", "playOnAwake": true}]},
        {"name": "Paused", "components": [{"class": "SoundSource", "clip": "Sounds/beep", "playOnAwake": true}]})" +
           many + "]}";
}

}  // namespace

TEST(WindowServices, SoundSourcesPlayPauseAndStopOnTheMixer) {
    WindowWorld ww;
    ww.w.writeFile("Sounds/beep.wav", beepWav());
    ASSERT_NE(ww.w.loadScene(soundScene()), nullptr);
    ww.open();
    ww.win.frame(1.0 / 60);  // the music starts in the first frame, before the mixer opens
    EXPECT_EQ(ww.win.audio(), nullptr);
    auto* stopped = ww.w.find("Stopped")->getComponent<SoundSource>();
    auto* paused = ww.w.find("Paused")->getComponent<SoundSource>();
    stopped->stop();
    paused->pause();
    ww.win.frame(1.0 / 60);  // the mixer opens: what still plays sounds, the rest does not
    WindowAudio* audio = ww.win.audio();
    if (!audio) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
    EXPECT_EQ(audio->channelOf(*stopped), -1);
    EXPECT_EQ(audio->channelOf(*paused), -1);

    auto* music = ww.w.find("SoundManager")->getComponent<SoundSource>();
    int ch = audio->channelOf(*music);
    ASSERT_GE(ch, 0);
    Mixer& mixer = *audio->mixer();
    EXPECT_FALSE(mixer.paused(ch));
    music->pause();
    EXPECT_TRUE(mixer.paused(ch));
    music->play();  // carries on where it was, on the same channel
    EXPECT_EQ(audio->channelOf(*music), ch);
    EXPECT_FALSE(mixer.paused(ch));
    music->stop();
    EXPECT_EQ(audio->channelOf(*music), -1);
    EXPECT_FALSE(mixer.playing(ch));

    auto* quiet = ww.w.find("Quiet")->getComponent<SoundSource>();
    quiet->play();
    quiet->play();
    EXPECT_EQ(audio->channelOf(*quiet), -1);
    EXPECT_EQ(ww.w.log->errorCount(), 1);  // a missing clip is reported once
    EXPECT_TRUE(ww.w.log->contains("Sounds/none"));
}

// More sounds at once than the mixer has channels: it makes room rather than drop one.
TEST(WindowServices, MoreSoundsAtOnceThanChannelsEachGetOne) {
    WindowWorld ww;
    ww.w.writeFile("Sounds/beep.wav", beepWav());
    const int chorus = 20;
    ASSERT_NE(ww.w.loadScene(soundScene(chorus)), nullptr);
    ww.open();
    ww.win.frame(1.0 / 60);
    ww.win.frame(1.0 / 60);
    WindowAudio* audio = ww.win.audio();
    if (!audio) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
    // Each that plays (all but the missing clip's) on a channel of its own.
    std::vector<std::string> playing{"SoundManager", "Stopped", "Paused"};
    for (int i = 0; i < chorus; ++i) playing.push_back("Chorus" + std::to_string(i));
    std::set<int> used;
    for (const std::string& name : playing) {
        int ch = audio->channelOf(*ww.w.find(name)->getComponent<SoundSource>());
        EXPECT_GE(ch, 0) << name;
        used.insert(ch);
    }
    EXPECT_EQ(used.size(), playing.size());
    EXPECT_GE(audio->mixer()->channels(), static_cast<int>(playing.size()));
    EXPECT_EQ(ww.w.log->errorCount(), 0);
}

// No sound device is no reason not to play: the sound is told in the log once and the
// sources play, pause and stop on nothing. SDL's disk driver writing into a folder that is
// not there is a device that does not open; the other, a driver SDL does not have.
TEST(WindowServices, WithoutASoundDeviceTheGamePlaysSilently) {
    for (const char* driver : {"disk", "no-such-driver"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/mix.raw", 1);
        WindowWorld ww;
        ww.audioDriver = driver;
        ww.w.writeFile("Sounds/beep.wav", beepWav());
        ASSERT_NE(ww.w.loadScene(soundScene()), nullptr);
        ww.open();
        for (int i = 0; i < 3; ++i) ww.win.frame(1.0 / 60);
        unsetenv("SDL_DISKAUDIOFILE");
        EXPECT_EQ(ww.win.audio(), nullptr);
        int told = 0;
        for (const auto& line : ww.w.log->lines) told += line.text.starts_with("no sound: ") && !line.error;
        EXPECT_EQ(told, 1);
        auto* music = ww.w.find("SoundManager")->getComponent<SoundSource>();
        music->pause();
        music->play();
        music->setGain(0.5f);
        music->stop();
        ww.w.find("Quiet")->getComponent<SoundSource>()->play();
        ww.win.frame(1.0 / 60);
        EXPECT_EQ(ww.w.log->errorCount(), 0);  // nothing is even looked for
    }
}

// Pictures were once kept on disk in the data folder: the window removes them, and
// nothing else there.
TEST(WindowOpen, PicturesKeptOnDiskBeforeAreRemoved) {
    for (bool otherFile : {false, true}) {
        WindowWorld ww;
        ASSERT_NE(ww.w.loadScene(kDrawScene), nullptr);
        fs::create_directories(ww.data / "cache" / "pictures");
        std::ofstream(ww.data / "cache" / "pictures" / "0123abcd-64x64.pix") << "pixels";
        if (otherFile) std::ofstream(ww.data / "cache" / "notes.txt") << "not ours";
        ww.open();
        EXPECT_FALSE(fs::exists(ww.data / "cache" / "pictures"));
        EXPECT_EQ(fs::exists(ww.data / "cache"), otherFile);
        EXPECT_EQ(fs::exists(ww.data / "cache" / "notes.txt"), otherFile);
    }
}

TEST(WindowOpen, NoDisplaySaysSoInOneLineAndPointsAtHeadless) {
    TestWorld w;
    ASSERT_NE(w.loadScene(R"({"name": "Root", "components": [{"class": "Chatty"}]})"), nullptr);
    // No desktop session at all; SDL's own fallback to an invisible window must not count.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        if (const char* v = std::getenv(var)) saved.emplace_back(var, v);
        unsetenv(var);
    }
    testing::internal::CaptureStderr();
    int rc = runWindow(*w.engine, WindowOptions{});
    std::string err = testing::internal::GetCapturedStderr();
    for (auto& [var, v] : saved) setenv(var.c_str(), v.c_str(), 1);
    EXPECT_NE(rc, 0);
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(w.log->contains("chatty started"));
}

namespace {

std::vector<std::string> frameOrder;

// Writes its pointer callbacks and its frame callbacks, in the order they come.
class OrderProbe : public SceneComponent {
    LUMA_COMPONENT(OrderProbe)
public:
    void fixedUpdate() override { note("fixed"); }
    void update() override { note("update"); }
    void onPointerDown() override { frameOrder.push_back("down"); }
    void onPointerUp() override { frameOrder.push_back("up"); }
    // A frame's callbacks of one kind are written once.
    void note(const char* what) {
        if (frameOrder.empty() || frameOrder.back() != what) frameOrder.push_back(what);
    }
};
LUMA_REGISTER(OrderProbe) {
    b.receivesPointer();
}

TEST(WindowInput, PointerInputRunsBeforeTheFramesTick) {
    WindowWorld ww;
    ASSERT_NE(ww.w.loadScene(R"({"name": "Root", "children": [
      {"name": "Pad", "components": [
        {"class": "ImageWidget", "size": [200, 200], "raycast": true}, {"class": "OrderProbe"}]}]})"),
              nullptr);
    ww.open();
    ww.win.frame(0.05);
    frameOrder.clear();
    ww.drive.mouse(SDL_MOUSEBUTTONDOWN, 640, 360);
    ww.win.frame(0.05);  // two fixed steps
    ww.drive.mouse(SDL_MOUSEBUTTONUP, 640, 360);
    ww.win.frame(0.01);  // none
    EXPECT_EQ(frameOrder, (std::vector<std::string>{"down", "fixed", "update", "up", "update"}));
}

}  // namespace
