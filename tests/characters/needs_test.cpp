// The needs tick, its warnings, the shared status line, the salary and the displays.
#include "fixture.h"

using namespace chartest;

namespace {

// Sets a character's three needs, lets an exact number of ticks pass, and reads what came of it:
// the new values, the floating warning, the house's status line, the salary and the bars. Energy
// falls on every tick, hunger on every second and happiness on every fifth, chosen by a counter
// that starts at 0, so the first tick lowers all three. High values are good, for hunger too.
// Warnings, status line and salary go by the values after the fall, the bars by those before it.
// Reading a floating text hides it, so it is read after each tick that matters.
struct Needs {
    int energia, fome, felicidade;
};

// Writes the fields directly, so a test can start at a value such as 40 without the step that
// would have raised its warning.
void setNeeds(Character* c, Needs n) {
    c->energiaAtual = n.energia;
    c->fomeAtual = n.fome;
    c->felicidadeAtual = n.felicidade;
}

Needs needsOf(const Character* c) {
    return {c->energiaAtual, c->fomeAtual, c->felicidadeAtual};
}

bool operator==(const Needs& a, const Needs& b) {
    return a.energia == b.energia && a.fome == b.fome && a.felicidade == b.felicidade;
}
// Lets a failed comparison print as 99/99/99, in the order energy, hunger, happiness, and labels
// the cases in the loops below.
std::ostream& operator<<(std::ostream& o, const Needs& n) {
    return o << n.energia << "/" << n.fome << "/" << n.felicidade;
}

// Searches inside the character's own panel, since every character has bars of the same names. The
// panel starts inactive, which does not stop the search.
luma::ImageWidget* bar(Character* c, const std::string& name) {
    return c->node()->findChild("Panel")->findChild(name)->getComponent<luma::ImageWidget>();
}
std::string number(Character* c, const std::string& name) {
    return c->node()->findChild("Panel")->findChild(name)->getComponent<luma::TextLabel>()->text;
}

const luma::Color kRed{1, 0, 0, 1};

}  // namespace

TEST(CharacterNeeds, IdleCharacterFallsWarnsOnceAtFortyAndStopsAtZero) {
    Household h;
    Character* c = h.characters[0];
    User* u = h.user();
    double money0 = u->money;

    h.tick();
    EXPECT_EQ(needsOf(c), (Needs{99, 99, 99}));
    EXPECT_EQ(c->getContador(), 1);
    // The first tick is due at time 0 and the next one tick length later, at 3 seconds.
    EXPECT_FLOAT_EQ(c->getProximoTime(), 3.0f);
    EXPECT_EQ(h.takeFloating(), "");

    std::vector<int> warningTicks;
    for (int t = 2; t <= 130; ++t) {
        h.tick();
        std::string shown = h.takeFloating();
        // Only energy warnings are collected, because hunger reaches 40 in this stretch too, with
        // its 60th fall on tick 119. Energy gets there on tick 60, as 100 - 60 = 40.
        if (shown == Tradutor::_ENERGIA_BAIXA) warningTicks.push_back(t);
        if (t == 100) {
            EXPECT_EQ(c->energiaAtual, 0);
        }
    }
    EXPECT_EQ(warningTicks, (std::vector<int>{60}));
    EXPECT_EQ(c->energiaAtual, 0);  // stays at 0
    // Hunger falls every second tick, happiness every fifth.
    EXPECT_EQ(c->fomeAtual, 100 - 65);
    // Over 130 ticks the counter runs from 0 to 129, which holds 65 even numbers and 26 multiples
    // of five.
    EXPECT_EQ(c->felicidadeAtual, 100 - 26);
    // Contented (all at least 40) on ticks 1..60 only: one salary each at level 1.
    EXPECT_DOUBLE_EQ(u->money, money0 + 60 * 1000);
    EXPECT_TRUE(h.statusNode()->activeSelf());
    // Hunger is below 40 as well by now, at 35, but energy at 0 is lower and gets the line.
    EXPECT_EQ(h.status()->text, "Ana " + Tradutor::_ENERGIA_BAIXA);
}

// A warning belongs to the step from 41 to 40, not to being low: starting at 40, the tick goes to
// 39 in silence.
TEST(CharacterNeeds, HungerAndHappinessWarnOnTheStepToForty) {
    struct Case {
        Needs start;
        std::string warning;
    };
    // The first tick has contador 0: every need may fall in it.
    for (const Case& k : std::vector<Case>{{{80, 41, 80}, Tradutor::_FOME_ALTA},
                                           {{80, 80, 41}, Tradutor::_FELICIDADE_BAIXA},
                                           {{41, 80, 80}, Tradutor::_ENERGIA_BAIXA},
                                           {{40, 40, 40}, ""}}) {  // already there: no warning
        Household h;
        setNeeds(h.characters[0], k.start);
        h.tick();
        EXPECT_EQ(h.takeFloating(), k.warning) << k.start;
    }
}

