// The game in its own window, played by mouse events: the first-run guide shows each
// step's hint and arrow and moves on when the player does what it asks, and the next run
// on the same data shows no guide; the settings fill the screen and remember it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "characters/Character.h"
#include "game/Guia.h"
#include "game/Settings.h"
#include "game/User.h"
#include "platform/Widgets.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "proof/MainGame.h"
#include "support/WindowDriver.h"
#include "ui/Tradutor.h"

namespace {

struct Played {
    proof::MainGame game;
    std::unique_ptr<luma::Window> win;
    std::optional<support::WindowDriver> drive;
    std::string language = "en";

    void open() {
        win = std::make_unique<luma::Window>(*game.engine);
        ASSERT_TRUE(win->open(support::testWindow(game.dir, language))) << win->error();
        win->renderer().recordDrawn(true);
        drive.emplace(*win, *game.engine, game.dir);
    }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) win->frame(dt);
    }
    // A press and a release on the middle of a node that is on screen (an active one).
    void tap(const std::string& name, luma::Vec3 offset = {}) {
        luma::SceneNode* n = game.engine->find(name);
        ASSERT_NE(n, nullptr) << name << " is not on screen";
        luma::Vec3 at = n->position();
        at = {at.x + offset.x, at.y + offset.y, 0};
        drive->mouse(SDL_MOUSEBUTTONDOWN, luma::Vec2{at.x, at.y});
        frames(1);
        drive->mouse(SDL_MOUSEBUTTONUP, luma::Vec2{at.x, at.y});
        frames(1);
    }
    void type(const std::string& field, const char* utf8) {
        tap(field);
        drive->text(utf8);
        frames(1);
    }

    // From the title to the house view with Ana, at the guide's first step.
    void newGame() {
        frames(2);
        tap("Jogar");
        tap("casa-a");
        type("HouseChoice/NameChoice/Input", "Casa da Ana");
        tap("Comprar");
        tap("Slot-ana");
        type("CharacterWindow/NameChoice/Input", "Ana");
        tap("Confirm");
        frames(5);
        ASSERT_EQ(guia()->passo, 0);
    }

    Guia* guia() { return game.component<Guia>("Guia"); }
    bool guideShown() {
        luma::SceneNode* p = game.at("Guia/Painel");
        return p && p->activeInHierarchy();
    }
    std::string hint() { return guia()->dicaTX->text; }
    std::string wording(const std::string& key) { return Tradutor::INSTANCE->getText(key).value_or("?"); }

    // Where the last frame drew things, in output pixels: a node's picture, and texts.
    std::optional<luma::PixelRect> drawnAt(const luma::SceneNode* n) {
        for (const auto& d : win->renderer().drawn())
            if (d.node == n) {
                luma::FloatRect r = win->renderer().viewport().toPixels(d.x, d.y, d.w, d.h);
                return luma::PixelRect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                                       static_cast<int>(r.h)};
            }
        return std::nullopt;
    }
    std::optional<luma::PixelRect> textAt(const std::string& text) {
        for (const auto& item : win->renderer().list().items())
            if (item.kind == luma::DrawKind::Text && item.text == text) return item.bounds();
        return std::nullopt;
    }
    std::vector<std::string> textsUnder(const luma::PixelRect& r) {
        std::vector<std::string> out;
        for (const auto& item : win->renderer().list().items())
            if (item.kind == luma::DrawKind::Text && !luma::intersect(item.bounds(), r).empty())
                out.push_back(item.text);
        return out;
    }
};

}  // namespace

