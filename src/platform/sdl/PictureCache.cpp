/*
 * Keeps drawn pictures on disk, so that an SVG need not be drawn again at the same size. key()
 * identifies a picture by the SVG's content hash and length and the wanted size; read() and
 * write() use that key to find the file, a header followed by raw pixels. write() keeps a running
 * total and marks when pruning is due, and prune() recounts the folder and deletes the pictures
 * unused for longest. The mutex guards only the remembered hashes, so calls that change the other
 * state, such as write(), prune() and takeNote(), must not overlap.
 */
#include "platform/sdl/PictureCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace luma {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'L', 'U', 'M', 'A', 'P', 'I', 'C', '\n'};
constexpr const char* kExtension = ".pic";

struct Header {
    char magic[8];
    uint32_t version;
    uint32_t w, h;
    // Brings the 64-bit fields to offset 24, a multiple of 8, so the struct has no padding. It is
    // written to disk as it lies in memory, and the assertion below holds it to 48 bytes.
    uint32_t unused;
    uint64_t hash, bytes;  // of the SVG file
    uint64_t sum;          // of the pixels
};
static_assert(sizeof(Header) == 48);

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL, kP2 = 0xC2B2AE3D27D4EB4FULL, kP3 = 0x165667B19E3779F9ULL,
                   kP4 = 0x85EBCA77C2B2AE63ULL, kP5 = 0x27D4EB2F165667C5ULL;

// r must be 1 to 63: a shift by 64 bits is undefined.
uint64_t rotl(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
// Copied rather than cast, because p may be at any alignment.
uint64_t read64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
uint32_t read32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t round64(uint64_t acc, uint64_t input) {
    acc += input * kP2;
    return rotl(acc, 31) * kP1;
}
uint64_t merge(uint64_t acc, uint64_t v) {
    acc ^= round64(0, v);
    return acc * kP1 + kP4;
}

// A read may return less than asked, so it goes on until size bytes are in. The end of the file
// before that is a failure.
bool readAll(int fd, void* to, size_t size) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* from, size_t size) {
    auto* p = static_cast<const char*>(from);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Four bytes a pixel, widened before multiplying so that large sizes do not overflow an int.
size_t pixelBytes(const PictureCache::Key& key) {
    return static_cast<size_t>(key.w) * static_cast<size_t>(key.h) * 4;
}

}  // namespace

