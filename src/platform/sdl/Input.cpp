#include "platform/sdl/Input.h"

#include <cmath>

namespace luma {

void popLastCharacter(std::string& text) {
    if (text.empty()) return;
    size_t i = text.size() - 1;
    // Step back over continuation bytes (10xxxxxx) to the first byte of the character.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
}

InputMapper::InputMapper(Engine& engine, Renderer& renderer, SDL_Window* window)
    : engine_(engine), renderer_(renderer), window_(window) {}

Vec2 InputMapper::toCanvas(float windowX, float windowY) const {
    // Mouse events come in window coordinates; the canvas is laid out in output pixels,
    // which differ on high-density displays.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_Renderer* r = SDL_GetRenderer(window_)) SDL_GetRendererOutputSize(r, &ow, &oh);
    float kx = (ww > 0 && ow > 0) ? static_cast<float>(ow) / ww : 1;
    float ky = (wh > 0 && oh > 0) ? static_cast<float>(oh) / wh : 1;
    Viewport v = Viewport::fit(ow > 0 ? ow : ww, oh > 0 ? oh : wh);
    return v.toCanvas(windowX * kx, windowY * ky);
}

Vec2 InputMapper::fingerToCanvas(float nx, float ny) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return toCanvas(nx * ww, ny * wh);
}

bool InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // Touches also arrive as synthetic mouse events; the finger events handle them.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            haveMouse_ = true;
            mouseX_ = static_cast<float>(e.motion.x);
            mouseY_ = static_cast<float>(e.motion.y);
            engine_.setPointer(toCanvas(mouseX_, mouseY_));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            haveMouse_ = true;
            mouseX_ = static_cast<float>(e.button.x);
            mouseY_ = static_cast<float>(e.button.y);
            if (e.button.button != SDL_BUTTON_LEFT) return true;
            Vec2 p = toCanvas(mouseX_, mouseY_);
            if (e.type == SDL_MOUSEBUTTONDOWN)
                pointerDown(p);
            else
                pointerUp(p);
            return true;
        }
        case SDL_FINGERDOWN:
            if (fingerDown_) return true;  // one pointer: later fingers are ignored
            fingerDown_ = true;
            haveMouse_ = false;  // the pointer is the finger's until the mouse moves again
            finger_ = e.tfinger.fingerId;
            pointerDown(fingerToCanvas(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.fingerId == finger_)
                engine_.setPointer(fingerToCanvas(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERUP:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) return true;
            fingerDown_ = false;
            pointerUp(fingerToCanvas(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_TEXTINPUT:
            composing_ = false;
            renderer_.setComposition({});
            type(e.text.text);
            return true;
        case SDL_TEXTEDITING:
            composing_ = e.edit.text[0] != '\0';
            renderer_.setComposition(e.edit.text);
            return true;
        case SDL_KEYDOWN:
            if (!focusedInput()) {
                // Escape on a desktop, the Back key on a phone: the game's own way back.
                if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && !e.key.repeat) {
                    engine_.pressBack();
                    return true;
                }
                return false;
            }
            if (e.key.keysym.sym == SDLK_BACKSPACE) {
                // While the IME composes, backspace edits the composition, not the field.
                if (!composing_) backspace();
                return true;
            }
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
                e.key.keysym.sym == SDLK_ESCAPE) {
                if (!composing_) focus(nullptr);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void InputMapper::beginFrame() {
    if (haveMouse_ && !fingerDown_) engine_.setPointer(toCanvas(mouseX_, mouseY_));
    SceneNode* f = focus_.get();
    if (f && (!f->activeInHierarchy() || f->destroyPending() || !f->getComponent<TextInput>()))
        focus(nullptr);
    else if (!f && SDL_IsTextInputActive())
        focus(nullptr);  // the field was deleted: stop the IME too
}

void InputMapper::pointerDown(Vec2 p) {
    engine_.setPointer(p);
    SceneNode* hit = engine_.hitTest(p);
    // A press anywhere else takes the focus away from the field being typed into.
    if (hit && hit->getComponent<TextInput>())
        focus(hit);
    else
        focus(nullptr);
    engine_.press(hit);
}

void InputMapper::pointerUp(Vec2 p) {
    engine_.setPointer(p);
    engine_.release(engine_.hitTest(p));
}

TextInput* InputMapper::focusedInput() {
    SceneNode* f = focus_.get();
    return f ? f->getComponent<TextInput>() : nullptr;
}

void InputMapper::focus(SceneNode* field) {
    if (TextInput* old = focusedInput()) old->focused = false;
    focus_ = field;
    composing_ = false;
    renderer_.setComposition({});
    TextInput* in = focusedInput();
    if (!in) {
        focus_ = nullptr;
        if (SDL_IsTextInputActive()) SDL_StopTextInput();
        return;
    }
    in->focused = true;
    renderer_.setCaretTime(engine_.time());
    // Tell the IME where the field is so its candidate window sits below it.
    const Viewport& v = renderer_.viewport();
    Vec3 pos = field->position(), s = field->lossyScale();
    SDL_FRect r = v.toPixels(pos.x, pos.y, in->size.x * std::abs(s.x), in->size.y * std::abs(s.y));
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float k = v.outputW > 0 && ww > 0 ? static_cast<float>(ww) / v.outputW : 1;
    SDL_Rect rect{static_cast<int>(r.x * k), static_cast<int>(r.y * k), static_cast<int>(r.w * k),
                  static_cast<int>(r.h * k)};
    SDL_SetTextInputRect(&rect);
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void InputMapper::type(const std::string& text) {
    TextInput* in = focusedInput();
    if (!in || text.empty()) return;
    in->text += text;
    renderer_.setCaretTime(engine_.time());
}

void InputMapper::backspace() {
    TextInput* in = focusedInput();
    if (!in) return;
    popLastCharacter(in->text);
    renderer_.setCaretTime(engine_.time());
}

}  // namespace luma
