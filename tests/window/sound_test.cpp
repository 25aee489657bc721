// What the player hears, read back from SDL's disk audio driver (the mix written to a
// file): the music loops, each effect sounds when its event happens and for its length,
// and the sound button and the volumes silence or scale them, without clipping.
//
// The music repeats exactly every 16 s, so from its second time round the stream minus
// the stream one period earlier is whatever else sounds: an effect on its own.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/Settings.h"
#include "game/User.h"
#include "platform/Engine.h"
#include "platform/sdl/Mixer.h"
#include "platform/sdl/Window.h"
#include "platform/sdl/WindowServices.h"
#include "support/Doubles.h"
#include "support/FreshDir.h"
#include "support/SceneLookup.h"
#include "support/WindowDriver.h"
#include "ui/MessagePop.h"
#include "ui/SceneUtilities.h"
#include "ui/SoundEffects.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;  // the game mixes at its sounds' own rate

// One channel of a 16-bit sound, as samples.
using Samples = std::vector<int16_t>;

// The mono 16-bit samples of a WAV file of the game.
Samples wav(const std::string& name) {
    std::ifstream in(fs::path(LUMA_SOURCE_ASSETS) / "Sounds" / (name + ".wav"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Samples out;
    // RIFF header, then chunks: find "data".
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::string(&bytes[at], 4) == "data") {
            out.resize(size / 2);
            std::memcpy(out.data(), &bytes[at + 8], out.size() * 2);
            break;
        }
        at += 8 + size;
    }
    return out;
}

double rms(const std::vector<double>& v, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, v.size());
    if (to <= from) return 0;
    for (size_t i = from; i < to; ++i) sum += v[i] * v[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The game as its binary starts it: the scene loaded, the window opened before the first
// frame, so that the music starts on the window's mixer once that opens.
struct Game {
    fs::path dir;
    std::unique_ptr<luma::Engine> engine;
    Game() {
        dir = support::freshDir("sound");
        luma::EngineConfig cfg;
        cfg.assetsDir = LUMA_SOURCE_ASSETS;
        cfg.storeFile = (dir / "lumavila.db").string();
        cfg.services.log = std::make_shared<luma::MemoryLog>();
        cfg.services.clock = std::make_shared<luma::FixedClock>();
        cfg.services.system = std::make_shared<luma::FakeSystem>();
        cfg.services.screen = std::make_shared<luma::RecordingCapture>();
        cfg.services.audio = std::make_shared<luma::SilentAudio>();
        engine = std::make_unique<luma::Engine>(std::move(cfg));
        EXPECT_TRUE(engine->loadScene("Scenes/Main"));
    }
    ~Game() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    template <class T>
    T* component(std::string_view path) const {
        luma::SceneNode* n = luma::test::nodeAt(*engine, path);
        return n ? n->getComponent<T>() : nullptr;
    }
};

struct Heard {
    Game game;
    std::unique_ptr<luma::Window> win;
    fs::path file = game.dir / "mix.raw";
    ~Heard() { win.reset(); }

    bool open() {
        // A little faster than real time: the stream grows by what is mixed, not by the clock.
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        win = std::make_unique<luma::Window>(*game.engine);
        luma::WindowOptions o = support::testWindow(game.dir, luma::WindowOptions{}.language);
        o.audioDriver = "disk";
        if (!win->open(o)) {
            ADD_FAILURE() << win->error();
            return false;
        }
        // The mixer opens after the first frame, and the music asked for in it starts then.
        win->frame(1.0 / 60);
        win->frame(1.0 / 60);
        // The disk driver writes the mix as it is: 16-bit stereo at the mix's rate.
        luma::WindowAudio* audio = win->audio();
        if (!audio) return false;
        EXPECT_EQ(audio->mixer()->rate(), kRate);
        return true;
    }
    // Stereo frames written so far.
    size_t written() const {
        std::error_code ec;
        auto size = fs::file_size(file, ec);
        return ec ? 0 : static_cast<size_t>(size / 4);
    }
    // Plays frames of the game until the stream holds `frames`; false if it never does.
    bool until(size_t frames) {
        // The stream grows with the audio thread, not with the game's frames (which return
        // at once when nothing changed on screen): each frame gives it a moment.
        for (int i = 0; i < 60000; ++i) {
            if (written() >= frames) return true;
            win->frame(1.0 / 60);
            SDL_Delay(1);
        }
        return false;
    }
    // The left channel of everything written (both channels carry the same mono sounds).
    std::vector<double> left() const {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> out(bytes.size() / 4);
        for (size_t i = 0; i < out.size(); ++i) {
            int16_t s;
            std::memcpy(&s, &bytes[i * 4], 2);
            out[i] = s;
        }
        return out;
    }
};

}  // namespace

