#pragma once
// The save control of the interface.

#include "platform/Widgets.h"

class GameController : public luma::SceneComponent {
    LUMA_COMPONENT(GameController)
public:
    void saveGame();
    int vezesGravado = 0;  // saves made in this run (the guide waits for one)
};