TEST(GuideWindow, ANewGameIsGuidedStepByStepAndTheNextRunIsLeftAlone) {
    Played p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.frames(2);
    EXPECT_FALSE(p.guideShown()) << "not over the title";
    p.tap("Jogar");
    p.tap("casa-a");
    p.type("HouseChoice/NameChoice/Input", "Casa da Ana");
    p.tap("Comprar");
    p.tap("Slot-ana");
    p.type("CharacterWindow/NameChoice/Input", "Ana");
    p.tap("Confirm");
    p.frames(5);
    ASSERT_TRUE(p.game.engine->find("HouseController")) << "no house view";

    // Each step: its hint shows, counted, with the arrow on screen; doing it moves on.
    auto expectStep = [&](int index, const char* key) {
        ASSERT_TRUE(p.guideShown()) << key;
        EXPECT_EQ(p.guia()->passo, index) << key;
        EXPECT_EQ(p.hint(), p.wording(key));
        EXPECT_EQ(p.guia()->contadorTX->text, std::to_string(index + 1) + "/8");
        luma::SceneNode* arrow = p.guia()->seta.get();
        EXPECT_NE(arrow->lossyScale().x, 0) << key << ": no arrow";
        luma::Vec3 at = arrow->position();
        EXPECT_TRUE(at.x > -640 && at.x < 640 && at.y > -360 && at.y < 360) << key << ": arrow off screen";
        // Beside what it points at, over none of the words on screen (the hint's included).
        p.frames(1);
        std::optional<luma::PixelRect> drawn = p.drawnAt(arrow);
        ASSERT_TRUE(drawn) << key;
        EXPECT_EQ(p.textsUnder(*drawn), std::vector<std::string>{}) << key;
    };
    expectStep(0, "GUIA_PERSONAGEM_MENINA");
    // A window over the house view hides the guide until it is closed: the hint would
    // cover it, and the arrow point at what is under it.
    p.tap("JobsOpen");
    EXPECT_FALSE(p.guideShown()) << "over the jobs";
    p.tap("JobsWindow/Fechar");
    EXPECT_TRUE(p.guideShown());
    p.tap("MenuButton");
    EXPECT_FALSE(p.guideShown()) << "over the menu";
    p.tap("GameMenu/Janela/Painel/Continuar");
    expectStep(0, "GUIA_PERSONAGEM_MENINA");
    p.tap("ana(Clone)");
    expectStep(1, "GUIA_LOJA");
    // The hint never takes a tap: the shop button under the guide works as ever.
    p.tap("HouseMenu(Clone)/Loja");
    expectStep(2, "GUIA_CAMA");  // shown over the shop, since it points into it
    // Without its skip button, which would lie over the shop's items on a small screen.
    EXPECT_FALSE(p.drawnAt(p.game.at("Guia/Painel/Dica/Pular"))) << "skip over the shop";
    p.tap("AbaQuarto");
    // The bed is paid after 87 s of salary.
    p.frames(180, 0.5);
    expectStep(2, "GUIA_CAMA");
    p.tap("Paginas/Quarto/Cama");
    expectStep(3, "GUIA_DORMIR_MENINA");
    // Her panel is open over the bed: the bed is tapped at its lower part.
    p.tap("Cama Variant(Clone)", {0, -50, 0});
    expectStep(3, "GUIA_DORMIR_MENINA");  // now at the bed's menu
    // The sell dialog is a window too, however little of the screen it takes: the arrow
    // would be drawn over it.
    p.tap("UserInterface/ItemMenu/SellButton");
    EXPECT_FALSE(p.guideShown()) << "over the sell dialog";
    p.tap("UserInterface/SellOptions/BackButton");
    p.tap("Cama Variant(Clone)", {0, -50, 0});
    expectStep(3, "GUIA_DORMIR_MENINA");
    p.tap("UserInterface/ItemMenu/ActionButton");
    ASSERT_TRUE(p.game.engine->find("ana(Clone)")->getComponent<Character>()->dormindo);
    expectStep(4, "GUIA_TRABALHOS");
    EXPECT_TRUE(p.drawnAt(p.game.at("Guia/Painel/Dica/Pular"))) << "over the house view, it can be skipped";
    p.tap("JobsOpen");
    EXPECT_EQ(p.guia()->passo, 5);
    EXPECT_FALSE(p.guideShown()) << "the next step waits for the jobs to be closed";
    p.tap("JobsWindow/Fechar");
    expectStep(5, "GUIA_VIDEO");
    p.tap("RewardVideo");
    for (int i = 0; i < 600 && p.guia()->passo == 5; ++i) p.frames(1);
    expectStep(6, "GUIA_PAREDE");
    // Beside her: she stands in front of the wall's middle.
    p.tap("Parede2", {-400, 0, 0});
    EXPECT_EQ(p.guia()->passo, 7);
    EXPECT_FALSE(p.guideShown()) << "the next step waits for the colours to be closed";
    p.tap("ColorPicker/Fechar");
    expectStep(7, "GUIA_SALVAR");
    p.tap("SaveButton");
    p.frames(1);
    EXPECT_FALSE(p.guideShown()) << "the guide ends with the last step";
    EXPECT_EQ(p.game.engine->prefs().getInt(Guia::DONE_KEY, 0), 1);

    // The next run of the game on the same data: straight into the house, no guide.
    p.win.reset();
    p.game.restart();
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.frames(30);
    ASSERT_TRUE(p.game.engine->find("HouseController"));
    EXPECT_FALSE(p.guideShown());
}

