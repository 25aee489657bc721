#include "game/DataManager.h"

#include "game/SaveRecords.h"
#include "game/User.h"
#include "jobs/JobsMenu.h"
#include "platform/Engine.h"

bool DataManager::titleFirst = false;
bool DataManager::historyFailing = false;

LUMA_REGISTER(DataManager) {
    b.data("user", &DataManager::user);
    b.op("loadGame", &DataManager::loadGame);
    b.staticOp("saveUser", &DataManager::saveUser);
    b.resetStatics([] { DataManager::titleFirst = false; });
}

void DataManager::start() {
    if (titleFirst) {
        titleFirst = false;
        return;
    }
    loadGame();
}

void DataManager::loadGame() {
    User* u = user ? user.get() : User::INSTANCE.get();
    if (u) u->loadUser();
}

void DataManager::saveUser() {
    save("manual");
}

void DataManager::save(const std::string& kind) {
    User* u = User::INSTANCE.get();
    JobsMenu* jobs = JobsMenu::INSTANCE.get();
    luma::SceneComponent* any = u ? static_cast<luma::SceneComponent*>(u) : jobs;
    if (!any) return;
    luma::Engine& e = any->engine();
    // Every record of one save commits together: a crash leaves all old or all new.
    e.prefs().transaction([&] {
        if (u) u->saveUser();
        if (jobs) jobs->saveJob();
    });
    if (!u || !u->house) return;
    try {
        e.history().keep(e.prefs(), e.services().clock->nowLocal(), SaveRecords::describe(e.prefs(), kind));
        historyFailing = false;
    } catch (const std::exception& ex) {
        // The save itself is done; only its copy in the list of saves is missing.
        if (!historyFailing)
            e.log().error(std::string("the save is not in the list of saved games: ") + ex.what());
        historyFailing = true;
    }
}
