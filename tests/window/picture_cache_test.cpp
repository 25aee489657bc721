// SVG pictures kept on disk: read back exactly as made, made again whenever the file does
// not match, never in the way of drawing, bounded; and a start with every picture kept
// opens no SVG library. No window needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/Libraries.h"
#include "platform/sdl/PictureCache.h"
#include "platform/sdl/Rasteriser.h"
#include "platform/sdl/Renderer.h"

using namespace luma;
namespace fs = std::filesystem;

namespace {

// Curves, a gradient and transparency: pixels a wrong copy would not match by chance.
std::string drawing(const char* fill) {
    return std::string(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="40">
      <defs><linearGradient id="g" x2="0" y2="1"><stop offset="0" stop-color="#f00"/>
      <stop offset="1" stop-color="#00f" stop-opacity="0.3"/></linearGradient></defs>
      <rect width="50" height="40" fill="url(#g)"/>
      <circle cx="25" cy="20" r="17" fill=")svg") +
           fill + R"svg(" fill-opacity="0.6" stroke="#000" stroke-width="1.5"/></svg>)svg";
}

struct Sizes {
    int w, h;
};
const std::vector<Sizes> kSizes{{173, 131}, {40, 32}};

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("luma-picache-" + std::to_string(::getpid()));
    fs::path svg = dir / "art.svg";
    fs::path cache = dir / "cache" / "pictures";
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(svg) << drawing("#0f0");
    }
    ~Folder() { fs::remove_all(dir); }
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path());
        return out;
    }
    fs::path fileOf(const Sizes& s) {
        PictureCache c(cache);
        return c.fileOf(*c.key(svg, s.w, s.h));
    }
};

// One run of the rasteriser over the drawing at every size, as one start of the game.
struct Made {
    std::vector<std::vector<uint32_t>> pixels;
    long made = 0, fromCache = 0, cached = 0;
    std::string note;
};
Made makeAll(const fs::path& cache, const fs::path& svg, const std::vector<Sizes>& sizes = kSizes,
             bool pixelsStay = true) {
    Made out;
    Rasteriser r(cache, pixelsStay);
    std::vector<std::shared_ptr<Picture>> pictures;
    std::vector<const Picture*> wanted;
    for (const Sizes& s : sizes) {
        pictures.push_back(std::make_shared<Picture>());
        r.request(pictures.back(), svg, true, s.w, s.h, false);
        wanted.push_back(pictures.back().get());
    }
    EXPECT_TRUE(r.waitFor(wanted, std::nullopt));
    r.settle();
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i]->state.load(), Picture::Ready);
        EXPECT_EQ(pictures[i]->w, sizes[i].w);
        EXPECT_EQ(pictures[i]->pixels.size(), static_cast<size_t>(sizes[i].w) * sizes[i].h);
        out.pixels.push_back(pictures[i]->pixels);
    }
    out.made = r.made();
    out.fromCache = r.fromCache();
    out.cached = r.cached();
    out.note = r.takeNote();
    return out;
}

}  // namespace

TEST(PictureCache, ReadBackWithExactlyThePixelsLibrsvgMade) {
    Folder f;
    const Made plain = makeAll({}, f.svg);  // no cache at all
    const Made first = makeAll(f.cache, f.svg);
    EXPECT_EQ(first.fromCache, 0);
    EXPECT_EQ(first.cached, 2);
    EXPECT_EQ(first.pixels, plain.pixels);
    EXPECT_EQ(f.files().size(), 2u);
    const Made again = makeAll(f.cache, f.svg);
    EXPECT_EQ(again.made, 2);
    EXPECT_EQ(again.fromCache, 2);
    EXPECT_EQ(again.cached, 0);
    EXPECT_EQ(again.pixels, plain.pixels);
    EXPECT_EQ(again.note, "");

    // Drawn with textures, which take a ready picture's pixels: kept all the same.
    const fs::path other = f.dir / "other";
    EXPECT_EQ(makeAll(other, f.svg, kSizes, false).cached, 2);
    const Made textured = makeAll(other, f.svg, kSizes, false);
    EXPECT_EQ(textured.fromCache, 2);
    EXPECT_EQ(textured.pixels, plain.pixels);
}

