/*
 * Gives the scene's widgets their behaviour: text cutting, wired events, placing for the screen's
 * shape, poses and pulses, sounds and box overlap. A button's click runs through
 * WiredEvent::invoke, which turns each stored call into a node operation or an operation of one of
 * the node's components. ScreenAnchor::apply remembers both a node's design place and the place it
 * last wrote, and compares on its next run to notice moves made by other code. AnimatorRef
 * switches between a resting pose and momentary ones: setTrigger and setState enter them, update
 * advances them, and nextDue foretells when update next has work to do.
 */
#include "platform/Widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Engine.h"
#include "platform/ScreenShape.h"

namespace luma {

// Counts characters by their first bytes, so a cut never splits a UTF-8 character. The cut comes
// only on meeting one character too many: with maxChars 3, "abc" comes back whole and "abcd"
// becomes "abc" plus the ellipsis, which is not counted in maxChars.
std::string cutText(const std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a character starts one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == maxChars)
            return text.substr(0, i) + "\xE2\x80\xA6";
    }
    return text;
}

// ---- Wired events ----

void WiredEvent::add(SceneNode* target, std::string call, std::vector<CallArg> args) {
    calls.push_back({target, std::move(call), std::move(args)});
}

// Splits the call at its first dot, so "Button.click" looks for a Button on the target and runs
// its "click". SceneNode is not a component, so its few operations are matched here by name,
// argument count and argument type; a mismatch ends in the same exception as an unknown name.
static void invokeCall(const WiredCall& c) {
    SceneNode* target = c.target.get();
    if (!target) throw NullReference("wired call " + c.call + " has no target");
    auto dot = c.call.find('.');
    if (dot == std::string::npos) throw std::invalid_argument("wired call needs Class.operation: " + c.call);
    std::string cls = c.call.substr(0, dot), op = c.call.substr(dot + 1);
    if (cls == "SceneNode") {
        if (op == "setActive" && c.args.size() == 1 && c.args[0].value.is_boolean())
            target->setActive(c.args[0].value.get<bool>());
        else if (op == "setLocalScale" && c.args.size() == 1 && c.args[0].value.is_number())
            target->setLocalScale(c.args[0].value.get<float>());
        else if (op == "setAsLastSibling")
            target->setAsLastSibling();
        else if (op == "destroy")
            target->destroy();
        else
            throw std::invalid_argument("unknown node operation " + c.call);
        return;
    }
    SceneComponent* comp = target->getComponentByClass(cls);
    if (!comp) throw NullReference(target->path() + " has no " + cls);
    callOperation(*comp, op, c.args);
}

void WiredEvent::invoke(Engine& engine) const {
    // A copy: a call may change this very event (or destroy its owner).
    auto snapshot = calls;
    // Each call has a guarded run of its own, named after it, rather than one around the whole
    // loop.
    for (auto& c : snapshot) engine.guarded("wired call " + c.call, [&] { invokeCall(c); });
}

Json FieldTraits<WiredEvent>::save(const WiredEvent& v, const RefContext& ctx) {
    Json a = Json::array();
    for (auto& c : v.calls) {
        Json args = Json::array();
        for (auto& arg : c.args) {
            // Node arguments are wrapped in an object with "ref", which is how load tells them
            // from plain values. A plain object value with a "ref" key of its own would therefore
            // come back as a node.
            if (arg.isNode)
                args.push_back(Json{{"ref", FieldTraits<Ref<SceneNode>>::save(arg.node, ctx)}});
            else
                args.push_back(arg.value);
        }
        a.push_back(Json{
            {"target", FieldTraits<Ref<SceneNode>>::save(c.target, ctx)}, {"call", c.call}, {"args", args}});
    }
    return a;
}

