// Saves that become safe when a copy confirms: "saved" is told only for what a finished
// copy covers, in order, and never for a copy that failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CopiedSaves.h"
#include "platform/PreferenceStore.h"

namespace {

struct Copier {
    std::vector<uint64_t> asked;  // the commits that asked for a copy
    std::vector<std::string> told;
    luma::CopiedSaves saves{[this](uint64_t n) { asked.push_back(n); }};
    void wait(const std::string& name) {
        saves.whenSafe([this, name] { told.push_back(name); });
    }
    void runReady() {
        for (auto& f : saves.takeReady()) f();
    }
};

TEST(CopiedSaves, SavedIsToldOnlyForCommitsAFinishedCopyCovers) {
    Copier r;
    r.saves.committed();
    r.wait("first");
    r.saves.committed();
    r.saves.committed();
    r.wait("second");
    EXPECT_EQ(r.asked, (std::vector<uint64_t>{1, 2, 3}));
    r.runReady();
    EXPECT_TRUE(r.told.empty()) << "told before any copy finished";

    r.saves.copiedUpTo(2);  // a copy that began after commit 2
    r.runReady();
    EXPECT_EQ(r.told, (std::vector<std::string>{"first"}));

    r.saves.copiedUpTo(1);  // an older copy answering late changes nothing
    r.saves.copiedUpTo(3);
    r.runReady();
    EXPECT_EQ(r.told, (std::vector<std::string>{"first", "second"}));

    // Nothing new since the last copy: safe at once (still run at the next safe point).
    r.wait("nothing new");
    EXPECT_EQ(r.told.size(), 2u);
    r.runReady();
    EXPECT_EQ(r.told.back(), "nothing new");
}

TEST(CopiedSaves, AFailedCopyNeverCountsAsSavedAndTheNextOneDoes) {
    Copier r;
    r.saves.committed();
    r.wait("lost copy");
    // The copy failed: no answer. A later commit asks again; its copy covers both.
    r.runReady();
    EXPECT_TRUE(r.told.empty());
    r.saves.committed();
    r.wait("retried");
    r.saves.copiedUpTo(99);  // never more than was committed
    EXPECT_EQ(r.saves.copied(), 2u);
    r.runReady();
    EXPECT_EQ(r.told, (std::vector<std::string>{"lost copy", "retried"}));
}

TEST(CopiedSaves, EveryStoreWriteIsACommitThatAsksForACopy) {
    Copier r;
    luma::PreferenceStore store("");
    store.setAfterCommit([&] { r.saves.committed(); });
    store.setString("user", "{}");
    store.setInt("level", 2);
    store.deleteKey("user");
    (void)store.getInt("level");
    EXPECT_EQ(r.asked, (std::vector<uint64_t>{1, 2, 3}));
}

}  // namespace
