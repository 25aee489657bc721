// The real game, played from its binary through the headless runner: a new game, the
// shop, sleeping, a job, painting, a save and its restore, and the same in Portuguese.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "ui/Tradutor.h"

namespace {

using e2e::component;
using e2e::findNode;
using e2e::Json;
using e2e::nodeAt;
using e2e::textOf;
using e2e::untranslatedTexts;
using e2e::wording;

// The node name of a bed bought in the running game. A bed restored from a save carries a second
// "(Clone)", which the save test appends itself.
constexpr const char* kBed = "Cama Variant(Clone)";

// The house view below its clone, as the house template builds it.
const Json* room(const Json& house, const std::string& name) {
    // The name includes the room's number: "Quarto-1" is looked up as
    // HouseController/Comodos/Quarto-1, counted from the root of a casa-a(Clone) dump.
    return nodeAt(house, "HouseController/Comodos/" + name);
}

// Returns a reference into the dump, so the dump must outlive the result: callers keep it in a
// named variable, copy the result, or use it within one expression. Without a User component the
// shared empty object comes back, and value() then yields the caller's fallback.
const Json& userOf(const Json& dump) {
    static const Json none = Json::object();
    const Json* u = component(&dump, "User");
    return u ? *u : none;
}

// Takes a pointer, so that the result of nodeAt can be passed straight in. As with userOf, the
// reference points into the dump, or to the shared empty object when the node has no Character.
const Json& characterOf(const Json* node) {
    static const Json none = Json::object();
    const Json* c = component(node, "Character");
    return c ? *c : none;
}

// Amounts are in hundredths: 7500.0 here is what the screen shows as $ 75,00. The fallback of -1
// keeps a missing field from passing for an empty purse.
double money(const Json& userDump) {
    return userOf(userDump).value("money", -1.0);
}

// The floating text of the pop-ups, or "" while it is hidden.
std::string floatingText(const Json& popups) {
    // The flag of the background decides, not the label: a text left in a hidden box must not
    // count as shown to the player.
    const Json* bg = nodeAt(popups, "TextBG");
    if (!bg || !(*bg)["active"].get<bool>()) return {};
    return textOf(nodeAt(popups, "TextBG/Text"));
}

// ASSERT_EQ leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
// as well. Error lines are non-fatal failures: they are all reported, and the test still goes on
// to its own checks.
void expectCleanRun(const e2e::GameRun& run) {
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;
}

// Saves up for a bed in the bedroom and buys it from the shop's bedroom page: the
// salary of one character pays for it within a minute and a half.
const char* const kBuyBed = R"S(click Right
frames 1
wait 87
click Loja
frames 1
click AbaQuarto
frames 1
echo =entry
dump Paginas/Quarto/Cama
echo =beforeBed
dump User
click Paginas/Quarto/Cama
echo =afterBed
dump User
echo =bedText
dump Game/MessagePop
frames 1
)S";