// Builds the whole event aside and assigns it at the end, so a false return leaves v as it was. A
// missing "target" is read as an empty reference string and missing "args" as no arguments, but a
// missing "call" fails the load.
bool FieldTraits<WiredEvent>::load(WiredEvent& v, const Json& j, const RefContext& ctx) {
    if (!j.is_array()) return false;
    WiredEvent out;
    for (auto& e : j) {
        if (!e.is_object() || !e.contains("call") || !e["call"].is_string()) return false;
        WiredCall c;
        c.call = e["call"].get<std::string>();
        if (!FieldTraits<Ref<SceneNode>>::load(c.target, e.value("target", Json("")), ctx)) return false;
        if (e.contains("args")) {
            if (!e["args"].is_array()) return false;
            for (auto& a : e["args"]) {
                CallArg arg;
                if (a.is_object() && a.contains("ref")) {
                    arg.isNode = true;
                    if (!FieldTraits<Ref<SceneNode>>::load(arg.node, a["ref"], ctx)) return false;
                } else {
                    arg.value = a;
                }
                c.args.push_back(std::move(arg));
            }
        }
        out.calls.push_back(std::move(c));
    }
    v = std::move(out);
    return true;
}

// Call names and plain arguments come over with the first copy; only the node references then go
// through ctx.mapped. Any new node reference added to WiredCall has to be mapped here too, or a
// copied event would keep the original's node.
void FieldTraits<WiredEvent>::copy(WiredEvent& d, const WiredEvent& s, const RefContext& ctx) {
    WiredEvent out = s;
    for (auto& c : out.calls) {
        c.target = ctx.mapped(c.target.get());
        for (auto& a : c.args)
            if (a.isNode) a.node = ctx.mapped(a.node.get());
    }
    d = std::move(out);
}

// ---- Widgets ----

LUMA_REGISTER(TextLabel) {
    b.data("text", &TextLabel::text);
    b.data("fontSize", &TextLabel::fontSize);
    b.data("color", &TextLabel::color);
    b.data("align", &TextLabel::align);
    b.data("size", &TextLabel::size);
    b.data("bold", &TextLabel::bold);
    b.data("fit", &TextLabel::fit);
    b.data("inside", &TextLabel::inside);
}

LUMA_REGISTER(PlainTextLabel) {
    b.data("text", &PlainTextLabel::text);
    b.data("fontSize", &PlainTextLabel::fontSize);
    b.data("color", &PlainTextLabel::color);
    b.data("align", &PlainTextLabel::align);
    b.data("size", &PlainTextLabel::size);
}

LUMA_REGISTER(ImageWidget) {
    b.data("sprite", &ImageWidget::sprite);
    b.data("color", &ImageWidget::color);
    b.data("fill", &ImageWidget::fill);
    b.data("size", &ImageWidget::size);
    b.data("raycast", &ImageWidget::raycast);
    b.data("corner", &ImageWidget::corner);
}

// ---- Screen anchors ----

