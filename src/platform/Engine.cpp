#include "platform/Engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>

#include "platform/QuitSignals.h"
#include "platform/TemplateStore.h"
#include "platform/Widgets.h"

namespace luma {

namespace {
template <class F>
void forSubtree(SceneNode* n, F&& f) {
    f(n);
    for (size_t i = 0; i < n->childCount(); ++i) forSubtree(n->children()[i].get(), f);
}
}  // namespace

Engine::Engine(EngineConfig config)
    : assets_(config.assetsDir), services_(std::move(config.services)), fixedStep_(config.fixedStep) {
    if (!services_.log) services_.log = makeStderrLog();
    if (!services_.clock) services_.clock = makeSystemClock();
    // Without the real services given: no screen to capture (a screenshot says it was not
    // taken), and the desktop's system with a device id of this run's own.
    if (!services_.screen) services_.screen = std::make_shared<NoScreen>();
    if (!services_.system) services_.system = makeDesktopSystem("", "", [this] { requestQuit(); });
    if (!services_.audio) services_.audio = std::make_shared<SilentAudio>();
    try {
        if (!config.storeInUse.empty()) {
            storeInUse_ = true;
            throw std::runtime_error(config.storeInUse);
        }
        prefs_ = std::make_unique<PreferenceStore>(config.storeFile);
    } catch (const std::exception& e) {
        // The game still starts, on a store in memory, and says it cannot save.
        storeError_ = e.what();
        services_.log->error(storeError_ + "; nothing will be saved");
        prefs_ = std::make_unique<PreferenceStore>("");
    }
    storeFile_ = config.storeFile;
    folderLock_ = config.folderLock;
    historyFile_ = config.historyFile;
    // Exports go beside the store file; a store in memory has nowhere to put them.
    if (!services_.exchange)
        services_.exchange = makeFolderExchange(
            prefs_->file().empty()
                ? ""
                : (std::filesystem::path(prefs_->file()).parent_path() / "exports").string());
    if (auto saves = services_.saves) prefs_->setAfterCommit([saves] { saves->committed(); });
    try {
        history_ = std::make_unique<SaveHistory>(config.historyFile);
    } catch (const std::exception& e) {
        // The game still saves without its history; the history is only kept for this run.
        services_.log->error(std::string(e.what()) + "; earlier saves are kept in memory only");
        history_ = std::make_unique<SaveHistory>("");
    }
    templates_ = std::make_unique<TemplateStore>(*this);
    // A new engine is a new run of the game: class statics start as on first use.
    Registry::instance().resetAllStatics();
}

FolderLock::State Engine::checkFolder() {
    if (!folderLock_ || !folderLock_->held()) return FolderLock::State::Held;
    FolderLock::State state = folderLock_->check();
    if (state == FolderLock::State::Retaken) {
        try {
            history_ = std::make_unique<SaveHistory>(historyFile_);
        } catch (const std::exception& e) {
            services_.log->error(std::string(e.what()) + "; earlier saves are kept in memory only");
            history_ = std::make_unique<SaveHistory>("");
        }
    }
    return state;
}

void Engine::whenSaved(std::function<void()> done) {
    if (services_.saves)
        services_.saves->whenSafe(std::move(done));
    else
        done();
}

Engine::~Engine() {
    routines_.clear();
    pending_.clear();
    startQueue_.clear();
    byName_.clear();
    roots_.clear();
    detached_.clear();
    templates_.reset();
}

// ---- Scene ----

bool Engine::loadScene(std::string_view resource) {
    if (inFrame_) {
        pendingScene_ = std::string(resource);
        return true;
    }
    SceneLoad load(*this, std::string(resource), SceneLoad::Pace::AtOnce);
    while (load.step()) {
    }
    return load.loaded();
}

void Engine::putScene(std::string resource, std::unique_ptr<SceneNode> tree) {
    for (auto& r : roots_)
        if (!r->keep_) r->destroy();
    runDestruction();
    detached_.clear();
    sceneName_ = std::move(resource);
    addRoot(std::move(tree));
}

SceneNode* Engine::addRoot(std::unique_ptr<SceneNode> root) {
    SceneNode* n = root.get();
    n->parent_ = nullptr;
    roots_.push_back(std::move(root));
    nodeAttached(n);  // binds every node of it to this engine
    if (n->activeInHierarchy()) activate(n);
    return n;
}

SceneNode* Engine::createNode(std::string name, SceneNode* parent) {
    auto n = std::make_unique<SceneNode>(std::move(name));
    if (parent) {
        n->setEngineRecursive(this);
        return parent->addChild(std::move(n));
    }
    return addRoot(std::move(n));
}

static bool descend(SceneNode*& n, std::string_view rest) {
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view seg = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        SceneNode* next = nullptr;
        for (auto& c : n->children())
            if (c->name() == seg && c->activeSelf()) {
                next = c.get();
                break;
            }
        if (!next) return false;
        n = next;
    }
    return true;
}

