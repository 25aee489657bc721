// Money and experience of the player.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GameFixture.h"
#include "game/UserVO.h"
#include "house/HouseController.h"
#include "platform/RecordJson.h"

using gametest::GameWorld;
using gametest::readGolden;

namespace {

// One purchase attempt against the 7500 a fresh game starts with: the price asked, whether
// removeMoney should accept it, and the balance expected afterwards. A refused price must leave
// the balance as it was.
struct Payment {
    double price;
    bool paid;
    double left;
};

class RemoveMoney : public ::testing::TestWithParam<Payment> {};

TEST_P(RemoveMoney, PaysOnlyWhatTheBalanceCovers) {
    GameWorld g;
    g.start();
    EXPECT_EQ(g.user().removeMoney(GetParam().price), GetParam().paid) << GetParam().price;
    EXPECT_EQ(g.user().money, GetParam().left);
}

// The edge is inclusive: 7500 is paid and leaves 0, while 7500.01 is refused. NaN makes every
// ordered comparison false, so a test of price > money alone would let it through, and subtracting
// minus infinity would make the balance infinite.
INSTANTIATE_TEST_SUITE_P(Edges, RemoveMoney,
                         ::testing::Values(Payment{7500, true, 0}, Payment{7500.01, false, 7500},
                                           Payment{0, true, 7500}, Payment{2500, true, 5000},
                                           // Not a number never reaches the balance.
                                           Payment{std::numeric_limits<double>::quiet_NaN(), false, 7500},
                                           Payment{-std::numeric_limits<double>::infinity(), false, 7500},
                                           Payment{std::numeric_limits<double>::infinity(), false, 7500}));

TEST(Salary, IsTheLevelTimesAThousand) {
    GameWorld g;
    g.start();
    User& u = g.user();
    for (auto [level, pay] : {std::pair{1, 1000.0}, {3, 3000.0}, {12, 12000.0}}) {
        // Starting from 0.5 shows that the salary is added to the balance and does not replace it:
        // level 3 gives 3000.5. Halves are exact in a double, so plain equality holds.
        u.money = 0.5;
        u.level = level;
        u.setSalary();
        EXPECT_EQ(u.money, 0.5 + pay) << level;
    }
}

class Experience : public ::testing::Test {
protected:
    // buscarValoresMenu has to follow start: until it runs, addExp changes the numbers but leaves
    // the labels at their scene text.
    void SetUp() override {
        g.start();
        g.user().buscarValoresMenu();
    }
    std::string expText() { return g.w.find("ExpValueText")->getComponent<luma::TextLabel>()->text; }
    std::string lvlText() { return g.w.find("lvlValueText")->getComponent<luma::TextLabel>()->text; }
    float bar() { return g.w.find("ExpValueBar")->getComponent<luma::ImageWidget>()->fill; }
    // Call this only once Pops/BG is known to be found, since the result of find is dereferenced
    // unchecked.
    std::string floating() { return g.w.find("Pops/BG/T")->getComponent<luma::TextLabel>()->text; }
    GameWorld g;
};

// 95 + 4 stops one short of the threshold, giving 99/100 and a bar of 0.99. One more point reaches
// exactly 100, which already counts as a level and leaves 0.
TEST_F(Experience, JustBelowAndAtALevel) {
    User& u = g.user();
    u.addExp(95);
    u.addExp(4);
    EXPECT_EQ(expText(), "Exp: 99/100");
    EXPECT_FLOAT_EQ(bar(), 0.99f);
    EXPECT_EQ(u.level, 1);
    EXPECT_FALSE(g.w.find("Pops/BG"));  // hidden: no level gained yet
    u.addExp(1);
    EXPECT_EQ(expText(), "Exp: 0/100");
    EXPECT_EQ(bar(), 0.0f);
    EXPECT_EQ(u.level, 2);
    EXPECT_EQ(lvlText(), "2");
    ASSERT_TRUE(g.w.find("Pops/BG"));
    EXPECT_EQ(floating(), "Wow, lvl +1");
    EXPECT_EQ(g.w.find("Pops/BG")->localPosition(), (luma::Vec3{-227, 121, 0}));
}

// 250 points take off 100 once, leaving 150 at level 2 with the bar capped at 1. The surplus waits
// for the next call: 150 + 5 - 100 = 55 at level 3.
TEST_F(Experience, OneLevelPerCallAtMost) {
    User& u = g.user();
    u.addExp(250);
    EXPECT_EQ(u.level, 2);
    EXPECT_EQ(u.getExpAtual(), 150);
    EXPECT_EQ(expText(), "Exp: 150/100");
    EXPECT_EQ(bar(), 1.0f);  // full
    u.addExp(5);
    EXPECT_EQ(u.level, 3);
    EXPECT_EQ(u.getExpAtual(), 55);
    EXPECT_EQ(expText(), "Exp: 55/100");
    EXPECT_FLOAT_EQ(bar(), 0.55f);
    EXPECT_EQ(u.getExpMaximo(), 100);
}

TEST(ExperienceWithoutMenu, ChangesTheNumbersOnly) {
    GameWorld g;
    g.start();
    g.user().addExp(120);
    EXPECT_EQ(g.user().level, 2);
    // 120 points gave level 2 with 20 left over, yet the label still holds its scene text because
    // the menu values were not fetched.
    EXPECT_EQ(g.w.find("ExpValueText")->getComponent<luma::TextLabel>()->text, "scene");
    // The menu then shows the restored values.
    g.user().buscarValoresMenu();
    EXPECT_EQ(g.w.find("ExpValueText")->getComponent<luma::TextLabel>()->text, "Exp: 20/100");
    EXPECT_EQ(g.w.find("lvlValueText")->getComponent<luma::TextLabel>()->text, "2");
    EXPECT_FLOAT_EQ(g.w.find("ExpValueBar")->getComponent<luma::ImageWidget>()->fill, 0.2f);
}

TEST(Selling, AddsTheSellPriceOnceAndDropsEveryEntryWithTheId) {
    GameWorld g;
    g.startWith(readGolden("household.json"));
    User& u = g.user();
    ASSERT_EQ(u.houseItems.size(), 3u);
    Item* cama = u.houseItems[1].get();  // id 7
    ASSERT_EQ(cama->getId(), 7);
    // A second entry of the same id (the list is the house view's) goes as well.
    u.houseItems.push_back(cama);
    const double before = u.money;
    u.venderItem(cama);
    EXPECT_DOUBLE_EQ(u.money, before + 25500);
    ASSERT_EQ(u.houseItems.size(), 2u);
    EXPECT_EQ(u.houseItems[0]->getId(), 3);
    EXPECT_EQ(u.houseItems[1]->getId(), 9);
    // Tapped twice before the end of the frame: paid once.
    u.venderItem(cama);
    EXPECT_DOUBLE_EQ(u.money, before + 25500);
    // The bed's node leaves the room only when a frame runs, so the children are counted after
    // one.
    g.w.frames(1);
    EXPECT_EQ(g.room("Quarto-1")->childCount(), 2u);  // the walls and the other bed
}

// 12345 * 0.85 is 10493.25, so rounding to whole money would show up here.
TEST(Selling, AFractionalSellPriceIsKeptExactly) {
    GameWorld g;
    g.startWith(readGolden("household.json"));
    User& u = g.user();
    Item* sofa = u.houseItems[2].get();
    ASSERT_DOUBLE_EQ(sofa->sellPrice, 12345 * 0.85);
    const double before = u.money;
    u.venderItem(sofa);
    EXPECT_EQ(u.money, before + sofa->sellPrice);  // the money itself is not rounded
}

}  // namespace