namespace {

// A side of the design canvas within this much of an image's edge counts as met.
constexpr float kCoverReach = 48;

// Where a design coordinate goes on one axis: kept at its distance from the chosen edge
// (or the middle), that distance grown by g.
float anchored(float edge, float design, float half, float designHalf, float lowMargin, float highMargin,
               float g) {
    // With half 500, highMargin 20, designHalf 400 and g 1.5, a design place of 350 is 50 short of
    // the design's edge; it lands 75 short of the usable edge at 480, at 405.
    if (edge > 0) return half - highMargin + (design - designHalf) * g;
    if (edge < 0) return -half + lowMargin + (design + designHalf) * g;
    // The first term is the middle of the area between the margins, which is off the screen's
    // middle when the margins differ.
    return (lowMargin - highMargin) / 2 + design * g;
}

// A node's place and scale in the design: its anchored ancestors at their design places.
void designWorld(const SceneNode* n, Vec3& pos, Vec3& scale) {
    if (!n) {
        pos = {0, 0, 0};
        scale = {1, 1, 1};
        return;
    }
    // The recursion goes up to the root first and composes on the way back. An anchored ancestor
    // counts with its home values, because its actual ones already hold the growth for this
    // screen, which would then be taken for part of the design.
    designWorld(n->parent(), pos, scale);
    Vec3 lp = n->localPosition(), ls = n->localScale();
    if (auto* a = n->getComponent<ScreenAnchor>(); a && a->placed())
        lp = a->homePosition(), ls = a->homeScale();
    pos = {pos.x + scale.x * lp.x, pos.y + scale.y * lp.y, pos.z + scale.z * lp.z};
    scale = {scale.x * ls.x, scale.y * ls.y, scale.z * ls.z};
}

// Where a node beside an anchored one is drawn on this screen (its tap area, else its
// picture, else the box its own anchor keeps: a text's), placed for this screen first: the anchors run in the
// tree's order, and a neighbour later in it would still stand where the last screen put it.
bool placingBeside = false;
// Gives false, leaving the caller to ignore the neighbour, when it is not found, is the asking
// node itself, is scaled to 0, or has neither a tap area, an enabled image nor an anchor with a
// full fit box.
bool besideRect(Engine& e, const std::string& name, const SceneNode* self, Vec2& centre, Vec2& size) {
    SceneNode* o = e.find(name);
    if (!o || o == self) return false;
    if (!placingBeside) {  // one step deep: two nodes that keep clear of each other wait a frame
        std::vector<SceneNode*> line;
        for (SceneNode* p = o; p; p = p->parent()) line.push_back(p);
        placingBeside = true;
        // Walked from the root down, since apply works out a node's local place from where its
        // parent stands at that moment.
        for (auto it = line.rbegin(); it != line.rend(); ++it)
            if (auto* a = (*it)->getComponent<ScreenAnchor>(); a && a->enabled()) a->apply();
        placingBeside = false;
    }
    const Vec3 s = o->lossyScale();
    if (s.x == 0 || s.y == 0) return false;
    if (e.tapArea(*o, centre, size)) return true;
    const Vec3 w = o->position();
    auto* img = o->getComponent<ImageWidget>();
    if (!img || !img->enabled()) {
        auto* a = o->getComponent<ScreenAnchor>();
        if (!a || a->fit.x <= 0 || a->fit.y <= 0) return false;
        centre = {w.x, w.y};
        // The neighbour's own growth is already in its world scale, because its anchor ran above,
        // so the fit box needs no further factor.
        size = {std::fabs(a->fit.x * s.x), std::fabs(a->fit.y * s.y)};
        return true;
    }
    const Vec2 off = img->reachOffset(), sz = img->reachSize();
    centre = {w.x + off.x * s.x, w.y + off.y * s.y};
    size = {std::fabs(sz.x * s.x), std::fabs(sz.y * s.y)};
    return true;
}

}  // namespace

