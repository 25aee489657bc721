// The command line: every option the game accepts is in --help and in the man page,
// --version prints the one version, and a wrong option is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Version.h"
#include "support/Game.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSourceRoot = fs::path(LUMA_SOURCE_ASSETS).parent_path();

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct GameOutput {
    int exitCode = -1;
    std::string out;  // standard output and standard error together
};

// The options split at spaces, as a shell would split them.
GameOutput runGame(const std::string& args) {
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    support::Command c = support::gameWith(words);
    c.errorsToOutput = true;
    support::Process game(std::move(c));
    GameOutput r;
    r.exitCode = game.exitCode();
    r.out = game.output();
    return r;
}

// The options main.cpp compares its arguments with: each `a == "-..."`.
std::vector<std::string> acceptedOptions() {
    const std::string source = readAll(kSourceRoot / "src" / "main.cpp");
    std::vector<std::string> options;
    const std::string marker = "a == \"";
    for (size_t at = source.find(marker); at != std::string::npos; at = source.find(marker, at)) {
        at += marker.size();
        options.push_back(source.substr(at, source.find('"', at) - at));
    }
    return options;
}

// The man page with its escaped dashes made plain.
std::string manPage() {
    std::string text = readAll(kSourceRoot / "packaging" / "lumavila.6.in");
    for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

TEST(Options, EveryAcceptedOptionIsDocumented) {
    const auto options = acceptedOptions();
    // The parser's own options; a change in how main.cpp reads them must not hide them all.
    ASSERT_GE(options.size(), 10u);
    const GameOutput help = runGame("--help");
    ASSERT_EQ(help.exitCode, 0) << help.out;
    const std::string man = manPage();
    for (const auto& option : options) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.out.find(option), std::string::npos) << help.out;
        EXPECT_NE(man.find(option), std::string::npos);
    }
    EXPECT_NE(help.out.find(std::string(luma::gameVersion())), std::string::npos) << help.out;
}

TEST(Options, VersionIsTheProjectVersion) {
    const std::string version(luma::gameVersion());
    // Three dotted numbers, as set in CMake.
    ASSERT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    const GameOutput r = runGame("--version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "lumavila " + version + "\n");
    const std::string cmake = readAll(kSourceRoot / "CMakeLists.txt");
    EXPECT_NE(cmake.find("project(Lumavila VERSION " + version + " "), std::string::npos);
}

TEST(Options, WrongUseIsRefusedWithTheHelp) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c :
         {Case{"--no-such-option", "unknown option --no-such-option"},
          Case{"--data-dir", "--data-dir needs a value"}, Case{"--headless --dt 0", "--dt takes seconds"},
          Case{"--headless --lang fr", "--lang takes en or pt-BR"}}) {
        SCOPED_TRACE(c.args);
        const GameOutput r = runGame(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    EXPECT_NE(runGame("--no-such-option").out.find("--help"), std::string::npos);
}
