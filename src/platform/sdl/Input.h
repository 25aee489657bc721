#pragma once
// Turns SDL's mouse, touch and keyboard events into the engine's input: the pointer in
// canvas units, presses and releases on the topmost node that takes input, and typing
// into the focused text field.

#include <string>

#include "platform/Engine.h"
#include "platform/sdl/Renderer.h"

namespace luma {

class InputMapper {
public:
    InputMapper(Engine& engine, Renderer& renderer, SDL_Window* window);

    // True when the event was input and has been handled.
    bool handle(const SDL_Event& e);
    // Before each engine frame: the pointer follows the mouse even without motion events
    // (the letterbox moves when the window is resized), and a field that was hidden or
    // destroyed stops taking text.
    void beginFrame();

    // Window coordinates (as SDL's mouse events give them) to canvas units.
    Vec2 toCanvas(float windowX, float windowY) const;

    // The text field being typed into, or none. Focusing a field starts SDL's text input
    // (and with it the IME); leaving every field stops it.
    SceneNode* focused() const { return focus_.get(); }
    void focus(SceneNode* field);

private:
    void pointerDown(Vec2 p);
    void pointerUp(Vec2 p);
    void type(const std::string& text);
    void backspace();
    TextInput* focusedInput();
    Vec2 fingerToCanvas(float nx, float ny) const;

    Engine& engine_;
    Renderer& renderer_;
    SDL_Window* window_;
    Ref<SceneNode> focus_;
    bool composing_ = false;
    bool fingerDown_ = false;
    bool haveMouse_ = false;
    float mouseX_ = 0, mouseY_ = 0;  // where the mouse last was, in window coordinates
    SDL_FingerID finger_ = 0;
};

// Drops the last UTF-8 character (all of its bytes) from the text.
void popLastCharacter(std::string& text);

}  // namespace luma
