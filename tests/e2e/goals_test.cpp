// The household goals, played through the game's binary: each goal met by playing, said
// once, its reward collected with a tap; the goals' record kept with the save, read back,
// refused whole when damaged, and made up from an older save that has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "platform/PreferenceStore.h"
#include "support/Game.h"

namespace {

using e2e::component;
using e2e::Json;
using e2e::nodeAt;
using e2e::textOf;

using e2e::action;
using e2e::buy;
using e2e::counterAction;
using e2e::kLeft;
using e2e::kRight;
using e2e::tap;
// Looks at the pop-ups once a second for a while, so that every message shown is seen.
std::string watch(const std::string& label, int seconds) {
    std::string s;
    for (int i = 0; i < seconds; ++i)
        s += "wait 1\necho =" + label + std::to_string(i) + "\ndump Game/MessagePop\necho =" + label +
             "Sound" + std::to_string(i) + "\ndump SoundEffects/goal\n";
    return s;
}

Json member(const std::string& kind, const std::string& name, int energy, int hunger, int happiness,
            int room = 0) {
    return {{"prefabName", kind + "(Clone)"},
            {"dormindo", false},
            {"tomandoBanho", false},
            {"brincando", false},
            {"energiaAtual", energy},
            {"fomeAtual", hunger},
            {"felicidadeAtual", happiness},
            {"nome", name},
            {"comodoAtual", room},
            {"genero", kind == "ana" || kind == "bia" ? 1 : 0}};
}

Json item(const std::string& name, const std::string& room, int id) {
    return {{"posX", 0.0},        {"posY", -60.0},
            {"comodoName", room}, {"prefabName", name + " Variant(Clone)"},
            {"siblingIndex", id}, {"id", id}};
}

struct Save {
    Json members = Json::array();
    Json items = Json::array();
    std::string house = "house1";
    int houseLvl = 1;
    int level = 1;
    int exp = 0;
    double money = 0;
    // The goals' record as stored; none for a save from before the goals.
    std::optional<std::string> goals;
    void write(const std::filesystem::path& dir) const {
        Json record = {{"characters", members},
                       {"houseItems", items},
                       {"housePrefabName", house},
                       {"money", money},
                       {"expAtual", exp},
                       {"houseLvl", houseLvl},
                       {"level", level},
                       {"itemControlId", items.size()},
                       {"houseName", "Casa da Ana"}};
        luma::PreferenceStore store((dir / "lumavila.db").string());
        store.setString("user", record.dump());
        store.setInt("guiaFeito", 1);  // a player who has played before: no first-run guide
        if (goals) store.setString("goals", *goals);
    }
};

// The goals' state as the game holds it: id -> {met, collected}.
std::map<std::string, std::pair<bool, bool>> goalsOf(const Json& dump) {
    std::map<std::string, std::pair<bool, bool>> out;
    const Json* c = component(&dump, "Objetivos");
    if (!c) {
        ADD_FAILURE() << "no goals in the dump";
        return out;
    }
    for (const Json& g : (*c)["estado"]) out[g["id"]] = {g["feita"].get<bool>(), g["recebida"].get<bool>()};
    return out;
}

const Json& userOf(const Json& dump) {
    static const Json none = Json::object();
    const Json* u = component(&dump, "User");
    return u ? *u : none;
}

// The success messages among the samples of watch(label, n) for each (label, n) in turn,
// each once however long it stayed up.
std::vector<std::string> messagesSeen(const e2e::GameRun& run,
                                      const std::vector<std::pair<std::string, int>>& watches) {
    std::vector<std::string> seen;
    std::string last;
    for (const auto& [label, n] : watches)
        for (int i = 0; i < n; ++i) {
            const Json pop = run.at(label + std::to_string(i));
            const Json* success = nodeAt(pop, "Success");
            std::string text =
                success && (*success)["active"].get<bool>() ? textOf(nodeAt(pop, "Success/Label")) : "";
            if (!text.empty() && text != last) seen.push_back(text);
            last = text;
        }
    return seen;
}

std::string metText(const std::string& key, const std::string& lang = "en") {
    return e2e::wording("META_CUMPRIDA", lang) + ": " + e2e::wording(key, lang);
}

void expectCleanRun(const e2e::GameRun& run) {
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;
}

const std::string kBed = "Cama Variant(Clone)", kCupboard = "Armario Variant(Clone)",
                  kShower = "Chuveiro Variant(Clone)", kVase = "Vaso Variant(Clone)";

TEST(Goals, TheFirstStepsAreMetByPlayingEachSaidOnceAndPaidWithATap) {
    auto dir = support::freshDir("goals-first");
    Save save;
    save.members.push_back(member("ana", "Ana", 70, 70, 90));
    save.money = 2'000'000;
    save.level = 2;
    save.exp = 80;
    save.goals = R"({"versao":1,"metas":[],"cuidados":0})";  // nothing met yet
    save.write(dir);

    // Rooms from the left: living room, bedroom, kitchen, bathroom. Ana, selected, follows
    // the view.
    std::string script =
        "frames 5\necho =start\ndump Game/Objetivos\nclick ana(Clone)(Clone)\nframes 1\n" +
        buy("Sala", "Vaso") + "echo =bought\ndump Game/MessagePop\necho =boughtSound\n" +
        "dump SoundEffects/goal\n" + tap(kVase) + "click UserInterface/ItemMenu/NextRoomButton\nframes 1\n" +
        kRight + buy("Quarto", "Cama") + action(kBed) + watch("sleep", 4) + counterAction(kBed) + kRight +
        buy("Cozinha", "Armario") + action(kCupboard) +
        "click ArmarioMenu/Salada\nframes 1\nclick ArmarioMenu/CloseButton\nframes 1\n" + kRight +
        buy("Banheiro", "Chuveiro") + action(kShower) + watch("bath", 4) + counterAction(kShower) +
        "click \"Banheiro-1/Fundo/Paredes/Parede1\"\nframes 1\nclick ColorPicker/Cores/Cor-Azul\n"
        "frames 1\n" +
        kLeft + kLeft + kLeft + buy("Sala", "Sofa") + "click JobsOpen\nframes 1\n" + watch("job", 181) +
        "click JobsWindow/Musico\nframes 1\n"
        "click JobsWindow/Fechar\nframes 1\nclick RewardVideo\nframes 2\n" +
        watch("pop", 30) +
        "echo =met\ndump Game/Objetivos\necho =badge\ndump \"HouseMenu(Clone)/BotaoMetas\"\n"
        "echo =before\ndump Game/User\nclick BotaoMetas\nframes 1\necho =window\n"
        "dump Game/Objetivos\n";
    // Every reward waiting is in the first row, and collected with a tap on it.
    const int kCollect = 10;
    for (int i = 0; i < kCollect; ++i)
        script += "click MetasJanela/Painel/Linhas/Linha0/Coletar\nframes 1\necho =paid" + std::to_string(i) +
                  "\ndump Game/User\n";
    script +=
        "echo =windowAfter\ndump Game/Objetivos\necho =collected\ndump Game/Objetivos\necho "
        "=badgeAfter\ndump \"HouseMenu(Clone)/BotaoMetas\"\n"
        "echo =store\nstore\n";
    auto run = e2e::runGame(dir, script);
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));

    for (const auto& [id, state] : goalsOf(run.at("start"))) EXPECT_FALSE(state.first) << id;
    // The first purchase: its message and its sound at once.
    const Json bought = run.at("bought"), boughtSound = run.at("boughtSound");
    EXPECT_EQ(textOf(nodeAt(bought, "Success/Label")), metText("META_COMPRAR"));
    EXPECT_TRUE(component(&boughtSound, "SoundSource")->value("playing", false));

    const std::vector<std::string> firstSteps = {"comprar", "mover",  "nivel3",   "dormir",    "comer",
                                                 "banho",   "pintar", "mobiliar", "trabalhar", "video"};
    auto met = goalsOf(run.at("met"));
    for (const std::string& id : firstSteps) {
        EXPECT_TRUE(met[id].first) << id;
        EXPECT_FALSE(met[id].second) << id << " is collected only by a tap";
    }
    for (const char* id : {"membro2", "membro6", "nivel5", "nivel10", "melhorar", "cuidar"})
        EXPECT_FALSE(met[id].first) << id;
    // Each goal's message once, in the order met, however many frames it stays met.
    std::vector<std::string> expected;
    for (const char* key : {"META_COMPRAR", "META_MOVER", "META_NIVEL3", "META_DORMIR", "META_COMER",
                            "META_BANHO", "META_PINTAR", "META_MOBILIAR", "META_TRABALHAR", "META_VIDEO"})
        expected.push_back(metText(key));
    std::vector<std::string> seen = {metText("META_COMPRAR")};
    for (const std::string& m : messagesSeen(run, {{"sleep", 4}, {"bath", 4}, {"job", 181}, {"pop", 30}}))
        if (m != seen.back()) seen.push_back(m);
    EXPECT_EQ(seen, expected);

    // The badge counts the rewards waiting.
    const Json badge = run.at("badge");
    EXPECT_TRUE((*nodeAt(badge, "Aviso"))["active"].get<bool>());
    EXPECT_EQ(textOf(nodeAt(badge, "Aviso/Numero")), std::to_string(firstSteps.size()));

    // The window lists the waiting rewards first, with their text and reward.
    const Json window = run.at("window");
    const Json* row = nodeAt(window, "MetasJanela/Painel/Linhas/Linha0");
    ASSERT_TRUE(row);
    EXPECT_TRUE((*nodeAt(*row, "Coletar"))["active"].get<bool>());
    EXPECT_EQ(textOf(nodeAt(*row, "Texto")), e2e::wording("META_COMPRAR", "en"));
    EXPECT_EQ(textOf(nodeAt(*row, "Recompensa")), "+ $ 100,00");

    // Each tap pays one reward, through the balance or the experience; a tap with none
    // waiting pays nothing.
    const Json* objetivos = component(&window, "Objetivos");
    std::map<std::string, Json> defs;
    for (const Json& m : (*objetivos)["metas"]) defs[m["id"]] = m;
    double money = userOf(run.at("before"))["money"].get<double>(), expected_money = money;
    for (const std::string& id : firstSteps) expected_money += defs[id].value("dinheiro", 0.0);
    const Json last = run.at("paid" + std::to_string(kCollect - 1)), ten = last;
    // The salary goes on while the rewards are collected: at most a tick of it.
    EXPECT_GE(userOf(ten)["money"].get<double>(), expected_money);
    EXPECT_LE(userOf(ten)["money"].get<double>(), expected_money + 3000);
    const Json windowAfter = run.at("windowAfter");
    EXPECT_FALSE((*nodeAt(windowAfter, "MetasJanela/Painel/Linhas/Linha0/Coletar"))["active"].get<bool>())
        << "nothing more to collect";
    auto collected = goalsOf(run.at("collected"));
    for (const std::string& id : firstSteps) EXPECT_TRUE(collected[id].second) << id;
    const Json badgeAfter = run.at("badgeAfter");
    EXPECT_FALSE((*nodeAt(badgeAfter, "Aviso"))["active"].get<bool>());

    // The record in the store holds the same, written with the save the payment asked for.
    const Json store = run.at("store");
    Json record = Json::parse(store.value("goals", "{}"));
    std::map<std::string, bool> stored;
    for (const Json& g : record["metas"]) stored[g["id"]] = g["recebida"].get<bool>();
    for (const std::string& id : firstSteps) EXPECT_TRUE(stored[id]) << id;
    EXPECT_EQ(Json::parse(store.value("user", "{}"))["money"], userOf(last)["money"])
        << "the goals and the player are saved together";

    // Played again: the record comes back as it was, and says nothing again.
    auto again = e2e::runGame(dir, "frames 5\necho =goals\ndump Game/Objetivos\n" + watch("pop", 3));
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(again));
    EXPECT_EQ(goalsOf(again.at("goals")), goalsOf(run.at("collected")));
    EXPECT_TRUE(messagesSeen(again, {{"pop", 3}}).empty());
}

