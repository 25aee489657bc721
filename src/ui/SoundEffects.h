#pragma once
// Short sounds for what the player does: a purchase, a sale, a level up, a refusal. The
// node "SoundEffects" holds one child per effect, named after it, with its SoundSource;
// the game asks for an effect by name and a missing node or child simply stays silent.
// The sound toggle silences the effects as it pauses the music.

#include <string>
#include <string_view>

#include "platform/Widgets.h"
#include "ui/SceneUtilities.h"

class SoundEffects : public luma::SceneComponent {
    LUMA_COMPONENT(SoundEffects)
public:
    static constexpr std::string_view BUY = "buy";
    static constexpr std::string_view SELL = "sell";
    static constexpr std::string_view LEVEL_UP = "levelup";
    static constexpr std::string_view REFUSE = "refuse";

    luma::Ref<PauseSoundScript> toggle;  // the sound button; while it has paused, no effects

    void playEffect(const std::string& effect);
    // Plays an effect of the scene's "SoundEffects" node, if there is one.
    static void play(luma::Engine& engine, std::string_view effect);
};
