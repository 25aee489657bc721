#include "platform/sdl/Input.h"

namespace luma {

InputMapper::InputMapper(Engine& engine, Renderer& renderer, SDL_Window* window)
    : renderer_(renderer), window_(window), pointer_(engine, *this) {}

Vec2 InputMapper::toCanvas(float windowX, float windowY) const {
    // Mouse events come in window coordinates; the canvas is laid out in output pixels,
    // which differ on high-density displays.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    renderer_.outputSize(&ow, &oh);
    float kx = (ww > 0 && ow > 0) ? static_cast<float>(ow) / ww : 1;
    float ky = (wh > 0 && oh > 0) ? static_cast<float>(oh) / wh : 1;
    Viewport v = Viewport::fit(ow > 0 ? ow : ww, oh > 0 ? oh : wh);
    return v.toCanvas(windowX * kx, windowY * ky);
}

Vec2 InputMapper::fingerPoint(float nx, float ny) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return Vec2{nx * ww, ny * wh};
}

bool InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // Touches also arrive as synthetic mouse events; the finger events handle them.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            pointer_.mouseMoved(Vec2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            Vec2 p{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            if (e.button.button != SDL_BUTTON_LEFT) {
                pointer_.mouseMoved(p);
                return true;
            }
            pointer_.mouseButton(e.type == SDL_MOUSEBUTTONDOWN, p);
            return true;
        }
        case SDL_FINGERDOWN:
            pointer_.fingerDown(e.tfinger.fingerId, fingerPoint(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERMOTION:
            pointer_.fingerMoved(e.tfinger.fingerId, fingerPoint(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERUP:
            pointer_.fingerUp(e.tfinger.fingerId, fingerPoint(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_TEXTINPUT:
            pointer_.type(e.text.text);
            return true;
        case SDL_TEXTEDITING:
            pointer_.compose(e.edit.text);
            return true;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    return pointer_.key(EditKey::Backspace, e.key.repeat != 0);
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    return pointer_.key(EditKey::Enter, e.key.repeat != 0);
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:  // a phone's Back key
                    return pointer_.key(EditKey::Escape, e.key.repeat != 0);
                case SDLK_a:  // Ctrl+A (Cmd+A on a Mac) selects the whole field
                    if ((e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) == 0) return false;
                    return pointer_.key(EditKey::SelectAll, e.key.repeat != 0);
                default:
                    return false;
            }
        default:
            return false;
    }
}

void InputMapper::startTextInput(Vec2 centre, Vec2 size) {
    // Tell the IME where the field is so its candidate window sits below it.
    const Viewport& v = renderer_.viewport();
    FloatRect r = v.toPixels(centre.x, centre.y, size.x, size.y);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float k = v.outputW > 0 && ww > 0 ? static_cast<float>(ww) / v.outputW : 1;
    SDL_Rect rect{static_cast<int>(r.x * k), static_cast<int>(r.y * k), static_cast<int>(r.w * k),
                  static_cast<int>(r.h * k)};
    SDL_SetTextInputRect(&rect);
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void InputMapper::stopTextInput() {
    SDL_StopTextInput();
}

bool InputMapper::textInputActive() const {
    return SDL_IsTextInputActive();
}

}  // namespace luma