TEST(Goals, TheLateGoalsAreMetByPlayingAGrowingHousehold) {
    auto dir = support::freshDir("goals-late");
    Save save;  // money enough for five newcomers, a bigger house and a room of sofas
    save.members.push_back(member("ana", "Ana", 90, 90, 90));
    save.money = 1e9;
    save.level = 4;
    save.exp = 90;
    save.goals = R"({"versao":1,"metas":[],"cuidados":0})";
    save.write(dir);
    auto welcome = [](const char* kind, int k) {
        return std::string("click \"HouseMenu(Clone)/NovoMembro\"\nframes 1\nclick Slot-") + kind +
               "\nframes 1\ntype CharacterWindow/NameChoice/Input Member " + std::to_string(k) +
               "\nclick Confirm\nframes 2\necho =members" + std::to_string(k + 2) + "\ndump Game/Objetivos\n";
    };
    std::string script =
        "frames 5\necho =start\ndump Game/Objetivos\n"
        "click \"HouseMenu(Clone)/HouseUpgrade\"\nframes 1\nclick HouseUpgrade/Confirmar/Sim\n"
        "frames 2\necho =upgraded\ndump Game/Objetivos\n";
    const char* kinds[] = {"bia", "caio", "davi", "ana", "bia"};
    for (int k = 0; k < 5; ++k) script += welcome(kinds[k], k);
    script += buy("Sala", "Sofa") + "echo =five\ndump Game/Objetivos\n";
    for (int i = 0; i < 10; ++i) script += buy("Sala", "Sofa");
    script += "echo =ten\ndump Game/Objetivos\necho =user\ndump Game/User\n";
    auto run = e2e::runGame(dir, script);
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));

    // Level 4 shows level 3 met as the game starts, with its reward to collect.
    auto start = goalsOf(run.at("start"));
    EXPECT_EQ(start["nivel3"], std::make_pair(true, false));
    EXPECT_FALSE(start["melhorar"].first);
    EXPECT_FALSE(start["membro2"].first);
    EXPECT_TRUE(goalsOf(run.at("upgraded"))["melhorar"].first);
    EXPECT_TRUE(goalsOf(run.at("members2"))["membro2"].first);
    for (int n = 2; n < 6; ++n)
        EXPECT_FALSE(goalsOf(run.at("members" + std::to_string(n)))["membro6"].first) << n;
    EXPECT_TRUE(goalsOf(run.at("members6"))["membro6"].first);
    EXPECT_FALSE(goalsOf(run.at("members6"))["nivel5"].first);
    EXPECT_TRUE(goalsOf(run.at("five"))["nivel5"].first);
    EXPECT_FALSE(goalsOf(run.at("five"))["nivel10"].first);
    EXPECT_GE(userOf(run.at("user"))["level"].get<int>(), 10);
    EXPECT_EQ(userOf(run.at("user"))["sceneCharacters"].size(), 6u);
    EXPECT_TRUE(goalsOf(run.at("ten"))["nivel10"].first);
}

