/*
 * Brings several triggers together in saveNow: a pending change, enough play time, and the app
 * pausing or quitting. The static calls only set fields on INSTANCE, so several changes within a
 * frame end in one save at the next update, and before awake they do nothing.
 */
#include "game/AutoSave.h"

#include <algorithm>

#include "game/DataManager.h"
#include "game/GameController.h"
#include "game/User.h"
#include "house/HouseController.h"
#include "platform/Engine.h"

luma::Ref<AutoSave> AutoSave::INSTANCE;

LUMA_REGISTER(AutoSave) {
    b.data("interval", &AutoSave::interval);
    b.staticState("INSTANCE", &AutoSave::INSTANCE);
    b.state("played", &AutoSave::played);
    b.state("pending", &AutoSave::pending);
    b.op("saveNow", &AutoSave::saveNow);
    b.staticOp("afterChange", &AutoSave::afterChange);
    b.resetStatics([] { AutoSave::INSTANCE = nullptr; });
}

void AutoSave::awake() {
    INSTANCE = this;
}

void AutoSave::afterChange() {
    if (AutoSave* a = INSTANCE.get()) a->pending = true;
}

void AutoSave::saved() {
    if (AutoSave* a = INSTANCE.get()) {
        a->played = 0;
        a->pending = false;
    }
}

void AutoSave::hold() {
    if (AutoSave* a = INSTANCE.get()) a->held = true;
}

bool AutoSave::canSave(luma::Engine& engine) {
    User* user = User::INSTANCE.get();
    return user && user->house && engine.findComponent<HouseController>("HouseController");
}

bool AutoSave::saveNow() {
    luma::Engine& e = engine();
    if (held || !canSave(e)) return false;
    // DataManager logs why a save failed, once while the reason stays the same.
    bool saved = DataManager::save("auto");
    // Reset after a failed save too, so a refusing store is tried again after a full interval, not
    // at every frame.
    played = 0;
    pending = false;
    // The player hears of a failing save once, not at every minute it fails again.
    if (!saved && !failing) GameController::showSaveResult(engine(), false);
    failing = !saved;
    return saved;
}

double AutoSave::nextDue() const {
    luma::Engine& e = engine();
    // A change pending outside the house view still asks for a frame, so that update can drop it.
    if (!canSave(e)) return pending ? kEveryFrame : kNever;
    // With interval 60 and played 45, this asks for 15 more game seconds.
    return pending ? kEveryFrame : e.afterGameSeconds(interval - played);
}

void AutoSave::update() {
    luma::Engine& e = engine();
    if (!canSave(e)) {
        pending = false;
        return;
    }
    // Game time: it stands still while the game is paused.
    played += e.deltaTime();
    if (pending || played >= interval) saveNow();
}

void AutoSave::onApplicationPause(bool paused) {
    if (paused) saveNow();
}

void AutoSave::onApplicationQuit() {
    saveNow();
}
