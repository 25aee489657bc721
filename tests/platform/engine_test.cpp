// The engine's scene tree, lifecycle, copies, deferred work and scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "platform/HeadlessRunner.h"
#include "platform/TemplateStore.h"
#include "platform/Widgets.h"
#include "support/SceneLookup.h"
#include "support/TestWorld.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

// One ordered log that the probes and contact logs below all write to. A test clears it just
// before the step it checks and then compares the whole list, so a callback that is missing,
// repeated or out of order fails alike. It is global and outlives each test's world, so whoever
// reads it must clear it first.
std::vector<std::string> journal;
// What a probe does to the tree when it wakes, by its label.
std::map<std::string, std::function<void(SceneNode&)>> onAwake;
// What a probe does when it is disabled, by its label. It runs inside the engine's own walk over
// the tree, which is the point: the walk must survive the change.
std::map<std::string, std::function<void(SceneNode&)>> onDisableDo;

// A table row of the callback tests: the Probe labelled `label` runs `act` from its
// callback, and the journal must then read `expected`.
struct CallbackCase {
    // Shown through SCOPED_TRACE, so a failure names its row.
    const char* what;
    const char* label;
    // May be null only in the hiding test, which checks before storing it. The wake test stores it
    // as it is, and calling an empty function there would throw.
    std::function<void(SceneNode&)> act;
    std::vector<std::string> expected;
};

// Writes every callback it receives into the journal.
class Probe : public SceneComponent {
    LUMA_COMPONENT(Probe)
public:
    // Starts each journal entry and is the key into the two action maps. It is scene data, so a
    // copied probe writes the same entries as its source and runs the same actions.
    std::string label;
    int publicValue = 1;
    // A Ref does not keep its target alive: it reads as empty once the node or component is gone.
    // In scene data it is written as a node's name or path.
    Ref<SceneNode> other;
    Ref<Probe> peer;
    std::vector<Ref<SceneNode>> list;
    int codeValue = 0;  // held only in code
    int ticks = 0;
    bool throwInUpdate = false;

    void awake() override {
        // The entry goes in before the action runs, so whatever the action causes is listed after
        // it: a child added from A's awake gives a.awake, n.awake, n.enable, a.enable.
        journal.push_back(label + ".awake");
        if (auto it = onAwake.find(label); it != onAwake.end()) it->second(*node());
    }
    void onEnable() override { journal.push_back(label + ".enable"); }
    void onDisable() override {
        journal.push_back(label + ".disable");
        if (auto it = onDisableDo.find(label); it != onDisableDo.end()) it->second(*node());
    }
    void start() override { journal.push_back(label + ".start"); }
    void update() override {
        // Counted before the throw, so an update that fails still counts as a tick.
        ++ticks;
        if (throwInUpdate) throw std::out_of_range("index 9 out of range");
    }
    void onDestroy() override { journal.push_back(label + ".destroy"); }
    void ping() { journal.push_back(label + ".ping"); }
    void add(int n) { publicValue += n; }
    // The part before co_await runs inside startRoutine and the rest at the end of the frame. The
    // second half reads `label` through the probe again, so the probe must still exist by then.
    Routine capture() {
        journal.push_back(label + ".capture");
        co_await WaitForEndOfFrame{};
        journal.push_back(label + ".captured");
    }
};

// These strings are the names that scene data, invoke, startRoutine and wired calls such as
// "Probe.add" use. A scene field that is not listed is refused as unknown, so renaming one here
// breaks the JSON in the tests below.
LUMA_REGISTER(Probe) {
    b.data("label", &Probe::label);
    b.data("publicValue", &Probe::publicValue);
    b.data("other", &Probe::other);
    b.data("peer", &Probe::peer);
    b.data("list", &Probe::list);
    // Registered as state rather than data, which keeps it out of copies: a source with codeValue
    // 99 and publicValue 7 gives a copy with 0 and 7.
    b.state("codeValue", &Probe::codeValue);
    b.op("ping", &Probe::ping);
    b.op("add", &Probe::add);
    b.op("capture", &Probe::capture);
}

// Five nodes, of which Hidden is the only inactive one. A refers to B, which is written after it,
// so names can be turned into references only once the whole tree is built.
const char* kTree = R"({"name": "Root", "components": [{"class": "Probe", "label": "root"}],
  "children": [
    {"name": "A", "components": [{"class": "Probe", "label": "a", "other": "B", "peer": "B"}],
     "children": [{"name": "A1", "components": [{"class": "Probe", "label": "a1"}]}]},
    {"name": "B", "components": [{"class": "Probe", "label": "b"}]},
    {"name": "Hidden", "active": false, "components": [{"class": "Probe", "label": "h"}]}
  ]})";

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        // Actions left over would run in the next test that uses the same label. The wake test,
        // for one, ends with an action for "a" that destroys B.
        onAwake.clear();
        onDisableDo.clear();
    }
    // Built anew for each test, as gtest makes a new fixture object every time; only the journal
    // and the two maps carry over.
    TestWorld w;
};

TEST_F(EngineTest, LifecycleRunsParentFirstAndStartsBeforeTheFirstUpdate) {
    w.loadScene(kTree);
    // Loading wakes and enables, parent first; inactive nodes are not woken.
    EXPECT_EQ(journal, (std::vector<std::string>{"root.awake", "root.enable", "a.awake", "a.enable",
                                                 "a1.awake", "a1.enable", "b.awake", "b.enable"}));
    journal.clear();
    w.frames(1);
    // start waits for the first frame instead of running at load. update writes nothing to the
    // journal, so its run is checked through `ticks`.
    EXPECT_EQ(journal, (std::vector<std::string>{"root.start", "a.start", "a1.start", "b.start"}));
    auto* a = w.find("A")->getComponent<Probe>();
    EXPECT_EQ(a->ticks, 1);

    journal.clear();
    w.find("A")->setActive(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.disable", "a1.disable"}));
    w.frames(2);
    EXPECT_EQ(a->ticks, 1);  // inactive nodes do not update

    // A node shown for the first time wakes up then.
    journal.clear();
    // Looked up from the root with findChild, because find passes over inactive nodes.
    w.engine->roots()[0]->findChild("Hidden")->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"h.awake", "h.enable"}));
}

