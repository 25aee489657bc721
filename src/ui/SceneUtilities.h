#pragma once
// Small components the scenes use on their own: scrolling, the right-limit jump, the
// sound toggle, screenshots, quitting, the buttons only some devices offer, and the shop menu's empty
// behaviour.

#include <string>

#include "platform/Routine.h"
#include "platform/Services.h"
#include "platform/Widgets.h"

class MoveOffSet : public luma::SceneComponent {
    LUMA_COMPONENT(MoveOffSet)
public:
    float xOrigin = 0;
    float xDestin = 0;
    float speed = 0;

    void update() override;
};

class MenuPosition : public luma::SceneComponent {
    LUMA_COMPONENT(MenuPosition)
public:
    void onContact2D(luma::SceneNode& other) override;
};

class PauseSoundScript : public luma::SceneComponent {
    LUMA_COMPONENT(PauseSoundScript)
public:
    luma::Ref<luma::SceneNode> soundOn;
    luma::Ref<luma::SceneNode> soundOff;

    void pause();
    bool isPaused() const { return paused; }

private:
    bool paused = false;
};

class PrintScreenScript : public luma::SceneComponent {
    LUMA_COMPONENT(PrintScreenScript)
public:
    void TakeAShot();
    luma::Routine CaptureIt();

    // "Lumavila", the local date-time as dd-MM-yyyy-HH-mm-ss, ".png".
    static std::string shotName(const luma::DateTime& local);
};

class ApplicationController : public luma::SceneComponent {
    LUMA_COMPONENT(ApplicationController)
public:
    void quit();
};

// Hides its node on a device that cannot do what the node offers: "quit" (a web page
// cannot close itself), "pickFile" (no file picker in the desktop's window), "browser"
// and "desktop" (what only one of the builds has or uses, such as its credits' libraries).
class OnlyWhere : public luma::SceneComponent {
    LUMA_COMPONENT(OnlyWhere)
public:
    std::string can;
    void awake() override;
};

// On a panel whose buttons stand in a column: where a device hides some of them
// (OnlyWhere), the rest close up from the top and the panel shrinks round them, so no
// empty slot is left where a button was.
class StackShown : public luma::SceneComponent {
    LUMA_COMPONENT(StackShown)
public:
    void start() override;
};

class ShopMenu : public luma::SceneComponent {
    LUMA_COMPONENT(ShopMenu)
public:
    void start() override {}
    void update() override {}
};
