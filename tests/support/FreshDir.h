#pragma once
// A fresh, empty folder under the temporary directory for a test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace support {

namespace detail {
// The folders of a test program, and the files written beside them ("<folder>.out"):
// removed at its end when every test passed, kept to look at otherwise.
struct MadeFolders {
    std::mutex mutex;
    std::vector<std::filesystem::path> made;
    ~MadeFolders() {
        if (!::testing::UnitTest::GetInstance()->Passed()) return;
        std::error_code ec;
        for (const auto& p : made) {
            std::filesystem::remove_all(p, ec);
            const std::string beside = p.filename().string() + ".";
            for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), ec))
                if (e.path().filename().string().rfind(beside, 0) == 0)
                    std::filesystem::remove_all(e.path(), ec);
        }
    }
};
inline MadeFolders& madeFolders() {
    static MadeFolders f;
    return f;
}
}  // namespace detail

// Its own for each call, also within one test: "<tmp>/lumavila-<pid>-<n>-<name>".
inline std::filesystem::path freshDir(const std::string& name) {
    static std::atomic<int> counter{0};
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("lumavila-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto& f = detail::madeFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.made.push_back(dir);
    return dir;
}

}  // namespace support
