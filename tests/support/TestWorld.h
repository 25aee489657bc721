#pragma once
// A small world for tests: an engine over a fresh temporary assets folder (or a copy of
// the game's own assets), an in-memory preference store and test doubles for every
// platform service.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/TemplateStore.h"
#include "support/Doubles.h"

namespace luma::test {

struct TestWorld {
    // gameAssets: start from the game's assets/ folder instead of an empty one.
    explicit TestWorld(bool gameAssets = false, std::string storeFile = "");
    ~TestWorld();

    // Writes assets/<resource>.json (resource like "Prefabs/Items/Bed Variant").
    void writeAsset(const std::string& resource, const std::string& jsonText);
    // Writes any file under the assets folder (a sprite, an included table).
    void writeFile(const std::string& relativePath, const std::string& content);
    // Writes the text as Scenes/Test and loads it; returns the first root.
    SceneNode* loadScene(const std::string& jsonText);
    // Builds a new engine on the same assets and store file: the next run of the game.
    void restart();

    void frames(int n, double dt = 1.0 / 60);
    void seconds(double s, double dt = 1.0 / 60);
    SceneNode* find(const std::string& name) const { return engine->find(name); }

    std::filesystem::path dir;  // the assets folder
    std::string storeFile;
    std::string storeInUse;  // EngineConfig::storeInUse of the next engine
    std::shared_ptr<MemoryLog> log;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<FakeSystem> system;
    std::shared_ptr<RecordingCapture> capture;
    std::shared_ptr<SaveKeeper> saves;  // kept for the next restart(); none by default
    std::unique_ptr<Engine> engine;

private:
    std::filesystem::path tmp_;
    void makeEngine();
};

}  // namespace luma::test
