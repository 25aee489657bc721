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
}

namespace {
// The reward in the same form as every other amount.
std::string rewardText() {
    return "+ " + MaskUtil::getRealMask(RewardVideoController::REWARD);
}
}  // namespace

double RewardVideoController::nextDue() const {
    if (updateTime > 0) return engine().afterGameSeconds(countdownChangesIn(updateTime));
    return podeAssistir ? kNever : kEveryFrame;
}

void RewardVideoController::update() {
    if (updateTime > 0) {
        if (luma::TextLabel* m = moneyTX.get()) m->setText("");
        updateTime -= engine().deltaTime();
        if (luma::TextLabel* t = tempoTX.get()) t->setText(countdownText(updateTime));
    } else if (!podeAssistir) {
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
    MessagePop::showEmptyText(rewardText(), -290, 79);
    if (luma::AnimatorRef* a = videoAnim.get()) a->setBool("liberado", false);
    if (auto* user = engine().findComponent<User>("User")) user->money += REWARD;
    AutoSave::afterChange();
}
