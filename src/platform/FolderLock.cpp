#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"

namespace luma {

FolderLock::FolderLock(const std::filesystem::path& folder) : folder_(folder) {
    take();
}

bool FolderLock::take() {
    const std::filesystem::path file = folder_ / kFileName;
    // Close-on-exec: a program the game starts must not keep the folder locked.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // flock, not fcntl: an fcntl lock would be dropped when SQLite closes any of its own
    // descriptors, and flock's is tied to this descriptor alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy_ = errno == EWOULDBLOCK;
        error_ = busy_ ? "another copy of the game is using " + folder_.string()
                       : "cannot lock " + file.string() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        fileDevice_ = static_cast<unsigned long long>(st.st_dev);
        fileInode_ = static_cast<unsigned long long>(st.st_ino);
    }
    fileIdentity(folder_, folderDevice_, folderInode_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    busy_ = false;
    error_.clear();
    return true;
}

bool FolderLock::unchanged() const {
    unsigned long long device = 0, inode = 0;
    if (!fileIdentity(folder_ / kFileName, device, inode) || device != fileDevice_ || inode != fileInode_)
        return false;
    return fileIdentity(folder_, device, inode) && device == folderDevice_ && inode == folderInode_;
}

FolderLock::State FolderLock::check() {
    // Once another copy had the folder, its files are its own for the rest of this run,
    // even after it has quit.
    if (lost_) return State::Lost;
    if (fd_ >= 0 && unchanged()) return State::Held;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // The old lock guards a file nobody else can find: it is let go only once a new one
    // is held, and never again once another copy has the folder.
    const int old = fd_;
    fd_ = -1;
    if (!take()) {
        fd_ = old;
        lost_ = true;
        return State::Lost;
    }
    if (old >= 0) ::close(old);
    return State::Retaken;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace luma
