// A new game in the real window, played with the mouse and the keyboard: every tap goes
// through SDL's event queue to the point where the control was drawn in the last frame,
// and every visible control, and every bar, window and panel, is checked by tapping.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "characters/Character.h"
#include "game/User.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "jobs/JobController.h"
#include "platform/Widgets.h"
#include "platform/sdl/Input.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "support/TestWorld.h"
#include "support/WindowDriver.h"

using namespace luma;
using luma::test::TestWorld;
namespace fs = std::filesystem;

namespace {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;  // centre and size, canvas units
    bool contains(Vec2 p, float inset = 0) const {
        return std::abs(p.x - x) <= w / 2 - inset && std::abs(p.y - y) <= h / 2 - inset;
    }
    Vec2 centre() const { return {x, y}; }
};

bool related(const SceneNode* a, const SceneNode* b) {
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

// What a tap can reach: a button with something wired, a node handling the pointer
// itself (a placed item), or a text field.
bool isControl(const SceneNode* n) {
    if (auto* b = n->getComponent<Button>(); b && b->enabled() && !b->onClick.calls.empty()) return true;
    if (n->getComponent<TextInput>()) return true;
    for (auto& c : n->components())
        if (c->classInfo().pointerEvents && c->enabled()) return true;
    return false;
}

const SceneNode* controlOf(const SceneNode* n) {
    for (; n; n = n->parent())
        if (isControl(n)) return n;
    return nullptr;
}

// Pictures a player reads as solid: panels, bars, cards, plain blocks of colour.
bool isSolidPanel(const Renderer::Drawn& d) {
    if (!d.image->hasSprite()) return d.image->color.a >= 1;
    static const std::set<std::string> solid = {"Texture/UI/panel", "Texture/UI/topbar", "Texture/UI/card",
                                                "Texture/UI/job-card", "Texture/UI/job-card-ready"};
    return solid.count(d.image->sprite) > 0;
}

struct Play {
    TestWorld w{/*gameAssets=*/true};
    Window win{*w.engine};
    fs::path data = w.dir.parent_path() / "data";
    support::WindowDriver drive{win, *w.engine, data};

    void open() {
        ASSERT_TRUE(win.open(support::testWindow(data))) << win.error();
        win.renderer().recordDrawn(true);
        ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
        frames(3);
    }

    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) win.frame(dt);
    }
    void seconds(double s) {
        // Long frames: the game's fixed steps still count every 20 ms.
        for (double t = 0; t < s; t += 0.25) win.frame(0.25);
        frames(1);
    }

    // ---- Real events through SDL's queue ----
    void mouse(Uint32 type, Vec2 canvas) { drive.mouse(type, canvas); }
    void tap(Vec2 p) {
        mouse(SDL_MOUSEMOTION, p);
        mouse(SDL_MOUSEBUTTONDOWN, p);
        mouse(SDL_MOUSEBUTTONUP, p);
        frames(2);
    }
    // Presses at p and tells what the press reached; the release is made far off the
    // canvas, so no button clicks.
    SceneNode* pressAt(Vec2 p) {
        mouse(SDL_MOUSEMOTION, p);
        mouse(SDL_MOUSEBUTTONDOWN, p);
        frames(1);
        SceneNode* got = w.engine->pressedNode();
        mouse(SDL_MOUSEBUTTONUP, {5000, 5000});
        frames(1);
        return got;
    }
    void key(SDL_Keycode k) {
        drive.key(k);
        frames(2);
    }
    void type(const char* utf8) {
        drive.text(utf8);
        frames(1);
    }

    // ---- What was drawn ----
    const std::vector<Renderer::Drawn>& drawn() { return win.renderer().drawn(); }
    // Where a node was drawn in the last frame: its own picture, or else all the pictures
    // of its subtree together.
    std::optional<Box> drawnBox(const SceneNode* n) {
        std::optional<Box> own, all;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& d : drawn()) {
            if (d.node == n) own = Box{d.x, d.y, d.w, d.h};
            if (d.node == n || n->isAncestorOf(d.node)) {
                x0 = std::min(x0, d.x - d.w / 2), x1 = std::max(x1, d.x + d.w / 2);
                y0 = std::min(y0, d.y - d.h / 2), y1 = std::max(y1, d.y + d.h / 2);
                all = Box{(x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0};
            }
        }
        return own ? own : all;
    }
    // The picture drawn last (on top) at p.
    const Renderer::Drawn* topAt(Vec2 p) {
        const Renderer::Drawn* top = nullptr;
        for (const auto& d : drawn())
            if (Box{d.x, d.y, d.w, d.h}.contains(p)) top = &d;
        return top;
    }
    // Taps the node where it is drawn and seen: its centre, or else the point nearest to
    // it where the node is on top (a character may stand in front of an item).
    void tapDrawn(SceneNode* n) {
        ASSERT_NE(n, nullptr);
        frames(1);
        std::optional<Box> b = drawnBox(n);
        ASSERT_TRUE(b) << n->path() << " is not drawn";
        auto mine = [&](Vec2 p) {
            const Renderer::Drawn* top = topAt(p);
            return top && (top->node == n || n->isAncestorOf(top->node));
        };
        std::optional<Vec2> at;
        float best = 1e9f;
        for (float fy = -0.4f; fy <= 0.41f; fy += 0.1f)
            for (float fx = -0.4f; fx <= 0.41f; fx += 0.1f) {
                const Vec2 p{b->x + fx * b->w, b->y + fy * b->h};
                if (fx * fx + fy * fy < best && mine(p)) best = fx * fx + fy * fy, at = p;
            }
        ASSERT_TRUE(at) << n->path() << " is drawn but covered everywhere";
        tap(*at);
    }
    SceneNode* find(const std::string& path) { return w.engine->find(path); }
    User& user() { return *w.engine->findComponent<User>("User"); }

    // Every control drawn in this frame and visible at its centre is pressed there, and
    // the press must reach it. Gives how many were pressed.
    int pressEveryControl(const std::string& where) {
        frames(1);
        std::vector<const SceneNode*> controls;
        for (const auto& d : drawn())
            if (const SceneNode* c = controlOf(d.node);
                c && std::find(controls.begin(), controls.end(), c) == controls.end())
                controls.push_back(c);
        int pressed = 0;
        for (const SceneNode* c : controls) {
            std::optional<Box> b = drawnBox(c);
            if (!b) continue;
            const Vec2 at = b->centre();
            EXPECT_TRUE(std::abs(at.x) <= kCanvasWidth / 2 && std::abs(at.y) <= kCanvasHeight / 2)
                << where << ": " << c->path() << " is drawn off the screen";
            const Renderer::Drawn* top = topAt(at);
            if (!top || (top->node != c && !c->isAncestorOf(top->node))) continue;  // under something else
            const std::string name = c->path();
            Item* item = c->getComponent<Item>();
            SceneNode* got = pressAt(at);
            ++pressed;
            EXPECT_TRUE(got && (got == c || c->isAncestorOf(got)))
                << where << ": a tap at the centre of " << name << " reached "
                << (got ? got->path() : std::string("nothing"));
            // A placed item opens its menu on release: close it again as a player would.
            if (item && item->getItemMenu() && item->getItemMenu()->activeSelf()) key(SDLK_ESCAPE);
            frames(1);
        }
        return pressed;
    }

    // Presses points where a solid bar, window or panel is on top and no control is
    // drawn over it: the press must reach that panel (or nothing), never what lies
    // beneath. Gives how many points were pressed.
    int pressEveryPanel(const std::string& where) {
        frames(1);
        struct Point {
            Vec2 at;
            const SceneNode* panel;
            std::vector<const SceneNode*> above;
        };
        std::vector<Point> points;
        for (float y = -340; y <= 340; y += 40)
            for (float x = -620; x <= 620; x += 40) {
                const Vec2 p{x, y};
                const auto& list = drawn();
                int topPanel = -1;
                for (int i = 0; i < static_cast<int>(list.size()); ++i) {
                    const auto& d = list[i];
                    const float inset = std::min(d.w, d.h) * 0.12f;
                    if (Box{d.x, d.y, d.w, d.h}.contains(p, inset) && isSolidPanel(d) && !controlOf(d.node))
                        topPanel = i;
                }
                if (topPanel < 0) continue;
                Point pt{p, list[topPanel].node, {}};
                bool overControl = false;
                for (size_t i = topPanel + 1; i < list.size(); ++i)
                    if (Box{list[i].x, list[i].y, list[i].w, list[i].h}.contains(p)) {
                        overControl = overControl || controlOf(list[i].node);
                        pt.above.push_back(list[i].node);
                    }
                if (!overControl) points.push_back(pt);
            }
        int pressed = 0;
        for (const Point& pt : points) {
            const std::string panel = pt.panel->path();
            std::vector<std::string> above;
            for (const SceneNode* a : pt.above) above.push_back(a->path());
            SceneNode* got = pressAt(pt.at);
            ++pressed;
            if (!got) continue;
            bool ok = related(got, pt.panel);
            for (const SceneNode* a : pt.above) ok = ok || related(got, a);
            EXPECT_TRUE(ok) << where << ": a tap at (" << pt.at.x << ", " << pt.at.y << ") on " << panel
                            << " reached " << got->path() << " beneath it";
        }
        return pressed;
    }

    // A screenshot's pixel at a canvas point.
    support::Rgb pixelAt(Vec2 p, const std::string& name) {
        const support::Shot shot = drive.screenshot(name);
        if (shot.px.empty()) return {};
        const Viewport& v = win.renderer().viewport();
        return shot.at(static_cast<int>(v.offsetX + (p.x + kCanvasWidth / 2) * v.scale),
                       static_cast<int>(v.offsetY + (kCanvasHeight / 2 - p.y) * v.scale));
    }

    bool shown(const std::string& path) {
        SceneNode* n = find(path);
        return n && n->activeInHierarchy() && n->lossyScale().x != 0;
    }

    // The title, the house choice and the character creation, by mouse and keyboard:
    // a house named with Enter, a character named with Enter.
    void newGame() {
        ASSERT_TRUE(shown("Title"));
        EXPECT_GE(pressEveryControl("title"), 2);  // play and quit
        tapDrawn(find("Jogar"));
        ASSERT_TRUE(shown("HouseChoice"));
        EXPECT_GE(pressEveryControl("house choice"), 2);

        // A card opens the name panel; another card while it is open closes it, and that
        // house is the chosen one. The chosen card is marked while the panel is open.
        tapDrawn(find("casa-b"));
        ASSERT_TRUE(shown("HouseChoice/NameChoice"));
        tapDrawn(find("casa-a"));
        ASSERT_FALSE(shown("HouseChoice/NameChoice"));
        tapDrawn(find("casa-a"));
        ASSERT_TRUE(shown("HouseChoice/NameChoice"));
        EXPECT_TRUE(shown("casa-a/Marca"));
        EXPECT_FALSE(shown("casa-b/Marca"));
        EXPECT_GE(pressEveryControl("house name"), 4);  // two cards, the field, buy
        tapDrawn(find("HouseChoice/NameChoice/Input"));
        type("Casa da Ana");
        key(SDLK_RETURN);
        ASSERT_TRUE(shown("CharacterWindow")) << "Enter did not buy the house";
        EXPECT_EQ(user().houseName, "Casa da Ana");

        tapDrawn(find("Slot-bia"));
        ASSERT_TRUE(shown("CharacterWindow/NameChoice"));
        EXPECT_TRUE(shown("Slot-bia/Marca"));
        EXPECT_GE(pressEveryControl("character creation"), 6);  // four cards, the field, create
        tapDrawn(find("CharacterWindow/NameChoice/Input"));
        type("Bia");
        key(SDLK_RETURN);
        ASSERT_EQ(user().getSceneCharacters().size(), 1u) << "Enter did not create the character";
        frames(3);
        ASSERT_TRUE(find("HouseController"));
    }
};

}  // namespace

