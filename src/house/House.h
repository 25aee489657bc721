#pragma once
// The record carried by a house template: its picture, prices, room templates and level.
// Comodo marks the root node of a room template (and so of every room copy).

#include <string>
#include <vector>

#include "platform/Widgets.h"

class Comodo : public luma::SceneComponent {
    LUMA_COMPONENT(Comodo)
public:
    // Kept for the scene data; the game never fills or reads it.
    std::vector<luma::Ref<luma::SceneNode>> objetos;
};

class House : public luma::SceneComponent {
    LUMA_COMPONENT(House)
public:
    std::string sprite;                      // the house's picture, shown by the upgrade panel
    double buyValue = 0;                     // hundredths; charged when the house is chosen
    double sellValue = 0;                    // no operation reads it
    std::vector<luma::Ref<Comodo>> comodos;  // room templates, in the order they are shown
    int lvl = 1;                             // 1 to 3
};
