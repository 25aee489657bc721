// What the player is shown after a purchase, a job and a move: a pop with the amount (or
// the room) where it happened, which goes again after a moment. A sale shows nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"

using luma::Json;

namespace {

// The texts of the pops on screen: each is a root of its own.
std::vector<std::string> pops(const Json& dump) {
    std::vector<std::string> out;
    for (const Json& r : dump["roots"])
        if (r.value("name", "").rfind("CoinPop", 0) == 0) out.push_back(e2e::textOf(e2e::nodeAt(r, "Texto")));
    return out;
}

using e2e::tap;

}  // namespace

TEST(Feedback, APurchaseAJobAndAMoveEachShowWhatHappenedAndASaleShowsNothing) {
    const std::string bed = "Cama Variant(Clone)";
    // The bed is bought in the living room, sent on to the bedroom and sold there.
    std::string script = std::string(e2e::kNewGame) +
                         "wait 87\nclick Loja\nframes 1\nclick AbaQuarto\nframes 1\n" +
                         "click Paginas/Quarto/Cama\necho =bought\ndump\nframes 60\necho =later\ndump\n" +
                         // The musician's job is ready after its first three minutes.
                         "click JobsOpen\nframes 1\nwait 181\nclick JobsWindow/Musico\necho =worked\ndump\n" +
                         "click JobsWindow/Fechar\nframes 60\n" + tap(bed) +
                         "click UserInterface/ItemMenu/NextRoomButton\necho =moved\ndump\nframes 60\n" +
                         "click Right\nframes 1\n" + tap(bed) +
                         "click UserInterface/ItemMenu/SellButton\nframes 1\nclick "
                         "SellOptions/ConfirmButton\necho =sold\ndump\n";
    auto run = e2e::runGame(support::freshDir("feedback"), script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;

    EXPECT_EQ(pops(run.at("bought")), (std::vector<std::string>{"- $ 300,00"}));
    EXPECT_TRUE(pops(run.at("later")).empty()) << "a pop stays";
    EXPECT_EQ(pops(run.at("worked")), (std::vector<std::string>{"+ $ 200,00"}));
    EXPECT_EQ(pops(run.at("moved")), (std::vector<std::string>{">> " + e2e::wording("QUARTO", "en")}));
    EXPECT_TRUE(pops(run.at("sold")).empty()) << "a sale shows no message";
}
