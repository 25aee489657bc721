#include "platform/SceneNode.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace luma {

// ---- SceneComponent ----

Engine& SceneComponent::engine() const {
    Engine* e = node_ ? node_->engine() : nullptr;
    if (!e) throw NullReference("component is not in an engine");
    return *e;
}

const std::string& SceneComponent::className() const {
    return classInfo().name;
}

bool SceneComponent::isActiveAndEnabled() const {
    return enabled_ && node_ && node_->inScene_ && node_->activeInHierarchy();
}

void SceneComponent::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Engine* e = node_ ? node_->engine() : nullptr;
    if (!e || !node_->inScene_ || !node_->activeInHierarchy()) return;
    if (on)
        e->componentEnabled(*this);
    else
        e->componentDisabled(*this);
}

void SceneComponent::invoke(const std::string& operation, double delaySeconds) {
    engine().invoke(*this, operation, delaySeconds);
}
void SceneComponent::cancelInvoke(const std::string& operation) {
    engine().cancelInvoke(*this, operation);
}
void SceneComponent::startRoutine(const std::string& operation) {
    engine().startRoutine(*this, operation);
}

void startRoutineObject(SceneComponent& owner, Routine&& routine) {
    owner.engine().startRoutine(owner, std::move(routine));
}

// ---- SceneNode ----

SceneNode::SceneNode(std::string name) : name_(std::move(name)) {}

SceneNode::~SceneNode() {
    // Children first, so every component goes before the node it sits on.
    children_.clear();
    components_.clear();
}

void SceneNode::setName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    if (inScene_ && engine_) engine_->nodeRenamed(this, old);
}

std::string SceneNode::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

