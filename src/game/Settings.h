#pragma once
// The settings window, opened from the title and from the house view: music and effects
// volumes, the language, fullscreen where the screen can be filled, and what the game is
// made of (and, in a browser, whether it keeps the saves). Every
// choice is kept in the store and applied again at the next start.

#include <string>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class Settings : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(Settings)
public:
    // Volumes in steps of a tenth, 0 (silent) to 10 (as designed).
    static constexpr int STEPS = 10;
    static constexpr const char* MUSIC_KEY = "volumeMusica";
    static constexpr const char* EFFECTS_KEY = "volumeEfeitos";
    static constexpr const char* FULLSCREEN_KEY = "telaCheia";

    luma::Ref<luma::SoundSource> musica;  // the music
    luma::Ref<luma::SceneNode> efeitos;   // the effects: a SoundSource on each child
    luma::Ref<luma::TextLabel> musicaTX;  // the two volumes as shown
    luma::Ref<luma::TextLabel> efeitosTX;
    luma::Ref<luma::SceneNode> telaCheiaRow;  // shown only where the window can fill the screen
    luma::Ref<luma::TextLabel> telaCheiaTX;
    luma::Ref<luma::TextLabel> versaoTX;
    luma::Ref<luma::TextLabel> guardadoTX;  // in a browser: whether it keeps the saves
    luma::Ref<Tradutor> tradutor;
    // The two language buttons; the chosen one wears its own picture.
    luma::Ref<luma::ImageWidget> inglesBotao;
    luma::Ref<luma::ImageWidget> portuguesBotao;
    std::string botaoEscolhido;  // the chosen language's button picture
    std::string botaoLivre;      // the other's

    int volumeMusica = STEPS;
    int volumeEfeitos = STEPS;

    void start() override;
    void update() override;
    // It waits for a window that can fill the screen: a change of the output wakes it.
    double nextDue() const override { return kNever; }
    void retraduzir() override;

    void abrir();
    void fechar();
    void musicaMais() { setMusica(volumeMusica + 1); }
    void musicaMenos() { setMusica(volumeMusica - 1); }
    void efeitosMais() { setEfeitos(volumeEfeitos + 1); }
    void efeitosMenos() { setEfeitos(volumeEfeitos - 1); }
    void setMusica(int steps);
    void setEfeitos(int steps);
    void idioma(const std::string& languageTag);
    void alternarTelaCheia();

private:
    bool telaAplicada_ = false;
    void aplicar();
    void mostrar();
};
