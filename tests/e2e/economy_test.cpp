// The prices against the clock (docs/economy.md): a new player who looks after one
// character, without videos or jobs, buys a bed within the first minutes and the first
// house upgrade within the hour; the household goals' rewards help without outpaying play.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "platform/PreferenceStore.h"

namespace {

using e2e::component;
using e2e::Json;
using e2e::nodeAt;

using e2e::action;
using e2e::buy;
using e2e::counterAction;
using e2e::kLeft;
using e2e::kRight;
using e2e::tap;

const std::string kBed = "Cama Variant(Clone)", kTv = "TV Variant(Clone)",
                  kCupboard = "Armario Variant(Clone)";

TEST(Economy, ACaringPlayerBuysABedAtOnceAndTheFirstUpgradeWithinTheHour) {
    // Rooms from the left: living room, bedroom, kitchen. Ana, selected, follows the view.
    std::string script = std::string(e2e::kNewGame) +
                         "echo =panel\ndump \"HouseMenu(Clone)/HouseUpgrade\"\n" +
                         "click ana(Clone)\nframes 1\n" + kRight + "wait 87\n" + buy("Quarto", "Cama") +
                         action(kBed) + "echo =bed\ndump User\necho =bedClock\ndump ana(Clone)\n";
    // A cupboard for her meals and a television for her mood, as soon as they are paid.
    script += std::string("wait 45\n") + kRight + buy("Cozinha", "Armario") + "wait 135\n" + kLeft + kLeft +
              buy("Sala", "TV") + "echo =furnished\ndump User\n";
    // Then, over and over: a sleep, some television, two salads.
    const int kCycles = 15;
    for (int k = 0; k < kCycles; ++k) {
        script += kRight + action(kBed) + kLeft + "wait 90\n";
        script += action(kTv) + "wait 120\n" + counterAction(kTv);
        script += std::string(kRight) + kRight + action(kCupboard) +
                  "click ArmarioMenu/Salada\nframes 1\nclick ArmarioMenu/Salada\nframes 1\n"
                  "click ArmarioMenu/CloseButton\nframes 1\n" +
                  kLeft + kLeft;
        script += "echo =user" + std::to_string(k) + "\ndump User\necho =ana" + std::to_string(k) +
                  "\ndump ana(Clone)\n";
    }
    script +=
        "click HouseUpgrade\nframes 1\nclick HouseUpgrade/Confirmar/Sim\nframes 2\necho =upgraded\ndump "
        "User\n"
        "echo =clock\ndump ana(Clone)\necho =house2\ndump casa-a(Clone)\n";

    auto run = e2e::runGame(support::freshDir("economy"), script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;

    // Ana's own clock is the time played since she was made.
    auto played = [&](const std::string& label) {
        Json a = run.at(label);
        const Json* c = component(&a, "Character");
        EXPECT_TRUE(c) << label;
        return c ? (*c)["time"].get<double>() : -1.0;
    };
    auto user = [&](const std::string& label) {
        Json u = run.at(label);
        const Json* c = component(&u, "User");
        EXPECT_TRUE(c) << label;
        return c ? *c : Json::object();
    };
    EXPECT_EQ(user("bed")["houseItems"].size(), 1u);
    EXPECT_LT(played("bedClock"), 180.0) << "the first bed within three minutes";
    EXPECT_EQ(user("furnished")["houseItems"].size(), 3u);

    double affordableAt = -1;
    for (int k = 0; k < kCycles && affordableAt < 0; ++k)
        if (user("user" + std::to_string(k))["money"].get<double>() >= 500000.0)
            affordableAt = played("ana" + std::to_string(k));
    ASSERT_GT(affordableAt, 0) << "the upgrade was never affordable";
    EXPECT_LT(affordableAt, 3600.0);
    std::cout << "first upgrade affordable after " << affordableAt / 60 << " minutes of play\n";

    const Json before = user("user" + std::to_string(kCycles - 1)), after = user("upgraded");
    EXPECT_EQ(after["house"], "@Prefabs/House/house2");
    EXPECT_GE(after["money"].get<double>(), before["money"].get<double>() - 500000.0);
    EXPECT_LT(after["money"].get<double>(), before["money"].get<double>() - 500000.0 + 10000.0);
    EXPECT_LT(played("clock"), 3600.0) << "upgraded within the hour";

    // The upgrade rebuilt the rooms with a second bedroom and carried every item along.
    Json house = run.at("house2");
    const Json* rooms = e2e::nodeAt(house, "HouseController/Comodos");
    ASSERT_TRUE(rooms);
    EXPECT_TRUE(e2e::nodeAt(*rooms, "Quarto-2"));
    const std::pair<const char*, std::string> placed[] = {
        {"Quarto-1", kBed}, {"Cozinha-1", kCupboard}, {"Sala de Estar-1", kTv}};
    for (const auto& [room, item] : placed)
        EXPECT_TRUE(e2e::nodeAt(*rooms, std::string(room) + "/" + item + "(Clone)")) << room << " " << item;
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(house, "HouseMenu(Clone)/HouseUpgrade/Nivel/Valor")), "2");
    // Before the money is there, the panel tells what the next house costs and brings.
    const Json panel = run.at("panel");
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(panel, "Preco")), "") << "offered before it is affordable";
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(panel, "Proxima")),
              e2e::wording("PROXIMA_CASA", "en") + ": $ 5.000,00");
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(panel, "ProximaComodos")), "+ " + e2e::wording("QUARTO", "en"));
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(house, "HouseMenu(Clone)/HouseUpgrade/ProximaComodos")),
              "+ " + e2e::wording("QUINTAL", "en"));
    EXPECT_EQ(after["houseItems"].size(), 3u);
}

