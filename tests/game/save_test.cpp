// Starting, restoring and saving the player.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "GameFixture.h"
#include "game/DataManager.h"
#include "game/GameController.h"
#include "game/SaveRecords.h"
#include "game/UserVO.h"
#include "house/HouseController.h"
#include "platform/RecordJson.h"
#include "ui/MessagePop.h"

using gametest::GameWorld;
using gametest::readGolden;

namespace {

// ---- Golden records: restoring one and saving it again gives the same text ----

class GoldenSave : public ::testing::TestWithParam<const char*> {};

// The golden text goes in through startWith, becomes live objects, and comes out by two routes:
// GameController::saveGame on the Save node, then User::saveUser after a restart. Comparing whole
// texts rather than parsed fields also catches a change in member order, number format or escapes.
TEST_P(GoldenSave, RestoreThenSaveGivesTheSameTextByteForByte) {
    const std::string golden = readGolden(GetParam());
    // An empty text counts as nothing stored, so without this stop the test would go on with a new
    // game instead of a restored one.
    ASSERT_FALSE(golden.empty()) << GetParam();
    GameWorld g;
    g.startWith(golden);
    // saveGame writes nothing without an active upgrade panel. The golden text is already in the
    // store, so the comparison below would then pass without any save having been made.
    ASSERT_TRUE(g.w.find("HouseUpgrade")) << "the house view was not built";
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(g.stored(), golden);
    EXPECT_EQ(g.w.log->errorCount(), 0);
    // And once more from what was just written.
    g.w.restart();
    // This start reads what the first pass wrote, so a difference that needs two round trips to
    // appear is caught as well.
    g.start();
    g.user().saveUser();
    EXPECT_EQ(g.stored(), golden);
}

INSTANTIATE_TEST_SUITE_P(Households, GoldenSave, ::testing::Values("household.json", "empty.json"),
                         [](const auto& param) {
                             // Google Test accepts only letters, digits and underscores in these
                             // names, so the text is cut at the first dot: "household.json"
                             // becomes "household".
                             std::string n = param.param;
                             return n.substr(0, n.find('.'));
                         });

TEST(Restore, FillsThePlayerStateAndTheHouseView) {
    GameWorld g;
    g.startWith(readGolden("household.json"));
    User& u = g.user();
    EXPECT_EQ(u.money, 123456.5);
    EXPECT_EQ(u.getExpAtual(), 42);
    EXPECT_EQ(u.getExpMaximo(), 100);
    EXPECT_EQ(u.level, 3);
    EXPECT_EQ(u.houseLvl, 2);
    // The counter is a static member of Item rather than part of the player, yet it is restored
    // from the same record.
    EXPECT_EQ(Item::controlID, 9);
    EXPECT_EQ(u.houseName, "Casa da Ana");
    ASSERT_TRUE(u.house);
    // The player's house points at the shared template itself, not at an instance of it, which is
    // why the pointers are equal. Changing this object changes the template.
    EXPECT_EQ(u.house.get(), g.w.engine->templates().loadComponent<House>("Prefabs/House/casa"));

    // Detached characters, each its own, with the stored values and the name shown.
    ASSERT_EQ(u.getCharacters().size(), 3u);
    Character* ana = u.getCharacters()[0].get();
    Character* outra = u.getCharacters()[2].get();
    ASSERT_TRUE(ana && outra);
    EXPECT_NE(ana, outra);
    EXPECT_EQ(ana->energiaAtual, 101);
    EXPECT_EQ(ana->nome, "Ana Lú");
    EXPECT_EQ(ana->nameTX->text, "Ana Lú");
    EXPECT_EQ(ana->genero, Genero::MENINA);
    EXPECT_EQ(outra->nome, "Outra Ana");
    EXPECT_EQ(outra->comodoAtual, 1);
    EXPECT_EQ(u.getCharacters()[1]->genero, Genero::MENINO);

    // The house view made live characters and placed the items in their rooms.
    ASSERT_EQ(u.getSceneCharacters().size(), 3u);
    EXPECT_EQ(u.getSceneCharacters()[1]->nome, "Davi \"D\"");
    EXPECT_EQ(u.getSceneCharacters()[1]->felicidadeAtual, 39);
    ASSERT_EQ(u.houseItems.size(), 3u);
    luma::SceneNode* quarto = g.room("Quarto-1");
    ASSERT_TRUE(quarto);
    Item* first = u.houseItems[0].get();
    Item* second = u.houseItems[1].get();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->node()->parent(), quarto);
    EXPECT_EQ(first->getId(), 3);
    EXPECT_EQ(second->getId(), 7);
    // The first item of the list stands at index 2 and the second at index 1: the place in the
    // room comes from the stored index, not from the order of the list.
    EXPECT_EQ(first->node()->siblingIndex(), 2);
    EXPECT_EQ(second->node()->siblingIndex(), 1);
    // Both coordinates are exact in binary (a half and a quarter), so they can be compared for
    // equality without a tolerance.
    EXPECT_EQ(first->node()->localPosition(), (luma::Vec3{-120.5f, 40.25f, 0}));
    EXPECT_EQ(u.houseItems[2]->node()->parent(), g.room("Cozinha-1"));
}

