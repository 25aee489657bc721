#include "jobs/RewardVideoController.h"

#include "ads/AdManager.h"
#include "game/AutoSave.h"
#include "game/User.h"
#include "jobs/JobController.h"
#include "platform/Engine.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"

LUMA_REGISTER(RewardVideoController) {
    b.data("updateTime", &RewardVideoController::updateTime);
    b.state("podeAssistir", &RewardVideoController::podeAssistir);
    b.data("tempoTX", &RewardVideoController::tempoTX);
    b.data("moneyTX", &RewardVideoController::moneyTX);
    b.data("videoAnim", &RewardVideoController::videoAnim);
    b.op("assistir", &RewardVideoController::assistir);
    b.op("getRecompensa", &RewardVideoController::getRecompensa);
    b.staticState("continua", &RewardVideoController::continua);
    b.staticState("restante", &RewardVideoController::restante);
    b.resetStatics([] {
        RewardVideoController::continua = false;
        RewardVideoController::restante = 0;
    });
}

bool RewardVideoController::continua = false;
float RewardVideoController::restante = 0;

void RewardVideoController::awake() {
    if (continua) updateTime = restante;
}

void RewardVideoController::lembrar() {
    continua = true;
    restante = updateTime;
}

namespace {
// The reward in the same form as every other amount.
std::string rewardText() {
    return "+ " + MaskUtil::getRealMask(RewardVideoController::REWARD);
}
}  // namespace

double RewardVideoController::nextDue() const {
    // A millisecond past the turn: the clock counts down in floats, and a half second met
    // exactly may still read the second before (halves round to even).
    if (updateTime > 0) return engine().afterGameSeconds(countdownChangesIn(updateTime) + 1e-3);
    return podeAssistir ? kNever : kEveryFrame;
}

void RewardVideoController::update() {
    if (updateTime > 0) {
        if (luma::TextLabel* m = moneyTX.get()) m->setText("");
        updateTime -= engine().deltaTime();
        if (luma::TextLabel* t = tempoTX.get()) t->setText(countdownText(updateTime));
        lembrar();
    } else if (!podeAssistir) {
        lembrar();
        podeAssistir = true;
        if (luma::AnimatorRef* a = videoAnim.get()) a->setBool("liberado", true);
        if (luma::TextLabel* m = moneyTX.get()) m->setText(rewardText());
        if (luma::TextLabel* t = tempoTX.get()) t->setText("");
    }
}

void RewardVideoController::assistir() {
    if (!podeAssistir) return;
    if (auto* ads = engine().findComponent<AdManager>("AdManager")) ads->ShowServiceRewardVideoAd();
}

void RewardVideoController::getRecompensa() {
    podeAssistir = false;
    updateTime = 120;
    lembrar();
    MessagePop::showEmptyText(rewardText(), -290, 79);
    if (luma::AnimatorRef* a = videoAnim.get()) a->setBool("liberado", false);
    if (auto* user = engine().findComponent<User>("User")) user->money += REWARD;
    AutoSave::afterChange();
}