TEST(Goals, TheWindowOpensFromTheGameMenuKeepsTheBackKeyAndPagesThroughTheGoals) {
    auto dir = support::freshDir("goals-window");
    auto run = e2e::runGame(
        dir,
        std::string(e2e::kNewGame) +
            "click Pular\nframes 1\nclick MenuButton\nframes 1\nclick Janela/Painel/Metas\n"
            "frames 1\necho =fromMenu\ndump Game\nback\nframes 1\necho =back\ndump Game\n"
            "click MetasJanela/Painel/Fechar\nframes 1\nclick BotaoMetas\nframes 1\nclick "
            "MetasJanela/Painel/Proxima\nframes 1\n"
            "echo =page2\ndump Game/Objetivos\necho =scene\ndump\nclick MetasJanela/Painel/Fechar\nframes 1\n"
            "echo =closed\ndump Game/Objetivos\n",
        "pt-BR");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    auto active = [](const Json& dump, const std::string& path) {
        const Json* n = nodeAt(dump, path);
        return n && (*n)["active"].get<bool>();
    };
    // From the menu: the menu gives way to the goals, and the game goes on.
    const Json fromMenu = run.at("fromMenu");
    EXPECT_TRUE(active(fromMenu, "Objetivos/MetasJanela"));
    EXPECT_FALSE(active(fromMenu, "GameMenu/Janela"));
    EXPECT_EQ(textOf(nodeAt(fromMenu, "Objetivos/MetasJanela/Painel/Titulo")),
              e2e::wording("METAS", "pt-BR"));
    // Back belongs to the open window: the game menu does not open over it, and the
    // window's close button is the one Escape presses.
    const Json back = run.at("back");
    EXPECT_TRUE(active(back, "Objetivos/MetasJanela"));
    EXPECT_FALSE(active(back, "GameMenu/Janela"));
    EXPECT_TRUE(
        component(nodeAt(back, "Objetivos/MetasJanela/Painel/Fechar"), "Button")->value("cancel", false));
    // The second page: the next five goals, in the player's language.
    const Json page2 = run.at("page2");
    EXPECT_EQ(textOf(nodeAt(page2, "MetasJanela/Painel/Pagina")), "2/4");
    EXPECT_TRUE(active(page2, "MetasJanela/Painel/Anterior"));
    EXPECT_EQ(textOf(nodeAt(page2, "MetasJanela/Painel/Linhas/Linha0/Texto")),
              e2e::wording("META_VIDEO", "pt-BR"));
    for (const std::string& t : e2e::untranslatedTexts(run.at("scene"), "pt-BR")) ADD_FAILURE() << t;
    EXPECT_FALSE(active(run.at("closed"), "MetasJanela"));
}

