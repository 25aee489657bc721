#pragma once
// A fresh, empty folder under the temporary directory for a test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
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
        std::set<std::string> names;
        for (const auto& p : made) {
            std::filesystem::remove_all(p, ec);
            names.insert(p.filename().string());
        }
        if (made.empty()) return;
        // What was written beside: the name up to its first dot is a folder's.
        std::vector<std::filesystem::path> beside;
        std::filesystem::directory_iterator it(made.front().parent_path(), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const size_t dot = name.find('.');
            if (dot != std::string::npos && names.count(name.substr(0, dot))) beside.push_back(it->path());
        }
        for (const auto& p : beside) std::filesystem::remove_all(p, ec);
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
