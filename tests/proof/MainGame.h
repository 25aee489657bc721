#pragma once
// The game's own main scene in a fresh run, over the shipped assets (read only) and a
// store file of its own, with test doubles for the platform services. restart() is the
// next run of the game on the same store.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/TemplateStore.h"
#include "support/Doubles.h"
#include "support/SceneLookup.h"

namespace proof {

struct MainGame {
    // `stored`: keys and texts in the store before the first run (a saved game);
    // `configure` changes each run's engine settings (other services) before it starts.
    explicit MainGame(std::vector<std::pair<std::string, std::string>> stored = {},
                      std::string language = "en", std::function<void(luma::EngineConfig&)> configure = {})
        : lang(std::move(language)), configure_(std::move(configure)) {
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("lumavila-main-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (!stored.empty()) {
            luma::PreferenceStore store((dir / "lumavila.db").string());
            for (const auto& [key, text] : stored) store.setString(key, text);
        }
        start();
    }
    ~MainGame() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void restart() { start(); }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine->runFrame(dt);
    }
    // A node by path from the scene's root ("Characters/CharacterWindow/NameChoice"),
    // whether active or not.
    luma::SceneNode* at(std::string_view path) const { return luma::test::nodeAt(*engine, path); }
    template <class T>
    T* component(std::string_view path) const {
        luma::SceneNode* n = at(path);
        return n ? n->getComponent<T>() : nullptr;
    }
    bool loggedErrors() const {
        for (const auto& l : log->lines)
            if (l.error) return true;
        return false;
    }

    std::string lang;
    std::filesystem::path dir;
    std::shared_ptr<luma::MemoryLog> log;
    std::shared_ptr<luma::FixedClock> clock;
    std::shared_ptr<luma::FakeSystem> system;
    std::unique_ptr<luma::Engine> engine;

private:
    std::function<void(luma::EngineConfig&)> configure_;
    void start() {
        engine.reset();
        log = std::make_shared<luma::MemoryLog>();
        clock = std::make_shared<luma::FixedClock>();
        system = std::make_shared<luma::FakeSystem>();
        system->lang = lang;
        luma::EngineConfig cfg;
        cfg.assetsDir = LUMA_SOURCE_ASSETS;
        cfg.storeFile = (dir / "lumavila.db").string();
        cfg.services.log = log;
        cfg.services.clock = clock;
        cfg.services.system = system;
        cfg.services.screen = std::make_shared<luma::RecordingCapture>();
        cfg.services.audio = std::make_shared<luma::SilentAudio>();
        if (configure_) configure_(cfg);
        engine = std::make_unique<luma::Engine>(std::move(cfg));
        if (!engine->loadScene("Scenes/Main")) throw std::runtime_error("the main scene does not load");
        engine->runFrame(1.0 / 60);
    }
};

}  // namespace proof
