#pragma once
// The save control of the interface.

#include "platform/Widgets.h"

class GameController : public luma::SceneComponent {
    LUMA_COMPONENT(GameController)
public:
    // The save button: saves, then says "Game saved" or "Could not save".
    void saveGame();
    // The pop-up of a save's outcome (DataManager::saveUser).
    static void showSaveResult(luma::Engine& engine, bool saved);
    int vezesGravado = 0;  // saves made in this run (the guide waits for one)
};