// loadUser returns false when there is no record and leaves the player alone, so the values the
// scene gave it stand.
TEST(Restore, NothingStoredKeepsTheStartingValues) {
    GameWorld g;
    g.start();
    User& u = g.user();
    EXPECT_FALSE(u.loadUser());
    EXPECT_EQ(u.money, 7500.0);
    EXPECT_EQ(u.level, 1);
    EXPECT_EQ(u.getExpAtual(), 0);
    EXPECT_FALSE(u.house);
    EXPECT_TRUE(u.getCharacters().empty());
    EXPECT_TRUE(u.houseItems.empty());
    EXPECT_EQ(u.houseLvl, 0);
    EXPECT_EQ(Item::controlID, 0);
    EXPECT_FALSE(g.w.find("HouseUpgrade"));  // no house view
    // The labels are filled from the player on request: experience 0 of 100 becomes "Exp: 0/100"
    // and the level becomes "1". The bar would be at 0 for those numbers, but this call does not
    // move it.
    u.buscarValoresMenu();
    EXPECT_EQ(g.w.find("ExpValueText")->getComponent<luma::TextLabel>()->text, "Exp: 0/100");
    EXPECT_EQ(g.w.find("lvlValueText")->getComponent<luma::TextLabel>()->text, "1");
    EXPECT_FLOAT_EQ(g.w.find("ExpValueBar")->getComponent<luma::ImageWidget>()->fill,
                    0.3f);  // left as it was
    // The empty text is nothing stored as well.
    g.w.engine->prefs().setString("user", "");
    EXPECT_FALSE(u.loadUser());
    EXPECT_EQ(g.w.log->errorCount(), 0);
}

// After a restore there are two sets of characters: the detached ones made from the record and the
// live ones the house view made from those. A save must read the live set, since that is the one
// play changes.
TEST(Save, TakesTheLiveCharactersAsTheyAreNow) {
    GameWorld g;
    g.startWith(readGolden("household.json"));
    User& u = g.user();
    u.getSceneCharacters()[0]->energiaAtual = 12;
    u.getSceneCharacters()[0]->dormindo = true;
    // Only the node moves here; the item's own position fields are not set. The saved 33 and 44
    // must therefore come from the node.
    u.houseItems[2]->node()->setLocalPosition({33, 44, 0});  // dragged
    u.money = 99;
    u.saveUser();
    auto vo = luma::RecordJson::read<UserVO>(g.stored());
    ASSERT_TRUE(vo);
    EXPECT_EQ(vo->characters[0].energiaAtual, 12);
    EXPECT_TRUE(vo->characters[0].dormindo);
    EXPECT_EQ(vo->houseItems[2].posX, 33);
    EXPECT_EQ(vo->houseItems[2].posY, 44);
    EXPECT_EQ(vo->money, 99);
    // The detached character restored from the record is not what is saved.
    EXPECT_EQ(u.getCharacters()[0]->energiaAtual, 101);

    // Every character comes back idle in the house view; the stored flag stays in the
    // detached one.
    g.w.restart();
    g.start();
    EXPECT_TRUE(g.user().getCharacters()[0]->dormindo);
    EXPECT_FALSE(g.user().getSceneCharacters()[0]->dormindo);
}

TEST(Save, WithoutAnActiveUpgradePanelNothingIsWrittenButTheMessageShows) {
    GameWorld g;
    g.start();
    // The text is put in after the start, so the load never sees it, and it is no valid record, so
    // any write by saveGame would replace it and show.
    g.w.engine->prefs().setString("user", "kept as it was");
    User& u = g.user();
    // The start found no record and built no house view. Giving the player a house by hand leaves
    // the missing upgrade panel as the case under test.
    u.house = g.w.engine->templates().loadComponent<House>("Prefabs/House/casa");
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(g.stored(), "kept as it was");
    EXPECT_TRUE(g.w.find("Pops/BG")->activeSelf());
    EXPECT_EQ(g.w.find("Pops/BG/T")->getComponent<luma::TextLabel>()->text, "Game saved");
}

