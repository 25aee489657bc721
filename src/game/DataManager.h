#pragma once
// Starts a game by restoring the player from the store, and saves the player and jobs.

#include "platform/Widgets.h"

class User;

class DataManager : public luma::SceneComponent {
    LUMA_COMPONENT(DataManager)
public:
    luma::Ref<User> user;

    void loadGame();
    static void saveUser();  // the save button's save
    // The save under a kind ("manual", "auto", "before restore") kept with it in the save
    // history. The store's write throws when it fails; the history's never does (logged).
    static void save(const std::string& kind);
    // Set on the way back to the title: the next start of the scene shows the title and
    // leaves the stored game to its Play button.
    static bool titleFirst;

private:
    static bool historyFailing;  // said once in the log until the history takes a save again

    void start() override;
};
