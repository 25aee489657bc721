/*
 * Runs a child program with its three standard streams on pipes. One thread writes the initial
 * input while another polls output and errors into buffers guarded by mutex_, waking waitForLine
 * and waitForEnd through changed_. send and closeInput join the writer first, so their work
 * follows the initial input and in_ has one user at a time. wait reaps the child, sets pid_ to -1
 * so that later signals do nothing, and joins both threads; a child that reads to the end of a
 * kept-open input needs closeInput or a kill before it.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace support {

namespace {

// One write may take just part of the text, so the loop goes on from `at`. With SIGPIPE ignored, a
// pipe nobody reads shows up as a failed write and becomes the exception.
void writeAll(int fd, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the child no longer reads its input");
        at += static_cast<size_t>(n);
    }
}

std::chrono::steady_clock::time_point after(double seconds) {
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(seconds));
}

}  // namespace

Process::Process(Command command) : keepInputOpen_(command.keepInputOpen), input_(std::move(command.input)) {
    if (command.args.empty()) throw std::logic_error("no program to run");
    // A child gone before its input was all written must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    // Close-on-exec, so no other child started meanwhile holds these ends open.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<char*> argv;
    for (std::string& a : command.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The "=" keeps the match to whole names: an override of LANG replaces "LANG=en" but
        // leaves "LANGUAGE=en" alone.
        for (const auto& [name, value] : command.env) replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced) envText.push_back(entry);
    }
    for (const auto& [name, value] : command.env) envText.push_back(name + "=" + value);
    // Pointers are taken once envText is complete: adding a string later could move the others and
    // leave these dangling.
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    // When errors are merged into the output, the error pipe has no writer left once the parent
    // closes its end, so errors() stays empty.
    const int errTarget = command.errorsToOutput ? out[1] : err[1];
    const rlimit limit{static_cast<rlim_t>(command.addressSpaceBytes),
                       static_cast<rlim_t>(command.addressSpaceBytes)};

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(errTarget, 2);
        // Set in the child, so the test program's own limit is unchanged; 0 keeps the inherited
        // one.
        if (command.addressSpaceBytes > 0) ::setrlimit(RLIMIT_AS, &limit);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // From threads: a long script or a chatty child never blocks the test.
    writer_ = std::thread([this] {
        try {
            writeAll(in_, input_);
        } catch (const std::runtime_error&) {
            // the child has gone (killed, or done before reading it all)
        }
        // Closing here gives the child its end of input; otherwise in_ stays open for send.
        if (!keepInputOpen_) {
            ::close(in_);
            in_ = -1;
        }
    });
    reader_ = std::thread([this] { read(); });
}

Process::~Process() {
    if (pid_ > 0) {
        kill();
        wait();
    }
    if (writer_.joinable()) writer_.join();
    if (reader_.joinable()) reader_.join();
    if (in_ >= 0) ::close(in_);
}

void Process::read() {
    // poll skips negative descriptors, so a finished stream is marked with -1 and the loop ends
    // when both are.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    char buf[4096];
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            if (i == 1) {
                errors_.append(buf, static_cast<size_t>(n));
                continue;
            }
            output_.append(buf, static_cast<size_t>(n));
            partial_.append(buf, static_cast<size_t>(n));
            // A read can stop in mid-line: "sav" followed by "ed 1\nsa" yields the line "saved 1"
            // and leaves "sa" in partial_.
            for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back(partial_.substr(0, nl));
                partial_.erase(0, nl + 1);
            }
            changed_.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A last line without a newline still counts as a line, added before closed_ tells the waiters
    // that nothing more comes.
    if (!partial_.empty()) lines_.push_back(partial_);
    partial_.clear();
    closed_ = true;
    changed_.notify_all();
}

void Process::send(const std::string& more) {
    if (!keepInputOpen_) throw std::logic_error("the child's input is closed");
    if (writer_.joinable()) writer_.join();
    if (in_ < 0) throw std::logic_error("the child's input is closed");
    writeAll(in_, more);
}

void Process::closeInput() {
    if (writer_.joinable()) writer_.join();
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

bool Process::waitForLine(const std::string& line, double limitSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Starts at the first line ever received, so a line that came before the call matches at once;
    // within the call, lines already compared are not looked at again.
    size_t seen = 0;
    const auto until = after(limitSeconds);
    while (true) {
        for (; seen < lines_.size(); ++seen)
            if (lines_[seen] == line) return true;
        if (closed_) return false;
        // A timeout gives up just when nothing is left to compare; lines that arrived with it get
        // one more pass.
        if (changed_.wait_until(lock, until) == std::cv_status::timeout && seen == lines_.size() && !closed_)
            return false;
    }
}

void Process::waitForEnd(double limitSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for both streams to close, not for the exit itself, and returns silently at the limit;
    // the child still has to be reaped by wait.
    changed_.wait_until(lock, after(limitSeconds), [this] { return closed_; });
}

void Process::signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
}

void Process::kill() {
    signal(SIGKILL);
}

bool Process::killIfRunning() {
    if (pid_ <= 0) return false;
    // WNOWAIT: a child that has ended stays to be reaped by wait(); only a running one is
    // killed (a zombie would take the signal and look killed).
    siginfo_t info{};
    // With WNOHANG, a child still running leaves si_pid at the 0 set above; a nonzero one means it
    // has already ended.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
        return false;
    ::kill(pid_, SIGKILL);
    return true;
}

int Process::wait() {
    if (pid_ > 0) {
        // status_ keeps the result, so a repeated call returns the same status without waiting
        // again.
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // Its output is complete once the child has gone.
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    return status_;
}

int Process::exitCode() {
    const int status = wait();
    // A death by signal is reported as shells do: SIGKILL, 9, gives 137. A program that could not
    // be executed gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> Process::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::string Process::output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

std::string Process::errors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace support
