#pragma once
// The game menu of the house view: opened by its button or the Back key (Escape) when no
// other window is open, it pauses the game (needs, salaries and countdowns stand still)
// until it is closed. It offers Resume, Save, the saved games, the settings, the way
// back to the title and Quit. Sits on the node "GameMenu".

#include <optional>
#include <string>
#include <vector>

#include "platform/SaveFile.h"
#include "platform/Widgets.h"

class GameMenu : public luma::SceneComponent {
    LUMA_COMPONENT(GameMenu)
public:
    luma::Ref<luma::SceneNode> janela;         // the menu itself, with its backdrop
    luma::Ref<luma::SceneNode> configuracoes;  // the settings window (under its Settings holder)
    // The saved games: the window, where its rows go, the row copied for each save, the
    // question before one is loaded, the line that says where an export went.
    luma::Ref<luma::SceneNode> saves;
    luma::Ref<luma::SceneNode> lista;
    luma::Ref<luma::SceneNode> linha;
    luma::Ref<luma::SceneNode> vazio;
    luma::Ref<luma::SceneNode> confirmar;
    luma::Ref<luma::TextLabel> exportado;
    // The buttons to the newer and the older page of saved games, shown where there is one.
    luma::Ref<luma::SceneNode> anterior;
    luma::Ref<luma::SceneNode> seguinte;
    int linhasPorColuna = 9;
    float alturaLinha = 48;
    static luma::Ref<GameMenu> INSTANCE;
    // Nodes by name that, while one of them is on screen, keep the Back key for themselves.
    std::vector<std::string> outrasJanelas;

    void abrir();
    void fechar();  // Resume
    void abrirConfiguracoes();
    void fecharConfiguracoes();
    void abrirSaves();  // on its first page, the newest saves
    void paginaAnterior();
    void paginaSeguinte();
    void fecharSaves();
    void escolher(int entry);  // asks before the save `entry` of the history is loaded
    void restaurar();          // Yes: keeps the game on screen in the history, loads the chosen one
    void cancelarRestauro();   // No
    void exportar();           // the save as a file: into the exports folder, or a download
    void importar();           // a save file chosen by the player, where there is a picker
    void voltarAoTitulo();
    void sair();
    bool aberto() const;

    void awake() override;
    void update() override;
    // It acts on Back only, which comes with input.
    double nextDue() const override { return kNever; }
    void onDisable() override;

    // When a save was made, in the player's words: "just now", "5 min ago", "today 09:10",
    // "yesterday 18:30", else its date.
    std::string quando(const luma::DateTime& when, const luma::DateTime& now);

private:
    bool outraJanelaAberta();
    // The text of `key` with its "{n}" made this number.
    std::string comNumero(const std::string& key, long long n);
    // Keeps the game on screen in the history (as `kind`), puts the save's records in the
    // store and starts the scene again from them.
    void carregar(const luma::SaveFile& save, const std::string& kind);
    void importarArquivo(const std::string& bytes);
    void mostrarPagina();
    // How much the rows of the saved games grow inside their window (1 as designed).
    float linhasEscala() const;
    float linhasEscala_ = 1;  // as they were laid out last
    int escolhido = 0;        // the history entry waiting for Yes
    int pagina = 0;           // of the saved games, 0 the newest
};

// One row of the saved games: choosing it asks GameMenu to load that save.
class SaveRow : public luma::SceneComponent {
    LUMA_COMPONENT(SaveRow)
public:
    int entry = 0;  // the history's id of the save
    void escolher();
};