// Sleep adds 2 per tick while energy is below 100, and the waking comes on the tick that already
// finds it at 100 or more. From 99 the first tick gives 101 and the second wakes; from 96 it takes
// 98, then 100, then the waking tick.
TEST(CharacterNeeds, SleepingCharacterIsWokenWhenFull) {
    struct Case {
        int energia;
        std::vector<int> energyPerTick;
        int wokenAtTick;
    };
    for (const Case& k : std::vector<Case>{{99, {101, 101}, 2}, {100, {100}, 1}, {96, {98, 100, 100}, 3}}) {
        Household h({"Ana"}, {itemNode("Bed", ItemType::CAMA, 200, 50)});
        Character* c = h.characters[0];
        c->energiaAtual = k.energia;
        c->dormir(h.item("Bed"));
        ASSERT_TRUE(c->dormindo);
        for (size_t t = 1; t <= k.energyPerTick.size(); ++t) {
            h.tick();
            EXPECT_EQ(c->energiaAtual, k.energyPerTick[t - 1]) << "from " << k.energia << " tick " << t;
            bool woken = static_cast<int>(t) == k.wokenAtTick;
            EXPECT_EQ(h.takeFloating(), woken ? Tradutor::_ENERGIA_CARREGADA : "") << "tick " << t;
            EXPECT_EQ(c->dormindo, static_cast<int>(t) < k.wokenAtTick);
        }
        // Waking must undo the whole activity: the item is let go, and position and scale return
        // to normal.
        EXPECT_EQ(c->selectedItem.get(), nullptr);
        EXPECT_EQ(c->node()->localPosition(), Character::HOME_POSITION);
        EXPECT_EQ(c->node()->localScale(), (luma::Vec3{1, 1, 1}));
        auto& history = c->animator->triggerHistory;
        // The size is checked first because it is unsigned: with fewer than two entries, size() -
        // 2 would wrap around to a huge index.
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2], "wakeup");
        EXPECT_EQ(history.back(), "happy");
    }
}

// Unlike sleep, a full activity does not end by itself. Happiness neither rises nor falls, even on
// the first tick, when an idle character would lose a point, and the message comes again on each
// tick.
TEST(CharacterNeeds, HappinessAtTheTopDuringAnActivityStaysAndTheMessageRepeats) {
    for (int start : {100, 101}) {
        Household h({"Ana"}, {itemNode("Tv", ItemType::TV, 0, 0)});
        Character* c = h.characters[0];
        c->felicidadeAtual = start;
        c->assistir(h.item("Tv"));
        for (int t = 1; t <= 3; ++t) {
            h.tick();
            EXPECT_EQ(c->felicidadeAtual, start);
            EXPECT_EQ(h.takeFloating(), Tradutor::_FELICIDADE_CARREGADA) << start << " tick " << t;
        }
        EXPECT_TRUE(c->assistindo);  // the activity goes on
    }
    // Below the top it rises by 2, possibly to 101.
    Household h({"Ana"}, {itemNode("Tub", ItemType::BANHEIRA, 0, 0)});
    Character* c = h.characters[0];
    c->felicidadeAtual = 97;
    c->tomarBanho(h.item("Tub"));
    // From 97 the ticks give 99 and then 101: the value is below 100 before the second step, and
    // the sum is not cut back to 100.
    h.tick(2);
    EXPECT_EQ(c->felicidadeAtual, 101);
}

// The two rules differ at exactly 40: it is enough for the salary and for hiding the status line,
// but the bar is green, yellow or blue only above it.
TEST(CharacterNeeds, ExactlyFortyIsContentedButShownRed) {
    Household h;
    Character* c = h.characters[0];
    User* u = h.user();
    setNeeds(c, {30, 80, 80});
    // The line has to be showing first, or finding it hidden later would prove nothing.
    h.tick();  // in need: the line shows
    ASSERT_TRUE(h.statusNode()->activeSelf());
    setNeeds(c, {41, 40, 40});  // contador 1: only energy falls
    double money0 = u->money;

    h.tick();
    EXPECT_EQ(needsOf(c), (Needs{40, 40, 40}));
    EXPECT_DOUBLE_EQ(u->money, money0 + 1000);
    EXPECT_FALSE(h.statusNode()->activeSelf());
    // The bars drew the values before the tick: 41 is still green, 40 red.
    EXPECT_EQ(bar(c, "EnergyBar")->color, (luma::Color{0, 1, 0, 1}));
    EXPECT_EQ(bar(c, "FomeBar")->color, kRed);

    h.tick();  // draws 40 everywhere
    for (const char* b : {"EnergyBar", "FomeBar", "FelicidadeBar"}) {
        EXPECT_EQ(bar(c, b)->color, kRed) << b;
        EXPECT_FLOAT_EQ(bar(c, b)->fill, 0.4f) << b;
    }
    // The labels read 40 although this tick, with the counter at 2, has already lowered energy and
    // hunger to 39.
    for (const char* v : {"EnergyValue", "FomeValue", "FelicidadeValue"}) EXPECT_EQ(number(c, v), "40") << v;
}

