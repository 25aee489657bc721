#include "house/UserInterfaceController.h"

#include "game/User.h"
#include "house/House.h"
#include "house/Window.h"
#include "platform/Engine.h"

LUMA_REGISTER(UserInterfaceController) {
    b.data("actualWindow", &UserInterfaceController::actualWindow);
    b.data("windows", &UserInterfaceController::windows);
    b.data("user", &UserInterfaceController::user);
    b.data("houseMenuPrefab", &UserInterfaceController::houseMenuPrefab);
    b.state("houseInst", &UserInterfaceController::houseInst);
    b.op("updateRoom", &UserInterfaceController::updateRoom);
    b.op("setNewRoom", &UserInterfaceController::setNewRoom);
    b.op("jogar", &UserInterfaceController::jogar);
    b.op("instantiateHouse", &UserInterfaceController::instantiateHouse);
}

void UserInterfaceController::awake() {
    updateRoom();
}

User* UserInterfaceController::theUser() {
    return user ? user.get() : User::INSTANCE.get();
}

void UserInterfaceController::hideAllWindows() {
    for (auto& w : windows)
        if (w) w->setActive(false);
}

void UserInterfaceController::updateRoom() {
    hideAllWindows();
    if (actualWindow) actualWindow->node()->setActive(true);
}

void UserInterfaceController::setNewRoom(Window* window) {
    actualWindow = window;
    updateRoom();
}

void UserInterfaceController::jogar(Window* novoJogo) {
    User* u = theUser();
    if (u && !u->house && u->loadUser()) return;
    setNewRoom(novoJogo);
}

void UserInterfaceController::instantiateHouse() {
    User* u = theUser();
    House* house = u ? u->house.get() : nullptr;
    if (!house) return;  // nothing to build: keep the windows as they are
    hideAllWindows();
    if (luma::SceneNode* old = houseInst.get()) {
        // Hidden at once so that nothing finds its controllers by name before the end
        // of the frame, when it is really gone.
        old->setActive(false);
        old->destroy();
    }
    luma::SceneNode* view = engine().instantiate(*house->node());
    view->setParent(node(), true);
    if (houseMenuPrefab) {
        luma::SceneNode* menu = engine().instantiate(*houseMenuPrefab);
        menu->setParent(view, true);
        // The menu's original may wait hidden in the scene, so that its controllers
        // only ever run inside a house view.
        menu->setActive(true);
    }
    view->setLocalScale(1.0f);
    houseInst = view;
}