// A wake visits the children a node had once its own components woke, in that order,
// whatever the callbacks meanwhile do to the tree: reorder, add, move, hide or destroy.
TEST_F(EngineTest, AWakeVisitsTheChildrenItSawWhateverTheCallbacksChange) {
    const char* tree = R"({"name": "Root", "components": [{"class": "Probe", "label": "root"}],
      "children": [
        {"name": "A", "components": [{"class": "Probe", "label": "a"}],
         "children": [{"name": "A1", "components": [{"class": "Probe", "label": "a1"}]}]},
        {"name": "B", "components": [{"class": "Probe", "label": "b"}]},
        {"name": "C", "components": [{"class": "Probe", "label": "c"}]}]})";
    // Makes an action that moves the named node to the front of its siblings. The pointer is kept
    // by value and outlives this call because the names passed in are literals.
    auto moveFirst = [](const char* name) {
        return [=](SceneNode& n) { n.engine()->find(name)->setSiblingIndex(0); };
    };
    // Plain tree order. The rows that expect it show that reordering siblings in the middle of a
    // wake neither skips a node nor visits one twice.
    const std::vector<std::string> all{"root.awake", "root.enable", "a.awake",  "a.enable", "a1.awake",
                                       "a1.enable",  "b.awake",     "b.enable", "c.awake",  "c.enable"};
    const std::vector<CallbackCase> cases{
        {"a later sibling moved first", "a", moveFirst("C"), all},
        {"moved first from a grandchild", "a1", moveFirst("C"), all},
        {"an earlier sibling moved last", "b",
         [](SceneNode& n) { n.engine()->find("A")->setAsLastSibling(); }, all},
        {"a child added: woken as it is added, once",
         "a",
         [](SceneNode& n) {
             // The child gets its probe and label while it is still outside the tree, because
             // addChild wakes it on the spot. It then moves to the front, where a walk by position
             // would shift by one and meet A again.
             auto child = std::make_unique<SceneNode>("N");
             child->addComponent<Probe>()->label = "n";
             n.parent()->addChild(std::move(child))->setSiblingIndex(0);
         },
         {"root.awake", "root.enable", "a.awake", "n.awake", "n.enable", "a.enable", "a1.awake", "a1.enable",
          "b.awake", "b.enable", "c.awake", "c.enable"}},
        {"a later sibling moved under another: woken there",
         "a",
         [](SceneNode& n) { n.engine()->find("B")->setParent(n.engine()->find("C")); },
         {"root.awake", "root.enable", "a.awake", "a.enable", "a1.awake", "a1.enable", "c.awake", "c.enable",
          "b.awake", "b.enable"}},
        {"a later sibling hidden",
         "a",
         [](SceneNode& n) { n.engine()->find("B")->setActive(false); },
         {"root.awake", "root.enable", "a.awake", "a.enable", "a1.awake", "a1.enable", "c.awake",
          "c.enable"}},
        {"a later sibling destroyed: still readable, so still woken", "a",
         [](SceneNode& n) { n.engine()->find("B")->destroy(); }, all},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The last row's tree must not disable or destroy itself into the journal of this one.
        w.restart();  // a new engine: the last case's scene goes without callbacks
        journal.clear();
        onAwake.clear();
        // Set before the load, since awake runs during it.
        onAwake[c.label] = c.act;
        w.loadScene(tree);
        EXPECT_EQ(journal, c.expected);
    }
}

// Hiding a node disables every enabled component under it, once, in tree order, also
// when a callback hides or shows other nodes of it meanwhile.
TEST_F(EngineTest, HidingDisablesEverythingEnabledUnderTheNode) {
    // Shut is inactive from the start, so neither its probe nor the one on S1 is enabled; "s" and
    // "s1" must not turn up in any row.
    const char* tree = R"({"name": "Root", "children": [
        {"name": "A", "components": [{"class": "Probe", "label": "a"}], "children": [
          {"name": "A1", "components": [{"class": "Probe", "label": "a1"}]},
          {"name": "Shut", "active": false, "components": [{"class": "Probe", "label": "s"}],
           "children": [{"name": "S1", "components": [{"class": "Probe", "label": "s1"}]}]},
          {"name": "A2", "components": [{"class": "Probe", "label": "a2"}],
           "children": [{"name": "A21", "components": [{"class": "Probe", "label": "a21"}]}]}]},
        {"name": "B", "components": [{"class": "Probe", "label": "b"}]}]})";
    // By path under the root, whether active or not.
    auto at = [](Engine& e, std::string_view path) { return luma::test::nodeAt(e, path, "Root"); };
    // Makes an action that hides the node at a path. Hiding takes effect at once, so hiding B from
    // A's callback puts b.disable right after a.disable, ahead of A's own children.
    auto hide = [at](const char* path) {
        return [=](SceneNode& n) { at(*n.engine(), path)->setActive(false); };
    };
    const std::vector<CallbackCase> cases{
        {"nothing else changes", "", nullptr, {"a.disable", "a1.disable", "a2.disable", "a21.disable"}},
        {"a later child hidden by a callback",
         "a",
         hide("A/A2"),
         {"a.disable", "a1.disable", "a2.disable", "a21.disable"}},
        {"a grandchild hidden by a callback",
         "a1",
         hide("A/A2/A21"),
         {"a.disable", "a1.disable", "a2.disable", "a21.disable"}},
        {"another node hidden by a callback",
         "a",
         hide("B"),
         {"a.disable", "b.disable", "a1.disable", "a2.disable", "a21.disable"}},
        {"a hidden child shown by a callback: still under a hidden node",
         "a",
         [](SceneNode& n) { n.findChild("Shut")->setActive(true); },
         {"a.disable", "a1.disable", "a2.disable", "a21.disable"}},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        w.restart();
        onDisableDo.clear();
        // The first row has no action: it is the plain order that the rows with actions are
        // measured against.
        if (c.act) onDisableDo[c.label] = c.act;
        w.loadScene(tree);
        // Drops what the load wrote, leaving the disables alone to compare.
        journal.clear();
        w.find("A")->setActive(false);
        EXPECT_EQ(journal, c.expected);
        // Shown again: the hidden child still sleeps; the rest wakes as before.
        onDisableDo.clear();
        // Each row is brought back to one state before A is shown: A2 and A21 on again where an
        // action hid them, Shut off where an action showed it. A is still hidden, so these calls
        // write nothing. A goes last, and the list then holds enables but no awake, since a
        // component wakes once in its life.
        journal.clear();
        at(*w.engine, "A/A2")->setActive(true);
        at(*w.engine, "A/A2/A21")->setActive(true);
        at(*w.engine, "A/Shut")->setActive(false);
        at(*w.engine, "A")->setActive(true);
        EXPECT_EQ(journal, (std::vector<std::string>{"a.enable", "a1.enable", "a2.enable", "a21.enable"}));
    }
}

// Counts the node itself and everything below it, active or not, so kTree gives 5.
size_t countUnder(const SceneNode& n) {
    size_t c = 1;
    for (auto& k : n.children()) c += countUnder(*k);
    return c;
}

