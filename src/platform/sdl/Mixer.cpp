/*
 * Plays sounds by summing channels into SDL's audio stream. load() turns a WAV file into 16-bit
 * stereo frames at the mix rate, play() puts such a chunk on a free channel, and SDL's audio
 * thread then calls callback(), which has mix() add up the channels and move them on. The channels
 * are shared between that thread and the game, so the methods that read or change them hold the
 * device's lock. mix() takes none itself, since SDL already holds it during the callback.
 */
#include "platform/sdl/Mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace luma {

namespace {
constexpr int kStereo = 2;
constexpr Uint16 kDeviceSamples = 512;  // 23 ms at 22050 Hz
constexpr size_t kBlock = 256;          // frames summed at a time, on the audio thread's stack
}  // namespace

// The audio thread exists only with an open device; with id 0 there is nothing to lock. The id is
// copied so that the destructor unlocks exactly what was locked.
Mixer::Lock::Lock(const Mixer& m) : device(m.device_) {
    if (device) SDL_LockAudioDevice(device);
}

Mixer::Lock::~Lock() {
    if (device) SDL_UnlockAudioDevice(device);
}

Mixer::Mixer(int rate, int channels) : rate_(rate), channels_(static_cast<size_t>(std::max(channels, 1))) {}

// The device goes first: closing it ends the callbacks, which read channels_, before the members
// are destroyed.
Mixer::~Mixer() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Mixer::open(std::string& error) {
    if (device_) return true;
    if (!started_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        started_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_S16SYS;
    want.channels = kStereo;
    want.samples = kDeviceSamples;
    want.callback = &Mixer::callback;
    want.userdata = this;
    // No changes allowed: SDL converts the mix to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device_) {
        error = SDL_GetError();
        // Undone in full, so that a later open() starts from the beginning and the destructor does
        // not quit the subsystem twice.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        started_ = false;
        return false;
    }
    // SDL opens a device paused; callbacks begin here, once device_ is set and the locks work.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

std::unique_ptr<SoundChunk> Mixer::load(SDL_RWops* rw) const {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    // The 1 makes SDL close rw, whether or not the load succeeds.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &data, &bytes)) return nullptr;
    std::unique_ptr<SoundChunk> chunk;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kStereo, rate_) >= 0) {
        // Whole frames only, converted in a buffer of the size SDL asks for.
        const Uint32 frame = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
        cvt.len = static_cast<int>(bytes - bytes % frame);
        std::vector<Uint8> buffer(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
        if (cvt.len > 0) std::memcpy(buffer.data(), data, static_cast<size_t>(cvt.len));
        cvt.buf = buffer.data();
        // SDL_ConvertAudio runs only when there is something to convert. A WAV without frames
        // still gives a chunk, an empty one, rather than null.
        if (!cvt.needed || cvt.len == 0 || SDL_ConvertAudio(&cvt) == 0) {
            const size_t out = static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len);
            chunk = std::make_unique<SoundChunk>();
            // Rounded down to whole stereo frames of 4 bytes: 4003 bytes give 1000 frames, 2000
            // samples.
            chunk->samples.resize(out / (sizeof(int16_t) * kStereo) * kStereo);
            if (!chunk->samples.empty())
                std::memcpy(chunk->samples.data(), buffer.data(), chunk->samples.size() * sizeof(int16_t));
        }
    }
    SDL_FreeWAV(data);
    return chunk;
}

int Mixer::channels() const {
    Lock lock(*this);
    return static_cast<int>(channels_.size());
}

void Mixer::addChannels(int count) {
    if (count <= 0) return;
    // Growing may move the channels in memory, which must not happen while the audio thread walks
    // them.
    Lock lock(*this);
    channels_.resize(channels_.size() + static_cast<size_t>(count));
}

// Null for a number out of range. The caller must hold the lock for as long as it uses the
// pointer.
const Mixer::Channel* Mixer::at(int channel) const {
    return channel >= 0 && static_cast<size_t>(channel) < channels_.size() ? &channels_[channel] : nullptr;
}

