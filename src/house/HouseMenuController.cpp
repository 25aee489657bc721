/*
 * On start, fires the wired onOpen event, then calls buscarValoresMenu on the User component, if
 * one is found.
 */
#include "house/HouseMenuController.h"

#include "game/User.h"
#include "platform/Engine.h"

LUMA_REGISTER(HouseMenuController) {
    b.data("onOpen", &HouseMenuController::onOpen);
}

void HouseMenuController::start() {
    onOpen.invoke(engine());
    if (User* user = engine().findComponent<User>("User")) user->buscarValoresMenu();
}