// The whole script runs first and the checks read its output afterwards. An "echo =label" line
// names the dump that follows it, and run.at(label) fetches that dump, so a label must match in
// both places and be used once per script.
TEST(NewGame, GoesFromTheTitleThroughTheHouseAndTheCharacterToTheHouseView) {
    auto dir = support::freshDir("new-game");
    auto run = e2e::runGame(dir, R"S(frames 2
echo =title
dump Title
click Jogar
frames 2
echo =choice
dump HouseChoice
click casa-a
frames 1
type HouseChoice/NameChoice/Input Casa da Ana
click Comprar
frames 2
echo =paid
dump User
echo =creation
dump CharacterWindow
click Slot-ana
frames 1
type CharacterWindow/NameChoice/Input Ana
click Confirm
frames 5
echo =house
dump casa-a(Clone)
echo =user
dump User
echo =scene
dump
)S");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));

    Json title = run.at("title");
    EXPECT_EQ(textOf(nodeAt(title, "Jogar/Label")), wording("JOGAR", "en"));
    Json choice = run.at("choice");
    EXPECT_EQ(textOf(nodeAt(choice, "Saldo")), wording("_SEU_SALDO", "en") + ": $ 75,00");

    // The house is paid from the starting $ 75,00 and carries the typed name.
    const Json paidDump = run.at("paid");
    // A reference into paidDump, which is why the dump has its own variable instead of being a
    // temporary.
    const Json& paid = userOf(paidDump);
    // The fallback differs from the expected value, so a missing field fails here instead of
    // passing as 0.
    EXPECT_EQ(paid.value("money", -1.0), 0.0);
    EXPECT_EQ(paid.value("house", ""), "@Prefabs/House/casa-a");
    EXPECT_EQ(paid.value("houseName", ""), "Casa da Ana");
    EXPECT_TRUE(run.at("creation").value("active", false)) << "the character window follows the house";

    Json house = run.at("house");
    EXPECT_EQ(textOf(nodeAt(house, "HouseController/NomeCasa")), "Casa da Ana");
    EXPECT_EQ(textOf(nodeAt(house, "HouseController/NomeComodo")), wording("SALA DE ESTAR", "en"));
    EXPECT_TRUE(room(house, "Sala de Estar-1")->value("active", false));
    const Json* ana = nodeAt(house, "HouseController/Personagens/ana(Clone)");
    ASSERT_TRUE(ana);
    EXPECT_EQ(characterOf(ana).value("nome", ""), "Ana");
    EXPECT_EQ(characterOf(ana).value("genero", -1), 1);
    EXPECT_EQ(textOf(nodeAt(*ana, "Name")), "Ana");
    EXPECT_EQ(userOf(run.at("user"))["sceneCharacters"].size(), 1u);

    // Only the house view and its bars are left on the screen.
    Json scene = run.at("scene");
    // The windows must still exist and merely be inactive. A node without the flag falls back to
    // true and so fails as if it were still open.
    for (const char* window : {"Title", "HouseChoice", "CharacterWindow"}) {
        ASSERT_TRUE(findNode(scene, window)) << window;
        EXPECT_FALSE(findNode(scene, window)->value("active", true)) << window;
    }
    // The opposite fallback to the loop above: here a node without the flag counts as hidden,
    // which is the failing answer for a bar.
    for (const char* bar : {"PlayerBar", "JobsOpen", "RewardVideo", "HouseMenu(Clone)"}) {
        ASSERT_TRUE(findNode(scene, bar)) << bar;
        EXPECT_TRUE(findNode(scene, bar)->value("active", false)) << bar;
    }
}

// Both refusals happen in one run. After the first one the script types the name into the same
// window and pays, so reaching the character window also shows that a refused house leaves the
// choice usable.
TEST(NewGame, RefusesAHouseOrACharacterWithoutAName) {
    auto dir = support::freshDir("no-name");
    auto run = e2e::runGame(dir, R"S(frames 2
click Jogar
frames 2
click casa-a
frames 1
click Comprar
frames 1
echo =house
dump Game/MessagePop
echo =unpaid
dump User
echo =choice
dump HouseChoice
type HouseChoice/NameChoice/Input Casa da Ana
click Comprar
frames 2
click Slot-ana
frames 1
click Confirm
frames 1
echo =character
dump Game/MessagePop
echo =window
dump CharacterWindow
echo =user
dump User
)S");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    // Refusals of a name are read from the Fail box of the pop-ups, not from the floating text
    // that floatingText reads.
    EXPECT_EQ(textOf(nodeAt(run.at("house"), "Fail/Label")), wording("_NOME_INVALIDO", "en"));
    // Still the full starting $ 75,00, in hundredths: the refused click has charged nothing.
    EXPECT_EQ(money(run.at("unpaid")), 7500.0);
    EXPECT_TRUE(run.at("choice").value("active", false));
    EXPECT_EQ(textOf(nodeAt(run.at("character"), "Fail/Label")), wording("NOME_VAZIO", "en"));
    EXPECT_TRUE(run.at("window").value("active", false));
    EXPECT_TRUE(userOf(run.at("user"))["sceneCharacters"].empty());
}

// The script asks for no frame between the two dumps of the user, so a salary cannot be mistaken
// for an effect of the click, and before and after can be compared for equality.
TEST(Shop, APurchaseRefusedForMoneyChangesNothing) {
    auto dir = support::freshDir("refused");
    auto run = e2e::runGame(dir, std::string(e2e::kNewGame) + R"S(click Right
frames 1
click Loja
frames 1
click AbaQuarto
frames 1
echo =before
dump User
click Paginas/Quarto/Cama
echo =after
dump User
echo =popups
dump Game/MessagePop
echo =ui
dump UserInterface
)S");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    Json before = run.at("before"), after = run.at("after"), ui = run.at("ui");
    // 30000 is $ 300,00. With more money than the price the purchase would go through, and the
    // comparisons below would test something else.
    ASSERT_LT(money(before), 30000.0) << "the test needs a player who cannot pay a bed";
    EXPECT_EQ(money(after), money(before));
    EXPECT_EQ(userOf(after)["houseItems"], userOf(before)["houseItems"]);
    EXPECT_EQ(userOf(after)["expAtual"], userOf(before)["expAtual"]);
    EXPECT_EQ(floatingText(run.at("popups")), wording("_SALDO_INSUFICIENTE", "en"));
    // No bed anywhere, and the shop stays open on its page.
    EXPECT_FALSE(findNode(ui, kBed));
    EXPECT_TRUE(nodeAt(ui, "HouseSHOP")->value("active", false));
    EXPECT_TRUE(nodeAt(ui, "HouseSHOP/Paginas/Quarto")->value("active", false));
}