TEST(PlayInTheWindow, EveryDrawnControlAnswersATapAtItsCentre) {
    Play play;
    ASSERT_NO_FATAL_FAILURE(play.open());
    ASSERT_NO_FATAL_FAILURE(play.newGame());
    User& user = play.user();

    // The house view: arrows, shop, jobs, video, save, sound, upgrade, walls, the character.
    EXPECT_GE(play.pressEveryControl("house view"), 10);

    // A held button sinks and darkens until the pointer leaves it.
    SceneNode* shopButton = play.find("HouseMenu(Clone)/Loja");
    std::optional<Box> shopBox = play.drawnBox(shopButton);
    ASSERT_TRUE(shopBox);
    const Vec2 rim{shopBox->x, shopBox->y - shopBox->h * 0.36f};
    auto before = play.pixelAt(rim, "up.png");
    play.mouse(SDL_MOUSEMOTION, shopBox->centre());
    play.mouse(SDL_MOUSEBUTTONDOWN, shopBox->centre());
    play.frames(1);
    auto held = play.pixelAt(rim, "held.png");
    EXPECT_LT(held.r + held.g + held.b, before.r + before.g + before.b) << "a held button looks the same";
    play.mouse(SDL_MOUSEMOTION, {0, -100});
    play.frames(1);
    auto left = play.pixelAt(rim, "left.png");
    EXPECT_EQ(left.r + left.g + left.b, before.r + before.g + before.b);
    play.mouse(SDL_MOUSEBUTTONUP, {0, -100});
    play.frames(1);
    EXPECT_FALSE(play.shown("HouseSHOP")) << "a release away from the button clicked it";

    // The shop: its tabs and cards; a bed bought from the bedroom page.
    play.tapDrawn(shopButton);
    ASSERT_TRUE(play.shown("HouseSHOP"));
    EXPECT_GE(play.pressEveryControl("shop"), 15);  // five tabs, ten cards
    play.tapDrawn(play.find("HouseSHOP/Abas/AbaQuarto"));
    EXPECT_TRUE(play.shown("HouseSHOP/Abas/AbaQuarto/Aberta"));
    EXPECT_FALSE(play.shown("HouseSHOP/Abas/AbaSala/Aberta"));
    const double money = user.money;
    user.money = 100000;
    play.tapDrawn(play.find("HouseSHOP/Paginas/Quarto/Cama"));
    EXPECT_FALSE(play.shown("HouseSHOP"));
    ASSERT_EQ(user.getHouseItens().size(), 1u);
    EXPECT_LT(user.money, 100000);
    user.money = money;
    Item* bed = user.getHouseItens()[0].get();

    // The bed's menu opens beside it; Escape closes it again.
    play.tapDrawn(bed->node());
    SceneNode* menu = bed->getItemMenu();
    ASSERT_TRUE(menu->activeInHierarchy());
    EXPECT_GE(play.pressEveryControl("item menu"), 3);
    // A press on the room around the bed closes its menu: opened again for Escape.
    if (!menu->activeSelf()) play.tapDrawn(bed->node());
    ASSERT_TRUE(menu->activeSelf());
    play.key(SDLK_ESCAPE);
    EXPECT_FALSE(menu->activeSelf());

    // The jobs: all three count down for three minutes, then a tap on a card pays.
    play.tapDrawn(play.find("JobsOpen"));
    ASSERT_TRUE(play.shown("JobsWindow"));
    EXPECT_GE(play.pressEveryControl("jobs"), 4);
    play.seconds(181);
    SceneNode* chef = play.find("JobsWindow/Chef");
    ASSERT_TRUE(chef->getComponent<JobController>()->getPodeTrabalhar());
    EXPECT_TRUE(play.shown("JobsWindow/Chef/Pronto"));
    const double beforePay = user.money;
    play.tapDrawn(chef);
    EXPECT_GE(user.money - beforePay, 20000);
    play.key(SDLK_ESCAPE);
    EXPECT_FALSE(play.shown("JobsWindow")) << "Escape did not close the jobs";

    // A wall opens the colour picker; Escape closes it.
    play.tapDrawn(play.find("Parede1"));
    ASSERT_TRUE(play.shown("ColorPicker"));
    EXPECT_GE(play.pressEveryControl("colour picker"), 10);
    play.key(SDLK_ESCAPE);
    EXPECT_FALSE(play.shown("ColorPicker"));

    // The character: selected by a tap, ringed, its need panel shown.
    Character* bia = user.getSceneCharacters()[0].get();
    play.tapDrawn(bia->node());
    EXPECT_TRUE(bia->selected);
    EXPECT_TRUE(bia->selectionRing->activeSelf());

    // The next room.
    play.tapDrawn(play.find("HouseController/Right"));
    EXPECT_EQ(play.find("HouseController")->getComponent<HouseController>()->comodoAtual, 1);
    EXPECT_GE(play.pressEveryControl("bedroom"), 8);
    EXPECT_EQ(play.w.log->errorCount(), 0);
}

