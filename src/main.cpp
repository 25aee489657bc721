// lumavila: the game. With no options it opens the window; --headless runs a script.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "game/SaveRecords.h"
#include "platform/Engine.h"
#include "platform/FolderLock.h"
#include "platform/HeadlessRunner.h"
#include "platform/QuitSignals.h"
#include "platform/SaveCommands.h"
#include "platform/Version.h"
#ifdef LUMA_HAVE_WINDOW
#include "platform/sdl/Window.h"
#include "platform/sdl/WindowServices.h"
#endif

namespace {

constexpr double kMinDt = 0.0001;

void usage(std::ostream& out) {
    out << "Lumavila " << luma::gameVersion()
        << ", a life-simulation game\n"
           "usage: lumavila [OPTION]...            play in a window\n"
           "       lumavila --headless [OPTION]... play without a window, commands from --script\n"
           "options:\n"
           "  --data-dir DIR      where the save and screenshots are kept (default ~/.local/share/lumavila)\n"
           "  --lang en|pt-BR     the game's language (default: the desktop's)\n"
           "  --fullscreen        open the window fullscreen (F11 toggles it)\n"
           "  --script FILE|-     run headless-runner commands from FILE or standard input\n"
           "  --headless          run without a window\n"
           "  --no-save           play without a store (when it cannot be opened)\n"
           "  --dt SECONDS        the headless frame time, from 0.0001 to 1 (default 1/60)\n"
           "  --assets DIR        the game's data files (default: found beside the binary)\n"
           "  --scene NAME        the first scene (default Scenes/Main)\n"
           "  --report-first-frame  print when the window showed its first frame, and each second\n"
           "                      the bytes its pictures hold (for benchmarks)\n"
           "  --export-save FILE  write the current save into one file and exit\n"
           "  --import-save FILE  check a file written by --export-save and make it the current save\n"
           "  --version           print the version and exit\n"
           "  -h, --help          print this help and exit\n";
}

int run(int argc, char** argv);

// Short of memory (an allocation refused anywhere, on any thread, even while a destructor
// unwinds) the game says so in one line and ends with code 1, rather than aborting without
// a word or blaming the scene. A reserve set aside at start is given back at the first
// refusal, so that the work under way (a save, most of all) can finish; at start that
// already ends the game, and in play the next refusal does.
std::atomic<char*> reserve{nullptr};
std::atomic<bool> reserveUsed{false};
constexpr size_t kReserveBytes = 4u << 20;

[[noreturn]] void notEnoughMemory() {
    // Several threads may be refused at once: one of them says it and ends the game.
    static std::atomic<bool> saying{false};
    if (saying.exchange(true))
        for (;;) ::pause();
    static const char kLine[] = "lumavila: not enough memory to run the game\n";
    // Written without allocating: there may be nothing left to allocate.
    const ssize_t written = ::write(2, kLine, sizeof kLine - 1);
    (void)written;  // nothing more can be done if even this fails
    ::_exit(1);
}

void allocationRefused() {
    if (char* spare = reserve.exchange(nullptr)) {
        delete[] spare;
        reserveUsed = true;
        return;  // the allocation is tried again
    }
    notEnoughMemory();
}

}  // namespace

int main(int argc, char** argv) {
    reserve = new (std::nothrow) char[kReserveBytes];
    if (!reserve) notEnoughMemory();
    std::set_new_handler(allocationRefused);
    try {
        return run(argc, argv);
    } catch (const std::system_error& e) {
        // A thread that could not start for want of memory.
        if (e.code() != std::errc::resource_unavailable_try_again && e.code() != std::errc::not_enough_memory)
            throw;
    }
    notEnoughMemory();
}

