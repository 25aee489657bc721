#pragma once
// Templates by resource path ("Prefabs/House/house1"), loaded once from assets/ and kept
// for the engine's life. A template is never in the scene: it is only copied.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"
#include "platform/SceneNode.h"

namespace luma {

class Engine;

class TemplateStore {
public:
    explicit TemplateStore(Engine& engine) : engine_(engine) {}
    // The template's root node, or none (a missing or unsafe name, a broken file: logged).
    SceneNode* load(std::string_view resource);
    // Reads and parses the named templates not loaded yet, side by side, so that the
    // loads that follow only have to build them. Changes nothing that load would not.
    // The templates those name in turn are preloaded too, or, with `named` given, added to
    // it to be preloaded later.
    void preload(const std::vector<std::string>& resources, std::vector<std::string>* named = nullptr);
    // preload for every template scene data names ("use" and "@" references), and for
    // the templates those name in turn.
    void preloadReferencedBy(const Json& data);
    template <class T>
    T* loadComponent(std::string_view resource) {
        SceneNode* n = load(resource);
        return n ? n->getComponent<T>() : nullptr;
    }
    // "@Prefabs/House/house1/child" for a node inside a template; empty for others.
    std::string pathOf(const SceneNode* node) const;
    bool owns(const SceneNode* node) const;
    // An included scene-data file ("Prefabs/UI/ItemMenu.json"), parsed and expanded once:
    // every item template includes the same menus. Throws on a missing or broken file.
    const Json& included(const std::string& path, int depth);
    bool hasIncluded(const std::string& path);  // parsed already

private:
    Engine& engine_;
    std::map<std::string, Json, std::less<>> included_;
    std::mutex includedLock_;  // preload parses on several threads
    // Parsed by preload and not built yet: the scene data, or why it could not be read.
    struct Parsed {
        Json data;
        std::string error;
    };
    std::map<std::string, Parsed, std::less<>> parsed_;
    std::map<std::string, std::unique_ptr<SceneNode>, std::less<>> loaded_;
    std::map<std::string, bool, std::less<>> missing_;
};

// A scene file's load (Engine::loadScene) in its steps: the file, its included files, the
// templates it names (and those they name), the tree built, the tree in the scene. At once,
// the files are parsed side by side; in steps, one file a step, so that a caller that must
// stay responsive between steps (a page) does a few at a time. Either way the same files
// are parsed, the same tree is built and the same errors are logged; the scene changes
// only at the last step.
class SceneLoad {
public:
    enum class Pace { AtOnce, InSteps };
    SceneLoad(Engine& engine, std::string resource, Pace pace);
    ~SceneLoad();
    // Does the next step; false once the load is over, loaded() says how it ended.
    bool step();
    bool loaded() const { return loaded_; }

private:
    enum class Stage { Read, Includes, Expand, Templates, Build, Children, Fields, Put, Done };
    static constexpr size_t kFieldsPerStep = 64;  // components whose fields a step loads
    static constexpr size_t kOpenDepth = 3;       // nodes this near the root are built alone
    struct Building;
    bool fail(const std::string& why);
    Engine& engine_;
    std::string resource_;
    Pace pace_;
    Stage stage_ = Stage::Read;
    bool loaded_ = false;
    Json data_;
    std::vector<std::string> queue_;  // the included files, then the templates, to parse
    size_t next_ = 0;
    std::unique_ptr<SceneNode> tree_;
    std::unique_ptr<Building> building_;
};

// Builds a node tree from scene-data JSON (docs/scene-format.md). `resource` names the
// file for messages. Throws std::runtime_error with a readable message on bad data.
std::unique_ptr<SceneNode> buildTree(Engine& engine, const Json& data, const std::string& resource);
// Parses a scene-data file's text, expanding {"$include": "path"} values.
Json parseSceneData(Engine& engine, std::string_view text, const std::string& resource);
// A deep copy of a subtree, not attached anywhere; references inside it point into the
// copy. Its nodes are bound to bindTo (none: no engine yet), which is only stored, never
// used. It only reads the original, so copies may be made on any thread.
std::unique_ptr<SceneNode> copyTree(const SceneNode& original, Engine* bindTo = nullptr);

}  // namespace luma
