// The prices against the clock (docs/economy.md): a new player who looks after one
// character, without videos or jobs, buys a bed within the first minutes and the first
// house upgrade within the hour.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "e2e/GameRun.h"

namespace {

using e2e::component;
using e2e::Json;

std::string tap(const std::string& item) {
    return "press \"" + item + "\"\nframes 1\nrelease \"" + item + "\"\nframes 1\n";
}
std::string action(const std::string& item) {
    return tap(item) + "click UserInterface/ItemMenu/ActionButton\nframes 1\n";
}
std::string counterAction(const std::string& item) {
    return tap(item) + "click UserInterface/ItemMenu/CounterActionButton\nframes 1\n";
}
std::string buy(const std::string& page, const std::string& item) {
    return "click Loja\nframes 1\nclick Aba" + page + "\nframes 1\nclick Paginas/" + page + "/" + item +
           "\nframes 1\n";
}
const char* const kLeft = "click Left\nframes 1\n";
const char* const kRight = "click Right\nframes 1\n";

const std::string kBed = "Cama Variant(Clone)", kTv = "TV Variant(Clone)",
                  kCupboard = "Armario Variant(Clone)";

TEST(Economy, ACaringPlayerBuysABedAtOnceAndTheFirstUpgradeWithinTheHour) {
    // Rooms from the left: living room, bedroom, kitchen. Ana, selected, follows the view.
    std::string script = std::string(e2e::kNewGame) + "click ana(Clone)\nframes 1\n" + kRight + "wait 87\n" +
                         buy("Quarto", "Cama") + action(kBed) +
                         "echo =bed\ndump User\necho =bedClock\ndump ana(Clone)\n";
    // A cupboard for her meals and a television for her mood, as soon as they are paid.
    script += std::string("wait 45\n") + kRight + buy("Cozinha", "Armario") + "wait 135\n" + kLeft + kLeft +
              buy("Sala", "TV") + "echo =furnished\ndump User\n";
    // Then, over and over: a sleep, some television, two salads.
    const int kCycles = 15;
    for (int k = 0; k < kCycles; ++k) {
        script += kRight + action(kBed) + kLeft + "wait 90\n";
        script += action(kTv) + "wait 120\n" + counterAction(kTv);
        script += std::string(kRight) + kRight + action(kCupboard) +
                  "click ArmarioMenu/Salada\nframes 1\nclick ArmarioMenu/Salada\nframes 1\n"
                  "click ArmarioMenu/CloseButton\nframes 1\n" +
                  kLeft + kLeft;
        script += "echo =user" + std::to_string(k) + "\ndump User\necho =ana" + std::to_string(k) +
                  "\ndump ana(Clone)\n";
    }
    script +=
        "click HouseUpgrade\nframes 1\nclick HouseUpgrade/Confirmar/Sim\nframes 2\necho =upgraded\ndump "
        "User\n"
        "echo =clock\ndump ana(Clone)\necho =house2\ndump casa-a(Clone)\n";

    auto run = e2e::runGame(e2e::freshDir("economy"), script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;

    // Ana's own clock is the time played since she was made.
    auto played = [&](const std::string& label) {
        Json a = run.at(label);
        const Json* c = component(&a, "Character");
        EXPECT_TRUE(c) << label;
        return c ? (*c)["time"].get<double>() : -1.0;
    };
    auto user = [&](const std::string& label) {
        Json u = run.at(label);
        const Json* c = component(&u, "User");
        EXPECT_TRUE(c) << label;
        return c ? *c : Json::object();
    };
    EXPECT_EQ(user("bed")["houseItems"].size(), 1u);
    EXPECT_LT(played("bedClock"), 180.0) << "the first bed within three minutes";
    EXPECT_EQ(user("furnished")["houseItems"].size(), 3u);

    double affordableAt = -1;
    for (int k = 0; k < kCycles && affordableAt < 0; ++k)
        if (user("user" + std::to_string(k))["money"].get<double>() >= 500000.0)
            affordableAt = played("ana" + std::to_string(k));
    ASSERT_GT(affordableAt, 0) << "the upgrade was never affordable";
    EXPECT_LT(affordableAt, 3600.0);
    std::cout << "first upgrade affordable after " << affordableAt / 60 << " minutes of play\n";

    const Json before = user("user" + std::to_string(kCycles - 1)), after = user("upgraded");
    EXPECT_EQ(after["house"], "@Prefabs/House/house2");
    EXPECT_GE(after["money"].get<double>(), before["money"].get<double>() - 500000.0);
    EXPECT_LT(after["money"].get<double>(), before["money"].get<double>() - 500000.0 + 10000.0);
    EXPECT_LT(played("clock"), 3600.0) << "upgraded within the hour";

    // The upgrade rebuilt the rooms with a second bedroom and carried every item along.
    Json house = run.at("house2");
    const Json* rooms = e2e::nodeAt(house, "HouseController/Comodos");
    ASSERT_TRUE(rooms);
    EXPECT_TRUE(e2e::nodeAt(*rooms, "Quarto-2"));
    const std::pair<const char*, std::string> placed[] = {
        {"Quarto-1", kBed}, {"Cozinha-1", kCupboard}, {"Sala de Estar-1", kTv}};
    for (const auto& [room, item] : placed)
        EXPECT_TRUE(e2e::nodeAt(*rooms, std::string(room) + "/" + item + "(Clone)")) << room << " " << item;
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(house, "HouseMenu(Clone)/HouseUpgrade/Nivel/Valor")), "2");
    EXPECT_EQ(after["houseItems"].size(), 3u);
}

}  // namespace
