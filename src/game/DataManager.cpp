#include "game/DataManager.h"

#include "game/User.h"
#include "jobs/JobsMenu.h"
#include "platform/Engine.h"

LUMA_REGISTER(DataManager) {
    b.data("user", &DataManager::user);
    b.op("loadGame", &DataManager::loadGame);
    b.staticOp("saveUser", &DataManager::saveUser);
    b.resetStatics([] { DataManager::lastError.clear(); });
}

void DataManager::start() {
    loadGame();
}

void DataManager::loadGame() {
    User* u = user ? user.get() : User::INSTANCE.get();
    if (u) u->loadUser();
}

bool DataManager::saveUser() {
    User* u = User::INSTANCE.get();
    JobsMenu* jobs = JobsMenu::INSTANCE.get();
    luma::SceneComponent* any = u ? static_cast<luma::SceneComponent*>(u) : jobs;
    if (!any) return true;
    luma::Engine& e = any->engine();
    try {
        // Every record of one save commits together: a crash leaves all old or all new.
        e.prefs().transaction([&] {
            if (u) u->saveUser();
            if (jobs) jobs->saveJob();
        });
    } catch (const std::exception& error) {
        // A full disk fails every minute the same way: one line is enough.
        if (lastError != error.what()) e.log().error(std::string("the game was not saved: ") + error.what());
        lastError = error.what();
        return false;
    }
    if (!lastError.empty()) e.log().info("the game is saved again");
    lastError.clear();
    return true;
}
