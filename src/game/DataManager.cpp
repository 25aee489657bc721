#include "game/DataManager.h"

#include <filesystem>
#include <limits>
#include <optional>

#include "game/Objetivos.h"
#include "game/SaveRecords.h"
#include "game/User.h"
#include "jobs/JobsMenu.h"
#include "platform/Engine.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

namespace {

// Where the damaged history last told of went: the player hears of each one once.
std::string toldSetAside;

void tellHistorySetAside(luma::Engine& e) {
    const std::string& aside = e.history().setAside();
    if (aside.empty() || aside == toldSetAside) return;
    toldSetAside = aside;
    e.log().error("the list of saved games was damaged; it was moved to " + aside + " and starts again");
    MessagePop::showFail(Tradutor::texto("HISTORICO_REINICIADO"));
}

}  // namespace

bool DataManager::titleFirst = false;
bool DataManager::folderLost = false;
bool DataManager::historyFailing = false;

LUMA_REGISTER(DataManager) {
    b.data("user", &DataManager::user);
    b.op("loadGame", &DataManager::loadGame);
    b.staticOp("saveUser", &DataManager::saveUser);
    b.op("quit", &DataManager::quit);
    b.op("tellInUse", &DataManager::tellInUse);
    b.resetStatics([] {
        DataManager::lastError.clear();
        DataManager::titleFirst = false;
        DataManager::historyFailing = false;
        toldSetAside.clear();
        DataManager::folderLost = false;
    });
}

void DataManager::start() {
    if (titleFirst) {
        titleFirst = false;
        return;
    }
    luma::Engine& e = engine();
    // What the store found on opening is told before the game goes on.
    if (e.storeInUse()) {
        // Only told in the window: the game then closes without touching the other's saves.
        tellInUse();
        invoke("tellInUse", MessagePop::HIDE_AFTER);
        invoke("quit", QUIT_AFTER);
        return;
    }
    if (!e.storeError().empty()) {
        std::string folder = std::filesystem::path(e.storeFile()).parent_path().string();
        MessagePop::showFail(Tradutor::texto("SEM_GRAVACAO").value_or("") + ": " + folder);
    } else if (const auto& r = e.prefs().recovered()) {
        e.log().error("the save file was damaged (" + r->why + "); it was moved to " + r->damaged +
                      " and the " + std::to_string(r->salvaged) + " records still readable were kept");
        MessagePop::showFail(Tradutor::texto("ARQUIVO_DANIFICADO"));
    }
    tellHistorySetAside(e);
    loadGame();
}

void DataManager::tellInUse() {
    MessagePop::showFail(Tradutor::texto("OUTRA_COPIA"));
}

void DataManager::quit() {
    engine().requestQuit();
}

void DataManager::loadGame() {
    User* u = user ? user.get() : User::INSTANCE.get();
    if (u) u->loadUser();
}

bool DataManager::saveUser() {
    return save("manual");
}

bool DataManager::save(const std::string& kind) {
    User* u = User::INSTANCE.get();
    JobsMenu* jobs = JobsMenu::INSTANCE.get();
    luma::SceneComponent* any = u ? static_cast<luma::SceneComponent*>(u) : jobs;
    if (!any) return true;
    luma::Engine& e = any->engine();
    // A store in memory keeps nothing: saving there would be reported as done.
    if (!e.storeError().empty()) {
        lastError = e.storeError();
        return false;
    }
    // The folder must still be this game's: a copy started on a folder deleted under this
    // one has its own store there, which nothing of this game may write into.
    switch (e.checkFolder()) {
        case luma::FolderLock::State::Lost:
            lastError = "another copy of the game has the save folder now";
            if (!folderLost) {
                e.log().error(
                    "the save folder " + std::filesystem::path(e.storeFile()).parent_path().string() +
                    " was replaced while the game ran and another copy has it now; this game saves no more");
                MessagePop::showFail(Tradutor::texto("PASTA_TOMADA"));
            }
            folderLost = true;
            return false;
        case luma::FolderLock::State::Retaken:
            e.log().info("the save folder was replaced while the game ran; it is locked again");
            break;
        case luma::FolderLock::State::Held:
            break;
    }
    try {
        if (e.prefs().reopenIfReplaced()) {
            e.log().error("the save file " + e.storeFile() +
                          " was deleted while the game ran; it was made again");
            MessagePop::showFail(Tradutor::texto("ARQUIVO_RECRIADO"));
        }
        // Every record of one save commits together: a crash leaves all old or all new.
        e.prefs().transaction([&] {
            if (u) u->saveUser();
            if (jobs) jobs->saveJob();
            if (Objetivos* goals = Objetivos::INSTANCE.get()) goals->salvar();
            const int count = e.prefs().getInt(SaveRecords::SAVE_COUNT_KEY);
            if (count < std::numeric_limits<int>::max())
                e.prefs().setInt(SaveRecords::SAVE_COUNT_KEY, count + 1);
        });
    } catch (const std::exception& error) {
        // A full disk fails every minute the same way: one line is enough.
        if (lastError != error.what()) e.log().error(std::string("the game was not saved: ") + error.what());
        lastError = error.what();
        return false;
    }
    if (!lastError.empty()) e.log().info("the game is saved again");
    lastError.clear();
    if (!u || !u->house) return true;
    try {
        e.history().keep(e.prefs(), e.services().clock->nowLocal(), SaveRecords::describe(e.prefs(), kind));
        historyFailing = false;
    } catch (const std::exception& ex) {
        // The save itself is kept; only its copy in the list of saved games is missing.
        if (!historyFailing)
            e.log().error(std::string("the save is not in the list of saved games: ") + ex.what());
        historyFailing = true;
    }
    tellHistorySetAside(e);
    return true;
}
