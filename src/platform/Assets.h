#pragma once
// The assets folder and the one safe way into it. A resource is named by a folder path
// that exists under assets/ and a single file name ("Prefabs/Items/Cama Variant").
// Names with "..", ".", empty parts, backslashes, control characters or a leading "/"
// are not found, so a name from a save record or a player never leaves assets/.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace luma {

class Assets {
public:
    explicit Assets(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }

    static bool isSafeResourceName(std::string_view resource);
    // The file of a resource with one of the given extensions (".json", ".svg" ...), in
    // that order; none when the name is unsafe or nothing exists.
    std::optional<std::filesystem::path> resolve(std::string_view resource,
                                                 std::initializer_list<std::string_view> exts) const;
    std::optional<std::string> readText(std::string_view resource, std::string_view ext) const;

private:
    // The real path of a folder under assets/, or none when it is not there or leads
    // outside; each folder is looked up once (following the same folders through the
    // file system again was most of a lookup).
    std::optional<std::filesystem::path> realFolder(const std::string& folder) const;

    std::filesystem::path root_;
    mutable std::mutex foldersLock_;  // templates are read by several threads at once
    mutable std::unordered_map<std::string, std::optional<std::filesystem::path>> folders_;
};

// Finds the assets folder: $LUMAVILA_ASSETS, beside the executable, where an install puts
// it relative to the executable, or (development builds only) the source tree's.
std::filesystem::path findAssetsDir(const std::filesystem::path& executable);

}  // namespace luma
