/*
 * Registers the Window component and exposes its id to scene data.
 */
#include "house/Window.h"

LUMA_REGISTER(Window) {
    b.data("id", &Window::id);
}
