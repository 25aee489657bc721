// The rating prompt: its one check per run after 300 seconds, the day rule in plain
// calendar readings, and the rating button.
#include <gtest/gtest.h>

#include "ads/RatingController.h"
#include "game/User.h"
#include "platform/RecordJson.h"
#include "support/TestWorld.h"

using luma::DateTime;
using luma::test::TestWorld;

namespace {

const char* kScene = R"({"name": "Root", "children": [
  {"name": "User", "components": [{"class": "User"}]},
  {"name": "Rating", "components": [{"class": "RatingController", "rateScreen": "Rating/RateScreen",
     "storeUrl": "https://play.google.com/store/apps/details", "packageId": "com.lumavila.game"}],
   "children": [{"name": "RateScreen", "active": false}]}]})";

const DateTime kStart{2026, 1, 9, 7, 5, 3, 0};

struct Rating : ::testing::Test {
    TestWorld w;
    Rating() { w.restart(); }  // a store file, so runs follow one another
    // A new run at local time `now`, played `seconds` long.
    void run(DateTime now, double seconds, int utcOffsetMinutes = 0) {
        w.restart();
        w.clock->now = now;
        w.clock->utcOffsetMinutes = utcOffsetMinutes;
        ASSERT_NE(w.loadScene(kScene), nullptr);
        w.seconds(seconds);
    }
    bool shown() { return w.engine->find("Rating/RateScreen") != nullptr; }
    RatingController& rating() { return *w.find("Rating")->getComponent<RatingController>(); }
    std::optional<std::string> initialDate() { return w.engine->prefs().getString("initialDate"); }
    std::string dateOf(DateTime utc) {
        return luma::RecordJson::write(RatingController::JsonDateTime{luma::fileTimeFromUtc(utc)});
    }
    DateTime at(int days, int hours, int seconds = 0) {
        DateTime d = kStart.addDays(days);
        int64_t ft = luma::fileTimeFromUtc(d) + (int64_t(hours) * 3600 + seconds) * 10'000'000;
        return luma::utcFromFileTime(ft);
    }
};

TEST_F(Rating, FirstRunNotesTheMomentAndShowsNothing) {
    run(kStart, 299);
    EXPECT_FALSE(initialDate());
    w.seconds(2);
    EXPECT_EQ(initialDate(), dateOf(kStart));
    EXPECT_EQ(*initialDate(), R"({"value":)" + std::to_string(luma::fileTimeFromUtc(kStart)) + "}");
    EXPECT_FALSE(shown());
    EXPECT_FALSE(rating().getPodeMostrar());

    // Later the same day: nothing shown, nothing rewritten.
    run(at(0, 10), 301);
    EXPECT_FALSE(shown());
    EXPECT_EQ(initialDate(), dateOf(kStart));
}

TEST_F(Rating, TwoDaysLaterShowsOnceInTheRun) {
    run(kStart, 301);
    run(at(2, 0), 299);
    EXPECT_FALSE(shown());
    w.seconds(2);
    EXPECT_TRUE(shown());
    w.engine->find("Rating/RateScreen")->setActive(false);
    w.seconds(400);
    EXPECT_FALSE(shown());
    EXPECT_EQ(initialDate(), dateOf(kStart));
}

TEST_F(Rating, DayRuleComparesPlainReadingsAcrossTimeZones) {
    struct Case {
        int offsetMinutes;
        int hours, seconds;
        bool shown;
    } cases[] = {
        {0, 24, 0, false},    {0, 24, 1, true},     // a day, then a second more
        {-180, 27, 0, false}, {-180, 27, 1, true},  // three hours behind UTC: 27 hours
        {120, 22, 0, false},  {120, 22, 1, true},   // two hours ahead: 22 hours
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offsetMinutes) + " " + std::to_string(c.hours) + "h " +
                     std::to_string(c.seconds) + "s");
        w.engine->prefs().deleteKey("initialDate");
        run(kStart, 301, c.offsetMinutes);  // the clock stands still: the check sees kStart
        ASSERT_TRUE(initialDate());
        run(at(0, c.hours, c.seconds), 301, c.offsetMinutes);
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(Rating, RatedOnceNeverCountsDown) {
    w.engine->prefs().setInt("rate", 1);
    run(at(5, 0), 400);
    EXPECT_FLOAT_EQ(rating().getCountTime(), 300);
    EXPECT_FALSE(initialDate());
    EXPECT_FALSE(shown());
}

TEST_F(Rating, OtherRateValueCountsDownButDoesNothing) {
    w.engine->prefs().setString("initialDate", dateOf(kStart));
    w.engine->prefs().setInt("rate", 2);
    run(at(5, 0), 301);
    EXPECT_LE(rating().getCountTime(), 0);
    EXPECT_FALSE(shown());
    EXPECT_EQ(initialDate(), dateOf(kStart));
    w.engine->prefs().deleteKey("initialDate");
    run(at(5, 0), 301);
    EXPECT_FALSE(initialDate());
}

TEST_F(Rating, RatingOpensTheStorePageAndPaysEveryTime) {
    run(kStart, 0);
    w.frames(1);
    double before = w.find("User")->getComponent<User>()->money;
    rating().avaliar();
    rating().avaliar();
    EXPECT_DOUBLE_EQ(w.find("User")->getComponent<User>()->money - before, 20000);
    EXPECT_EQ(w.engine->prefs().getInt("rate"), 1);
    EXPECT_EQ(w.system->opened, (std::vector<std::string>(
                                    2, "https://play.google.com/store/apps/details?id=com.lumavila.game")));
    run(at(3, 0), 301);
    EXPECT_FALSE(shown());
}

TEST_F(Rating, UnreadableInitialDateIsKeptAsideAndCountsAsAbsent) {
    const char* bad[] = {"garbage", R"({"value":"x"})", R"({"value":-5})", R"({"value":9223372036854775807})",
                         R"({"other":1})"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        w.engine->prefs().setString("initialDate", text);
        w.engine->prefs().deleteKey("initialDate.unreadable");
        run(at(4, 0), 301);
        EXPECT_FALSE(shown());
        EXPECT_EQ(w.engine->prefs().getString("initialDate.unreadable"), std::optional<std::string>(text));
        EXPECT_EQ(initialDate(), dateOf(at(4, 0)));
        EXPECT_EQ(w.log->errorCount(), 1);
    }
}

TEST(JsonDateTime, ConvertsLocalToUtcFileTimeAndBack) {
    luma::FixedClock clock;
    clock.utcOffsetMinutes = -180;
    auto t = RatingController::JsonDateTime::fromLocal(clock, {2026, 3, 1, 22, 30, 0, 0});
    EXPECT_EQ(t.toDateTime(), (DateTime{2026, 3, 2, 1, 30, 0, 0}));
    EXPECT_TRUE(t.isValid());
    EXPECT_EQ(RatingController::JsonDateTime{0}.toDateTime(), (DateTime{1601, 1, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(RatingController::JsonDateTime{-1}.isValid());
}

}  // namespace
