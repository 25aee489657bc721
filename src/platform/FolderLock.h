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
    // Why it is not held: another copy has it (busy()), or the lock file cannot be made.
    bool busy() const { return busy_; }
    const std::string& error() const { return error_; }

    static constexpr const char* kFileName = "lumavila.lock";

private:
    int fd_ = -1;
    bool busy_ = false;
    std::string error_;
};

}  // namespace luma
