#pragma once
// The engine: one scene of nodes, the templates, the preference store, the platform
// services, time, deferred work (delayed calls, routines, destruction) and pointer input.
// The frame order is written down in SceneNode.h.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Assets.h"
#include "platform/FolderLock.h"
#include "platform/PreferenceStore.h"
#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/SaveHistory.h"
#include "platform/SceneNode.h"
#include "platform/ScreenShape.h"
#include "platform/Services.h"

namespace luma {

class TemplateStore;
class SceneLoad;
class Button;

struct EngineConfig {
    std::filesystem::path assetsDir;  // the folder holding Scenes/, Prefabs/, Texture/ ...
    std::string storeFile;            // SQLite file of the preference store; empty: in memory
    std::string historyFile;          // SQLite file of the save history; empty: in memory
    // Another copy of the game has the store's folder: the store is not opened at all (a
    // store in memory stands in) and storeInUse() says so, so the game can tell the player.
    std::string storeInUse;
    // The data folder's lock, held by the caller for the engine's life; none where there
    // is no folder to share (a page, the tests' stores).
    FolderLock* folderLock = nullptr;
    Services services;  // missing services are filled with headless stand-ins
    double fixedStep = 0.02;
};

class BoxCollider2D;

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Scene ----
    // Replaces the scene by the scene file "Scenes/NAME" (nodes kept across loads stay).
    // False (and logged) when the file is missing or invalid. Asked for during a frame
    // (between tick and endFrame), the load waits for the frame's end and this returns
    // true at once: a missing or invalid file is then only logged, and the old scene stays.
    bool loadScene(std::string_view resource);
    const std::string& sceneName() const { return sceneName_; }
    // Puts a built tree into the scene as a root, waking it up.
    SceneNode* addRoot(std::unique_ptr<SceneNode> root);
    // A new empty node in the scene (under parent, or as a root).
    SceneNode* createNode(std::string name, SceneNode* parent = nullptr);
    const std::vector<std::unique_ptr<SceneNode>>& roots() const { return roots_; }
    // Finds an active node by name, or by a path "A/B/C" whose first name is found by name.
    SceneNode* find(std::string_view nameOrPath) const;
    // The component of class T on the node find() gives, or none.
    template <class T>
    T* findComponent(std::string_view nameOrPath) const {
        SceneNode* n = find(nameOrPath);
        return n ? n->getComponent<T>() : nullptr;
    }
    // Copies a node (a template's or a live one) into the scene under parent (or as a
    // root). The copy is named after the original plus "(Clone)", carries its scene data
    // and wakes up (creation callbacks run) before this returns.
    SceneNode* instantiate(const SceneNode& original, SceneNode* parent = nullptr);
    // A copy that is not in the scene: never updated, never found, never woken.
    SceneNode* instantiateDetached(const SceneNode& original);
    void keepAcrossLoads(SceneNode* node);
    size_t nodeCount() const;  // nodes in the scene

    // ---- Resources and services ----
    const Assets& assets() const { return assets_; }
    TemplateStore& templates() { return *templates_; }
    PreferenceStore& prefs() { return *prefs_; }
    // Why the store file could not be opened (then prefs() is a store in memory and
    // nothing survives the run); empty when it was.
    const std::string& storeError() const { return storeError_; }
    const std::string& storeFile() const { return storeFile_; }
    SaveHistory& history() { return *history_; }
    bool storeInUse() const { return storeInUse_; }
    // Before a save: whether this game still has its data folder. Where the folder or the
    // lock file was replaced and the lock was taken again, the history is opened anew
    // (the store makes itself again at the save). Lost: another copy has the folder, and
    // nothing may be written there any more.
    FolderLock::State checkFolder();
    Services& services() { return services_; }
    Log& log() { return *services_.log; }
    // Runs done once every write to the store so far is safe: at once where a commit is
    // safe when it returns, later in the browser (its own storage has to confirm).
    void whenSaved(std::function<void()> done);

