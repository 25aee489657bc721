// The real game started twice on one data folder, and the runner's refusals of bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/PreferenceStore.h"
#include "support/FreshDir.h"
#include "support/Game.h"
#include "support/Scripts.h"

namespace fs = std::filesystem;

namespace {

std::string storeText(const fs::path& data) {
    luma::PreferenceStore store((data / "lumavila.db").string());
    return store.getString("probe").value_or("<none>");
}

TEST(OneGamePerFolder, ASecondCopyExitsWithOneLineAndAKilledFirstDoesNotBlockTheNext) {
    const fs::path data = support::freshDir("one-game");
    { luma::PreferenceStore(data / "lumavila.db").setString("probe", "the first game's save"); }

    support::Process first(support::headlessGame(data, "frames 1\necho ready\n", {}).keepingInputOpen());
    ASSERT_TRUE(first.waitForLine("ready")) << first.errors();

    {
        support::Process second(support::headlessGame(data, "echo second ran\nstore\n"));
        second.waitForEnd();
        const int status = second.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(second.lines().empty()) << "the second copy ran its script";
        const std::string err = second.errors();
        EXPECT_NE(
            err.find("lumavila: another copy of the game is using " + data.string() + "; close it first\n"),
            std::string::npos)
            << err;
        size_t said = 0;
        for (size_t at = err.find("lumavila:"); at != std::string::npos; at = err.find("lumavila:", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << err;
    }
    EXPECT_EQ(storeText(data), "the first game's save");

    // A game killed outright leaves no lock behind.
    first.kill();
    first.wait();
    support::Process third(support::headlessGame(data, "echo third ran\n"));
    EXPECT_TRUE(third.waitForLine("third ran")) << third.errors();
    EXPECT_TRUE(WIFEXITED(third.wait()));
    fs::remove_all(data);
}

TEST(RunnerInput, BadOptionsAreRefusedWithAClearLine) {
    const fs::path data = support::freshDir("options");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const std::vector<Case> cases = {
        {{"--dt", "0.5abc"}, "--dt takes seconds between"},
        {{"--dt", "1e-9"}, "--dt takes seconds between"},
        {{"--dt", ""}, "--dt takes seconds between"},
        {{"--lang", ""}, "--lang takes en or pt-BR"},
        {{"--script", data.string()}, "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " '" + c.args[1] + "'");
        support::Process game(support::headlessGame(data, "echo ran\n", c.args));
        game.waitForEnd();
        const int status = game.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_TRUE(game.lines().empty());
        EXPECT_NE(game.errors().find(c.said), std::string::npos) << game.errors();
    }
    fs::remove_all(data);
}

}  // namespace

namespace {

TEST(RunnerInput, AStoreThatCannotOpenStopsTheRunUnlessItPlaysWithoutSaving) {
    const fs::path base = support::freshDir("no-store");
    struct Case {
        const char* name;
        fs::path data;
        const char* said;
    };
    fs::create_directories(base / "folder" / "lumavila.db");
    const std::vector<Case> cases = {
        {"a folder where the file should be", base / "folder", "is a folder, not a file"},
        {"a name too long for the file system", base / std::string(300, 'x'), "File name too long"},
    };
    for (const Case& c : cases) {
        for (bool noSave : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (noSave ? ", --no-save" : ""));
            // The later --data-dir counts.
            std::vector<std::string> args = {"--data-dir", c.data.string()};
            if (noSave) args.push_back("--no-save");
            support::Process game(support::headlessGame(base, "echo ran\n", args));
            game.waitForEnd();
            const int status = game.wait();
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), noSave ? 0 : 1);
            EXPECT_EQ(game.lines(), noSave ? std::vector<std::string>{"ran"} : std::vector<std::string>{});
            const std::string err = game.errors();
            EXPECT_NE(err.find(c.said), std::string::npos) << err;
            if (!noSave) {
                EXPECT_NE(err.find("run with --no-save to play without saving"), std::string::npos) << err;
            }
        }
    }
    EXPECT_TRUE(fs::is_directory(base / "folder" / "lumavila.db"));
    fs::remove_all(base);
}

}  // namespace

namespace {

bool anyLineHas(const std::vector<std::string>& lines, const std::string& what) {
    for (const std::string& l : lines)
        if (l.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

// The lock is held, not assumed: a game whose data folder was deleted under it takes the
// lock again when the folder is free, and otherwise never writes into the store another
// copy opened there.
TEST(OneGamePerFolder, AGameWhoseFolderWasDeletedTakesItBackOrLeavesItToTheOtherCopy) {
    const std::string newGame = std::string(support::kNewGame) + "echo ready\n";
    const std::string save = "click SaveButton\nframes 1\necho =pop\ndump Game/MessagePop\necho saved\n";
    {
        SCOPED_TRACE("another copy started on the folder made again");
        const fs::path data = support::freshDir("lock-lost");
        support::Process a(support::headlessGame(data, newGame).keepingInputOpen());
        ASSERT_TRUE(a.waitForLine("ready")) << a.errors();
        fs::remove_all(data);
        support::Process b(support::headlessGame(data, "frames 1\necho b ready\n").keepingInputOpen());
        ASSERT_TRUE(b.waitForLine("b ready")) << b.errors();
        a.send(save);
        ASSERT_TRUE(a.waitForLine("saved"));
        EXPECT_TRUE(anyLineHas(a.lines(), "Another copy of Lumavila took this save folder"));
        a.send("quit\n");
        a.wait();
        b.send("quit\n");
        b.wait();
        luma::PreferenceStore store((data / "lumavila.db").string());
        EXPECT_FALSE(store.getString("user")) << "the first game wrote into the other copy's store";
    }
    {
        SCOPED_TRACE("the folder deleted and left free");
        const fs::path data = support::freshDir("lock-retaken");
        support::Process a(support::headlessGame(data, newGame).keepingInputOpen());
        ASSERT_TRUE(a.waitForLine("ready")) << a.errors();
        fs::remove_all(data);
        a.send(save);
        ASSERT_TRUE(a.waitForLine("saved"));
        EXPECT_FALSE(anyLineHas(a.lines(), "Another copy of Lumavila took this save folder"));
        // The lock is really held again: another copy is turned away.
        support::Process c(support::headlessGame(data, "echo c ran\n"));
        c.waitForEnd();
        const int status = c.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_TRUE(c.lines().empty());
        a.send("quit\n");
        a.wait();
        luma::PreferenceStore store((data / "lumavila.db").string());
        EXPECT_NE(store.getString("user").value_or("").find("Casa da Ana"), std::string::npos);
    }
}
