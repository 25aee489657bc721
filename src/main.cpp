// lumavila: the game. With no options it opens the window; --headless runs a script.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/Engine.h"
#include "platform/HeadlessRunner.h"
#ifdef LUMA_HAVE_WINDOW
#include "platform/sdl/Window.h"
#include "platform/sdl/WindowServices.h"
#endif

namespace {

void usage(std::ostream& out) {
    out << "usage: lumavila [--data-dir DIR] [--lang en|pt-BR] [--fullscreen] [--script FILE|-]\n"
           "       lumavila --headless [--data-dir DIR] [--lang en|pt-BR] [--dt SECONDS] [--script FILE|-]\n"
           "options: --assets DIR (the game's data files), --scene NAME (default Scenes/Main),\n"
           "         --self-checks (slow consistency checks, for tests),\n"
           "         --report-first-frame (print when the window showed its first frame, for benchmarks)\n";
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false, fullscreen = false, scriptGiven = false, selfChecks = false,
         reportFirstFrame = false;
    std::string dataDir, lang, script = "-", scene = "Scenes/Main", assets;
    double dt = 1.0 / 60;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "lumavila: " << name << " needs a value\n";
                usage(std::cerr);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--headless")
            headless = true;
        else if (a == "--fullscreen")
            fullscreen = true;
        else if (a == "--self-checks")
            selfChecks = true;
        else if (a == "--report-first-frame")
            reportFirstFrame = true;
        else if (a == "--data-dir")
            dataDir = value("--data-dir");
        else if (a == "--lang")
            lang = value("--lang");
        else if (a == "--script") {
            script = value("--script");
            scriptGiven = true;
        } else if (a == "--scene")
            scene = value("--scene");
        else if (a == "--assets")
            assets = value("--assets");
        else if (a == "--dt") {
            try {
                dt = std::stod(value("--dt"));
            } catch (const std::exception&) {
                dt = -1;
            }
            if (!(dt > 0 && dt <= 1)) {
                std::cerr << "lumavila: --dt takes seconds between 0 and 1\n";
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else {
            std::cerr << "lumavila: unknown option " << a << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (!lang.empty() && lang != "en" && lang != "pt-BR") {
        std::cerr << "lumavila: --lang takes en or pt-BR\n";
        return 2;
    }
    if (dataDir.empty()) dataDir = luma::defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        std::cerr << "lumavila: cannot create the data folder " << dataDir << ": " << ec.message() << "\n";
        return 1;
    }

    luma::Engine* enginePtr = nullptr;
    luma::EngineConfig config;
    config.assetsDir = assets.empty() ? luma::findAssetsDir(argv[0]) : std::filesystem::path(assets);
    config.storeFile = (std::filesystem::path(dataDir) / "lumavila.db").string();
    config.selfChecks = selfChecks;
    config.services.log = luma::makeStderrLog();
    config.services.clock = luma::makeSystemClock();
    config.services.system = luma::makeDesktopSystem(dataDir, lang, [&enginePtr] {
        if (enginePtr) enginePtr->requestQuit();
    });
    std::unique_ptr<luma::Engine> engine;
    try {
        engine = std::make_unique<luma::Engine>(std::move(config));
    } catch (const std::exception& e) {
        std::cerr << "lumavila: " << e.what() << "\n";
        return 1;
    }
    enginePtr = engine.get();
    if (!engine->loadScene(scene)) {
        std::cerr << "lumavila: cannot load the scene " << scene << " from " << engine->assets().root()
                  << "\n";
        return 1;
    }

    if (headless) {
#ifdef LUMA_HAVE_WINDOW
        // Screenshots are drawn on the CPU as the window would show them, no display needed.
        auto shots =
            std::make_shared<luma::OffscreenCapture>(*engine, std::filesystem::path(dataDir) / "screenshots");
        engine->services().screen = shots;
        luma::HeadlessRunner runner(*engine, dt, [&](double step) {
            engine->tick(step);
            shots->flush();
            engine->endFrame();
        });
#else
        luma::HeadlessRunner runner(*engine, dt);
#endif
        int rc = 2;
        std::ifstream in;
        if (script == "-") {
            rc = runner.run(std::cin, std::cout, std::cerr);
        } else if (in.open(script); in) {
            rc = runner.run(in, std::cout, std::cerr);
        } else {
            std::cerr << "lumavila: cannot read the script " << script << "\n";
            return 2;
        }
#ifdef LUMA_HAVE_WINDOW
        shots->flush();  // a screenshot asked for on the last line
#endif
        return rc;
    }
#ifdef LUMA_HAVE_WINDOW
    luma::WindowOptions options;
    options.fullscreen = fullscreen;
    options.dataDir = dataDir;
    options.language = lang;
    options.reportFirstFrame = reportFirstFrame;
    if (scriptGiven) {
        // A script in the window: the same commands, every frame drawn (screenshots).
        luma::Window window(*engine);
        if (!window.open(options)) {
            std::cerr << "lumavila: " << window.error() << "; run with --headless to play without a window\n";
            return 1;
        }
        luma::HeadlessRunner runner(*engine, dt, [&](double step) { window.frame(step); });
        std::ifstream in(script);
        int rc = script == "-" ? runner.run(std::cin, std::cout, std::cerr)
                 : in          ? runner.run(in, std::cout, std::cerr)
                               : 2;
        if (rc == 2 && script != "-" && !in)
            std::cerr << "lumavila: cannot read the script " << script << "\n";
        window.frame(dt);  // a screenshot asked for on the last line is written after this frame
        window.close();
        return rc;
    }
    return luma::runWindow(*engine, options);
#else
    (void)fullscreen;
    (void)reportFirstFrame;
    (void)scriptGiven;
    std::cerr << "lumavila: this build has no window; run with --headless\n";
    return 1;
#endif
}
