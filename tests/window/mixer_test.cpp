// The window's own mixer, without a device: sounds loaded from WAV files of the formats a
// sound may come in, and mixed by calling its callback's work on a buffer, so that each
// sample heard can be counted.
#include "platform/sdl/Mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Wav.h"

using luma::Mixer;
using luma::SoundChunk;
using support::wav;

namespace {

constexpr int kRate = 22050;

std::unique_ptr<SoundChunk> load(const Mixer& m, const std::string& file) {
    return m.load(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())));
}

// A sound already in the mix's format (16-bit stereo at its rate), so taken as it is:
// both sides carry `mono`.
std::unique_ptr<SoundChunk> exact(const Mixer& m, const std::vector<int>& mono) {
    std::vector<int> both;
    for (int v : mono) both.insert(both.end(), {v, v});
    return load(m, wav(16, 2, kRate, both));
}

// A mono 16-bit sound that never repeats a value nor holds 0: where it is in the mix shows.
std::vector<int> ramp(int frames) {
    std::vector<int> v;
    for (int i = 0; i < frames; ++i) v.push_back(1 + (i * 37) % 20000);
    return v;
}

// `frames` of the mix, left channel, mixed in calls of `step` frames.
std::vector<int> mixed(Mixer& m, size_t frames, size_t step = 512) {
    std::vector<int16_t> buf(frames * 2);
    for (size_t at = 0; at < frames; at += step) m.mix(buf.data() + at * 2, std::min(step, frames - at));
    std::vector<int> left;
    for (size_t i = 0; i < frames; ++i) {
        EXPECT_EQ(buf[i * 2], buf[i * 2 + 1]) << "left and right differ at " << i;
        left.push_back(buf[i * 2]);
    }
    return left;
}

// The loaded sound's left channel (conversion through SDL's floats may move a sample by 1).
std::vector<int> leftOf(const SoundChunk& c) {
    std::vector<int> v;
    for (size_t i = 0; i < c.frames(); ++i) v.push_back(c.samples[i * 2]);
    return v;
}

// Equal but for the last bit.
void expectClose(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1) << "at " << i;
}

size_t sounding(const std::vector<int>& v) {
    size_t n = 0;
    for (int s : v) n += s != 0;
    return n;
}

}  // namespace

// Each format comes out as 16-bit stereo at the mix rate, sample for sample where no
// resampling is needed.
TEST(Mixer, LoadsEachWavFormatIntoTheMixFormat) {
    Mixer m(kRate);
    // 8-bit unsigned mono: 128 is silence, each step of 1 is 256 in 16 bits.
    auto eight = load(m, wav(8, 1, kRate, {128, 140, 116, 255}));
    ASSERT_TRUE(eight) << SDL_GetError();
    expectClose(eight->samples, {0, 0, 3072, 3072, -3072, -3072, 32512, 32512});
    // 16-bit mono: both sides carry it.
    auto mono = load(m, wav(16, 1, kRate, {5, -7, 32767, -32768}));
    ASSERT_TRUE(mono) << SDL_GetError();
    expectClose(mono->samples, {5, 5, -7, -7, 32767, 32767, -32768, -32768});
    // 16-bit stereo: as it is.
    auto stereo = load(m, wav(16, 2, kRate, {1, 2, 3, 4}));
    ASSERT_TRUE(stereo) << SDL_GetError();
    expectClose(stereo->samples, {1, 2, 3, 4});
    // Twice the rate: half the frames, the level kept (away from the ends' filter ringing).
    auto fast = load(m, wav(16, 1, 2 * kRate, std::vector<int>(4410, 10000)));
    ASSERT_TRUE(fast) << SDL_GetError();
    EXPECT_NEAR(static_cast<double>(fast->frames()), 2205, 20);
    EXPECT_NEAR(fast->samples[fast->frames() / 2 * 2], 10000, 50);
    // No sound at all is a sound of no frames, not a failure.
    auto empty = load(m, wav(16, 1, kRate, {}));
    ASSERT_TRUE(empty) << SDL_GetError();
    EXPECT_EQ(empty->frames(), 0u);

    for (const std::string& bad : {std::string("not a sound"), wav(16, 1, kRate, {1, 2}).substr(0, 30)})
        EXPECT_FALSE(load(m, bad));
}

