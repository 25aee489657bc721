#pragma once
// A salary value kept in the scene; the salary actually paid comes from the player's level.

#include "platform/Registry.h"

class Work : public luma::SceneComponent {
    LUMA_COMPONENT(Work)
public:
    double salary = 100;
};
