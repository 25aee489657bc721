#include "platform/TemplateStore.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/Engine.h"
#include "platform/Parallel.h"

namespace luma {

namespace {

std::vector<std::string_view> splitPath(std::string_view p) {
    std::vector<std::string_view> out;
    while (!p.empty()) {
        auto s = p.find('/');
        out.push_back(p.substr(0, s));
        if (s == std::string_view::npos) break;
        p = p.substr(s + 1);
    }
    return out;
}

SceneNode* descendAny(SceneNode* n, const std::vector<std::string_view>& segs, size_t from) {
    for (size_t i = from; n && i < segs.size(); ++i) n = n->findChild(segs[i]);
    return n;
}

// "@Prefabs/Items/Cama/Face": the longest prefix that names a template, then children.
SceneNode* resolveTemplatePath(Engine& engine, std::string_view path) {
    auto segs = splitPath(path);
    for (size_t k = segs.size(); k >= 1; --k) {
        std::string res;
        for (size_t i = 0; i < k; ++i) {
            if (i) res += '/';
            res += segs[i];
        }
        if (!engine.assets().resolve(res, {".json"})) continue;
        SceneNode* root = engine.templates().load(res);
        return root ? descendAny(root, segs, k) : nullptr;
    }
    return nullptr;
}

struct Build {
    Engine& engine;
    std::string resource;
    struct Pending {
        SceneComponent* comp;
        const Json* data;
        bool overrides;  // a "set" block: only the fields it names
    };
    std::vector<Pending> pending;

    [[noreturn]] void fail(const std::string& where, const std::string& what) {
        throw std::runtime_error(resource + ": " + where + ": " + what);
    }

    // The value of each key a node may have, found in one pass over its object: a scene
    // has hundreds of nodes and a lookup by key reads every key before it.
    struct NodeKeys {
        const Json *name = nullptr, *tag = nullptr, *active = nullptr, *pos = nullptr, *scale = nullptr,
                   *components = nullptr, *children = nullptr, *use = nullptr, *set = nullptr;
    };

    // The node, and its children unless `children` is given: then they are left for the
    // caller to build (with child()), and `children` points at their list, or at none.
    std::unique_ptr<SceneNode> node(const Json& j, const std::string& where,
                                    const Json** children = nullptr) {
        if (!j.is_object()) fail(where, "a node must be an object");
        static constexpr std::pair<std::string_view, const Json * NodeKeys::*> kKeys[] = {
            {"name", &NodeKeys::name},
            {"tag", &NodeKeys::tag},
            {"active", &NodeKeys::active},
            {"pos", &NodeKeys::pos},
            {"scale", &NodeKeys::scale},
            {"components", &NodeKeys::components},
            {"children", &NodeKeys::children},
            {"use", &NodeKeys::use},
            {"set", &NodeKeys::set}};
        NodeKeys k;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            auto known =
                std::find_if(std::begin(kKeys), std::end(kKeys), [&](auto& e) { return e.first == key; });
            if (known != std::end(kKeys))
                k.*(known->second) = &it.value();
            else if (key != "comment")
                fail(where, "unknown node key \"" + key + "\"");
        }
        std::unique_ptr<SceneNode> n;
        if (k.use) {
            if (!k.use->is_string()) fail(where, "\"use\" names a template");
            const std::string& use = k.use->get_ref<const std::string&>();
            SceneNode* tpl = engine.templates().load(use);
            if (!tpl) fail(where, "template not found: " + use);
            n = copyTree(*tpl, &engine);
        } else {
            n = std::make_unique<SceneNode>("Node");
        }
        if (k.name) {
            if (!k.name->is_string()) fail(where, "name must be text");
            n->setName(k.name->get<std::string>());
        } else if (!k.use) {
            fail(where, "a node needs a name");
        }
        std::string here = where.empty() ? n->name() : where + "/" + n->name();
        if (k.tag) {
            if (!k.tag->is_string()) fail(here, "tag must be text");
            n->setTag(k.tag->get<std::string>());
        }
        if (k.active) {
            if (!k.active->is_boolean()) fail(here, "active must be true or false");
            n->setActive(k.active->get<bool>());
        }
        RefContext none;
        if (k.pos) {
            Vec3 p;
            if (!FieldTraits<Vec3>::load(p, *k.pos, none)) fail(here, "pos must be [x, y] or [x, y, z]");
            n->setLocalPosition(p);
        }
        if (k.scale) {
            Vec3 s;
            if (k.scale->is_number())
                s = {k.scale->get<float>(), k.scale->get<float>(), k.scale->get<float>()};
            else if (!FieldTraits<Vec3>::load(s, *k.scale, none))
                fail(here, "scale must be a number or [x, y, z]");
            n->setLocalScale(s);
        }
        if (k.components) {
            if (!k.components->is_array()) fail(here, "components must be a list");
            for (auto& c : *k.components) {
                const Json* cls = nullptr;
                const Json* enabled = nullptr;
                if (c.is_object())
                    for (auto it = c.begin(); it != c.end(); ++it) {
                        if (it.key() == "class")
                            cls = &it.value();
                        else if (it.key() == "enabled")
                            enabled = &it.value();
                    }
                if (!cls || !cls->is_string()) fail(here, "a component needs a \"class\"");
                const std::string& name = cls->get_ref<const std::string&>();
                const ClassInfo* info = Registry::instance().find(name);
                if (!info) fail(here, "unknown component class " + name);
                if (!info->create) fail(here, name + " cannot be created");
                auto comp = info->create();
                if (enabled) {
                    if (!enabled->is_boolean()) fail(here, "enabled must be true or false");
                    comp->setEnabled(enabled->get<bool>());
                }
                SceneComponent* raw = n->addComponent(std::move(comp));
                pending.push_back({raw, &c, false});
            }
        }
        if (k.set) {
            if (!k.set->is_object()) fail(here, "set must map class names to fields");
            for (auto it = k.set->begin(); it != k.set->end(); ++it) {
                SceneComponent* comp = n->getComponentByClass(it.key());
                if (!comp) fail(here, "set: the node has no " + it.key());
                pending.push_back({comp, &it.value(), true});
            }
        }
        if (k.children) {
            if (!k.children->is_array()) fail(here, "children must be a list");
            if (children) {
                *children = k.children;
                return n;
            }
            for (auto& c : *k.children) n->addChild(node(c, here));
        }
        if (children) *children = nullptr;
        return n;
    }

