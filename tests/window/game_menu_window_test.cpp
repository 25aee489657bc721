// The game menu in the real window: every button answers a click at its drawn centre,
// Escape opens and closes it, and the phone's lifecycle events save the game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/Settings.h"
#include "platform/Widgets.h"
#include "platform/sdl/Window.h"
#include "support/TestWorld.h"
#include "support/WindowDriver.h"
#include "ui/SceneUtilities.h"

using namespace luma;
namespace fs = std::filesystem;

namespace {

struct MainInAWindow {
    test::TestWorld w{true};
    bool onFile = (w.restart(), true);  // a store file, so an export has a folder to go to
    Window win{*w.engine};
    support::WindowDriver drive{win, *w.engine, w.dir.parent_path() / "data"};

    MainInAWindow() {
        EXPECT_TRUE(w.engine->loadScene("Scenes/Main"));
        EXPECT_TRUE(win.open(support::testWindow(w.dir.parent_path() / "data"))) << win.error();
        frames(2);
    }
    ~MainInAWindow() { win.close(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) win.frame(1.0 / 60);
    }
    SceneNode* node(const char* path) {
        SceneNode* n = w.engine->find(path);
        EXPECT_TRUE(n) << path;
        return n;
    }
    // A mouse click where the node is drawn: its world position is its centre on the canvas.
    void clickAt(const char* path) {
        SceneNode* n = node(path);
        if (!n) return;
        const Vec2 at{n->position().x, n->position().y};
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            drive.mouse(type, at);
            frames(1);
        }
        frames(1);
    }
    void key(SDL_Keycode k) {
        drive.key(k);
        frames(1);
    }
    void appEvent(Uint32 type) {
        drive.event(type);
        frames(1);
    }
    bool shown(const char* path) {
        SceneNode* n = w.engine->find(path);
        return n && n->activeInHierarchy();
    }
    // A new game through the title, the house choice and the character window.
    void newGame() {
        Engine& e = *w.engine;
        e.click(node("Jogar"));
        frames(2);
        e.click(node("casa-a"));
        frames(1);
        e.typeText(node("HouseChoice/NameChoice/Input"), "Casa da Ana");
        e.click(node("Comprar"));
        frames(2);
        e.click(node("Slot-ana"));
        frames(1);
        e.typeText(node("CharacterWindow/NameChoice/Input"), "Ana");
        e.click(node("Confirm"));
        frames(5);
    }
};

}  // namespace

TEST(GameMenuInTheWindow, EachButtonAnswersAClickAtItsDrawnCentre) {
    MainInAWindow m;
    m.newGame();
    ASSERT_TRUE(m.shown("MenuButton"));
    struct Step {
        const char* click;
        const char* opens;   // shown after the click (or none)
        const char* closes;  // hidden after the click (or none)
    };
    const Step steps[] = {
        {"MenuButton", "Game/GameMenu/Janela", nullptr},
        {"Janela/Painel/Continuar", nullptr, "Game/GameMenu/Janela"},
        {"MenuButton", "Game/GameMenu/Janela", nullptr},
        {"Janela/Painel/Configuracoes", "Settings/Window", nullptr},
        {"Settings/Window/Fechar", nullptr, "Settings/Window"},
        {"Janela/Painel/JogosSalvos", "Janela/Saves", nullptr},
        {"Saves/Painel/Fechar", nullptr, "Janela/Saves"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        m.clickAt(s.click);
        if (s.opens) {
            EXPECT_TRUE(m.shown(s.opens));
        }
        if (s.closes) {
            EXPECT_FALSE(m.shown(s.closes));
        }
    }
    // Settings: the game's one settings window, over the menu; its music step is heard,
    // and Escape closes it before the menu.
    auto* settings = m.w.engine->findComponent<Settings>("Settings");
    ASSERT_TRUE(settings);
    m.clickAt("Janela/Painel/Configuracoes");
    const int before = settings->volumeMusica;
    m.clickAt("Settings/Window/Musica/Menos");
    EXPECT_EQ(settings->volumeMusica, before - 1);
    m.key(SDLK_ESCAPE);
    EXPECT_FALSE(m.shown("Settings/Window"));
    EXPECT_TRUE(m.shown("Game/GameMenu/Janela"));
    // Save: the save button's save, with its pop-up.
    m.clickAt("Janela/Painel/Salvar");
    EXPECT_TRUE(m.w.engine->prefs().getString("user"));
    EXPECT_EQ(m.w.engine->findComponent<TextLabel>("Game/MessagePop/TextBG/Text")->text, "Game saved");
    // Export, from the saved games: the line says where the file went, and it is there.
    m.clickAt("Janela/Painel/JogosSalvos");
    EXPECT_FALSE(m.shown("Saves/Painel/Importar")) << "no file dialog in the window, no Import";
    m.clickAt("Saves/Painel/Exportar");
    std::string said = m.w.engine->findComponent<TextLabel>("Saves/Painel/Exportado")->text;
    size_t at = said.find('/');
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_TRUE(fs::exists(said.substr(at))) << said;
    // A row of the list asks before it loads; No leaves the game as it is.
    m.clickAt("Linha(Clone)");
    EXPECT_TRUE(m.shown("Saves/ConfirmarCarregar"));
    m.clickAt("ConfirmarCarregar/Painel/Nao");
    EXPECT_FALSE(m.shown("Saves/ConfirmarCarregar"));
    m.clickAt("Saves/Painel/Fechar");
    // Back to title, last: the title is on screen again.
    m.clickAt("Janela/Painel/VoltarInicio");
    m.frames(2);
    EXPECT_TRUE(m.shown("UserInterface/Title"));
}

TEST(GameMenuInTheWindow, EscapeOpensAndClosesItAndThePhonesLifecycleSaves) {
    MainInAWindow m;
    m.key(SDLK_ESCAPE);
    EXPECT_FALSE(m.shown("Game/GameMenu/Janela")) << "nothing to pause on the title";
    m.newGame();
    m.key(SDLK_ESCAPE);
    EXPECT_TRUE(m.shown("Game/GameMenu/Janela"));
    EXPECT_EQ(m.w.engine->timeScale(), 0);
    m.key(SDLK_AC_BACK);
    EXPECT_FALSE(m.shown("Game/GameMenu/Janela"));
    EXPECT_EQ(m.w.engine->timeScale(), 1);

    ASSERT_FALSE(m.w.engine->prefs().getString("user")) << "nothing saved yet";
    m.appEvent(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_TRUE(m.w.engine->prefs().getString("user")) << "saved on the way to the background";
    m.w.engine->prefs().deleteKey("user");
    m.appEvent(SDL_APP_TERMINATING);
    EXPECT_TRUE(m.w.engine->prefs().getString("user")) << "saved before the app is ended";
    EXPECT_TRUE(m.w.engine->quitRequested());
}