// nodeCount is kept as nodes come and go, and must be the nodes under the roots.
TEST_F(EngineTest, NodeCountIsEveryNodeUnderTheRootsAsTheSceneChanges) {
    // The slow count that the kept one is checked against. Detached copies hang under no root and
    // so stay out of it.
    auto walked = [&] {
        size_t c = 0;
        for (auto& r : w.engine->roots()) c += countUnder(*r);
        return c;
    };
    // Each step goes on from the tree the last one left, so their order matters: "moved under a
    // detached copy" needs the A(Clone) made two copies earlier. The count starts at 5, goes to 7
    // and then 9 as A is copied together with its A1, and stays at 9 for the detached copy of
    // Root.
    std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"loaded", [&] { w.loadScene(kTree); }},
        {"copied in", [&] { w.engine->instantiate(*w.find("A"), w.find("B")); }},
        {"copied as a root", [&] { w.engine->instantiate(*w.find("A")); }},
        {"detached copy", [&] { w.engine->instantiateDetached(*w.find("Root")); }},
        {"moved to a root", [&] { w.find("A1")->setParent(nullptr); }},
        {"moved under a detached copy",
         [&] {
             // Moving a node out to a detached parent takes its whole subtree off the count,
             // though none of it is destroyed.
             SceneNode* d = w.engine->instantiateDetached(*w.find("B"));
             w.find("A(Clone)")->setParent(d);
         }},
        {"a detached node moved in",
         [&] { w.engine->instantiateDetached(*w.find("B"))->setParent(w.find("B")); }},
        {"renamed and hidden",
         [&] {
             w.find("B")->setName("B2");
             w.find("A")->setActive(false);
         }},
        {"destroyed at the end of the frame",
         [&] {
             w.find("B2")->destroy();
             w.frames(1);
         }},
        {"another scene", [&] { w.loadScene(R"({"name": "Other", "children": [{"name": "X"}]})"); }},
    };
    for (auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        EXPECT_EQ(w.engine->nodeCount(), walked());
    }
    // Other and X. The copies that had become roots of their own must have gone with the old scene
    // too.
    EXPECT_EQ(w.engine->nodeCount(), 2u);
}

TEST_F(EngineTest, FindSeesActiveNodesOnlyByNameOrPath) {
    w.loadScene(kTree);
    EXPECT_NE(w.find("A1"), nullptr);
    // A path may begin at a root or at any node further down: both "Root/A/A1" and "A/A1" reach
    // the same node.
    EXPECT_EQ(w.find("Root/A/A1"), w.find("A1"));
    EXPECT_EQ(w.find("A/A1"), w.find("A1"));
    EXPECT_EQ(w.find("Hidden"), nullptr);
    // A1 keeps its own active flag, but a hidden parent is enough for find to pass it over.
    w.find("A")->setActive(false);
    EXPECT_EQ(w.find("A1"), nullptr);
    EXPECT_EQ(w.find("Nope"), nullptr);
    // Renaming moves the node in the name index.
    w.find("B")->setName("Bee");
    // The old name must stop matching as well as the new one starting to.
    EXPECT_EQ(w.find("B"), nullptr);
    EXPECT_NE(w.find("Bee"), nullptr);
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrame) {
    w.loadScene(kTree);
    w.frames(1);
    SceneNode* a = w.find("A");
    Ref<SceneNode> ref(a);
    // A component deeper in the subtree is watched too: it must go together with the node that was
    // destroyed.
    Ref<Probe> probe(w.find("A1")->getComponent<Probe>());
    journal.clear();
    a->destroy();
    EXPECT_TRUE(ref);  // still readable in this frame
    EXPECT_EQ(a->name(), "A");
    // The frame is run in its two halves to show where the deletion happens: tick leaves the node
    // in place and endFrame removes it.
    w.engine->tick(1.0 / 60);
    EXPECT_TRUE(ref);
    w.engine->endFrame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    // The whole subtree is disabled before any of it is destroyed, parent first in both rounds, so
    // a child's onDisable still finds its parent undestroyed.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.disable", "a1.disable", "a.destroy", "a1.destroy"}));
    // References to it are empty now.
    EXPECT_EQ(w.find("B")->getComponent<Probe>()->peer.get(), nullptr);
    EXPECT_EQ(w.find("A"), nullptr);
}

TEST_F(EngineTest, CopiesCarrySceneDataNotCodeStateAndWakeDuringTheCopy) {
    w.loadScene(kTree);
    SceneNode* a = w.find("A");
    auto* pa = a->getComponent<Probe>();
    // Both values differ from the defaults 1 and 0, so a copied field can't be mistaken for a
    // fresh one.
    pa->publicValue = 7;
    pa->codeValue = 99;
    a->setLocalPosition({3, 4, 0});
    journal.clear();
    SceneNode* copy = w.engine->instantiate(*a);
    EXPECT_EQ(copy->name(), "A(Clone)");
    // The entries are those of the copy, which carries its source's labels, and they are written
    // before instantiate returns. Fields set on a copy afterwards are therefore too late for its
    // awake.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.enable", "a1.awake", "a1.enable"}));
    auto* pc = copy->getComponent<Probe>();
    EXPECT_EQ(pc->publicValue, 7);
    EXPECT_EQ(pc->codeValue, 0);
    EXPECT_EQ(copy->localPosition(), (Vec3{3, 4, 0}));
    // References outside the copied subtree stay; the child keeps its own name.
    EXPECT_EQ(pc->other.get(), w.find("B"));
    EXPECT_EQ(copy->child(0)->name(), "A1");
    // A copy of a copy adds a second "(Clone)".
    EXPECT_EQ(w.engine->instantiate(*copy)->name(), "A(Clone)(Clone)");
}

TEST_F(EngineTest, ReferencesInsideACopyPointIntoTheCopy) {
    // The lamp refers to its own child by name. In the template that means the template's bulb,
    // and a plain copy of the reference would leave every lamp in the scene sharing it.
    w.writeAsset("Prefabs/Things/Lamp", R"({"name": "Lamp", "components": [{"class": "Probe", "label": "lamp",
        "other": "Bulb", "list": ["Bulb", ""]}], "children": [{"name": "Bulb"}]})");
    w.loadScene(R"({"name": "Root"})");
    SceneNode* tpl = w.engine->templates().load("Prefabs/Things/Lamp");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(w.find("Lamp"), nullptr);  // templates are not in the scene
    SceneNode* c = w.engine->instantiate(*tpl, w.find("Root"));
    auto* p = c->getComponent<Probe>();
    EXPECT_EQ(p->other.get(), c->child(0));
    ASSERT_EQ(p->list.size(), 2u);
    EXPECT_EQ(p->list[0].get(), c->child(0));
    // A reference to the copied node itself is turned round as well, to the copy and not to the
    // template.
    EXPECT_EQ(p->list[1].get(), c);
    EXPECT_EQ(w.engine->templates().load("Prefabs/Things/Lamp"), tpl);  // loaded once
}

TEST_F(EngineTest, DetachedCopiesAreNeitherFoundNorWoken) {
    w.loadScene(kTree);
    journal.clear();
    // Detached means held by the engine but under no root: not woken, not updated, and unknown to
    // find.
    SceneNode* d = w.engine->instantiateDetached(*w.find("B"));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(w.find("B(Clone)"), nullptr);
    w.frames(1);
    EXPECT_EQ(d->getComponent<Probe>()->ticks, 0);
    journal.clear();
    // Copying the detached one into the scene wakes the copy.
    SceneNode* live = w.engine->instantiate(*d, w.find("Root"));
    EXPECT_EQ(live->name(), "B(Clone)(Clone)");
    EXPECT_EQ(journal, (std::vector<std::string>{"b.awake", "b.enable"}));
}

