// The real game in its window (under a display such as Xvfb): a vase bought and never
// saved by the button is there at the next start, whether the game was ended by SIGTERM
// or its window was closed the way a window manager closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/PreferenceStore.h"
#include "platform/Registry.h"
#include "support/FreshDir.h"
#include "support/Game.h"
#include "support/Scripts.h"
#include "window/CloseWindow.h"

namespace fs = std::filesystem;

namespace {

const std::string kNewGameAndAVase = std::string(support::kNewGame) + support::kBuyAVase +
                                     "call Game/User User.removeMoney 100\necho ready\nwait 600\n";

}  // namespace

TEST(AutoSaveInTheWindow, SigtermAndClosingTheWindowBothKeepTheLastChange) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    for (bool closeIt : {false, true}) {
        SCOPED_TRACE(closeIt ? "the window closed" : "SIGTERM");
        fs::path dir = support::freshDir(closeIt ? "window-autosave-close" : "window-autosave-term");
        support::Process game(support::gameCommand(dir, kNewGameAndAVase).keepingInputOpen());
        ASSERT_TRUE(game.waitForLine("ready", 240)) << game.errors();
        if (closeIt) {
            ASSERT_TRUE(closeWindowOf(game.pid())) << "the game's window was not found on the display";
        } else {
            game.signal(SIGTERM);
        }
        int status = game.wait();
        if (closeIt) {
            ASSERT_TRUE(WIFEXITED(status)) << game.errors();
            EXPECT_EQ(WEXITSTATUS(status), 0) << game.errors();
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << game.errors();
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        }
        luma::PreferenceStore store((dir / "lumavila.db").string());
        auto text = store.getString("user");
        ASSERT_TRUE(text) << game.errors();
        luma::Json record = luma::Json::parse(*text);
        ASSERT_EQ(record["houseItems"].size(), 1u);
        EXPECT_EQ(record["houseItems"][0].value("prefabName", ""), "Vaso Variant(Clone)");
        // The vase cost 2500 and the salary comes in thousands: ...400 is the last 100 taken.
        EXPECT_EQ(static_cast<long long>(record.value("money", 0.0)) % 1000, 400);
        fs::remove_all(dir);
    }
}
