#pragma once
// Turns SDL's mouse, touch and keyboard events into the shared pointer and typing rules,
// and opens SDL's text input (and with it the IME) for the focused field.

#include <string>

#include "platform/PointerInput.h"
#include "platform/sdl/Renderer.h"

namespace luma {

class InputMapper : private PointerHost {
public:
    InputMapper(Engine& engine, Renderer& renderer, SDL_Window* window);

    // True when the event was input and has been handled.
    bool handle(const SDL_Event& e);
    void beginFrame() { pointer_.beginFrame(); }

    // Window coordinates (as SDL's mouse events give them) to canvas units.
    Vec2 toCanvas(float windowX, float windowY) const;

    SceneNode* focused() const { return pointer_.focused(); }
    void focus(SceneNode* field) { pointer_.focus(field); }
    TextEditing editing() const { return pointer_.editing(); }

private:
    Vec2 toCanvas(Vec2 point) const override { return toCanvas(point.x, point.y); }
    void startTextInput(Vec2 centre, Vec2 size) override;
    void stopTextInput() override;
    bool textInputActive() const override;
    Vec2 fingerPoint(float nx, float ny) const;

    Renderer& renderer_;
    SDL_Window* window_;
    PointerInput pointer_;
};

}  // namespace luma