TEST_F(EngineTest, PreloadedTemplatesLoadAsTheyWouldHave) {
    w.writeAsset("Prefabs/Things/Lamp",
                 R"({"name": "Lamp", "children": [{"$include": "Prefabs/Things/bulb.json"}]})");
    w.writeFile("Prefabs/Things/bulb.json", R"({"name": "Bulb", "components": [{"class": "Probe"}]})");
    w.writeAsset("Prefabs/Things/Broken", R"({"name": )");
    w.loadScene(R"({"name": "Root"})");
    // One good template, one that does not parse, one that does not exist and one name that leads
    // out of the folder. Preloading must take them all without changing what a later load of each
    // gives.
    std::vector<std::string> names{"Prefabs/Things/Lamp", "Prefabs/Things/Broken", "Prefabs/Things/None",
                                   "../outside"};
    // The same name many times over, 21 in all, still has to come out as one working template.
    for (int i = 0; i < 20; ++i) names.push_back("Prefabs/Things/Lamp");
    w.engine->templates().preload(names);
    SceneNode* lamp = w.engine->templates().load("Prefabs/Things/Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_NE(lamp->child(0)->getComponent<Probe>(), nullptr);
    EXPECT_EQ(w.engine->templates().load("Prefabs/Things/Broken"), nullptr);
    // The error is the one an ordinary load reports, naming the template and the fault.
    EXPECT_TRUE(w.log->contains("template Prefabs/Things/Broken: Prefabs/Things/Broken: not valid JSON"));
    EXPECT_EQ(w.engine->templates().load("Prefabs/Things/None"), nullptr);
    EXPECT_EQ(w.engine->templates().load("../outside"), nullptr);
}

TEST_F(EngineTest, DelayedCallsRunByNameAndCancelAllOfAName) {
    w.loadScene(kTree);
    w.frames(1);
    auto* a = w.find("A")->getComponent<Probe>();
    auto* b = w.find("B")->getComponent<Probe>();
    journal.clear();
    // Frames last 1/60 s, so 0.1 s is due on the sixth: after five the journal is still empty.
    // Calls due at the same moment run in the order they were asked for, A before B.
    a->invoke("ping", 0.1);
    a->invoke("ping", 0.2);
    b->invoke("ping", 0.1);
    w.frames(5);  // 0.083 s
    EXPECT_TRUE(journal.empty());
    w.frames(1);  // 0.1 s
    EXPECT_EQ(journal, (std::vector<std::string>{"a.ping", "b.ping"}));
    // A's second call, due at 0.2 s, is still waiting; cancelling by name drops it, and half a
    // second later there are still two entries.
    a->cancelInvoke("ping");
    w.seconds(0.5);
    EXPECT_EQ(journal.size(), 2u);
    // An unknown operation is logged, not fatal.
    a->invoke("nothing", 0);
    w.frames(1);
    EXPECT_EQ(w.log->errorCount(), 1);
}

TEST_F(EngineTest, RoutinesWaitForTheEndOfTheFrame) {
    w.loadScene(kTree);
    w.frames(1);
    auto* a = w.find("A")->getComponent<Probe>();
    journal.clear();
    // Only the first half of the frame is run, so the routine starts before that frame's end and
    // finishes in the same frame.
    w.engine->tick(1.0 / 60);
    a->startRoutine("capture");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.capture"}));
    w.engine->endFrame();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.capture", "a.captured"}));
}

TEST_F(EngineTest, AnExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    w.loadScene(kTree);
    w.frames(1);
    w.find("A")->getComponent<Probe>()->throwInUpdate = true;
    w.frames(2);
    // Two errors for two frames: a component that throws is left on and is called again in the
    // next frame.
    EXPECT_EQ(w.log->errorCount(), 2);
    EXPECT_TRUE(w.log->contains("out of range"));
    // One frame before the fault and two after it. B updates later than A, so its full count shows
    // that the rest of the walk still ran.
    EXPECT_EQ(w.find("B")->getComponent<Probe>()->ticks, 3);
}

TEST_F(EngineTest, ReparentingKeepsThePlaceOnScreen) {
    w.loadScene(R"({"name": "Root", "children": [
        {"name": "P", "pos": [100, 50], "scale": 2, "children": [{"name": "C", "pos": [10, 10]}]},
        {"name": "Q", "pos": [-20, 0], "scale": 0.5}]})");
    SceneNode* c = w.find("C");
    // C's place is its parent's plus its own times the parent's scale: 100 + 2 * 10 = 120 and 50 +
    // 2 * 10 = 70.
    EXPECT_EQ(c->position(), (Vec3{120, 70, 0}));
    c->setParent(w.find("Q"));
    EXPECT_EQ(c->position(), (Vec3{120, 70, 0}));
    // Under Q the same spot is (120 + 20) / 0.5 = 280 and 70 / 0.5 = 140. The scale on screen
    // stays 2, which makes C's own scale 4 inside Q's 0.5.
    EXPECT_EQ(c->localPosition(), (Vec3{280, 140, 0}));
    EXPECT_EQ(c->lossyScale(), (Vec3{2, 2, 2}));
    // translate moves by screen units, not by the parent's: under a scale of 0.5 the node still
    // moves by exactly 1.
    c->translate({1, -1, 0});
    EXPECT_EQ(c->position(), (Vec3{121, 69, 0}));
    // Sibling order: later children draw on top.
    SceneNode* root = w.find("Root");
    EXPECT_EQ(w.find("P")->siblingIndex(), 0);
    w.find("P")->setAsLastSibling();
    EXPECT_EQ(root->child(1)->name(), "P");
    EXPECT_THROW(root->child(5), std::out_of_range);
}

TEST_F(EngineTest, ButtonsCallWiredOperationsWithArguments) {
    // Wired calls run in the order listed. add(5) takes publicValue from 1 to 6, and hiding T
    // comes last so that the first two reach an active node.
    w.loadScene(R"({"name": "Root", "children": [
        {"name": "T", "components": [{"class": "Probe", "label": "t"}]},
        {"name": "Btn", "components": [{"class": "ImageWidget", "size": [100, 40]},
          {"class": "Button", "onClick": [{"target": "T", "call": "Probe.add", "args": [5]},
                                          {"target": "T", "call": "Probe.ping"},
                                          {"target": "T", "call": "SceneNode.setActive", "args": [false]}]}]}]})");
    journal.clear();
    w.engine->click(w.find("Btn"));
    // T is hidden by now, so it is fetched through the root and not with find.
    auto* t = w.engine->roots()[0]->findChild("T")->getComponent<Probe>();
    EXPECT_EQ(t->publicValue, 6);
    EXPECT_FALSE(t->node()->activeSelf());
    // The hit test finds the button by its picture.
    EXPECT_EQ(w.engine->hitTest({30, 10}), w.find("Btn"));
    EXPECT_EQ(w.engine->hitTest({80, 10}), nullptr);
}