// Works in four steps: bring the remembered design place up to date, choose the growth and the
// world place for this screen, convert that into the parent's current units, and then stretch a
// covering picture. It may run any number of times: the result is worked out from the design
// place, not from the last result, so growth does not pile up.
void ScreenAnchor::apply() {
    SceneNode* n = node();
    Engine* e = n ? n->engine() : nullptr;
    if (!e) return;
    const ScreenShape& screen = e->screen();
    n->setOnTop(above);
    const Vec3 lp = n->localPosition(), ls = n->localScale();
    Vec3 parentPos, parentScale;
    designWorld(n->parent(), parentPos, parentScale);
    if (!placed_) {
        // On the first run the node still stands where the scene data or its maker put it, and
        // that is taken as its design place.
        homePos_ = lp, homeScale_ = ls;
        placed_ = true;
    } else if (n->parent() != parent_.get()) {
        // Moved to another parent where it stands (its place on the screen as it was):
        // its design place stays where it was in the design, now in the parent's design.
        // (Where it stands is the grown place, which taken for the design would grow it
        // again.) Given a place of its own since, that is its design place.
        const Vec3 w = n->position(), ws = n->lossyScale();
        // World values are compared with a small tolerance, because changing parents recomputes
        // the local ones and brings rounding with it.
        const bool kept =
            std::fabs(w.x - appliedWorldPos_.x) < 0.01f && std::fabs(w.y - appliedWorldPos_.y) < 0.01f &&
            std::fabs(ws.x - appliedWorldScale_.x) < 1e-4f && std::fabs(ws.y - appliedWorldScale_.y) < 1e-4f;
        if (!kept) {
            homePos_ = lp, homeScale_ = ls;
        } else if (parentScale.x != 0 && parentScale.y != 0) {
            const Vec3 d = designWorldPos_, ds = designWorldScale_;
            // The inverse of the design sum below: a design place of 300 under a new parent at 100
            // with scale 2 gives a home of (300 - 100) / 2 = 100. A parent scaled to 0 in the
            // design cannot be divided by, so the old home values stay.
            homePos_ = {(d.x - parentPos.x) / parentScale.x, (d.y - parentPos.y) / parentScale.y, lp.z};
            homeScale_ = {ds.x / parentScale.x, ds.y / parentScale.y, ls.z};
        }
    } else {
        // A local value other than the one last written here was set by other code and becomes the
        // new home, in design units. Place and scale are judged apart, so an animated scale does
        // not disturb the home place.
        if (lp != appliedPos_) homePos_ = lp;
        if (ls != appliedScale_) homeScale_ = ls;
    }
    parent_ = n->parent();
    const Vec3 design{parentPos.x + parentScale.x * homePos_.x, parentPos.y + parentScale.y * homePos_.y,
                      parentPos.z + parentScale.z * homePos_.z};
    designWorldPos_ = design;
    designWorldScale_ = {parentScale.x * homeScale_.x, parentScale.y * homeScale_.y,
                         parentScale.z * homeScale_.z};
    // Closed by a scale of 0: nothing to place until it is opened again.
    if (homeScale_.x == 0 || homeScale_.y == 0) {
        // The current values are noted as applied, so that the next run does not mistake a
        // standing grown place for a new design place. Opening the node changes its scale from the
        // noted one, which makes the new scale its home scale.
        appliedPos_ = lp, appliedScale_ = ls;
        appliedWorldPos_ = n->position(), appliedWorldScale_ = n->lossyScale();
        return;
    }
    float g = grow ? screen.ui : 1;
    // The box named by fit must go between the margins, even if that means shrinking: 400 wide on
    // a screen with 390 free gives at most 0.975.
    if (fit.x > 0) g = std::min(g, (screen.width - screen.left - screen.right) / fit.x);
    if (fit.y > 0) g = std::min(g, (screen.height - screen.top - screen.bottom) / fit.y);
    // Margins wider than the screen can make g zero or negative. Written as a negation so that a
    // NaN is caught as well.
    if (!(g > 0)) g = 1;
    // Takes the growth as an argument because the place has to be worked out again if the
    // neighbours below force a smaller one.
    auto at = [&](float grown) {
        return inPlace ? design
                       : Vec3{anchored(edge.x, design.x, screen.width / 2, kCanvasWidth / 2, screen.left,
                                       screen.right, grown),
                              anchored(edge.y, design.y, screen.height / 2, kCanvasHeight / 2, screen.bottom,
                                       screen.top, grown),
                              design.z};
    };
    Vec3 world = at(g);
    if (!clear.empty() && fit.x > 0) {
        const float wide = fit.x * std::fabs(parentScale.x * homeScale_.x);
        const float tall = fit.y * std::fabs(parentScale.y * homeScale_.y);
        // The free stretch on the x axis starts as the screen between its margins, and each
        // neighbour then narrows it from its own side.
        float lo = -screen.width / 2 + screen.left, hi = screen.width / 2 - screen.right;
        for (const std::string& name : clear) {
            Vec2 c, s;
            // Only neighbours that share some height with this node narrow the stretch. Two boxes
            // do so when their centres are less than half their summed heights apart.
            if (!besideRect(*e, name, n, c, s) || std::fabs(c.y - world.y) >= (s.y + tall * g) / 2) continue;
            if (c.x < world.x)
                lo = std::max(lo, c.x + s.x / 2);
            else
                hi = std::min(hi, c.x - s.x / 2);
        }
        // With lo -100, hi 200 and wide 400 at g 1, g drops to 300 / 400 = 0.75. The place is then
        // found again and the clamp below centres the node in the gap, at 50. When the neighbours
        // leave no gap at all, size and place stay as they were. A wide of 0 cannot pass this
        // test, so the division holds.
        if (hi > lo && wide * g > hi - lo) {
            g = (hi - lo) / wide;
            world = at(g);
        }
        // std::clamp needs a lower bound no higher than its upper one, which is why the room is
        // checked first.
        if (hi - lo >= wide * g) world.x = std::clamp(world.x, lo + wide * g / 2, hi - wide * g / 2);
    }
    // Into the parent's units as it is now (an anchored parent has moved already).
    Vec3 pw{0, 0, 0}, ps{1, 1, 1};
    if (SceneNode* p = n->parent()) pw = p->position(), ps = p->lossyScale();
    if (ps.x == 0 || ps.y == 0) return;
    const Vec3 local{(world.x - pw.x) / ps.x, (world.y - pw.y) / ps.y, homePos_.z};
    // Dividing by the parent's current scale takes out growth it already has. If parent and child
    // both grow by 1.5, the child's local scale stays at its home scale, and the growth shows
    // once, not twice.
    const Vec3 scale{homeScale_.x * parentScale.x * g / ps.x, homeScale_.y * parentScale.y * g / ps.y,
                     homeScale_.z};
    // The setters are called only for a real difference, so a run that changes nothing leaves the
    // node untouched.
    if (local != lp) n->setLocalPosition(local);
    if (scale != ls) n->setLocalScale(scale);
    // These are what the next run compares with to tell its own placing from a move by other code,
    // so they have to match what was just set.
    appliedPos_ = local, appliedScale_ = scale;
    appliedWorldPos_ = world, appliedWorldScale_ = {scale.x * ps.x, scale.y * ps.y, scale.z * ps.z};

    auto* img = cover ? n->getComponent<ImageWidget>() : nullptr;
    if (!img) return;
    // The design's edges of the picture, and where they are now; a side that meets the
    // design canvas's edge moves out as far as the screen goes beyond the design.
    const float dsx = std::fabs(parentScale.x * homeScale_.x), dsy = std::fabs(parentScale.y * homeScale_.y);
    const float sx = std::fabs(ps.x * scale.x), sy = std::fabs(ps.y * scale.y);
    if (sx == 0 || sy == 0) return;
    // How far the screen goes past the design canvas on each side; negative when the screen is the
    // smaller one, in which case a reach can come out as 0.
    const float extraX = (screen.width - kCanvasWidth) / 2, extraY = (screen.height - kCanvasHeight) / 2;
    auto reach = [](float designEdge, float designHalf, float gap, float s) {
        // With a designHalf of 400, an edge at -360 is within 48 of the side and counts as meeting
        // it. The gap is divided by the scale because the reach is kept in the picture's own
        // units: a gap of 30 at scale 2 is a reach of 15.
        return std::fabs(designEdge) >= designHalf - kCoverReach ? std::max(0.f, gap / s) : 0.f;
    };
    const float hw = kCanvasWidth / 2, hh = kCanvasHeight / 2;
    const float dl = design.x - img->size.x * dsx / 2, dr = design.x + img->size.x * dsx / 2;
    const float db = design.y - img->size.y * dsy / 2, dt = design.y + img->size.y * dsy / 2;
    const float nl = world.x - img->size.x * sx / 2, nr = world.x + img->size.x * sx / 2;
    const float nb = world.y - img->size.y * sy / 2, nt = world.y + img->size.y * sy / 2;
    // For a left edge at -400 in the design, now at -420, with extraX 100, the target is -500 and
    // the gap 80. The sign test keeps a picture lying wholly on the right from reaching left, and
    // the other three sides work alike.
    img->reachLeft = dl < 0 ? reach(dl, hw, nl - (dl - extraX), sx) : 0;
    img->reachRight = dr > 0 ? reach(dr, hw, (dr + extraX) - nr, sx) : 0;
    img->reachBottom = db < 0 ? reach(db, hh, nb - (db - extraY), sy) : 0;
    img->reachTop = dt > 0 ? reach(dt, hh, (dt + extraY) - nt, sy) : 0;
}

