// Hours of game time in the real main scene at fixed 1/60 s frames: four characters and
// a hundred items cycling through every activity, the three jobs, food and shop purchases
// (each bought item sold again). The scene must not grow, memory must stay flat, money
// must never go negative or stop being a number, and nothing may be logged as an error.
// One hour of game time by default; LUMA_SOAK_HOURS=24 for the full day.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "characters/Character.h"
#include "characters/FastFoodItem.h"
#include "game/GameController.h"
#include "game/User.h"
#include "house/HouseShopController.h"
#include "items/Item.h"
#include "jobs/JobsMenu.h"
#include "proof/Household.h"
#include "proof/MainGame.h"

namespace {

// The address sanitizer holds freed memory back in a quarantine that fills for a long
// while, so resident memory grows under it whatever the game does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

double soakHours() {
    const char* v = std::getenv("LUMA_SOAK_HOURS");
    double h = v && *v ? std::atof(v) : 1.0;
    return h > 0 ? h : 1.0;
}

// Resident memory in KiB, from the kernel's own count.
long residentKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * 4;
}

template <class T>
void eachComponent(luma::SceneNode& n, const std::function<void(T&)>& f) {
    if (T* c = n.getComponent<T>()) f(*c);
    for (size_t i = 0; i < n.childCount(); ++i) eachComponent<T>(*n.child(static_cast<int>(i)), f);
}

}  // namespace