TEST_F(EngineTest, CancelPressesTheTopmostShownCloseButton) {
    // Three windows, each closed by its own cancel button; the last drawn is on top.
    // "Shut" is scaled to 0 (closed but running), "Off" is switched off.
    w.loadScene(R"({"name": "Root", "children": [
        {"name": "A", "children": [{"name": "X", "components": [{"class": "ImageWidget", "size": [10, 10]},
          {"class": "Button", "cancel": true, "onClick": [{"target": "A", "call": "SceneNode.setActive", "args": [false]}]}]}]},
        {"name": "B", "children": [
          {"name": "NotACancel", "components": [{"class": "ImageWidget", "size": [10, 10]},
            {"class": "Button", "onClick": [{"target": "B", "call": "SceneNode.setActive", "args": [false]}]}]},
          {"name": "X", "components": [{"class": "ImageWidget", "size": [10, 10]},
            {"class": "Button", "cancel": true, "onClick": [{"target": "B", "call": "SceneNode.setActive", "args": [false]}]}]}]},
        {"name": "Shut", "scale": 0, "children": [{"name": "X", "components": [{"class": "ImageWidget", "size": [10, 10]},
          {"class": "Button", "cancel": true, "onClick": [{"target": "Shut", "call": "SceneNode.setActive", "args": [false]}]}]}]},
        {"name": "Off", "active": false, "children": [{"name": "X", "components": [{"class": "ImageWidget", "size": [10, 10]},
          {"class": "Button", "cancel": true, "onClick": [{"target": "Off", "call": "SceneNode.setLocalScale", "args": [0]}]}]}]}]})");
    SceneNode* root = w.engine->roots()[0].get();
    // Reads the node's own flag through the root, since find would not return a window that has
    // been closed.
    auto shown = [&](const char* n) { return root->findChild(n)->activeSelf(); };
    // Each call closes one window. B is drawn after A and so goes first; Shut is drawn later still
    // but has no size on screen, and is passed over.
    EXPECT_TRUE(w.engine->clickCancel());
    EXPECT_FALSE(shown("B"));
    EXPECT_TRUE(shown("A"));
    EXPECT_TRUE(w.engine->clickCancel());
    EXPECT_FALSE(shown("A"));
    EXPECT_FALSE(w.engine->clickCancel());  // only hidden windows are left
    EXPECT_TRUE(shown("Shut"));
    // Off's button would set its scale to 0, so a scale of 1 proves that it was not pressed.
    EXPECT_EQ(root->findChild("Off")->localScale().x, 1);
}

// A Back that nothing takes during its frame is left to the front end, once; one that is
// taken, or no Back at all, leaves nothing.
class BackTaker : public SceneComponent {
    LUMA_COMPONENT(BackTaker)
public:
    bool takes = false;
    void update() override {
        // Taking the Back during the frame is what keeps it from the front end; backPressed is
        // true in that frame alone, so it has to be asked for in update.
        if (takes && engine().backPressed()) engine().takeBack();
    }
};
LUMA_REGISTER(BackTaker) {
    b.data("takes", &BackTaker::takes);
}

TEST_F(EngineTest, ABackNothingTookIsLeftToTheFrontEndOnce) {
    w.loadScene(R"({"name": "Root", "components": [{"class": "BackTaker"}]})");
    auto* taker = w.engine->roots()[0]->getComponent<BackTaker>();
    w.engine->runFrame(0.016);
    EXPECT_FALSE(w.engine->backLeft()) << "no Back at all";
    // Pressed before the frame and judged after it: backLeft has its answer once the frame has
    // given every component its chance.
    w.engine->pressBack();
    w.engine->runFrame(0.016);
    EXPECT_TRUE(w.engine->backLeft());
    // Reading clears the answer, so a front end must keep the result if it needs it twice.
    EXPECT_FALSE(w.engine->backLeft()) << "read once";
    w.engine->runFrame(0.016);
    EXPECT_FALSE(w.engine->backLeft()) << "the next frame has no Back of its own";
    taker->takes = true;
    w.engine->pressBack();
    w.engine->runFrame(0.016);
    EXPECT_FALSE(w.engine->backLeft());
}

TEST_F(EngineTest, AHeldButtonIsTheOneAReleaseWouldClick) {
    w.loadScene(R"({"name": "Root", "children": [
        {"name": "T", "components": [{"class": "Probe", "label": "t"}]},
        {"name": "Btn", "children": [{"name": "Label", "components": [{"class": "TextLabel", "text": "ok"}]}],
         "components": [{"class": "ImageWidget", "size": [100, 40]},
          {"class": "Button", "onClick": [{"target": "T", "call": "Probe.ping"}]}]},
        {"name": "Mute", "pos": [300, 0], "components": [{"class": "ImageWidget", "size": [100, 40]}, {"class": "Button"}]}]})");
    SceneNode* btn = w.find("Btn");
    EXPECT_EQ(w.engine->heldButton(), nullptr);
    w.engine->setPointer({10, 5});
    // The press remembers the node, but the held button also depends on where the pointer is now.
    // The button spans 50 by 20 to each side: (10, 5) is on it, (200, 5) is off it, and (-40, -15)
    // is on it again.
    w.engine->press(w.engine->hitTest({10, 5}));
    ASSERT_NE(w.engine->heldButton(), nullptr);
    EXPECT_EQ(w.engine->heldButton()->node(), btn);
    w.engine->setPointer({200, 5});  // dragged off: a release would not click
    EXPECT_EQ(w.engine->heldButton(), nullptr);
    w.engine->setPointer({-40, -15});  // back over it
    EXPECT_NE(w.engine->heldButton(), nullptr);
    w.engine->release(w.engine->hitTest(w.engine->pointer()));
    EXPECT_EQ(w.engine->heldButton(), nullptr);
    // A button with nothing wired does not look pressed.
    w.engine->setPointer({300, 0});
    w.engine->press(w.engine->hitTest({300, 0}));
    // The press itself is recorded for Mute like for any other node; having no calls wired only
    // keeps it from being shown as held.
    EXPECT_EQ(w.engine->pressedNode(), w.find("Mute"));
    EXPECT_EQ(w.engine->heldButton(), nullptr);
    w.engine->release(nullptr);
}