int Mixer::play(const SoundChunk& chunk, int times, int volume) {
    if (times == 0 || times < kForever) return -1;
    Lock lock(*this);
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        if (c.playing) continue;
        // Everything is set anew, so no position or pause is left from the channel's last sound.
        c = Channel{&chunk, 0, times, std::clamp(volume, 0, kMaxVolume), true, false};
        return static_cast<int>(i);
    }
    return -1;
}

// Once this returns the mix no longer reads the halted chunk, so its owner may free it if no other
// channel plays it.
void Mixer::halt(int channel) {
    Lock lock(*this);
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channel < 0 || static_cast<size_t>(channel) == i)
            channels_[i].playing = channels_[i].paused = false;
}

void Mixer::pause(int channel) {
    Lock lock(*this);
    // Only a playing channel can be paused, so an idle one never reports that it is.
    if (const Channel* c = at(channel)) channels_[channel].paused = c->playing;
}

void Mixer::resume(int channel) {
    Lock lock(*this);
    if (at(channel)) channels_[channel].paused = false;
}

void Mixer::setVolume(int channel, int volume) {
    Lock lock(*this);
    if (at(channel)) channels_[channel].volume = std::clamp(volume, 0, kMaxVolume);
}

bool Mixer::playing(int channel) const {
    Lock lock(*this);
    const Channel* c = at(channel);
    return c && c->playing;
}

bool Mixer::paused(int channel) const {
    Lock lock(*this);
    const Channel* c = at(channel);
    return c && c->paused;
}

const SoundChunk* Mixer::chunk(int channel) const {
    Lock lock(*this);
    const Channel* c = at(channel);
    return c ? c->chunk : nullptr;
}

void Mixer::callback(void* self, Uint8* stream, int bytes) {
    static_cast<Mixer*>(self)->mix(reinterpret_cast<int16_t*>(stream),
                                   static_cast<size_t>(bytes) / (sizeof(int16_t) * kStereo));
}

// Summed in 32 bits, each sample times its channel's volume, and clipped once at the end:
// two loud sounds together flatten at the top of the range rather than wrap round to the
// other end (a crack).
void Mixer::mix(int16_t* out, size_t frames) {
    // A full sample at full volume is 32768 * 128, or 2^22, so 32 bits hold the sum of 512 such
    // channels.
    int32_t sum[kBlock * kStereo];
    while (frames > 0) {
        const size_t n = std::min(frames, kBlock);
        std::fill(sum, sum + n * kStereo, 0);
        for (Channel& c : channels_) {
            if (!c.playing || c.paused) continue;
            size_t done = 0;
            // A short sound may end and start again within one block: 100 frames played twice in a
            // block of 256 fill frames 0 to 199, then the channel stops and adds nothing to the
            // last 56.
            while (done < n && c.playing) {
                const size_t length = c.chunk->frames();
                const size_t take = std::min(length - c.at, n - done);
                const int16_t* from = c.chunk->samples.data() + c.at * kStereo;
                int32_t* to = sum + done * kStereo;
                for (size_t i = 0; i < take * kStereo; ++i) to[i] += int32_t{from[i]} * c.volume;
                done += take;
                c.at += take;
                if (c.at < length) continue;
                // Its end: again from the start, unless that was its last time (or it holds
                // nothing, which looped would never end).
                c.at = 0;
                if (length == 0 || (c.times != kForever && --c.times == 0)) c.playing = false;
            }
        }
        // Dividing by kMaxVolume undoes the volume's scale: 30000 at volume 64 comes out as 15000,
        // while two channels of 30000 at 128 sum to 60000 and are clipped to 32767.
        for (size_t i = 0; i < n * kStereo; ++i)
            out[i] = static_cast<int16_t>(std::clamp(sum[i] / kMaxVolume, -32768, 32767));
        out += n * kStereo;
        frames -= n;
    }
}

}  // namespace luma
