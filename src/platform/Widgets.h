#pragma once
// Widgets are components like any other: the front end draws them, the game sets them.
// Every field is scene data (carried to copies), as a designer would set it.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace luma {

// One call of a WiredEvent: an operation ("Class.operation") on a component of a node.
// The pseudo class "SceneNode" reaches the node itself: setActive, setLocalScale (one
// number: a node scaled to 0 is neither drawn nor hit, but keeps running), setAsLastSibling,
// destroy.
struct WiredCall {
    Ref<SceneNode> target;
    std::string call;
    std::vector<CallArg> args;
};

// A list of calls set up in the scene data and invoked in order.
struct WiredEvent {
    std::vector<WiredCall> calls;
    void invoke(Engine& engine) const;
    void add(SceneNode* target, std::string call, std::vector<CallArg> args = {});
};

template <>
struct FieldTraits<WiredEvent> {
    static Json save(const WiredEvent& v, const RefContext& ctx);
    static bool load(WiredEvent& v, const Json& j, const RefContext& ctx);
    static void copy(WiredEvent& d, const WiredEvent& s, const RefContext& ctx);
};

// At most `maxChars` characters (UTF-8 code points) of `text`, ending in "…" when cut.
std::string cutText(const std::string& text, size_t maxChars);

// The most a label draws: a longer text (a name of megabytes read from a record) would
// take the text renderer's wrapping minutes or its memory.
constexpr size_t kMaxDrawnChars = 2000;

class TextLabel : public SceneComponent {
    LUMA_COMPONENT(TextLabel)
public:
    std::string text;
    float fontSize = 28;
    Color color{0.16f, 0.16f, 0.2f, 1};
    std::string align = "center";  // left, center, right
    Vec2 size{0, 0};               // 0: as wide as the text
    bool bold = false;
    // With a width: kept on one line and drawn smaller where it would not fit, for a
    // caption that must stay on its button in every language.
    bool fit = false;
    // Drawn moved in from the screen's edge where it would go beyond it: a caption under a
    // button at the edge, wider there than its design when drawn at the least text size.
    bool inside = false;

    const std::string& getText() const { return text; }
    void setText(std::string t) { text = std::move(t); }
    // "No text" (a missing translation) shows nothing.
    void setText(const std::optional<std::string>& t) { text = t.value_or(std::string()); }
    void setText(const char* t) { text = t ? t : ""; }
};

// The engine's simpler text widget; same model, kept apart because the game tells them apart.
class PlainTextLabel : public SceneComponent {
    LUMA_COMPONENT(PlainTextLabel)
public:
    std::string text;
    float fontSize = 28;
    Color color{0.16f, 0.16f, 0.2f, 1};
    std::string align = "center";
    Vec2 size{0, 0};

    void setText(std::string t) { text = std::move(t); }
    void setText(const std::optional<std::string>& t) { text = t.value_or(std::string()); }
    void setText(const char* t) { text = t ? t : ""; }
};

class ImageWidget : public SceneComponent {
    LUMA_COMPONENT(ImageWidget)
public:
    std::string sprite;  // asset path of the picture; empty draws a plain rectangle
    Color color{1, 1, 1, 1};
    float fill = 1;  // horizontal fill amount, 0 to 1
    Vec2 size{100, 100};
    bool raycast = false;  // blocks and takes pointer input
    float corner = 0;      // rounded corners of a plain rectangle, in canvas units
    // Held in code: how far the picture goes on beyond its size on each side, in the
    // node's own units, so that a background reaches the screen's edges (ScreenAnchor).
    float reachLeft = 0, reachRight = 0, reachTop = 0, reachBottom = 0;

    bool hasSprite() const { return !sprite.empty(); }
    // The centre's offset and the size the picture is drawn (and hit) at, reach included.
    Vec2 reachOffset() const { return {(reachRight - reachLeft) / 2, (reachTop - reachBottom) / 2}; }
    Vec2 reachSize() const { return {size.x + reachLeft + reachRight, size.y + reachTop + reachBottom}; }
};

// Keeps a group of the interface where it belongs on a screen of any shape: at its
// distance from the screen's edge (`edge` per axis: -1 left or bottom, 0 the middle, 1
// right or top, inside the safe area), grown with the interface on a small screen, but
// never beyond what fits (`fit`: the design size that must stay on screen, 0 for none).
// Its position and scale in the scene data are those of the 1280 x 720 design; a move
// or a scale made by the game is taken as the new design (a scale of 0, a closed
// window, is left alone). With `cover` its image goes on to the screen's edges on the
// sides where it meets the design canvas's edge (a background, a wall, a bar). With
// `above` it is a window over everything else. With `clear` (and a `fit` width) it keeps
// out of the way of the named nodes beside it, as they are drawn on this screen: moved
// along its row, and grown less where the room between them is short.
class ScreenAnchor : public SceneComponent {
    LUMA_COMPONENT(ScreenAnchor)
public:
    Vec2 edge{0, 0};
    bool grow = true;
    Vec2 fit{0, 0};
    bool cover = false;
    bool above = false;              // a window: drawn above, and tapped before, the rest (SceneNode::onTop)
    bool inPlace = false;            // grows where the design puts it (a hint beside what it points at)
    std::vector<std::string> clear;  // nodes found by name, their tap area or picture kept clear

