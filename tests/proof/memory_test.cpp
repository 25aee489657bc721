// The real game started with too little address space: it either plays or says "not enough
// memory" in one line and ends with code 1; it never aborts without a word, dies by a
// signal, or blames the scene.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "proof/GameProcess.h"

namespace fs = std::filesystem;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMA_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMA_UNDER_ASAN 1
#endif

namespace {

#ifdef LUMA_UNDER_ASAN
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif

struct Started {
    int status = 0;
    std::string err;
};

// The headless game on a short script, with its address space limited to `megabytes`.
Started startWithin(const fs::path& data, long megabytes) {
    fs::create_directories(data);
    const fs::path script = data.string() + ".script", err = data.string() + ".err";
    std::ofstream(script) << "frames 2\nquit\n";
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit limit{static_cast<rlim_t>(megabytes) << 20, static_cast<rlim_t>(megabytes) << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_WRONLY);
        if (e >= 0) ::dup2(e, 2);
        if (null >= 0) ::dup2(null, 1);
        const std::string dir = data.string(), file = script.string();
        const char* argv[] = {LUMA_BINARY,  "--headless", "--lang",   "en",
                              "--data-dir", dir.c_str(),  "--assets", LUMA_SOURCE_ASSETS,
                              "--script",   file.c_str(), nullptr};
        ::execv(LUMA_BINARY, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    Started r;
    ::waitpid(pid, &r.status, 0);
    std::ifstream in(err);
    std::ostringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

}  // namespace

TEST(ShortOfMemory, TheGamePlaysOrSaysNotEnoughMemoryInOneLine) {
    if (kUnderAsan) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
    const fs::path base = proof::freshDir("memory");
    int refused = 0;
    for (long mb : {45L, 50L, 60L, 70L, 80L, 100L, 120L, 150L, 200L, 300L}) {
        SCOPED_TRACE(std::to_string(mb) + " MB");
        Started r = startWithin(base / std::to_string(mb), mb);
        ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status) << ":\n" << r.err;
        const int code = WEXITSTATUS(r.status);
        if (code == 127) continue;  // the system's loader could not even map the libraries
        if (code == 0) continue;    // it had enough
        EXPECT_EQ(code, 1) << r.err;
        const std::string line = "lumavila: not enough memory to run the game\n";
        const size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "said once: " << r.err;
        EXPECT_EQ(r.err.find("cannot load the scene"), std::string::npos) << r.err;
        ++refused;
    }
    if (refused == 0) GTEST_SKIP() << "the game started within every limit tried on this machine";
}
