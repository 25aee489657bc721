#include "jobs/JobController.h"

#include <algorithm>
#include <cmath>

#include "game/AutoSave.h"
#include "game/User.h"
#include "platform/Engine.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/Pop.h"
#include "ui/SoundEffects.h"

luma::Ref<User> JobController::user;
JobVO JobController::jobVO;
luma::Ref<JobController> JobController::INSTANCE;

LUMA_REGISTER(JobController) {
    b.data("tempoTX", &JobController::tempoTX);
    b.data("lvlTX", &JobController::lvlTX);
    b.data("videoAnim", &JobController::videoAnim);
    b.state("expAtual", &JobController::expAtual);
    b.state("lvlAtual", &JobController::lvlAtual);
    b.data("jobImageEXP", &JobController::jobImageEXP);
    b.data("pagaTX", &JobController::pagaTX);
    b.data("prontoGO", &JobController::prontoGO);
    b.data("jobID", &JobController::jobID);
    b.state("updateTime", &JobController::updateTime);
    b.state("podeTrabalhar", &JobController::podeTrabalhar);
    b.staticState("user", &JobController::user);
    b.staticState("INSTANCE", &JobController::INSTANCE);
    b.op("saveJobVO", &JobController::saveJobVO);
    b.op("addExp", &JobController::addExp);
    b.op("reset", &JobController::reset);
    b.op("click", &JobController::click);
    b.resetStatics([] {
        JobController::user = nullptr;
        JobController::jobVO = JobVO{};
        JobController::INSTANCE = nullptr;
    });
}

namespace {

std::string twoDigits(long long v) {
    return (v <= 9 ? "0" : "") + std::to_string(v);
}

User* findUser(luma::Engine& engine) {
    return engine.findComponent<User>("User");
}

}  // namespace

std::string countdownText(float t) {
    double time = t;
    // nearbyint rounds halves to even in the default rounding mode.
    double s = std::nearbyint(std::fmod(time, 60.0));
    if (s >= 60) s = 59;
    // A long last frame can take the time well below zero; the clock still reads 00:00.
    if (s < 0) s = 0;
    double m = std::floor(time / 60.0);
    if (m < 0) m = 0;
    return twoDigits(static_cast<long long>(m)) + ":" + twoDigits(static_cast<long long>(s));
}

double countdownChangesIn(float t) {
    double time = t;
    if (time <= 0) return 0;
    // The seconds round at each half second, the minutes turn at each whole one; the
    // latest of these moments below the time now comes first.
    double half = std::ceil(time - 0.5) - 0.5;
    double minute = 60 * std::ceil(time / 60) - 60;
    return time - std::max({half, minute, 0.0});
}

double JobController::nextDue() const {
    // The clock counts in fixed steps: due at the frame that runs the step it turns in.
    if (updateTime > 0) return engine().afterFixedSeconds(countdownChangesIn(updateTime));
    return podeTrabalhar ? kNever : kEveryFrame;
}

void JobController::start() {
    INSTANCE = this;
    loadJob();
    if (!user) user = findUser(engine());
}

void JobController::loadJob() {
    JobVO* stored = jobVO.loadJob(engine(), jobID);
    expAtual = 0;
    lvlAtual = 1;
    if (stored) {
        expAtual = stored->jobEXP;
        lvlAtual = stored->jobLvl;
    }
    loaded_ = true;
    updateUI();
}

void JobController::saveJobVO() {
    // A job that never started holds no level yet; writing it would wipe the stored one.
    if (!loaded_) return;
    jobVO.saveJobVO(engine(), jobID, lvlAtual, expAtual);
}

void JobController::updateUI() {
    if (luma::TextLabel* l = lvlTX.get()) l->setText(std::to_string(lvlAtual));
    if (luma::ImageWidget* bar = jobImageEXP.get()) bar->fill = expAtual >= 1 ? expAtual / 100.0f : 0.0f;
    if (luma::TextLabel* l = pagaTX.get()) l->setText(MaskUtil::getRealMask(pay(lvlAtual)));
    if (luma::SceneNode* ready = prontoGO.get(); ready && ready->activeSelf() != podeTrabalhar)
        ready->setActive(podeTrabalhar);
}

void JobController::addExp(int exp) {
    // Widened and held in range, so that what is saved is always read back.
    expAtual =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(expAtual) + exp, 0, JobVO::MAX_COUNT));
    if (expAtual > expMaximo) {
        expAtual -= expMaximo;
        if (lvlAtual < JobVO::MAX_COUNT) lvlAtual += 1;
        MessagePop::showEmptyText("Wow, lvl +1", 0, 0);
    }
    updateUI();
}

void JobController::fixedUpdate() {
    if (updateTime > 0) {
        updateTime -= engine().fixedDeltaTime();
        if (luma::TextLabel* l = tempoTX.get()) l->setText(countdownText(updateTime));
    } else if (!podeTrabalhar) {
        podeTrabalhar = true;
        if (luma::AnimatorRef* a = videoAnim.get()) a->setBool("liberado", true);
        if (luma::TextLabel* l = tempoTX.get()) l->setText("");
        updateUI();
    }
}

void JobController::reset() {
    podeTrabalhar = false;
    updateTime = 180;
    if (luma::AnimatorRef* a = videoAnim.get()) a->setBool("liberado", false);
    updateUI();
}

double JobController::pay(long long level) {
    return static_cast<double>(level) * 20000.0;
}

bool JobController::click() {
    if (!podeTrabalhar) return false;
    if (!user) user = findUser(engine());
    // Without the player there is nobody to pay: the job stays available.
    User* payee = user.get();
    if (!payee) return false;
    long long level = lvlAtual;
    podeTrabalhar = false;
    updateTime = 180;
    MessagePop::showEmptyText("+ " + MaskUtil::getRealMask(pay(level)) + ", +10 Exp", 0, 0);
    if (luma::AnimatorRef* a = videoAnim.get()) a->setBool("liberado", false);
    payee->money += pay(level);
    Pop::mostrar(engine(), node()->position(), "+ " + MaskUtil::getRealMask(pay(level)), Pop::GANHO);
    SoundEffects::play(engine(), SoundEffects::SELL);
    addExp(10);
    payee->addExp(5);
    AutoSave::afterChange();
    return true;
}
