// Scene data from a file: parsing, includes, building the tree with every registered class,
// copying it and dumping it must never crash, whatever the text.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/HeadlessRunner.h"
#include "platform/TemplateStore.h"
#include "support/Doubles.h"

namespace fs = std::filesystem;
using namespace luma;

namespace {

Engine& engine() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("lumavila-fuzz-scene-" + std::to_string(getpid()));
        fs::create_directories(d / "Prefabs");
        // A template and an include the fuzzed text may point at.
        std::ofstream(d / "Prefabs" / "Thing.json")
            << R"({"name": "Thing", "components": [{"class": "TextLabel", "text": "x"}], "children": [{"name": "Face"}]})";
        std::ofstream(d / "Prefabs" / "rows.json") << R"([{"name": "Row"}])";
        return d;
    }();
    static std::unique_ptr<Engine> e = [] {
        EngineConfig cfg;
        cfg.assetsDir = dir;
        cfg.services.log = std::make_shared<MemoryLog>();
        return std::make_unique<Engine>(std::move(cfg));
    }();
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& e = engine();
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        Json j = parseSceneData(e, text, "Scenes/Fuzz");
        std::unique_ptr<SceneNode> tree = buildTree(e, j, "Scenes/Fuzz");
        std::unique_ptr<SceneNode> copy = copyTree(*tree);
        copy->setEngineRecursive(&e);
        (void)dumpNode(e, *copy).dump();
    } catch (const std::exception&) {
        // Refusing bad scene data with a message is the expected outcome.
    }
    return 0;
}
