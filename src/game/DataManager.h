#pragma once
// Starts a game by restoring the player from the store, and saves the player and jobs.

#include "platform/Widgets.h"

class User;

class DataManager : public luma::SceneComponent {
    LUMA_COMPONENT(DataManager)
public:
    luma::Ref<User> user;

    void loadGame();
    static void saveUser();

    void start() override;
};
