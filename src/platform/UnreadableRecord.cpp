#include "jobs/UnreadableRecord.h"

#include "platform/Engine.h"

std::string keepUnreadableRecord(luma::Engine& engine, const std::string& key, const std::string& text) {
    auto& prefs = engine.prefs();
    for (int n = 1;; ++n) {
        std::string backup = key + ".unreadable" + (n == 1 ? std::string() : "." + std::to_string(n));
        auto held = prefs.getString(backup);
        if (held && *held == text) return backup;  // kept before
        if (held || prefs.hasKey(backup)) continue;
        prefs.setString(backup, text);
        engine.log().error("the stored record \"" + key + "\" could not be read; its text was kept under \"" +
                           backup + "\"");
        return backup;
    }
}
