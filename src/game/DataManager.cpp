#include "game/DataManager.h"

#include "game/User.h"
#include "jobs/JobsMenu.h"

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
    if (User* u = User::INSTANCE.get()) u->saveUser();
    if (JobsMenu* jobs = JobsMenu::INSTANCE.get()) jobs->saveJob();
}
