#include "platform/PointerInput.h"

#include <cmath>

#include "platform/Widgets.h"

namespace luma {

void popLastCharacter(std::string& text) {
    if (text.empty()) return;
    size_t i = text.size() - 1;
    // Step back over continuation bytes (10xxxxxx) to the first byte of the character.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
}

void PointerInput::mouseMoved(Vec2 point) {
    haveMouse_ = true;
    mouse_ = point;
    engine_.setPointer(host_.toCanvas(point));
}

void PointerInput::mouseButton(bool down, Vec2 point) {
    haveMouse_ = true;
    mouse_ = point;
    Vec2 p = host_.toCanvas(point);
    if (down)
        pointerDown(p);
    else
        pointerUp(p);
}

void PointerInput::fingerDown(long long id, Vec2 point) {
    if (fingerDown_) return;  // one pointer: later fingers are ignored
    fingerDown_ = true;
    haveMouse_ = false;  // the pointer is the finger's until the mouse moves again
    finger_ = id;
    pointerDown(host_.toCanvas(point));
}

void PointerInput::fingerMoved(long long id, Vec2 point) {
    if (fingerDown_ && id == finger_) engine_.setPointer(host_.toCanvas(point));
}

void PointerInput::fingerUp(long long id, Vec2 point) {
    if (!fingerDown_ || id != finger_) return;
    fingerDown_ = false;
    pointerUp(host_.toCanvas(point));
}

void PointerInput::beginFrame() {
    if (haveMouse_ && !fingerDown_) engine_.setPointer(host_.toCanvas(mouse_));
    if (SceneNode* want = engine_.takeFocusRequest();
        want && want->activeInHierarchy() && !want->destroyPending() && want->getComponent<TextInput>())
        focus(want);
    SceneNode* f = focus_.get();
    if (f && (!f->activeInHierarchy() || f->destroyPending() || !f->getComponent<TextInput>()))
        focus(nullptr);
    else if (!f && host_.textInputActive())
        focus(nullptr);  // the field was deleted: stop the keyboard too
}

void PointerInput::pointerDown(Vec2 p) {
    engine_.setPointer(p);
    SceneNode* hit = engine_.hitTest(p);
    // A press anywhere else takes the focus away from the field being typed into.
    if (hit && hit->getComponent<TextInput>())
        focus(hit);
    else
        focus(nullptr);
    engine_.press(hit);
}

void PointerInput::pointerUp(Vec2 p) {
    engine_.setPointer(p);
    engine_.release(engine_.hitTest(p));
}

TextInput* PointerInput::focusedInput() {
    SceneNode* f = focus_.get();
    return f ? f->getComponent<TextInput>() : nullptr;
}

void PointerInput::focus(SceneNode* field) {
    if (TextInput* old = focusedInput()) {
        old->focused = false;
        old->allSelected = false;
    }
    focus_ = field;
    composition_.clear();
    TextInput* in = focusedInput();
    if (!in) {
        focus_ = nullptr;
        if (host_.textInputActive()) host_.stopTextInput();
        return;
    }
    in->focused = true;
    caretSince_ = engine_.time();
    Vec3 pos = field->position(), s = field->lossyScale();
    host_.startTextInput(Vec2{pos.x, pos.y}, Vec2{in->size.x * std::abs(s.x), in->size.y * std::abs(s.y)});
}

void PointerInput::type(const std::string& text) {
    composition_.clear();
    TextInput* in = focusedInput();
    if (!in || text.empty()) return;
    if (in->allSelected) in->text.clear();
    in->allSelected = false;
    in->text += text;
    // A field with a limit takes no more characters (UTF-8 code points) than it allows.
    if (in->maxChars > 0) {
        size_t chars = 0;
        for (size_t i = 0; i < in->text.size(); ++i)
            if ((static_cast<unsigned char>(in->text[i]) & 0xC0) != 0x80 &&
                chars++ == static_cast<size_t>(in->maxChars)) {
                in->text.resize(i);
                break;
            }
    }
    caretSince_ = engine_.time();
}

void PointerInput::compose(const std::string& text) {
    composition_ = focusedInput() ? text : std::string();
}

bool PointerInput::key(EditKey key, bool repeat) {
    TextInput* in = focusedInput();
    // While the IME composes, its keys edit or end the composition, not the game.
    if (in && !composition_.empty()) return true;
    if (key == EditKey::Escape) {
        // Escape (Back on a phone) leaves the field and closes the window, dialog or menu
        // on top; with none shown it is the game's own way back (its menu).
        focus(nullptr);
        if (!repeat && !engine_.clickCancel()) engine_.pressBack();
        return true;
    }
    if (!in) return false;
    if (key == EditKey::SelectAll) {
        in->allSelected = !in->text.empty();
        return true;
    }
    if (key == EditKey::Backspace) {
        if (in->allSelected)
            in->text.clear();
        else
            popLastCharacter(in->text);
        in->allSelected = false;
        caretSince_ = engine_.time();
        return true;
    }
    // Enter confirms the name as its button would.
    SceneNode* submit = in->submit.get();
    focus(nullptr);
    if (submit && submit->activeInHierarchy() && !repeat) engine_.click(submit);
    return true;
}

}  // namespace luma
