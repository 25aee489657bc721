#include "jobs/JobsMenu.h"

luma::Ref<JobsMenu> JobsMenu::INSTANCE;

LUMA_REGISTER(JobsMenu) {
    b.data("musico", &JobsMenu::musico);
    b.data("chef", &JobsMenu::chef);
    b.data("professor", &JobsMenu::professor);
    b.staticState("INSTANCE", &JobsMenu::INSTANCE);
    b.op("saveJob", &JobsMenu::saveJob);
    b.op("clickMusic", &JobsMenu::clickMusic);
    b.op("clickChef", &JobsMenu::clickChef);
    b.op("clickProfessor", &JobsMenu::clickProfessor);
    b.resetStatics([] { JobsMenu::INSTANCE = nullptr; });
}

void JobsMenu::start() {
    INSTANCE = this;
}

void JobsMenu::saveJob() {
    for (auto* job : {&musico, &chef, &professor})
        if (JobController* j = job->get()) j->saveJobVO();
}

namespace {

// Works `worked`; when it was worked the other two start their countdowns again.
void work(luma::Ref<JobController>& worked, luma::Ref<JobController>& a, luma::Ref<JobController>& b) {
    JobController* w = worked.get();
    if (!w || !w->click()) return;
    if (JobController* j = a.get()) j->reset();
    if (JobController* j = b.get()) j->reset();
}

}  // namespace

void JobsMenu::clickMusic() {
    work(musico, chef, professor);
}
void JobsMenu::clickChef() {
    work(chef, musico, professor);
}
void JobsMenu::clickProfessor() {
    work(professor, musico, chef);
}