// Runs in one script: save up, buy, open the bed's menu with a tap, send Ana to sleep, then sample
// her once a second. Since the script cannot branch on the moment she wakes, it records a fixed
// number of samples and the checks look for that moment afterwards.
TEST(Bed, IsBoughtInTheBedroomAndPutsTheCharacterToSleepUntilItsEnergyIsFull) {
    auto dir = support::freshDir("bed");
    // Ana is selected first, so that she follows into the bedroom.
    std::string script =
        std::string(e2e::kNewGame) + "click ana(Clone)\nframes 1\n" + kBuyBed + R"S(echo =bedroom
dump casa-a(Clone)
echo =ui
dump UserInterface
press "Cama Variant(Clone)"
frames 1
release "Cama Variant(Clone)"
frames 1
echo =menu
dump UserInterface/ItemMenu
click UserInterface/ItemMenu/ActionButton
echo =asleep
dump ana(Clone)
)S";
    // One look a second, so that the wake-up message (shown for 2 s) is seen.
    const int kSamples = 90;
    // Adds two labelled dumps for each second: i = 0 gives ana0 and pop0, and the last round gives
    // ana89 and pop89. The same number ties her state to the message shown at that time.
    for (int i = 0; i < kSamples; ++i)
        script += "wait 1\necho =ana" + std::to_string(i) + "\ndump ana(Clone)\necho =pop" +
                  std::to_string(i) + "\ndump Game/MessagePop\n";
    auto run = e2e::runGame(dir, script);
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));

    // The purchase: the price leaves the money, the experience text floats up.
    const Json entryDump = run.at("entry");
    // Price and experience are read from the shop's own entry, so the test holds when the bed's
    // price changes. The pointer goes into entryDump, which has to stay alive.
    const Json* entry = component(&entryDump, "Item");
    ASSERT_TRUE(entry);
    const double price = (*entry)["buyPrice"].get<double>();
    const int exp = (*entry)["exp"].get<int>();
    // The dumps stand directly around the click, with no frame asked for between them, so the
    // price is the whole difference.
    EXPECT_EQ(money(run.at("afterBed")), money(run.at("beforeBed")) - price);
    EXPECT_EQ(userOf(run.at("afterBed")).value("expAtual", -1),
              userOf(run.at("beforeBed")).value("expAtual", -1) + exp);
    EXPECT_EQ(floatingText(run.at("bedText")), "+" + std::to_string(exp) + " Exp");

    Json house = run.at("bedroom");
    EXPECT_TRUE(room(house, "Quarto-1")->value("active", false)) << "the bedroom is shown";
    // The pointer goes into the house dump and is used again further down for the sleeping place,
    // so house must not be reassigned before then.
    const Json* bed = nodeAt(*room(house, "Quarto-1"), kBed);
    ASSERT_TRUE(bed) << "the bed is placed in the bedroom";
    EXPECT_TRUE((*component(bed, "Item"))["comprado"].get<bool>());
    EXPECT_EQ((*component(bed, "Item"))["comodoName"], "Quarto-1");
    EXPECT_FALSE(nodeAt(run.at("ui"), "HouseSHOP")->value("active", true))
        << "the shop closes after the purchase";

    // A short tap opens the bed's menu with its action.
    Json menu = run.at("menu");
    EXPECT_TRUE(menu.value("active", false));
    EXPECT_EQ(textOf(nodeAt(menu, "ActionButton")), wording("DORMIR", "en"));
    EXPECT_FALSE(nodeAt(menu, "CounterActionButton")->value("active", true));

    // Asleep on the bed's spot at half size.
    Json asleep = run.at("asleep");
    // A reference into the asleep dump. It describes the moment of the click, before the first
    // sample, and gives the starting energy for the loop.
    const Json& a = characterOf(&asleep);
    ASSERT_TRUE(a.value("dormindo", false));
    const Json* face = nodeAt(*bed, "FaceLocation");
    ASSERT_TRUE(face);
    // Compared with the bed's own FaceLocation node in world coordinates, because Ana and the bed
    // hang under different parents and their local positions cannot be compared.
    EXPECT_EQ(asleep["world"], (*face)["world"]);
    EXPECT_EQ(asleep["scale"][0].get<double>(), 0.5);
    int energy = a["energiaAtual"].get<int>();
    // With 2 a tick and the waking sample left uncounted, a start below 90 leaves room for the
    // five rises asked for at the end: 88 goes through 90, 92, 94, 96 and 98 before 100. A start
    // of 90 would pass only four values below 100.
    ASSERT_LT(energy, 90) << "she must have got tired while the bed was saved up for";

    // Energy rises by 2 at each tick until she wakes with the full-energy message.
    int rises = 0, wokeAt = -1;
    // Stops at the first sample in which she is awake. wokeAt stays -1 if there is none, which the
    // last check of the test reports.
    for (int i = 0; i < kSamples && wokeAt < 0; ++i) {
        Json sample = run.at("ana" + std::to_string(i));
        const Json& c = characterOf(&sample);
        int now = c["energiaAtual"].get<int>();
        // Waking is checked in a single sample: full energy, the message, her old position and her
        // normal size must all be there together.
        if (!c["dormindo"].get<bool>()) {
            wokeAt = i;
            EXPECT_GE(now, 100);
            EXPECT_EQ(floatingText(run.at("pop" + std::to_string(i))), wording("ENERGIA_CARREGADA", "en"));
            EXPECT_EQ(sample["pos"], Json::array({0.0, -180.0, 0.0})) << "back in her place";
            EXPECT_EQ(sample["scale"][0].get<double>(), 1.0);
            break;
        }
        // Samples lie one second apart, so one may fall between two ticks and show the same
        // number. From 60 the next may be 60 or 62; 64 would mean two ticks in a second, and 59
        // that she tires while asleep.
        EXPECT_TRUE(now == energy || now == energy + 2) << "sample " << i << ": " << energy << " -> " << now;
        // The comparison adds 1 for a rise and 0 for an unchanged sample. energy then moves on, so
        // that the next sample is judged against this one and not against the start.
        rises += now == energy + 2;
        energy = now;
    }
    EXPECT_GE(rises, 5);
    EXPECT_GE(wokeAt, 0) << "she never woke";
}

