#pragma once
// One character of the household: three needs shown on bars every frame and changed by a
// tick every 3 seconds of the character's own time, and the activities that raise them.

#include <optional>
#include <string>

#include "characters/Genero.h"
#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class User;
class Item;
class HouseController;

class Character : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(Character)
public:
    std::string sprite;  // the picture of the character's own image, taken at creation

private:
    static luma::Ref<User> user;

public:
    bool dormindo = false;
    bool tomandoBanho = false;
    bool brincando = false;
    bool assistindo = false;

private:
    int energiaMaxima = 100;

public:
    int energiaAtual = 100;

private:
    int fomeMaxima = 100;

public:
    int fomeAtual = 100;

private:
    int felicidadeMaxima = 100;

public:
    int felicidadeAtual = 100;
    luma::Ref<luma::ImageWidget> energyImage;
    luma::Ref<luma::TextLabel> energyValue;
    luma::Ref<luma::ImageWidget> fomeImage;
    luma::Ref<luma::TextLabel> fomeValue;
    luma::Ref<luma::ImageWidget> felicidadeImage;
    luma::Ref<luma::TextLabel> felicidadeValue;
    bool selected = false;
    std::string nome;
    luma::Ref<luma::SceneNode> profileMenu;
    luma::Ref<luma::SceneNode> selectionRing;  // shown with the need panel: who is selected
    int comodoAtual = 0;
    luma::Ref<Item> selectedItem;
    luma::Ref<luma::TextLabel> nameTX;

private:
    float proximoTime = 0;
    float time = 0;
    int contador = 0;

public:
    Genero genero = Genero::MENINO;
    luma::Ref<luma::AnimatorRef> animator;
    static luma::Ref<HouseController> houseController;

private:
    float tamanhoDormindo = 0.5f;
    float tamanhoBrincando = 0.5f;
    float tamanhoTomandoBanho = 0.5f;
    float tamanhoAssistindo = 0.5f;

public:
    static constexpr float TICK_SECONDS = 3.0f;
    // Where a character stands in its room when it is not using an item.
    static constexpr luma::Vec3 HOME_POSITION{0, -180, 0};
    // Characters of one room stand side by side, this far apart.
    static constexpr float PLACE_SPACING = 150;
    int lugar = 0;  // place in a room: 0 the middle, then right and left of it in turn
    luma::Vec3 homePosition() const;
    // A need at or below this shows red, warns, stops the salary and shows on the face.
    static constexpr int WARNING_LEVEL = 40;

    void awake() override;
    void update() override;
    void retraduzir() override;  // the status line, while it names this character

    void atualizarDados();
    void changeCharacterAlpha(luma::SceneNode* go, float alpha);

    // ---- Activities ----
    void dormir(Item* item);
    void tomarBanho(Item* item);
    void brincar(Item* item);
    void assistir(Item* item);
    void acordar();
    void pararBanho();
    void pararDeBrincar();
    void desligarTV();
    void stopAnything();
    // Ends whatever activity is going on, as its own counter-action does.
    void terminarAtividade();
    void comer(int st);
    void sumir();
    void mostrar();
    void enviarParaFrente();
    bool blockedInRoom();
    void ativarButton();
    void selecionar();
    // A short cheer (a level-up, a bigger house); a busy character keeps to its activity.
    void comemorar();
    // The resting pose the needs call for: "tired", "hungry", "sad" (the first need at or
    // below the warning level, in that order) or "idle" when all are above it.
    const char* humor() const;
    // The resting pose shown now: the activity's own while it lasts (the shower, a slide or
    // sand box, the television), a meal's for a moment after eating, else the needs' face.
    const char* pose() const;

    int getContador() const { return contador; }
    float getProximoTime() const { return proximoTime; }

private:
    // The need panel stays at its own size and above the head, whatever the character's
    // scale (half size while sleeping or bathing).
    void ajustarPainel();
    std::optional<float> panelRestY_;      // the need panel's height at full size
    static constexpr float kPanelGap = 8;  // between a panel and the one raised beside it
    void atualizarEnergia();
    void atualizarFome();
    void atualizarFelicidade();
    void mostrarStatus(HouseController& house);
    void fireTrigger(const char* trigger);
    // Hands the pose of the moment to the animator, which shows it whenever no triggered
    // pose is held.
    void seguirPose();
    float comendo_ = 0;  // seconds left of the meal's pose
    void moveTo(Item* item);
};