TEST(GuideWindow, SkippingAtAnyStepEndsItForGoodUntilTheSettingsOfferItAgain) {
    Played p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.frames(2);
    p.tap("Jogar");
    p.tap("casa-a");
    p.type("HouseChoice/NameChoice/Input", "Casa");
    p.tap("Comprar");
    p.tap("Slot-bia");
    p.type("CharacterWindow/NameChoice/Input", "Bia");
    p.tap("Confirm");
    p.frames(5);
    p.tap("bia(Clone)");
    ASSERT_EQ(p.guia()->passo, 1);
    p.tap("Guia/Painel/Dica/Pular");
    EXPECT_FALSE(p.guideShown());
    p.frames(10);
    EXPECT_FALSE(p.guideShown());
    p.tap("SaveButton");  // so that the next run opens the house view

    p.win.reset();
    p.game.restart();
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.frames(5);
    EXPECT_FALSE(p.guideShown());
    // Offered again from the settings: back to the first step.
    p.game.component<Settings>("Settings")->abrir();  // the house view's menu opens it so
    p.frames(1);
    p.tap("Settings/Window/Guia");
    EXPECT_FALSE(p.game.at("Settings/Window")->activeSelf()) << "the settings close for the guide";
    p.frames(2);
    EXPECT_TRUE(p.guideShown());
    EXPECT_EQ(p.guia()->passo, 0);
}

TEST(SettingsWindow, FullscreenIsToggledFromTheSettingsAndKeptForTheNextRun) {
    Played p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.frames(2);
    auto full = [&] { return (SDL_GetWindowFlags(p.win->sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    EXPECT_FALSE(full());
    p.tap("Title/Configuracoes");
    ASSERT_TRUE(p.game.at("Settings/Window/TelaCheia")->activeInHierarchy())
        << "a desktop window can fill the screen";
    auto* caption = p.game.component<luma::TextLabel>("Settings/Window/TelaCheia/Alternar/Label");
    EXPECT_EQ(caption->text, p.wording("NAO"));
    p.tap("Settings/Window/TelaCheia/Alternar");
    EXPECT_TRUE(full());
    EXPECT_EQ(caption->text, p.wording("SIM"));

    p.win.reset();
    p.game.restart();
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.frames(2);
    EXPECT_TRUE(full()) << "the next run starts filling the screen";
    p.tap("Title/Configuracoes");
    p.tap("Settings/Window/TelaCheia/Alternar");
    EXPECT_FALSE(full());
}

TEST(GuideWindow, TheFirstArrowAndEveryHintLeaveTheTextsAroundThemClearInBothLanguages) {
    for (const char* language : {"en", "pt-BR"}) {
        SCOPED_TRACE(language);
        Played p;
        p.language = language;
        ASSERT_NO_FATAL_FAILURE(p.open());
        ASSERT_NO_FATAL_FAILURE(p.newGame());

        // Over her head, clear of her name (the arrow's whole square, both its pictures).
        p.frames(1);
        std::optional<luma::PixelRect> arrow = p.drawnAt(p.guia()->seta.get());
        ASSERT_TRUE(arrow);
        ASSERT_TRUE(p.textAt("Ana")) << "her name is not drawn";
        EXPECT_EQ(p.textsUnder(*arrow), std::vector<std::string>{});

        // Each step's hint, however long in this language, stays on its panel between the
        // step counter and the skip button.
        std::optional<luma::PixelRect> panel = p.drawnAt(p.game.at("Guia/Painel/Dica"));
        std::optional<luma::PixelRect> skip = p.drawnAt(p.game.at("Guia/Painel/Dica/Pular"));
        std::optional<luma::PixelRect> counter = p.textAt("1/8");
        ASSERT_TRUE(panel && skip && counter);
        for (const PassoGuia& step : p.guia()->passos) {
            const std::string hint = p.wording(step.dica);
            p.guia()->dicaTX->setText(hint);
            p.frames(1);
            std::optional<luma::PixelRect> text = p.textAt(hint);
            ASSERT_TRUE(text) << hint;
            EXPECT_EQ(luma::intersect(*text, *panel), *text) << hint << ": off its panel";
            EXPECT_TRUE(luma::intersect(*text, *skip).empty()) << hint << ": under the skip button";
            EXPECT_TRUE(luma::intersect(*text, *counter).empty()) << hint << ": over the step counter";
        }
    }
}

TEST(GuideWindow, TheGameMenuHidesTheGuideUntilItIsClosed) {
    Played p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    ASSERT_NO_FATAL_FAILURE(p.newGame());
    p.tap("ana(Clone)");
    ASSERT_EQ(p.guia()->passo, 1) << "the arrow points at the shop";
    p.tap("MenuButton");
    ASSERT_TRUE(p.game.at("Game/GameMenu/Janela")->activeInHierarchy());
    p.frames(1);
    // Neither the arrow, nor the hint, nor its skip button is left over the menu.
    for (const char* part : {"Guia/Painel/Seta", "Guia/Painel/Dica", "Guia/Painel/Dica/Pular"})
        EXPECT_FALSE(p.drawnAt(p.game.at(part))) << part << " is drawn over the menu";
    p.tap("GameMenu/Janela/Painel/Continuar");
    p.frames(1);
    EXPECT_TRUE(p.guideShown());
    EXPECT_TRUE(p.drawnAt(p.guia()->seta.get())) << "the arrow is back";
}
