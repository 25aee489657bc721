// The child-process helper every test starts the game with, on small shell programs: a
// chatty child never blocks, waits end on what the child says, and its ending is told
// as a shell tells it.
#include "support/Process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

namespace {

support::Command sh(const std::string& program) {
    support::Command c;
    c.args = {"sh", "-c", program};
    return c;
}

TEST(Process, MoreOutputThanAPipeHoldsOnBothStreamsNeverBlocksTheChild) {
    // 2 MB on each, far over a pipe's 64 KB, before the line the test waits for.
    support::Process p(
        sh("head -c 2000000 /dev/zero | tr '\\0' x; echo; head -c 2000000 /dev/zero >&2; echo done"));
    EXPECT_TRUE(p.waitForLine("done"));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.lines().size(), 2u);
    EXPECT_EQ(p.lines()[0].size(), 2000000u);
    EXPECT_EQ(p.errors().size(), 2000000u);
}

TEST(Process, AWaitEndsWhenTheOutputClosesWithoutTheLine) {
    support::Process ended(sh("echo other; exit 3"));
    EXPECT_FALSE(ended.waitForLine("never"));
    EXPECT_EQ(ended.exitCode(), 3);
    EXPECT_EQ(ended.lines(), std::vector<std::string>{"other"});

    // Killed while it waits on its input: the wait ends with it, and the end is the signal's.
    support::Process waiting(sh("echo ready; read line; echo never").keepingInputOpen());
    ASSERT_TRUE(waiting.waitForLine("ready"));
    EXPECT_TRUE(waiting.killIfRunning());
    EXPECT_FALSE(waiting.waitForLine("never"));
    EXPECT_EQ(waiting.exitCode(), 128 + SIGKILL);
    EXPECT_FALSE(waiting.killIfRunning()) << "a child already reaped is not killed again";
}

TEST(Process, InputEnvironmentAndMergedErrorsReachTheChild) {
    support::Command c = sh("read a; echo \"got $a $LUMA_PROCESS_TEST\"; read b; echo \"then $b\" >&2");
    c.input = "one\n";
    c.env.push_back({"LUMA_PROCESS_TEST", "set"});
    c.errorsToOutput = true;
    support::Process p(std::move(c).keepingInputOpen());
    ASSERT_TRUE(p.waitForLine("got one set"));
    p.send("two\n");
    EXPECT_TRUE(p.waitForLine("then two"));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.errors(), "");

    // Input not kept open ends with its script: a child reading on sees the end.
    support::Command once = sh("cat; echo end");
    once.input = "only\n";
    support::Process q(std::move(once));
    EXPECT_TRUE(q.waitForLine("end"));
    EXPECT_EQ(q.lines(), (std::vector<std::string>{"only", "end"}));
}

}  // namespace