    // ---- Time ----
    double time() const { return time_; }
    // Game time: scaled by timeScale (0 while the game is paused). time() and the delayed
    // calls keep real time, so pop-ups still hide while the game stands still.
    float deltaTime() const {
        return inFixed_ ? static_cast<float>(fixedStep_) : static_cast<float>(dt_ * timeScale_);
    }
    double timeScale() const { return timeScale_; }
    void setTimeScale(double scale) {
        double was = timeScale_;
        timeScale_ = scale > 0 ? scale : 0;
        if (timeScale_ != was) woken_ = true;  // every game-time timer moves
    }
    float fixedDeltaTime() const { return static_cast<float>(fixedStep_); }
    long frameCount() const { return frame_; }
    // One frame up to drawing, then the end of the frame; runFrame does both.
    void tick(double dt);
    void endFrame();
    void runFrame(double dt) {
        tick(dt);
        endFrame();
    }

    // ---- Stillness: when the next frame is needed ----
    // The engine time at which the next frame has something to do: time() or earlier for
    // at once, infinity for not before input. At once while a frame may still change
    // something: starts or a scene load waiting, a pointer held, a Back not read yet,
    // destruction waiting, a routine waiting for a frame, any component whose nextDue()
    // is due, and the few frames after a frame that changed something (a due moment that
    // is not quiet, a delayed call, a routine, or wake()). Otherwise the earliest component's nextDue(),
    // delayed call or routine waiting seconds. Ticking more often than asked is always
    // right; the headless runner ticks as its script says.
    double nextFrameDue() const;
    // What makes the next frame due at once, in words (the classes and paths of the
    // components due now), or
    // "" when nothing does: for finding what keeps a still scene awake.
    std::string dueNowBecause() const;
    // Something from outside happened (input, a new output size, a picture that arrived):
    // the next few frames run, so everything that follows it settles.
    void wake() { woken_ = outside_ = true; }
    // The frame changed what is shown: the next few frames run as after wake(), unless
    // the frame ran only for due moments that are quiet (SceneComponent::quietDue).
    void settle() {
        if (!quietFrame_) woken_ = true;
    }
    // The last frame woken from outside (or that loaded a scene): what looks over the
    // scene for the player's doings a slice per frame keeps the frames coming until it
    // has looked once since.
    long lastWakeFrame() const { return wakeFrame_; }
    // The engine time when the fixed steps will have counted gameSeconds of game time
    // (never while paused): the moment the frame that runs the last of them begins.
    double afterFixedSeconds(double gameSeconds) const;
    // The engine time when gameSeconds of game time will have passed (never while paused).
    double afterGameSeconds(double gameSeconds) const {
        return timeScale_ > 0 ? time_ + std::max(0.0, gameSeconds) / timeScale_ : SceneComponent::kNever;
    }

    // ---- Deferred work ----
    void invoke(SceneComponent& target, std::string operation, double delay);
    void cancelInvoke(SceneComponent& target, std::string_view operation);
    bool isInvoking(const SceneComponent& target, std::string_view operation) const;
    void startRoutine(SceneComponent& owner, std::string_view operation);
    void startRoutine(SceneComponent& owner, Routine&& routine);
    void destroyLater(SceneNode* node);

    // ---- The screen ----
    const ScreenShape& screen() const { return screen_; }
    // A new shape wakes the game: what is anchored to the screen is placed again.
    void setScreen(const ScreenShape& shape) {
        if (shape == screen_) return;
        screen_ = shape;
        wake();
    }