namespace {

int run(int argc, char** argv) {
    bool headless = false, fullscreen = false, scriptGiven = false, langGiven = false, noSave = false,
         reportFirstFrame = false;
    std::string dataDir, lang, script = "-", scene = "Scenes/Main", assets, exportFile, importFile;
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
        else if (a == "--no-save")
            noSave = true;
        else if (a == "--report-first-frame")
            reportFirstFrame = true;
        else if (a == "--data-dir")
            dataDir = value("--data-dir");
        else if (a == "--export-save")
            exportFile = value("--export-save");
        else if (a == "--import-save")
            importFile = value("--import-save");
        else if (a == "--lang") {
            lang = value("--lang");
            langGiven = true;
        } else if (a == "--script") {
            script = value("--script");
            scriptGiven = true;
        } else if (a == "--scene")
            scene = value("--scene");
        else if (a == "--assets")
            assets = value("--assets");
        else if (a == "--dt") {
            const std::string text = value("--dt");
            try {
                size_t used = 0;
                dt = std::stod(text, &used);
                if (used != text.size()) dt = -1;
            } catch (const std::exception&) {
                dt = -1;
            }
            // Below a tenth of a millisecond a script's `wait` would run for hours.
            if (!(dt >= kMinDt && dt <= 1)) {
                std::cerr << "lumavila: --dt takes seconds between " << kMinDt << " and 1, not \"" << text
                          << "\"\n";
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else if (a == "--version") {
            std::cout << "lumavila " << luma::gameVersion() << "\n";
            return 0;
        } else {
            std::cerr << "lumavila: unknown option " << a << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (langGiven && lang != "en" && lang != "pt-BR") {
        std::cerr << "lumavila: --lang takes en or pt-BR\n";
        return 2;
    }
    if (scriptGiven && script != "-" && std::filesystem::is_directory(script)) {
        std::cerr << "lumavila: the script " << script << " is a folder, not a file\n";
        return 2;
    }
    if (dataDir.empty()) dataDir = luma::defaultDataDir();
    std::error_code ec;
    // By its absolute path: a folder named like "file:x?mode=memory" is only a name.
    dataDir = std::filesystem::absolute(dataDir, ec).lexically_normal().string();
    // A folder that cannot be made is told by the store, which then cannot open either.
    std::filesystem::create_directories(dataDir, ec);
    // One game per data folder, or two would overwrite each other's saves.
    // A folder where the lock file cannot be made cannot hold the store either: that is
    // told when the store is opened.
    luma::FolderLock lock(dataDir);
    if (lock.busy()) {
        std::cerr << "lumavila: " << lock.error() << "; close it first\n";
        // Started from a desktop nobody reads standard error: the window says it, then closes.
        if (headless || !exportFile.empty() || !importFile.empty()) return 1;
    }

    const std::string storeFile = (std::filesystem::path(dataDir) / "lumavila.db").string();
    const std::string historyFile = (std::filesystem::path(dataDir) / "lumavila-history.db").string();
    if (!exportFile.empty() || !importFile.empty()) {
        if (!exportFile.empty() && !importFile.empty()) {
            std::cerr << "lumavila: --export-save and --import-save go one at a time\n";
            return 2;
        }
        auto clock = luma::makeSystemClock();
        // A save names its house's template: the checks look for it among the game's assets.
        const luma::Assets gameAssets(assets.empty() ? luma::findAssetsDir(argv[0])
                                                     : std::filesystem::path(assets));
        if (!exportFile.empty())
            return luma::exportSaveCommand(storeFile, exportFile, gameAssets, SaveRecords::rules(), *clock,
                                           std::cout, std::cerr);
        return luma::importSaveCommand(storeFile, historyFile, importFile, gameAssets, SaveRecords::rules(),
                                       *clock, std::cout, std::cerr);
    }

#ifdef LUMA_HAVE_WINDOW
    luma::WindowOptions options;
    options.fullscreen = fullscreen;
    options.dataDir = dataDir;
    options.language = lang;
    options.reportFirstFrame = reportFirstFrame;
#endif
    luma::Engine* enginePtr = nullptr;
    luma::EngineConfig config;
    config.assetsDir = assets.empty() ? luma::findAssetsDir(argv[0]) : std::filesystem::path(assets);
    config.storeFile = storeFile;
    // A second copy opens neither file: the other copy's saves and history stay its own.
    if (lock.busy())
        config.storeInUse = lock.error();
    else
        config.historyFile = historyFile;
    if (lock.held()) config.folderLock = &lock;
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
    // The window opens anyway and says so; a script without a window stops here unless
    // asked to play on without saving.
    if (!engine->storeError().empty() && headless && !noSave) {
        std::cerr << "lumavila: " << engine->storeError() << "; run with --no-save to play without saving\n";
        return 1;
    }
    const bool loaded = engine->loadScene(scene);
    // A start that needed the reserve has too little memory to play.
    if (reserveUsed) notEnoughMemory();
    if (!loaded) {
        std::cerr << "lumavila: cannot load the scene " << scene << " from " << engine->assets().root()
                  << "\n";
        return 1;
    }

    // Every way out goes through here: the game saves (onApplicationQuit), and a process
    // asked to end by a signal then ends by it.
    auto finish = [&](int rc) {
        engine->applicationQuit();
        engine.reset();
        luma::endByQuitSignal();
        return rc;
    };
    luma::installQuitSignals();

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
        return finish(rc);
    }
#ifdef LUMA_HAVE_WINDOW
    if (scriptGiven) {
        // A script in the window: the same commands, every frame drawn (screenshots).
        luma::Window window(*engine);
        if (!window.open(options)) {
            std::cerr << "lumavila: " << window.error() << "; run with --headless to play without a window\n";
            return 1;
        }
        luma::HeadlessRunner runner(*engine, dt, [&](double step) { window.frame(step); });
        runner.measureOn([&] { return window.dumpScreen(); });
        std::ifstream in(script);
        int rc = script == "-" ? runner.run(std::cin, std::cout, std::cerr)
                 : in          ? runner.run(in, std::cout, std::cerr)
                               : 2;
        if (rc == 2 && script != "-" && !in)
            std::cerr << "lumavila: cannot read the script " << script << "\n";
        window.frame(dt);  // a screenshot asked for on the last line is written after this frame
        engine->applicationQuit();
        window.close();
        return engine->storeInUse() ? 1 : finish(rc);
    }
    const int rc = luma::runWindow(*engine, options);
    return engine->storeInUse() ? 1 : finish(rc);
#else
    (void)fullscreen;
    (void)reportFirstFrame;
    (void)scriptGiven;
    std::cerr << "lumavila: this build has no window; run with --headless\n";
    return 1;
#endif
}

}  // namespace
