#include "items/SceneControllersManager.h"

#include "items/ItemMenuController.h"
#include "items/SellOptionsMenuController.h"
#include "painting/ColorPicker.h"

LUMA_REGISTER(SceneControllersManager) {
    b.staticOp("disableItemMenu", &SceneControllersManager::disableItemMenu);
    b.staticOp("disableColorPicker", &SceneControllersManager::disableColorPicker);
}

void SceneControllersManager::disableItemMenu() {
    ItemMenuController::disableAll();
    SellOptionsMenuController::disableAll();
}

void SceneControllersManager::disableColorPicker() {
    ColorPicker::disableAll();
}