TEST(Goals, TheFirstRunGuideSpeaksFirst) {
    // A new game: the guide's hints are not covered by the goals' messages; what was met
    // meanwhile is told once the guide is skipped.
    auto dir = support::freshDir("goals-guide");
    auto run = e2e::runGame(dir, std::string(e2e::kNewGame) + support::kBuyAVase + watch("guided", 3) +
                                     "click Pular\nframes 1\n" + watch("after", 3) +
                                     "echo =goals\ndump Game/Objetivos\n");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    EXPECT_TRUE(goalsOf(run.at("goals"))["comprar"].first);
    EXPECT_TRUE(messagesSeen(run, {{"guided", 3}}).empty());
    EXPECT_EQ(messagesSeen(run, {{"after", 3}}), std::vector<std::string>{metText("META_COMPRAR")});
}

TEST(Goals, FiveMinutesOfEveryNeedAboveFiftyAreCountedInARow) {
    auto dir = support::freshDir("goals-care");
    Save save;
    save.members.push_back(member("ana", "Ana", 100, 100, 100));
    save.items.push_back(item("Cama", "Quarto-1", 1));
    save.items.push_back(item("Armario", "Cozinha-1", 2));
    save.money = 100000;
    save.goals = R"({"versao":1,"metas":[],"cuidados":0})";
    save.write(dir);
    const std::string bed = kBed + "(Clone)", cupboard = kCupboard + "(Clone)";
    // Energy falls a point a tick: a sleep at two minutes, a salad at three.
    std::string script = std::string(
                             "frames 5\nclick ana(Clone)(Clone)\nframes 1\nwait 120\necho =twoMinutes\n"
                             "dump Game/Objetivos\n") +
                         kRight + action(bed) + "wait 70\n" + kRight + action(cupboard) +
                         "click ArmarioMenu/Salada\nframes 1\nclick ArmarioMenu/CloseButton\nframes 1\n"
                         "wait 120\necho =done\ndump Game/Objetivos\necho =ana\ndump ana(Clone)(Clone)\n";
    auto run = e2e::runGame(dir, script);
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    const Json two = run.at("twoMinutes");
    EXPECT_NEAR(component(&two, "Objetivos")->at("cuidados").get<double>(), 120, 1);
    EXPECT_FALSE(goalsOf(two)["cuidar"].first);
    EXPECT_TRUE(goalsOf(run.at("done"))["cuidar"].first);

    // Left alone she gets tired: the count starts again from nothing.
    auto alone = e2e::runGame(dir,
                              "frames 5\nwait 200\necho =goals\ndump Game/Objetivos\necho =ana\n"
                              "dump ana(Clone)(Clone)\n");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(alone));
    const Json later = alone.at("goals"), ana = alone.at("ana");
    EXPECT_LE(component(&ana, "Character")->at("energiaAtual").get<int>(), 50);
    EXPECT_LT(component(&later, "Objetivos")->at("cuidados").get<double>(), 200);
}

