/*
 * Decides once per run whether to show the rating screen, and records the player's answer. start
 * reads the stored flag, update counts down game time and then compares the stored first date with
 * the clock, and nextDue reports when update is next needed. avaliar opens the store page, sets
 * the flag that later runs read, and adds the reward.
 */
#include "ads/RatingController.h"

#include "game/AutoSave.h"
#include "game/User.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/UnreadableRecord.h"

LUMA_REGISTER(RatingController) {
    b.state("countTime", &RatingController::countTime);
    b.state("podeMostrar", &RatingController::podeMostrar);
    b.data("rateScreen", &RatingController::rateScreen);
    b.state("rated", &RatingController::rated);
    b.data("storeUrl", &RatingController::storeUrl);
    b.data("packageId", &RatingController::packageId);
    b.op("avaliar", &RatingController::avaliar);
}

namespace {

const char* kRate = "rate";
const char* kInitialDate = "initialDate";

// The latest moment a calendar reading can hold: 9999-12-31 23:59:59.9999999 UTC.
int64_t lastFileTime() {
    // The calendar reading stops at milliseconds, and one millisecond is 10,000 steps of 100 ns,
    // so 9,999 more steps reach the last one of the year.
    return luma::fileTimeFromUtc({9999, 12, 31, 23, 59, 59, 999}) + 9'999;
}

}  // namespace

RatingController::JsonDateTime RatingController::JsonDateTime::fromLocal(luma::Clock& clock,
                                                                         const luma::DateTime& local) {
    return JsonDateTime{luma::fileTimeFromUtc(clock.localToUtc(local))};
}

luma::DateTime RatingController::JsonDateTime::toDateTime() const {
    return luma::utcFromFileTime(value);
}

bool RatingController::JsonDateTime::isValid() const {
    return value >= 0 && value <= lastFileTime();
}

void RatingController::start() {
    rated = engine().prefs().getInt(kRate);
    if (rated == 1) podeMostrar = false;
}

double RatingController::nextDue() const {
    if (!podeMostrar) return kNever;
    return countTime > 0 ? engine().afterGameSeconds(countTime) : kEveryFrame;
}

void RatingController::update() {
    // The frame that uses up the countdown still returns here: 0.01 left minus a 0.016 frame gives
    // -0.006, and the check runs on the next update.
    if (countTime > 0) {
        if (podeMostrar) countTime -= engine().deltaTime();
        return;
    }
    if (!podeMostrar) return;
    // Cleared before the returns below, so whichever way the check ends, nextDue answers kNever
    // afterwards.
    podeMostrar = false;  // the run's only check
    if (rated != 0) return;

    auto& prefs = engine().prefs();
    auto& clock = *engine().services().clock;
    auto stored = prefs.getString(kInitialDate);
    luma::DateTime now = clock.nowLocal();
    if (stored && !stored->empty()) {
        auto first = luma::RecordJson::read<JsonDateTime>(*stored);
        // The comparison is strict: a first reading of 1 March 10:00 shows nothing at 2 March
        // 10:00, but does a moment later.
        if (first && first->isValid()) {
            // A UTC reading against a local one, as plain calendar readings.
            if (first->toDateTime().addDays(1) < now)
                if (luma::SceneNode* screen = rateScreen.get()) screen->setActive(true);
            // The stored date is left alone, so the day keeps counting from the first check.
            return;
        }
        // Not a moment we can read: kept aside, then counted as the first check.
        keepUnreadableRecord(engine(), kInitialDate, *stored);
    }
    prefs.setString(kInitialDate, luma::RecordJson::write(JsonDateTime::fromLocal(clock, now)));
}

void RatingController::avaliar() {
    if (!storeUrl.empty()) {
        std::string url = storeUrl;
        // An address that already has a query gets "&id=", any other "?id=".
        if (!packageId.empty()) url += (url.find('?') == std::string::npos ? "?id=" : "&id=") + packageId;
        engine().services().system->openUrl(url);
    }
    engine().prefs().setInt(kRate, 1);
    if (auto* user = engine().findComponent<User>("User")) user->money += 10000;
    AutoSave::afterChange();
}
