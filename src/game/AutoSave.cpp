#include "game/AutoSave.h"

#include "game/DataManager.h"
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
    try {
        DataManager::save("auto");
    } catch (const std::exception& ex) {
        if (!failing) e.log().error(std::string("the game could not be saved: ") + ex.what());
        failing = true;
        // Tried again at the next minute, not at every frame.
        played = 0;
        pending = false;
        return false;
    }
    if (failing) e.log().info("the game is saved again");
    failing = false;
    played = 0;
    pending = false;
    return true;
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