    // ---- Input (canvas units: 1280 x 720, origin at the centre, y up) ----
    Vec2 pointer() const { return pointer_; }
    void setPointer(Vec2 canvas) { pointer_ = canvas; }
    // The main camera's conversion: canvas units are world units here.
    Vec3 screenToWorld(Vec3 screen) const { return screen; }
    // Where the node takes taps, if it does (a button, a field, a shape, a raycast image):
    // centre and size in canvas units, whether or not it is shown. Buttons and fields take
    // them over at least a finger's width on this screen (ScreenShape::fingerUnits).
    bool tapArea(const SceneNode& node, Vec2& centre, Vec2& size) const;
    // The topmost node under the point that takes input, or none.
    SceneNode* hitTest(Vec2 canvas) const;
    // Pointer pressed / released on a node: its pointer handlers, its collision shape's
    // press events, and (on release over the pressed node) its button's click.
    void press(SceneNode* node);
    void release(SceneNode* node);
    void click(SceneNode* node);
    void typeText(SceneNode* node, std::string text);
    // The node the pointer went down on and is still held, or none.
    SceneNode* pressedNode() const { return pressed_.get(); }
    // The button whose click a release at the pointer would give now: the held button
    // while the pointer is still over it (it is drawn pressed), or none.
    Button* heldButton() const;
    // Presses the topmost shown close button (Button.cancel), as Escape does; false when
    // none is shown.
    bool clickCancel();
    // The Back key (Escape on a desktop): read by the game's update during the next frame.
    // What acts on it takes it; a Back that nothing took by the end of that frame is
    // left to the front end (a web page then asks before the browser leaves the game).
    void pressBack() { back_ = true; }
    bool backPressed() const { return back_; }
    // A text field that asks to be typed into as it is shown: the front end gives it the
    // focus before its next frame (the last asked wins).
    void requestFocus(SceneNode* field) { focusRequest_ = field; }
    SceneNode* takeFocusRequest() {
        SceneNode* f = focusRequest_.get();
        focusRequest_ = nullptr;
        return f;
    }
    void takeBack() { backTaken_ = true; }
    // Whether the last frame's Back went untaken; reading it forgets it.
    bool backLeft() { return std::exchange(backLeft_, false); }

    // ---- Errors ----
    // Runs f; an exception is logged at error level with `what` and swallowed.
    void guarded(const std::string& what, const std::function<void()>& f);
    // The same with the message made only if f fails: the lifecycle calls run for every
    // object of a large copy, and naming the node each time cost more than the call.
    template <class Label, class F, class = std::enable_if_t<std::is_invocable_r_v<std::string, Label&>>>
    void guarded(Label&& what, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            log().error(what() + ": " + e.what());
        }
    }
    std::string pathOf(const SceneNode* node) const;

    // A quit asked for by the game, the front end or a termination signal (QuitSignals.h).
    bool quitRequested() const;
    void requestQuit() { quit_ = true; }
    // The app's lifecycle, told to every active component: sent to the background or
    // back (onApplicationPause), and about to end (onApplicationQuit, once per engine).
    void applicationPause(bool paused);
    void applicationQuit();

private:
    // The rest is the scene tree's own bookkeeping, for SceneNode and SceneComponent alone.
    friend class SceneNode;
    friend class SceneComponent;
    friend class SceneLoad;
    void nodeAttached(SceneNode* node);  // entered the scene
    void nodeDetached(SceneNode* node);  // left the scene
    void nodeRenamed(SceneNode* node, const std::string& oldName);
    void activate(SceneNode* node);    // became active in hierarchy
    void deactivate(SceneNode* node);  // left the active hierarchy
    void nodeHidden() { ++hidden_; }   // a scene node was set inactive
    void componentEnabled(SceneComponent& c);
    void componentDisabled(SceneComponent& c);
    std::unique_ptr<SceneNode> takeRoot(SceneNode* node);
    void adoptRoot(std::unique_ptr<SceneNode> node);
    std::unique_ptr<SceneNode> takeDetached(SceneNode* node);
    // Before any change to the children of a scene node, and before deleting one.
    // Work a frame has waiting whatever the components say: a frame in progress, input,
    // starts, a scene load or destruction.
    bool workWaiting() const;
    void treeWillChange() {
        ++treeChanges_;
        if (!waking_.empty() && !waking_.back()->holding) holdRemainingChildren();
    }

