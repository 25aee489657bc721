#include "game/GameController.h"

#include "game/AutoSave.h"
#include "game/DataManager.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

LUMA_REGISTER(GameController) {
    b.op("saveGame", &GameController::saveGame);
}

void GameController::saveGame() {
    bool saved = DataManager::saveUser();
    if (saved) AutoSave::saved();
    showSaveResult(saved);
}

void GameController::showSaveResult(bool saved) {
    std::optional<std::string> text;
    if (Tradutor* t = Tradutor::INSTANCE.get())
        text = saved ? t->getText("JOGO_GRAVADO") : t->getText("JOGO_NAO_GRAVADO");
    // A failed save is never told as a saved one.
    if (saved)
        MessagePop::showEmptyText(text, 0, 0);
    else
        MessagePop::showFail(text);
}
