/*
 * Runs an engine on a throwaway folder of assets, with its platform services replaced by doubles a
 * test can inspect. Construction and restart share one builder, which replaces the engine and
 * doubles but keeps the files, store path and save keeper. Scenes go to disk first and are then
 * loaded through the engine.
 */
#include "support/TestWorld.h"

#include <fstream>
#include <random>

namespace luma::test {

namespace fs = std::filesystem;

TestWorld::TestWorld(bool gameAssets, std::string store) : storeFile(std::move(store)) {
    std::random_device rd;
    tmp_ = fs::temp_directory_path() / ("lumavila-test-" + std::to_string(rd()) + std::to_string(rd()));
    dir = tmp_ / "assets";
    fs::create_directories(dir);
    if (gameAssets)
        fs::copy(LUMA_SOURCE_ASSETS, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(dir / "Scenes");
    makeEngine();
}

TestWorld::~TestWorld() {
    // The engine goes first, while its folder still exists; the error code keeps a failed removal
    // from throwing out of the destructor.
    engine.reset();
    std::error_code ec;
    fs::remove_all(tmp_, ec);
}

// Pointers a test took from the old engine, log or clock don't carry over. Changes to storeInUse
// or saves count only from the next call.
void TestWorld::makeEngine() {
    engine.reset();
    log = std::make_shared<MemoryLog>();
    clock = std::make_shared<FixedClock>();
    system = std::make_shared<FakeSystem>();
    capture = std::make_shared<RecordingCapture>();
    EngineConfig cfg;
    cfg.assetsDir = dir;
    cfg.storeFile = storeFile;
    cfg.storeInUse = storeInUse;
    cfg.services.log = log;
    cfg.services.clock = clock;
    cfg.services.system = system;
    cfg.services.screen = capture;
    cfg.services.saves = saves;
    engine = std::make_unique<Engine>(std::move(cfg));
}

void TestWorld::restart() {
    if (storeFile.empty()) storeFile = (tmp_ / "store.db").string();
    makeEngine();
}

void TestWorld::writeFile(const std::string& relativePath, const std::string& content) {
    fs::path p = dir / relativePath;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

void TestWorld::writeAsset(const std::string& resource, const std::string& jsonText) {
    writeFile(resource + ".json", jsonText);
}

SceneNode* TestWorld::loadScene(const std::string& jsonText) {
    writeAsset("Scenes/Test", jsonText);
    if (!engine->loadScene("Scenes/Test")) return nullptr;
    auto& roots = engine->roots();
    // Roots kept across loads can share the list with the new scene's, so they are passed over.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (!(*it)->keepAcrossLoads()) return it->get();
    return roots.empty() ? nullptr : roots.front().get();
}

void TestWorld::frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine->runFrame(dt);
}

void TestWorld::seconds(double s, double dt) {
    // Sixty steps of 1/60 may add up to just under 1; the margin prevents a 61st frame.
    double until = engine->time() + s - 1e-9;
    while (engine->time() < until) engine->runFrame(dt);
}

}  // namespace luma::test