namespace {

TEST(ExperienceWithoutMenu, CountersStopAtTheirLimitAndARecordBeyondItIsRefused) {
    // At the limit the counters stay there: what is saved is read back.
    {
        GameWorld g;
        std::string text = readGolden("empty.json");
        const std::string max = std::to_string(UserVO::MAX_COUNT);
        // The replaced lengths, 12 here and 9 for the level, must match the searched literals
        // exactly, or the record stops being valid JSON.
        text.replace(text.find("\"expAtual\":0"), 12, "\"expAtual\":" + max);
        text.replace(text.find("\"level\":1"), 9, "\"level\":" + max);
        g.startWith(text);
        User& u = g.user();
        u.addExp(5);
        // Adding the largest int to a counter already at its limit would overflow a plain int sum,
        // so the cap has to hold for huge gains too.
        u.addExp(std::numeric_limits<int>::max());
        EXPECT_EQ(u.level, UserVO::MAX_COUNT);
        EXPECT_LE(u.getExpAtual(), UserVO::MAX_COUNT);
        u.setSalary();
        EXPECT_EQ(u.money, 7500.0 + UserVO::MAX_COUNT * 1000.0);
        u.saveUser();
        // Reads back what saveUser just stored: a record written at the limit must still pass the
        // range check on loading.
        auto back = luma::RecordJson::read<UserVO>(g.stored());
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->outOfRange());
    }
    // Beyond it (only a hand-edited record) the record is not played: it is kept aside.
    for (const char* field : {"\"expAtual\":0", "\"level\":1", "\"itemControlId\":4"}) {
        SCOPED_TRACE(field);
        GameWorld g;
        std::string text = readGolden("empty.json");
        const std::string f = field;
        // Keeps the field name and colon and swaps the number, so "level":1 becomes
        // "level":2147483647. That still fits a 32-bit int, so the refusal comes from the range
        // and not from parsing.
        text.replace(text.find(f), f.size(), f.substr(0, f.find(':') + 1) + "2147483647");
        g.startWith(text);
        EXPECT_FALSE(g.user().house);
        // The refused text is kept unchanged, character for character, under its own preference
        // key.
        EXPECT_EQ(g.w.engine->prefs().getString("user.unreadable"), text);
    }
}

}  // namespace
