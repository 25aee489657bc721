#pragma once
// A program run as a child process, the one way the tests start the game: its arguments
// and environment, a script written to its standard input (kept open when a test sends
// more), its standard output read line by line and its standard error kept, a signal
// or a kill at the point a test chooses, and its exit status.
//
// Waits end on what the child says (a line, or its output closing), never on a clock;
// the limit on a wait only keeps a hung child from hanging the test run.

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace support {

struct Command {
    std::vector<std::string> args;                         // args[0] the program, looked up on PATH
    std::vector<std::pair<std::string, std::string>> env;  // set for the child alone
    std::string input;                                     // written to its standard input
    bool keepInputOpen = false;   // the input stays open after `input`: the child waits for more
    bool errorsToOutput = false;  // standard error into standard output, as a terminal shows both
    long addressSpaceBytes = 0;   // the child's address space limit (RLIMIT_AS); 0: none

    Command keepingInputOpen() && {
        keepInputOpen = true;
        return std::move(*this);
    }
};

class Process {
public:
    explicit Process(Command command);
    // Kills a child still running, and waits for it.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // More input after the first, which it waits for; needs keepInputOpen.
    void send(const std::string& more);
    void closeInput();

    // Whether a line equal to `line` came on standard output before the output closed.
    bool waitForLine(const std::string& line, double limitSeconds = 120);
    // Waits until the child has closed its output (it ended).
    void waitForEnd(double limitSeconds = 120);

    void signal(int sig);
    void kill();
    // Kills the child if it is still running (not yet ended, even unreaped): whether it was.
    bool killIfRunning();
    // Reads what is left of its output and waits for it: the status as from waitpid.
    int wait();
    // wait(), as a shell tells it: the exit code, or 128 + the signal that ended it.
    int exitCode();

    pid_t pid() const { return pid_; }
    std::vector<std::string> lines() const;
    std::string output() const;
    std::string errors() const;

private:
    void read();
    void write(const std::string& text);

    pid_t pid_ = -1;
    int status_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    bool keepInputOpen_ = false;
    std::string input_;
    std::thread writer_, reader_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_, errors_, partial_;
    std::vector<std::string> lines_;
    bool closed_ = false;
};

// A file's whole content ("" when it cannot be read).
std::string readAll(const std::filesystem::path& file);

}  // namespace support