// The same click is made twice: once right after the new game, when it must do nothing, and once
// after 181 seconds, one more than the 180 a countdown lasts.
TEST(Jobs, AJobWorksOnlyAfterItsCountdownAndPaysItsLevel) {
    auto dir = support::freshDir("job");
    auto run = e2e::runGame(dir, std::string(e2e::kNewGame) + R"S(click JobsOpen
frames 1
echo =early
dump User
click JobsWindow/Musico
echo =earlyAfter
dump User
wait 181
echo =before
dump User
click JobsWindow/Musico
echo =after
dump User
echo =jobs
dump JobsWindow
echo =popups
dump Game/MessagePop
)S");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    EXPECT_EQ(money(run.at("earlyAfter")), money(run.at("early"))) << "the countdown has not run out";

    // 20000 in hundredths is the $ 200,00 of the pop-up below.
    EXPECT_EQ(money(run.at("after")), money(run.at("before")) + 20000.0);
    // The player's own experience goes up by 5. The +10 in the pop-up agrees with the job's
    // expAtual, checked further down.
    EXPECT_EQ(userOf(run.at("after"))["expAtual"].get<int>(),
              userOf(run.at("before"))["expAtual"].get<int>() + 5);
    EXPECT_EQ(floatingText(run.at("popups")), "+ $ 200,00, +10 Exp");
    Json jobs = run.at("jobs");
    const Json* musico = component(nodeAt(jobs, "Musico"), "JobController");
    ASSERT_TRUE(musico);
    EXPECT_EQ((*musico)["expAtual"], 10);
    EXPECT_EQ((*musico)["lvlAtual"], 1);
    // Working one job restarts all three countdowns.
    for (const char* job : {"Musico", "Chef", "Professor"}) {
        const Json* j = component(nodeAt(jobs, job), "JobController");
        ASSERT_TRUE(j) << job;
        EXPECT_FALSE((*j)["podeTrabalhar"].get<bool>()) << job;
        // Exactly 180 can be expected only because the script asks for no frame between the click
        // and this dump; time passing would already have lowered the countdown.
        EXPECT_EQ((*j)["updateTime"].get<double>(), 180.0) << job;
    }
}

