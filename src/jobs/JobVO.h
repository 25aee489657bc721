#pragma once
// The save record of one job: its level and the experience within that level.

#include <string>

namespace luma {
class Engine;
}

class JobVO {
public:
    int jobEXP = 0;
    int jobLvl = 0;

    template <class V>
    void fields(V& v) {
        v("jobEXP", jobEXP);
        v("jobLvl", jobLvl);
    }

    static std::string key(int jobID);  // "JOB-" and the number
    // Levels and experience stay within this, so that no later increment overflows.
    static constexpr int MAX_COUNT = 1'000'000'000;
    // Whether the game can play this record: a level of at least 1, no negative
    // experience, and both within MAX_COUNT.
    bool readable() const { return jobLvl >= 1 && jobLvl <= MAX_COUNT && jobEXP >= 0 && jobEXP <= MAX_COUNT; }

    // Reads the stored record of that job into this record and gives it, or gives none
    // when nothing readable is stored.
    JobVO* loadJob(luma::Engine& engine, int jobID);
    void saveJobVO(luma::Engine& engine, int id, int lvlAtual, int expAtual);
};
