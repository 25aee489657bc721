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
             Case{"the package, in games",
                  {"usr/share/lumavila/assets"},
                  "usr/games/lumavila",
                  "usr/share/lumavila/assets"},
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

// A resource name never leads out of the assets folder, whatever links lie inside it; the
// folders are looked up once, the files every time.
TEST_F(AssetsDir, ResourcesResolveOnlyInsideTheFolder) {
    const fs::path assets = root_ / "assets";
    const fs::path outside = root_ / "outside";
    make("assets/Scenes/Main.json", true);
    make("assets/Texture/UI/button.svg", true);
    make("assets/Texture/UI/button.png", true);
    make("outside/secret.json", true);
    make("outside/Folder/inner.json", true);
    fs::create_symlink(assets / "Scenes/Main.json", assets / "Scenes/Alias.json");
    fs::create_symlink(outside / "secret.json", assets / "Scenes/Secret.json");
    fs::create_symlink(outside / "Folder", assets / "Linked");
    fs::create_symlink(assets / "Texture", assets / "Pictures");
    const fs::path real = fs::canonical(assets);

    luma::Assets a(assets);
    struct Case {
        const char* resource;
        std::vector<std::string_view> exts;
        std::optional<fs::path> found;
    };
    const std::vector<Case> cases = {
        {"Scenes/Main", {".json"}, real / "Scenes/Main.json"},
        {"Texture/UI/button", {".svg", ".png"}, real / "Texture/UI/button.svg"},
        {"Texture/UI/button", {".png", ".svg"}, real / "Texture/UI/button.png"},
        {"Texture/UI/none", {".svg", ".png"}, std::nullopt},
        {"Nowhere/Main", {".json"}, std::nullopt},
        {"Scenes/Alias", {".json"}, real / "Scenes/Main.json"},
        {"Scenes/Secret", {".json"}, std::nullopt},
        {"Linked/inner", {".json"}, std::nullopt},
        {"Pictures/UI/button", {".svg"}, real / "Texture/UI/button.svg"},
        {"Scenes/../Scenes/Main", {".json"}, std::nullopt},
        {"/Scenes/Main", {".json"}, std::nullopt},
        {"Scenes", {""}, std::nullopt},  // a folder is not a file
    };
    for (int round = 0; round < 2; ++round) {  // the second time from the looked-up folders
        for (const Case& c : cases) {
            std::optional<fs::path> got;
            if (c.exts.size() == 1) got = a.resolve(c.resource, {c.exts[0]});
            if (c.exts.size() == 2) got = a.resolve(c.resource, {c.exts[0], c.exts[1]});
            EXPECT_EQ(got, c.found) << c.resource << " round " << round;
        }
    }

    // Files come and go under a folder already looked up.
    EXPECT_FALSE(a.resolve("Scenes/Later", {".json"}));
    make("assets/Scenes/Later.json", true);
    EXPECT_EQ(a.resolve("Scenes/Later", {".json"}), real / "Scenes/Later.json");
    fs::remove(assets / "Scenes/Later.json");
    EXPECT_FALSE(a.resolve("Scenes/Later", {".json"}));
}

TEST_F(AssetsDir, ReadTextReadsTheWholeFile) {
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) text += "{\"line\": " + std::to_string(i) + "}\n";
    text += std::string("tail with a \0 inside", 20);
    make("assets/Scenes", false);
    std::ofstream(root_ / "assets/Scenes/Big.json", std::ios::binary) << text;
    make("assets/Scenes/Empty.json", true);
    std::ofstream(root_ / "assets/Scenes/Empty.json", std::ios::trunc);

    luma::Assets a(root_ / "assets");
    EXPECT_EQ(a.readText("Scenes/Big", ".json"), text);
    EXPECT_EQ(a.readText("Scenes/Empty", ".json"), std::string());
    EXPECT_EQ(a.readText("Scenes/Missing", ".json"), std::nullopt);
}