LUMA_REGISTER(ScreenAnchor) {
    b.data("edge", &ScreenAnchor::edge);
    b.data("grow", &ScreenAnchor::grow);
    b.data("fit", &ScreenAnchor::fit);
    b.data("cover", &ScreenAnchor::cover);
    b.data("above", &ScreenAnchor::above);
    b.data("inPlace", &ScreenAnchor::inPlace);
    b.data("clear", &ScreenAnchor::clear);
}

LUMA_REGISTER(TextInput) {
    b.data("text", &TextInput::text);
    b.data("placeholder", &TextInput::placeholder);
    b.data("fontSize", &TextInput::fontSize);
    b.data("color", &TextInput::color);
    b.data("size", &TextInput::size);
    b.state("focused", &TextInput::focused);
    b.data("submit", &TextInput::submit);
    b.data("autofocus", &TextInput::autofocus);
    b.state("allSelected", &TextInput::allSelected);
    b.data("maxChars", &TextInput::maxChars);
}

void TextInput::onEnable() {
    // A node can be enabled while bound to no engine, and then there is nothing to ask for focus.
    if (autofocus && node() && node()->engine()) engine().requestFocus(node());
}

void Button::click() {
    // The check sits here rather than with the caller, so the registered "click" operation
    // respects it too.
    if (!interactable) return;
    onClick.invoke(engine());
}