    void onEnable() override { apply(); }
    void update() override { apply(); }
    // Due only when the screen or the node changed, which both come with frames: a new
    // shape wakes the engine, and a move the game makes is followed by frames that settle.
    double nextDue() const override { return kNever; }
    // Places the node for the screen now (the engine's ScreenShape).
    void apply();
    // The node's place and scale in the 1280 x 720 design.
    Vec3 homePosition() const { return homePos_; }
    Vec3 homeScale() const { return homeScale_; }
    bool placed() const { return placed_; }

private:
    Vec3 homePos_{}, homeScale_{1, 1, 1};
    Vec3 appliedPos_{}, appliedScale_{1, 1, 1};
    Vec3 appliedWorldPos_{}, appliedWorldScale_{1, 1, 1};
    Vec3 designWorldPos_{}, designWorldScale_{1, 1, 1};  // where the design put it, last placed
    Ref<SceneNode> parent_;                              // where it was placed last
    bool placed_ = false;
};

class TextInput : public SceneComponent {
    LUMA_COMPONENT(TextInput)
public:
    std::string text;
    std::string placeholder;
    float fontSize = 28;
    Color color{0.16f, 0.16f, 0.2f, 1};
    Vec2 size{300, 56};
    bool focused = false;
    Ref<SceneNode> submit;   // the button that Enter presses while the field is typed into
    bool autofocus = false;  // takes the focus each time it is shown
    // The whole text is selected (select-all): what is typed next replaces it, and
    // Backspace clears it. Any other edit or a move of the focus ends the selection.
    bool allSelected = false;
    int maxChars = 0;  // the most characters typing puts in it (0: no limit)

    void onEnable() override;

    const std::string& getText() const { return text; }
    void setText(std::string t) { text = std::move(t); }
};

class Button : public SceneComponent {
    LUMA_COMPONENT(Button)
public:
    WiredEvent onClick;
    bool interactable = true;
    Vec2 size{0, 0};      // hit area when the node has no image
    bool cancel = false;  // a close button: Escape presses the topmost one shown

    void click();
};

// A node's animation controller: bool parameters and triggers by name. Poses map a
// trigger (or a bool turning true) to a picture for the node's image, which is how the
// simple state machines of the scene data are written. A pose "!name" is entered when
// the bool turns false again, so a look can also be left.
//
// A pose may also cycle through frames on the engine's clock, and may last a while
// (`seconds`) before the controller goes back to its resting pose. The resting pose is
// `rest`, or the one named by setState: the game picks it (a character's mood); it shows
// whenever no trigger's pose is held. Nothing advances while the node is inactive or
// scaled to 0, so a hidden animation costs nothing but the check.
struct AnimFrame {
    std::string sprite;
    float seconds = 0.2f;
    template <class V>
    void fields(V& v) {
        v("sprite", sprite);
        v.optional("seconds", seconds);
    }
};

struct AnimPose {
    std::string trigger;            // the trigger that enters this pose
    std::string sprite;             // picture shown in it (the first frame's when it has frames)
    std::vector<AnimFrame> frames;  // shown in turn, round and round
    float seconds = 0;              // 0: held until the next trigger; else back to rest after it
    template <class V>
    void fields(V& v) {
        v("trigger", trigger);
        v.optional("sprite", sprite);
        v.optional("frames", frames);
        v.optional("seconds", seconds);
    }
};

class AnimatorRef : public SceneComponent {
    LUMA_COMPONENT(AnimatorRef)
public:
    std::vector<AnimPose> poses;
    Ref<SceneNode> target;  // whose ImageWidget changes picture (default: this node)
    std::string pulseBool;  // while this bool is true the node gently pulses
    float pulseAmount = 0.06f;
    // A front end that sleeps between due moments wakes for the animations on moments this
    // far apart in the engine's time: every picture and pulse due within the same step
    // shares one frame, and a pulse shows that many pictures a second (a slow swell needs
    // no more; each picture costs a browser a whole frame). Every frame that runs anyway
    // shows each picture on its moment.
    static constexpr double kPictureStep = 0.1;
    std::string rest;  // the resting pose, shown from the first frame (setState changes it)

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    void setTrigger(const std::string& name);
    // The resting pose; shown at once when the controller is resting.
    void setState(const std::string& name);
    const std::string& state() const { return rest; }
    // The pose shown now ("" when none has been entered) and whether it is the resting one.
    const std::string& currentPose() const;
    bool resting() const { return resting_; }

    std::map<std::string, bool> bools;
    std::string lastTrigger;
    std::vector<std::string> triggerHistory;

    void update() override;
    double nextDue() const override;
    // Its pictures and its pulse are only what it shows.
    bool quietDue() const override { return true; }

private:
    void enter(int pose, bool resting);
    void showSprite(const std::string& sprite);

    float phase_ = 0;
    Vec3 restScale_{1, 1, 1};
    bool pulsing_ = false;
    int pose_ = -1;
    bool resting_ = true;
    size_t frame_ = 0;
    float frameTime_ = 0;
    float poseTime_ = 0;
    std::string restSprite_;  // the picture before the first pose, for want of a rest pose
};

class SoundSource : public SceneComponent {
    LUMA_COMPONENT(SoundSource)
public:
    std::string clip;  // asset path of the sound file
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;
    // The player's volume for this kind of sound, over the designed `volume`; heard at once.
    float gain = 1;
    float loudness() const { return volume * gain; }
    void setGain(float g);

    void play();
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }

    void start() override;
    void onDestroy() override;

private:
    bool playing_ = false;
    bool paused_ = false;
};

// The collision shape: a box around the node's position. Presses on it reach the node's
// components as onMouseDown/onMouseUp; with `contacts` it also reports 2D contacts.
class BoxCollider2D : public SceneComponent {
    LUMA_COMPONENT(BoxCollider2D)
public:
    Vec2 size{100, 100};
    Vec2 offset{0, 0};
    bool contacts = false;

    bool overlaps(const BoxCollider2D& other) const;
    std::vector<Ref<SceneNode>> touching;
};

}  // namespace luma
