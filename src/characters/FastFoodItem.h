#pragma once
// One food offer of a food menu: shows its price, name and hunger value, and feeds the
// one selected live character when bought.

#include <string>

#include "platform/Widgets.h"

class User;

class FastFoodItem : public luma::SceneComponent {
    LUMA_COMPONENT(FastFoodItem)
public:
    double price = 0;
    std::string name;
    int statusIncrement = 0;
    luma::Ref<luma::TextLabel> priceTX;
    luma::Ref<luma::TextLabel> nameTX;
    luma::Ref<luma::TextLabel> statusTX;
    luma::Ref<luma::SceneNode> confirmMenu;
    static luma::Ref<User> user;

    void awake() override;
    void click();
    void confirm();
    void back();
};
