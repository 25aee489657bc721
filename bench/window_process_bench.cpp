// The game as a player starts it: its own process, from execve to the first frame shown,
// then sitting idle in the house view of a realistic household (4 characters, 60 items),
// each beside the minimal SDL window (bench/minimal) run the same way in the same run.
//
// - start: from just before posix_spawn to the first frame shown (both print the moment
//   on the shared monotonic clock); the median of 5 starts of each, taken in turn; and for
//   the game also to its first complete frame (every picture drawn: a frame draws what is
//   made in its time, the rest comes in the frames after);
// - idle: the CPU time of the whole process (every thread) over 10 seconds, from 3 seconds
//   after its first frame, as a share of one core; its resident memory then, in its parts
//   (anonymous, file-backed, shared), beside what the game's pictures hold (it prints
//   that); the shared libraries it has mapped; whether a GL or LLVM library is one.
//
// Left out: sound (this machine has no sound device: both run without one), the window
// manager (Xvfb has none) and shutting down. Run under xvfb-run (docs/performance.md).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PreferenceStore.h"
#include "proof/Household.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

double monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Child {
    pid_t pid = -1;
    int err = -1;      // its standard error
    std::string seen;  // what it printed there so far
    double spawned = 0;
    double firstFrame = 0;
    double complete = 0;  // the first frame with every picture drawn, when it says so

    ~Child() { stop(); }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
        if (err >= 0) close(err);
        err = -1;
    }
};

// Starts the program and waits (at most 20 s) for its "first frame shown at T" line.
bool start(Child& c, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    c.spawned = monotonic();
    int rc = posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    c.err = fds[0];
    if (rc != 0) {
        c.pid = -1;
        return false;
    }
    std::string seen;
    const std::string mark = "first frame shown at ";
    while (true) {
        pollfd p{c.err, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) return false;
        char buf[4096];
        ssize_t n = read(c.err, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
        size_t at = seen.find(mark);
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
            c.firstFrame = std::strtod(seen.c_str() + at + mark.size(), nullptr);
            break;
        }
    }
    // Whatever it prints from now on is read away, so it never blocks on a full pipe.
    fcntl(c.err, F_SETFL, O_NONBLOCK);
    c.seen = std::move(seen);
    return true;
}

// Waits (at most 5 s) for the "first complete frame shown at T" line, when the program
// prints one (the game); the minimal window's first frame is complete.
double completeFrame(Child& c) {
    const std::string mark = "first complete frame shown at ";
    auto deadline = monotonic() + 5;
    while (monotonic() < deadline) {
        size_t at = c.seen.find(mark);
        if (at != std::string::npos && c.seen.find('\n', at) != std::string::npos)
            return std::strtod(c.seen.c_str() + at + mark.size(), nullptr);
        pollfd p{c.err, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            ssize_t n = read(c.err, buf, sizeof buf);
            if (n > 0) c.seen.append(buf, static_cast<size_t>(n));
        }
    }
    return 0;
}

// Reads away what it printed so far, keeping it.
void drain(Child& c) {
    char buf[4096];
    for (ssize_t n; (n = read(c.err, buf, sizeof buf)) > 0;) c.seen.append(buf, static_cast<size_t>(n));
}

// The last "pictures held: N bytes" line the game printed (it prints one each second).
double picturesMb(const Child& c) {
    const std::string mark = "pictures held: ";
    size_t at = c.seen.rfind(mark);
    return at == std::string::npos ? 0 : std::strtod(c.seen.c_str() + at + mark.size(), nullptr) / (1 << 20);
}

// User and system time of every thread of the process, in seconds.
// The time its threads have run, from the scheduler's own count in nanoseconds
// (/proc/PID/task/*/schedstat): the clock ticks of /proc/PID/stat count 10 ms at a time,
// a tenth of an idle window's use over the 10 seconds measured. A thread that ends
// between two readings takes its time with it; the idle programs start and end none.
double cpuSeconds(pid_t pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(task.path() / "schedstat");
        double onCpu = 0;
        if (f >> onCpu) ns += onCpu;
    }
    return ns / 1e9;
}

// Resident memory, in MB: all of it, and its parts: anonymous (the heaps, the stacks and
// the libraries' written pages), file-backed (the libraries' code and read-only data, the
// fonts) and shared memory (the window's pixels shared with the X server).
struct Resident {
    double all = 0, anon = 0, file = 0, shmem = 0;
};
Resident resident(pid_t pid) {
    Resident r;
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);) {
        auto mb = [&](const char* key, double& to) {
            if (line.rfind(key, 0) == 0) to = std::stod(line.substr(std::strlen(key))) / 1024;
        };
        mb("VmRSS:", r.all);
        mb("RssAnon:", r.anon);
        mb("RssFile:", r.file);
        mb("RssShmem:", r.shmem);
    }
    return r;
}

