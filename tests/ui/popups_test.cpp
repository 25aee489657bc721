// The success and failure pop-ups and the floating text, with their 2-second hides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TestWorld.h"
#include "ui/MessagePop.h"

using luma::test::TestWorld;

namespace {

// Drives MessagePop through its static calls, then reads back the nodes those calls show, label
// and move. The calls work on the shared INSTANCE, which the scene loaded in SetUp provides.
// Success and failure share one slot and one timer, while the floating text has its own, and the
// tests advance the world's time to look just before and just after each hide.
const char* kScene = R"({"name": "Canvas", "components": [
    {"class": "MessagePop", "successGO": "Success", "failGO": "Fail", "text": "TextBG/Text", "textBG": "TextBG"}],
  "children": [
    {"name": "Success", "children": [{"name": "Label", "components": [{"class": "TextLabel"}]}]},
    {"name": "Fail", "children": [{"name": "Label", "components": [{"class": "TextLabel"}]}]},
    {"name": "TextBG", "pos": [10, 20, 7], "children": [{"name": "Text", "components": [{"class": "TextLabel"}]}]}
  ]})";

class Popups : public ::testing::Test {
protected:
    void SetUp() override {
        w.loadScene(kScene);
        // The scene leaves the three nodes active, and MessagePop has hidden them by the end of
        // this frame. Without it the tests would start with everything showing.
        w.frames(1);
        root = w.find("Canvas");
        success = root->findChild("Success");
        fail = root->findChild("Fail");
        bg = root->findChild("TextBG");
    }
    // Reads the first child, so the text node must stay at index 0 under each of the three nodes.
    std::string label(luma::SceneNode* n) { return n->child(0)->getComponent<luma::TextLabel>()->text; }

    TestWorld w;
    luma::SceneNode* root = nullptr;
    luma::SceneNode* success = nullptr;
    luma::SceneNode* fail = nullptr;
    luma::SceneNode* bg = nullptr;
};

TEST_F(Popups, NothingIsVisibleAfterTheFirstFrame) {
    ASSERT_TRUE(MessagePop::INSTANCE);
    EXPECT_FALSE(success->activeSelf());
    EXPECT_FALSE(fail->activeSelf());
    EXPECT_FALSE(bg->activeSelf());
}

TEST_F(Popups, FailureReplacesSuccessAndHidesTwoSecondsLater) {
    MessagePop::showSuccess(std::string("Saved"));
    EXPECT_TRUE(success->activeSelf());
    EXPECT_EQ(label(success), "Saved");
    w.seconds(1.0);
    MessagePop::showFail(std::string("No money"));
    EXPECT_FALSE(success->activeSelf());
    EXPECT_TRUE(fail->activeSelf());
    EXPECT_EQ(label(fail), "No money");
    // The success pop-up's old timer was dropped: it does not cut the failure short.
    w.seconds(1.9);
    // The success was shown at 0 s and the failure at 1.0 s, which makes this 2.9 s. A leftover
    // success timer would have fired at 2.0 s; the failure's own is due at 3.0 s.
    EXPECT_TRUE(fail->activeSelf());
    w.seconds(0.2);
    EXPECT_FALSE(fail->activeSelf());
    // The hide is scheduled under this name, and none may still be pending after it has run.
    EXPECT_FALSE(w.engine->isInvoking(*MessagePop::INSTANCE.get(), "desativarPops"));
}

TEST_F(Popups, ASecondFloatingTextGetsItsFullTwoSeconds) {
    MessagePop::showEmptyText(std::string("first"), 1, 2);
    w.seconds(1.5);
    MessagePop::showEmptyText(std::string("second"), -290, 79);
    EXPECT_EQ(bg->child(0)->getComponent<luma::TextLabel>()->text, "second");
    EXPECT_EQ(bg->localPosition(), (luma::Vec3{-290, 79, 0}));  // z is reset as well
    w.seconds(1.0);                                             // past the first call's 2 seconds
    EXPECT_TRUE(bg->activeSelf());
    // The second text appeared at 1.5 s and is due to go at 3.5 s. The next two steps look at 3.4
    // s and at 3.6 s.
    w.seconds(0.9);
    EXPECT_TRUE(bg->activeSelf());
    w.seconds(0.2);
    EXPECT_FALSE(bg->activeSelf());
}