private:
    void flushStarts();
    void collectComponents(std::vector<SceneComponent*>& out) const;
    void runEach(void (SceneComponent::*callback)(), const char* what);
    void runFixedStep();
    void runContacts();
    void runDelayedCalls();
    void runRoutines(Routine::Wait phase);
    void runDestruction();
    void destroyNow(SceneNode* node);
    void holdRemainingChildren();
    void disableSubtree(SceneNode* node, uint64_t hiddenBefore);

    // A wake running in activate(): the node's children still to visit, read in place
    // (next < count) until the tree changes, then by reference (held).
    struct Waking {
        SceneNode* node;
        size_t next;
        size_t count;
        bool holding = false;
        std::vector<Ref<SceneNode>> held;
    };
    std::vector<Waking*> waking_;
    uint64_t hidden_ = 0;  // scene nodes set inactive so far

    struct Pending {
        Ref<SceneComponent> target;
        std::string op;
        double due;
        uint64_t seq;
    };
    struct Running {
        Ref<SceneComponent> owner;
        Routine routine;
        double resumeAt = 0;
        long since = 0;
    };

    // The last step of a scene's load: the built tree replaces the scene.
    void putScene(std::string resource, std::unique_ptr<SceneNode> tree);

    Assets assets_;
    Services services_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<SaveHistory> history_;
    std::unique_ptr<TemplateStore> templates_;
    std::vector<std::unique_ptr<SceneNode>> roots_;
    std::vector<std::unique_ptr<SceneNode>> detached_;
    // Scene nodes by name, in the order they joined the scene. A node leaving leaves a hole
    // at its slot (SceneNode::nameSlot_), closed up once holes are half a list: thousands
    // of nodes share a name ("BG" in every item), and a room full of items leaves at once.
    struct NameList {
        std::vector<SceneNode*> nodes;  // nullptr: a hole
        size_t holes = 0;
    };
    std::unordered_map<std::string, NameList> byName_;
    void indexName(SceneNode* n);
    void unindexName(SceneNode* n, const std::string& name);
    size_t sceneNodes_ = 0;  // nodes marked in the scene: every node under roots_
    std::vector<Ref<SceneComponent>> startQueue_;
    std::vector<Pending> pending_;
    std::vector<Running> routines_;
    std::vector<Ref<SceneNode>> toDestroy_;
    std::vector<SceneComponent*> scratch_;
    // The collision shapes enabled in the scene, in the order they were enabled: the
    // contact pass reads these rather than every component of the tree.
    std::vector<Ref<BoxCollider2D>> colliders_;
    Ref<SceneNode> pressed_;
    Ref<SceneNode> focusRequest_;
    std::string sceneName_;
    std::string storeError_, storeFile_;
    bool storeInUse_ = false;
    FolderLock* folderLock_ = nullptr;
    std::string historyFile_;
    std::string pendingScene_;
    double fixedStep_;
    double fixedAcc_ = 0;
    double time_ = 0;
    double dt_ = 0;
    long frame_ = 0;
    uint64_t seq_ = 0;
    bool inFixed_ = false;
    bool inFrame_ = false;
    bool quit_ = false;
    bool quitNotified_ = false;
    bool back_ = false;
    bool backTaken_ = false;
    bool backLeft_ = false;
    double timeScale_ = 1;
    Vec2 pointer_{};
    ScreenShape screen_;
    // Stillness (nextFrameDue): something changed since the last frame's end; frames
    // still to run after a change; the due moment nextFrameDue last gave.
    bool woken_ = true, outside_ = true;
    // This frame runs only for quiet due moments: nothing settles after it.
    bool quietFrame_ = false;
    int settle_ = 0;
    long wakeFrame_ = 0;
    // The fixed steps of one frame (many after a sleep) walk the tree once while it stays
    // as it was: the components whose fixedUpdate is not the empty one, in tree order.
    uint64_t treeChanges_ = 0;
    uint64_t fixedListAt_ = 0;
    bool fixedListValid_ = false;
    std::vector<SceneComponent*> fixedList_, fixedRun_;
    mutable double lastDue_ = SceneComponent::kNever, lastLoudDue_ = SceneComponent::kNever;
    mutable std::vector<const SceneNode*> dueStack_;  // nextFrameDue's walk
};

}  // namespace luma
