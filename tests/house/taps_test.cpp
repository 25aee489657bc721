// What a tap on the real main scene reaches once a game is under way: the top bar and
// every window take the taps that land on them, so nothing of the house beneath reacts.

#include <functional>
#include <string>
#include <vector>

#include "HouseWorld.h"
#include "characters/Character.h"
#include "items/Item.h"
#include "painting/ColorPicker.h"
#include "painting/Paintable.h"

namespace house_test {
namespace {

using luma::Vec2;

struct RealGame : ::testing::Test {
    luma::test::TestWorld w{true};
    SceneNode* ui = nullptr;

    void SetUp() override {
        ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
        w.frames(1);
        ui = w.find("UserInterface");
        w.engine->click(ui->findChild("Title")->findChild("Jogar"));
        SceneNode* choice = ui->findChild("HouseChoice");
        w.engine->click(choice->findChild("Cards")->findChild("casa-b"));
        w.engine->typeText(choice->findChild("NameChoice")->findChild("Input"), "Lar");
        w.engine->click(choice->findChild("NameChoice")->findChild("Comprar"));
        w.frames(1);
        SceneNode* creation = w.find("Characters/CharacterWindow");
        ASSERT_NE(creation, nullptr);
        w.engine->click(creation->findChild("Kinds")->child(0));
        w.engine->typeText(creation->findChild("NameChoice")->findChild("Input"), "Bia");
        w.engine->click(creation->findChild("NameChoice")->findChild("Confirm"));
        w.frames(2);
        ASSERT_NE(house(), nullptr);
    }

    HouseController* house() {
        SceneNode* n = w.find("HouseController");
        return n ? n->getComponent<HouseController>() : nullptr;
    }
    User* user() { return w.find("User")->getComponent<User>(); }
    bool within(const SceneNode* ancestor, const SceneNode* n) { return n && ancestor->isAncestorOf(n); }

    // A tap as the window front end makes it: press and release on what is hit there.
    void tap(Vec2 p) {
        w.engine->press(w.engine->hitTest(p));
        w.engine->release(w.engine->hitTest(p));
        w.frames(1);
    }

    // Points spread over a node's picture, a little inside its edges.
    std::vector<Vec2> pointsOver(const SceneNode* n) {
        auto* img = n->getComponent<luma::ImageWidget>();
        luma::Vec3 c = n->position(), s = n->lossyScale();
        float hw = img->size.x * s.x / 2 - 4, hh = img->size.y * s.y / 2 - 4;
        std::vector<Vec2> out;
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 4; ++j)
                out.push_back({c.x - hw + 2 * hw * i / 6, c.y - hh + 2 * hh * j / 4});
        return out;
    }

    // Where a node comes in the drawing order of the whole scene (later is on top).
    size_t drawOrder(const SceneNode* target) {
        size_t at = 0, found = 0;
        std::function<void(const SceneNode&)> walk = [&](const SceneNode& n) {
            if (&n == target) found = at;
            ++at;
            for (auto& c : n.children()) walk(*c);
        };
        for (auto& r : w.engine->roots()) walk(*r);
        return found;
    }

    // Every tap on the window's panel reaches the window, or something drawn on top of
    // it; never what lies beneath, never nothing.
    void expectTakesItsTaps(const SceneNode* window, const SceneNode* panel, const std::string& what) {
        ASSERT_TRUE(window && window->activeInHierarchy()) << what;
        for (Vec2 p : pointsOver(panel)) {
            SceneNode* hit = w.engine->hitTest(p);
            const bool onTop = hit && !within(window, hit) && drawOrder(hit) > drawOrder(window) &&
                               !hit->isAncestorOf(window);
            EXPECT_TRUE(within(window, hit) || onTop)
                << what << ": a tap at (" << p.x << ", " << p.y << ") reaches "
                << (hit ? w.engine->pathOf(hit) : "nothing");
        }
    }
    void expectTakesItsTaps(const SceneNode* window, const std::string& what) {
        expectTakesItsTaps(window, window, what);
    }

