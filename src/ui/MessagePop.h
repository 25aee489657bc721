#pragma once
// The pop-ups through which the game speaks: a success and a failure pop-up (sharing one
// hide timer) and a floating text the caller places. Each hides 2 seconds after its
// latest show.

#include <optional>
#include <string>
#include <vector>

#include "platform/Widgets.h"

class MessagePop : public luma::SceneComponent {
    LUMA_COMPONENT(MessagePop)
public:
    luma::Ref<luma::SceneNode> successGO;
    luma::Ref<luma::SceneNode> failGO;
    luma::Ref<luma::SceneNode> text;
    luma::Ref<luma::SceneNode> textBG;

private:
    luma::Ref<luma::TextLabel> textoSuccess;
    luma::Ref<luma::TextLabel> textoFail;

public:
    static luma::Ref<MessagePop> INSTANCE;
    static int type;

    // "No text" (a missing translation) shows an empty pop-up. Before any MessagePop
    // has woken up these show nothing.
    static void showSuccess(const std::optional<std::string>& texto);
    static void showFail(const std::optional<std::string>& texto);
    static void showEmptyText(const std::optional<std::string>& texto, float x, float y);
    // Hides the failure pop-up if it still shows this text (a failure no longer true).
    static void hideFail(const std::optional<std::string>& texto);

    void desativarPops();
    void desativarTextos();

    void awake() override;
    void update() override;
    double nextDue() const override;

    // Floating texts that a newer one elsewhere on the screen did not take the place
    // of: each stays up for the rest of its time ("Wow, lvl +1" above "+50 Exp").
    size_t keptTexts() const { return kept_.size(); }

    static constexpr double HIDE_AFTER = 2.0;

private:
    struct Kept {
        luma::Ref<luma::SceneNode> node;
        double until;
    };
    std::vector<Kept> kept_;
    double textShownAt_ = 0;
    void keepShownText(float x, float y);
};
