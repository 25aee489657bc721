#pragma once
// The first-run guide: a short sequence over the real screens, each step a one-line hint
// and an arrow at the control it needs, moving on when the player has done it. It never
// takes a tap itself except on its skip button. Finished or skipped, it is not shown
// again (kept in the store) until the settings offer it again.

#include <string>
#include <utility>
#include <vector>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class User;

// A control the arrow may point at, and where the arrow goes beside it: each its own,
// as a tab in a row and a card on a page have room on different sides.
struct AlvoGuia {
    std::string no;                 // the node's path; "@personagem": the first character
    luma::Vec2 seta{0, 80};         // the arrow's place from the control
    std::string direcao = "baixo";  // where the arrow points: baixo, cima, esquerda, direita
    template <class V>
    void fields(V& v) {
        v("no", no);
        v.optional("seta", seta);
        v.optional("direcao", direcao);
    }
};

struct PassoGuia {
    std::string dica;             // the hint's key in the translation table
    std::vector<AlvoGuia> alvos;  // what the arrow points at: the first of these shown
    std::string ate;              // what the player does to move on (see Guia::feito)
    luma::Vec2 dicaPos{0, 200};   // where the hint is
    template <class V>
    void fields(V& v) {
        v("dica", dica);
        v("alvos", alvos);
        v("ate", ate);
        v.optional("dicaPos", dicaPos);
    }
};

class Guia : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(Guia)
public:
    static constexpr const char* DONE_KEY = "guiaFeito";

    std::vector<PassoGuia> passos;
    luma::Ref<luma::SceneNode> painel;  // hint, arrow and skip button, shown while guiding
    luma::Ref<luma::SceneNode> dica;    // the hint's box
    luma::Ref<luma::TextLabel> dicaTX;
    luma::Ref<luma::TextLabel> contadorTX;  // "3/8"
    luma::Ref<luma::SceneNode> seta;
    // Put away while the step points into a window: there the window's own controls fill
    // the screen below the hint, and a tap meant for one of them would end the guide.
    luma::Ref<luma::SceneNode> pularBT;
    luma::Ref<Tradutor> tradutor;
    // The hint's box on two lines, for a window with no room beside its rows for the one line.
    luma::Vec2 compacta{460, 110};

    int passo = -1;  // the step shown; -1 before the house view first shows
    bool terminado = false;

    void start() override;
    void update() override;
    // It only follows other state: nothing to do until something else changes.
    double nextDue() const override { return kNever; }
    void retraduzir() override;

    void pular();      // the player skips the rest
    void recomecar();  // offered again from the settings: from the first step

    struct Caixa {  // a rectangle on the canvas: left, bottom, right, top
        float l, b, r, t;
        bool operator==(const Caixa&) const = default;
    };

    // The hint back where the step puts it over the house view (a window it was placed
    // over is closing: what lands in the house keeps clear of it there).
    void soltarDica();

    // Whether the player has done what the step waits for.
    bool feito(const PassoGuia& p);

private:
    void mostrarPasso(int i);
    void terminar();
    // The first of the step's controls on screen, and which of them it is (none: nullptr).
    std::pair<luma::SceneNode*, const AlvoGuia*> alvo(const PassoGuia& p) const;
    double marca_ = 0;  // what a step compares against, taken as it starts

    // Over a window the step points into: the hint where it covers none of what is read
    // or tapped there, smaller or on two lines where the room is short.
    void colocarDica(const luma::SceneNode& janela);
    void formaDica(bool compacta);
    std::vector<Caixa> obstaculos_;  // what the hint was kept off, last placed
    bool colocada_ = false;          // placed by colocarDica, its anchor off
    bool compacta_ = false;
    luma::Vec2 larga_{0, 0}, textoLargo_{0, 0};  // the one-line box and its text's, as designed
    luma::Vec3 textoPos_{}, passoPos_{};
};
