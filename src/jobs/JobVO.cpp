#include "jobs/JobVO.h"

#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/UnreadableRecord.h"

std::string JobVO::key(int jobID) {
    return "JOB-" + std::to_string(jobID);
}

JobVO* JobVO::loadJob(luma::Engine& engine, int jobID) {
    std::string k = key(jobID);
    auto text = engine.prefs().getString(k);
    if (!text || text->empty()) return nullptr;
    auto stored = luma::RecordJson::read<JobVO>(*text);
    // The game never writes a level below 1 or a negative experience (such a record would
    // pay negative money), nor numbers that a later increment would overflow.
    if (!stored || !stored->readable()) {
        keepUnreadableRecord(engine, k, *text);
        return nullptr;
    }
    jobEXP = stored->jobEXP;
    jobLvl = stored->jobLvl;
    return this;
}

void JobVO::saveJobVO(luma::Engine& engine, int id, int lvlAtual, int expAtual) {
    jobEXP = expAtual;
    jobLvl = lvlAtual;
    engine.prefs().setString(key(id), luma::RecordJson::write(*this));
}
