#include "game/DataManager.h"

#include "game/User.h"
#include "jobs/JobsMenu.h"
#include "platform/Engine.h"

LUMA_REGISTER(DataManager) {
    b.data("user", &DataManager::user);
    b.op("loadGame", &DataManager::loadGame);
    b.staticOp("saveUser", &DataManager::saveUser);
}

void DataManager::start() {
    loadGame();
}

void DataManager::loadGame() {
    User* u = user ? user.get() : User::INSTANCE.get();
    if (u) u->loadUser();
}

void DataManager::saveUser() {
    User* u = User::INSTANCE.get();
    JobsMenu* jobs = JobsMenu::INSTANCE.get();
    luma::SceneComponent* any = u ? static_cast<luma::SceneComponent*>(u) : jobs;
    if (!any) return;
    // Every record of one save commits together: a crash leaves all old or all new.
    any->engine().prefs().transaction([&] {
        if (u) u->saveUser();
        if (jobs) jobs->saveJob();
    });
}
