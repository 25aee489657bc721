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

    // Reads the stored record of that job into this record and gives it, or gives none
    // when nothing readable is stored.
    JobVO* loadJob(luma::Engine& engine, int jobID);
    void saveJobVO(luma::Engine& engine, int id, int lvlAtual, int expAtual);
};