TEST_F(Popups, AFloatingTextElsewhereDoesNotWipeTheOneShowing) {
    // Shown text, then the texts seen afterwards: (text, x, y) of each shown copy.
    struct Seen {
        std::string text;
        float x, y;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [&] {
        std::vector<Seen> out;
        // Kept copies are children of the root beside the original, with names that begin the same
        // way, so a prefix test finds both. Hidden ones are left out.
        for (auto& c : root->children()) {
            if (!c->activeSelf() || c->name().rfind("TextBG", 0) != 0) continue;
            luma::Vec3 p = c->localPosition();
            out.push_back({label(c.get()), p.x, p.y});
        }
        // Sorting by text makes the comparison independent of the order in which copies were added
        // to the root.
        std::sort(out.begin(), out.end(), [](const Seen& a, const Seen& b) { return a.text < b.text; });
        return out;
    };
    // A level-up and the experience of the same purchase, in the same frame.
    MessagePop::showEmptyText(std::string("Wow, lvl +1"), -227, 121);
    // The new text goes to another place, so the one showing lives on as a copy while the original
    // node takes the new wording.
    MessagePop::showEmptyText(std::string("+50 Exp"), 0, 0);
    EXPECT_EQ(seen(), (std::vector<Seen>{{"+50 Exp", 0, 0}, {"Wow, lvl +1", -227, 121}}));
    EXPECT_EQ(label(bg), "+50 Exp") << "the newest keeps the one text slot";
    // At the same place a newer text takes over, as before.
    w.seconds(1.0);
    MessagePop::showEmptyText(std::string("+ 20"), 0, 0);
    // This text has the same position as the one in the slot, so it replaces it without a copy:
    // two entries, not three.
    EXPECT_EQ(seen(), (std::vector<Seen>{{"+ 20", 0, 0}, {"Wow, lvl +1", -227, 121}}));
    // Each goes after its own two seconds; the kept copy leaves the scene.
    w.seconds(1.1);
    // It is now 2.1 s. The level-up from 0 s has ended, and the text shown at 1.0 s stays until
    // 3.0 s.
    EXPECT_EQ(seen(), (std::vector<Seen>{{"+ 20", 0, 0}}));
    EXPECT_EQ(MessagePop::INSTANCE->keptTexts(), 0u);
    w.seconds(1.0);
    EXPECT_TRUE(seen().empty());
    // These are the three children the scene began with, so the copy was removed and not merely
    // hidden.
    EXPECT_EQ(root->childCount(), 3u);
}

TEST_F(Popups, TheTwoSlotsAreIndependent) {
    MessagePop::showFail(std::string("busy"));
    w.seconds(1.0);
    MessagePop::showEmptyText(std::string("+ $500"), 0, 0);
    EXPECT_TRUE(fail->activeSelf());
    w.seconds(1.1);  // the failure's time is up, the text's is not
    EXPECT_FALSE(fail->activeSelf());
    EXPECT_TRUE(bg->activeSelf());
    MessagePop::showSuccess(std::string("ok"));
    w.seconds(1.0);
    // It is now 3.1 s: the text shown at 1.0 s ended at 3.0 s, while the success shown at 2.1 s
    // lasts until 4.1 s. Showing the success neither cancelled nor restarted the text's timer.
    EXPECT_FALSE(bg->activeSelf());
    EXPECT_TRUE(success->activeSelf());
}

TEST_F(Popups, NoTextShowsAnEmptyPopup) {
    MessagePop::showFail(std::string("old"));
    MessagePop::showFail(std::nullopt);
    EXPECT_TRUE(fail->activeSelf());
    // A missing text clears the label, so the previous wording does not reappear.
    EXPECT_EQ(label(fail), "");
    // A value other than 0 is set first so that the check below proves showSuccess wrote it.
    MessagePop::type = 5;
    MessagePop::showSuccess(std::nullopt);
    EXPECT_EQ(MessagePop::type, 0);
}

TEST(PopupsWithoutInstance, ShowingBeforeAnyMessagePopDoesNothing) {
    TestWorld w;
    w.loadScene(R"({"name": "Empty"})");
    // INSTANCE is static, so it must be empty here even when an earlier test in the same process
    // had a MessagePop.
    EXPECT_FALSE(MessagePop::INSTANCE);
    MessagePop::showFail(std::string("x"));
    MessagePop::showEmptyText(std::string("x"), 0, 0);
    w.frames(1);
    EXPECT_EQ(w.log->errorCount(), 0);
}

}  // namespace
