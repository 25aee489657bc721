#include "ui/SceneUtilities.h"

#include <vector>

#include "platform/Engine.h"

LUMA_REGISTER(MoveOffSet) {
    b.data("xOrigin", &MoveOffSet::xOrigin);
    b.data("xDestin", &MoveOffSet::xDestin);
    b.data("speed", &MoveOffSet::speed);
}

LUMA_REGISTER(MenuPosition) {}

LUMA_REGISTER(PauseSoundScript) {
    b.data("soundOn", &PauseSoundScript::soundOn);
    b.data("soundOff", &PauseSoundScript::soundOff);
    b.state("paused", &PauseSoundScript::paused);
    b.op("pause", &PauseSoundScript::pause);
}

LUMA_REGISTER(PrintScreenScript) {
    b.op("TakeAShot", &PrintScreenScript::TakeAShot);
    b.op("CaptureIt", &PrintScreenScript::CaptureIt);
}

LUMA_REGISTER(ApplicationController) {
    b.op("quit", &ApplicationController::quit);
}

LUMA_REGISTER(OnlyWhere) {
    b.data("can", &OnlyWhere::can);
}

LUMA_REGISTER(StackShown) {}

LUMA_REGISTER(ShopMenu) {}

// A fixed distance per frame, not per second: the scenes' speeds are tuned that way.
void MoveOffSet::update() {
    luma::SceneNode* n = node();
    luma::Vec3 p = n->localPosition();
    if (p.x < xDestin) p.x = xOrigin;
    n->setLocalPosition({p.x - speed, p.y, 0});
}

void MenuPosition::onContact2D(luma::SceneNode& other) {
    if (other.tag() != "RightLimit") return;
    luma::Vec3 p = node()->localPosition();
    node()->setLocalPosition({-350, p.y, 0});
}

void PauseSoundScript::pause() {
    luma::SoundSource* music = engine().findComponent<luma::SoundSource>("SoundManager");
    // A missing icon or music player skips only its own part, so the icons and the flag
    // never disagree with each other.
    if (paused) {
        if (soundOff) soundOff->setActive(false);
        if (soundOn) soundOn->setActive(true);
        if (music) music->play();
        paused = false;
    } else {
        if (soundOff) soundOff->setActive(true);
        if (soundOn) soundOn->setActive(false);
        if (music) music->pause();
        paused = true;
    }
}

std::string PrintScreenScript::shotName(const luma::DateTime& local) {
    return "Lumavila" + local.format("dd-MM-yyyy-HH-mm-ss") + ".png";
}

void PrintScreenScript::TakeAShot() {
    startRoutine("CaptureIt");
}

luma::Routine PrintScreenScript::CaptureIt() {
    luma::Services& s = engine().services();
    // A shot the platform cannot write is lost without a word.
    s.screen->capture(shotName(s.clock->nowLocal()));
    co_await luma::WaitForEndOfFrame{};
}

void ApplicationController::quit() {
    engine().services().system->quit();
}

void OnlyWhere::awake() {
    const luma::Services& s = engine().services();
    bool offered = true;
    if (can == "quit")
        offered = s.system->canQuit();
    else if (can == "pickFile")
        offered = s.exchange->canPick();
    else if (can == "browser")
        offered = s.system->inBrowser();
    else if (can == "desktop")
        offered = !s.system->inBrowser();
    else
        engine().log().error("OnlyWhere on " + node()->path() + ": no such thing to ask for: " + can);
    if (!offered) node()->setActive(false);
}

void StackShown::start() {
    auto* panel = node()->getComponent<luma::ImageWidget>();
    if (!panel) return;
    std::vector<luma::SceneNode*> buttons;
    int hidden = 0;
    for (const auto& child : node()->children()) {
        if (!child->getComponent<luma::Button>()) continue;
        buttons.push_back(child.get());
        if (!child->activeSelf()) ++hidden;
    }
    if (hidden == 0 || buttons.size() < 2) return;
    // The column's spacing as the scene lays it out; whatever else is on the panel (its
    // title) keeps its distance from the top.
    const float top = buttons[0]->localPosition().y;
    const float pitch = top - buttons[1]->localPosition().y;
    const float shift = hidden * pitch / 2;
    panel->size.y -= hidden * pitch;
    for (const auto& child : node()->children()) {
        luma::Vec3 p = child->localPosition();
        if (!child->getComponent<luma::Button>()) child->setLocalPosition({p.x, p.y - shift, p.z});
    }
    float y = top - shift;
    for (luma::SceneNode* b : buttons) {
        if (!b->activeSelf()) continue;
        luma::Vec3 p = b->localPosition();
        b->setLocalPosition({p.x, y, p.z});
        y -= pitch;
    }
}