// One wall is given a colour and the next a wallpaper, so both kinds of record are seen in one
// run. Clicking the wall is what opens the picker and chooses the wall that the following click
// paints.
TEST(Painting, AWallTakesAColourOrAWallpaperAndKeepsItsRecord) {
    auto dir = support::freshDir("paint");
    auto run =
        e2e::runGame(dir, std::string(e2e::kNewGame) + R"S(click "Sala de Estar-1/Fundo/Paredes/Parede1"
frames 1
echo =picker
dump ColorPicker
click ColorPicker/Cores/Cor-Azul
frames 1
click "Sala de Estar-1/Fundo/Paredes/Parede2"
frames 1
click ColorPicker/Papeis/PAPEL-listras
frames 1
echo =walls
dump "Sala de Estar-1/Fundo/Paredes"
echo =store
store
)S");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    Json picker = run.at("picker");
    EXPECT_TRUE(picker.value("active", false));
    const Json* blue = nodeAt(picker, "Cores/Cor-Azul");
    ASSERT_TRUE(blue);
    Json walls = run.at("walls");
    // Compared with the colour of the swatch that was clicked, so no colour value is fixed in the
    // test.
    EXPECT_EQ((*nodeAt(walls, "Parede1"))["image"]["color"], (*blue)["image"]["color"]);
    // The node shows the full sprite path, while the record checked below holds just its last
    // part, "listras".
    EXPECT_EQ((*nodeAt(walls, "Parede2"))["image"]["sprite"], "Texture/Walls/listras");
    // Each painted wall has its record under its id, written at once.
    Json store = run.at("store");
    ASSERT_TRUE(store.contains("Sala de Estar-1-1"));
    ASSERT_TRUE(store.contains("Sala de Estar-1-2"));
    // Values in the store are strings that contain JSON, hence a second parse. The key is the
    // room's name and the wall's number: Parede1 of "Sala de Estar-1" gives "Sala de Estar-1-1".
    Json first = Json::parse(store["Sala de Estar-1-1"].get<std::string>());
    EXPECT_EQ(first["id"], "Sala de Estar-1-1");
    EXPECT_FALSE(first["colorRGB"].get<std::string>().empty());
    EXPECT_EQ(Json::parse(store["Sala de Estar-1-2"].get<std::string>())["spriteName"], "listras");
}

