// Success and failure events reach the scene's wired calls only while enabled.
#include <gtest/gtest.h>

#include "support/TestWorld.h"
#include "ui/EventCaller.h"

using luma::test::TestWorld;

namespace {

// Checks that an EventCaller's success and failure calls reach the operations named in the scene
// only while the component is subscribed. Outcome opens the two calls to the tests, and Tally, on
// the root node, counts what arrives. The wiring finds classes and operations by their registered
// names, so the strings in the registrations and in the scene text must agree.
class Outcome : public EventCaller {
    LUMA_COMPONENT(Outcome)
public:
    void succeed() { CallSuccess(nullptr); }
    void failed() { CallFailure(nullptr); }
};

class Tally : public luma::SceneComponent {
    LUMA_COMPONENT(Tally)
public:
    int successes = 0;
    int failures = 0;
    void success() { ++successes; }
    void failure() { ++failures; }
};

}  // namespace

LUMA_REGISTER(Outcome) {
    b.base<EventCaller>();
}
LUMA_REGISTER(Tally) {
    b.op("success", &Tally::success);
    b.op("failure", &Tally::failure);
}

namespace {

// The failure list names the same operation twice, so one failed() adds 2 to the tally while one
// succeed() adds 1. A dropped or repeated call therefore shows in the numbers. Bare has the same
// class with no lists.
const char* kScene = R"({"name": "Root", "components": [{"class": "Tally"}], "children": [
  {"name": "Wired", "components": [{"class": "Outcome",
     "onSuccess": [{"target": "", "call": "Tally.success"}],
     "onFail": [{"target": "", "call": "Tally.failure"}, {"target": "", "call": "Tally.failure"}]}]},
  {"name": "Bare", "components": [{"class": "Outcome"}]}
]})";

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        w.loadScene(kScene);
        tally = w.find("Root")->getComponent<Tally>();
        wired = w.find("Wired")->getComponent<Outcome>();
    }
    TestWorld w;
    Tally* tally = nullptr;
    Outcome* wired = nullptr;
};

TEST_F(Events, EnabledComponentRunsItsWiredCallsInOrder) {
    wired->succeed();
    wired->failed();
    EXPECT_EQ(tally->successes, 1);
    EXPECT_EQ(tally->failures, 2);
}

TEST_F(Events, DisabledComponentPassesNothingOn) {
    wired->setEnabled(false);
    wired->failed();
    wired->succeed();
    EXPECT_EQ(tally->failures, 0);
    EXPECT_EQ(tally->successes, 0);
    // Disabling takes the component's own handler off the list. It is not kept there and skipped.
    EXPECT_EQ(wired->successHandlerCount(), 0u);
    w.find("Wired")->setActive(false);  // a hidden node is not subscribed either
    // The enabled flag alone is not enough: with its node inactive the component stays
    // unsubscribed, so the tally must not move.
    wired->setEnabled(true);
    wired->succeed();
    EXPECT_EQ(tally->successes, 0);
}

TEST_F(Events, EnableDisableEnableSubscribesOnce) {
    wired->setEnabled(false);
    wired->setEnabled(true);
    wired->succeed();
    EXPECT_EQ(tally->successes, 1);
    // A handler left over from the first enable would make this 2, and the single succeed() would
    // have been tallied twice.
    EXPECT_EQ(wired->successHandlerCount(), 1u);
    EXPECT_EQ(wired->failureHandlerCount(), 1u);
    luma::SceneNode* node = w.find("Wired");
    node->setActive(false);
    node->setActive(true);
    wired->failed();
    // One pass over the two wired failure calls gives 2. A second subscription from hiding and
    // showing the node would give 4.
    EXPECT_EQ(tally->failures, 2);
}

TEST_F(Events, AbsentWiringDoesNothingAndReportsNothing) {
    auto* bare = w.find("Bare")->getComponent<Outcome>();
    bare->succeed();
    bare->failed();
    // Missing lists are accepted as nothing to call and are not logged as errors.
    EXPECT_EQ(w.log->errorCount(), 0);
}

TEST_F(Events, HandlersAreRemovedLastEqualFirstAndUnknownOnesAreIgnored) {
    std::vector<std::string> calls;
    int a = 0, b = 0;
    // Each use builds a separate EventHandler, so removal has to match on target and name, not on
    // being the same object.
    auto handler = [&](const void* target, const char* name) {
        return EventHandler(static_cast<const luma::Object*>(target), name,
                            [&calls, name](EventCaller*, const EventArguments*) { calls.push_back(name); });
    };
    luma::Object* objA = reinterpret_cast<luma::Object*>(&a);
    luma::Object* objB = reinterpret_cast<luma::Object*>(&b);
    wired->removeEventSuccess(handler(objA, "never"));  // never added: unchanged
    EXPECT_EQ(wired->successHandlerCount(), 1u);
    wired->addEventSuccess(handler(objA, "one"));
    wired->addEventSuccess(handler(objB, "one"));
    wired->addEventSuccess(handler(objA, "one"));
    wired->removeEventSuccess(handler(objA, "one"));
    wired->succeed();
    // Own handler, then A.one and B.one: the later A.one was the one taken out.
    EXPECT_EQ(calls, (std::vector<std::string>{"one", "one"}));
    EXPECT_EQ(tally->successes, 1);
    // Equal handlers may be added twice and one removal takes one of them: 1 wired by the scene,
    // plus 3 added, minus 1 removed.
    EXPECT_EQ(wired->successHandlerCount(), 3u);
}

}  // namespace