SceneNode* Engine::find(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    auto slash = nameOrPath.find('/');
    std::string first(nameOrPath.substr(0, slash));
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : nameOrPath.substr(slash + 1);
    auto it = byName_.find(first);
    if (it == byName_.end()) return nullptr;
    for (SceneNode* n : it->second.nodes) {
        if (!n || !n->activeInHierarchy()) continue;
        SceneNode* m = n;
        if (descend(m, rest)) return m;
    }
    return nullptr;
}

SceneNode* Engine::instantiate(const SceneNode& original, SceneNode* parent) {
    auto copy = copyTree(original, this);
    copy->name_ += "(Clone)";
    if (parent) return parent->addChild(std::move(copy));
    return addRoot(std::move(copy));  // binds the copy itself
}

SceneNode* Engine::instantiateDetached(const SceneNode& original) {
    auto copy = copyTree(original, this);
    copy->name_ += "(Clone)";
    SceneNode* n = copy.get();
    detached_.push_back(std::move(copy));
    return n;
}

void Engine::keepAcrossLoads(SceneNode* node) {
    if (!node) return;
    if (node->parent_) node->setParent(nullptr, true);
    node->keep_ = true;
}

size_t Engine::nodeCount() const {
    return sceneNodes_;
}

void Engine::nodeAttached(SceneNode* node) {
    ++treeChanges_;
    forSubtree(node, [&](SceneNode* n) {
        n->engine_ = this;
        if (n->inScene_) return;
        n->inScene_ = true;
        ++sceneNodes_;
        indexName(n);
    });
}

void Engine::indexName(SceneNode* n) {
    NameList& list = byName_[n->name_];
    n->nameSlot_ = static_cast<uint32_t>(list.nodes.size());
    list.nodes.push_back(n);
}

void Engine::unindexName(SceneNode* n, const std::string& name) {
    auto it = byName_.find(name);
    if (it == byName_.end()) return;
    NameList& list = it->second;
    if (n->nameSlot_ >= list.nodes.size() || list.nodes[n->nameSlot_] != n) return;
    list.nodes[n->nameSlot_] = nullptr;
    if (++list.holes == list.nodes.size()) {
        byName_.erase(it);
    } else if (list.holes * 2 > list.nodes.size()) {
        size_t kept = 0;
        for (SceneNode* m : list.nodes) {
            if (!m) continue;
            m->nameSlot_ = static_cast<uint32_t>(kept);
            list.nodes[kept++] = m;
        }
        list.nodes.resize(kept);
        list.holes = 0;
    }
}

void Engine::nodeDetached(SceneNode* node) {
    ++treeChanges_;
    forSubtree(node, [&](SceneNode* n) {
        if (!n->inScene_) return;
        n->inScene_ = false;
        --sceneNodes_;
        unindexName(n, n->name_);
    });
}

void Engine::nodeRenamed(SceneNode* node, const std::string& oldName) {
    unindexName(node, oldName);
    indexName(node);
}

