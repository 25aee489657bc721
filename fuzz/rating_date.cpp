// The rating prompt's first-day record under "initialDate", whatever text the store holds:
// reading it, checking it and turning it into a calendar reading must never crash, and a
// moment that reads as valid converts both ways without change.
#include <string>

#include "ads/RatingController.h"
#include "platform/RecordJson.h"
#include "platform/Services.h"

using namespace luma;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto record = RecordJson::read<RatingController::JsonDateTime>(text);
    if (!record || !record->isValid()) return 0;
    DateTime when = record->toDateTime();
    if (when.year < 1601 || when.year > 9999) __builtin_trap();
    // Calendar readings hold milliseconds; the file time in 100-ns steps drops below that.
    int64_t back = fileTimeFromUtc(when);
    if (back > record->value || record->value - back >= 10'000) __builtin_trap();
    // What the prompt compares against the clock: one day later, still a reading.
    DateTime next = when.addDays(1);
    if (!(when < next)) __builtin_trap();
    std::string again = RecordJson::write(*record);
    auto reread = RecordJson::read<RatingController::JsonDateTime>(again);
    if (!reread || reread->value != record->value) __builtin_trap();
    return 0;
}
