// Where the game looks for its assets: beside its binary (the build folder), then where
// an install puts them relative to the binary, whatever folder the install went to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Assets.h"

namespace fs = std::filesystem;

namespace {

class AssetsDir : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* env = std::getenv("LUMAVILA_ASSETS")) saved_ = env;
        ::unsetenv("LUMAVILA_ASSETS");
        root_ = fs::temp_directory_path() / ("luma-assets-dir-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override {
        if (saved_) ::setenv("LUMAVILA_ASSETS", saved_->c_str(), 1);
        fs::remove_all(root_);
    }
    fs::path make(const std::string& relative, bool file = false) {
        const fs::path p = root_ / relative;
        fs::create_directories(file ? p.parent_path() : p);
        if (file) std::ofstream(p) << "binary";
        return p;
    }
    fs::path root_;
    std::optional<std::string> saved_;
};

}  // namespace

TEST_F(AssetsDir, FoundFromTheBinary) {
    struct Case {
        const char* name;
        std::vector<const char*> folders;
        const char* binary;
        const char* expected;
    };
    for (const Case& c : {
             Case{
                 "installed", {"usr/share/lumavila/assets"}, "usr/bin/lumavila", "usr/share/lumavila/assets"},
             Case{"installed elsewhere",
                  {"opt/x/share/lumavila/assets"},
                  "opt/x/bin/lumavila",
                  "opt/x/share/lumavila/assets"},
             Case{"build folder", {"build/assets"}, "build/lumavila", "build/assets"},
             Case{"beside wins",
                  {"p/bin/assets", "p/share/lumavila/assets"},
                  "p/bin/lumavila",
                  "p/bin/assets"},
         }) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_);
        for (const char* f : c.folders) make(f);
        const fs::path binary = make(c.binary, true);
        EXPECT_EQ(luma::findAssetsDir(binary), fs::canonical(root_ / c.expected));
    }
}

TEST_F(AssetsDir, TheEnvironmentWinsAndNothingFoundFallsBack) {
    make("usr/share/lumavila/assets");
    const fs::path binary = make("usr/bin/lumavila", true);
    ::setenv("LUMAVILA_ASSETS", "/some/where", 1);
    EXPECT_EQ(luma::findAssetsDir(binary), fs::path("/some/where"));
    ::unsetenv("LUMAVILA_ASSETS");

    const fs::path lonely = make("alone/lumavila", true);
#ifdef LUMA_DEV_ASSETS
    EXPECT_EQ(luma::findAssetsDir(lonely), fs::path(LUMA_DEV_ASSETS));
#else
    // A release binary holds no path of the machine it was built on.
    EXPECT_EQ(luma::findAssetsDir(lonely), fs::path("assets"));
#endif
}
