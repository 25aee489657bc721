#pragma once
// Saves that are safe only once a copy of the store's file has been taken somewhere else
// (the browser copies it into IndexedDB). Each commit gets a number and asks for a copy;
// the copier answers with the highest number its finished copy covers. A copy that fails
// answers nothing, and whatever waits on it is never told the save is safe.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Services.h"

namespace luma {

class CopiedSaves : public SaveKeeper {
public:
    // askForCopy(n): commit n is done; a copy that covers it should start (or follow the
    // one running).
    explicit CopiedSaves(std::function<void(uint64_t)> askForCopy) : askForCopy_(std::move(askForCopy)) {}

    void committed() override;
    void whenSafe(std::function<void()> done) override;
    // Every commit up to `commit` is in the copy.
    void copiedUpTo(uint64_t commit);
    // The callbacks whose saves became safe, taken out to run at a safe point (a frame).
    std::vector<std::function<void()>> takeReady();

    uint64_t commits() const { return commits_; }
    uint64_t copied() const { return copied_; }

private:
    std::function<void(uint64_t)> askForCopy_;
    uint64_t commits_ = 0, copied_ = 0;
    std::vector<std::pair<uint64_t, std::function<void()>>> waiting_;
    std::vector<std::function<void()>> ready_;
};

}  // namespace luma