TEST_F(EngineTest, BadSceneDataIsRefusedWithAReadableMessage) {
    // `message` is a part of the expected log line, not all of it. The rows that begin with
    // "Scenes/Test:" also fix the path of the node that is blamed.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"name": "R", "components": [{"class": "Nope"}]})", "unknown component class Nope"},
        {R"({"name": "R", "components": [{"class": "Probe", "labl": "x"}]})", "unknown field \"labl\""},
        {R"({"name": "R", "components": [{"class": "Probe", "publicValue": "x"}]})", "bad value"},
        {R"({"name": "R", "colour": 1})", "unknown node key"},
        {R"({"name": "R", "children": [{"use": "Prefabs/Missing/X"}]})", "template not found"},
        {R"({"name": )", "not valid JSON"},
        // Each message names the file and the node (or component) it is about.
        {R"({"name": "R", "children": [{"name": 3}]})", "Scenes/Test: R: name must be text"},
        {R"({"name": "R", "children": [{"tag": "t"}]})", "Scenes/Test: R: a node needs a name"},
        {R"({"name": "R", "children": [{"name": "A", "tag": 1}]})", "Scenes/Test: R/A: tag must be text"},
        {R"({"name": "R", "children": [{"name": "A", "active": 1}]})",
         "Scenes/Test: R/A: active must be true or false"},
        {R"({"name": "R", "pos": "up"})", "Scenes/Test: R: pos must be [x, y] or [x, y, z]"},
        {R"({"name": "R", "scale": [1]})", "Scenes/Test: R: scale must be a number or [x, y, z]"},
        {R"({"name": "R", "components": {}})", "Scenes/Test: R: components must be a list"},
        {R"({"name": "R", "components": [{"label": "x"}]})", "Scenes/Test: R: a component needs a \"class\""},
        {R"({"name": "R", "components": [{"class": 1}]})", "Scenes/Test: R: a component needs a \"class\""},
        {R"({"name": "R", "components": [{"class": "Probe", "enabled": 0}]})",
         "Scenes/Test: R: enabled must be true or false"},
        {R"({"name": "R", "set": []})", "Scenes/Test: R: set must map class names to fields"},
        {R"({"name": "R", "set": {"Probe": {}}})", "Scenes/Test: R: set: the node has no Probe"},
        {R"({"name": "R", "children": {}})", "Scenes/Test: R: children must be a list"},
        {R"({"name": "R", "children": [{"use": 1}]})", "Scenes/Test: R: \"use\" names a template"},
        {R"({"name": "R", "children": [{"name": "A", "components": [{"class": "Probe", "labl": 1}]}]})",
         "Scenes/Test: R/A Probe: unknown field \"labl\""},
        {R"({"name": "R", "children": [{"name": "A", "components": [{"class": "Probe", "label": 1}]}]})",
         "Scenes/Test: R/A Probe: bad value for \"label\""},
        {R"({"name": "R", "children": [{"name": "A", "components": [{"class": "Probe"}], "comment": "x", "oops": 1}]})",
         "Scenes/Test: R: unknown node key \"oops\""},
        // Included files, read side by side before they are put in place: the first bad
        // one in the file's order is the one reported.
        {R"({"name": "R", "children": [{"$include": "Parts/Good.json"}, {"$include": "Parts/Missing.json"},
            {"$include": "Parts/Broken.json"}]})",
         "included file not found: Parts/Missing.json"},
        {R"({"name": "R", "children": [{"$include": "Parts/Good.json"}, {"$include": "Parts/Broken.json"},
            {"$include": "Parts/Missing.json"}]})",
         "included file is not JSON: Parts/Broken.json"},
        {R"({"name": "R", "children": [{"$include": "Parts/Good.json"}, {"$include": "Parts/Loop.json"}]})",
         "includes nested too deeply"},
    };
    // Parts/Missing.json is left out on purpose. Loop includes itself, so reading it ends only at
    // the nesting limit.
    w.writeFile("Parts/Good.json", R"({"name": "G"})");
    w.writeFile("Parts/Broken.json", R"({"name": )");
    w.writeFile("Parts/Loop.json", R"({"name": "L", "children": [{"$include": "Parts/Loop.json"}]})");
    for (auto& c : cases) {
        // Cleared before each load, or the message of an earlier row could satisfy this one.
        w.log->lines.clear();
        EXPECT_EQ(w.loadScene(c.json), nullptr) << c.json;
        EXPECT_TRUE(w.log->contains(c.message)) << c.json;
        // In steps: the same message, and the scene before it stays.
        w.log->lines.clear();
        SceneLoad load(*w.engine, "Scenes/Test", SceneLoad::Pace::InSteps);
        // step gives false when the load is over, whether it worked or not; loaded tells which.
        while (load.step()) {
        }
        EXPECT_FALSE(load.loaded()) << c.json;
        EXPECT_TRUE(w.log->contains(c.message)) << c.json;
    }
}

// The same scene loaded at once and in steps: the same tree, fields and references (a
// scene of more components than one step loads the fields of), the same callbacks in the
// same order, and the scene before it in place until the last step.
TEST_F(EngineTest, ASceneLoadedInStepsIsTheSceneLoadedAtOnce) {
    std::string rows;
    // Each row refers to the one before it and the first to the lamp, while Root refers ahead to
    // the last row. References therefore cross the borders between steps in both directions.
    for (int i = 0; i < 150; ++i)
        rows += std::string(i ? "," : "") + R"({"name": "Row)" + std::to_string(i) +
                R"(", "components": [{"class": "Probe", "label": "r)" + std::to_string(i) +
                R"(", "other": ")" + (i ? "Rows/Row" + std::to_string(i - 1) : std::string("Lamp")) +
                R"("}]})";
    const std::string scene =
        R"({"name": "Root", "components": [{"class": "Probe", "label": "root", "other": "Rows/Row149"}],
      "children": [
        {"use": "Prefabs/Things/Lamp", "pos": [5, 0], "set": {"Probe": {"publicValue": 42}}},
        {"$include": "Parts/Shelf.json"},
        {"name": "Rows", "children": [)" +
        rows + R"(]}]})";
    // Gives a world the same files and an old scene to replace. The scene text is written after
    // loadScene, which stores its own text under Scenes/Test. The journal is cleared last, so it
    // holds the change of scene alone.
    auto prepare = [&](TestWorld& world) {
        world.writeAsset("Prefabs/Things/Bulb",
                         R"({"name": "Bulb", "components": [{"class": "Probe", "label": "bulb"}]})");
        world.writeAsset("Prefabs/Things/Lamp",
                         R"({"name": "Lamp", "components": [{"class": "Probe", "label": "lamp"}],
            "children": [{"use": "Prefabs/Things/Bulb"}]})");
        world.writeFile("Parts/Shelf.json",
                        R"({"name": "Shelf", "components": [{"class": "Probe", "label": "shelf",
            "peer": "Rows/Row0", "list": ["Lamp/Bulb", "Rows/Row7"]}], "children": [{"$include": "Parts/Book.json"}]})");
        world.writeFile("Parts/Book.json",
                        R"({"name": "Book", "components": [{"class": "Probe", "label": "book"}],
            "children": [{"name": "Page", "children": [{"name": "Line", "components": [{"class": "Probe", "label": "line", "other": "Shelf"}]}]}]})");
        world.loadScene(R"({"name": "Old", "components": [{"class": "Probe", "label": "old"}]})");
        world.writeAsset("Scenes/Test", scene);
        journal.clear();
    };

    prepare(w);
    ASSERT_TRUE(w.engine->loadScene("Scenes/Test"));
    // A copy, because preparing the second world clears the shared journal.
    const std::vector<std::string> atOnce = journal;
    const Json dumped = dumpScene(*w.engine);

    TestWorld stepped;
    prepare(stepped);
    SceneLoad load(*stepped.engine, "Scenes/Test", SceneLoad::Pace::InSteps);
    // Starts at 1 because the last call, the one that returns false, is not counted inside the
    // loop.
    int steps = 1;
    while (load.step()) {
        ++steps;
        // While step still returns true the old scene must be complete and findable; the swap
        // belongs to the final step.
        if (stepped.find("Old") == nullptr) ADD_FAILURE() << "the old scene left at step " << steps;
    }
    ASSERT_TRUE(load.loaded());
    // Guards the test itself: a load that did everything in one step would pass every other check
    // here.
    EXPECT_GT(steps, 10);
    EXPECT_EQ(stepped.find("Old"), nullptr);
    EXPECT_EQ(journal, atOnce);
    EXPECT_EQ(dumpScene(*stepped.engine), dumped);
    // Checked as pointers too: the references must lead to nodes of this world's new tree.
    EXPECT_EQ(stepped.find("Root")->getComponent<Probe>()->other.get(), stepped.find("Rows/Row149"));
    EXPECT_EQ(stepped.find("Shelf")->getComponent<Probe>()->list.at(0).get(), stepped.find("Lamp/Bulb"));
    EXPECT_TRUE(stepped.log->lines.empty());
}

