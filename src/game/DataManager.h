#pragma once
// Starts a game by restoring the player from the store, and saves the player and jobs.

#include <string>

#include "platform/Widgets.h"

class User;

class DataManager : public luma::SceneComponent {
    LUMA_COMPONENT(DataManager)
public:
    luma::Ref<User> user;

    void loadGame();
    // Writes the player record, the job records and the goals in one transaction and says whether
    // it was kept. On a failure nothing of this save is written, the previous save
    // stands, the reason is logged (once while it stays the same) and lastSaveError()
    // holds it; the next save tries again. Shows nothing: the caller tells the player.
    // A kept save also goes into the list of saved games (the history), as `kind`
    // ("manual", "auto", "before restore"); the history's failure never fails the save.
    static bool saveUser();  // the save button's save: "manual"
    static bool save(const std::string& kind);
    static const std::string& lastSaveError() { return lastError; }
    // Another copy of the game took the data folder after it was replaced under this one:
    // nothing is saved there again in this run.
    static bool folderTaken() { return folderLost; }
    // Set on the way back to the title: the next start of the scene shows the title and
    // leaves the stored game to its Play button.
    static bool titleFirst;

    void start() override;
    void quit();
    void tellInUse();

    // The "another copy" message is shown twice (a pop-up hides after 2 s), then the game closes.
    static constexpr double QUIT_AFTER = 4.0;

private:
    static inline std::string lastError;  // empty after a save that was kept
    static bool historyFailing;           // said once in the log until the history takes a save again
    static bool folderLost;
};