// Another program on the save file, as a test can hold it: SQL run on its own connection.
struct OtherProgram {
    // SQLite's locks work between connections, even within one process, so this second connection
    // can hold up the game's writes as a separate program would.
    explicit OtherProgram(const std::string& file) { sqlite3_open(file.c_str(), &db); }
    // Closing a connection rolls back a transaction still open on it, so a test that stops early
    // leaves no lock behind.
    ~OtherProgram() { sqlite3_close(db); }
    void exec(const char* sql) {
        // A fatal assertion leaves only the function it stands in. When the SQL fails, the failure
        // is recorded and the calling test goes on.
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3* db = nullptr;
};

// Each case blocks the write, saves twice, lifts the block and saves again within the same run.
// What is checked is the pop-up, the single log line, the untouched old record, and that a failure
// does not stop later saves.
TEST(Save, AFailedWriteSaysCouldNotSaveKeepsThePreviousSaveAndTheNextSaveTriesAgain) {
    struct Case {
        const char* name;
        // Both functions act through the other connection, so the game's own connection meets the
        // block only when it tries to write.
        std::function<void(OtherProgram&)> block, unblock;
    };
    // BEGIN IMMEDIATE takes the write lock without changing anything and still lets other
    // connections read, so the stored record can be compared while the block holds. ROLLBACK gives
    // the lock back.
    const std::vector<Case> cases = {
        {"the file refuses the record (a damaged or full store fails the same way)",
         [](OtherProgram& o) {
             // The trigger fires on updates only, which is enough because startWith has already
             // stored the player's row and a save changes it. RAISE(ABORT) undoes the statement,
             // so the old text stays.
             o.exec(
                 "CREATE TRIGGER refuse BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
         },
         [](OtherProgram& o) { o.exec("DROP TRIGGER refuse"); }},
        {"another program holds the lock past the busy timeout",
         [](OtherProgram& o) { o.exec("BEGIN IMMEDIATE"); }, [](OtherProgram& o) { o.exec("ROLLBACK"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a world of its own, so the log starts at zero errors and the count of one
        // below holds for each case by itself.
        GameWorld g;
        const std::string golden = readGolden("household.json");
        g.startWith(golden);
        auto* control = g.w.find("Save")->getComponent<GameController>();
        luma::SceneNode* pops = g.w.find("Pops");
        // The labels are reached with findChild from Pops down because it also returns hidden
        // nodes, while find passes over them.
        auto* banner = pops->findChild("BG")->findChild("T")->getComponent<luma::TextLabel>();
        auto* fail = pops->findChild("F")->findChild("L")->getComponent<luma::TextLabel>();
        // The record holds 123456.5. With 1 in memory, a save that slipped through the block would
        // differ from the golden text, and the later good save can be told by this value.
        g.user().money = 1;
        OtherProgram other(g.w.storeFile);
        c.block(other);

        // Cleared first, so a "Game saved" seen later can only come from the saves made below.
        banner->setText("");
        control->saveGame();
        EXPECT_TRUE(pops->findChild("F")->activeSelf());
        EXPECT_EQ(fail->text, "Could not save");
        EXPECT_NE(banner->text, "Game saved");
        // An autosave the same way: it fails again, silently.
        EXPECT_FALSE(DataManager::saveUser());
        // The reason stays readable after a failed save and is emptied by the next one that works,
        // as checked after the block is lifted.
        EXPECT_FALSE(DataManager::lastSaveError().empty());
        // Said once in the log, however many saves fail the same way.
        EXPECT_EQ(g.w.log->errorCount(), 1);
        EXPECT_EQ(g.stored(), golden);

        c.unblock(other);
        // No restart comes between: the same control writes the money that has been waiting in
        // memory since the failed tries.
        control->saveGame();
        EXPECT_EQ(banner->text, "Game saved");
        EXPECT_TRUE(DataManager::lastSaveError().empty());
        auto vo = luma::RecordJson::read<UserVO>(g.stored());
        ASSERT_TRUE(vo);
        EXPECT_EQ(vo->money, 1);
    }
}

// The text of the failure pop-up, "" while it is hidden.
std::string failShown(GameWorld& g) {
    // F is hidden until something fails, and find would give null for it then, so findChild is
    // used and the active flag is asked separately.
    luma::SceneNode* f = g.w.find("Pops")->findChild("F");
    return f->activeSelf() ? f->findChild("L")->getComponent<luma::TextLabel>()->text : "";
}

// When the store cannot be opened, the engine keeps the reason and goes on with a store in memory.
// The player is told at the start, and again at each try to save by hand.
TEST(StoreProblems, AStoreThatCannotOpenIsToldAtTheStartAndNoSaveIsCalledDone) {
    GameWorld g;
    const std::filesystem::path folder = std::filesystem::path(g.w.storeFile).parent_path() / "data";
    std::filesystem::create_directories(folder / "lumavila.db");  // a folder where the file should be
    // The path is changed before the restart because the restart is what opens the store.
    g.w.storeFile = (folder / "lumavila.db").string();
    g.w.restart();
    EXPECT_NE(g.w.engine->storeError().find("is a folder, not a file"), std::string::npos)
        << g.w.engine->storeError();
    g.start();
    // The message names the folder and not the file, as the folder is what the player can do
    // something about.
    EXPECT_EQ(failShown(g), "Progress cannot be saved in this folder: " + folder.string());

    // The game plays on; a save on the store in memory is not a save.
    g.user().house = g.w.engine->templates().loadComponent<House>("Prefabs/House/casa");
    // With a working store, this call without an upgrade panel would show "Game saved". Here the
    // store in memory has to turn the answer into the failure text.
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(failShown(g), "Could not save");
    // The folder in the file's place must still be there: making room for the store by removing it
    // would delete something of the player's.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "lumavila.db"));
}

TEST(StoreProblems, ASecondCopyInTheWindowSaysSoAndClosesWithoutTouchingTheStore) {
    GameWorld g;
    const std::string golden = readGolden("household.json");
    g.w.engine->prefs().setString("user", golden);
    // No second process runs. The world is given the reason for the refusal, and from the next
    // restart the engine reports the store as in use.
    g.w.storeInUse = "another copy of the game is using the folder";
    g.w.restart();
    g.start();
    EXPECT_TRUE(g.w.engine->storeInUse());
    EXPECT_EQ(failShown(g), "Another copy is using this folder");
    EXPECT_FALSE(g.user().house) << "the other copy's save was read";
    // The two waits check half a second on either side of the limit: at QUIT_AFTER - 0.5 the game
    // still runs, and one second later, at QUIT_AFTER + 0.5, it has asked to quit.
    g.w.seconds(DataManager::QUIT_AFTER - 0.5);
    EXPECT_EQ(failShown(g), "Another copy is using this folder") << "shown until the game closes";
    EXPECT_FALSE(g.w.engine->quitRequested());
    g.w.seconds(1.0);
    EXPECT_TRUE(g.w.engine->quitRequested());
    // A separate store opened on the file shows what is on the disk, not what the refused copy
    // holds in memory.
    EXPECT_EQ(luma::PreferenceStore(g.w.storeFile).getString("user"), std::optional<std::string>(golden));
}

TEST(StoreProblems, ADamagedStoreIsToldAndWhatItHeldIsPlayedOn) {
    GameWorld g;
    const std::string golden = readGolden("household.json");
    g.w.engine->prefs().setString("user", golden);
    // In WAL mode recent pages can still be in the side file and would be read in place of the
    // ones damaged below. Closing the last connection moves them into the main file.
    g.w.engine.reset();  // closed: everything in the file itself
    // Random bytes over the page of the table's index: the records are all still there.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(g.w.storeFile.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // SQLite makes this index itself for the table's key, and rootpage tells where it starts.
    // Damaging the index alone leaves the rows readable, so the recovery has something to find.
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_prefs_1'", -1,
                       &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const long page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    {
        // Opening for reading and writing keeps the contents; opening for writing alone would
        // empty the file. Binary mode keeps the bytes as given.
        std::fstream f(g.w.storeFile, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite counts pages from 1, so page 3, for example, starts at (3 - 1) * 4096 = 8192. The
        // pages are taken to be 4096 bytes long, SQLite's default.
        f.seekp((page - 1) * 4096);
        // The pattern is the same on each run: 3, 10, 17 and so on, cut to a byte. SQLite reads a
        // page's kind from its first byte, and 3 is no b-tree page kind, so the page cannot pass
        // as an index.
        for (int i = 0; i < 4096; ++i) f.put(static_cast<char>(i * 7 + 3));
    }

    g.w.restart();
    g.start();
    EXPECT_EQ(failShown(g), "The save file was damaged");
    EXPECT_TRUE(g.w.log->contains("the save file was damaged")) << "the log says where it went";
    EXPECT_EQ(g.user().money, 123456.5);
    // recovered() may hold nothing, so it is checked before the next line looks inside. The path
    // there must exist, because the damaged file is kept rather than deleted.
    ASSERT_TRUE(g.w.engine->prefs().recovered());
    EXPECT_TRUE(std::filesystem::exists(g.w.engine->prefs().recovered()->damaged));
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(g.stored(), golden);
}

TEST(StoreProblems, AStoreFileDeletedWhileTheGameRunsIsMadeAgainAtTheNextSave) {
    GameWorld g;
    const std::string golden = readGolden("household.json");
    g.startWith(golden);
    // This second key is no part of the player's record. It shows that the new file gets
    // everything the store held and not just the text being saved.
    g.w.engine->prefs().setString("Quarto-1-1", "a painted wall");
    std::filesystem::remove(g.w.storeFile);
    // Without the side file as well, nothing can be brought back from the disk; the values must
    // come from what the running game still has.
    std::filesystem::remove(g.w.storeFile + "-wal");

    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(failShown(g), "The save file was made again");
    luma::SceneNode* banner = g.w.find("Pops")->findChild("BG");
    EXPECT_EQ(banner->findChild("T")->getComponent<luma::TextLabel>()->text, "Game saved");
    // A new store opened on the path reads the file made again. The game's old connection could
    // still be attached to the deleted one.
    luma::PreferenceStore file(g.w.storeFile);
    EXPECT_EQ(file.getString("user"), std::optional<std::string>(golden));
    EXPECT_EQ(file.getString("Quarto-1-1"), std::optional<std::string>("a painted wall"));
}

TEST(Restore, ANameOfMegabytesIsShownCutAndSavedWhole) {
    std::string record = readGolden("household.json");
    // One piece is 8 bytes, since the accented letter takes two in UTF-8, so 375,000 pieces bring
    // the name to exactly 3,000,000 bytes.
    std::string longName;
    while (longName.size() < 3'000'000) longName += "Ana L\xC3\xBA ";
    // The quotes are part of the search, so only a value that is the whole name matches, not a
    // longer text containing it.
    record.replace(record.find("\"Ana L\xC3\xBA\""), std::string("\"Ana L\xC3\xBA\"").size(),
                   "\"" + longName + "\"");
    GameWorld g;
    g.startWith(record);
    Character* ana = g.user().getCharacters().at(0).get();
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->nome, longName);
    // Only the label gets the cut text; the character keeps the full name, and that is what the
    // save writes back.
    EXPECT_EQ(ana->nameTX->text, luma::cutText(longName, User::MAX_SHOWN_NAME));
    EXPECT_EQ(ana->nameTX->text.substr(0, 8), "Ana L\xC3\xBA ");
    EXPECT_LT(ana->nameTX->text.size(), 100u);
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_EQ(g.stored(), record);
}

// Saves that are safe only when the test says so, as in the browser.
struct HeldSaves : luma::SaveKeeper {
    int commits = 0;
    // The game hands over what to do once a save is safe. Holding these functions here lets the
    // test choose that moment.
    std::vector<std::function<void()>> waiting;
    void committed() override { ++commits; }
    void whenSafe(std::function<void()> done) override { waiting.push_back(std::move(done)); }
};

TEST(Save, GameSavedIsShownOnlyOnceTheSaveIsSafe) {
    GameWorld g;
    auto saves = std::make_shared<HeldSaves>();
    g.w.saves = saves;
    g.startWith(readGolden("empty.json"));
    // Starting may commit as well, so the count is taken just before the save and compared as
    // "more than" instead of with a fixed number.
    const int before = saves->commits;
    g.w.find("Save")->getComponent<GameController>()->saveGame();
    EXPECT_GT(saves->commits, before) << "the store did not report its commit";
    ASSERT_EQ(saves->waiting.size(), 1u);
    // Frames go by with the save still waiting, so a message that came merely with time would be
    // seen.
    g.w.frames(2);
    EXPECT_EQ(g.w.find("Pops/BG"), nullptr) << "told before the save was safe";
    // Running the held function is the news that the save is safe. The message has to be there at
    // once, with no frame in between.
    saves->waiting.front()();
    ASSERT_NE(g.w.find("Pops/BG"), nullptr);
    EXPECT_EQ(g.w.find("Pops/BG/T")->getComponent<luma::TextLabel>()->text, "Game saved");
}

TEST(Save, HouseLevelComesFromTheUpgradePanelAndTheHouseByItsTemplateName) {
    GameWorld g;
    g.startWith(readGolden("empty.json"));
    auto* upgrade = g.w.find("HouseUpgrade")->getComponent<HouseUpgradeController>();
    ASSERT_TRUE(upgrade->atualHouse);
    // Only the panel's house changes; the player's own houseLvl is still 1 just below. The 2 in
    // the record shows that the level is worked out from the panel at the time of saving.
    upgrade->atualHouse = upgrade->house2;  // as an upgrade does
    User& u = g.user();
    EXPECT_EQ(u.houseLvl, 1);
    // A house node bearing another name is still stored by its template's name.
    u.house->node()->setName("My house");
    u.saveUser();
    // The house is the shared template, so its name is put back before anything else looks it up.
    u.house->node()->setName("casa");
    auto vo = luma::RecordJson::read<UserVO>(g.stored());
    ASSERT_TRUE(vo);
    EXPECT_EQ(vo->houseLvl, 2);
    EXPECT_EQ(vo->housePrefabName, "casa");
    EXPECT_EQ(vo->itemControlId, 4);
}

// ---- Template names from the record ----

TEST(SaveRecords, CloneSuffixesAreDroppedAndUnsafeNamesAreNotFound) {
    GameWorld g;
    g.start();
    luma::Engine& e = *g.w.engine;
    // The suffix is dropped wherever it stands and as often as it occurs: "an(Clone)a" also
    // becomes "ana".
    for (const char* name : {"ana", "ana(Clone)", "ana(Clone)(Clone)", "an(Clone)a"}) {
        CharacterVO c;
        c.prefabName = name;
        c.nome = "N";
        c.energiaAtual = 7;
        Character* ch = c.getCharacter(e);
        ASSERT_TRUE(ch) << name;
        EXPECT_EQ(ch->energiaAtual, 7);
        // Another node in the scene may bear the same name, so the node found is compared with
        // this one instead of only asking whether something was found.
        EXPECT_FALSE(ch->node()->activeInHierarchy() && e.find(ch->node()->name()) == ch->node())
            << "detached";
    }
    // The first name leads to a template that exists but climbs out of its folder to get there, so
    // it must be refused all the same. "(Clone)" is empty once its suffix is gone.
    for (const char* name : {"../Character/ana", "zed", "", "(Clone)"}) {
        CharacterVO c;
        c.prefabName = name;
        EXPECT_EQ(c.getCharacter(e), nullptr) << name;
    }
    ItemVO i;
    i.prefabName = "Cama Variant(Clone)(Clone)";
    i.id = 12;
    i.comodoName = "Quarto-2";
    Item* it = i.getItem(e);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->getId(), 12);
    EXPECT_EQ(it->getComodoName(), "Quarto-2");
    EXPECT_DOUBLE_EQ(it->sellPrice, 25500);  // worked out by the item
    // The template itself is untouched.
    EXPECT_EQ(e.templates().loadComponent<Item>("Prefabs/Items/Cama Variant")->getId(), 0);
    // The rest of the record stays as it was when it worked, so the refusal can only come from the
    // name.
    i.prefabName = "../../x";
    EXPECT_EQ(i.getItem(e), nullptr);
}

// ---- Stored texts the game cannot use ----

struct BadRecord {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string text;
};

class UnusableRecord : public ::testing::TestWithParam<BadRecord> {};

// A record is either used or set aside whole: the player keeps the starting values, and the text
// is copied under a second key so that a later save of the new game cannot destroy it.
TEST_P(UnusableRecord, StartsANewGameAndKeepsTheTextAsideOnce) {
    GameWorld g;
    g.startWith(GetParam().text);
    User& u = g.user();
    EXPECT_EQ(u.money, 7500.0);
    EXPECT_EQ(u.level, 1);
    EXPECT_FALSE(u.house);
    EXPECT_FALSE(g.w.find("HouseUpgrade"));
    EXPECT_EQ(g.w.engine->prefs().getString("user.unreadable"), GetParam().text);
    EXPECT_EQ(g.stored(), GetParam().text);  // nothing overwritten by starting
    const int errors = g.w.log->errorCount();
    EXPECT_GE(errors, 1);
    // The next start finds it kept already and says nothing more.
    g.w.restart();
    g.start();
    // The restart begins the error count anew, so zero here means this start logged no error,
    // although the same unusable text is still stored.
    EXPECT_EQ(g.w.log->errorCount(), 0);
    EXPECT_FALSE(g.w.engine->prefs().hasKey("user.unreadable.2"));
}

std::string withHouse(const std::string& name) {
    std::string t = readGolden("empty.json");
    // The 6 covers the four letters and both quotes. The name is put in unescaped, so it must not
    // need escaping in JSON.
    t.replace(t.find("\"casa\""), 6, "\"" + name + "\"");
    return t;
}

// The household with the value of its first `member` replaced.
std::string withFirst(const std::string& member, const std::string& value) {
    std::string t = readGolden("household.json");
    // The member is given with its quotes and colon, so `at` is where the value begins. The value
    // runs up to the next comma or closing brace: `"money":123456.5,` with 1e400 becomes
    // `"money":1e400,`. This suits numbers, not texts that may contain a comma.
    const size_t at = t.find(member) + member.size();
    t.replace(at, t.find_first_of(",}", at) - at, value);
    return t;
}

// WrongKind calls withHouse twice with the name already there, so both temporaries hold the same
// text and a position found in one fits the other. A float ends near 3.4e38 and a double near
// 1.8e308, so 1e39 and 1e400 lie just outside their kinds. HouseNotAHouse leads to a real
// template, but one of a character.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableRecord,
    ::testing::Values(BadRecord{"NotJson", "{\"characters\": ["}, BadRecord{"NotAnObject", "[1, 2]"},
                      BadRecord{"MissingMembers", "{\"characters\":[],\"houseItems\":[]}"},
                      BadRecord{"WrongKind",
                                withHouse("casa").replace(withHouse("casa").find("7500.0"), 6, "\"x\"")},
                      BadRecord{"MissingHouse", withHouse("nada")},
                      // It would read as infinity and be written back as null.
                      BadRecord{"PositionBeyondAFloat", withFirst("\"posX\":", "1e39")},
                      BadRecord{"MoneyBeyondADouble", withFirst("\"money\":", "1e400")},
                      BadRecord{"HouseOutsideAssets", withHouse("../../x")},
                      BadRecord{"HouseNotAHouse", withHouse("../Character/ana")}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Restore, EntriesWithoutTemplateAreSkippedAndTheRestRestored) {
    GameWorld g;
    std::string text = readGolden("household.json");
    // One character and one item of kinds that do not exist.
    text.replace(text.find("davi(Clone)"), 4, "zedd");
    // Four letters replace four, and the " Variant" that follows stays, hence the "Nope Variant"
    // looked for in the log.
    text.replace(text.find("Sofa Variant"), 4, "Nope");
    g.startWith(text);
    User& u = g.user();
    EXPECT_EQ(u.money, 123456.5);
    // With one of the three skipped the list closes up, so "Outra Ana" moves from index 2 to index
    // 1.
    ASSERT_EQ(u.getCharacters().size(), 2u);
    EXPECT_EQ(u.getCharacters()[1]->nome, "Outra Ana");
    ASSERT_EQ(u.houseItems.size(), 2u);
    EXPECT_TRUE(g.w.log->contains("zedd"));
    EXPECT_TRUE(g.w.log->contains("Nope Variant"));
    // The original text is kept before a save drops the skipped entries.
    EXPECT_EQ(g.w.engine->prefs().getString("user.unreadable"), text);
}

// Values below the floor are raised, -50 to 0 and -4 to 1, and the record is still used. Had it
// been refused, the money would be the 7500 of a new game.
TEST(Restore, HandEditedNumbersCannotStartInDebt) {
    GameWorld g;
    std::string text = readGolden("empty.json");
    text.replace(text.find("7500.0"), 6, "-50");
    text.replace(text.find("\"level\":1"), 9, "\"level\":-4");
    g.startWith(text);
    EXPECT_EQ(g.user().money, 0);
    EXPECT_EQ(g.user().level, 1);
}

}  // namespace

namespace {

// Without a DataManager in the scene the test calls loadUser itself and can look at the lists
// before the first frame, a state that the usual start passes through unseen.
TEST(Restore, ListsHoldDetachedObjectsUntilTheHouseViewStarts) {
    GameWorld g;
    g.w.engine->prefs().setString("user", readGolden("household.json"));
    g.w.restart();
    std::string scene = gametest::kScene;
    const std::string dm =
        R"({"name": "DataManager", "components": [{"class": "DataManager", "user": "User"}]},)";
    // The text must match the scene letter for letter. If it does not, find gives npos and erase
    // throws, so the test cannot quietly run with the DataManager still there.
    scene.erase(scene.find(dm), dm.size());
    g.w.loadScene(scene);
    User& u = g.user();
    ASSERT_TRUE(u.loadUser());
    // The view is built, but it has not started: the lists hold what the record made.
    ASSERT_TRUE(g.w.find("casa(Clone)"));
    EXPECT_TRUE(u.getSceneCharacters().empty());
    ASSERT_EQ(u.houseItems.size(), 3u);
    Item* detached = u.houseItems[0].get();
    EXPECT_EQ(detached->node()->parent(), nullptr);
    // The item has no room yet, so its place is known only from the fields filled from the record.
    EXPECT_EQ(detached->getPosX(), -120.5f);
    EXPECT_EQ(detached->getSiblingIndex(), 2);
    EXPECT_FALSE(g.w.find(detached->node()->name()));  // not in the scene
    // One frame lets the house view start. It then makes the live characters and puts the items
    // into their rooms.
    g.w.frames(1);
    ASSERT_EQ(u.getSceneCharacters().size(), 3u);
    // Still three: placing the items does not add them to the list a second time.
    ASSERT_EQ(u.houseItems.size(), 3u);
    EXPECT_EQ(u.houseItems[0]->node()->parent(), g.room("Quarto-1"));
    EXPECT_EQ(u.getCharacters().size(), 3u);
}

// Before an item is placed its node says nothing about its room, so the conversion must use the
// stored fields. For a placed item it is the other way round, and the node's position counts.
TEST(Save, ItemsNotPlacedYetKeepTheirStoredPlace) {
    GameWorld g;
    g.start();
    ItemVO vo;
    vo.prefabName = "Sofa Variant(Clone)";
    vo.posX = 5.5f;
    vo.posY = -7;
    vo.siblingIndex = 4;
    vo.comodoName = "Cozinha-1";
    vo.id = 11;
    Item* item = vo.getItem(*g.w.engine);
    ASSERT_TRUE(item);
    auto out = UserVO::convertItemsToVO({item});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].posX, 5.5f);
    EXPECT_EQ(out[0].posY, -7);
    EXPECT_EQ(out[0].siblingIndex, 4);
    EXPECT_EQ(out[0].comodoName, "Cozinha-1");
    // getItem drops the suffix to find the template, but the record written from the item carries
    // it again, so the text does not change from save to save.
    EXPECT_EQ(out[0].prefabName, "Sofa Variant(Clone)");
    EXPECT_EQ(out[0].id, 11);
}

}  // namespace

// check returns nothing for an entry it accepts and a value for one it refuses. The cases sit on
// the edges: volumes 0 and 10 pass while 11 and -1 do not, and a number stored as text is refused
// even when it would be in range.
TEST(SaveRecords, TheSettingsAndTheGuidesMarkAreTakenInRangeOnly) {
    struct Case {
        const char* key;
        bool isInt;
        long long value;
        const char* text;
        bool taken;
    };
    for (const Case& k : std::vector<Case>{{"volumeMusica", true, 0, "", true},
                                           {"volumeEfeitos", true, 10, "", true},
                                           {"volumeMusica", true, 11, "", false},
                                           {"volumeEfeitos", true, -1, "", false},
                                           {"volumeMusica", false, 0, "5", false},
                                           {"telaCheia", true, 1, "", true},
                                           {"guiaFeito", true, 0, "", true},
                                           {"guiaFeito", true, 2, "", false},
                                           {"idioma", false, 0, "pt-BR", true},
                                           {"idioma", false, 0, "en", true},
                                           {"idioma", false, 0, "fr", false},
                                           {"idioma", true, 1, "", false}}) {
        // An entry carries both a number and a text, and isInt tells which of them counts.
        luma::PreferenceStore::Entry r{k.key, k.isInt, k.value, k.text};
        EXPECT_EQ(!SaveRecords::check(r).has_value(), k.taken) << k.key << " " << k.value << " " << k.text;
    }
}
