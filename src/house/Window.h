#pragma once
// Marks the root node of a full-screen window of the interface.

#include "platform/Widgets.h"

class Window : public luma::SceneComponent {
    LUMA_COMPONENT(Window)
public:
    int id = 0;  // kept for the scene data; nothing reads it
};
