#pragma once

namespace luma {

// The design's canvas: what every scene is laid out on, origin at the centre, y up.
inline constexpr float kCanvasWidth = 1280, kCanvasHeight = 720;

// A finger's width, the least side of what takes taps, and the least size of a text, in
// CSS pixels (window pixels on a desktop).
inline constexpr float kFingerCss = 44;
inline constexpr float kLeastTextCss = 12;

// The screen the game is shown on, as the front end measured it. The canvas keeps its
// 1280 x 720 design in the middle, always whole; a screen of another shape shows more
// canvas around it (width and height, in canvas units, never less than the design's).
struct ScreenShape {
    float width = 1280, height = 720;
    // The safe area's margins (notches, rounded corners, the home indicator), canvas units.
    float left = 0, right = 0, top = 0, bottom = 0;
    // How much the interface (bars, buttons, windows) grows over the room: above 1 on a
    // small screen, so that its controls stay the size of a finger.
    float ui = 1;
    float cssPerUnit = 1;  // CSS pixels (window pixels on a desktop) per canvas unit
    // The least side of a tap area, in canvas units: kFingerCss on this screen.
    float fingerUnits() const { return cssPerUnit > 0 ? kFingerCss / cssPerUnit : kFingerCss; }
    bool operator==(const ScreenShape&) const = default;
};

}  // namespace luma
