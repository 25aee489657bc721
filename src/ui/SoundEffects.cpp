#include "ui/SoundEffects.h"

#include "platform/Engine.h"

LUMA_REGISTER(SoundEffects) {
    b.data("toggle", &SoundEffects::toggle);
    b.op("playEffect", &SoundEffects::playEffect);
}

void SoundEffects::playEffect(const std::string& effect) {
    if (PauseSoundScript* t = toggle.get(); t && t->isPaused()) return;
    luma::SceneNode* n = node()->findChild(effect);
    if (auto* sound = n ? n->getComponent<luma::SoundSource>() : nullptr) {
        sound->stop();  // a quick second purchase starts the effect again
        sound->play();
    }
}

void SoundEffects::play(luma::Engine& engine, std::string_view effect) {
    if (auto* effects = engine.findComponent<SoundEffects>("SoundEffects"))
        effects->playEffect(std::string(effect));
}
