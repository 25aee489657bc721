// A save refused by the disk itself, on the real binary: a small tmpfs filled to the last
// page, and a folder on a read-only mount. The player sees "Could not
// save" (never "Game saved"), the game plays on, the earlier save stays whole and comes
// back in the next run, and once the disk takes writes again the next save goes through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Registry.h"
#include "support/FreshDir.h"
#include "support/Game.h"
#include "support/Scripts.h"

namespace fs = std::filesystem;
using luma::Json;

namespace {

// A mount that lasts as long as the object, whatever the test does.
class Mount {
public:
    Mount(const fs::path& target, const char* source, const char* type, unsigned long flags, const char* data)
        : target_(target) {
        if (::mount(source, target.c_str(), type, flags, data) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~Mount() {
        if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    // The same mount, read-only or writable again.
    bool remount(bool readOnly) {
        unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
        if (::mount(nullptr, target_.c_str(), nullptr, flags, nullptr) == 0) return true;
        error_ = std::strerror(errno);
        return false;
    }

private:
    fs::path target_;
    bool mounted_ = false;
    std::string error_;
};

// Takes every free page of the disk holding `file`; false if the disk never said full.
bool fillDisk(const fs::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    static const std::string chunk(64 << 10, 'x');
    bool full = false;
    for (long total = 0; total < (1L << 30);) {
        ssize_t n = ::write(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            full = errno == ENOSPC;
            break;
        }
        total += n;
    }
    ::close(fd);
    return full;
}

// The player record as the store holds it, read without writing a byte (the disk is full).
std::optional<std::string> storedUser(const fs::path& dir) {
    sqlite3* db = nullptr;
    std::optional<std::string> text;
    if (sqlite3_open_v2((dir / "lumavila.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'user'", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return text;
}

size_t itemsIn(const std::optional<std::string>& user) {
    if (!user) return 0;
    Json j = Json::parse(*user, nullptr, false);
    return j.is_object() && j.contains("houseItems") ? j["houseItems"].size() : 0;
}

const Json* child(const Json* node, const std::string& name) {
    if (!node || !node->contains("children")) return nullptr;
    for (const Json& c : (*node)["children"])
        if (c.value("name", std::string()) == name) return &c;
    return nullptr;
}

// The JSON line the game printed after `=marker`.
Json dumpAfter(const support::Process& game, const std::string& marker) {
    const auto& lines = game.lines();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "=" + marker) return Json::parse(lines[i + 1], nullptr, false);
    ADD_FAILURE() << "no output after =" << marker;
    return Json();
}

// What the message pop-ups tell the player: the failure's text, or the plain message's.
struct Told {
    std::string failure, message;
};
Told told(const Json& pop) {
    Told t;
    const Json* fail = child(&pop, "Fail");
    if (fail && fail->value("active", false))
        if (const Json* label = child(fail, "Label")) t.failure = label->value("text", "");
    const Json* bg = child(&pop, "TextBG");
    if (bg && bg->value("active", false))
        if (const Json* text = child(bg, "Text")) t.message = text->value("text", "");
    return t;
}

using support::kBuyAVase;
using support::kNewGame;

// Presses the save button and shows what the player was told, after `=marker`.
std::string pressSave(const std::string& marker) {
    return "click SaveButton\nframes 1\necho =" + marker + "\ndump Game/MessagePop\necho done " + marker +
           "\n";
}

// A new game saved on a disk that then refuses writes: a vase bought while it refuses,
// then the disk taking writes again.
struct Refusal {
    std::function<bool()> refuse;  // false: the test cannot make it refuse (with a reason)
    std::function<void()> allow;
};

void refusedSaveKeepsTheEarlierOne(const fs::path& data, Refusal disk) {
    auto game = std::make_unique<support::Process>(
        support::headlessGame(data, std::string(kNewGame) + kBuyAVase + pressSave("saved"))
            .keepingInputOpen());
    ASSERT_TRUE(game->waitForLine("done saved")) << game->errors();
    EXPECT_EQ(told(dumpAfter(*game, "saved")).message, "Game saved");
    const auto earlier = storedUser(data);
    ASSERT_EQ(itemsIn(earlier), 1u);

    // The purchase's own save and the button's both fail; the game plays on.
    ASSERT_TRUE(disk.refuse());
    game->send(std::string(kBuyAVase) + pressSave("refused") + "echo =user\ndump Game/User\n" +
               pressSave("still refused"));
    ASSERT_TRUE(game->waitForLine("done still refused")) << game->errors();
    for (const char* marker : {"refused", "still refused"}) {
        SCOPED_TRACE(marker);
        Told t = told(dumpAfter(*game, marker));
        EXPECT_EQ(t.failure, "Could not save");
        EXPECT_NE(t.message, "Game saved");
    }
    const Json user = dumpAfter(*game, "user");
    ASSERT_TRUE(user.is_object());
    EXPECT_EQ(user["components"][0]["houseItems"].size(), 2u) << "the second vase is in the game";
    EXPECT_EQ(storedUser(data), earlier) << "the earlier save, byte for byte";

    // Writable again: the next press saves the household as it is now.
    disk.allow();
    game->send(pressSave("allowed"));
    ASSERT_TRUE(game->waitForLine("done allowed")) << game->errors();
    Told t = told(dumpAfter(*game, "allowed"));
    EXPECT_EQ(t.message, "Game saved");
    EXPECT_EQ(t.failure, "");
    const auto second = storedUser(data);
    EXPECT_EQ(itemsIn(second), 2u);

    // Refused once more, up to the way out: the game still ends cleanly, and the next
    // run, on a disk that takes writes again, comes back with the last good save.
    ASSERT_TRUE(disk.refuse());
    game->send(std::string(kBuyAVase) + pressSave("refused at the end") + "quit\n");
    game->waitForEnd();
    const int status = game->wait();
    const std::string errors = game->errors();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << errors;
    EXPECT_EQ(told(dumpAfter(*game, "refused at the end")).failure, "Could not save");
    game.reset();
    disk.allow();
    EXPECT_EQ(storedUser(data), second);

    support::Process next(support::headlessGame(data, "frames 1\necho =restored\ndump Game/User\n" +
                                                          std::string(kBuyAVase) + pressSave("next run") +
                                                          "quit\n"));
    ASSERT_TRUE(next.waitForLine("done next run")) << next.errors();
    const Json restored = dumpAfter(next, "restored");
    ASSERT_TRUE(restored.is_object());
    EXPECT_EQ(restored["components"][0]["houseItems"].size(), 2u);
    EXPECT_EQ(restored["components"][0]["money"], Json::parse(*second)["money"]);
    EXPECT_EQ(told(dumpAfter(next, "next run")).message, "Game saved");
    next.waitForEnd();
    EXPECT_EQ(next.wait(), 0) << next.errors();
    EXPECT_EQ(itemsIn(storedUser(data)), 3u);
}

}  // namespace

TEST(FullDisk, ASaveOnAFullDiskSaysCouldNotSaveAndKeepsTheEarlierSave) {
    const fs::path root = support::freshDir("full-disk");
    const fs::path disk = root / "disk";
    fs::create_directories(disk);
    {
        // Room for the store, its history and the log, but not for much more.
        Mount tmpfs(disk, "tmpfs", "tmpfs", 0, "size=8m");
        if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << tmpfs.error();
        const fs::path data = disk / "data";
        fs::create_directories(data);
        const fs::path filler = disk / "filler";
        refusedSaveKeepsTheEarlierOne(data, {[&] { return fillDisk(filler); }, [&] { fs::remove(filler); }});
    }
    fs::remove_all(root);
}

// As root a folder's mode stops no write; a read-only mount does. The kernel will not
// make it read-only under the running game (the store is open for writing), so the game
// meets it at its start, with a save in it.
TEST(FullDisk, ASaveIntoAReadOnlyFolderSaysCouldNotSaveAndKeepsTheEarlierSave) {
    const fs::path root = support::freshDir("read-only");
    const fs::path real = root / "real", data = root / "data";
    fs::create_directories(real);
    fs::create_directories(data);
    {
        Mount bind(data, real.c_str(), nullptr, MS_BIND, nullptr);
        if (!bind.mounted()) GTEST_SKIP() << "cannot bind a folder here: " << bind.error();
        if (!bind.remount(true) || !bind.remount(false))
            GTEST_SKIP() << "cannot make a bound folder read-only here: " << bind.error();
        {
            support::Process game(support::headlessGame(
                data, std::string(kNewGame) + kBuyAVase + pressSave("saved") + "quit\n"));
            ASSERT_TRUE(game.waitForLine("done saved")) << game.errors();
            EXPECT_EQ(told(dumpAfter(game, "saved")).message, "Game saved");
            game.waitForEnd();
            ASSERT_EQ(game.wait(), 0) << game.errors();
        }
        const auto earlier = storedUser(data);
        ASSERT_EQ(itemsIn(earlier), 1u);

        // Started on the read-only folder, the game reads the save and plays on it, but
        // every save it tries is refused and said so.
        ASSERT_TRUE(bind.remount(true)) << bind.error();
        {
            support::Process game(support::headlessGame(
                data, "frames 1\necho =restored\ndump Game/User\n" + std::string(kBuyAVase) +
                          pressSave("refused") + "echo =user\ndump Game/User\nquit\n"));
            ASSERT_TRUE(game.waitForLine("done refused")) << game.errors();
            game.waitForEnd();
            const int status = game.wait();
            ASSERT_TRUE(bind.remount(false)) << bind.error();
            EXPECT_EQ(status, 0) << game.errors();
            const Json restored = dumpAfter(game, "restored");
            ASSERT_TRUE(restored.is_object());
            EXPECT_EQ(restored["components"][0]["houseItems"].size(), 1u);
            Told t = told(dumpAfter(game, "refused"));
            EXPECT_EQ(t.failure, "Could not save");
            EXPECT_NE(t.message, "Game saved");
            const Json user = dumpAfter(game, "user");
            ASSERT_TRUE(user.is_object());
            EXPECT_EQ(user["components"][0]["houseItems"].size(), 2u) << "the second vase is in the game";
        }
        EXPECT_EQ(storedUser(data), earlier);

        support::Process next(support::headlessGame(data, "frames 1\necho =restored\ndump Game/User\n" +
                                                              std::string(kBuyAVase) + pressSave("next run") +
                                                              "quit\n"));
        ASSERT_TRUE(next.waitForLine("done next run")) << next.errors();
        const Json restored = dumpAfter(next, "restored");
        ASSERT_TRUE(restored.is_object());
        EXPECT_EQ(restored["components"][0]["houseItems"].size(), 1u);
        EXPECT_EQ(restored["components"][0]["money"], Json::parse(*earlier)["money"]);
        EXPECT_EQ(told(dumpAfter(next, "next run")).message, "Game saved");
        next.waitForEnd();
        EXPECT_EQ(next.wait(), 0) << next.errors();
        EXPECT_EQ(itemsIn(storedUser(data)), 2u);
    }
    fs::remove_all(root);
}
