#pragma once
// Closes the windows that may be open over the house, for buttons in the scene data.

#include "platform/Widgets.h"

class SceneControllersManager : public luma::SceneComponent {
    LUMA_COMPONENT(SceneControllersManager)
public:
    // The registered item menu, then the registered sell dialog.
    static void disableItemMenu();
    static void disableColorPicker();
};