void Engine::activate(SceneNode* node) {
    ++treeChanges_;
    if (!node->inScene_ || !node->activeInHierarchy()) return;
    auto& comps = node->components_;
    for (size_t i = 0; i < comps.size(); ++i) {
        SceneComponent* c = comps[i].get();
        if (!node->activeInHierarchy()) return;
        if (!c->awoken_) {
            c->awoken_ = true;
            guarded([&] { return c->className() + ".awake on " + node->path(); }, [c] { c->awake(); });
        }
        if (c->enabled_ && !c->enableNotified_ && node->activeInHierarchy()) componentEnabled(*c);
    }
    // The children as they are now, in this order, whatever the callbacks below do to the
    // tree. They are read in place while nothing changes; the first change (or deletion)
    // in the scene makes every wake still running remember its remaining children by
    // reference first (holdRemainingChildren). So a large copy woken untouched needs no
    // life token for each of its nodes.
    struct Pop {
        std::vector<Waking*>& stack;
        ~Pop() { stack.pop_back(); }
    };
    Waking w{node, 0, node->children_.size()};
    waking_.push_back(&w);
    Pop pop{waking_};
    for (;;) {
        SceneNode* kn = nullptr;
        if (!w.holding) {
            if (w.next >= w.count) break;
            kn = node->children_[w.next++].get();
        } else {
            if (w.next >= w.held.size()) break;
            kn = w.held[w.next++].get();
        }
        if (kn && kn->parent_ == node && kn->active_) activate(kn);
    }
}

void Engine::holdRemainingChildren() {
    // Wakes that already hold theirs are the oldest ones, below the others.
    for (auto it = waking_.rbegin(); it != waking_.rend() && !(*it)->holding; ++it) {
        Waking& w = **it;
        w.held.reserve(w.count - w.next);
        for (size_t i = w.next; i < w.count; ++i) w.held.emplace_back(w.node->children_[i].get());
        w.next = 0;
        w.holding = true;
    }
}

void Engine::deactivate(SceneNode* node) {
    ++treeChanges_;
    disableSubtree(node, hidden_);
}

void Engine::disableSubtree(SceneNode* n, uint64_t hiddenBefore) {
    for (auto& c : n->components_)
        if (c->enableNotified_) componentDisabled(*c);
    for (size_t i = 0; i < n->childCount(); ++i) {
        SceneNode* k = n->children()[i].get();
        // An enabled component is always on a node active in the hierarchy, so nothing
        // under a node hidden before this walk began needs disabling: a house's hidden
        // item menus are most of its nodes. A node hidden meanwhile (by a callback) may
        // still hold enabled ones, so from then on the walk visits everything.
        if (!k->active_ && hidden_ == hiddenBefore) continue;
        disableSubtree(k, hiddenBefore);
    }
}

void Engine::componentEnabled(SceneComponent& c) {
    ++treeChanges_;
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded([&] { return c.className() + ".awake"; }, [&] { c.awake(); });
    }
    if (c.enableNotified_) return;
    c.enableNotified_ = true;
    if (auto* b = dynamic_cast<BoxCollider2D*>(&c)) colliders_.emplace_back(b);
    guarded([&] { return c.className() + ".onEnable"; }, [&] { c.onEnable(); });
    if (!c.started_) startQueue_.emplace_back(&c);
}

void Engine::componentDisabled(SceneComponent& c) {
    ++treeChanges_;
    if (!c.enableNotified_) return;
    c.enableNotified_ = false;
    if (auto* b = dynamic_cast<BoxCollider2D*>(&c))
        std::erase_if(colliders_, [b](const Ref<BoxCollider2D>& r) { return r.rawUnchecked() == b; });
    guarded([&] { return c.className() + ".onDisable"; }, [&] { c.onDisable(); });
}

std::unique_ptr<SceneNode> Engine::takeRoot(SceneNode* node) {
    treeWillChange();
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == node; });
    if (it == roots_.end()) return nullptr;
    auto out = std::move(*it);
    roots_.erase(it);
    return out;
}

void Engine::adoptRoot(std::unique_ptr<SceneNode> node) {
    node->parent_ = nullptr;
    roots_.push_back(std::move(node));
}

std::unique_ptr<SceneNode> Engine::takeDetached(SceneNode* node) {
    treeWillChange();
    auto it = std::find_if(detached_.begin(), detached_.end(), [&](auto& p) { return p.get() == node; });
    if (it == detached_.end()) return nullptr;
    auto out = std::move(*it);
    detached_.erase(it);
    return out;
}

// ---- Frame ----