// Two runs of the binary share one directory, so whatever the second run knows must have come from
// the disk. The first run's dumps are the expected values, and tolerances are given only where a
// tick may have passed since the save.
TEST(SaveAndRestore, ASecondRunOnTheSameDataComesBackWithTheHousehold) {
    auto dir = support::freshDir("save");
    // Eleven works of the musician take his job to level 2 (half an hour of play); then
    // a bed, slept in until Ana wakes, moved; a bedroom wall painted; saved.
    std::string script = std::string(e2e::kNewGame) + "click JobsOpen\nframes 1\n";
    // Each round waits one second longer than the 180 of the countdown; a click made too early
    // would do nothing and the job would miss its level.
    for (int i = 0; i < 11; ++i) script += "wait 181\nclick JobsWindow/Musico\n";
    // The jobs window is closed first, then Ana is selected so that she comes along to the bedroom
    // when kBuyBed goes there.
    script += "click JobsWindow/Fechar\nframes 1\nclick ana(Clone)\nframes 1\n";
    script += kBuyBed;
    // The first press is released after one frame and is a tap that opens the menu. The second is
    // held for 0.15 s before the pointer moves, and then drags the bed. The long wait in between
    // lets Ana wake before the game is saved.
    script += R"S(press "Cama Variant(Clone)"
frames 1
release "Cama Variant(Clone)"
frames 1
click UserInterface/ItemMenu/ActionButton
wait 170
press "Cama Variant(Clone)"
wait 0.15
pointer 200 -100
frames 3
pointer 250 -120
frames 3
release "Cama Variant(Clone)"
frames 1
click "Quarto-1/Fundo/Paredes/Parede2"
frames 1
click ColorPicker/Cores/Cor-Verde
frames 1
click SaveButton
echo =user
dump User
echo =house
dump casa-a(Clone)
frames 1
echo =saved
dump Game/MessagePop
echo =store
store
)S";
    auto first = e2e::runGame(dir, script, "en", 0.05);
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(first));
    EXPECT_EQ(floatingText(first.at("saved")), wording("JOGO_GRAVADO", "en"));
    // A copy, not a reference, because it is still needed when the second run is checked.
    const Json savedUser = userOf(first.at("user"));
    Json savedHouse = first.at("house");
    const Json* savedBed = nodeAt(*room(savedHouse, "Quarto-1"), kBed);
    ASSERT_TRUE(savedBed);
    const Json& savedBedItem = *component(savedBed, "Item");
    // 250 is the x of the last pointer line in the script.
    EXPECT_EQ(savedBedItem["posX"], 250.0) << "the bed was dragged";
    const Json* savedAna = nodeAt(savedHouse, "HouseController/Personagens/ana(Clone)");
    ASSERT_TRUE(savedAna);
    const Json savedNeeds = characterOf(savedAna);
    // A sleeper gains 2 energy a tick, which the comparison with the second run does not allow
    // for: it accepts an equal value or one less.
    ASSERT_FALSE(savedNeeds["dormindo"].get<bool>()) << "Ana must be awake when the game is saved";
    const Json savedWall =
        (*nodeAt(*room(savedHouse, "Quarto-1"), "Fundo/Paredes/Parede2"))["image"]["color"];
    Json store = first.at("store");
    for (const char* key : {"user", "JOB-1", "JOB-2", "JOB-3", "Quarto-1-2"})
        EXPECT_TRUE(store.contains(key)) << key;
    // At the 10 a work seen in the jobs test, eleven works earn 110, and the record holds level 2
    // with 10 left. Parsing both sides makes the order of the keys irrelevant; a missing record
    // becomes {} and fails as a plain mismatch.
    EXPECT_EQ(Json::parse(store.value("JOB-1", "{}")), Json::parse(R"({"jobEXP":10,"jobLvl":2})"));
    const Json record = Json::parse(store.value("user", "{}"));
    EXPECT_EQ(record.value("money", -1.0), savedUser["money"].get<double>());

    // Starts without kNewGame, and dumps the user after a single frame, so that at most one tick
    // separates the restored values from the saved ones.
    auto second = e2e::runGame(dir, R"S(frames 1
echo =user
dump User
echo =ui
dump UserInterface
click JobsOpen
frames 1
echo =jobs
dump JobsWindow
click Right
frames 1
echo =house
dump casa-a(Clone)
)S");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(second));
    // Straight to the house: no title, no house choice.
    Json ui = second.at("ui");
    EXPECT_FALSE(nodeAt(ui, "Title")->value("active", true));
    EXPECT_FALSE(nodeAt(ui, "HouseChoice")->value("active", true));
    ASSERT_TRUE(nodeAt(ui, "casa-a(Clone)"));

    const Json user = userOf(second.at("user"));
    EXPECT_EQ(user["house"], "@Prefabs/House/casa-a");
    EXPECT_EQ(user["houseName"], "Casa da Ana");
    EXPECT_EQ(user["level"], savedUser["level"]);
    EXPECT_EQ(user["expAtual"], savedUser["expAtual"]);
    // The first tick may already have paid one salary.
    const double saved = savedUser["money"].get<double>(), now = user["money"].get<double>();
    // The salary is 1000 times the level: at level 2 the money is either the saved amount or 2000
    // more, which is $ 20,00. Anything else means that the restore changed it.
    EXPECT_TRUE(now == saved || now == saved + 1000.0 * savedUser["level"].get<int>())
        << saved << " -> " << now;

    Json house = second.at("house");
    EXPECT_EQ(textOf(nodeAt(house, "HouseController/NomeCasa")), "Casa da Ana");
    // A restored character is a copy of a detached copy, hence its node name.
    const Json* ana = nodeAt(house, "HouseController/Personagens/ana(Clone)(Clone)");
    ASSERT_TRUE(ana);
    // Exactly one child, so the restore has not put a second Ana beside the first.
    EXPECT_EQ(nodeAt(house, "HouseController/Personagens")->at("children").size(), 1u);
    const Json& needs = characterOf(ana);
    EXPECT_EQ(needs["nome"], "Ana");
    EXPECT_EQ(textOf(nodeAt(*ana, "Name")), "Ana");
    EXPECT_EQ(needs["comodoAtual"], savedNeeds["comodoAtual"]);
    EXPECT_EQ(needs["genero"], savedNeeds["genero"]);
    // The needs are the saved ones, less at most the first tick of this run.
    for (const char* need : {"energiaAtual", "fomeAtual", "felicidadeAtual"}) {
        // A saved 80 may come back as 80 or 79. A need that was reset to a default would miss
        // both, unless it happened to be saved at that value.
        const int was = savedNeeds[need].get<int>(), is = needs[need].get<int>();
        EXPECT_TRUE(is == was || is == was - 1) << need << ": " << was << " -> " << is;
    }

    // The saved node was already called "Cama Variant(Clone)", and restoring it adds the suffix
    // again.
    const Json* bed = nodeAt(*room(house, "Quarto-1"), std::string(kBed) + "(Clone)");
    ASSERT_TRUE(bed) << "the bed is back in the bedroom";
    const Json& item = *component(bed, "Item");
    EXPECT_EQ(item["id"], savedBedItem["id"]);
    EXPECT_EQ(item["comodoName"], "Quarto-1");
    EXPECT_EQ(item["posX"], savedBedItem["posX"]);
    EXPECT_EQ(item["posY"], savedBedItem["posY"]);
    // savedBed points into savedHouse from the first run, so that dump must live to the end of the
    // test.
    EXPECT_EQ((*bed)["pos"], (*savedBed)["pos"]);
    // One entry: loading must not record the restored bed as another purchase.
    EXPECT_EQ(userOf(second.at("user"))["houseItems"].size(), 1u);
    EXPECT_EQ((*nodeAt(*room(house, "Quarto-1"), "Fundo/Paredes/Parede2"))["image"]["color"], savedWall);

    Json jobs = second.at("jobs");
    // Only the musician has worked; the other two jobs have to come back at level 1, which shows
    // that the three records are not mixed up.
    const std::pair<const char*, int> levels[] = {{"Musico", 2}, {"Chef", 1}, {"Professor", 1}};
    for (auto [job, level] : levels) {
        const Json* j = component(nodeAt(jobs, job), "JobController");
        ASSERT_TRUE(j) << job;
        EXPECT_EQ((*j)["lvlAtual"], level) << job;
        EXPECT_EQ(textOf(nodeAt(*nodeAt(jobs, job), "Lvl")), std::to_string(level)) << job;
    }
    EXPECT_EQ((*component(nodeAt(jobs, "Musico"), "JobController"))["expAtual"], 10);
}

