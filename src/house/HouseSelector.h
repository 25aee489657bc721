#pragma once
// One house card of the house choice: shows the price of the house it offers.

#include "platform/Widgets.h"

class House;

class HouseSelector : public luma::SceneComponent {
    LUMA_COMPONENT(HouseSelector)
public:
    luma::Ref<luma::TextLabel> priceTMP;
    luma::Ref<House> house;
    luma::Ref<luma::SceneNode> marca;  // shown while this card's house is the one being named

    void awake() override;
};
