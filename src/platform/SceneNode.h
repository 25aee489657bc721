#pragma once
// The scene tree: nodes that own their children and their components.
//
// Lifecycle of a component, in the order the engine runs it:
//   awake()      once, the first time the component's node is active in the hierarchy
//                (during loading or copying, or later when the node is first shown).
//                Runs parent-first, component by component, for a whole new subtree.
//   onEnable()   right after awake(), and each time the node becomes active in the
//                hierarchy again or the component is enabled again.
//   start()      once, before the component's first update(): at the start of the next
//                frame phase after it was enabled (never inside the call that created it).
//   fixedUpdate() every fixed step (0.02 s of game time), before update().
//   update()     every frame while active and enabled, in tree order (parent first,
//                earlier siblings first). Nodes created during a frame update next frame.
//   onDisable()  when the node leaves the active hierarchy or the component is disabled.
//   onDestroy()  when the node is really deleted at the end of the frame.
//   onApplicationPause(paused), onApplicationQuit(): when the app is sent to the
//                background or back, and once when it is about to end (any way out).
// Contact callbacks run right after each fixed step. Pointer callbacks run as the front
// end hands the input in, before the frame's tick: the window handles its events first
// and then ticks; the headless runner's press, release and click run between frames.
//
// Frame order: [pointer input], then Engine::tick: starts, fixed steps (+ contacts),
// starts, update, due delayed calls, routines waiting a frame or seconds; [the front end
// draws]; then Engine::endFrame: routines waiting for the end of the frame; destruction;
// the scene load asked for during the frame, if any.
// Each phase walks a snapshot, so callbacks may add, move or destroy nodes freely.
//
// Destroying is always deferred: a destroyed node stays readable until the end of the
// frame. Exceptions thrown by a callback are caught and logged by the engine.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"

namespace luma {

class Engine;
class SceneNode;
struct ClassInfo;

class SceneComponent : public Object {
public:
    SceneComponent() = default;
    ~SceneComponent() override = default;

    SceneNode* node() const { return node_; }
    Engine& engine() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    virtual const ClassInfo& classInfo() const = 0;
    const std::string& className() const;

    // Engine callbacks (see the lifecycle above).
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    // These two, when not overridden, note that they do nothing (see nextDue).
    virtual void update() { plainUpdate_ = true; }
    virtual void fixedUpdate() { plainFixedUpdate_ = true; }
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}
    // When this component's update() and fixedUpdate() next have something to do, in the
    // engine's time (Engine::time()). Front ends sleep until the earliest answer of the
    // scene, so an answer may come early but never late. The default is every frame,
    // unless both were seen to be the empty ones of this class; a timer answers the moment
    // it is due, a component that does nothing until input or another component changes
    // something answers never: after any frame that changed something, the engine runs a
    // few more anyway (Engine::nextFrameDue).
    static constexpr double kEveryFrame = -std::numeric_limits<double>::infinity();
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    virtual double nextDue() const { return plainUpdate_ && plainFixedUpdate_ ? kNever : kEveryFrame; }
    // True when what this component does at its due moments changes only what it shows
    // itself (its next picture, its own countdown label) and nothing else in the scene
    // follows that: a frame run only for such moments needs no frames to settle after it.
    virtual bool quietDue() const { return false; }
    // Interface pointer events on this node.
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    // Press events of the node's collision shape (BoxCollider2D).
    virtual void onMouseDown() {}
    virtual void onMouseUp() {}
    // 2D contact began with another collider.
    virtual void onContact2D(SceneNode& /*other*/) {}

    // Delayed calls and routines by the name of a registered operation.
    void invoke(const std::string& operation, double delaySeconds);
    void cancelInvoke(const std::string& operation);
    void startRoutine(const std::string& operation);

private:
    friend class SceneNode;
    friend class Engine;
    SceneNode* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;                          // onEnable ran and onDisable has not
    bool plainUpdate_ = false, plainFixedUpdate_ = false;  // the empty ones ran
};

class SceneNode : public Object {
public:
    explicit SceneNode(std::string name = "Node");
    ~SceneNode() override;

    // Identity.
    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    std::string path() const;  // names from the root joined by '/'

    // Activity.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // Tree.
    SceneNode* parent() const { return parent_; }
    SceneNode* root();
    size_t childCount() const { return children_.size(); }
    SceneNode* child(size_t index) const;  // throws std::out_of_range
    const std::vector<std::unique_ptr<SceneNode>>& children() const { return children_; }
    SceneNode* findChild(std::string_view name) const;  // direct child, any activity
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    // Moves the node under newParent (nullptr: a scene root). With keepWorld the node
    // keeps its place and size on the screen.
    void setParent(SceneNode* newParent, bool keepWorld = true);
    // Adds a new child node (used by loaders and tests); returns it.
    SceneNode* addChild(std::unique_ptr<SceneNode> child);
    // Room for this many children and components, for copies that know their sizes.
    void reserve(size_t children, size_t components) {
        children_.reserve(children);
        components_.reserve(components);
    }
    SceneNode* addChild(std::string name);
    bool isAncestorOf(const SceneNode* other) const;

    // Transform. No rotation: world = parent world + parent world scale * local.
    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) { localPos_ = p; }
    Vec3 position() const;  // world
    void setPosition(Vec3 world);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }
    void setLocalScale(float uniform) { localScale_ = {uniform, uniform, uniform}; }
    Vec3 lossyScale() const;  // world scale
    // Moves along the node's own axes by d world units (no rotation, so plainly by d).
    void translate(Vec3 d);

    // Components.
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* addComponent() {
        return static_cast<T*>(addComponent(std::make_unique<T>()));
    }
    SceneComponent* addComponent(std::unique_ptr<SceneComponent> component);
    SceneComponent* getComponentByClass(std::string_view className) const;
    const std::vector<std::unique_ptr<SceneComponent>>& components() const { return components_; }

    // Drawn above, and tapped before, every node that is not (a window over the house
    // view's bars and buttons); among such nodes the tree order holds.
    bool onTop() const { return onTop_; }
    void setOnTop(bool on) { onTop_ = on; }

    // Destruction at the end of the frame.
    void destroy();
    bool destroyPending() const { return destroyPending_; }

    Engine* engine() const;  // the engine whose scene, templates or detached set holds it
    // Binds a freshly built subtree to its engine (loaders and copies).
    void setEngineRecursive(Engine* e);
    bool keepAcrossLoads() const { return keep_; }

private:
    friend class Engine;
    friend class SceneComponent;
    void onHierarchyActivityChanged(bool wasActive);

    std::string name_;
    std::string tag_;
    bool active_ = true;
    bool destroyPending_ = false;
    bool keep_ = false;
    bool onTop_ = false;
    SceneNode* parent_ = nullptr;
    Engine* engine_ = nullptr;
    bool inScene_ = false;   // part of the live scene (not a template or detached copy)
    uint32_t nameSlot_ = 0;  // its place in the engine's list of nodes of its name, in the scene
    std::vector<std::unique_ptr<SceneNode>> children_;
    std::vector<std::unique_ptr<SceneComponent>> components_;
    Vec3 localPos_{};
    Vec3 localScale_{1, 1, 1};
};

}  // namespace luma