// Walks the path of the new game, then a refused purchase, a paid one, the item menu, a save, a
// sale and the jobs. Ana is never selected here, which is what makes the bed's action answer with
// a message instead of putting her to sleep.
TEST(Portuguese, TheNewGamePathShowsPortugueseTexts) {
    // The table itself must differ, or this test would prove nothing.
    ASSERT_EQ(wording("JOGO_GRAVADO", "pt-BR"), "Jogo gravado");
    auto dir = support::freshDir("pt");
    auto run = e2e::runGame(dir, R"S(frames 2
echo =title
dump Title
click Jogar
frames 2
echo =choice
dump HouseChoice
click casa-a
frames 1
type HouseChoice/NameChoice/Input Casa da Ana
click Comprar
frames 2
echo =creation
dump CharacterWindow
click Slot-ana
frames 1
type CharacterWindow/NameChoice/Input Ana
click Confirm
frames 5
echo =house
dump casa-a(Clone)
click Right
frames 1
click Loja
frames 1
click AbaQuarto
frames 1
echo =shop
dump UserInterface/HouseSHOP
echo =sceneShop
dump
click Paginas/Quarto/Cama
echo =refused
dump Game/MessagePop
click UserInterface/HouseSHOP/Fechar
frames 1
wait 90
click Loja
frames 1
click AbaQuarto
frames 1
click Paginas/Quarto/Cama
frames 1
press "Cama Variant(Clone)"
frames 1
release "Cama Variant(Clone)"
frames 1
echo =menu
dump UserInterface/ItemMenu
echo =sceneMenu
dump
click UserInterface/ItemMenu/ActionButton
echo =nobody
dump Game/MessagePop
frames 130
click SaveButton
echo =saved
dump Game/MessagePop
press "Cama Variant(Clone)"
frames 1
release "Cama Variant(Clone)"
frames 1
click UserInterface/ItemMenu/SellButton
frames 1
echo =sell
dump UserInterface/SellOptions
click JobsOpen
frames 2
echo =sceneJobs
dump
)S",
                            "pt-BR");
    ASSERT_NO_FATAL_FAILURE(expectCleanRun(run));
    const std::string pt = "pt-BR";
    // Two checks, because a text equal to the Portuguese wording proves little if the English one
    // is the same. It therefore suits only keys whose wordings differ, and only texts that consist
    // of the wording alone.
    auto expectPt = [&](const std::string& shown, const std::string& key) {
        EXPECT_EQ(shown, wording(key, pt)) << key;
        EXPECT_NE(shown, wording(key, "en")) << key;
    };
    expectPt(textOf(nodeAt(run.at("title"), "Jogar/Label")), "JOGAR");
    Json choice = run.at("choice");
    expectPt(textOf(nodeAt(choice, "Titulo")), "ESCOLHA_CASA");
    EXPECT_EQ(textOf(nodeAt(choice, "Saldo")), wording("_SEU_SALDO", pt) + ": $ 75,00");
    expectPt(textOf(nodeAt(run.at("creation"), "Title")), "ESCOLHA_PERSONAGEM");
    Json house = run.at("house");
    EXPECT_EQ(textOf(nodeAt(house, "HouseController/NomeComodo")), wording("SALA DE ESTAR", pt));
    // rfind with position 0 looks only at the start of the text, so this is a prefix test. The
    // amount after it depends on the salaries paid so far and is left open.
    EXPECT_EQ(textOf(nodeAt(house, "HouseController/Saldo")).rfind(wording("_SEU_SALDO", pt) + ": $ ", 0),
              0u);
    Json shop = run.at("shop");
    expectPt(textOf(nodeAt(shop, "Abas/AbaQuarto/Label")), "QUARTO");
    // This is the first click on the bed, made before the 90 seconds of saving up; the same click
    // after the wait buys it.
    expectPt(floatingText(run.at("refused")), "_SALDO_INSUFICIENTE");
    Json menu = run.at("menu");
    expectPt(textOf(nodeAt(menu, "ActionButton")), "DORMIR");
    expectPt(textOf(nodeAt(menu, "SellButton")), "VENDER");
    // Nobody is selected: the bed says so in Portuguese.
    const Json nobody = run.at("nobody");
    const Json* fail = nodeAt(nobody, "Fail/Label");
    ASSERT_TRUE(fail);
    expectPt(textOf(fail), "SEM_PERSONAGEM_SELECIONADO");
    expectPt(floatingText(run.at("saved")), "JOGO_GRAVADO");
    Json sell = run.at("sell");
    // Again a prefix test: the question goes on after the wording and a space.
    EXPECT_EQ(textOf(nodeAt(sell, "Question")).rfind(wording("VENDA_DIALOGO_ITEM", pt) + " ", 0), 0u)
        << textOf(nodeAt(sell, "Question"));
    expectPt(textOf(nodeAt(sell, "ConfirmButton")), "VENDER");
    Json jobs = run.at("sceneJobs");
    expectPt(textOf(findNode(jobs, "JobsWindow") ? nodeAt(*findNode(jobs, "JobsWindow"), "Title") : nullptr),
             "TRABALHOS");

    // Whatever is on the screen: no raw key and no English wording of the table.
    for (const char* label : {"sceneShop", "sceneMenu", "sceneJobs"}) {
        Json scene = run.at(label);
        // Each text found becomes its own failure, so one run lists everything left untranslated
        // on the three screens.
        for (const std::string& bad : untranslatedTexts(scene, pt)) ADD_FAILURE() << label << ": " << bad;
        // The same screen judged as English is full of Portuguese: the check does see texts.
        EXPECT_GE(untranslatedTexts(scene, "en").size(), 3u) << label;
    }
}

}  // namespace