void Engine::flushStarts() {
    auto queue = std::move(startQueue_);
    startQueue_.clear();
    for (auto& r : queue) {
        SceneComponent* c = r.get();
        if (!c || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when it is enabled again
        c->started_ = true;
        guarded([c] { return c->className() + ".start on " + c->node()->path(); }, [c] { c->start(); });
    }
}

void Engine::collectComponents(std::vector<SceneComponent*>& out) const {
    out.clear();
    std::vector<SceneNode*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneNode* n = stack.back();
        stack.pop_back();
        if (!n->active_ || n->destroyPending_) continue;
        for (auto& c : n->components_) out.push_back(c.get());
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
}

void Engine::tick(double dt) {
    inFrame_ = true;
    ++frame_;
    dt_ = dt;
    time_ += dt;
    // The frame a front end woke for: something is due, and what follows it settles after,
    // unless all that is due is quiet.
    if (time_ + 1e-9 >= lastLoudDue_)
        woken_ = true;
    else if (time_ + 1e-9 >= lastDue_ && !woken_ && settle_ == 0)
        quietFrame_ = true;
    flushStarts();
    fixedAcc_ += dt * timeScale_;
    fixedListValid_ = false;  // walked afresh each frame: only this frame's steps share it
    while (fixedAcc_ >= fixedStep_ - 1e-9) {
        fixedAcc_ -= fixedStep_;
        runFixedStep();
    }
    flushStarts();
    runEach(&SceneComponent::update, ".update on ");
    runDelayedCalls();
    runRoutines(Routine::Wait::NextFrame);
}

void Engine::endFrame() {
    runRoutines(Routine::Wait::EndOfFrame);
    runDestruction();
    inFrame_ = false;
    if (back_ && !backTaken_) backLeft_ = true;
    back_ = false;
    backTaken_ = false;
    if (!pendingScene_.empty()) {
        std::string s = std::move(pendingScene_);
        pendingScene_.clear();
        loadScene(s);
        woken_ = outside_ = true;
    }
    // A change is followed by this many frames: what only watches other state (a label
    // showing the money, a mark following its page) catches up, and what that changes too.
    constexpr int kSettleFrames = 2;
    if (outside_) wakeFrame_ = frame_;
    if (woken_)
        settle_ = kSettleFrames;
    else if (settle_ > 0)
        --settle_;
    woken_ = outside_ = quietFrame_ = false;
}

double Engine::afterFixedSeconds(double gameSeconds) const {
    if (timeScale_ <= 0) return SceneComponent::kNever;
    double steps = std::ceil(std::max(0.0, gameSeconds) / fixedStep_ - 1e-9);
    return time_ + std::max(0.0, steps * fixedStep_ - fixedAcc_) / timeScale_;
}

bool Engine::workWaiting() const {
    return inFrame_ || back_ || !startQueue_.empty() || !pendingScene_.empty() || !toDestroy_.empty() ||
           pressed_;
}

std::string Engine::dueNowBecause() const {
    if (workWaiting()) return "input, starts, a scene load or destruction waiting";
    for (const Running& r : routines_)
        if (r.owner && r.routine.wait() != Routine::Wait::Seconds)
            return "a routine of " + r.owner->className();
    std::string found;
    for (auto& root : roots_)
        forSubtree(root.get(), [&](SceneNode* n) {
            if (!n->activeInHierarchy() || n->destroyPending_) return;
            for (auto& c : n->components_)
                if (c->enabled_ && c->nextDue() <= time_ + 1e-9)
                    found += (found.empty() ? "" : ", ") + c->className() + " on " + n->path();
        });
    if (found.empty() && (settle_ > 0 || woken_)) return "settling after a change";
    return found;
}

double Engine::nextFrameDue() const {
    constexpr double now = SceneComponent::kEveryFrame;
    // The earliest due moment, and the earliest of those that are not quiet.
    double due = SceneComponent::kNever, loud = SceneComponent::kNever;
    auto answer = [&](double d, double l) {
        lastDue_ = d;
        lastLoudDue_ = l;
        return d;
    };
    // Frames asked for by what happened already are not due moments of their own: they
    // would otherwise keep asking for more.
    if (settle_ > 0 || woken_ || workWaiting()) {
        lastDue_ = lastLoudDue_ = SceneComponent::kNever;
        return now;
    }
    for (const Pending& p : pending_)
        if (p.target) loud = std::min(loud, p.due);
    for (const Running& r : routines_) {
        if (!r.owner) continue;
        if (r.routine.wait() != Routine::Wait::Seconds) return answer(now, now);
        loud = std::min(loud, r.resumeAt);
    }
    // The tree in update order; the first component due at once that is not quiet ends
    // the walk, so a busy scene pays little for the question. The stack is kept between
    // calls: asked every frame, it allocates nothing once it has grown.
    std::vector<const SceneNode*>& stack = dueStack_;
    stack.clear();
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        if (!n->active_ || n->destroyPending_) continue;
        for (auto& c : n->components_) {
            if (!c->enabled_) continue;
            double d = c->nextDue();
            if (c->quietDue()) {
                due = std::min(due, d);
                continue;
            }
            if (d <= time_ + 1e-9) return answer(now, now);
            loud = std::min(loud, d);
        }
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    due = std::min(due, loud);
    return answer(due <= time_ + 1e-9 ? now : due, loud);
}

// One callback on every started, active and enabled component, in tree order, over a
// snapshot so that the callbacks may change the tree.
void Engine::runEach(void (SceneComponent::*callback)(), const char* what) {
    collectComponents(scratch_);
    std::vector<SceneComponent*> comps;
    comps.swap(scratch_);
    for (SceneComponent* c : comps) {
        if (!c->started_ || !c->isActiveAndEnabled() || c->node()->destroyPending_) continue;
        try {
            (c->*callback)();
        } catch (const std::exception& e) {
            log().error(c->className() + what + c->node()->path() + ": " + e.what());
        }
    }
    comps.swap(scratch_);
}

bool Engine::quitRequested() const {
    return quit_ || quitSignal() != 0;
}

void Engine::applicationPause(bool paused) {
    collectComponents(scratch_);
    std::vector<SceneComponent*> comps;
    comps.swap(scratch_);
    for (SceneComponent* c : comps) {
        if (!c->isActiveAndEnabled() || c->node()->destroyPending_) continue;
        guarded([&] { return c->className() + ".onApplicationPause on " + c->node()->path(); },
                [&] { c->onApplicationPause(paused); });
    }
}

void Engine::applicationQuit() {
    if (quitNotified_) return;
    quitNotified_ = true;
    collectComponents(scratch_);
    std::vector<SceneComponent*> comps;
    comps.swap(scratch_);
    for (SceneComponent* c : comps) {
        if (!c->isActiveAndEnabled() || c->node()->destroyPending_) continue;
        guarded([&] { return c->className() + ".onApplicationQuit on " + c->node()->path(); },
                [&] { c->onApplicationQuit(); });
    }
}

void Engine::runFixedStep() {
    inFixed_ = true;
    if (!fixedListValid_ || fixedListAt_ != treeChanges_) {
        collectComponents(fixedList_);
        std::erase_if(fixedList_, [](SceneComponent* c) { return c->plainFixedUpdate_; });
        fixedListAt_ = treeChanges_;
        fixedListValid_ = true;
    }
    // Run over a copy: a step may change the tree (and so the list) under it. The copy's
    // room is kept, so the many steps after a sleep allocate nothing.
    fixedRun_.assign(fixedList_.begin(), fixedList_.end());
    for (SceneComponent* c : fixedRun_) {
        if (!c->started_ || !c->isActiveAndEnabled() || c->node()->destroyPending_) continue;
        try {
            c->fixedUpdate();
        } catch (const std::exception& e) {
            log().error(c->className() + ".fixedUpdate on " + c->node()->path() + ": " + e.what());
        }
    }
    inFixed_ = false;
    runContacts();
}

void Engine::runContacts() {
    // Only shapes that report contacts need the pass; the game's scenes have none.
    std::erase_if(colliders_, [](const Ref<BoxCollider2D>& r) { return !r; });
    if (std::none_of(colliders_.begin(), colliders_.end(), [](auto& r) { return r->contacts; })) return;
    std::vector<BoxCollider2D*> all, reporters;
    for (const Ref<BoxCollider2D>& r : colliders_) {
        BoxCollider2D* b = r.get();
        if (!b->isActiveAndEnabled()) continue;
        // Under a node destroyed this frame: gone already, as for every other pass.
        bool gone = false;
        for (const SceneNode* n = b->node(); n && !gone; n = n->parent()) gone = n->destroyPending();
        if (gone) continue;
        all.push_back(b);
        if (b->contacts) reporters.push_back(b);
    }
    for (BoxCollider2D* r : reporters) {
        auto& t = r->touching;
        t.erase(std::remove_if(t.begin(), t.end(),
                               [&](const Ref<SceneNode>& n) {
                                   auto* oc = n ? n->getComponent<BoxCollider2D>() : nullptr;
                                   return !oc || !oc->isActiveAndEnabled() || !r->overlaps(*oc);
                               }),
                t.end());
        for (BoxCollider2D* o : all) {
            if (o == r || !r->overlaps(*o)) continue;
            bool known = std::any_of(t.begin(), t.end(), [&](auto& n) { return n.get() == o->node(); });
            if (known) continue;
            t.emplace_back(o->node());
            SceneNode* other = o->node();
            for (auto& c : r->node()->components_)
                guarded(c->className() + ".onContact2D", [&] { c->onContact2D(*other); });
        }
    }
}

// ---- Deferred work ----

void Engine::invoke(SceneComponent& target, std::string operation, double delay) {
    pending_.push_back({&target, std::move(operation), time_ + std::max(0.0, delay), seq_++});
}

void Engine::cancelInvoke(SceneComponent& target, std::string_view operation) {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& p) {
                                      return p.target.rawUnchecked() == &target && p.op == operation;
                                  }),
                   pending_.end());
}