TEST_F(EngineTest, NestedTemplatesWithOverridesAndIncludes) {
    w.writeAsset("Prefabs/Things/Lamp",
                 R"({"name": "Lamp", "components": [{"class": "Probe", "label": "lamp"}]})");
    w.writeFile("Text/rows.json", R"(["one", "two"])");
    // An include may stand for a field's value as well as for a node, and a missing one is
    // reported there too.
    w.loadScene(R"({"name": "Root", "children": [
        {"use": "Prefabs/Things/Lamp", "pos": [5, 0], "set": {"Probe": {"publicValue": 42}}},
        {"name": "Second", "use": "Prefabs/Things/Lamp"},
        {"name": "Rows", "components": [{"class": "Probe", "label": "rows", "list": {"$include": "Text/none.json"}}]}]})");
    EXPECT_TRUE(w.log->contains("included file not found"));
    w.loadScene(R"({"name": "Root", "children": [
        {"use": "Prefabs/Things/Lamp", "pos": [5, 0], "set": {"Probe": {"publicValue": 42}}},
        {"name": "Second", "use": "Prefabs/Things/Lamp"}]})");
    SceneNode* lamp = w.find("Lamp");
    ASSERT_NE(lamp, nullptr);
    // "set" changes this one use of the template. Second, made from the same template without it,
    // still has publicValue 1.
    EXPECT_EQ(lamp->getComponent<Probe>()->publicValue, 42);
    EXPECT_EQ(lamp->localPosition().x, 5);
    EXPECT_EQ(w.find("Second")->getComponent<Probe>()->publicValue, 1);
}

TEST_F(EngineTest, UnsafeTemplateNamesAreNotFound) {
    w.writeAsset("Prefabs/House/casa", R"({"name": "casa"})");
    // Loads the real file first, so the refusals below come from the form of the name:
    // "Prefabs/House/../House/casa" would otherwise lead to this very file.
    EXPECT_NE(w.engine->templates().load("Prefabs/House/casa"), nullptr);
    for (const char* bad :
         {"Prefabs/House/../House/casa", "Prefabs/House/../../x", "/etc/passwd", "Prefabs/House/",
          "Prefabs/House/casa/..", "Prefabs\\House\\casa", "Prefabs/House/a/b"})
        EXPECT_EQ(w.engine->templates().load(bad), nullptr) << bad;
}

TEST_F(EngineTest, KeptNodesSurviveASceneLoad) {
    w.loadScene(kTree);
    SceneNode* b = w.find("B");
    w.engine->keepAcrossLoads(b);
    w.loadScene(R"({"name": "Other"})");
    EXPECT_EQ(w.find("A"), nullptr);
    // The same node and not a copy, although the root it hung under left with the old scene.
    // Pointers held to a kept node stay good.
    EXPECT_EQ(w.find("B"), b);
    EXPECT_NE(w.find("Other"), nullptr);
}

TEST_F(EngineTest, RunnerDrivesTheSceneLineByLine) {
    w.loadScene(R"({"name": "Root", "children": [
        {"name": "T", "components": [{"class": "Probe", "label": "t"}, {"class": "TextLabel", "text": "hi"}]},
        {"name": "Field", "components": [{"class": "TextInput"}]},
        {"name": "Btn", "components": [{"class": "Button", "onClick": [{"target": "T", "call": "Probe.add", "args": [2]}]}]}]})");
    // Each frame lasts 0.02 s, which sets the times below: 3 frames are 0.06 s and "wait 1" adds 1
    // s, giving 1.06.
    HeadlessRunner runner(*w.engine, 0.02);
    std::istringstream script(
        "# a comment\n\nframes 3\nclick Btn\ncall T Probe.add 10\ntype Field  Olá mundo \nwait 1\ndump "
        "T\nstore\n"
        "dump Root/Field\necho saved 3\nquit\nframes 1000\n");
    std::ostringstream out, err;
    // A script that ends well, here by quit, returns 0; the 1000 frames after quit must not run,
    // as the time check below shows.
    EXPECT_EQ(runner.run(script, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    std::string t, store, field;
    std::getline(lines, t);
    std::getline(lines, store);
    std::getline(lines, field);
    Json tj = Json::parse(t);
    EXPECT_EQ(tj["name"], "T");
    EXPECT_EQ(tj["text"], "hi");
    EXPECT_EQ(tj["components"][0]["class"], "Probe");
    // The default 1, plus 2 from the button's click, plus 10 from the direct call.
    EXPECT_EQ(tj["components"][0]["publicValue"], 13);
    EXPECT_EQ(store, "{}");
    // One space parts the field's name from the text and the rest of the line is kept as typed,
    // with the second space in front and the one at the end.
    EXPECT_EQ(Json::parse(field)["input"], " Olá mundo ");
    std::string marker;
    std::getline(lines, marker);
    EXPECT_EQ(marker, "saved 3");
    EXPECT_NEAR(w.engine->time(), 1.06, 1e-6);

    // Unknown commands, targets and operations, and numbers that are malformed, negative, not
    // finite or too large. Each must be refused whole: result 2 and a message that names the line.
    for (const char* bad : {"jump 3", "click Nowhere", "frames x", "call T Probe.fly", "frames 0x10",
                            "frames 1e3", "frames -1", "frames 99999999999", "wait -5", "wait 3e5",
                            "wait nan", "wait 1e300", "pointer 1e300 0", "pointer 0 -1e40"}) {
        std::istringstream s(std::string("frames 1\n") + bad + "\n");
        std::ostringstream o, e;
        const double before = w.engine->time();
        EXPECT_EQ(runner.run(s, o, e), 2) << bad;
        EXPECT_NE(e.str().find("line 2"), std::string::npos) << e.str();
        EXPECT_NEAR(w.engine->time(), before + 0.02, 1e-9) << bad << ": ran frames before refusing";
    }

    // A script saved with a UTF-8 byte-order mark runs from its first line.
    std::istringstream marked(
        "\xEF\xBB\xBF"
        "echo first\n");
    // If the mark were kept, it would be read as part of the first word and "echo" would not be
    // known.
    std::ostringstream o, e;
    EXPECT_EQ(runner.run(marked, o, e), 0) << e.str();
    EXPECT_EQ(o.str(), "first\n");
}

}  // namespace

