#include "game/GameController.h"

#include "game/AutoSave.h"
#include "game/DataManager.h"
#include "platform/Engine.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

LUMA_REGISTER(GameController) {
    b.op("saveGame", &GameController::saveGame);
    b.state("vezesGravado", &GameController::vezesGravado);
}

void GameController::saveGame() {
    bool saved = DataManager::saveUser();
    if (saved) {
        AutoSave::saved();
        ++vezesGravado;
    }
    showSaveResult(engine(), saved);
}

void GameController::showSaveResult(luma::Engine& engine, bool saved) {
    std::optional<std::string> text = saved                        ? Tradutor::texto("JOGO_GRAVADO")
                                      : DataManager::folderTaken() ? Tradutor::texto("PASTA_TOMADA")
                                                                   : Tradutor::texto("JOGO_NAO_GRAVADO");
    // A failed save is never told as a saved one; a good one only once it is safe (in the
    // browser, when its storage confirms the copy).
    if (saved) {
        std::optional<std::string> failed = Tradutor::texto("JOGO_NAO_GRAVADO");
        engine.whenSaved([text, failed] {
            // "Could not save" still shown from the save before is no longer true.
            MessagePop::hideFail(failed);
            MessagePop::showEmptyText(text, 0, 0);
        });
    } else {
        MessagePop::showFail(text);
    }
}
