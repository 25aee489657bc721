/*
 * Counts upward through backup keys until one holds the same text or is free, so no earlier copy
 * is overwritten. The record under the original key stays in place.
 */
#include "platform/UnreadableRecord.h"

#include "platform/Engine.h"

namespace luma {

std::string keepUnreadableRecord(Engine& engine, const std::string& key, const std::string& text,
                                 const std::string& why) {
    auto& prefs = engine.prefs();
    for (int n = 1;; ++n) {
        std::string backup = key + ".unreadable" + (n == 1 ? std::string() : "." + std::to_string(n));
        auto held = prefs.getString(backup);
        if (held && *held == text) return backup;  // kept before
        // A key can exist although getString gives nothing for it; it counts as taken.
        if (held || prefs.hasKey(backup)) continue;
        prefs.setString(backup, text);
        engine.log().error("the stored record \"" + key + "\" is not used: " + why +
                           "; its text was kept under \"" + backup + "\"");
        return backup;
    }
}

}  // namespace luma