LUMA_REGISTER(Button) {
    b.data("onClick", &Button::onClick);
    b.data("interactable", &Button::interactable);
    b.data("size", &Button::size);
    b.data("cancel", &Button::cancel);
    b.op("click", &Button::click);
}

// A true value plays the pose called by the name, a false one the pose with "!" before it:
// setBool("open", false) plays "!open". Without such a pose, lastTrigger and the history stay
// untouched. The old value is not compared, so setting the same value again starts its pose over.
void AnimatorRef::setBool(const std::string& name, bool value) {
    bools[name] = value;
    const std::string pose = value ? name : "!" + name;
    for (auto& p : poses)
        if (p.trigger == pose) {
            setTrigger(pose);
            break;
        }
}

bool AnimatorRef::getBool(const std::string& name) const {
    auto it = bools.find(name);
    return it != bools.end() && it->second;
}

// The name is recorded even when no pose answers to it, and the history keeps the latest 16. If
// several poses share the trigger, each is entered in turn and the last one stays.
void AnimatorRef::setTrigger(const std::string& name) {
    lastTrigger = name;
    triggerHistory.push_back(name);
    if (triggerHistory.size() > 16) triggerHistory.erase(triggerHistory.begin());
    for (size_t i = 0; i < poses.size(); ++i) {
        if (poses[i].trigger != name) continue;
        // Without a rest pose, a moment's pose gives back the picture shown before any pose.
        if (pose_ < 0) {
            SceneNode* t = target ? target.get() : node();
            if (auto* img = t ? t->getComponent<ImageWidget>() : nullptr) restSprite_ = img->sprite;
        }
        enter(static_cast<int>(i), false);
    }
}

// During a momentary pose only the name is stored; update looks it up when that pose ends. While
// resting, the matching pose starts at once, and a name without a pose leaves the current one
// showing.
void AnimatorRef::setState(const std::string& name) {
    rest = name;
    if (!resting_) return;
    for (size_t i = 0; i < poses.size(); ++i) {
        if (poses[i].trigger != name) continue;
        enter(static_cast<int>(i), true);
        return;
    }
}

const std::string& AnimatorRef::currentPose() const {
    // The function returns a reference, so the empty answer has to outlive the call.
    static const std::string none;
    return pose_ >= 0 && static_cast<size_t>(pose_) < poses.size() ? poses[pose_].trigger : none;
}

void AnimatorRef::showSprite(const std::string& sprite) {
    SceneNode* t = target ? target.get() : node();
    if (auto* img = t ? t->getComponent<ImageWidget>() : nullptr) img->sprite = sprite;
}

// Starts a pose from its first picture with all its clocks at 0. The index is used unchecked, so
// callers pass one they found in poses.
void AnimatorRef::enter(int pose, bool resting) {
    pose_ = pose;
    resting_ = resting;
    frame_ = 0;
    frameTime_ = 0;
    poseTime_ = 0;
    const AnimPose& p = poses[pose];
    showSprite(p.frames.empty() ? p.sprite : p.frames[0].sprite);
}