// A saved game of Ana alone at `level`, with `money` to spend: the next start opens her
// house view.
void saveAnaAlone(const std::filesystem::path& dir, double money, int level) {
    Json ana = {
        {"prefabName", "ana(Clone)"}, {"dormindo", false}, {"tomandoBanho", false},  {"brincando", false},
        {"energiaAtual", 100},        {"fomeAtual", 100},  {"felicidadeAtual", 100}, {"nome", "Ana"},
        {"comodoAtual", 0},           {"genero", 1}};
    Json record = {{"characters", Json::array({ana})},
                   {"houseItems", Json::array()},
                   {"housePrefabName", "house1"},
                   {"money", money},
                   {"expAtual", 0},
                   {"houseLvl", 1},
                   {"level", level},
                   {"itemControlId", 0},
                   {"houseName", "Casa da Ana"}};
    luma::PreferenceStore store((dir / "lumavila.db").string());
    store.setString("user", record.dump());
}

// The kinds in turn, a name each: a second Ana too (a kind may be chosen again).
const char* const kKinds[] = {"bia", "caio", "davi", "ana", "bia", "caio"};

std::string addMember(int k) {
    return std::string("click \"HouseMenu(Clone)/NovoMembro\"\nframes 1\nclick Slot-") + kKinds[k] +
           "\nframes 1\ntype CharacterWindow/NameChoice/Input Member " + std::to_string(k) + "\n";
}

double moneyOf(const Json& userDump) {
    const Json* u = component(&userDump, "User");
    EXPECT_TRUE(u);
    return u ? (*u)["money"].get<double>() : 0;
}

TEST(Economy, EachNewMemberCostsTheWholeHouseholdsSalariesOf400Ticks) {
    // The reasoning of docs/economy.md: with n contented members the household earns
    // n x level x 1000 a tick, and the next member costs 400 x n x level x 1000, so no
    // household, however large, pays for its next member in fewer than 400 ticks (20
    // minutes), and the sixth is the last.
    const int kLevel = 3;
    for (const std::string lang : {"en", "pt-BR"}) {
        auto dir = support::freshDir("household-" + lang);
        saveAnaAlone(dir, 1e9, kLevel);
        std::string script = "frames 5\n";
        for (int k = 0; k < 5; ++k) {
            const std::string n = std::to_string(k);
            // Ten ticks of salary, then the price shown and the money a confirmation takes.
            script += "echo =before" + n + "\ndump User\nwait 30\necho =after" + n + "\ndump User\n" +
                      addMember(k) + "echo =price" + n +
                      "\ndump CharacterWindow/NovoMembro/Preco\necho =paying" + n +
                      "\ndump User\nclick Confirm\necho =paid" + n + "\ndump User\nframes 2\n";
        }
        // The seventh: refused at the door, in the player's language.
        script +=
            "click \"HouseMenu(Clone)/NovoMembro\"\necho =full\ndump Game/MessagePop\necho =window\n"
            "dump Characters\necho =household\ndump User\necho =room\ndump HouseController/Personagens\n";
        auto run = e2e::runGame(dir, script, lang);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;

        for (int k = 0; k < 5; ++k) {
            const std::string n = std::to_string(k);
            const int members = k + 1;
            const double perTick = (moneyOf(run.at("after" + n)) - moneyOf(run.at("before" + n))) / 10;
            const double price = moneyOf(run.at("paying" + n)) - moneyOf(run.at("paid" + n));
            EXPECT_EQ(perTick, members * kLevel * 1000.0) << lang << " with " << members << " members";
            EXPECT_EQ(price, 400.0 * members * kLevel * 1000.0) << lang << " member " << members + 1;
            EXPECT_GE(price / perTick, 400.0) << lang << " member " << members + 1;
            // The price is shown before it is paid.
            Json label = run.at("price" + n);
            EXPECT_NE(e2e::textOf(&label).find(e2e::wording("PRECO_NOVO_MEMBRO", lang)), std::string::npos)
                << e2e::textOf(&label);
        }
        const Json household = run.at("household");
        const Json* u = component(&household, "User");
        ASSERT_TRUE(u);
        EXPECT_EQ((*u)["characters"].size(), 6u) << lang;
        EXPECT_EQ((*u)["sceneCharacters"].size(), 6u) << lang;
        // They stand side by side in the room, the first where she always stood, the sixth
        // on the left, clear of the house card.
        const Json room = run.at("room");
        std::vector<double> xs;
        for (const Json& c : room["children"]) {
            EXPECT_EQ(c["pos"][1].get<double>(), -180.0) << c["name"];
            xs.push_back(c["pos"][0].get<double>());
        }
        EXPECT_EQ(xs, (std::vector<double>{0, -150, 150, -300, 300, -450})) << lang;
        const Json pop = run.at("full");
        EXPECT_EQ(e2e::textOf(e2e::nodeAt(pop, "Fail/Label")), e2e::wording("FAMILIA_CHEIA", lang)) << lang;
        const Json window = run.at("window");
        const Json* w = e2e::nodeAt(window, "CharacterWindow");
        ASSERT_TRUE(w);
        EXPECT_FALSE((*w)["active"].get<bool>()) << "the window stays closed for a seventh";
    }
}