// Played once it sounds its every frame in order, then stops, exactly at its end; played
// three times it sounds three times over; looped it never stops and wraps without a gap.
// Mixed in steps that do not divide the sound's length, so ends fall inside a step.
TEST(Mixer, PlaysASoundToItsEndTheTimesAskedOrForever) {
    Mixer m(kRate);
    auto chunk = load(m, wav(16, 1, kRate, ramp(1000)));
    ASSERT_TRUE(chunk);
    const std::vector<int> source = leftOf(*chunk);
    ASSERT_EQ(source.size(), 1000u);
    for (size_t step : {size_t{1}, size_t{7}, size_t{256}, size_t{5000}}) {
        SCOPED_TRACE("steps of " + std::to_string(step));
        for (int times : {1, 3}) {
            int ch = m.play(*chunk, times, Mixer::kMaxVolume);
            ASSERT_GE(ch, 0);
            EXPECT_EQ(m.chunk(ch), chunk.get());
            auto out = mixed(m, 1000 * times + 500, step);
            std::vector<int> want;
            for (int t = 0; t < times; ++t) want.insert(want.end(), source.begin(), source.end());
            want.resize(out.size(), 0);
            EXPECT_EQ(out, want) << times << " times";
            EXPECT_FALSE(m.playing(ch));
        }
        int ch = m.play(*chunk, Mixer::kForever, Mixer::kMaxVolume);
        auto out = mixed(m, 10 * 1000 + 123, step);
        EXPECT_TRUE(m.playing(ch));
        size_t wrong = 0;
        for (size_t i = 0; i < out.size(); ++i) wrong += out[i] != source[i % 1000];
        EXPECT_EQ(wrong, 0u);
        m.halt(ch);
        EXPECT_FALSE(m.playing(ch));
        EXPECT_EQ(sounding(mixed(m, 2000, step)), 0u) << "halted, yet it sounds";
    }
    // A sound of no frames, looped, ends at once rather than hold the audio thread forever.
    auto empty = load(m, wav(16, 1, kRate, {}));
    int ch = m.play(*empty, Mixer::kForever, Mixer::kMaxVolume);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(sounding(mixed(m, 100)), 0u);
    EXPECT_FALSE(m.playing(ch));
    EXPECT_EQ(m.play(*chunk, 0, Mixer::kMaxVolume), -1);  // no times at all
}

// A channel's volume scales what it adds, 0 silences it (while it goes on), and a volume
// changed while it plays is heard from the next frame mixed.
TEST(Mixer, VolumeScalesAndZeroIsSilent) {
    Mixer m(kRate);
    auto chunk = exact(m, std::vector<int>(1000, 20000));
    ASSERT_TRUE(chunk);
    int ch = m.play(*chunk, Mixer::kForever, 0);
    EXPECT_EQ(sounding(mixed(m, 3000)), 0u);
    EXPECT_TRUE(m.playing(ch));
    for (auto [volume, heard] : {std::pair{64, 10000}, {128, 20000}, {1, 156}, {300, 20000}, {-5, 0}}) {
        m.setVolume(ch, volume);
        auto out = mixed(m, 100);
        EXPECT_EQ(out.front(), heard) << volume;
        EXPECT_EQ(out.back(), heard) << volume;
    }
}