bool Engine::isInvoking(const SceneComponent& target, std::string_view operation) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const Pending& p) { return p.target.get() == &target && p.op == operation; });
}

void Engine::runDelayedCalls() {
    std::vector<Pending> due;
    for (auto& p : pending_)
        if (p.due <= time_ + 1e-9) due.push_back(p);
    if (due.empty()) return;
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& p) { return p.due <= time_ + 1e-9; }),
                   pending_.end());
    woken_ = true;
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& p : due) {
        SceneComponent* c = p.target.get();
        if (!c) continue;
        guarded("delayed call " + c->className() + "." + p.op, [&] { callOperation(*c, p.op, {}); });
    }
}

void Engine::startRoutine(SceneComponent& owner, std::string_view operation) {
    guarded("routine " + owner.className() + "." + std::string(operation),
            [&] { callOperation(owner, operation, {}); });
}

void Engine::startRoutine(SceneComponent& owner, Routine&& routine) {
    Running r{&owner, std::move(routine), 0, frame_};
    bool alive = false;
    guarded("routine of " + owner.className(), [&] { alive = r.routine.resume(); });
    if (!alive) return;
    r.resumeAt = time_ + r.routine.waitSeconds();
    r.since = frame_;
    routines_.push_back(std::move(r));
}

void Engine::runRoutines(Routine::Wait phase) {
    if (routines_.empty()) return;
    auto work = std::move(routines_);
    routines_.clear();
    std::vector<Running> keep;
    for (auto& r : work) {
        SceneComponent* owner = r.owner.get();
        if (!owner || owner->node()->destroyPending_) continue;
        auto w = r.routine.wait();
        bool ready = false;
        if (phase == Routine::Wait::EndOfFrame)
            ready = w == Routine::Wait::EndOfFrame;
        else
            ready = (w == Routine::Wait::NextFrame && r.since < frame_) ||
                    (w == Routine::Wait::Seconds && time_ + 1e-9 >= r.resumeAt) || w == Routine::Wait::None;
        if (ready) {
            woken_ = true;
            bool alive = false;
            guarded("routine of " + owner->className(), [&] { alive = r.routine.resume(); });
            if (!alive) continue;
            r.since = frame_;
            r.resumeAt = time_ + r.routine.waitSeconds();
        }
        keep.push_back(std::move(r));
    }
    for (auto& r : routines_) keep.push_back(std::move(r));
    routines_ = std::move(keep);
}

