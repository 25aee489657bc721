#pragma once
// The item shop: pages of items for sale, the back-yard page from house level 3, and the
// purchase itself. Sits on the node "HouseSHOP"; items for sale reach it by that name.

#include <vector>

#include "platform/Widgets.h"

class User;
class HouseController;
class Tradutor;
class Item;

class HouseShopController : public luma::SceneComponent {
    LUMA_COMPONENT(HouseShopController)
public:
    luma::Ref<User> user;
    luma::Ref<HouseController> houseController;
    luma::Ref<Tradutor> tradutor;
    std::vector<luma::Ref<luma::SceneNode>> contents;  // the pages; the first shows at start
    luma::Ref<luma::SceneNode> quintal;                // the back-yard page

    static constexpr int QUINTAL_LVL = 3;

    void onEnable() override;
    void start() override;
    void desabilitarTodos();
    bool comprar(Item* item);
    void abrirQuintal();

private:
    void lookUp();
};
