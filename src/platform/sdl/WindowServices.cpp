#include "platform/sdl/WindowServices.h"

#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/Engine.h"
#include "platform/Widgets.h"
#include "platform/sdl/Mixer.h"
#include "platform/sdl/Renderer.h"

namespace luma {

namespace fs = std::filesystem;

// ---- Screen capture ----

namespace {

// The surface as PNG bytes, through a stream that grows a string; empty when it cannot be
// encoded (SDL_GetError says why).
std::string pngOf(SDL_Surface* surface) {
    struct Sink {
        std::string bytes;
        size_t at = 0;
    } sink;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return {};
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<Sink*>(self->hidden.unknown.data1)->bytes.size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        Sink& out = *static_cast<Sink*>(self->hidden.unknown.data1);
        Sint64 base = whence == RW_SEEK_SET   ? 0
                      : whence == RW_SEEK_CUR ? static_cast<Sint64>(out.at)
                                              : static_cast<Sint64>(out.bytes.size());
        if (base + offset < 0) return SDL_SetError("seek before the start");
        out.at = static_cast<size_t>(base + offset);
        return static_cast<Sint64>(out.at);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        Sink& out = *static_cast<Sink*>(self->hidden.unknown.data1);
        const size_t n = size * count;
        if (out.bytes.size() < out.at + n) out.bytes.resize(out.at + n);
        std::memcpy(out.bytes.data() + out.at, data, n);
        out.at += n;
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) return {};
    return std::move(sink.bytes);
}

}  // namespace

bool WindowCapture::capture(const std::string& fileName) {
    if (fileName.empty()) return false;
    for (unsigned char c : fileName)
        if (c < 0x20 || c == 0x7F) return false;
    fs::path p(fileName);
    if (!p.is_absolute()) {
        // A name from the game, not a path: it must not climb out of the folder.
        if (!p.has_filename() || p.has_parent_path() || p == "." || p == "..") return false;
        p = folder_ / p;
    }
    pending_.push_back(std::move(p));
    return true;
}

void WindowCapture::flush(Renderer& renderer) {
    if (pending_.empty()) return;
    std::vector<fs::path> files;
    files.swap(pending_);
    SDL_Surface* shot = renderer.snapshot();
    if (!shot) return;
    std::string png = pngOf(shot);
    const std::string why = png.empty() ? SDL_GetError() : "";
    for (auto& file : files) {
        std::error_code ec;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (png.empty()) {
            log_.error("screenshot: cannot write " + file.string() + ": " + why);
            continue;
        }
        // Never half a picture under the real name.
        try {
            writeFileAtomically(file, png);
        } catch (const std::runtime_error& e) {
            log_.error(std::string("screenshot: ") + e.what());
            continue;
        }
        written_.push_back(file);
    }
    SDL_FreeSurface(shot);
}

OffscreenCapture::OffscreenCapture(Engine& engine, std::filesystem::path folder)
    : engine_(engine), files_(std::move(folder), engine.log()) {}