    void fields(SceneNode* root) { fields(root, 0, pending.size()); }
    // The fields of pending[from, to): those of a large tree a slice at a time.
    void fields(SceneNode* root, size_t from, size_t to) {
        RefContext ctx;
        ctx.pathToNode = [&](const std::string& path) -> SceneNode* {
            if (!path.empty() && path[0] == '@')
                return resolveTemplatePath(engine, std::string_view(path).substr(1));
            return descendAny(root, splitPath(path), 0);
        };
        for (size_t i = from; i < to; ++i) {
            const Pending& p = pending[i];
            const ClassInfo& info = p.comp->classInfo();
            // Named only on failure: the path is built from the root for each component.
            auto where = [&] { return p.comp->node()->path() + " " + info.name; };
            if (!p.data->is_object()) fail(where(), "fields must be an object");
            for (auto it = p.data->begin(); it != p.data->end(); ++it) {
                if (it.key() == "class" || it.key() == "enabled" || it.key() == "comment") continue;
                const FieldInfo* f = info.findField(it.key());
                if (!f || f->isStatic) fail(where(), "unknown field \"" + it.key() + "\"");
                if (!f->load(*p.comp, it.value(), ctx)) fail(where(), "bad value for \"" + it.key() + "\"");
            }
        }
    }
};

void expandIncludes(Engine& engine, Json& j, int depth) {
    if (depth > 8) throw std::runtime_error("includes nested too deeply");
    if (j.is_object()) {
        if (j.size() == 1 && j.contains("$include") && j["$include"].is_string()) {
            j = engine.templates().included(j["$include"].get<std::string>(), depth);
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) expandIncludes(engine, it.value(), depth);
    } else if (j.is_array()) {
        for (auto& e : j) expandIncludes(engine, e, depth);
    }
}

}  // namespace

namespace {

// The files a scene-data value includes directly, in the order expandIncludes meets them.
void collectIncludes(const Json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        if (j.size() == 1 && j.contains("$include") && j["$include"].is_string()) {
            out.push_back(j["$include"].get<std::string>());
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) collectIncludes(it.value(), out);
    } else if (j.is_array()) {
        for (auto& e : j) collectIncludes(e, out);
    }
}

}  // namespace

