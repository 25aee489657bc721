// The game saves by itself on the way out: a player who buys something and then closes
// the game, however, finds it at the next start without ever pressing the save button.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/PreferenceStore.h"
#include "platform/Registry.h"
#include "support/FreshDir.h"
#include "support/Game.h"
#include "support/Scripts.h"

namespace fs = std::filesystem;

namespace {

// A new game from the title, a few seconds of salary and a vase bought from the living
// room page of the shop; then the money changes once more, unsaved by any purchase.
const std::string kNewGameAndAVase =
    std::string(support::kNewGame) + support::kBuyAVase + "call Game/User User.removeMoney 100\n";

struct Saved {
    bool any = false;
    double money = -1;
    std::vector<std::string> items;
};

Saved savedGame(const fs::path& dir) {
    Saved s;
    luma::PreferenceStore store((dir / "lumavila.db").string());
    auto text = store.getString("user");
    if (!text) return s;
    luma::Json record = luma::Json::parse(*text);
    s.any = true;
    s.money = record.value("money", -1.0);
    for (const auto& item : record["houseItems"]) s.items.push_back(item.value("prefabName", ""));
    return s;
}

struct WayOut {
    const char* name;
    int signal;          // sent once the game waits; 0: the script itself ends the game
    const char* ending;  // the last lines of the script
};

}  // namespace

TEST(AutoSave, EveryWayOutKeepsWhatWasBoughtWithoutPressingSave) {
    const WayOut ways[] = {
        {"SIGTERM while playing", SIGTERM, "echo ready\nwait 600\n"},
        {"SIGINT while playing", SIGINT, "echo ready\nwait 600\n"},
        {"SIGHUP while playing", SIGHUP, "echo ready\nwait 600\n"},
        // The game waits for its next command: the signal interrupts the read.
        {"SIGTERM while waiting for input", SIGTERM, "echo ready\n"},
        {"the runner's quit", 0, "echo ready\nquit\n"},
        {"the title's Quit, after the menu's Back to title", 0,
         "echo ready\nclick MenuButton\nframes 1\nclick VoltarInicio\nframes 2\nclick Title/Sair\nframes "
         "1\n"},
        {"the menu's Quit", 0,
         "echo ready\nclick MenuButton\nframes 1\nclick Janela/Painel/Sair\nframes 1\n"},
        {"the end of the script", 0, "echo ready\n"},
    };
    int run = 0;
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        fs::path dir = support::freshDir("autosave-" + std::to_string(run++));
        support::Process game(
            support::headlessGame(dir, std::string(kNewGameAndAVase) + way.ending).keepingInputOpen());
        ASSERT_TRUE(game.waitForLine("ready", 120)) << game.errors();
        if (way.signal) {
            game.signal(way.signal);
        } else {
            game.closeInput();
        }
        int status = game.wait();
        if (way.signal) {
            // Saved first, then ended by the signal, as a caller of kill expects.
            ASSERT_TRUE(WIFSIGNALED(status)) << game.errors();
            EXPECT_EQ(WTERMSIG(status), way.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << game.errors();
        }
        Saved saved = savedGame(dir);
        ASSERT_TRUE(saved.any) << game.errors();
        EXPECT_EQ(saved.items, std::vector<std::string>{"Vaso Variant(Clone)"});
        // The salary comes in thousands and the vase cost 2500: a save at the purchase
        // holds ...500, and only the save on the way out holds the last 100 taken.
        EXPECT_EQ(static_cast<long long>(saved.money) % 1000, 400) << saved.money;
        EXPECT_EQ(game.errors().find("[error]"), std::string::npos) << game.errors();
    }
}