OffscreenCapture::~OffscreenCapture() {
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool OffscreenCapture::capture(const std::string& fileName) {
    if (!open()) return false;
    return files_.capture(fileName);
}

bool OffscreenCapture::open() {
    if (renderer_) return true;
    if (failed_) return false;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetMainReady();
    started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (started_) window_ = SDL_CreateWindow("Lumavila", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    if (!window_ || !SDL_GetWindowSurface(window_)) {
        engine_.log().error(std::string("screenshot: no offscreen surface: ") + SDL_GetError());
        failed_ = true;
        return false;
    }
    renderer_ = std::make_unique<Renderer>(window_, nullptr, engine_.assets(), engine_.log(),
                                           Renderer::findFontDir(engine_.assets()));
    renderer_->setPictureWait(-1);  // a screenshot shows every picture
    return true;
}

void OffscreenCapture::flush() {
    if (!renderer_ || !files_.pending()) return;
    renderer_->draw(engine_, {}, true);
    files_.flush(*renderer_);
}

// ---- Sound ----

namespace {
// The rate the game's sounds are recorded at, exactly: SDL then fits the mix to the device
// as it plays. Mixing at another rate would resample every clip when it is loaded, which
// for the music alone took 26 ms at start.
constexpr int kMixRate = 22050;

int mixerVolume(const SoundSource& source) {
    return static_cast<int>(std::lround(std::clamp(source.loudness(), 0.f, 1.f) * Mixer::kMaxVolume));
}
}  // namespace

WindowAudio::WindowAudio(const Assets& assets, Log& log) : assets_(assets), log_(log) {}

WindowAudio::~WindowAudio() {
    mixer_.reset();  // the device closes before the clips it plays go
}

bool WindowAudio::open() {
    if (mixer_ || tried_) return mixer_ != nullptr;
    tried_ = true;
    std::vector<SoundSource*> waiting;
    waiting.swap(waiting_);
    // No sound device is no reason not to play: the game goes on silently.
    auto mixer = std::make_unique<Mixer>(kMixRate);
    std::string why;
    if (!mixer->open(why)) {
        log_.info("no sound: " + why);
        return false;
    }
    mixer_ = std::move(mixer);
    owners_.assign(static_cast<size_t>(mixer_->channels()), nullptr);
    for (SoundSource* source : waiting)
        if (source->isPlaying() && !source->isPaused()) play(*source);
    return true;
}

const SoundChunk* WindowAudio::clip(const std::string& name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second.get();
    std::optional<fs::path> file = assets_.resolve(name, {".wav"});
    if (!file && name.find('/') == std::string::npos) file = assets_.resolve("Sounds/" + name, {".wav"});
    std::unique_ptr<SoundChunk> chunk;
    if (!file) {
        log_.error("sound not found: " + name);
    } else if (SDL_RWops* rw = SDL_RWFromFile(file->c_str(), "rb"); !rw || !(chunk = mixer_->load(rw))) {
        log_.error("sound could not be read: " + name + ": " + SDL_GetError());
    }
    return clips_.emplace(name, std::move(chunk)).first->second.get();
}

int WindowAudio::channelOf(const SoundSource& source) const {
    if (!mixer_) return -1;
    auto it = voices_.find(&source);
    if (it == voices_.end()) return -1;
    int ch = it->second;
    if (ch < 0 || static_cast<size_t>(ch) >= owners_.size() || owners_[ch] != &source) return -1;
    return mixer_->playing(ch) ? ch : -1;  // a paused channel still counts as playing
}

void WindowAudio::setVolume(SoundSource& source) {
    if (!mixer_) return;  // its loudness is read when it plays
    int ch = channelOf(source);
    if (ch >= 0) mixer_->setVolume(ch, mixerVolume(source));
}

void WindowAudio::play(SoundSource& source) {
    if (!mixer_) {
        // Played once the mixer is open, if it still is playing then.
        if (!tried_ && std::find(waiting_.begin(), waiting_.end(), &source) == waiting_.end())
            waiting_.push_back(&source);
        return;
    }
    const SoundChunk* chunk = clip(source.clip);
    if (!chunk) return;
    int volume = mixerVolume(source);
    int ch = channelOf(source);
    if (ch >= 0 && mixer_->chunk(ch) == chunk && mixer_->paused(ch)) {
        mixer_->setVolume(ch, volume);
        mixer_->resume(ch);
        return;
    }
    if (ch >= 0) mixer_->halt(ch);
    int times = source.loop ? Mixer::kForever : 1;
    ch = mixer_->play(*chunk, times, volume);
    if (ch < 0) {
        // Every channel is busy: make room rather than drop the sound.
        mixer_->addChannels(mixer_->channels());
        owners_.resize(static_cast<size_t>(mixer_->channels()), nullptr);
        ch = mixer_->play(*chunk, times, volume);
    }
    if (ch < 0) {
        log_.error("sound could not be played: " + source.clip);
        return;
    }
    if (static_cast<size_t>(ch) >= owners_.size()) owners_.resize(static_cast<size_t>(ch) + 1, nullptr);
    // The channel was free, so whoever played on it before has finished.
    if (owners_[ch] && owners_[ch] != &source) voices_.erase(owners_[ch]);
    owners_[ch] = &source;
    voices_[&source] = ch;
}

void WindowAudio::pause(SoundSource& source) {
    if (!mixer_) return;  // a waiting source that is paused is not played when the mixer opens
    int ch = channelOf(source);
    if (ch >= 0) mixer_->pause(ch);
}

void WindowAudio::stop(SoundSource& source) {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &source), waiting_.end());
    if (!mixer_) return;
    int ch = channelOf(source);
    if (ch >= 0) {
        mixer_->halt(ch);
        owners_[ch] = nullptr;
    }
    voices_.erase(&source);
}

void WindowAudio::forget(SoundSource& source) {
    stop(source);
}

// ---- System ----

bool isOpenableUrl(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool web = lower.starts_with("https://") || lower.starts_with("http://");
    size_t rest = lower.starts_with("https://") ? 8 : 7;
    if (!web || url.size() <= rest) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

std::string localeTag(const char* language, const char* country) {
    if (!language) return "";
    std::string lang(language);
    if (lang.size() < 2 || lang.size() > 3) return "";
    for (char& c : lang) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return "";
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string region = country ? country : "";
    if (region.size() != 2 || !std::isalpha(static_cast<unsigned char>(region[0])) ||
        !std::isalpha(static_cast<unsigned char>(region[1])))
        return lang;
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return lang + "-" + region;
}

void WindowSystem::openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) return;
    if (SDL_OpenURL(url.c_str()) != 0 && base_) base_->openUrl(url);
}

void WindowSystem::quit() {
    engine_.requestQuit();
    if (base_) base_->quit();
}

std::string WindowSystem::deviceId() {
    return base_ ? base_->deviceId() : std::string();
}

std::string WindowSystem::language() {
    if (!language_.empty()) return language_;
    if (!desktop_.empty()) return desktop_;
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        if (list[0].language) desktop_ = localeTag(list[0].language, list[0].country);
        SDL_free(list);
    }
    if (desktop_.empty()) desktop_ = base_ ? base_->language() : std::string("en");
    return desktop_;
}

}  // namespace luma
