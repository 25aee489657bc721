#include "jobs/Work.h"

LUMA_REGISTER(Work) {
    b.data("salary", &Work::salary);
}