Json parseSceneData(Engine& engine, std::string_view text, const std::string& resource) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) throw std::runtime_error(resource + ": not valid JSON");
    // The main scene is a handful of large included files: they are parsed side by side
    // first, then put in place in order from the parsed ones. A file that fails here is
    // not kept, so the expansion below meets and reports the same failure.
    std::vector<std::string> includes, unread;
    collectIncludes(j, includes);
    for (const std::string& path : includes)
        if (!engine.templates().hasIncluded(path)) unread.push_back(path);
    parallelSlices(unread.size(), 2, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            try {
                engine.templates().included(unread[i], 0);
            } catch (const std::bad_alloc&) {
                throw;  // short of memory is not a missing template
            } catch (const std::exception&) {
            }
        }
    });
    expandIncludes(engine, j, 0);
    return j;
}

std::unique_ptr<SceneNode> buildTree(Engine& engine, const Json& data, const std::string& resource) {
    Build b{engine, resource, {}};
    auto root = b.node(data, "");
    root->setEngineRecursive(&engine);
    b.fields(root.get());
    return root;
}

namespace {

// Copies a subtree in two passes: first every node and component (recording which copy
// stands for which original), then the scene-data fields, so references inside the
// subtree can point at the copies.
struct TreeCopy {
    Engine* bindTo = nullptr;
    std::vector<std::pair<const Object*, Object*>> remap;
    std::vector<std::pair<SceneComponent*, const SceneComponent*>> pairs;

    static void count(const SceneNode& n, size_t& nodes, size_t& components) {
        ++nodes;
        components += n.components().size();
        for (auto& k : n.children()) count(*k, nodes, components);
    }

    std::unique_ptr<SceneNode> clone(const SceneNode& src) {
        auto n = std::make_unique<SceneNode>(src.name());
        n->setEngineRecursive(bindTo);  // no children yet: this node alone
        n->reserve(src.childCount(), src.components().size());
        n->setTag(src.tag());
        n->setActive(src.activeSelf());
        n->setLocalPosition(src.localPosition());
        n->setLocalScale(src.localScale());
        remap.emplace_back(&src, n.get());
        for (auto& c : src.components()) {
            const ClassInfo& info = c->classInfo();
            if (!info.create) throw std::runtime_error(info.name + " cannot be copied");
            auto copy = info.create();
            copy->setEnabled(c->enabled());
            SceneComponent* raw = n->addComponent(std::move(copy));
            remap.emplace_back(c.get(), raw);
            pairs.emplace_back(raw, c.get());
        }
        for (auto& k : src.children()) n->addChild(clone(*k));
        return n;
    }
};

}  // namespace

std::unique_ptr<SceneNode> copyTree(const SceneNode& original, Engine* bindTo) {
    size_t nodes = 0, components = 0;
    TreeCopy::count(original, nodes, components);
    TreeCopy t;
    t.bindTo = bindTo;
    t.remap.reserve(nodes + components);
    t.pairs.reserve(components);
    auto root = t.clone(original);
    std::sort(t.remap.begin(), t.remap.end());
    RefContext ctx;
    ctx.remap = &t.remap;
    for (auto& [dst, src] : t.pairs)
        for (auto& f : src->classInfo().fields)
            if (f.sceneData) f.copy(*dst, *src, ctx);
    return root;
}

// ---- TemplateStore ----

SceneNode* TemplateStore::load(std::string_view resource) {
    if (auto it = loaded_.find(resource); it != loaded_.end()) return it->second.get();
    if (missing_.count(resource)) return nullptr;
    std::optional<Parsed> ready;
    if (auto it = parsed_.find(resource); it != parsed_.end()) {
        ready = std::move(it->second);
        parsed_.erase(it);
    }
    std::optional<std::string> text;
    if (!ready) {
        text = engine_.assets().readText(resource, ".json");
        if (!text) {
            missing_[std::string(resource)] = true;
            return nullptr;
        }
    }
    // Mark first so a template that names itself cannot recurse forever.
    missing_[std::string(resource)] = true;
    try {
        if (ready && !ready->error.empty()) throw std::runtime_error(ready->error);
        Json data = ready ? std::move(ready->data) : parseSceneData(engine_, *text, std::string(resource));
        auto root = buildTree(engine_, data, std::string(resource));
        SceneNode* raw = root.get();
        missing_.erase(std::string(resource));
        loaded_[std::string(resource)] = std::move(root);
        return raw;
    } catch (const std::bad_alloc&) {
        throw;  // short of memory: not a template to do without
    } catch (const std::exception& e) {
        engine_.log().error(std::string("template ") + std::string(resource) + ": " + e.what());
        return nullptr;
    }
}

bool TemplateStore::hasIncluded(const std::string& path) {
    std::lock_guard<std::mutex> hold(includedLock_);
    return included_.count(path) > 0;
}

