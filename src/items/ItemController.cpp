/*
 * Opens the kitchen menus through one shared step, abrir, which raises this node and shows the
 * chosen menu. Opening one menu does not close another, and only the fridge menu has a matching
 * hide call.
 */
#include "items/ItemController.h"

LUMA_REGISTER(ItemController) {
    b.data("geladeiraMenu", &ItemController::geladeiraMenu);
    b.data("armarioMenu", &ItemController::armarioMenu);
    b.data("fogaoMenu", &ItemController::fogaoMenu);
    b.op("abrirArmario", &ItemController::abrirArmario);
    b.op("mostrarGeladeira", &ItemController::mostrarGeladeira);
    b.op("esconderGeladeira", &ItemController::esconderGeladeira);
    b.op("abrirFogao", &ItemController::abrirFogao);
}

void ItemController::abrir(luma::SceneNode* menu) {
    // The menus are children of this node: bring the whole node above the house first.
    node()->setAsLastSibling();
    // With no menu set, the node is still raised but nothing is shown.
    if (menu) menu->setActive(true);
}

void ItemController::abrirArmario() {
    abrir(armarioMenu.get());
}
void ItemController::mostrarGeladeira() {
    abrir(geladeiraMenu.get());
}
void ItemController::abrirFogao() {
    abrir(fogaoMenu.get());
}

void ItemController::esconderGeladeira() {
    if (geladeiraMenu) geladeiraMenu->setActive(false);
}