namespace {
// The first moment of the picture steps at or after `due`.
double onPictureStep(double due) {
    if (std::isinf(due)) return due;
    // The small subtraction keeps rounding from costing a whole step: 5.0000001 steps gives 5,
    // while 5.2 gives 6.
    return std::ceil(due / AnimatorRef::kPictureStep - 1e-6) * AnimatorRef::kPictureStep;
}
}  // namespace

// Foretells when update will next change something, so the two must agree: a new timed effect in
// update needs its due time here.
double AnimatorRef::nextDue() const {
    const Engine& e = engine();
    double pulse = kNever;
    if (!pulseBool.empty()) {
        // Starting or stopping at once; while it runs, at the next picture step.
        if (pulsing_ != getBool(pulseBool)) return kEveryFrame;
        // The next step strictly after now. At 4.2 steps that is 5; at 4.9995 the small addition
        // counts the time as already on step 5, so the answer is 6.
        if (pulsing_ && e.timeScale() > 0)
            pulse = (std::floor(e.time() / kPictureStep + 1e-3) + 1) * kPictureStep;
    }
    if (pose_ < 0) {
        // The first frame enters the rest pose, when there is one to enter.
        bool enters =
            resting_ && std::any_of(poses.begin(), poses.end(), [&](auto& p) { return p.trigger == rest; });
        return !rest.empty() && enters ? kEveryFrame : pulse;
    }
    // update does not advance the pose of a node scaled to 0, but it still runs the pulse, so only
    // the pulse's time is given.
    if (static_cast<size_t>(pose_) >= poses.size() || node()->lossyScale().x == 0) return pulse;
    // The pose's end and its next picture.
    const AnimPose& p = poses[pose_];
    // A pose with no length of its own stays until something else replaces it.
    double due = p.seconds > 0 ? e.afterGameSeconds(p.seconds - poseTime_) : kNever;
    if (p.frames.size() > 1 && p.frames[frame_].seconds > 0)
        due = std::min(due, e.afterGameSeconds(p.frames[frame_].seconds - frameTime_));
    return std::min(onPictureStep(due), pulse);
}

// Advances the pose first and the pulse after it. The end of a pose is tested before its frames,
// so no frame is shown in the update that leaves it.
void AnimatorRef::update() {
    if (pose_ < 0) {
        if (!rest.empty()) setState(rest);  // the first frame shows the rest pose as it starts
    } else if (static_cast<size_t>(pose_) < poses.size()) {
        // Scaled to 0 (a character in another room): nothing to see, nothing to advance.
        if (node()->lossyScale().x != 0) {
            float dt = engine().deltaTime();
            const AnimPose& p = poses[pose_];
            poseTime_ += dt;
            if (p.seconds > 0 && poseTime_ >= p.seconds) {
                resting_ = true;
                int at = -1;
                // The rest pose is looked up only now, because setState may have changed its name
                // while this pose ran.
                for (size_t i = 0; i < poses.size(); ++i)
                    if (!rest.empty() && poses[i].trigger == rest) at = static_cast<int>(i);
                if (at >= 0) {
                    enter(at, true);
                } else {
                    pose_ = -1;
                    showSprite(restSprite_);
                }
            } else if (p.frames.size() > 1) {
                frameTime_ += dt;
                size_t before = frame_;
                // A long frame skips frames rather than showing each for no time at all.
                while (frameTime_ >= p.frames[frame_].seconds && p.frames[frame_].seconds > 0) {
                    // The leftover is carried on so the rhythm does not drift: with three frames
                    // of 0.1 s, 0.05 s into the first, a step of 0.2 s passes two frames and
                    // leaves 0.05 s on the third. A frame of 0 seconds stops the walk and stays.
                    frameTime_ -= p.frames[frame_].seconds;
                    frame_ = (frame_ + 1) % p.frames.size();
                }
                if (frame_ != before) showSprite(p.frames[frame_].sprite);
            }
        }
    }
    if (pulseBool.empty()) return;
    bool on = getBool(pulseBool);
    if (on && !pulsing_) {
        // The scale is taken once as the pulse starts and given back when it stops. A scale set by
        // other code in between is overwritten on the next update.
        restScale_ = node()->localScale();
        phase_ = 0;
    }
    // Has to come before pulsing_ is updated, since it tests the old value to find the moment of
    // stopping.
    if (!on && pulsing_) node()->setLocalScale(restScale_);
    pulsing_ = on;
    if (!on) return;
    phase_ += engine().deltaTime();
    // One full swing a second: with pulseAmount 0.1 the scale is 1.1 times the resting one after
    // 0.25 s and 0.9 times after 0.75 s.
    float k = 1 + pulseAmount * std::sin(phase_ * 6.2831853f);
    node()->setLocalScale(Vec3{restScale_.x * k, restScale_.y * k, restScale_.z});
}