const Json& TemplateStore::included(const std::string& path, int depth) {
    {
        std::lock_guard<std::mutex> hold(includedLock_);
        if (auto it = included_.find(path); it != included_.end()) return it->second;
    }
    auto dot = path.rfind('.');
    std::string res = dot == std::string::npos ? path : path.substr(0, dot);
    std::string ext = dot == std::string::npos ? ".json" : path.substr(dot);
    auto text = engine_.assets().readText(res, ext);
    if (!text) throw std::runtime_error("included file not found: " + path);
    Json inc = Json::parse(*text, nullptr, false);
    if (inc.is_discarded()) throw std::runtime_error("included file is not JSON: " + path);
    expandIncludes(engine_, inc, depth + 1);
    // Entries are never changed or removed, so a reference handed out stays valid.
    std::lock_guard<std::mutex> hold(includedLock_);
    return included_.emplace(path, std::move(inc)).first->second;
}

namespace {

// Every name scene data may load a template by: "use" values, and each leading part of
// an "@Prefabs/..." reference (the template is the longest part that is a file).
void collectTemplateNames(const Json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "use" && it.value().is_string())
                out.push_back(it.value().get<std::string>());
            else
                collectTemplateNames(it.value(), out);
        }
    } else if (j.is_array()) {
        for (auto& e : j) collectTemplateNames(e, out);
    } else if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() < 2 || s[0] != '@') return;
        for (size_t slash = s.find('/'); slash != std::string::npos; slash = s.find('/', slash + 1))
            out.push_back(s.substr(1, slash - 1));
        out.push_back(s.substr(1));
    }
}

}  // namespace

void TemplateStore::preloadReferencedBy(const Json& data) {
    std::vector<std::string> names;
    collectTemplateNames(data, names);
    preload(names);
}

void TemplateStore::preload(const std::vector<std::string>& resources, std::vector<std::string>* named) {
    std::vector<std::string> wanted;
    for (const std::string& r : resources)
        if (!loaded_.count(r) && !missing_.count(r) && !parsed_.count(r) &&
            std::find(wanted.begin(), wanted.end(), r) == wanted.end())
            wanted.push_back(r);
    std::vector<std::optional<Parsed>> out(wanted.size());
    parallelSlices(wanted.size(), 4, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            auto text = engine_.assets().readText(wanted[i], ".json");
            if (!text) continue;  // load() finds it missing, as always
            out[i].emplace();
            try {
                out[i]->data = parseSceneData(engine_, *text, wanted[i]);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                out[i]->error = e.what();
            }
        }
    });
    std::vector<std::string> more;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (!out[i]) continue;
        collectTemplateNames(out[i]->data, named ? *named : more);
        parsed_.emplace(wanted[i], std::move(*out[i]));
    }
    if (!more.empty()) preload(more);
}

// ---- SceneLoad ----

struct SceneLoad::Building {
    Build build;
    // The nodes near the root being built, each with the children it still waits for; a
    // node joins its parent once all of them are in, as in the build at once.
    struct Open {
        std::unique_ptr<SceneNode> node;
        const Json* children;
        size_t next;
        std::string here;
    };
    std::vector<Open> open;
    size_t fieldsDone = 0;
};

SceneLoad::~SceneLoad() = default;

SceneLoad::SceneLoad(Engine& engine, std::string resource, Pace pace)
    : engine_(engine), resource_(std::move(resource)), pace_(pace) {
    engine_.wake();  // a new scene: everything looks at it afresh
}

bool SceneLoad::fail(const std::string& why) {
    building_.reset();
    tree_.reset();
    engine_.log().error(why);
    stage_ = Stage::Done;
    return false;
}

