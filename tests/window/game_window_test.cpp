// The game in its own window, played by mouse events: the first-run guide shows each
// step's hint and arrow and moves on when the player does what it asks, and the next run
// on the same data shows no guide; the settings fill the screen and remember it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "characters/Character.h"
#include "game/User.h"
#include "platform/Widgets.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "proof/MainGame.h"
#include "ui/Guia.h"
#include "ui/Settings.h"
#include "ui/Tradutor.h"

namespace {

struct Played {
    proof::MainGame game;
    std::unique_ptr<luma::Window> win;

    void open(const char* language = "en") {
        win = std::make_unique<luma::Window>(*game.engine);
        luma::WindowOptions o;
        o.hidden = true;
        o.softwareRenderer = true;
        o.audioDriver = "dummy";
        o.dataDir = game.dir.string();
        o.language = language;
        if (!std::getenv("DISPLAY")) o.videoDriver = "offscreen";
        ASSERT_TRUE(win->open(o)) << win->error();
    }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) win->frame(dt);
    }
    void mouse(Uint32 type, luma::Vec3 canvas) {
        // The window is 1280 x 720, the canvas itself: origin at the centre, y up.
        const int x = static_cast<int>(640 + canvas.x), y = static_cast<int>(360 - canvas.y);
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(win->sdlWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // A press and a release on the middle of a node that is on screen (an active one).
    void tap(const std::string& name, luma::Vec3 offset = {}) {
        luma::SceneNode* n = game.engine->find(name);
        ASSERT_NE(n, nullptr) << name << " is not on screen";
        luma::Vec3 at = n->position();
        at = {at.x + offset.x, at.y + offset.y, 0};
        mouse(SDL_MOUSEBUTTONDOWN, at);
        frames(1);
        mouse(SDL_MOUSEBUTTONUP, at);
        frames(1);
    }
    void type(const std::string& field, const char* utf8) {
        tap(field);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(win->sdlWindow());
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        SDL_PushEvent(&e);
        frames(1);
    }

    Guia* guia() { return game.component<Guia>("Guia"); }
    bool guideShown() {
        luma::SceneNode* p = game.at("Guia/Painel");
        return p && p->activeInHierarchy();
    }
    std::string hint() { return guia()->dicaTX->text; }
    std::string wording(const std::string& key) { return Tradutor::INSTANCE->getText(key).value_or("?"); }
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
    };
    expectStep(0, "GUIA_PERSONAGEM");
    // A window over the house view hides the guide until it is closed: the hint would
    // cover it, and the arrow point at what is under it.
    p.tap("JobsOpen");
    EXPECT_FALSE(p.guideShown()) << "over the jobs";
    p.tap("JobsWindow/Fechar");
    EXPECT_TRUE(p.guideShown());
    p.tap("MenuButton");
    EXPECT_FALSE(p.guideShown()) << "over the menu";
    p.tap("GameMenu/Janela/Painel/Continuar");
    expectStep(0, "GUIA_PERSONAGEM");
    p.tap("ana(Clone)");
    expectStep(1, "GUIA_LOJA");
    // The hint never takes a tap: the shop button under the guide works as ever.
    p.tap("HouseMenu(Clone)/Loja");
    expectStep(2, "GUIA_CAMA");  // shown over the shop, since it points into it
    p.tap("AbaQuarto");
    // The bed is paid after 87 s of salary.
    p.frames(180, 0.5);
    expectStep(2, "GUIA_CAMA");
    p.tap("Paginas/Quarto/Cama");
    expectStep(3, "GUIA_DORMIR");
    // Her panel is open over the bed: the bed is tapped at its lower part.
    p.tap("Cama Variant(Clone)", {0, -50, 0});
    p.tap("UserInterface/ItemMenu/ActionButton");
    ASSERT_TRUE(p.game.engine->find("ana(Clone)")->getComponent<Character>()->dormindo);
    expectStep(4, "GUIA_TRABALHOS");
    p.tap("JobsOpen");
    expectStep(5, "GUIA_VIDEO");
    p.tap("JobsWindow/Fechar");
    p.tap("RewardVideo");
    for (int i = 0; i < 600 && p.guia()->passo == 5; ++i) p.frames(1);
    expectStep(6, "GUIA_PAREDE");
    // Beside her: she stands in front of the wall's middle.
    p.tap("Parede2", {-400, 0, 0});
    expectStep(7, "GUIA_SALVAR");
    p.tap("ColorPicker/Fechar");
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

// The longer Portuguese hints once ran under the skip button and over the step count.
TEST(GuideWindow, EveryHintFitsBetweenTheStepCountAndTheSkipButtonInBothLanguages) {
    for (const char* language : {"en", "pt-BR"}) {
        SCOPED_TRACE(language);
        Played p;
        ASSERT_NO_FATAL_FAILURE(p.open(language));
        p.win->renderer().recordDrawn(true);
        p.frames(2);
        p.tap("Jogar");
        p.tap("casa-a");
        p.type("HouseChoice/NameChoice/Input", "Casa");
        p.tap("Comprar");
        p.tap("Slot-bia");
        p.type("CharacterWindow/NameChoice/Input", "Bia");
        p.tap("Confirm");
        p.frames(5);
        ASSERT_TRUE(p.guideShown());

        const luma::SceneNode* panel = p.game.at("Guia/Painel/Dica");
        const luma::SceneNode* skip = p.game.at("Guia/Painel/Dica/Pular");
        const luma::Viewport& view = p.win->renderer().viewport();
        for (const PassoGuia& step : p.guia()->passos) {
            SCOPED_TRACE(step.dica);
            const std::string words = p.wording(step.dica);
            p.guia()->dicaTX->text = words;
            p.frames(1);
            // Canvas units, x to the right and y up, as the drawn pictures are kept.
            struct Box {
                float left, right, bottom, top;
            };
            std::optional<Box> text, count, panelBox, skipBox;
            for (const luma::DrawItem& d : p.win->renderer().list().items()) {
                if (d.kind != luma::DrawKind::Text) continue;
                luma::Vec2 a = view.toCanvas(d.dst.x, d.dst.y + d.dst.h),
                           b = view.toCanvas(d.dst.x + d.dst.w, d.dst.y);
                if (d.text == words) text = Box{a.x, b.x, a.y, b.y};
                if (d.text == p.guia()->contadorTX->text) count = Box{a.x, b.x, a.y, b.y};
            }
            for (const auto& d : p.win->renderer().drawn()) {
                Box b{d.x - d.w / 2, d.x + d.w / 2, d.y - d.h / 2, d.y + d.h / 2};
                if (d.node == panel) panelBox = b;
                if (d.node == skip) skipBox = b;
            }
            ASSERT_TRUE(text && count && panelBox && skipBox) << "the hint is not all drawn";
            EXPECT_GT(text->left, count->right) << "over the step count";
            EXPECT_LT(text->right, skipBox->left) << "under the skip button";
            EXPECT_GE(text->bottom, panelBox->bottom) << "below the panel";
            EXPECT_LE(text->top, panelBox->top) << "above the panel";
        }
    }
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