#ifdef LUMA_HAVE_WINDOW
// Headless, a screenshot is the frame drawn as the window would show it: a real PNG of the
// canvas's size, the title's pixels in it.
TEST(Headless, AScreenshotIsARealPicture) {
    // The node runner of the web build draws no frames of its own (the page does).
    if (const char* js = std::getenv("LUMA_GAME_JS"); js && *js)
        GTEST_SKIP() << "the web runner has no screen";
    // last.png is asked for on the final line, with no frame after it: a picture must reach the
    // disk even when the script ends at once.
    auto dir = support::freshDir("headless-shot");
    auto run = e2e::runGame(dir, "frames 2\nscreenshot title.png\nframes 1\nscreenshot last.png\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const char* name : {"title.png", "last.png"}) {
        std::string png = e2e::readAll(dir / "screenshots" / name);
        ASSERT_GT(png.size(), 10'000u) << name;  // a drawn frame, not a blank one
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        // PNG stores its numbers with the highest byte first. The casts matter because char may be
        // signed: 720 is the bytes 00 00 02 D0, and D0 would otherwise become negative and spoil
        // the sum 512 + 208. The size check above guarantees that these bytes exist.
        auto be32 = [&](size_t at) {
            return (static_cast<unsigned char>(png[at]) << 24) |
                   (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type, so it
        // starts at byte 16, and the height at 20.
        EXPECT_EQ(be32(16), 1280u);
        EXPECT_EQ(be32(20), 720u);
    }
}
#endif