TEST(Economy, ANewMemberIsNotGivenAwayWithoutTheMoney) {
    auto dir = support::freshDir("household-poor");
    auto run = e2e::runGame(dir, std::string(e2e::kNewGame) + addMember(0) +
                                     "echo =before\ndump User\nclick Confirm\necho =after\ndump User\n"
                                     "echo =pop\ndump Game/MessagePop\necho =window\ndump Characters\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Json before = run.at("before"), after = run.at("after");
    EXPECT_EQ(moneyOf(after), moneyOf(before));
    const Json* u = component(&after, "User");
    ASSERT_TRUE(u);
    EXPECT_EQ((*u)["characters"].size(), 1u);
    const Json pop = run.at("pop");
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(pop, "Fail/Label")), e2e::wording("_SALDO_INSUFICIENTE", "en"));
    // The window stays open with the choice made, so the player may go back.
    const Json window = run.at("window");
    EXPECT_TRUE((*e2e::nodeAt(window, "CharacterWindow"))["active"].get<bool>());
}

TEST(Economy, GoalsHelpTheEarlyGameAndNeverPayMoreThanPlaying) {
    // The reasoning of docs/economy.md, on the game's own data: the goals, the bed, the
    // video, the next members' price and the upgrade, as the scene holds them.
    auto run = e2e::runGame(support::freshDir("goals-economy"),
                            std::string(e2e::kNewGame) +
                                "echo =goals\ndump Game/Objetivos\necho =bed\ndump UserInterface\n"
                                "echo =creation\ndump Characters\necho =upgrade\n"
                                "dump \"HouseMenu(Clone)/HouseUpgrade\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Json goalsDump = run.at("goals"), bedDump = run.at("bed"), creationDump = run.at("creation"),
               upgradeDump = run.at("upgrade");
    const Json& goals = (*component(&goalsDump, "Objetivos"))["metas"];
    const double bed =
        (*component(nodeAt(bedDump, "HouseSHOP/Paginas/Quarto/Cama"), "Item"))["buyPrice"].get<double>();
    const int ticksPerMember =
        (*component(nodeAt(creationDump, "CharacterWindow"), "CharacterSelectController"))["ticksPorMembro"]
            .get<int>();
    const int most =
        (*component(nodeAt(creationDump, "CharacterWindow"), "CharacterSelectController"))["membrosMax"]
            .get<int>();
    const double upgrade = (*component(&upgradeDump, "HouseUpgradeController"))["upgradePrice"].get<double>();
    const double salaryPerMinute = 20 * 1000.0;  // one contented member at level 1, a tick every 3 s

    ASSERT_GE(goals.size(), 12u);
    double money = 0, firstSteps = 0;
    int exp = 0;
    const std::set<std::string> early = {"comprar",   "dormir", "comer",  "banho",
                                         "trabalhar", "video",  "pintar", "mover"};
    for (const Json& g : goals) {
        const double m = g.value("dinheiro", 0.0);
        // Never more than the first bed, a minute and a half of the first salary.
        EXPECT_LE(m, bed) << g["id"];
        EXPECT_GT(m + g.value("exp", 0), 0) << g["id"] << " rewards nothing";
        money += m;
        exp += g.value("exp", 0);
        if (early.count(g["id"])) firstSteps += m;
    }
    // The first steps all fit in the three minutes the first job takes to come ready: their
    // rewards together are at most those three minutes of salary, so the early game goes
    // faster without being paid for twice over.
    EXPECT_LE(firstSteps, 3 * salaryPerMinute);
    // Meeting every goal takes the household to six members and a bigger house: at level
    // 1 the members alone cost 400 ticks of salary for each member there already is. All
    // the goals' money together is less than a twentieth of what that play earns and spends.
    double played = upgrade;
    for (int n = 1; n < most; ++n) played += ticksPerMember * n * 1000.0;
    EXPECT_LT(money * 20, played);
    // And all their experience together is less than one level: no level goal is met by
    // the goals' own rewards.
    EXPECT_LT(exp, 100);
}

}  // namespace
