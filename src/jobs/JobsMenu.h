#pragma once
// The three jobs and their buttons; working one restarts the other two.

#include "jobs/JobController.h"

class JobsMenu : public luma::SceneComponent {
    LUMA_COMPONENT(JobsMenu)
public:
    luma::Ref<JobController> musico;
    luma::Ref<JobController> chef;
    luma::Ref<JobController> professor;

    static luma::Ref<JobsMenu> INSTANCE;

    void start() override;

    void saveJob();
    void clickMusic();
    void clickChef();
    void clickProfessor();
};
