#pragma once
// The rules of pointer and keyboard input that every front end shares: one pointer (a
// mouse, or the first finger down until it lifts), presses and releases on the topmost
// node that takes input, focus moving to a text field pressed and away from it on a press
// anywhere else, and typing, composing and deleting in the focused field.
//
// A front end hands in its own points (window or page coordinates) and says how they map
// to the canvas, and shows its keyboard or IME when a field takes the focus.

#include <string>

#include "platform/DrawList.h"
#include "platform/Engine.h"

namespace luma {

class TextInput;

class PointerHost {
public:
    virtual ~PointerHost() = default;
    // A point of the front end's own (as its events give them) in canvas units.
    virtual Vec2 toCanvas(Vec2 point) const = 0;
    // Typing goes to the field with this rectangle of canvas units (centre and size): the
    // keyboard or IME opens beside it. Called again when the focus moves to another field.
    virtual void startTextInput(Vec2 centre, Vec2 size) = 0;
    virtual void stopTextInput() = 0;
    virtual bool textInputActive() const = 0;
};

enum class EditKey { Backspace, Enter, Escape, SelectAll };

class PointerInput {
public:
    PointerInput(Engine& engine, PointerHost& host) : engine_(engine), host_(host) {}

    // The mouse (or a pen) moved, was pressed or was released with its main button.
    void mouseMoved(Vec2 point);
    void mouseButton(bool down, Vec2 point);
    // Fingers: the first one down is the pointer until it lifts; others are ignored.
    void fingerDown(long long id, Vec2 point);
    void fingerMoved(long long id, Vec2 point);
    void fingerUp(long long id, Vec2 point);

    // Committed text, the IME's text not committed yet, and the editing keys. Backspace
    // and Enter are taken (true) only while a field has the focus; Escape always. `repeat`: the key is held
    // and this is its automatic repeat.
    void type(const std::string& text);
    void compose(const std::string& text);
    bool key(EditKey key, bool repeat = false);

    // Before each engine frame: the pointer follows the mouse even without motion events
    // (the canvas moves when the output is resized), a field that was hidden or destroyed
    // stops taking text, and a field that asked for the focus as it was shown gets it.
    void beginFrame();

    // The text field being typed into, or none.
    SceneNode* focused() const { return focus_.get(); }
    void focus(SceneNode* field);
    // What the draw list shows of the focused field beyond its text.
    TextEditing editing() const { return TextEditing{composition_, caretSince_}; }

private:
    void pointerDown(Vec2 canvas);
    void pointerUp(Vec2 canvas);
    TextInput* focusedInput();

    Engine& engine_;
    PointerHost& host_;
    Ref<SceneNode> focus_;
    std::string composition_;
    double caretSince_ = 0;
    bool fingerDown_ = false;
    bool haveMouse_ = false;
    Vec2 mouse_;  // where the mouse last was, in the front end's points
    long long finger_ = 0;
};

// Drops the last UTF-8 character (all of its bytes) from the text.
void popLastCharacter(std::string& text);

}  // namespace luma
