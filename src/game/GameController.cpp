#include "game/GameController.h"

#include "game/DataManager.h"
#include "platform/Engine.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

LUMA_REGISTER(GameController) {
    b.op("saveGame", &GameController::saveGame);
}

void GameController::saveGame() {
    // A store that cannot write throws out of here, so the player is never told that a
    // failed save was done.
    DataManager::saveUser();
    std::optional<std::string> text;
    if (Tradutor* t = Tradutor::INSTANCE.get()) text = t->getText("JOGO_GRAVADO");
    // Said only once the save is safe: in the browser that is when its storage confirms.
    engine().whenSaved([text] { MessagePop::showEmptyText(text, 0, 0); });
}
