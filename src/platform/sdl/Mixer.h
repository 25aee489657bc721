#pragma once
// The window's sound, mixed by the game itself in SDL's audio callback. Every sound of the
// game is a short WAV file (the music one that loops): a general mixer library would bring
// its music decoders and the dozen libraries behind them, and their memory, for nothing.
//
// Sounds are converted once, when loaded, to the mix's own format (16-bit stereo at the
// mix rate); SDL fits the mix to the device as it plays. Each playing sound has a channel
// of its own, with its volume; the channels are summed and the sum clipped.

#include <SDL_audio.h>
#include <SDL_rwops.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace luma {

// A sound as the mixer plays it: stereo frames, left then right.
struct SoundChunk {
    std::vector<int16_t> samples;
    size_t frames() const { return samples.size() / 2; }
};

class Mixer {
public:
    static constexpr int kMaxVolume = 128;
    static constexpr int kForever = -1;  // times: looped until halted

    explicit Mixer(int rate, int channels = 8);
    ~Mixer();  // closes the device
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the default sound device and starts it; false (the error says why) when none
    // opens. A mixer without a device mixes only when mix() is called.
    bool open(std::string& error);
    bool isOpen() const { return device_ != 0; }
    int rate() const { return rate_; }

    // A WAV file's sound in the mix's format, or null (SDL_GetError says why). Closes rw.
    std::unique_ptr<SoundChunk> load(SDL_RWops* rw) const;

    int channels() const;
    // More channels; never fewer (a playing channel keeps its number).
    void addChannels(int count);
    // Plays the chunk `times` times (or kForever) on the first free channel at the volume
    // (0 to kMaxVolume), from its start; the channel, or -1 when every one is busy. The
    // chunk must outlive its play.
    int play(const SoundChunk& chunk, int times, int volume);
    void halt(int channel);  // -1: every channel
    void pause(int channel);
    void resume(int channel);
    void setVolume(int channel, int volume);
    // A paused channel is still playing.
    bool playing(int channel) const;
    bool paused(int channel) const;
    // What the channel plays or played last.
    const SoundChunk* chunk(int channel) const;

    // Fills `frames` stereo frames with the mix and moves every playing channel on: the
    // audio callback's work, called directly by tests.
    void mix(int16_t* out, size_t frames);

private:
    struct Channel {
        const SoundChunk* chunk = nullptr;
        size_t at = 0;  // the next frame
        int times = 0;  // plays left, this one included; kForever
        int volume = kMaxVolume;
        bool playing = false, paused = false;
    };
    static void callback(void* self, Uint8* stream, int bytes);
    // Holds the audio thread off the channels while the game changes them.
    struct Lock {
        explicit Lock(const Mixer& m);
        ~Lock();
        SDL_AudioDeviceID device;
    };
    const Channel* at(int channel) const;

    int rate_;
    SDL_AudioDeviceID device_ = 0;
    bool started_ = false;  // the audio subsystem, by open()
    std::vector<Channel> channels_;
};

}  // namespace luma
