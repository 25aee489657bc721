#pragma once
// The kitchen menus that the fridge, the cupboard and the stove open. Sits on the node
// "ItemController".

#include "platform/Widgets.h"

class ItemController : public luma::SceneComponent {
    LUMA_COMPONENT(ItemController)
public:
    luma::Ref<luma::SceneNode> geladeiraMenu;
    luma::Ref<luma::SceneNode> armarioMenu;
    luma::Ref<luma::SceneNode> fogaoMenu;

    void abrirArmario();
    void mostrarGeladeira();
    void esconderGeladeira();
    void abrirFogao();

private:
    void abrir(luma::SceneNode* menu);
};
