/*
 * Runs the game binary as a child process joined by two pipes, so that a test can feed it a
 * script, read its output and kill it. The constructor forks, and a thread then writes the script
 * while the test's own thread reads. Output bytes gather in partial_ until a newline completes
 * them into lines_, which only grows. kill() just sends the signal; wait() collects the process
 * and clears pid_. Apart from that, a search through the main scene's JSON finds the node that
 * carries a given component.
 */
#include "proof/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace proof {

// Owns the write end of the game's input. Only one thread writes at a time, because send() joins
// the first writer before it starts, so no lock is needed.
struct GameProcess::Writer {
    int fd;
    std::string text;
    std::thread thread;
    bool keepOpen;
    Writer(int f, std::string t, bool keep) : fd(f), text(std::move(t)), keepOpen(keep) {
        thread = std::thread([this] {
            size_t at = 0;
            while (at < text.size()) {
                ssize_t n = ::write(fd, text.data() + at, text.size() - at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // the game has gone (killed or done)
                // A pipe may take just part of the text, so at keeps the place where the next
                // write goes on.
                at += static_cast<size_t>(n);
            }
            // Closing is what tells the game that its input has ended.
            if (!keepOpen) ::close(fd);
        });
    }
    void send(const std::string& more) {
        if (thread.joinable()) thread.join();
        size_t at = 0;
        while (at < more.size()) {
            ssize_t n = ::write(fd, more.data() + at, more.size() - at);
            if (n < 0 && errno == EINTR) continue;
            // Runs in the caller's thread, so it may throw; an exception leaving the writer thread
            // would end the whole test program.
            if (n <= 0) throw std::runtime_error("the game no longer reads its input");
            at += static_cast<size_t>(n);
        }
    }
    ~Writer() {
        if (thread.joinable()) thread.join();
        // Without keepOpen the thread has closed fd already, and its number may by now belong to
        // another file.
        if (keepOpen) ::close(fd);
    }
};

GameProcess::GameProcess(const fs::path& dataDir, std::string script, std::vector<std::string> args,
                         bool keepInputOpen) {
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    errFile_ = dataDir / "stderr.txt";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        // O_APPEND keeps the messages of earlier runs on the same folder.
        int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0) ::dup2(err, 2);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        std::string dir = dataDir.string();
        std::vector<const char*> argv = {LUMA_BINARY,  "--headless", "--lang",   "en",
                                         "--data-dir", dir.c_str(),  "--assets", LUMA_SOURCE_ASSETS,
                                         "--script",   "-"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        ::execv(LUMA_BINARY, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent has closed its copy of out[1], so read() can report the end once the game exits.
    out_ = out[0];
    writer_ = new Writer(in[1], std::move(script), keepInputOpen);
}

GameProcess::~GameProcess() {
    if (pid_ > 0) {
        // The game must be dead before writer_ is deleted: the writer may be blocked on a full
        // pipe, and its destructor waits for it.
        kill();
        wait();
    }
    if (out_ >= 0) ::close(out_);
    delete writer_;
}

bool GameProcess::readUntil(std::chrono::steady_clock::time_point deadline) {
    char buf[4096];
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{out_, POLLIN, 0};
        // Clamped to 0 because poll takes a negative timeout as no limit; a deadline already past
        // still polls once.
        int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return true;  // deadline
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        partial_.append(buf, static_cast<size_t>(n));
        // With "ab" kept and "c\nde\nf" read, this adds "abc" and "de" and keeps "f".
        for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
    }
}

void GameProcess::send(const std::string& more) {
    if (!writer_->keepOpen) throw std::logic_error("the game's input is closed");
    writer_->send(more);
}

bool GameProcess::readLine(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Starts from the first line ever read, so a line that came before the call counts too.
    size_t seen = 0;
    for (bool open = true;;) {
        for (; seen < lines_.size(); ++seen)
            if (lines_[seen] == line) return true;
        // Tested after the scan, so lines that came with the closing of the output are still
        // compared.
        if (!open || std::chrono::steady_clock::now() >= deadline) return false;
        // Short slices: readUntil reads on until its deadline.
        open = readUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    }
}

void GameProcess::kill() {
    // After wait() pid_ is -1, which ::kill would take as every process it may signal.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int GameProcess::wait() {
    int status = 0;
    if (pid_ > 0) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // Only the first call gives the real status; later ones return 0.
    return status;
}

std::string GameProcess::errors() const {
    std::ifstream in(errFile_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path freshDir(const std::string& name) {
    // The process id keeps test programs running side by side out of each other's folders.
    fs::path d = fs::temp_directory_path() / ("lumavila-proof-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

namespace {

// Finds the node in scene data, following includes of the main scene's fragments.
std::optional<std::string> search(const luma::Json& j, const std::string& cls, int depth) {
    // Includes and children both add to the depth, so fragments that include each other can't
    // recurse forever.
    if (depth > 20) return std::nullopt;
    if (j.is_object()) {
        if (j.contains("$include") && j["$include"].is_string()) {
            std::ifstream in(fs::path(LUMA_SOURCE_ASSETS) / j["$include"].get<std::string>());
            luma::Json inc = luma::Json::parse(in, nullptr, false);
            // A node with an include stands for its fragment; its own components and children are
            // not looked at.
            return inc.is_discarded() ? std::nullopt : search(inc, cls, depth + 1);
        }
        // The node itself is tested before its children, so the outer one wins.
        if (j.contains("components") && j["components"].is_array())
            for (const auto& c : j["components"])
                if (c.is_object() && c.value("class", "") == cls && j.contains("name"))
                    return j["name"].get<std::string>();
        if (j.contains("children") && j["children"].is_array())
            for (const auto& c : j["children"])
                if (auto found = search(c, cls, depth + 1)) return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> nodeWithComponent(const std::string& cls) {
    std::ifstream in(fs::path(LUMA_SOURCE_ASSETS) / "Scenes" / "Main.json");
    luma::Json j = luma::Json::parse(in, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return search(j, cls, 0);
}

}  // namespace proof