// Takes 32 bytes at a time in four independent lanes, then the rest in steps of 8, 4 and 1: 45
// bytes are one block of 32, one of 8, one of 4 and a single byte. The results are stored in file
// names and headers, so any change to the arithmetic makes the pictures already kept unfindable.
uint64_t hash64(const void* data, size_t size, uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* end = p + size;
    uint64_t h;
    if (size >= 32) {
        uint64_t v1 = seed + kP1 + kP2, v2 = seed + kP2, v3 = seed, v4 = seed - kP1;
        for (; end - p >= 32; p += 32) {
            v1 = round64(v1, read64(p));
            v2 = round64(v2, read64(p + 8));
            v3 = round64(v3, read64(p + 16));
            v4 = round64(v4, read64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = merge(merge(merge(merge(h, v1), v2), v3), v4);
    } else {
        h = seed + kP5;
    }
    // The length is mixed in as well, so that inputs differing only in length start their tails
    // from different values.
    h += size;
    for (; end - p >= 8; p += 8) h = rotl(h ^ round64(0, read64(p)), 27) * kP1 + kP4;
    if (end - p >= 4) {
        h = rotl(h ^ (uint64_t(read32(p)) * kP1), 23) * kP2 + kP3;
        p += 4;
    }
    for (; p < end; ++p) h = rotl(h ^ (*p * kP5), 11) * kP1;
    // Multiplying carries bits only upwards; the shifts bring the high ones back down, so that the
    // low bits depend on them too.
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

fs::path PictureCache::folderIn(const fs::path& dataDir) {
    return dataDir / "cache" / "pictures";
}

// An error, such as a missing folder, counts as no pictures. Names starting with a dot are
// write()'s unfinished files.
bool PictureCache::holdsPictures(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name[0] != '.' && it->path().extension() == kExtension) return true;
    }
    return false;
}

PictureCache::PictureCache(fs::path folder, long long limitBytes)
    : folder_(std::move(folder)), limit_(limitBytes) {}

fs::path PictureCache::fileOf(const Key& key) const {
    char name[96];
    // Hash 0xab of a 1200 byte SVG at 64 x 32 gives 00000000000000ab-1200-64x32-v, then the format
    // and extension. A new kFormat therefore leaves older files unread until prune() removes them.
    // The longest name takes 77 characters, within the buffer.
    std::snprintf(name, sizeof name, "%016llx-%llu-%dx%d-v%u%s", static_cast<unsigned long long>(key.hash),
                  static_cast<unsigned long long>(key.bytes), key.w, key.h, kFormat, kExtension);
    return folder_ / name;
}

std::optional<PictureCache::Key> PictureCache::key(const fs::path& svg, int w, int h) {
    if (w <= 0 || h <= 0) return std::nullopt;
    std::error_code ec;
    const uintmax_t size = fs::file_size(svg, ec);
    if (ec) return std::nullopt;
    const fs::file_time_type time = fs::last_write_time(svg, ec);
    if (ec) return std::nullopt;
    {
        // Held only for the lookup, and again to store the result: reading and hashing a file does
        // not block other threads.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hashes_.find(svg.string());
        if (it != hashes_.end() && it->second.size == size && it->second.time == time)
            return Key{it->second.hash, size, w, h};
    }
    int fd = ::open(svg.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<unsigned char> bytes(size);
    bool ok = readAll(fd, bytes.data(), bytes.size());
    // Grown since it was looked at: not the file it was, hashed again next time.
    char more;
    ok = ok && ::read(fd, &more, 1) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    const uint64_t hash = hash64(bytes.data(), bytes.size());
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored with the size and time seen before reading. If the file was changed meanwhile, its
    // new time will not match and the next call hashes it again.
    hashes_[svg.string()] = Hashed{size, time, hash};
    return Key{hash, size, w, h};
}

bool PictureCache::read(const Key& key, std::vector<uint32_t>& pixels) const {
    const fs::path file = fileOf(key);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Header head{};
    struct stat st {};
    // The exact size is checked before anything is read: 64 x 32 must be 48 + 8192 = 8240 bytes.
    // The header must then repeat the whole key, so the name alone is not relied on.
    bool ok = ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == sizeof head + pixelBytes(key) &&
              readAll(fd, &head, sizeof head) && std::memcmp(head.magic, kMagic, sizeof kMagic) == 0 &&
              head.version == kFormat && head.w == static_cast<uint32_t>(key.w) &&
              head.h == static_cast<uint32_t>(key.h) && head.hash == key.hash && head.bytes == key.bytes;
    if (ok) {
        pixels.resize(pixelBytes(key) / 4);
        // When the sum does not match, pixels has already been overwritten: it may be used only if
        // this returns true.
        ok =
            readAll(fd, pixels.data(), pixelBytes(key)) && hash64(pixels.data(), pixelBytes(key)) == head.sum;
    }
    // Used now: the last to go when the folder is pruned.
    if (ok) ::futimens(fd, nullptr);
    ::close(fd);
    return ok;
}

bool PictureCache::write(const Key& key, const uint32_t* pixels) {
    auto fail = [&](const std::string& why) {
        // Only the first failure is noted. noted_ stays set after takeNote(), so a full disk does
        // not bring a note for each picture.
        if (!noted_) note_ = "pictures are not kept in " + folder_.string() + ": " + why;
        noted_ = true;
        return false;
    };
    if (!made_) {
        std::error_code ec;
        fs::create_directories(folder_, ec);
        if (ec) return fail(ec.message());
        made_ = true;
    }
    const fs::path file = fileOf(key);
    // A name of its own until it is whole; a leftover one is deleted by prune().
    const fs::path temporary =
        folder_ / ("." + file.filename().string() + ".tmp" + std::to_string(::getpid()));
    Header head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.version = kFormat;
    head.w = static_cast<uint32_t>(key.w);
    head.h = static_cast<uint32_t>(key.h);
    head.hash = key.hash;
    head.bytes = key.bytes;
    head.sum = hash64(pixels, pixelBytes(key));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(std::strerror(errno));
    bool ok = writeAll(fd, &head, sizeof head) && writeAll(fd, pixels, pixelBytes(key));
    // Saved at once, since close() may overwrite errno.
    int err = ok ? 0 : errno;
    // Closing can report a write that failed late, so the file is not whole until it succeeds.
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    // The rename puts the finished file in place in one step: a reader finds a whole picture under
    // the final name or none.
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(std::strerror(err ? err : EIO));
    }
    // A negative total means the folder has not been counted yet; it stays so until prune() sets
    // it.
    if (bytes_ >= 0) bytes_ += static_cast<long long>(sizeof head + pixelBytes(key));
    // Only marked here, since pruning walks the whole folder; that is left to a call of prune().
    if (bytes_ > limit_) pruneDue_ = true;
    return true;
}

void PictureCache::prune() {
    struct Entry {
        fs::file_time_type time;
        uintmax_t size;
        fs::path path;
    };
    std::vector<Entry> files;
    long long total = 0;
    const auto staleBefore = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const std::string name = it->path().filename().string();
        // A temporary file a minute old is one a killed game left (a second copy of the
        // game, told that the folder is in use, may be writing its own for a moment).
        if (name[0] == '.' && name.find(".tmp") != std::string::npos) {
            if (it->last_write_time(fileEc) < staleBefore) fs::remove(it->path(), fileEc);
            continue;
        }
        Entry e{it->last_write_time(fileEc), it->file_size(fileEc), it->path()};
        if (fileEc) continue;  // deleted meanwhile
        total += static_cast<long long>(e.size);
        files.push_back(std::move(e));
    }
    // Oldest first, and read() renews a file's time, so the order is by last use. With a limit of
    // 800 and nine files of 100, two are deleted and it stops at 700.
    if (total > limit_) {
        // Down to seven eighths, so that the next few pictures do not prune again.
        std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
        for (const Entry& e : files) {
            if (total <= limit_ / 8 * 7) break;
            std::error_code removeEc;
            // A file that someone else has already deleted also counts as gone; one that cannot be
            // deleted stays in the total.
            if (fs::remove(e.path, removeEc) || !fs::exists(e.path, removeEc))
                total -= static_cast<long long>(e.size);
        }
    }
    bytes_ = total;
    pruneDue_ = false;
}

std::string PictureCache::takeNote() {
    std::string note;
    // The swap empties note_, so a note is handed out once.
    note.swap(note_);
    return note;
}

}  // namespace luma