bool mapped(pid_t pid, std::initializer_list<const char*> names) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(f, line);)
        for (const char* name : names)
            if (line.find(name) != std::string::npos) return true;
    return false;
}

bool glMapped(pid_t pid) {
    return mapped(pid, {"libGL", "libLLVM", "_dri.so", "libgallium"});
}

// Shared libraries mapped (each file once), the program's own binary not counted.
int librariesMapped(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(f, line);) {
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string file = line.substr(slash);
        std::string name = file.substr(file.rfind('/') + 1);
        if (name.find(".so") != std::string::npos) files.insert(file);
    }
    return static_cast<int>(files.size());
}

struct Programs {
    fs::path dir;
    std::vector<std::string> game, minimal;
    Programs() {
        dir = fs::temp_directory_path() / ("lumavila-bench-process-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            luma::PreferenceStore store((dir / "lumavila.db").string());
            store.setString(UserVO::KEY, proof::householdText(4, 60));
        }
        game = {LUMA_BINARY, "--data-dir", dir.string(), "--report-first-frame"};
        minimal = {LUMA_MINIMAL_WINDOW, "--report-first-frame"};
    }
    ~Programs() { fs::remove_all(dir); }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartToFirstFrame(benchmark::State& state) {
    Programs p;
    std::vector<double> game, minimal, complete;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            for (auto* which : {&p.minimal, &p.game}) {
                // Each starts on a settled machine, as a player's start does: right after
                // another process's exit (its memory and its X resources still being
                // freed) either program's start took 5 to 8 ms longer.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                Child c;
                if (!start(c, *which)) {
                    state.SkipWithError("a program did not show its first frame");
                    return;
                }
                (which == &p.game ? game : minimal).push_back(c.firstFrame - c.spawned);
                if (which == &p.game) complete.push_back(completeFrame(c) - c.spawned);
            }
        }
        state.SetIterationTime(median(game));
    }
    state.counters["game_ms"] = median(game) * 1000;
    state.counters["minimal_ms"] = median(minimal) * 1000;
    state.counters["ratio"] = median(game) / median(minimal);
    state.counters["game_max_ms"] = *std::max_element(game.begin(), game.end()) * 1000;
    state.counters["game_complete_ms"] = median(complete) * 1000;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleHouseView(benchmark::State& state) {
    Programs p;
    struct Figures {
        double cpu = 0, pictures = 0;
        Resident rss;
        bool gl = false;
        int libraries = 0;
    } figures[2];
    for (auto _ : state) {
        int k = 0;
        for (auto* which : {&p.minimal, &p.game}) {
            Child c;
            if (!start(c, *which)) {
                state.SkipWithError("a program did not show its first frame");
                return;
            }
            std::this_thread::sleep_for(std::chrono::seconds(3));
            drain(c);
            double t0 = monotonic(), c0 = cpuSeconds(c.pid);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            double t1 = monotonic(), c1 = cpuSeconds(c.pid);
            drain(c);
            figures[k] = Figures{(c1 - c0) / (t1 - t0) * 100, picturesMb(c), resident(c.pid), glMapped(c.pid),
                                 librariesMapped(c.pid)};
            ++k;
        }
        state.SetIterationTime(10);
    }
    const Figures &mini = figures[0], &game = figures[1];
    state.counters["minimal_cpu_pct"] = mini.cpu;
    state.counters["game_cpu_pct"] = game.cpu;
    state.counters["cpu_ratio"] = mini.cpu > 0 ? game.cpu / mini.cpu : 0;
    state.counters["minimal_rss_mb"] = mini.rss.all;
    state.counters["minimal_anon_mb"] = mini.rss.anon;
    state.counters["minimal_file_mb"] = mini.rss.file;
    state.counters["minimal_shmem_mb"] = mini.rss.shmem;
    state.counters["game_rss_mb"] = game.rss.all;
    state.counters["game_anon_mb"] = game.rss.anon;
    state.counters["game_file_mb"] = game.rss.file;
    state.counters["game_shmem_mb"] = game.rss.shmem;
    // The game's own data counted here is its pictures alone (the scene, the templates
    // and the store's cache are in the rest of its anonymous memory, not counted): the
    // target holds if the game's memory less its pictures is at most twice the minimal's.
    state.counters["game_pictures_mb"] = game.pictures;
    state.counters["game_rss_less_pictures_mb"] = game.rss.all - game.pictures;
    state.counters["rss_ratio_less_pictures"] =
        mini.rss.all > 0 ? (game.rss.all - game.pictures) / mini.rss.all : 0;
    state.counters["minimal_libraries"] = mini.libraries;
    state.counters["game_libraries"] = game.libraries;
    state.counters["minimal_gl"] = mini.gl;
    state.counters["game_gl"] = game.gl;
}
BENCHMARK(BM_IdleHouseView)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
