#pragma once
// A node by its path from a scene root ("UserInterface/HouseView" under "Main", the main
// scene's root), whether active or not: Engine::find sees active nodes only.

#include <string_view>

#include "platform/Engine.h"

namespace luma::test {

inline SceneNode* nodeAt(const Engine& engine, std::string_view path, std::string_view root = "Main") {
    SceneNode* n = nullptr;
    for (const auto& r : engine.roots())
        if (r->name() == root) n = r.get();
    while (n && !path.empty()) {
        auto slash = path.find('/');
        n = n->findChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return n;
}

}  // namespace luma::test
