#pragma once
// Runs the real game binary headless with a script fed through a pipe and its output
// read back line by line, so a test can kill it at any moment.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace proof {

class GameProcess {
public:
    // Starts `lumavila --headless --data-dir dataDir --script - [args]` and writes `script`
    // to its standard input from a thread (so a long script never blocks the test). With
    // keepInputOpen the input stays open after the script, so the game waits for more
    // until it is killed.
    GameProcess(const std::filesystem::path& dataDir, std::string script, std::vector<std::string> args = {},
                bool keepInputOpen = false);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Reads output until `deadline`; a complete line is appended to lines(). False once
    // the game has closed its output.
    bool readUntil(std::chrono::steady_clock::time_point deadline);
    // More script, after the first (which it waits for); needs keepInputOpen.
    void send(const std::string& more);
    void kill();
    // Reads until a line equal to `line` arrives (true), the output closes or 60 s pass.
    bool readLine(const std::string& line);
    // Waits for the process; its exit status as from waitpid.
    int wait();
    const std::vector<std::string>& lines() const { return lines_; }
    std::string errors() const;

private:
    int pid_ = -1;
    int out_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    std::filesystem::path errFile_;
    struct Writer;
    Writer* writer_ = nullptr;
};

// A fresh, empty folder under the temporary directory.
std::filesystem::path freshDir(const std::string& name);

// The first node of the main scene (and its fragments) carrying a component of that class.
std::optional<std::string> nodeWithComponent(const std::string& cls);

}  // namespace proof