bool SceneLoad::step() {
    TemplateStore& templates = engine_.templates();
    try {
        switch (stage_) {
            case Stage::Read: {
                auto text = engine_.assets().readText(resource_, ".json");
                if (!text) return fail("scene not found: " + resource_);
                data_ = Json::parse(text->begin(), text->end(), nullptr, false);
                if (data_.is_discarded()) throw std::runtime_error(resource_ + ": not valid JSON");
                std::vector<std::string> includes;
                collectIncludes(data_, includes);
                for (std::string& path : includes)
                    if (!templates.hasIncluded(path)) queue_.push_back(std::move(path));
                stage_ = Stage::Includes;
                return true;
            }
            case Stage::Includes: {
                // Parsed ahead of the expansion, which meets and reports a file that fails here.
                const size_t to = pace_ == Pace::AtOnce ? queue_.size() : std::min(queue_.size(), next_ + 1);
                parallelSlices(to - next_, 2, [&](size_t from, size_t until) {
                    for (size_t i = from; i < until; ++i) {
                        try {
                            templates.included(queue_[next_ + i], 0);
                        } catch (const std::bad_alloc&) {
                            throw;  // short of memory is not a missing file
                        } catch (const std::exception&) {
                        }
                    }
                });
                next_ = to;
                if (next_ == queue_.size()) stage_ = Stage::Expand;
                return true;
            }
            case Stage::Expand:
                expandIncludes(engine_, data_, 0);
                queue_.clear();
                next_ = 0;
                collectTemplateNames(data_, queue_);
                stage_ = Stage::Templates;
                return true;
            case Stage::Templates: {
                // At once: every template named so far side by side, then those they name.
                const size_t to = pace_ == Pace::AtOnce ? queue_.size() : std::min(queue_.size(), next_ + 1);
                std::vector<std::string> batch(queue_.begin() + static_cast<std::ptrdiff_t>(next_),
                                               queue_.begin() + static_cast<std::ptrdiff_t>(to));
                next_ = to;
                templates.preload(batch, &queue_);
                if (next_ == queue_.size()) stage_ = Stage::Build;
                return true;
            }
            case Stage::Build:
                if (pace_ == Pace::AtOnce) {
                    tree_ = buildTree(engine_, data_, resource_);
                    data_ = Json();
                    stage_ = Stage::Put;
                    return true;
                }
                // The nodes near the root one a step, each subtree below them in a step of
                // its own, then the fields a slice at a time: the same nodes and fields in
                // the same order as buildTree.
                building_ = std::make_unique<Building>(Building{{engine_, resource_, {}}, {}});
                building_->open.push_back({nullptr, nullptr, 0, ""});
                building_->open.back().node =
                    building_->build.node(data_, "", &building_->open.back().children);
                building_->open.back().here = building_->open.back().node->name();
                stage_ = Stage::Children;
                return true;
            case Stage::Children: {
                Building& b = *building_;
                for (;;) {
                    Building::Open& o = b.open.back();
                    if (o.children && o.next < o.children->size()) {
                        const Json& child = (*o.children)[o.next++];
                        if (b.open.size() < kOpenDepth) {
                            Building::Open deeper{nullptr, nullptr, 0, ""};
                            deeper.node = b.build.node(child, o.here, &deeper.children);
                            deeper.here = o.here + "/" + deeper.node->name();
                            b.open.push_back(std::move(deeper));
                        } else {
                            o.node->addChild(b.build.node(child, o.here));
                        }
                        return true;
                    }
                    std::unique_ptr<SceneNode> done = std::move(o.node);
                    b.open.pop_back();
                    if (b.open.empty()) {
                        tree_ = std::move(done);
                        break;
                    }
                    b.open.back().node->addChild(std::move(done));
                }
                tree_->setEngineRecursive(&engine_);
                stage_ = Stage::Fields;
                return true;
            }
            case Stage::Fields: {
                Building& b = *building_;
                const size_t to = std::min(b.build.pending.size(), b.fieldsDone + kFieldsPerStep);
                b.build.fields(tree_.get(), b.fieldsDone, to);
                b.fieldsDone = to;
                if (to == b.build.pending.size()) {
                    building_.reset();
                    data_ = Json();
                    stage_ = Stage::Put;
                }
                return true;
            }
            case Stage::Put:
                engine_.putScene(resource_, std::move(tree_));
                loaded_ = true;
                stage_ = Stage::Done;
                return false;
            case Stage::Done:
                return false;
        }
    } catch (const std::bad_alloc&) {
        throw;  // short of memory, not a broken scene: the caller says so
    } catch (const std::exception& e) {
        return fail("scene " + resource_ + ": " + e.what());
    }
    return false;
}

bool TemplateStore::owns(const SceneNode* node) const {
    if (!node) return false;
    const SceneNode* r = node;
    while (r->parent()) r = r->parent();
    for (auto& [name, root] : loaded_)
        if (root.get() == r) return true;
    return false;
}

std::string TemplateStore::pathOf(const SceneNode* node) const {
    if (!node) return "";
    const SceneNode* r = node;
    std::vector<std::string> names;
    while (r->parent()) {
        names.push_back(r->name());
        r = r->parent();
    }
    for (auto& [name, root] : loaded_) {
        if (root.get() != r) continue;
        std::string out = "@" + name;
        for (auto it = names.rbegin(); it != names.rend(); ++it) out += "/" + *it;
        return out;
    }
    return "";
}

}  // namespace luma
