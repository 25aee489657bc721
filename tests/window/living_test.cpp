// The game itself in a window: a character's face and the television's picture as the
// player sees them, read back from the game's own screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/FreshDir.h"
#include "support/Game.h"
#include "support/WindowDriver.h"

namespace fs = std::filesystem;

namespace {

using support::Rgb;
using support::Shot;

int darkness(Rgb c) {
    return 765 - (c.r + c.g + c.b);
}

// A fresh data folder; the scripts go beside it, in its parent.
fs::path freshData(const std::string& name) {
    fs::path dir = support::freshDir("living-" + name) / "data";
    fs::create_directories(dir);
    return dir;
}

// Runs the game on a script, headless (at one second a frame, to let the needs fall
// quickly) or in its window (at 1/60 s a frame). The exit code.
int play(const fs::path& data, const std::string& script, bool window) {
    const fs::path file = data.parent_path() / (window ? "window-script" : "headless-script");
    std::ofstream(file) << script;
    support::Command c =
        support::gameWith({"--lang", "en", "--data-dir", data.string(), "--script", file.string()});
    if (!window) c.args.insert(c.args.begin() + 1, {"--headless", "--dt", "1"});
    c.env.push_back({"SDL_AUDIODRIVER", "dummy"});
    support::Process game(std::move(c));
    const int code = game.exitCode();
    if (code != 0) ADD_FAILURE() << game.output() << game.errors();
    return code;
}

// A new game with Ana, `seconds` of play, then a save: the next start opens the house view.
const std::string kNewGameThenSave = R"S(frames 2
click Jogar
frames 2
click casa-a
frames 1
type HouseChoice/NameChoice/Input Casa da Ana
click Comprar
frames 2
click Slot-ana
frames 1
type CharacterWindow/NameChoice/Input Ana
click Confirm
)S";

std::string newGameThenSave(int seconds) {
    return kNewGameThenSave + "frames " + std::to_string(seconds) + "\nclick SaveButton\nframes 1\nquit\n";
}

// Ana stands at (0, -180) in a 120 x 200 picture centred there: a point of her picture
// (x right, y down from its top-left corner) on the canvas.
float anaX(float px) {
    return -60 + px;
}
float anaY(float py) {
    return -80 - py;
}

}  // namespace

TEST(LivingWindow, AnaLooksTiredOnceHerEnergyIsAtTheWarningLevelAndTheTelevisionMoves) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the game's window needs a display (run under xvfb-run)";
    // Energy falls 1 a tick (3 s): 185 s of play leave her at 40 or a little under, while
    // hunger and happiness are still above the line. Two seconds leave her content.
    struct Run {
        const char* name;
        int seconds;
        fs::path data;
        Shot face;
    };
    std::vector<Run> runs{{"content", 2, {}, {}}, {"tired", 185, {}, {}}};
    for (Run& r : runs) {
        r.data = freshData(r.name);
        ASSERT_EQ(play(r.data, newGameThenSave(r.seconds), false), 0) << r.name;
        // The same half second after the house view opens in both, so both show the first
        // frame of their face (not a breath or a blink).
        // A screenshot is taken as the next frame is drawn.
        std::string look = "frames 30\nscreenshot face.png\nframes 1\n";
        if (std::string(r.name) == "tired")
            look += R"S(click Loja
frames 1
click AbaSala
frames 1
click Paginas/Sala/TV
frames 1
click "ana(Clone)(Clone)"
frames 1
press "TV Variant(Clone)"
frames 1
release "TV Variant(Clone)"
frames 1
click UserInterface/ItemMenu/ActionButton
frames 1
click "ana(Clone)(Clone)"
wait 3
screenshot tv1.png
frames 36
screenshot tv2.png
frames 1
)S";
        ASSERT_EQ(play(r.data, look + "quit\n", true), 0) << r.name;
        r.face = support::loadShot(r.data / "screenshots" / "face.png");
        ASSERT_TRUE(r.face.ok()) << r.name;
    }
    const Shot& content = runs[0].face;
    const Shot& tired = runs[1].face;

    // Above her eyes' centre line: the open eyes of a content face are dark there, the
    // heavy lids of a tired one leave skin.
    for (float px : {47.0f, 71.0f}) {
        Rgb c = content.canvas(anaX(px), anaY(53)), t = tired.canvas(anaX(px), anaY(53));
        EXPECT_GT(darkness(c), 500) << "content eye at " << px;
        EXPECT_LT(darkness(t), 250) << "tired eye at " << px;
    }
    // The rest of her is the same picture: her dress and legs did not move.
    for (float py : {120.0f, 165.0f}) {
        Rgb c = content.canvas(anaX(50), anaY(py)), t = tired.canvas(anaX(50), anaY(py));
        EXPECT_LT(std::abs(c.r - t.r) + std::abs(c.g - t.g) + std::abs(c.b - t.b), 24) << "at " << py;
    }

    // The television she watches, put at the middle of the room by the shop, shows a
    // different picture 0.6 s later.
    Shot tv1 = support::loadShot(runs[1].data / "screenshots" / "tv1.png"),
         tv2 = support::loadShot(runs[1].data / "screenshots" / "tv2.png");
    ASSERT_TRUE(tv1.ok() && tv2.ok());
    int changed = 0;
    for (int y = -30; y <= 36; y += 3)
        for (int x = -75; x <= 75; x += 3) {
            Rgb a = tv1.canvas(x, y), b = tv2.canvas(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++changed;
        }
    EXPECT_GT(changed, 40) << "pixels of the screen that changed";
    // Outside the screen, the wall above it stays as it was.
    for (int x = -300; x <= 300; x += 50) {
        Rgb a = tv1.canvas(x, 200), b = tv2.canvas(x, 200);
        EXPECT_LT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 24) << "wall at " << x;
    }
}