TEST(Soak, HoursOfPlayStayFlat) {
    const double hours = soakHours();
    proof::MainGame g({{UserVO::KEY, proof::householdText(4, 100, /*backYard=*/true)}});
    g.frames(2);
    User* user = g.component<User>("Game/User");
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->getSceneCharacters().size(), 4u);
    ASSERT_EQ(user->getHouseItens().size(), 100u) << "the household was not restored in full";

    // The activity items of the household: bed, bath, play, television, one of each.
    auto firstOf = [&](const std::function<bool(Item&)>& is) -> Item* {
        for (auto& ref : user->getHouseItens())
            if (Item* it = ref.get(); it && is(*it)) return it;
        return nullptr;
    };
    std::vector<Item*> activities = {
        firstOf([](Item& i) { return i.itemTipoCama(); }),
        firstOf([](Item& i) { return i.itemTipoBanho(); }),
        firstOf([](Item& i) { return i.itemTipoBrinquedo(); }),
        firstOf([](Item& i) { return i.itemType == ItemType::TV; }),
    };
    for (Item* a : activities) ASSERT_NE(a, nullptr) << "the household lacks an activity item";
    std::vector<luma::Ref<Item>> activityRefs(activities.begin(), activities.end());

    FastFoodItem* food = nullptr;
    Item* shopEntry = nullptr;
    for (const auto& root : g.engine->roots()) {
        eachComponent<FastFoodItem>(*root, [&](FastFoodItem& f) { food = food ? food : &f; });
        eachComponent<Item>(*root, [&](Item& i) {
            if (!shopEntry && !i.getComprado() && i.node()->name() == "Vaso") shopEntry = &i;
        });
    }
    ASSERT_NE(food, nullptr);
    ASSERT_NE(shopEntry, nullptr);
    auto* shop = g.component<HouseShopController>("UserInterface/HouseSHOP");
    ASSERT_NE(shop, nullptr);
    luma::SceneNode* jobsWindow = g.at("Jobs/JobsWindow");
    ASSERT_NE(jobsWindow, nullptr);
    int worked = 0;

    auto* saveButton = g.component<GameController>("Game/PlayerBar/SaveButton");
    ASSERT_NE(saveButton, nullptr);
    const int perSecond = 60;
    const long frames = static_cast<long>(hours * 3600 * perSecond);
    const long warmUp = std::min<long>(frames / 6, 10L * 60 * perSecond);
    size_t nodesAfterWarmUp = 0, maxNodes = 0;
    long memoryAfterWarmUp = 0;
    int errors = 0, bought = 0, sold = 0, fed = 0, moneyFaults = 0;
    std::string firstError;
    bool slept = false, bathed = false, played = false, watched = false;
    double lowestMoney = user->money;

    for (long f = 0; f < frames; ++f) {
        const long second = f / perSecond;
        if (f % perSecond == 0) {
            // One step of the day's cycle every 20 seconds: start an activity for everyone,
            // stop it, eat, work, buy and sell.
            switch ((second / 20) % 12) {
                case 0:
                case 2:
                case 4:
                case 6:
                    if (second % 20 == 0) {
                        Item* item = activityRefs[((second / 20) % 12) / 2].get();
                        for (auto& c : user->getSceneCharacters())
                            if (c) c->selected = true;
                        if (item) item->ativar();
                    }
                    break;
                case 1:
                case 3:
                case 5:
                case 7:
                    if (second % 20 == 0) {
                        Item* item = activityRefs[((second / 20) % 12) / 2].get();
                        if (item) item->desativar();
                        for (auto& c : user->getSceneCharacters())
                            if (c) c->selected = false;
                    }
                    break;
                case 8:
                    if (second % 20 == 0 && !user->getSceneCharacters().empty()) {
                        // Food is for one selected character at a time.
                        for (auto& c : user->getSceneCharacters())
                            if (c) c->selected = false;
                        auto& who =
                            user->getSceneCharacters()[(second / 240) % user->getSceneCharacters().size()];
                        if (who) who->selected = true;
                        food->click();
                        if (who) who->selected = false;
                        ++fed;
                    }
                    break;
                case 9:
                    // The player opens the jobs window, tries all three jobs, closes it.
                    if (second % 20 == 0) jobsWindow->setActive(true);
                    if (second % 20 == 1) {
                        if (auto* jobs = JobsMenu::INSTANCE.get()) {
                            jobs->clickMusic();
                            jobs->clickChef();
                            jobs->clickProfessor();
                            ++worked;
                        }
                    }
                    if (second % 20 == 2) jobsWindow->setActive(false);
                    break;
                case 10:
                    if (second % 20 == 0) {
                        size_t before = user->getHouseItens().size();
                        if (shop->comprar(shopEntry) && user->getHouseItens().size() == before + 1) ++bought;
                    }
                    break;
                case 11:
                    if (second % 20 == 0 && user->getHouseItens().size() > 100) {
                        if (Item* last = user->getHouseItens().back().get()) {
                            user->venderItem(last);
                            ++sold;
                        }
                    }
                    break;
            }
            // The player saves every minute, between all of the above.
            if (second % 60 == 30 && saveButton) saveButton->saveGame();
            const double m = user->money;
            if (!std::isfinite(m) || m < 0) ++moneyFaults;
            lowestMoney = std::min(lowestMoney, m);
            for (const auto& line : g.log->lines)
                if (line.error && errors++ == 0) firstError = line.text;
            g.log->lines.clear();  // the test's own log would grow, not the game
        }
        g.engine->runFrame(1.0 / perSecond);
        if (f % perSecond == 1)
            for (auto& c : user->getSceneCharacters())
                if (c) {
                    slept |= c->dormindo;
                    bathed |= c->tomandoBanho;
                    played |= c->brincando;
                    watched |= c->assistindo;
                }
        if (f == warmUp) {
            nodesAfterWarmUp = g.engine->nodeCount();
            memoryAfterWarmUp = residentKiB();
        }
        if (f > warmUp) maxNodes = std::max(maxNodes, g.engine->nodeCount());
    }

    EXPECT_EQ(moneyFaults, 0) << "lowest balance " << lowestMoney;
    EXPECT_EQ(errors, 0) << "first error: " << firstError;
    // Bought items come and go, pop-ups show and hide: a few nodes either way, no growth.
    EXPECT_LE(maxNodes, nodesAfterWarmUp + 200) << "the scene grew from " << nodesAfterWarmUp;
    EXPECT_LE(g.engine->nodeCount(), nodesAfterWarmUp + 200);
    const long grown = residentKiB() - memoryAfterWarmUp;
    if (!kAddressSanitizer) {
        EXPECT_LT(grown, 16 * 1024) << "resident memory grew by " << grown << " KiB over " << hours << " h";
    }
    // The cycle really ran: purchases, sales, food and the jobs' pay all happened.
    EXPECT_GT(bought, 0);
    EXPECT_GT(sold, 0);
    EXPECT_GT(fed, 0);
    EXPECT_GT(worked, 0);
    EXPECT_TRUE(slept && bathed && played && watched)
        << "slept " << slept << ", bathed " << bathed << ", played " << played << ", watched " << watched;
    std::cout << hours << " h of game time: " << bought << " bought, " << sold << " sold, " << fed
              << " meals, nodes " << nodesAfterWarmUp << " -> " << g.engine->nodeCount() << ", memory "
              << memoryAfterWarmUp << " -> " << residentKiB() << " KiB, money " << user->money << "\n";
}