// Many scene nodes share a name (every item has a "BG"); finding by name gives the first
// active one in the order they joined the scene, however many left or were renamed.
TEST_F(EngineTest, FindByNameKeepsJoinOrderThroughDeletionsAndRenames) {
    w.loadScene(kTree);
    SceneNode* root = w.find("Root");
    std::vector<SceneNode*> same;
    // Creation order is join order, so an index into `same` is also the place in the queue for the
    // name.
    for (int i = 0; i < 100; ++i) same.push_back(w.engine->createNode("Same", root));
    EXPECT_EQ(w.find("Same"), same[0]);

    // After the next frame the first 60 pointers lead to deleted nodes; from here on only same[60]
    // and later may be used.
    for (int i = 0; i < 60; ++i) same[i]->destroy();  // more than half: the list closes up
    w.frames(1);
    EXPECT_EQ(w.find("Same"), same[60]);
    // A hidden node is passed over but still belongs to the name; it is not removed from the
    // scene.
    same[60]->setActive(false);
    EXPECT_EQ(w.find("Same"), same[61]);

    same[61]->setName("Other");
    EXPECT_EQ(w.find("Same"), same[62]);
    EXPECT_EQ(w.find("Other"), same[61]);
    same[61]->setName("Same");  // joins again, at the end
    EXPECT_EQ(w.find("Same"), same[62]);
    EXPECT_EQ(w.find("Other"), nullptr);

    // Leaves same[60], still hidden, and same[61], which had rejoined behind all of these and is
    // now the first active one.
    for (int i = 62; i < 100; ++i) same[i]->destroy();
    w.frames(1);
    EXPECT_EQ(w.find("Same"), same[61]);
    same[61]->destroy();
    same[60]->destroy();
    w.frames(1);
    EXPECT_EQ(w.find("Same"), nullptr);
    // A name whose last node has gone must work again for a new one.
    SceneNode* fresh = w.engine->createNode("Same", root);
    EXPECT_EQ(w.find("Same"), fresh);
    EXPECT_EQ(w.engine->nodeCount(), 6u);  // Root, A, A1, B, Hidden and the new one
}

namespace {

// Writes each contact its node's shape reports.
class ContactLog : public SceneComponent {
    LUMA_COMPONENT(ContactLog)
public:
    // Writes "own+other", so an entry shows which of the two shapes did the reporting.
    void onContact2D(SceneNode& other) override { journal.push_back(node()->name() + "+" + other.name()); }
};
// No fields to describe, but the class has to be registered: the registry test at the end looks it
// up under this name.
LUMA_REGISTER(ContactLog) {}

TEST(EngineContacts, ReportedWhenShapesStartToOverlapOnly) {
    TestWorld w;
    SceneNode* root = w.engine->createNode("Root");
    // Makes a box 100 wide centred at x, so two of them overlap when their centres are less than
    // 100 apart: Menu at 0 meets Wall at 50 but not Far at 500. Only a reporting shape gets a log,
    // so Menu is the only one that writes.
    auto shape = [&](const std::string& name, float x, bool reports) {
        SceneNode* n = w.engine->createNode(name, root);
        n->setLocalPosition({x, 0, 0});
        auto* b = n->addComponent<BoxCollider2D>();
        b->size = {100, 100};
        b->contacts = reports;
        if (reports) n->addComponent<ContactLog>();
        return n;
    };
    SceneNode* menu = shape("Menu", 0, true);
    SceneNode* wall = shape("Wall", 50, false);
    SceneNode* far = shape("Far", 500, false);
    journal.clear();
    w.engine->runFrame(0.05);  // two fixed steps: reported once
    EXPECT_EQ(journal, (std::vector<std::string>{"Menu+Wall"}));

    // Leaving and coming back is a new contact; a hidden or deleted shape is none.
    wall->setLocalPosition({300, 0, 0});
    // A step must run while the wall is away; moving it out and back between two frames would not
    // end the contact.
    w.engine->runFrame(0.02);
    far->setLocalPosition({0, 0, 0});
    // Far now lies right on Menu but is inactive, so the frames until it is shown must report
    // nothing for it.
    far->setActive(false);
    wall->setLocalPosition({50, 0, 0});
    w.engine->runFrame(0.02);
    w.engine->destroyLater(wall);
    w.engine->runFrame(0.02);
    far->setActive(true);
    w.engine->runFrame(0.02);
    EXPECT_EQ(journal, (std::vector<std::string>{"Menu+Wall", "Menu+Wall", "Menu+Far"}));
    // Far alone: the deleted wall must have been taken off the list, not left in it as a dead
    // entry.
    EXPECT_EQ(menu->getComponent<BoxCollider2D>()->touching.size(), 1u);
}

}  // namespace

TEST(CutText, CutsWholeCharactersAndSaysItWasCut) {
    struct Case {
        std::string text;
        // Counted in characters, not bytes. A text of exactly this length is left whole, and the
        // mark put after a cut one comes on top of it.
        size_t max;
        std::string shown;
    };
    // The fourth row has four characters in six bytes; a limit of 3 keeps the first five bytes and
    // adds the ellipsis. In the next row the literal is split because a hex escape would otherwise
    // swallow the "b" that follows it.
    const std::vector<Case> cases = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc\xE2\x80\xA6"},
        {"\xC3\xA7\xC3\xA3o!", 3, "\xC3\xA7\xC3\xA3o\xE2\x80\xA6"},  // two-byte characters count once
        {"a\xF0\x9F\x8F\xA0"
         "b",
         1, "a\xE2\x80\xA6"},  // never half of a four-byte one
        {"a\xF0\x9F\x8F\xA0", 2, "a\xF0\x9F\x8F\xA0"},
    };
    for (const Case& c : cases) EXPECT_EQ(luma::cutText(c.text, c.max), c.shown) << c.text << " / " << c.max;
}

namespace {

// Any class will do: what is checked is the name taken twice.
class SecondContactLog : public SceneComponent {
public:
    // Borrowed from the class already registered, since this one has no registration of its own to
    // point to.
    const ClassInfo& classInfo() const override { return *Registry::instance().find("ContactLog"); }
    static void describe(ClassBuilder<SecondContactLog>&) {}
};

TEST(EngineRegistry, ASecondClassUnderATakenNameStopsTheGame) {
    // The statement runs in a child process, which is the one that dies, and the pattern is
    // matched against its error output. This process's registry is untouched, so the check after
    // it can still read the first class.
    EXPECT_DEATH(Registry::instance().define<SecondContactLog>("ContactLog"),
                 "two classes are registered as ContactLog");
    EXPECT_EQ(Registry::instance().find("ContactLog")->name, "ContactLog");
}

}  // namespace