TEST(CharacterNeeds, BarsAboveFortyHaveTheirOwnColours) {
    Household h;
    Character* c = h.characters[0];
    // The bars draw the 100 from before the fall, hence the full bar and the "100" below.
    h.tick();
    EXPECT_EQ(bar(c, "EnergyBar")->color, (luma::Color{0, 1, 0, 1}));
    EXPECT_EQ(bar(c, "FomeBar")->color, (luma::Color{1, 235.0f / 255.0f, 4.0f / 255.0f, 1}));
    EXPECT_EQ(bar(c, "FelicidadeBar")->color, (luma::Color{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(bar(c, "EnergyBar")->fill, 1.0f);
    EXPECT_EQ(number(c, "FomeValue"), "100");
}

TEST(CharacterNeeds, StatusLineNamesTheLowestNeedBelowForty) {
    struct Case {
        Needs start;  // before the first tick, which lowers all three
        std::string key;
    };
    // A need counts only below 40, so in the first case energy at 40 is passed over for hunger at
    // 39. In the fourth all three are low, at 29, 11 and 34, and hunger is the lowest.
    for (const Case& k : std::vector<Case>{{{41, 40, 81}, Tradutor::_FOME_ALTA},  // 40, 39, 80
                                           {{80, 40, 41}, Tradutor::_FOME_ALTA},  // 79, 39, 40
                                           {{80, 80, 40}, Tradutor::_FELICIDADE_BAIXA},
                                           {{30, 12, 35}, Tradutor::_FOME_ALTA},
                                           {{0, 0, 0}, Tradutor::_ENERGIA_BAIXA}}) {  // a tie: energy
        Household h;
        User* u = h.user();
        double money0 = u->money;
        setNeeds(h.characters[0], k.start);
        h.tick();
        EXPECT_TRUE(h.statusNode()->activeSelf()) << k.start;
        EXPECT_EQ(h.status()->text, "Ana " + k.key) << k.start;
        // One need below 40 is enough to lose the salary for that tick.
        EXPECT_DOUBLE_EQ(u->money, money0) << "no salary";
    }
}

TEST(CharacterNeeds, StatusLineFollowsTheNeedsAsTheyChange) {
    // Low energy first; asleep it recovers while hunger falls: the line moves to hunger,
    // and hides once nothing is below 40.
    Household h;
    Character* c = h.characters[0];
    setNeeds(c, {20, 60, 80});
    h.tick();
    EXPECT_EQ(h.status()->text, "Ana " + Tradutor::_ENERGIA_BAIXA);
    // The values are set by hand in place of sleep. With the counter at 1 only energy falls, to
    // 49, which leaves hunger at 11 as the only low need.
    setNeeds(c, {50, 11, 80});
    h.tick();
    ASSERT_TRUE(h.statusNode()->activeSelf());
    EXPECT_EQ(h.status()->text, "Ana " + Tradutor::_FOME_ALTA);
    setNeeds(c, {74, 90, 80});
    h.tick();
    EXPECT_FALSE(h.statusNode()->activeSelf());
}

TEST(CharacterNeeds, StatusLineNamesTheNeediestCharacterWhoeverTicks) {
    Household h({"Ana", "Bia"});
    Character* ana = h.characters[0];
    Character* bia = h.characters[1];
    bia->energiaAtual = 20;  // Bia is in need, Ana contented
    // Deactivating the node takes Bia out of the count altogether, unlike sumir, which only scales
    // a character to zero.
    bia->node()->setActive(false);
    User* u = h.user();
    double money0 = u->money;

    // One-second frames: Ana ticks at 1, 3, 6 ...; Bia, shown a frame later, at 2, 4, 7 ...
    h.w.frames(1, 1.0);
    EXPECT_FALSE(h.statusNode()->activeSelf()) << "a hidden character is nobody in need";
    bia->node()->setActive(true);
    for (int frame = 2; frame <= 4; ++frame) {
        // Frame 3 is the telling one: Ana ticks there with nothing low of her own, and the line
        // must still name Bia, so it is worked out over all characters and not just the one
        // ticking.
        h.w.frames(1, 1.0);  // Ana's contented tick does not hide Bia's need
        EXPECT_TRUE(h.statusNode()->activeSelf()) << frame;
        EXPECT_EQ(h.status()->text, "Bia " + Tradutor::_ENERGIA_BAIXA) << frame;
    }
    EXPECT_EQ(ana->getContador(), 2);
    EXPECT_EQ(bia->getContador(), 2);
    EXPECT_DOUBLE_EQ(u->money, money0 + 2 * 1000);  // only Ana pays

    // Two in need: the lower need wins, not the first in the list, and the line changes
    // as soon as the other falls lower.
    Household two({"Ana", "Bia"});
    setNeeds(two.characters[0], {30, 80, 80});
    setNeeds(two.characters[1], {80, 80, 10});
    // The tick leaves Ana's energy at 29 and Bia's happiness at 9, so the second in the list is
    // named.
    two.tick();
    EXPECT_EQ(two.status()->text, "Bia " + Tradutor::_FELICIDADE_BAIXA);
    setNeeds(two.characters[0], {5, 80, 80});
    // Now Ana's energy drops to 4, while Bia's happiness stays at 9 because the counter is at 1.
    two.tick();
    EXPECT_EQ(two.status()->text, "Ana " + Tradutor::_ENERGIA_BAIXA);
}

TEST(CharacterNeeds, HiddenCharacterKeepsTickingAndPaying) {
    Household h;
    Character* c = h.characters[0];
    User* u = h.user();
    c->sumir();
    EXPECT_EQ(c->node()->localScale(), (luma::Vec3{0, 0, 0}));
    double money0 = u->money;
    h.tick(4);
    // The counter runs from 0 to 3: four falls of energy, two of hunger (at 0 and 2) and one of
    // happiness (at 0).
    EXPECT_EQ(needsOf(c), (Needs{96, 98, 99}));
    EXPECT_DOUBLE_EQ(u->money, money0 + 4 * 1000);
}

// Drawing does not depend on the tick: five frames pass with the counter still at 0, yet the bar
// shows 30 in red at a fill of 0.3.
TEST(CharacterNeeds, WithoutAHouseControllerNothingTicksButTheBarsStillShow) {
    Household h({"Ana"}, {}, /*withHouse=*/false);
    Character* c = h.characters[0];
    c->energiaAtual = 30;
    double money0 = h.user()->money;
    h.tick(5);
    EXPECT_EQ(c->getContador(), 0);
    EXPECT_EQ(needsOf(c), (Needs{30, 100, 100}));
    EXPECT_EQ(h.takeFloating(), "");
    EXPECT_DOUBLE_EQ(h.user()->money, money0);
    EXPECT_EQ(number(c, "EnergyValue"), "30");
    EXPECT_EQ(bar(c, "EnergyBar")->color, kRed);
    EXPECT_FLOAT_EQ(bar(c, "EnergyBar")->fill, 0.3f);
}

TEST(CharacterNeeds, ALongFrameIsCaughtUpOneTickPerFrame) {
    Household h;
    Character* c = h.characters[0];
    h.w.frames(1, 10.0);  // due at 0: one tick only
    EXPECT_EQ(c->getContador(), 1);
    // Due at 3, 6 and 9: one more per frame, then the schedule has caught up.
    for (int expected : {2, 3, 4, 4, 4}) {
        // These frames are too short to make a tick due by themselves, so each rise of the counter
        // is one left over from the long frame.
        h.w.frames(1, 0.001);
        EXPECT_EQ(c->getContador(), expected);
    }
    // The due time moves on from the previous due time and not from the current one: 0, 3, 6, 9,
    // then 12, which the clock, just past 10, has not reached.
    EXPECT_FLOAT_EQ(c->getProximoTime(), 12.0f);
}

TEST(CharacterNeeds, AlphaChangeKeepsTheColour) {
    Household h;
    Character* c = h.characters[0];
    auto* image = c->node()->getComponent<luma::ImageWidget>();
    image->color = {0.2f, 0.4f, 0.6f, 1};
    // Only the fourth component may change; red, green and blue keep the values set above.
    c->changeCharacterAlpha(c->node(), 0.5f);
    EXPECT_EQ(image->color, (luma::Color{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(c->sprite, "Texture/Characters/ana/idle");  // taken at creation
}
