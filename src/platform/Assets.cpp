// The only way from a resource name to a file: names are checked part by part, and the
// file found must really lie inside the assets folder once links are followed.

#include "platform/Assets.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace luma {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxSegment = 255;  // the longest file name Linux file systems take

fs::path canonicalOrSelf(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    fs::path canon = fs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal() : canon;
}

// True when `inner` is `outer` itself or lies below it (both canonical).
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;  // a trailing "/" on the root
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

}  // namespace

Assets::Assets(fs::path root) : root_(canonicalOrSelf(root)) {}

bool Assets::isSafeResourceName(std::string_view resource) {
    if (resource.empty() || resource.front() == '/') return false;
    size_t start = 0;
    while (true) {
        size_t end = resource.find('/', start);
        std::string_view segment =
            resource.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment.empty() || segment.size() > kMaxSegment || segment == "." || segment == "..")
            return false;
        for (unsigned char c : segment)
            if (c < 0x20 || c == 0x7f || c == '\\') return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::optional<fs::path> Assets::realFolder(const std::string& folder) const {
    std::lock_guard<std::mutex> hold(foldersLock_);
    auto it = folders_.find(folder);
    if (it != folders_.end()) return it->second;
    std::optional<fs::path> real;
    fs::path path = folder.empty() ? root_ : root_ / folder;
    // A name whose folders do not exist is simply not there; nothing is created or guessed.
    if (isDirectory(path)) {
        std::error_code ec;
        fs::path canon = fs::weakly_canonical(path, ec);
        // A folder link that leads outside assets/ holds nothing of ours.
        if (!ec && isWithin(canon, root_)) real = canon;
    }
    return folders_[folder] = real;
}

std::optional<fs::path> Assets::resolve(std::string_view resource,
                                        std::initializer_list<std::string_view> exts) const {
    if (!isSafeResourceName(resource)) return std::nullopt;
    size_t slash = resource.rfind('/');
    std::optional<fs::path> folder =
        realFolder(slash == std::string_view::npos ? std::string() : std::string(resource.substr(0, slash)));
    if (!folder) return std::nullopt;
    std::string fileName(slash == std::string_view::npos ? resource : resource.substr(slash + 1));
    for (std::string_view ext : exts) {
        fs::path candidate = *folder / (fileName + std::string(ext));
        std::error_code ec;
        fs::file_status status = fs::symlink_status(candidate, ec);
        if (ec) continue;
        // A plain file in a real folder is its own real path.
        if (fs::is_regular_file(status)) return candidate;
        if (!fs::is_symlink(status) || !fs::is_regular_file(candidate, ec)) continue;
        fs::path real = fs::weakly_canonical(candidate, ec);
        // A link that leads outside assets/ is treated as if the file were missing.
        if (ec || !isWithin(real, root_)) continue;
        return real;
    }
    return std::nullopt;
}

std::optional<std::string> Assets::readText(std::string_view resource, std::string_view ext) const {
    auto file = resolve(resource, {ext});
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    // Read in blocks: copying the stream buffer goes a character at a time, which was
    // most of a scene's load in the browser.
    std::string text;
    std::error_code ec;
    if (auto size = fs::file_size(*file, ec); !ec) text.reserve(size);
    char block[8192];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        text.append(block, static_cast<size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return text;
}

fs::path findAssetsDir(const fs::path& executable) {
    if (const char* env = std::getenv("LUMAVILA_ASSETS"); env && *env) return fs::path(env);

    // argv[0] may be a bare name found through PATH; the kernel knows the real file.
    fs::path exe = executable;
    std::error_code ec;
    if (exe.empty() || !exe.has_parent_path() || !fs::exists(exe, ec)) {
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) exe = self;
    }
    if (!exe.empty()) {
        fs::path dir = canonicalOrSelf(exe).parent_path();
        // Beside the binary (the build folder links it there), then where an install puts it.
        for (const fs::path& candidate : {dir / "assets", dir / LUMA_INSTALLED_ASSETS})
            if (isDirectory(candidate)) return canonicalOrSelf(candidate);
    }
#ifdef LUMA_DEV_ASSETS
    return fs::path(LUMA_DEV_ASSETS);
#else
    return fs::path("assets");
#endif
}

}  // namespace luma