TEST(PlayInTheWindow, ATapOnABarWindowOrPanelReachesNothingBeneathIt) {
    Play play;
    ASSERT_NO_FATAL_FAILURE(play.open());
    ASSERT_NO_FATAL_FAILURE(play.newGame());
    // The first-run guide's hint lets taps through on purpose (to what it points at): it
    // is skipped, so that only the house view's own panels are pressed.
    play.tapDrawn(play.find("Guia/Painel/Dica/Pular"));

    // The top band, the upgrade card's frame, the character's need panel.
    Character* bia = play.user().getSceneCharacters()[0].get();
    play.tapDrawn(bia->node());
    ASSERT_TRUE(bia->profileMenu->activeInHierarchy());
    EXPECT_GE(play.pressEveryPanel("house view"), 30);
    EXPECT_FALSE(play.shown("ColorPicker"));

    struct Window {
        const char* name;
        const char* opener;
        const char* shownNode;
    };
    const Window windows[] = {
        {"shop", "HouseMenu(Clone)/Loja", "HouseSHOP"},
        {"jobs", "JobsOpen", "JobsWindow"},
        {"colour picker", "Parede2", "ColorPicker"},
    };
    for (const Window& win : windows) {
        play.tapDrawn(play.find(win.opener));
        ASSERT_TRUE(play.shown(win.shownNode)) << win.name;
        EXPECT_GE(play.pressEveryPanel(win.name), 10);
        EXPECT_TRUE(play.shown(win.shownNode)) << "a tap on the " << win.name << " closed it";
        play.key(SDLK_ESCAPE);
        EXPECT_FALSE(play.shown(win.shownNode)) << win.name;
    }
    EXPECT_EQ(play.w.log->errorCount(), 0);
}
