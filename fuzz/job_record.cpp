// A job record under "JOB-<n>", whatever text the store holds: reading it must never
// crash, and it gives either nothing (the text kept aside) or a level of at least 1 and
// no negative experience, which a save writes back unchanged.
#include <memory>
#include <string>

#include "jobs/JobVO.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "support/Doubles.h"

using namespace luma;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // A fresh run with an empty memory store for every input.
    EngineConfig cfg;
    cfg.services.log = std::make_shared<MemoryLog>();
    Engine e(std::move(cfg));

    e.prefs().setString(JobVO::key(2), text);
    JobVO job;
    JobVO* read = job.loadJob(e, 2);
    if (read) {
        if (read != &job || job.jobLvl < 1 || job.jobEXP < 0) __builtin_trap();
        JobVO copy;
        copy.saveJobVO(e, 2, job.jobLvl, job.jobEXP);
        JobVO back;
        if (!back.loadJob(e, 2) || back.jobLvl != job.jobLvl || back.jobEXP != job.jobEXP) __builtin_trap();
    } else if (!text.empty()) {
        // Nothing usable: the text must still be in the store, under its own key or aside.
        bool kept = false;
        for (const auto& entry : e.prefs().all())
            if (entry.key.rfind("JOB-2.unreadable", 0) == 0 && entry.text == text) kept = true;
        if (!kept) __builtin_trap();
    }
    return 0;
}
