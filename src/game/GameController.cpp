#include "game/GameController.h"

#include "game/DataManager.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

LUMA_REGISTER(GameController) {
    b.op("saveGame", &GameController::saveGame);
    b.state("vezesGravado", &GameController::vezesGravado);
}

void GameController::saveGame() {
    // A store that cannot write throws out of here, so the player is never told that a
    // failed save was done.
    DataManager::saveUser();
    ++vezesGravado;
    std::optional<std::string> text;
    if (Tradutor* t = Tradutor::INSTANCE.get()) text = t->getText("JOGO_GRAVADO");
    MessagePop::showEmptyText(text, 0, 0);
}
