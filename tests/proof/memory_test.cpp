// The real game started with too little address space: it either plays or says "not enough
// memory" in one line and ends with code 1; it never aborts without a word, dies by a
// signal, or blames the scene.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>

#include "support/FreshDir.h"
#include "support/Game.h"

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
    const fs::path script = data.string() + ".script";
    std::ofstream(script) << "frames 2\nquit\n";
    support::Command c = support::gameWith({"--headless", "--lang", "en", "--data-dir", data.string(),
                                            "--assets", LUMA_SOURCE_ASSETS, "--script", script.string()});
    c.addressSpaceBytes = megabytes << 20;
    support::Process game(std::move(c));
    Started r;
    r.status = game.wait();
    r.err = game.errors();
    return r;
}

}  // namespace

TEST(ShortOfMemory, TheGamePlaysOrSaysNotEnoughMemoryInOneLine) {
    if (kUnderAsan) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
    const fs::path base = support::freshDir("memory");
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