TEST(Goals, ADamagedRecordIsRefusedWholeAndOnlyTheGoalsStartAgain) {
    // Each a record that cannot be the goals' state.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"not JSON", R"({"versao":1,"metas":[{"id":"comprar")"},
        {"a goal the game does not offer",
         R"({"versao":1,"metas":[{"id":"voar","feita":true,"recebida":false}],"cuidados":0})"},
        {"a goal twice",
         R"({"versao":1,"metas":[{"id":"dormir","feita":true,"recebida":true},{"id":"dormir","feita":false,"recebida":false}],"cuidados":0})"},
        {"collected before met",
         R"({"versao":1,"metas":[{"id":"dormir","feita":false,"recebida":true}],"cuidados":0})"},
        {"time below zero", R"({"versao":1,"metas":[],"cuidados":-5})"},
        {"another version", R"({"versao":2,"metas":[],"cuidados":0})"},
        {"a member of the wrong kind",
         R"({"versao":1,"metas":[{"id":"dormir","feita":"yes","recebida":false}],"cuidados":0})"},
    };
    for (const std::string lang : {"en", "pt-BR"})
        for (const auto& [why, text] : damaged) {
            SCOPED_TRACE(std::string(why) + " " + lang);
            auto dir = support::freshDir("goals-damaged");
            Save save;
            save.members.push_back(member("ana", "Ana", 90, 90, 90));
            save.members.push_back(member("davi", "Davi", 90, 90, 90));
            save.level = 3;
            save.money = 123400;
            save.goals = text;
            save.write(dir);
            auto run =
                e2e::runGame(dir,
                             "frames 3\necho =pop\ndump Game/MessagePop\necho =goals\ndump Game/Objetivos\n"
                             "echo =user\ndump Game/User\nclick SaveButton\nframes 1\necho =store\nstore\n",
                             lang);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            const Json pop = run.at("pop");
            EXPECT_EQ(textOf(nodeAt(pop, "Fail/Label")), e2e::wording("METAS_PERDIDAS", lang));
            // The household is the saved one; the goals start again from what it shows.
            const Json user = userOf(run.at("user"));
            EXPECT_GE(user["money"].get<double>(), 123400);
            EXPECT_EQ(user["sceneCharacters"].size(), 2u);
            auto goals = goalsOf(run.at("goals"));
            EXPECT_EQ(goals["nivel3"], std::make_pair(true, true));
            EXPECT_EQ(goals["membro2"], std::make_pair(true, true));
            EXPECT_EQ(goals["dormir"], std::make_pair(false, false));
            // The damaged text is kept aside, and the next save writes a readable record.
            const Json store = run.at("store");
            EXPECT_EQ(store.value("goals.unreadable", ""), text);
            Json record = Json::parse(store.value("goals", "null"));
            EXPECT_EQ(record["metas"].size(), goals.size());
        }
}