// Paused, a channel adds nothing and keeps its place; resumed, it goes on from there. A
// paused channel is still playing: nothing else takes it.
TEST(Mixer, PauseStopsTheOutputAndResumeGoesOnWhereItWas) {
    Mixer m(kRate, 1);
    auto chunk = load(m, wav(16, 1, kRate, ramp(1000)));
    ASSERT_TRUE(chunk);
    const std::vector<int> source = leftOf(*chunk);
    int ch = m.play(*chunk, 1, Mixer::kMaxVolume);
    auto first = mixed(m, 300);
    m.pause(ch);
    EXPECT_TRUE(m.paused(ch));
    EXPECT_TRUE(m.playing(ch));
    EXPECT_EQ(sounding(mixed(m, 5000)), 0u) << "paused, yet it sounds";
    EXPECT_EQ(m.play(*chunk, 1, Mixer::kMaxVolume), -1) << "the paused channel was taken";
    m.resume(ch);
    EXPECT_FALSE(m.paused(ch));
    auto rest = mixed(m, 800);
    first.insert(first.end(), rest.begin(), rest.end());
    std::vector<int> want = source;
    want.resize(first.size(), 0);
    EXPECT_EQ(first, want);
    EXPECT_FALSE(m.playing(ch));
    // Pausing a channel that plays nothing leaves it free.
    m.pause(ch);
    EXPECT_FALSE(m.paused(ch));
    EXPECT_GE(m.play(*chunk, 1, Mixer::kMaxVolume), 0);
}

// Loud sounds together flatten at the ends of the range; they never wrap round to the
// other end. Below the ends the sum is exact.
TEST(Mixer, TheSumClipsRatherThanWraps) {
    Mixer m(kRate);
    struct Case {
        int a, b, c, heard;
    } cases[] = {
        {30000, 30000, 0, 32767},
        {-30000, -30000, -30000, -32768},
        {32767, 32767, -32768, 32766},  // clipped at the end of the sum, not on the way
        {12000, 10000, -1000, 21000},
    };
    for (const Case& k : cases) {
        std::vector<std::unique_ptr<SoundChunk>> chunks;
        for (int v : {k.a, k.b, k.c}) {
            chunks.push_back(exact(m, std::vector<int>(100, v)));
            ASSERT_TRUE(chunks.back());
            m.play(*chunks.back(), 1, Mixer::kMaxVolume);
        }
        auto out = mixed(m, 100);
        EXPECT_EQ(out.front(), k.heard) << k.a << " + " << k.b << " + " << k.c;
        EXPECT_EQ(out.back(), k.heard) << k.a << " + " << k.b << " + " << k.c;
    }
}

// Every channel busy: no channel; more channels give room, and each channel plays its own.
TEST(Mixer, ChannelsRunOutAndMoreCanBeAdded) {
    Mixer m(kRate, 2);
    auto chunk = exact(m, std::vector<int>(100, 1000));
    ASSERT_TRUE(chunk);
    EXPECT_EQ(m.play(*chunk, Mixer::kForever, Mixer::kMaxVolume), 0);
    EXPECT_EQ(m.play(*chunk, Mixer::kForever, Mixer::kMaxVolume), 1);
    EXPECT_EQ(m.play(*chunk, Mixer::kForever, Mixer::kMaxVolume), -1);
    m.addChannels(2);
    EXPECT_EQ(m.channels(), 4);
    EXPECT_EQ(m.play(*chunk, Mixer::kForever, Mixer::kMaxVolume), 2);
    EXPECT_EQ(mixed(m, 10).front(), 3000);
    m.halt(1);
    EXPECT_EQ(m.play(*chunk, 1, 64), 1);  // the halted one is free again
    EXPECT_EQ(mixed(m, 10).front(), 2500);
    m.halt(-1);
    for (int ch = 0; ch < m.channels(); ++ch) EXPECT_FALSE(m.playing(ch)) << ch;
    for (int ch : {-1, 4, 100}) {  // channels that are not there
        EXPECT_FALSE(m.playing(ch));
        EXPECT_EQ(m.chunk(ch), nullptr);
        m.pause(ch);
        m.resume(ch);
        m.setVolume(ch, 5);
    }
}