bool SceneNode::activeInHierarchy() const {
    for (const SceneNode* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

void SceneNode::setActive(bool active) {
    if (active == active_) return;
    bool was = activeInHierarchy();
    active_ = active;
    if (!active && inScene_ && engine_) engine_->nodeHidden();
    onHierarchyActivityChanged(was);
}

void SceneNode::onHierarchyActivityChanged(bool wasActive) {
    if (!inScene_ || !engine_) return;
    bool now = activeInHierarchy();
    if (now && !wasActive) engine_->activate(this);
    if (!now && wasActive) engine_->deactivate(this);
}

SceneNode* SceneNode::root() {
    SceneNode* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

SceneNode* SceneNode::child(size_t index) const {
    if (index >= children_.size())
        throw std::out_of_range("child index " + std::to_string(index) + " out of range on " + path());
    return children_[index].get();
}

SceneNode* SceneNode::findChild(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

int SceneNode::siblingIndex() const {
    if (parent_) {
        auto& sib = parent_->children_;
        for (size_t i = 0; i < sib.size(); ++i)
            if (sib[i].get() == this) return static_cast<int>(i);
        return 0;
    }
    if (engine_ && inScene_) {
        auto& roots = engine_->roots();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

void SceneNode::setSiblingIndex(int index) {
    if (!parent_) return;  // roots keep their order
    auto& sib = parent_->children_;
    int cur = siblingIndex();
    int n = static_cast<int>(sib.size());
    int target = std::clamp(index, 0, n - 1);
    if (target == cur) return;
    if (engine_ && parent_->inScene_) engine_->treeWillChange();
    auto self = std::move(sib[cur]);
    sib.erase(sib.begin() + cur);
    sib.insert(sib.begin() + target, std::move(self));
}

void SceneNode::setAsLastSibling() {
    if (parent_) setSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

bool SceneNode::isAncestorOf(const SceneNode* other) const {
    for (const SceneNode* n = other; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

Vec3 SceneNode::lossyScale() const {
    Vec3 s = localScale_;
    for (const SceneNode* p = parent_; p; p = p->parent_) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
        s.z *= p->localScale_.z;
    }
    return s;
}

Vec3 SceneNode::position() const {
    if (!parent_) return localPos_;
    Vec3 pp = parent_->position();
    Vec3 ps = parent_->lossyScale();
    return {pp.x + ps.x * localPos_.x, pp.y + ps.y * localPos_.y, pp.z + ps.z * localPos_.z};
}

static float safeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}

void SceneNode::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    Vec3 pp = parent_->position();
    Vec3 ps = parent_->lossyScale();
    setLocalPosition(
        {safeDiv(world.x - pp.x, ps.x), safeDiv(world.y - pp.y, ps.y), safeDiv(world.z - pp.z, ps.z)});
}

void SceneNode::translate(Vec3 d) {
    setPosition(position() + d);
}

SceneNode* SceneNode::addChild(std::unique_ptr<SceneNode> child) {
    SceneNode* c = child.get();
    bool wasActive = c->activeInHierarchy();
    bool wasInScene = c->inScene_;
    // Not for trees outside the scene: templates are built on worker threads.
    if (engine_ && inScene_) engine_->treeWillChange();
    c->parent_ = this;
    children_.push_back(std::move(child));
    if (engine_ && c->engine_ != engine_) c->setEngineRecursive(engine_);
    if (inScene_ && !wasInScene) {
        engine_->nodeAttached(c);
        if (c->activeInHierarchy()) engine_->activate(c);
    } else if (inScene_) {
        c->onHierarchyActivityChanged(wasActive);
    }
    return c;
}

SceneNode* SceneNode::addChild(std::string name) {
    return addChild(std::make_unique<SceneNode>(std::move(name)));
}

void SceneNode::setParent(SceneNode* newParent, bool keepWorld) {
    if (newParent == parent_ && (newParent || inScene_)) return;
    if (newParent && isAncestorOf(newParent))
        throw std::invalid_argument("cannot parent a node under itself");
    if (!engine_) throw NullReference("node is not in an engine");
    Vec3 world = position();
    Vec3 worldScale = lossyScale();
    bool wasActive = activeInHierarchy();
    bool wasInScene = inScene_;
    if (inScene_ || (newParent && newParent->inScene_)) engine_->treeWillChange();

    // Take ownership out of the old place.
    std::unique_ptr<SceneNode> self;
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
        self = std::move(*it);
        sib.erase(it);
    } else if (inScene_) {
        self = engine_->takeRoot(this);
    } else {
        self = engine_->takeDetached(this);
    }
    if (!self) throw std::logic_error("node has no owner: " + name_);

    bool nowInScene = newParent ? newParent->inScene_ : true;
    if (wasInScene && !nowInScene) {
        if (wasActive) engine_->deactivate(this);
        engine_->nodeDetached(this);
    }
    parent_ = nullptr;
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
    } else {
        engine_->adoptRoot(std::move(self));
    }
    if (keepWorld) {
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        setPosition(world);
    }
    if (!wasInScene && nowInScene) {
        engine_->nodeAttached(this);
        if (activeInHierarchy()) engine_->activate(this);
    } else if (wasInScene && nowInScene) {
        onHierarchyActivityChanged(wasActive);
    }
}

SceneComponent* SceneNode::addComponent(std::unique_ptr<SceneComponent> component) {
    SceneComponent* c = component.get();
    c->node_ = this;
    components_.push_back(std::move(component));
    if (inScene_ && engine_ && activeInHierarchy()) engine_->activate(this);
    return c;
}

SceneComponent* SceneNode::getComponentByClass(std::string_view className) const {
    for (auto& c : components_)
        if (c->classInfo().isA(className)) return c.get();
    return nullptr;
}

void SceneNode::destroy() {
    if (destroyPending_) return;
    destroyPending_ = true;
    if (engine_) engine_->destroyLater(this);
}

Engine* SceneNode::engine() const {
    return engine_;
}

void SceneNode::setEngineRecursive(Engine* e) {
    engine_ = e;
    for (auto& c : children_) c->setEngineRecursive(e);
}

}  // namespace luma