TEST(Goals, AnOldSaveStartsWithWhatItShowsMetMarkedDone) {
    auto dir = support::freshDir("goals-old");
    Save save;  // no goals record: saved before there were goals
    save.members.push_back(member("ana", "Ana", 90, 90, 90, 0));
    save.members.push_back(member("caio", "Caio", 90, 90, 90, 1));
    save.house = "house2";
    save.houseLvl = 2;
    save.level = 5;
    save.exp = 10;
    save.money = 50000;
    save.items.push_back(item("Sofa", "Sala de Estar-1", 1));
    save.write(dir);
    auto run = e2e::runGame(dir,
                            "frames 3\necho =goals\ndump Game/Objetivos\necho =badge\n"
                            "dump \"HouseMenu(Clone)/BotaoMetas\"\necho =user\ndump Game/User\n" +
                                watch("pop", 3) + "click SaveButton\nframes 1\necho =store\nstore\n");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    auto goals = goalsOf(run.at("goals"));
    // Met before the goals existed: done, and no reward owed for the past.
    for (const char* id : {"comprar", "nivel3", "nivel5", "melhorar", "membro2"})
        EXPECT_EQ(goals[id], std::make_pair(true, true)) << id;
    for (const char* id : {"nivel10", "membro6", "mobiliar", "dormir", "video", "cuidar"})
        EXPECT_EQ(goals[id], std::make_pair(false, false)) << id;
    const Json badge = run.at("badge");
    EXPECT_FALSE((*nodeAt(badge, "Aviso"))["active"].get<bool>());
    EXPECT_TRUE(messagesSeen(run, {{"pop", 3}}).empty()) << "nothing to announce";
    // Nothing paid but the first tick's salary of two members at level 5.
    EXPECT_LE(userOf(run.at("user"))["money"].get<double>(), 50000 + 2 * 5 * 1000);
    EXPECT_TRUE(run.at("store").contains("goals")) << "the next save keeps them";
}

TEST(Goals, TheRecordTravelsInAnExportedSave) {
    auto dir = support::freshDir("goals-export");
    Save save;
    save.members.push_back(member("ana", "Ana", 90, 90, 90));
    save.level = 3;
    save.goals = R"({"versao":1,"metas":[{"id":"dormir","feita":true,"recebida":false}],"cuidados":42})";
    save.write(dir);
    const std::filesystem::path file = dir.string() + ".export.json";
    auto cli = [](const std::filesystem::path& data, const std::string& option,
                  const std::filesystem::path& f) {
        return support::Process(support::gameWith({"--data-dir", data.string(), option, f.string()}))
            .exitCode();
    };
    ASSERT_EQ(cli(dir, "--export-save", file), 0);
    auto other = support::freshDir("goals-import");
    // The import takes the goals as one of the game's own records.
    ASSERT_EQ(cli(other, "--import-save", file), 0);
    auto run = e2e::runGame(other, "frames 3\necho =goals\ndump Game/Objetivos\n");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    auto goals = goalsOf(run.at("goals"));
    EXPECT_EQ(goals["dormir"], std::make_pair(true, false)) << "its reward still waits";
    const Json g = run.at("goals");
    EXPECT_NEAR(component(&g, "Objetivos")->at("cuidados").get<double>(), 42, 1);
}

}  // namespace
