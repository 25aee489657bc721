// The game in windows of other shapes and sizes, played by mouse events at the
// rectangles the runner's dump gives: the canvas fills the window (no bars), and on
// every main screen each control is at least a finger wide and answers a tap at its
// centre and 18 px off it on each side, and no text is too small to read.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/User.h"
#include "items/Item.h"
#include "platform/HeadlessRunner.h"
#include "platform/Widgets.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "support/TestWorld.h"
#include "support/WindowDriver.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

constexpr float kFinger = 44;     // the least side of a tap area, CSS px
constexpr float kOffCentre = 18;  // taps this far off the centre must still land
constexpr float kLeastText = 12;  // px

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // top left corner and size, window px
};

struct Shaped {
    TestWorld w{/*gameAssets=*/true};
    Window win{*w.engine};
    support::WindowDriver drive{win, *w.engine, w.dir.parent_path() / "data"};
    int width, height;
    std::ostringstream report;  // what was measured, for the notes

    Shaped(int wide, int high) : width(wide), height(high) {}

    void open() {
        WindowOptions o = support::testWindow(w.dir.parent_path() / "data");
        o.width = width;
        o.height = height;
        ASSERT_TRUE(win.open(o)) << win.error();
        win.renderer().recordDrawn(true);
        ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
        frames(3);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) win.frame(1.0 / 60);
    }
    SceneNode* find(const std::string& path) { return w.engine->find(path); }

    Json dump(const SceneNode& n) { return dumpNode(*w.engine, n, win.dumpScreen()); }
    bool rectOf(const SceneNode& n, Rect& r) {
        Json j = dump(n);
        if (!j.contains("screen")) return false;
        r = Rect{j["screen"][0].get<float>(), j["screen"][1].get<float>(), j["screen"][2].get<float>(),
                 j["screen"][3].get<float>()};
        return true;
    }

    // ---- Mouse events through SDL's queue, in window pixels ----
    void mouse(Uint32 type, float x, float y) {
        drive.mouse(type, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
    // What a press at the point reaches; released far away, so nothing clicks.
    SceneNode* pressAt(float x, float y) {
        mouse(SDL_MOUSEMOTION, x, y);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        frames(1);
        SceneNode* got = w.engine->pressedNode();
        mouse(SDL_MOUSEBUTTONUP, -5000, -5000);
        frames(1);
        return got;
    }
    // The node's rectangle, or for a node that draws nothing itself (a placed item) the
    // largest of its parts'.
    bool partsRect(const SceneNode& n, Rect& r) {
        if (rectOf(n, r)) return true;
        bool any = false;
        for (auto& c : n.children()) {
            Rect cr;
            if (shown(*c) && partsRect(*c, cr) && (!any || cr.w * cr.h > r.w * r.h)) r = cr, any = true;
        }
        return any;
    }
    void tap(const std::string& path) {
        SceneNode* n = find(path);
        ASSERT_NE(n, nullptr) << path;
        Rect r;
        ASSERT_TRUE(partsRect(*n, r)) << path << " has no rectangle on the screen";
        mouse(SDL_MOUSEMOTION, r.x + r.w / 2, r.y + r.h / 2);
        mouse(SDL_MOUSEBUTTONDOWN, r.x + r.w / 2, r.y + r.h / 2);
        frames(1);
        mouse(SDL_MOUSEBUTTONUP, r.x + r.w / 2, r.y + r.h / 2);
        frames(2);
    }
    void type(const char* text) {
        drive.text(text);
        frames(1);
    }

    // ---- What the screen shows ----
    static bool shown(const SceneNode& n) {
        for (const SceneNode* p = &n; p; p = p->parent())
            if (!p->activeSelf() || p->destroyPending() || p->localScale().x == 0 || p->localScale().y == 0)
                return false;
        return true;
    }
    static bool isControl(const SceneNode& n) {
        if (auto* b = n.getComponent<Button>(); b && b->enabled() && !b->onClick.calls.empty()) return true;
        if (n.getComponent<TextInput>()) return true;
        for (auto& c : n.components())
            if (c->classInfo().pointerEvents && c->enabled()) return true;
        return false;
    }
    void each(const SceneNode& n, const std::function<void(const SceneNode&)>& f) {
        if (!n.activeSelf() || n.localScale().x == 0 || n.localScale().y == 0) return;
        f(n);
        for (auto& c : n.children()) each(*c, f);
    }
    void eachShown(const std::function<void(const SceneNode&)>& f) {
        for (auto& r : w.engine->roots()) each(*r, f);
    }
    bool reaches(SceneNode* got, const SceneNode& control) {
        return got && (got == &control || control.isAncestorOf(got));
    }

    // With LUMA_SCREENSHOTS naming a folder, each screen checked is kept there as a picture
    // (for the notes: what a phone of this size shows).
    void keepScreenshot(const std::string& screen) {
        const char* folder = std::getenv("LUMA_SCREENSHOTS");
        if (!folder || !*folder) return;
        std::string name = screen + ".png";
        std::replace(name.begin(), name.end(), ' ', '-');
        ASSERT_TRUE(w.engine->services().screen->capture(name));
        frames(1);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(w.dir.parent_path() / "data" / "screenshots" / name,
                                   std::filesystem::path(folder) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Every control on top at its centre: big enough, and taken at its centre and 18 px
    // off it on each side; every text readable. The measures go to the report.
    void check(const std::string& screen) {
        frames(2);
        float leastSide = 1e9f, leastText = 1e9f;
        std::string leastControl, leastLabel;
        std::vector<const SceneNode*> controls;
        eachShown([&](const SceneNode& n) {
            Json j = dump(n);
            if (j.contains("textPx") && !j.value("text", std::string()).empty()) {
                const float px = j["textPx"].get<float>();
                EXPECT_GE(px, kLeastText) << screen << ": " << n.path() << " \""
                                          << j["text"].get<std::string>() << "\" is " << px << " px";
                if (px < leastText) leastText = px, leastLabel = n.path();
            }
            if (isControl(n) && j.contains("screen")) controls.push_back(&n);
        });
        // What is drawn over a control (a window, a menu, a panel that takes taps) covers
        // part of it: there it is not tapped.
        const auto& drawn = win.renderer().drawn();
        auto coveredAt = [&](const SceneNode& c, float x, float y) {
            const Vec2 p = win.renderer().viewport().toCanvas(std::round(x), std::round(y));
            size_t last = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                if (drawn[i].node == &c || c.isAncestorOf(drawn[i].node)) last = i + 1;
            for (size_t i = last; i < drawn.size(); ++i) {
                const auto& d = drawn[i];
                if (d.node == &c || c.isAncestorOf(d.node) || d.node->isAncestorOf(&c)) continue;
                bool panel = d.image->raycast;
                for (const SceneNode* a = d.node; a && !panel; a = a->parent()) panel = a->onTop();
                if (panel && std::abs(p.x - d.x) <= d.w / 2 && std::abs(p.y - d.y) <= d.h / 2) return true;
            }
            return false;
        };
        int tapped = 0;
        for (const SceneNode* c : controls) {
            Rect r;
            rectOf(*c, r);
            const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
            if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
            // Under something else at its centre: not a control of this screen.
            if (!reaches(
                    w.engine->hitTest(win.renderer().viewport().toCanvas(std::round(cx), std::round(cy))),
                    *c))
                continue;
            ++tapped;
            const std::string name = c->path();
            const float side = std::min(r.w, r.h);
            if (side < leastSide) leastSide = side, leastControl = name;
            EXPECT_GE(side, kFinger) << screen << ": " << name << " takes taps over " << r.w << " x " << r.h;
            // A surface (a wall to paint) is tapped where it shows; what stands on it may
            // take the taps around its centre.
            if (r.w > width / 4.f && r.h > height / 4.f) continue;
            struct Off {
                float dx, dy;
            };
            for (Off o : {Off{0, 0}, Off{-kOffCentre, 0}, Off{kOffCentre, 0}, Off{0, -kOffCentre},
                          Off{0, kOffCentre}}) {
                if (coveredAt(*c, cx + o.dx, cy + o.dy)) continue;
                EXPECT_TRUE(reaches(pressAt(cx + o.dx, cy + o.dy), *c))
                    << screen << ": a tap at (" << o.dx << ", " << o.dy << ") from the centre of " << name
                    << " missed it";
            }
        }
        EXPECT_GT(tapped, 0) << screen << ": no control";
        keepScreenshot(screen);
        report << "  " << screen << ": " << tapped << " controls, the least " << leastSide << " px ("
               << leastControl << "), the least text " << leastText << " px (" << leastLabel << ")\n";
    }

    // The canvas reaches every edge: the room's background, the bar, the walls too.
    void filled(const std::string& what, const std::string& path, bool left, bool right, bool top,
                bool bottom) {
        SceneNode* n = find(path);
        ASSERT_NE(n, nullptr) << path;
        Rect r;
        ASSERT_TRUE(rectOf(*n, r)) << path;
        if (left) {
            EXPECT_LE(r.x, 0.5f) << what << ": " << path << " stops short of the left edge";
        }
        if (right) {
            EXPECT_GE(r.x + r.w, width - 0.5f) << what << ": " << path << " stops short of the right edge";
        }
        if (top) {
            EXPECT_LE(r.y, 0.5f) << what << ": " << path << " stops short of the top";
        }
        if (bottom) {
            EXPECT_GE(r.y + r.h, height - 0.5f) << what << ": " << path << " stops short of the bottom";
        }
    }
};

// A new game through the main screens, at each size.
void playThrough(Shaped& s) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    s.report << size << " (interface x" << s.w.engine->screen().ui << "):\n";
    // The first item drawn is the canvas's background, over the whole window.
    s.filled(size, "Main/Background", true, true, true, true);
    s.filled(size, "UserInterface/Title", true, true, true, true);
    s.check(size + " title");
    s.tap("Jogar");
    ASSERT_TRUE(Shaped::shown(*s.find("HouseChoice")));
    s.check(size + " house choice");
    s.tap("casa-a");
    s.tap("HouseChoice/NameChoice/Input");
    s.type("Casa");
    s.check(size + " house name");
    s.tap("Comprar");
    s.frames(2);
    ASSERT_NE(s.find("Slot-ana"), nullptr);
    s.check(size + " character creation");
    s.tap("Slot-ana");
    s.tap("CharacterWindow/NameChoice/Input");
    s.type("Ana");
    s.tap("Confirm");
    s.frames(3);
    ASSERT_NE(s.find("ana(Clone)"), nullptr);
    s.filled(size, "HouseController/Barra", true, true, true, false);
    s.check(size + " house view");

    s.w.engine->findComponent<User>("User")->money += 100000;
    s.tap("Loja");
    s.check(size + " shop");
    s.tap("AbaSala");
    s.tap("Paginas/Sala/Vaso");
    s.frames(2);
    SceneNode* vase = s.find("Vaso Variant(Clone)");
    ASSERT_NE(vase, nullptr);
    // Bought, it can be tapped at once where it stands.
    s.tap("Vaso Variant(Clone)");
    s.frames(2);
    s.check(size + " item menu");
    s.tap("UserInterface/ItemMenu/SellButton");
    s.frames(2);
    s.check(size + " sell dialog");
    s.w.engine->clickCancel();
    s.frames(2);

    s.tap("JobsOpen");
    s.check(size + " jobs");
    s.tap("JobsWindow/Fechar");
    s.tap("MenuButton");
    s.check(size + " game menu");
    s.tap("Janela/Painel/JogosSalvos");
    s.check(size + " saved games");
    s.tap("Saves/Painel/Fechar");
    ASSERT_TRUE(Shaped::shown(*s.find("GameMenu/Janela/Painel")));
    s.tap("Janela/Painel/Configuracoes");
    ASSERT_TRUE(Shaped::shown(*s.find("Settings/Window")));
    s.check(size + " settings");
    s.tap("Settings/Window/Fechar");
}

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Bought with a member's needs open, each item lands where it can be seen and tapped at
// once: on no other item, not under the member, her needs, a bar or a button.
TEST(NothingInTheWay, EachBoughtItemLandsInAFreeSpotInView) {
    Shaped s(844, 390);
    s.open();
    s.tap("Jogar");
    s.tap("casa-a");
    s.tap("HouseChoice/NameChoice/Input");
    s.type("Casa");
    s.tap("Comprar");
    s.frames(2);
    s.tap("Slot-ana");
    s.tap("CharacterWindow/NameChoice/Input");
    s.type("Ana");
    s.tap("Confirm");
    s.frames(3);
    s.tap("ana(Clone)");
    SceneNode* panel = s.find("ana(Clone)/Panel");
    ASSERT_TRUE(panel && Shaped::shown(*panel)) << "the needs are not shown";
    Rect needs, member;
    ASSERT_TRUE(s.partsRect(*panel, needs));
    ASSERT_TRUE(s.partsRect(*s.find("ana(Clone)"), member));
    s.w.engine->findComponent<User>("User")->money += 1000000;
    std::vector<Rect> placed;
    for (const char* entry : {"Sofa", "TV", "Estante", "Vaso", "Poltrona"}) {
        s.tap("Loja");
        s.tap("AbaSala");
        s.tap(std::string("Paginas/Sala/") + entry);
        s.frames(2);
        User& user = *s.w.engine->findComponent<User>("User");
        ASSERT_EQ(user.houseItems.size(), placed.size() + 1) << entry << " was not bought";
        const SceneNode& item = *user.houseItems.back()->node();
        Rect r;
        ASSERT_TRUE(s.partsRect(item, r)) << entry;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= s.width && r.y + r.h <= s.height)
            << entry << " out of view";
        EXPECT_FALSE(overlap(r, needs)) << entry << " under the needs";
        EXPECT_FALSE(overlap(r, member)) << entry << " under the member";
        for (const Rect& other : placed) EXPECT_FALSE(overlap(r, other)) << entry << " on another item";
        Rect hint;
        SceneNode* dica = s.find("Guia/Painel/Dica");
        if (dica && Shaped::shown(*dica) && s.rectOf(*dica, hint)) {
            EXPECT_FALSE(overlap(r, hint)) << entry << " under the guide's hint";
        }
        // Tappable at once, all over: nothing of the interface covers it.
        for (float fy : {0.2f, 0.5f, 0.8f})
            for (float fx : {0.2f, 0.5f, 0.8f}) {
                const Vec2 at = s.win.renderer().viewport().toCanvas(r.x + fx * r.w, r.y + fy * r.h);
                SceneNode* got = s.w.engine->hitTest(at);
                EXPECT_TRUE(s.reaches(got, item))
                    << entry << " is covered by " << (got ? got->path() : "nothing");
            }
        placed.push_back(r);
    }
}

class Sizes : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Sizes, EveryMainScreenFillsTheWindowWithFingerSizedControls) {
    Shaped s(GetParam().first, GetParam().second);
    s.open();
    playThrough(s);
    std::cout << s.report.str();
}

INSTANTIATE_TEST_SUITE_P(Windows, Sizes,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(2400, 1080),
                                           std::make_pair(844, 390), std::make_pair(667, 375),
                                           std::make_pair(1024, 768)),
                         [](const auto& shape) {
                             return std::to_string(shape.param.first) + "x" +
                                    std::to_string(shape.param.second);
                         });

}  // namespace