TEST(PictureCache, DamagedShortOrMismatchedFileIsMadeAgainAndReplaced) {
    using Damage = std::function<void(Folder&, const fs::path&)>;
    auto flipByteAt = [](std::streamoff at) {
        return [at](Folder&, const fs::path& file) {
            std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
            io.seekg(at);
            char c = 0;
            io.get(c);
            io.seekp(at);
            io.put(static_cast<char>(c ^ 0x5a));
        };
    };
    const std::vector<std::pair<const char*, Damage>> cases{
        {"a pixel changed", flipByteAt(48 + 4 * 1000 + 1)},
        {"the magic changed", flipByteAt(0)},
        {"the version changed", flipByteAt(8)},
        {"the width in the header changed", flipByteAt(12)},
        {"the checksum changed", flipByteAt(40)},
        {"cut short", [](Folder&, const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"empty", [](Folder&, const fs::path& file) { fs::resize_file(file, 0); }},
        {"one pixel too many",
         [](Folder&, const fs::path& file) { std::ofstream(file, std::ios::app) << "abcd"; }},
        {"another size's file under its name",
         [](Folder& folder, const fs::path& file) {
             fs::copy_file(folder.fileOf(kSizes[1]), file, fs::copy_options::overwrite_existing);
         }},
        {"a folder in its place",
         [](Folder&, const fs::path& file) {
             fs::remove(file);
             fs::create_directories(file);
         }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        Folder f;
        const Made made = makeAll(f.cache, f.svg);
        const fs::path file = f.fileOf(kSizes[0]);
        damage(f, file);
        const Made again = makeAll(f.cache, f.svg);
        EXPECT_EQ(again.fromCache, 1);  // the other size only
        EXPECT_EQ(again.pixels, made.pixels);
        const bool replaceable = !fs::is_directory(file);
        EXPECT_EQ(again.cached, replaceable ? 1 : 0);
        if (replaceable) {
            EXPECT_EQ(makeAll(f.cache, f.svg).fromCache, 2);
        }
    }
}

TEST(PictureCache, ChangedDrawingUnderTheSamePathIsNotServedTheOldPixels) {
    Folder f;
    const Made green = makeAll(f.cache, f.svg);
    // Same length, other colour: only the bytes' hash tells them apart.
    std::ofstream(f.svg, std::ios::trunc) << drawing("#f0f");
    const Made plain = makeAll({}, f.svg);
    ASSERT_NE(plain.pixels, green.pixels);
    const Made magenta = makeAll(f.cache, f.svg);
    EXPECT_EQ(magenta.fromCache, 0);
    EXPECT_EQ(magenta.pixels, plain.pixels);
    EXPECT_EQ(makeAll(f.cache, f.svg).fromCache, 2);
}

TEST(PictureCache, FolderThatCannotBeWrittenOrIsDeletedStillDrawsEveryPicture) {
    Folder f;
    const Made plain = makeAll({}, f.svg);
    // A file where the folder would be made (the tests may run as root, which writes
    // into any read-only folder).
    std::ofstream(f.dir / "cache") << "not a folder";
    const Made blocked = makeAll(f.cache, f.svg);
    EXPECT_EQ(blocked.pixels, plain.pixels);
    EXPECT_EQ(blocked.cached, 0);
    EXPECT_NE(blocked.note.find("pictures are not kept"), std::string::npos) << blocked.note;
    EXPECT_EQ(blocked.note.find('\n'), std::string::npos);  // one line
    fs::remove(f.dir / "cache");

    // Made, then the whole folder deleted while the game runs.
    Rasteriser r(f.cache);
    auto picture = [&](int w, int h) {
        auto p = std::make_shared<Picture>();
        r.request(p, f.svg, true, w, h, false);
        EXPECT_TRUE(r.waitFor({p.get()}, std::nullopt));
        r.settle();
        return p;
    };
    auto a = picture(kSizes[0].w, kSizes[0].h);
    fs::remove_all(f.dir / "cache");
    auto b = picture(kSizes[1].w, kSizes[1].h);
    EXPECT_EQ(a->pixels, plain.pixels[0]);
    EXPECT_EQ(b->pixels, plain.pixels[1]);
    EXPECT_EQ(r.cached(), 1);  // the folder is not made again in the same run
    EXPECT_NE(r.takeNote(), "");
    EXPECT_EQ(r.takeNote(), "");  // once
}

TEST(PictureCache, PrunedToItsLimitLeastRecentlyUsedFirst) {
    Folder f;
    const int w = 64, h = 64;                          // 16 KB of pixels each
    const long long each = 48 + 4LL * w * h;           // with its header
    PictureCache cache(f.cache, each * 5 + each / 2);  // room for five
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xff336699u);
    std::vector<PictureCache::Key> keys;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int i = 0; i < 8; ++i) {
        keys.push_back(PictureCache::Key{0x1000u + i, 100, w, h});
        ASSERT_TRUE(cache.write(keys.back(), pixels.data()));
        fs::last_write_time(cache.fileOf(keys.back()), old + std::chrono::minutes(i));
    }
    std::ofstream(f.cache / ".left-by-a-killed-game.pic.tmp123") << "half";
    fs::last_write_time(f.cache / ".left-by-a-killed-game.pic.tmp123", old);
    std::ofstream(f.cache / ".being-written.pic.tmp456") << "half";
    // The oldest used now: kept over the others.
    std::vector<uint32_t> read;
    ASSERT_TRUE(cache.read(keys[0], read));
    EXPECT_EQ(read, pixels);
    ASSERT_TRUE(cache.pruneWanted());
    cache.prune();
    EXPECT_FALSE(cache.pruneWanted());
    long long total = 0;
    for (const fs::path& p : f.files()) total += static_cast<long long>(fs::file_size(p));
    EXPECT_LE(total, each * 5 + each / 2);
    EXPECT_FALSE(fs::exists(f.cache / ".left-by-a-killed-game.pic.tmp123"));
    EXPECT_TRUE(fs::exists(f.cache / ".being-written.pic.tmp456"));
    std::vector<bool> kept;
    for (const auto& k : keys) kept.push_back(fs::exists(cache.fileOf(k)));
    // Down to seven eighths of the limit, so that the next picture does not prune again.
    EXPECT_EQ(kept, (std::vector<bool>{true, false, false, false, false, true, true, true}));
    ASSERT_TRUE(cache.write(PictureCache::Key{0x2000, 100, w, h}, pixels.data()));
    EXPECT_FALSE(cache.pruneWanted());
    ASSERT_TRUE(cache.write(PictureCache::Key{0x2001, 100, w, h}, pixels.data()));
    EXPECT_TRUE(cache.pruneWanted());
}

