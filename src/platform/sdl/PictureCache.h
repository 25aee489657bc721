#pragma once
// SVG pictures kept on disk once made, so that a later start reads them back instead of
// rasterising them, and never opens librsvg (with cairo, glib, libxml2 and ICU behind it)
// when every picture it shows was made before.
//
// One file per picture, in <data folder>/cache/pictures, named from its key: a hash of
// the SVG file's bytes and their length, the size it was made at, and the format's
// version. A file is a header (magic, version, key, size, a checksum of the pixels) and
// the pixels as the Picture holds them. It is written under a temporary name and renamed,
// so a killed game leaves no half file under a real name; a file that does not match in
// every field is made again. The folder is a cache only: when it cannot be read or written
// the picture is rasterised as if it were not there.
//
// Bounded: past the limit, the least recently used files (by modification time, touched
// on each use) are deleted. Only the rasteriser's thread writes and prunes.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace luma {

class PictureCache {
public:
    // Made anew when the rasteriser's output changes (librsvg's settings, the pixel layout).
    static constexpr uint32_t kFormat = 1;
    static constexpr long long kLimitBytes = 64LL << 20;

    // The folder inside a data folder.
    static std::filesystem::path folderIn(const std::filesystem::path& dataDir);
    // Whether the folder holds any picture at all (an empty one: the first start).
    static bool holdsPictures(const std::filesystem::path& folder);

    explicit PictureCache(std::filesystem::path folder, long long limitBytes = kLimitBytes);

    struct Key {
        uint64_t hash = 0, bytes = 0;  // of the SVG file
        int w = 0, h = 0;
    };
    // The key of the drawing made at w x h; none when its file cannot be read. The file's
    // hash is kept for the run while its size and time stay the same. Safe on any thread.
    std::optional<Key> key(const std::filesystem::path& svg, int w, int h);
    // The pixels (w * h) of a whole file matching the key in every field, and the file
    // marked as just used; false otherwise (no file, short, damaged, another picture).
    bool read(const Key& key, std::vector<uint32_t>& pixels) const;
    // Writes the picture (w * h pixels); false when it cannot, the reason kept for note().
    bool write(const Key& key, const uint32_t* pixels);
    // Whether prune() has work: the folder not looked at yet, or over the limit.
    bool pruneWanted() const { return pruneDue_; }
    // Deletes the least recently used files until the folder is under the limit, and
    // temporary files a killed game left.
    void prune();
    // The first failure to write, once (the cache logs one line at most).
    std::string takeNote();

    std::filesystem::path fileOf(const Key& key) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    struct Hashed {
        uintmax_t size = 0;
        std::filesystem::file_time_type time;
        uint64_t hash = 0;
    };
    std::filesystem::path folder_;
    long long limit_;
    long long bytes_ = -1;  // what the folder holds, -1 until it is looked at
    bool made_ = false;     // the folder exists (made if need be)
    bool pruneDue_ = true;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Hashed> hashes_;
    std::string note_;
    bool noted_ = false;
};

// A 64-bit hash of bytes (XXH64).
uint64_t hash64(const void* data, size_t size, uint64_t seed = 0);

}  // namespace luma