LUMA_REGISTER(AnimatorRef) {
    b.data("poses", &AnimatorRef::poses);
    b.data("target", &AnimatorRef::target);
    b.data("pulseBool", &AnimatorRef::pulseBool);
    b.data("pulseAmount", &AnimatorRef::pulseAmount);
    b.data("rest", &AnimatorRef::rest);
    b.state("bools", &AnimatorRef::bools);
    b.state("lastTrigger", &AnimatorRef::lastTrigger);
    b.op("setTrigger", &AnimatorRef::setTrigger);
    b.op("setState", &AnimatorRef::setState);
}

// The gain is kept even without an engine; the audio service is told only when there is one.
void SoundSource::setGain(float g) {
    gain = g;
    if (node() && node()->engine()) engine().services().audio->setVolume(*this);
}

// The flags are set before the audio service is called, so it is handed a source already in its
// new state. The same order holds in pause and stop.
void SoundSource::play() {
    playing_ = true;
    paused_ = false;
    if (node() && node()->engine()) engine().services().audio->play(*this);
}

void SoundSource::pause() {
    // playing_ is left alone, so a paused source can still count as playing; stop clears both
    // flags.
    paused_ = true;
    if (node() && node()->engine()) engine().services().audio->pause(*this);
}

void SoundSource::stop() {
    playing_ = false;
    paused_ = false;
    if (node() && node()->engine()) engine().services().audio->stop(*this);
}

void SoundSource::start() {
    if (playOnAwake) play();
}

void SoundSource::onDestroy() {
    // The service was handed this very object by play, so it is told before the object goes.
    if (node() && node()->engine()) engine().services().audio->forget(*this);
}

LUMA_REGISTER(SoundSource) {
    b.data("clip", &SoundSource::clip);
    b.data("loop", &SoundSource::loop);
    b.data("playOnAwake", &SoundSource::playOnAwake);
    b.data("volume", &SoundSource::volume);
    b.state("gain", &SoundSource::gain);
    b.state("playing", &SoundSource::playing_);
    b.state("paused", &SoundSource::paused_);
    b.op("play", &SoundSource::play);
    b.op("pause", &SoundSource::pause);
    b.op("stop", &SoundSource::stop);
}

// Compares upright boxes; rotation is not looked at. The offset follows the sign of the scale, so
// a mirrored node mirrors its box's place, while sizes are made positive. Boxes that only touch do
// not overlap: widths 10 and 6 need centres less than 8 apart.
bool BoxCollider2D::overlaps(const BoxCollider2D& o) const {
    Vec3 a = node()->position(), bp = o.node()->position();
    Vec3 sa = node()->lossyScale(), sb = o.node()->lossyScale();
    float ax = a.x + offset.x * sa.x, ay = a.y + offset.y * sa.y;
    float bx = bp.x + o.offset.x * sb.x, by = bp.y + o.offset.y * sb.y;
    float hw = (std::fabs(size.x * sa.x) + std::fabs(o.size.x * sb.x)) / 2;
    float hh = (std::fabs(size.y * sa.y) + std::fabs(o.size.y * sb.y)) / 2;
    return std::fabs(ax - bx) < hw && std::fabs(ay - by) < hh;
}

LUMA_REGISTER(BoxCollider2D) {
    b.data("size", &BoxCollider2D::size);
    b.data("offset", &BoxCollider2D::offset);
    b.data("contacts", &BoxCollider2D::contacts);
}

}  // namespace luma
