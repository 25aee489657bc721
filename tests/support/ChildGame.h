#pragma once
// The real game binary as a child process with the options a test gives it: a script
// written to its standard input (kept open, so the game waits for more as a player's
// game would), its standard output and error kept in files, and a signal or a wait to
// end it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace support {

class ChildGame {
public:
    ChildGame(const std::filesystem::path& dataDir, std::vector<std::string> options,
              const std::string& script)
        : out_(dataDir.string() + ".out"), err_(dataDir.string() + ".err") {
        ::signal(SIGPIPE, SIG_IGN);
        // Nothing of an earlier run may pass for this one's output.
        std::filesystem::remove(out_);
        std::filesystem::remove(err_);
        int in[2];
        if (::pipe(in) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {LUMA_BINARY, "--data-dir",       dataDir.string(), "--lang", "en",
                                         "--assets",  LUMA_SOURCE_ASSETS, "--script",       "-"};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o >= 0) ::dup2(o, 1);
            if (e >= 0) ::dup2(e, 2);
            ::close(in[0]);
            ::close(in[1]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        in_ = in[1];
        // A script longer than the pipe holds would block here: the tests' scripts are short.
        if (::write(in_, script.data(), script.size()) != static_cast<ssize_t>(script.size()))
            throw std::runtime_error("the script could not be written");
    }
    ~ChildGame() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    ChildGame(const ChildGame&) = delete;
    ChildGame& operator=(const ChildGame&) = delete;

    int pid() const { return pid_; }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    // Whether a line of standard output equal to `line` came within `seconds`.
    bool waitForLine(const std::string& line, double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            std::istringstream in(output());
            for (std::string l; std::getline(in, l);)
                if (l == line) return true;
            if (exited()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit status as from waitpid.
    int wait() {
        if (pid_ <= 0) return status_;
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status_;
    }
    std::string output() const { return read(out_); }
    std::string errors() const { return read(err_); }

private:
    bool exited() {
        if (pid_ <= 0) return true;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int pid_ = -1;
    int in_ = -1;
    int status_ = -1;
    std::string out_, err_;
};

}  // namespace support
