#pragma once
// Saves the game without asking: on every way out of the app, when it is sent to the
// background, every minute of play in the house view, and at the next frame after a
// change worth keeping (a purchase, a sale, an item sent to another room, a house
// upgrade, a job or reward paid). It is the save button's save, without the pop-up.
// Sits on the node "AutoSave"; reachable as AutoSave::INSTANCE once it has woken up.

#include "platform/Widgets.h"

class AutoSave : public luma::SceneComponent {
    LUMA_COMPONENT(AutoSave)
public:
    float interval = 60;  // seconds of play in the house view between two saves
    static luma::Ref<AutoSave> INSTANCE;

    // Asks for a save at the next frame (nothing happens without an AutoSave in the scene).
    static void afterChange();
    // Tells that the game was just saved (the button): the minute starts again.
    static void saved();
    // Whether there is a game to save: the house view is on screen. A household is never
    // saved half made (a house with no characters) nor before there is a house.
    static bool canSave(luma::Engine& engine);
    // No more saves until the scene starts again: the store was just given another save
    // (a restored one) that the game on screen must not write over.
    static void hold();
    // Saves now. False when there is nothing to save or the store refused the write; a
    // refused one says "Could not save" the first time, and the next ones try again quietly.
    bool saveNow();

    void awake() override;
    void update() override;
    double nextDue() const override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    float played = 0;      // seconds of play since the last save
    bool pending = false;  // a change waits to be saved
    bool failing = false;  // the last save failed and said why
    bool held = false;     // see hold()
};