// In a process of its own (as ctest runs each test): the library must not be open yet.
TEST(PictureCache, EveryPictureKeptOpensNoSvgLibrary) {
    if (svgLibraryOpened()) GTEST_SKIP() << "the SVG library was opened by an earlier test in this process";
    Folder f;
    EXPECT_FALSE(PictureCache::holdsPictures(f.cache));  // a first start: opened at main
    // Kept by an earlier start: made up here, so that this process never rasterises.
    std::vector<std::vector<uint32_t>> kept;
    {
        PictureCache cache(f.cache);
        for (const Sizes& s : kSizes) {
            kept.emplace_back(static_cast<size_t>(s.w) * s.h);
            for (size_t i = 0; i < kept.back().size(); ++i)
                kept.back()[i] = 0xff000000u | uint32_t(i * 2654435761u);
            ASSERT_TRUE(cache.write(*cache.key(f.svg, s.w, s.h), kept.back().data()));
        }
    }
    ASSERT_TRUE(PictureCache::holdsPictures(f.cache));
    { LibraryOpener opener(f.cache); }  // as at main: the texts' library alone
    const Made again = makeAll(f.cache, f.svg);
    EXPECT_EQ(again.fromCache, 2);
    EXPECT_EQ(again.pixels, kept);
    EXPECT_FALSE(svgLibraryOpened());
    // A picture not kept, only made ahead, waits; shown, it opens librsvg.
    Rasteriser r(f.cache);
    auto ahead = std::make_shared<Picture>();
    r.request(ahead, f.svg, true, 20, 16, true);
    r.settle();
    EXPECT_EQ(ahead->state.load(), Picture::Queued);
    EXPECT_FALSE(svgLibraryOpened());
    r.hurry(ahead.get());
    EXPECT_TRUE(r.waitFor({ahead.get()}, std::nullopt));
    EXPECT_EQ(ahead->state.load(), Picture::Ready);
    EXPECT_EQ(r.fromCache(), 0);
    EXPECT_TRUE(svgLibraryOpened());
}
