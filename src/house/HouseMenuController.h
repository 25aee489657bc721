#pragma once
// The house menu inside the house view: points the player's experience display at it.

#include "platform/Widgets.h"

class HouseMenuController : public luma::SceneComponent {
    LUMA_COMPONENT(HouseMenuController)
public:
    void start() override;
};
