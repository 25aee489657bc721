#pragma once
// The platform services that only exist while the window is open: the screen capture of
// the drawn frame, sound through the window's own mixer, and the system calls that go
// through SDL.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Assets.h"
#include "platform/Services.h"

struct SDL_Renderer;
struct SDL_Window;

namespace luma {

class Engine;
class Renderer;
class Mixer;
struct SoundChunk;

// Screenshots are asked for during a frame (a button's click) and written once that frame
// is drawn, so the file shows what the player saw when the frame ended.
class WindowCapture : public ScreenCapture {
public:
    WindowCapture(std::filesystem::path folder, Log& log) : folder_(std::move(folder)), log_(log) {}

    // A plain file name lands in the screenshots folder; an absolute path is used as it is.
    // False for a name that would leave the folder or is no file name at all.
    bool capture(const std::string& fileName) override;
    // Writes every file asked for since the last call from what the renderer holds now.
    void flush(Renderer& renderer);
    bool pending() const { return !pending_.empty(); }

    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::filesystem::path>& written() const { return written_; }

private:
    std::filesystem::path folder_;
    Log& log_;
    std::vector<std::filesystem::path> pending_;
    std::vector<std::filesystem::path> written_;
};

// Each sound source plays its clip on a mixer channel of its own; pausing keeps the
// channel so that play continues where it stopped.
//
// The sound device opens after the window's first frame (opened before, it delayed that
// frame): what is asked to play before then plays when it opens.
class WindowAudio : public Audio {
public:
    WindowAudio(const Assets& assets, Log& log);
    ~WindowAudio() override;
    WindowAudio(const WindowAudio&) = delete;
    WindowAudio& operator=(const WindowAudio&) = delete;

    void play(SoundSource& source) override;
    void pause(SoundSource& source) override;
    void stop(SoundSource& source) override;
    void forget(SoundSource& source) override;
    void setVolume(SoundSource& source) override;

    // Opens the sound device (once), and plays what is waiting; false (told in the log)
    // when there is no sound: the game then plays silently.
    bool open();
    bool isOpen() const { return mixer_ != nullptr; }
    // The mixer channel the source's clip sounds on (playing or paused), or -1.
    int channelOf(const SoundSource& source) const;
    // Null until open.
    Mixer* mixer() { return mixer_.get(); }

private:
    const SoundChunk* clip(const std::string& name);

    // By name; null when missing or unreadable (reported once). The clips outlive the
    // mixer that plays them (members go in reverse order).
    std::unordered_map<std::string, std::unique_ptr<SoundChunk>> clips_;
    std::unique_ptr<Mixer> mixer_;  // once open
    bool tried_ = false;
    std::vector<SoundSource*> waiting_;  // asked to play before the mixer opened
    const Assets& assets_;
    Log& log_;
    std::unordered_map<const SoundSource*, int> voices_;
    std::vector<const SoundSource*> owners_;  // by channel: who played on it last
};

// Web addresses open through SDL; the language comes from the desktop's preferred locales
// unless the player chose one, read once (texts ask for it on every lookup) and again
// when the desktop's locales change. Quitting and the device id are the engine's own.
class WindowSystem : public System {
public:
    WindowSystem(std::shared_ptr<System> base, Engine& engine, std::string languageOverride)
        : base_(std::move(base)), engine_(engine), language_(std::move(languageOverride)) {}

    void openUrl(const std::string& url) override;
    void quit() override;
    std::string deviceId() override;
    std::string language() override;
    bool languageGiven() override { return !language_.empty() || (base_ && base_->languageGiven()); }
    void localesChanged() { desktop_.clear(); }
    bool canFullscreen() override { return static_cast<bool>(setFull); }
    bool isFullscreen() override { return isFull && isFull(); }
    void setFullscreen(bool on) override {
        if (setFull) setFull(on);
    }

    // Given by the window that owns this.
    std::function<bool()> isFull;
    std::function<void(bool)> setFull;

private:
    std::shared_ptr<System> base_;
    Engine& engine_;
    std::string language_;
    std::string desktop_;  // the desktop's answer, once read
};

// Only http and https addresses without spaces or control characters are handed on.
bool isOpenableUrl(const std::string& url);
// "pt_BR" (SDL's language and country) as a language tag "pt-BR"; "" when unreadable.
std::string localeTag(const char* language, const char* country);

}  // namespace luma

namespace luma {

class Renderer;

// The screen capture without a window (the headless runner): the frame is drawn on the
// CPU, into an offscreen surface of SDL's (no display needed), as the window would show it
// at 1280 x 720, and written as a PNG. SDL starts at the first screenshot asked for.
class OffscreenCapture : public ScreenCapture {
public:
    OffscreenCapture(Engine& engine, std::filesystem::path folder);
    ~OffscreenCapture() override;
    OffscreenCapture(const OffscreenCapture&) = delete;
    OffscreenCapture& operator=(const OffscreenCapture&) = delete;

    bool capture(const std::string& fileName) override;
    // After each frame: draws it and writes every file asked for during it.
    void flush();

private:
    bool open();
    Engine& engine_;
    WindowCapture files_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    bool started_ = false, failed_ = false;
};

}  // namespace luma
