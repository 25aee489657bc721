#pragma once
// One game per data folder: an OS lock on a small file in the folder, held for the life
// of this object. The kernel drops it when the process ends, however it ends (a game
// killed with SIGKILL does not block the next start).

#include <filesystem>
#include <string>

namespace luma {

class FolderLock {
public:
    // Tries once, without waiting. held() says whether this process now has the folder.
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return fd_ >= 0; }

    // Whether the lock still guards the folder: the lock file and the folder at their paths
    // are the ones locked (a folder or lock file deleted while the game runs would let
    // another copy in beside this one).
    enum class State { Held, Retaken, Lost };
    // Checks, and where they were replaced takes the lock again on the new ones when no
    // other copy has it (Retaken); Lost when another copy has it, or it cannot be taken,
    // and from then on. Makes the folder again when it is gone.
    State check();
    // Why it is not held: another copy has it (busy()), or the lock file cannot be made.
    bool busy() const { return busy_; }
    const std::string& error() const { return error_; }

    static constexpr const char* kFileName = "lumavila.lock";

private:
    bool take();
    bool unchanged() const;
    std::filesystem::path folder_;
    unsigned long long folderDevice_ = 0, folderInode_ = 0, fileDevice_ = 0, fileInode_ = 0;
    int fd_ = -1;
    bool lost_ = false;
    bool busy_ = false;
    std::string error_;
};

}  // namespace luma