TEST(SoundHeard, MusicLoopsEffectsSoundAtTheirEventsAndTheControlsScaleOrSilenceThem) {
    Heard h;
    ASSERT_TRUE(h.open());
    const size_t P = wav("music").size();  // the loop, in frames
    ASSERT_EQ(P, 16u * kRate);

    // The first time round and three seconds more: music only.
    ASSERT_TRUE(h.until(P + 4 * kRate));
    auto s = h.left();
    size_t start = 0;
    while (start < s.size() && s[start] == 0) ++start;
    ASSERT_LT(start, static_cast<size_t>(kRate)) << "the music starts at once";
    for (size_t sec = 0; sec + 1 < (P + 3 * kRate) / kRate; ++sec)
        EXPECT_GT(rms(s, start + sec * kRate, start + (sec + 1) * kRate), 300) << "silent at second " << sec;
    // Round again exactly: the second time is the first, sample for sample.
    size_t differ = 0;
    for (size_t t = start; t < start + 2 * kRate; ++t) differ += s[t] != s[t + P];
    EXPECT_EQ(differ, 0u) << "the loop does not repeat";

    // The music alone at frame t (any time round): the same frame of the first time round.
    // What sounds besides it, from the second time round on, however long the rest takes
    // (a loaded machine keeps the audio running while the game's frames wait).
    auto music = [&](const std::vector<double>& all, size_t t) { return all[start + (t - start) % P]; };
    auto besides = [&](const std::vector<double>& all, double musicGain) {
        std::vector<double> r(all.size(), 0);
        for (size_t t = start + P; t < all.size(); ++t) r[t] = all[t] - musicGain * music(all, t);
        return r;
    };

    luma::Engine& e = *h.game.engine;
    User* user = User::INSTANCE.get();
    ASSERT_TRUE(user);
    struct Event {
        const char* effect;
        std::function<void()> happen;
    };
    const std::vector<Event> events{
        {"buy",
         [&] {
             user->money = 1000;
             ASSERT_TRUE(user->removeMoney(500));  // a purchase
         }},
        {"levelup", [&] { user->addExp(100); }},                       // a level up
        {"refuse", [&] { MessagePop::showFail(std::string("no")); }},  // a refusal
        {"sell", [&] { SoundEffects::play(e, SoundEffects::SELL); }},
    };
    double buyLevel = 0;
    for (const Event& ev : events) {
        const Samples clip = wav(ev.effect);
        // The effect's own volume in the scene data.
        auto* source =
            h.game.component<luma::SoundSource>(std::string("SoundManager/SoundEffects/") + ev.effect);
        ASSERT_TRUE(source) << ev.effect;
        const size_t mark = h.written();
        ev.happen();
        ASSERT_TRUE(h.until(mark + clip.size() + kRate));
        auto r = besides(h.left(), 1.0);
        size_t onset = mark > 2048 ? mark - 2048 : 0;
        // Nothing but the music until the event.
        while (onset < r.size() && std::abs(r[onset]) < 1) ++onset;
        ASSERT_LT(onset, r.size()) << ev.effect << " never sounded";
        EXPECT_GE(onset + 1024, mark) << ev.effect << " before its event";
        EXPECT_LT(onset, mark + 3 * kRate) << ev.effect << " long after its event";
        // It sounds for the clip's length at the clip's level, then nothing besides the music.
        double clipRms = 0;
        for (int16_t v : clip) clipRms += static_cast<double>(v) * v;
        clipRms = std::sqrt(clipRms / static_cast<double>(clip.size()));
        const double heard = rms(r, onset, onset + clip.size());
        EXPECT_NEAR(heard / clipRms, source->volume, 0.03) << ev.effect;
        EXPECT_LT(rms(r, onset + clip.size() + 64, onset + clip.size() + kRate / 2), 1.0)
            << ev.effect << " goes on";
        if (std::string(ev.effect) == "buy") buyLevel = heard;
    }

    // The effects at half volume: a purchase sounds half as loud.
    auto* settings = h.game.component<Settings>("Settings");
    ASSERT_TRUE(settings);
    settings->setEfeitos(5);
    {
        const size_t mark = h.written();
        user->money = 1000;
        user->removeMoney(500);
        const size_t len = wav("buy").size();
        ASSERT_TRUE(h.until(mark + len + kRate));
        auto r = besides(h.left(), 1.0);
        size_t onset = mark > 2048 ? mark - 2048 : 0;
        while (onset < r.size() && std::abs(r[onset]) < 1) ++onset;
        EXPECT_NEAR(rms(r, onset, onset + len) / buyLevel, 0.5, 0.03);
    }

    // The music at half volume, from a little after the change.
    settings->setMusica(5);
    {
        const size_t mark = h.written();
        ASSERT_TRUE(h.until(mark + 2 * kRate));
        auto all = h.left();
        auto r = besides(all, 0.5);
        const size_t from = mark + kRate / 2, to = mark + 2 * kRate;
        double full = 0, rest = rms(r, from, to);
        for (size_t t = from; t < to; ++t) full += music(all, t) * music(all, t);
        full = std::sqrt(full / static_cast<double>(to - from));
        EXPECT_GT(full, 300);
        EXPECT_LT(rest / full, 0.02) << "the music is not at half its level";
    }

    // The sound button: silence, and a purchase stays silent too.
    h.game.component<PauseSoundScript>("SoundManager/SoundButton")->pause();
    {
        const size_t mark = h.written();
        user->money = 1000;
        user->removeMoney(500);
        ASSERT_TRUE(h.until(mark + 2 * kRate));
        auto all = h.left();
        double loudest = 0;
        for (size_t t = mark + kRate / 2; t < mark + 2 * kRate; ++t)
            loudest = std::max(loudest, std::abs(all[t]));
        EXPECT_EQ(loudest, 0) << "sound off, yet something sounds";
    }

    // Never clipped: nothing reaches the ends of the range.
    auto all = h.left();
    size_t clipped = 0;
    for (double v : all) clipped += v >= 32767 || v <= -32768;
    EXPECT_EQ(clipped, 0u);
}
