// The animation controller: frames on the engine's clock, poses that last a while and go
// back to rest, and nothing advancing while the node cannot be seen.
#include <gtest/gtest.h>

#include "platform/Widgets.h"
#include "support/TestWorld.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

// "breathe" cycles a/b/c at 0.5 s a frame; "jump" shows j for one second, "sit" is held.
const char* const kScene = R"({"name": "Root", "children": [
  {"name": "Holder", "children": [
    {"name": "Who", "components": [
      {"class": "ImageWidget", "sprite": "start"},
      {"class": "AnimatorRef", "rest": "breathe", "poses": [
        {"trigger": "breathe", "frames": [{"sprite": "a", "seconds": 0.5}, {"sprite": "b", "seconds": 0.5},
                                          {"sprite": "c", "seconds": 0.5}]},
        {"trigger": "sad", "sprite": "s"},
        {"trigger": "jump", "sprite": "j", "seconds": 1},
        {"trigger": "sit", "sprite": "sit"}]}]}]}]})";

struct World {
    TestWorld w;
    SceneNode* who;
    ImageWidget* image;
    AnimatorRef* anim;
    World() {
        w.loadScene(kScene);
        who = w.find("Who");
        image = who->getComponent<ImageWidget>();
        anim = who->getComponent<AnimatorRef>();
    }
    // Frames of an eighth of a second (exact in binary, so the sums are too).
    void eighths(int n) { w.frames(n, 0.125); }
};

}  // namespace

TEST(Animator, FramesFollowTheClockFromTheFirstFrame) {
    World a;
    EXPECT_EQ(a.image->sprite, "start");  // nothing before the first frame
    struct Step {
        int eighths;
        const char* sprite;
    };
    // The first frame enters the rest pose; each picture then shows for its 0.5 s.
    for (const Step& s : std::vector<Step>{{1, "a"}, {3, "a"}, {1, "b"}, {4, "c"}, {4, "a"}}) {
        a.eighths(s.eighths);
        EXPECT_EQ(a.image->sprite, s.sprite) << "after " << a.w.engine->time() << " s";
    }
    // One long frame skips ahead by what it covers instead of one step per frame.
    a.w.frames(1, 1.0);
    EXPECT_EQ(a.image->sprite, "c");
}

TEST(Animator, ATimedPoseGoesBackToTheRestChosenMeanwhileAndAHeldOneStays) {
    World a;
    a.eighths(1);
    a.anim->setTrigger("jump");
    EXPECT_EQ(a.image->sprite, "j");
    EXPECT_FALSE(a.anim->resting());
    a.anim->setState("sad");  // not shown over the jump
    a.eighths(7);
    EXPECT_EQ(a.image->sprite, "j");
    a.eighths(1);
    EXPECT_EQ(a.image->sprite, "s");
    EXPECT_TRUE(a.anim->resting());
    EXPECT_EQ(a.anim->currentPose(), "sad");

    a.anim->setTrigger("sit");
    a.eighths(50);
    EXPECT_EQ(a.image->sprite, "sit");
    a.anim->setState("breathe");
    EXPECT_EQ(a.image->sprite, "sit");
    // A trigger without a pose changes nothing on screen.
    a.anim->setTrigger("nothing");
    EXPECT_EQ(a.image->sprite, "sit");
}

TEST(Animator, NothingAdvancesWhileHiddenOrScaledToZero) {
    using Hide = void (*)(SceneNode*, bool);
    struct Case {
        const char* what;
        Hide hide;
    };
    for (const Case& k : std::vector<Case>{
             {"parent scaled to 0", [](SceneNode*n, bool h) { n->parent()->setLocalScale(h ? 0.0f : 1.0f); }},
             {"node inactive", [](SceneNode*n, bool h) { n->setActive(!h); }},
         }) {
        World a;
        a.eighths(3);
        ASSERT_EQ(a.image->sprite, "a");
        a.anim->setTrigger("jump");
        k.hide(a.who, true);
        a.eighths(40);
        EXPECT_EQ(a.image->sprite, "j") << k.what;
        k.hide(a.who, false);
        // The pose goes on where it stopped: its whole second is still to come.
        a.eighths(7);
        EXPECT_EQ(a.image->sprite, "j") << k.what;
        a.eighths(1);
        EXPECT_EQ(a.image->sprite, "a") << k.what;
    }
}
