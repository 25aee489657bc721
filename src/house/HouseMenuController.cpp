#include "house/HouseMenuController.h"

#include "game/User.h"
#include "platform/Engine.h"

LUMA_REGISTER(HouseMenuController) {}

void HouseMenuController::start() {
    luma::SceneNode* n = engine().find("User");
    if (User* user = n ? n->getComponent<User>() : nullptr) user->buscarValoresMenu();
}