void Engine::destroyLater(SceneNode* node) {
    if (templates_ && templates_->owns(node)) {
        node->destroyPending_ = false;
        log().error("a template cannot be destroyed: " + node->name());
        return;
    }
    toDestroy_.emplace_back(node);
}

void Engine::runDestruction() {
    while (!toDestroy_.empty()) {
        auto batch = std::move(toDestroy_);
        toDestroy_.clear();
        for (auto& r : batch)
            if (SceneNode* n = r.get()) destroyNow(n);
    }
}

void Engine::destroyNow(SceneNode* node) {
    treeWillChange();
    if (node->inScene_ && node->activeInHierarchy()) deactivate(node);
    forSubtree(node, [&](SceneNode* n) {
        for (auto& c : n->components_)
            guarded([&] { return c->className() + ".onDestroy"; }, [&] { c->onDestroy(); });
    });
    if (node->inScene_) nodeDetached(node);
    std::unique_ptr<SceneNode> owned;
    if (SceneNode* p = node->parent_) {
        auto& sib = p->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == node; });
        if (it != sib.end()) {
            owned = std::move(*it);
            sib.erase(it);
        }
    } else {
        owned = takeRoot(node);
        if (!owned) owned = takeDetached(node);
    }
    owned.reset();
}

// ---- Input ----