    Item* buyBed() {
        user()->money = 1e7;
        w.engine->click(w.find("Loja"));  // the house view's copy of the menu
        w.frames(1);
        w.engine->click(w.find("HouseSHOP/Abas/AbaQuarto"));
        SceneNode* entry = w.find("HouseSHOP/Paginas/Quarto/Cama");
        if (!entry) return nullptr;
        if (house()->comodoAtual == 0) house()->passarComodo();  // into the bedroom
        w.engine->click(entry);
        w.engine->click(w.find("HouseSHOP/Fechar"));
        w.frames(1);
        return user()->getHouseItens().back().get();
    }
};

TEST_F(RealGame, TheTopBarTakesEveryTapOnIt) {
    ColorPicker* picker = nullptr;
    for (auto& r : w.engine->roots())
        if (SceneNode* n = r->findChild("Painting"))
            picker = n->findChild("ColorPicker")->getComponent<ColorPicker>();
    ASSERT_NE(picker, nullptr);
    SceneNode* rooms = house()->comodosGO.get();
    SceneNode* saveButton = w.find("Game/PlayerBar/SaveButton");
    ASSERT_NE(saveButton, nullptr);
    // Across the whole band: the level star, the experience bar, the house name, the
    // balance and the gaps between them, above the walls of the room.
    for (float y : {278.f, 300.f, 318.f, 340.f, 356.f}) {
        for (float x = -620; x <= 620; x += 40) {
            SceneNode* hit = w.engine->hitTest({x, y});
            EXPECT_FALSE(within(rooms, hit))
                << "a tap at (" << x << ", " << y << ") reaches " << w.engine->pathOf(hit);
        }
    }
    tap({-570, 318});  // the level star, over a wall
    EXPECT_FALSE(picker->node()->activeInHierarchy()) << "the wall beneath opened the colour picker";
    // The controls on the bar still answer.
    EXPECT_TRUE(within(saveButton, w.engine->hitTest({saveButton->position().x, saveButton->position().y})));
}

TEST_F(RealGame, EveryWindowTakesTheTapsOnIt) {
    Item* bed = buyBed();
    ASSERT_NE(bed, nullptr);

    w.engine->click(w.find("Loja"));
    w.frames(1);
    expectTakesItsTaps(w.find("UserInterface/HouseSHOP"), "the shop");
    w.engine->click(w.find("HouseSHOP/Fechar"));

    bed->mostrarItemMenu();
    expectTakesItsTaps(bed->getItemMenu(), "the item menu");
    bed->showSellOptions();
    expectTakesItsTaps(bed->getSellOptionsMenu(), bed->getSellOptionsMenu()->findChild("Panel"),
                       "the sell dialog");
    bed->closeSellOptions();

    SceneNode* wall = nullptr;
    for (auto& c : house()->getComodoAtualGO()->child(0)->child(0)->children())
        if (c->getComponent<Paintable>()) wall = c.get();
    ASSERT_NE(wall, nullptr);
    w.engine->click(wall);
    w.frames(1);
    ASSERT_TRUE(ColorPicker::INSTANCE);
    expectTakesItsTaps(ColorPicker::INSTANCE->node(), "the colour picker");
    w.engine->click(wall);  // a second tap on the wall closes it
    ASSERT_FALSE(ColorPicker::INSTANCE->node()->activeSelf());

    SceneNode* upgrade = w.find("HouseUpgrade")->findChild("Confirmar");
    upgrade->setActive(true);
    upgrade->setAsLastSibling();
    expectTakesItsTaps(upgrade, "the upgrade question");
    upgrade->setActive(false);

    w.find("Jobs/JobsWindow")->setLocalScale(1);
    expectTakesItsTaps(w.find("Jobs/JobsWindow"), "the jobs");
}

TEST_F(RealGame, OpeningAnotherWindowClosesEveryOpenSellDialog) {
    Item* bed = buyBed();
    ASSERT_NE(bed, nullptr);
    Item* second = buyBed();
    ASSERT_NE(second, nullptr);
    SceneNode* wall = nullptr;
    for (auto& c : house()->getComodoAtualGO()->child(0)->child(0)->children())
        if (c->getComponent<Paintable>()) wall = c.get();
    ASSERT_NE(wall, nullptr);
    struct Case {
        const char* what;
        std::function<void()> open;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"another item's menu", [&] { second->mostrarItemMenu(); }, [&] { second->voltar(); }},
        {"the colour picker", [&] { w.engine->click(wall); }, [&] { w.engine->click(wall); }},
        {"the shop", [&] { w.engine->click(w.find("Loja")); },
         [&] { w.engine->click(w.find("HouseSHOP/Fechar")); }},
    };
    for (const Case& c : cases) {
        bed->showSellOptions();
        second->showSellOptions();
        bed->showSellOptions();  // two dialogs open, the one created last is not on top
        ASSERT_TRUE(bed->getSellOptionsMenu()->activeSelf() && second->getSellOptionsMenu()->activeSelf());
        c.open();
        w.frames(1);
        EXPECT_FALSE(bed->getSellOptionsMenu()->activeSelf()) << c.what;
        EXPECT_FALSE(second->getSellOptionsMenu()->activeSelf()) << c.what;
        c.close();
        w.frames(1);
    }
}

TEST_F(RealGame, TheStatusLineIsNotDrawnAcrossACharacter) {
    SceneNode* status = house()->statusTX->node();
    auto* label = house()->statusTX.get();
    for (auto& ref : user()->getSceneCharacters()) {
        Character* c = ref.get();
        ASSERT_NE(c, nullptr);
        auto* img = c->node()->getComponent<luma::ImageWidget>();
        luma::Vec3 at = c->node()->position(), s = c->node()->lossyScale();
        const float top = at.y + img->size.y * s.y / 2, bottom = at.y - img->size.y * s.y / 2;
        const float textTop = status->position().y + label->fontSize / 2,
                    textBottom = status->position().y - label->fontSize / 2;
        EXPECT_TRUE(textBottom > top || textTop < bottom)
            << "the line at y " << status->position().y << " runs across " << c->nome << " (" << bottom
            << " to " << top << ")";
    }
}

}  // namespace
}  // namespace house_test
