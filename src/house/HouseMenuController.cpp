#include "house/HouseMenuController.h"

#include "game/User.h"
#include "platform/Engine.h"

LUMA_REGISTER(HouseMenuController) {
    b.data("onOpen", &HouseMenuController::onOpen);
}

void HouseMenuController::start() {
    onOpen.invoke(engine());
    luma::SceneNode* n = engine().find("User");
    if (User* user = n ? n->getComponent<User>() : nullptr) user->buscarValoresMenu();
}