static bool inputRect(const SceneNode& n, Vec2& size, Vec2& offset) {
    offset = {0, 0};
    if (auto* col = n.getComponent<BoxCollider2D>(); col && col->enabled()) {
        size = col->size;
        offset = col->offset;
        return true;
    }
    if (auto* b = n.getComponent<Button>(); b && b->enabled()) {
        if (b->size.x > 0 && b->size.y > 0) {
            size = b->size;
            return true;
        }
        if (auto* img = n.getComponent<ImageWidget>()) {
            size = img->reachSize();
            offset = img->reachOffset();
            return true;
        }
        if (auto* t = n.getComponent<TextLabel>(); t && t->size.x > 0) {
            size = t->size;
            return true;
        }
        return false;
    }
    if (auto* in = n.getComponent<TextInput>(); in && in->enabled()) {
        size = in->size;
        return true;
    }
    if (auto* img = n.getComponent<ImageWidget>(); img && img->raycast && img->enabled()) {
        size = img->reachSize();
        offset = img->reachOffset();
        return true;
    }
    return false;
}

// Buttons and fields take taps over at least a finger's width (`least`, canvas units),
// however small they are drawn.
static bool fingerSized(const SceneNode& n) {
    if (n.getComponent<BoxCollider2D>()) return false;
    auto* b = n.getComponent<Button>();
    return (b && b->enabled()) || n.getComponent<TextInput>();
}

static bool tapRect(const SceneNode& n, float least, Vec2& centre, Vec2& size) {
    Vec2 off;
    if (!inputRect(n, size, off)) return false;
    Vec3 c = n.position(), s = n.lossyScale();
    centre = {c.x + off.x * s.x, c.y + off.y * s.y};
    size = {std::fabs(size.x * s.x), std::fabs(size.y * s.y)};
    if (fingerSized(n)) size = {std::max(size.x, least), std::max(size.y, least)};
    return true;
}

// tops: nodes drawn on top are left out here (they were tried first).
static SceneNode* hitIn(SceneNode* n, Vec2 p, float least, bool skipTops) {
    if (!n->activeSelf() || (skipTops && n->onTop())) return nullptr;
    Vec3 s = n->lossyScale();
    if (s.x == 0 || s.y == 0) return nullptr;
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it)
        if (SceneNode* h = hitIn(it->get(), p, least, skipTops)) return h;
    Vec2 centre, size;
    if (!tapRect(*n, least, centre, size)) return nullptr;
    return (std::fabs(p.x - centre.x) <= size.x / 2 && std::fabs(p.y - centre.y) <= size.y / 2) ? n : nullptr;
}

bool Engine::tapArea(const SceneNode& n, Vec2& centre, Vec2& size) const {
    return tapRect(n, screen_.fingerUnits(), centre, size);
}

// The shown nodes drawn on top, in tree order (one inside another stays with it).
static void shownTops(SceneNode* n, std::vector<SceneNode*>& out) {
    if (!n->activeSelf() || n->destroyPending() || n->localScale().x == 0 || n->localScale().y == 0) return;
    if (n->onTop()) {
        out.push_back(n);
        return;
    }
    for (auto& c : n->children()) shownTops(c.get(), out);
}

SceneNode* Engine::hitTest(Vec2 canvas) const {
    const float least = screen_.fingerUnits();
    std::vector<SceneNode*> tops;
    for (auto& r : roots_) shownTops(r.get(), tops);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (SceneNode* h = hitIn(*it, canvas, least, false)) return h;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        if (SceneNode* h = hitIn(it->get(), canvas, least, true)) return h;
    return nullptr;
}

