#pragma once
// The platform services the game uses, each behind a small interface so tests can swap
// in a double (tests/support/Doubles.h). Real implementations live in Platform.cpp (and
// the window front end).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace luma {

// A plain calendar reading (no time zone attached).
struct DateTime {
    int year = 1601, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    auto operator<=>(const DateTime&) const = default;
    DateTime addDays(int days) const;
    // Formats with d/M/y/H/m/s letters, e.g. "dd-MM-yyyy-HH-mm-ss".
    std::string format(const std::string& pattern) const;
};

// 100-nanosecond intervals since 1601-01-01 00:00 UTC, to and from a UTC reading.
int64_t fileTimeFromUtc(const DateTime& utc);
DateTime utcFromFileTime(int64_t fileTime);

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime nowLocal() = 0;
    // Converts a local reading to UTC with the device's time zone rules.
    virtual DateTime localToUtc(const DateTime& local) = 0;
};

class Log {
public:
    virtual ~Log() = default;
    virtual void info(const std::string& line) = 0;
    virtual void error(const std::string& line) = 0;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Writes the current screen to a PNG file of that name; false when it cannot.
    virtual bool capture(const std::string& fileName) = 0;
};

class System {
public:
    virtual ~System() = default;
    virtual void openUrl(const std::string& url) = 0;
    virtual void quit() = 0;
    virtual std::string deviceId() = 0;
    // The device's language as a BCP 47 tag ("en", "pt-BR", "es-ES").
    virtual std::string language() = 0;
    // Whether language() is one the player gave for this run (a command-line option),
    // which wins over a language kept from an earlier run.
    virtual bool languageGiven() { return false; }
    // A desktop window or a browser tab can fill the screen; the headless runner cannot.
    virtual bool canFullscreen() { return false; }
    virtual bool isFullscreen() { return false; }
    virtual void setFullscreen(bool /*on*/) {}
    // Whether quit() can end the game: a web page cannot close itself.
    virtual bool canQuit() { return true; }
    // The game runs in a web page (its credits and its storage differ from a desktop's).
    virtual bool inBrowser() { return false; }
    // Back with nothing open to close leaves the game (a browser's history back), instead
    // of opening the game's menu as Escape does on a desktop.
    virtual bool backLeaves() { return false; }
    // Whether the saves' storage is kept by its owner: 1 kept, 0 it may be cleared when
    // the device is short of space (a browser that did not grant keeping it), -1 not
    // known yet. A desktop's files are the player's own.
    virtual int savesKept() { return 1; }
};

class SoundSource;
class Audio {
public:
    virtual ~Audio() = default;
    virtual void play(SoundSource& source) = 0;
    virtual void pause(SoundSource& source) = 0;
    virtual void stop(SoundSource& source) = 0;
    virtual void forget(SoundSource& /*source*/) {}
    // The source's loudness changed while it may be sounding.
    virtual void setVolume(SoundSource& /*source*/) {}
};

// Where a committed write still has a way to go before it is safe: the browser copies the
// store's file into its own storage after each commit. Without one, a write is safe when
// the store's call returns.
class SaveKeeper {
public:
    virtual ~SaveKeeper() = default;
    // Called by the store right after each write it committed.
    virtual void committed() = 0;
    // Runs done once every write committed so far is safe (at once if they already are).
    virtual void whenSafe(std::function<void()> done) = 0;
};

// Save files the player takes out of the game and brings back in: a folder beside the
// store on the desktop, the browser's downloads and its file picker on the web.
class SaveExchange {
public:
    virtual ~SaveExchange() = default;
    struct Sent {
        std::string where;      // the file's path, or its name in the browser's downloads
        bool download = false;  // handed to the browser as a download
    };
    // Gives the player a file of that name holding these bytes. Throws std::runtime_error
    // saying why when it cannot.
    virtual Sent send(const std::string& fileName, const std::string& bytes) = 0;
    // Whether the player can choose a file to bring in here (a file picker).
    virtual bool canPick() { return false; }
    // Asks the player for a file. `picked` gets at most maxBytes of it, later (at the start
    // of a frame), or never when the player gives up; a new pick replaces one still waiting.
    virtual void pick(size_t /*maxBytes*/, std::function<void(const std::string& bytes)> /*picked*/) {}
};

struct Services {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Log> log;
    std::shared_ptr<ScreenCapture> screen;
    std::shared_ptr<System> system;
    std::shared_ptr<Audio> audio;
    std::shared_ptr<SaveKeeper> saves;       // none: commits are safe as they return
    std::shared_ptr<SaveExchange> exchange;  // none: a folder "exports" beside the store
};

// ---- Real implementations ----
std::shared_ptr<Clock> makeSystemClock();
std::shared_ptr<Log> makeStderrLog();
// quitFlag is set by quit(); languageOverride wins over the desktop locale when set.
std::shared_ptr<System> makeDesktopSystem(std::string dataDir, std::string languageOverride,
                                          std::function<void()> onQuit);
// Writes what it is sent into the folder (made when missing; written beside, synced and
// renamed into place), a file of its own for each; no picker. An empty folder refuses.
std::shared_ptr<SaveExchange> makeFolderExchange(std::string folder);
std::string desktopLanguage();  // LC_ALL / LC_MESSAGES / LANG, as "pt-BR" or "en"
std::string defaultDataDir();   // $XDG_DATA_HOME/lumavila or ~/.local/share/lumavila

// ---- Headless stand-ins ----
// No screen to capture: every screenshot is refused.
class NoScreen : public ScreenCapture {
public:
    bool capture(const std::string&) override { return false; }
};

class SilentAudio : public Audio {
public:
    void play(SoundSource&) override {}
    void pause(SoundSource&) override {}
    void stop(SoundSource&) override {}
};

}  // namespace luma
