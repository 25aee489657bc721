#pragma once
// One job: a 180-second countdown on the fixed steps, a level and the experience bar.

#include <string>

#include "jobs/JobVO.h"
#include "platform/Widgets.h"

class User;

// "mm:ss" of a countdown: seconds rounded half to even (60 shows as 59), minutes
// floored and never below 0. Shared by the jobs and the reward button.
std::string countdownText(float t);
// Game seconds until countdownText(t) may read otherwise as t counts down, or t reaches 0.
double countdownChangesIn(float t);

class JobController : public luma::SceneComponent {
    LUMA_COMPONENT(JobController)
public:
    luma::Ref<luma::TextLabel> tempoTX;
    luma::Ref<luma::TextLabel> lvlTX;
    luma::Ref<luma::AnimatorRef> videoAnim;
    int expAtual = 0;
    int lvlAtual = 0;
    luma::Ref<luma::ImageWidget> jobImageEXP;
    luma::Ref<luma::TextLabel> pagaTX;    // what a turn of work pays at the present level
    luma::Ref<luma::SceneNode> prontoGO;  // shown while the job can be worked
    int jobID = 0;

    static luma::Ref<User> user;
    static JobVO jobVO;
    static luma::Ref<JobController> INSTANCE;

    void start() override;
    void fixedUpdate() override;
    double nextDue() const override;
    // While it counts down only its own label turns; the end is not quiet.
    bool quietDue() const override { return updateTime > 0; }

    // Writes this job's record; a job that has not loaded yet writes nothing.
    void saveJobVO();
    void addExp(int exp);
    void reset();
    // Works the job when it is available and the player can be found; true if worked.
    bool click();
    // What a turn of work pays at a level, in money units.
    static double pay(long long level);

    // Read by tests and the runner's dump.
    float getUpdateTime() const { return updateTime; }
    bool getPodeTrabalhar() const { return podeTrabalhar; }

private:
    void loadJob();
    void updateUI();

    float updateTime = 180;
    bool podeTrabalhar = false;
    int expMaximo = 100;
    bool loaded_ = false;  // level and experience read from the store
};
