#include "platform/CopiedSaves.h"

namespace luma {

void CopiedSaves::committed() {
    ++commits_;
    if (askForCopy_) askForCopy_(commits_);
}

void CopiedSaves::whenSafe(std::function<void()> done) {
    if (commits_ <= copied_)
        ready_.push_back(std::move(done));
    else
        waiting_.emplace_back(commits_, std::move(done));
}

void CopiedSaves::copiedUpTo(uint64_t commit) {
    // A copy answering late (an older one) never takes back what a newer one covered, and
    // no copy covers commits that were not made yet.
    if (commit > commits_) commit = commits_;
    if (commit <= copied_) return;
    copied_ = commit;
    std::vector<std::pair<uint64_t, std::function<void()>>> still;
    for (auto& w : waiting_) {
        if (w.first <= copied_)
            ready_.push_back(std::move(w.second));
        else
            still.push_back(std::move(w));
    }
    waiting_.swap(still);
}

std::vector<std::function<void()>> CopiedSaves::takeReady() {
    std::vector<std::function<void()>> out;
    out.swap(ready_);
    return out;
}

}  // namespace luma