static SceneNode* pointerHandlerFrom(SceneNode* n) {
    for (; n; n = n->parent())
        for (auto& c : n->components())
            if (c->classInfo().pointerEvents) return n;
    return nullptr;
}

static Button* buttonFrom(SceneNode* n) {
    for (; n; n = n->parent())
        if (auto* b = n->getComponent<Button>()) return b;
    return nullptr;
}

void Engine::press(SceneNode* node) {
    if (!node) return;
    pressed_ = node;
    if (node->getComponent<BoxCollider2D>()) {
        auto& comps = node->components_;
        for (size_t i = 0; i < comps.size(); ++i) {
            SceneComponent* c = comps[i].get();
            if (c->isActiveAndEnabled()) guarded(c->className() + ".onMouseDown", [c] { c->onMouseDown(); });
        }
        return;
    }
    if (SceneNode* h = pointerHandlerFrom(node)) {
        for (size_t i = 0; i < h->components_.size(); ++i) {
            SceneComponent* c = h->components_[i].get();
            if (c->classInfo().pointerEvents && c->isActiveAndEnabled())
                guarded(c->className() + ".onPointerDown", [c] { c->onPointerDown(); });
        }
    }
}

void Engine::release(SceneNode* node) {
    SceneNode* target = pressed_ ? pressed_.get() : node;
    SceneNode* pressedNode = pressed_.get();
    pressed_ = nullptr;
    if (!target) return;
    if (target->getComponent<BoxCollider2D>()) {
        for (size_t i = 0; i < target->components_.size(); ++i) {
            SceneComponent* c = target->components_[i].get();
            if (c->isActiveAndEnabled()) guarded(c->className() + ".onMouseUp", [c] { c->onMouseUp(); });
        }
    } else if (SceneNode* h = pointerHandlerFrom(target)) {
        for (size_t i = 0; i < h->components_.size(); ++i) {
            SceneComponent* c = h->components_[i].get();
            if (c->classInfo().pointerEvents && c->isActiveAndEnabled())
                guarded(c->className() + ".onPointerUp", [c] { c->onPointerUp(); });
        }
    }
    if (!pressedNode || !node) return;
    Button* b = buttonFrom(pressedNode);
    if (b && b == buttonFrom(node) && b->isActiveAndEnabled())
        guarded("Button.click on " + b->node()->path(), [b] { b->click(); });
}

void Engine::click(SceneNode* node) {
    press(node);
    release(node);
}

Button* Engine::heldButton() const {
    SceneNode* held = pressed_.get();
    if (!held) return nullptr;
    Button* b = buttonFrom(held);
    if (!b || !b->interactable || !b->isActiveAndEnabled() || b->onClick.calls.empty()) return nullptr;
    return buttonFrom(hitTest(pointer_)) == b ? b : nullptr;
}

static void lastCancel(SceneNode* n, Button*& found, bool skipTops) {
    if (!n->activeSelf() || n->destroyPending() || (skipTops && n->onTop())) return;
    Vec3 s = n->localScale();
    if (s.x == 0 || s.y == 0) return;
    if (auto* b = n->getComponent<Button>(); b && b->cancel && b->interactable && b->enabled()) found = b;
    for (auto& c : n->children()) lastCancel(c.get(), found, skipTops);
}

bool Engine::clickCancel() {
    // The one drawn last is on top: the window opened over the others.
    Button* found = nullptr;
    std::vector<SceneNode*> tops;
    for (auto& r : roots_) shownTops(r.get(), tops);
    for (auto it = tops.rbegin(); it != tops.rend() && !found; ++it) lastCancel(*it, found, false);
    if (!found)
        for (auto& r : roots_) lastCancel(r.get(), found, true);
    if (!found) return false;
    click(found->node());
    return true;
}

void Engine::typeText(SceneNode* node, std::string text) {
    if (!node) return;
    if (auto* in = node->getComponent<TextInput>()) in->text = std::move(text);
}

// ---- Errors ----

void Engine::guarded(const std::string& what, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log().error(what + ": " + e.what());
    }
}

std::string Engine::pathOf(const SceneNode* node) const {
    if (!node) return "";
    if (templates_ && templates_->owns(node)) return templates_->pathOf(node);
    if (node->inScene_) return node->path();
    return "(detached)/" + node->path();
}

}  // namespace luma
