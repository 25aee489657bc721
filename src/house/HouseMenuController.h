#pragma once
// The house menu inside the house view: points the player's experience display at it.

#include "platform/Widgets.h"

class HouseMenuController : public luma::SceneComponent {
    LUMA_COMPONENT(HouseMenuController)
public:
    // Scene nodes that belong with a house on screen (the player bar, the job and video
    // buttons) wait hidden behind the title and choice windows; the menu switches them on
    // before it points the experience display at them.
    luma::WiredEvent onOpen;

    void start() override;
};
