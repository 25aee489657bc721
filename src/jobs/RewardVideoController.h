#pragma once
// The "+ $ 500,00" button: offers a rewarded video every two minutes and pays when the
// video service reports it watched to the end.

#include "platform/Widgets.h"

class RewardVideoController : public luma::SceneComponent {
    LUMA_COMPONENT(RewardVideoController)
public:
    // What a watched video pays, in money units.
    static constexpr double REWARD = 50000;

    float updateTime = 0;
    luma::Ref<luma::TextLabel> tempoTX;
    luma::Ref<luma::TextLabel> moneyTX;
    luma::Ref<luma::AnimatorRef> videoAnim;

    void awake() override;
    void update() override;
    double nextDue() const override;
    // While it counts down only its own label turns; the end is not quiet.
    bool quietDue() const override { return updateTime > 0; }
    void assistir();
    void getRecompensa();

    bool getPodeAssistir() const { return podeAssistir; }

private:
    bool podeAssistir = false;
    // What was left of the wait when the scene last started again in this run of the app
    // (Back to title, a saved game loaded): the next start goes on from it, so the menu is
    // no way around the two minutes. A new run starts from the scene's value.
    static bool continua;
    static float restante;
    void lembrar();
};
