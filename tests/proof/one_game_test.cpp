// The real game started twice on one data folder, and the runner's refusals of bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/PreferenceStore.h"
#include "proof/GameProcess.h"

namespace fs = std::filesystem;

namespace {

std::string storeText(const fs::path& data) {
    luma::PreferenceStore store((data / "lumavila.db").string());
    return store.getString("probe").value_or("<none>");
}

TEST(OneGamePerFolder, ASecondCopyExitsWithOneLineAndAKilledFirstDoesNotBlockTheNext) {
    const fs::path data = proof::freshDir("one-game");
    { luma::PreferenceStore(data / "lumavila.db").setString("probe", "the first game's save"); }

    proof::GameProcess first(data, "frames 1\necho ready\n", {}, /*keepInputOpen=*/true);
    ASSERT_TRUE(first.readLine("ready")) << first.errors();

    {
        proof::GameProcess second(data, "echo second ran\nstore\n");
        while (second.readUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30))) {
        }
        const int status = second.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(second.lines().empty()) << "the second copy ran its script";
        // stderr.txt is shared by both runs: the second's is what starts with its name.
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
    proof::GameProcess third(data, "echo third ran\n");
    EXPECT_TRUE(third.readLine("third ran")) << third.errors();
    EXPECT_TRUE(WIFEXITED(third.wait()));
    fs::remove_all(data);
}

TEST(RunnerInput, BadOptionsAreRefusedWithAClearLine) {
    const fs::path data = proof::freshDir("options");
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
        fs::remove(data / "stderr.txt");
        proof::GameProcess game(data, "echo ran\n", c.args);
        while (game.readUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30))) {
        }
        const int status = game.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_TRUE(game.lines().empty());
        EXPECT_NE(game.errors().find(c.said), std::string::npos) << game.errors();
    }
    fs::remove_all(data);
}

}  // namespace
