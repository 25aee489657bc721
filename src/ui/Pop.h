#pragma once
// A short sign of what just happened (a coin flying up beside an amount, a room's name),
// shown where it happened over everything else and gone after `seconds`.

#include <string>

#include "platform/Widgets.h"

class Pop : public luma::SceneComponent {
    LUMA_COMPONENT(Pop)
public:
    float seconds = 1;
    luma::Ref<luma::TextLabel> texto;

    static constexpr const char* TEMPLATE = "Prefabs/UI/CoinPop";
    static const luma::Color GANHO;  // money in
    static const luma::Color GASTO;  // money out
    static const luma::Color AVISO;  // no money: a move

    // A pop of the game's template at a canvas point; none when the template is missing.
    static Pop* mostrar(luma::Engine& engine, luma::Vec3 at, const std::string& text, luma::Color color,
                        bool moeda = true);
    // Its point taken in the design of a bar anchored to the screen's `edge` (the balance's
    // in the top bar), so that it stays beside what it points at on any screen.
    void ancorar(luma::Vec2 edge);

    void update() override;
    double nextDue() const override;

private:
    float vivo_ = 0;
};
