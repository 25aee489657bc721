// `lumavila --export-save FILE` and `--import-save FILE` on the real binary: a bad file
// is refused whole with a clear line and exit code 1, leaving the store and its history
// as they were; a good one round-trips byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/PreferenceStore.h"
#include "platform/Registry.h"
#include "platform/SaveHistory.h"
#include "support/FreshDir.h"
#include "support/Game.h"
#include "support/Scripts.h"

namespace fs = std::filesystem;
using luma::Json;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

Result lumavila(const fs::path& dir, const std::string& option, const fs::path& file) {
    support::Process game(support::gameWith({"--data-dir", dir.string(), option, file.string()}));
    Result r;
    r.code = game.exitCode();
    r.out = game.output();
    r.err = game.errors();
    return r;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Everything the store and the history hold, to compare before and after.
std::string snapshot(const fs::path& dir) {
    std::ostringstream s;
    luma::PreferenceStore store((dir / "lumavila.db").string());
    for (const auto& e : store.all()) s << e.key << '=' << e.isInt << e.intValue << e.text << '\n';
    luma::SaveHistory history((dir / "lumavila-history.db").string());
    for (const auto& e : history.list()) s << "history " << e.id << ' ' << e.about.kind << '\n';
    return s.str();
}

// The file's text from its records on: everything but the header's time.
std::string recordsOf(const std::string& exported) {
    size_t at = exported.find("\"records\"");
    return at == std::string::npos ? exported : exported.substr(at);
}

// A game played a little by the real binary: a house, a character, a vase, a painted wall.
fs::path playedGame(const std::string& name) {
    fs::path dir = support::freshDir(name);
    support::Process game(support::headlessGame(dir, std::string(support::kNewGame) + support::kBuyAVase +
                                                         R"S(click "Sala de Estar-1/Fundo/Paredes/Parede1"
frames 1
click ColorPicker/Cores/Cor-Verde
frames 1
quit
)S")
                              .keepingInputOpen());
    game.closeInput();
    EXPECT_EQ(game.wait(), 0) << game.errors();
    return dir;
}

}  // namespace

TEST(ExportImport, ABadFileIsRefusedWholeAndChangesNothing) {
    fs::path dir = playedGame("import-bad");
    fs::path good = dir.string() + "-good.json";
    Result exported = lumavila(dir, "--export-save", good);
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::string text = readFile(good);
    Json file = Json::parse(text);
    ASSERT_TRUE(file["records"].contains("user"));
    ASSERT_TRUE(file["records"].contains("Sala de Estar-1-1")) << "the painted wall";

    auto withRecord = [&](const std::string& key, const Json& value) {
        Json f = file;
        f["records"][key] = value;
        return f.dump();
    };
    Json user = Json::parse(file["records"]["user"].get<std::string>());
    Json badHouse = user, badItem = user;
    badHouse["housePrefabName"] = "../../Scenes/Main";
    badItem["houseItems"][0]["prefabName"] = "Vaso/../../../etc/passwd(Clone)";
    Json badIds = user, noNextId = user, hugeExp = user;
    badIds["houseItems"].push_back(badIds["houseItems"][0]);
    noNextId["itemControlId"] = 0;
    hugeExp["expAtual"] = 2147483647;
    Json noHouse = user;
    noHouse["housePrefabName"] = "casa-que-nao-existe";
    Json onlySettings = file, manyWalls = file;
    onlySettings["records"] = Json{{"idioma", "pt-BR"}, {"volumeMusica", 8}, {"rate", 1}};
    for (int i = 0; i < 1001; ++i)
        manyWalls["records"]["Parede-" + std::to_string(i)] = file["records"]["Sala de Estar-1-1"];
    Json tooMany = file;
    for (int i = 0; i < 5000; ++i) tooMany["records"]["Parede-" + std::to_string(i)] = "{}";
    std::string junk(50u << 20, '\0');
    std::mt19937 rng(17);
    for (char& c : junk) c = static_cast<char>(rng());
    Json wrongVersion = file;
    wrongVersion["format"] = 99;

    struct Bad {
        const char* name;
        std::string text;
        const char* says;
    };
    const Bad bad[] = {
        {"truncated", text.substr(0, text.size() * 2 / 3), "not valid JSON"},
        {"a format this game does not know", wrongVersion.dump(), "format 99"},
        {"a job record its reader refuses", withRecord("JOB-1", R"({"jobEXP":-5,"jobLvl":0})"), "JOB-1"},
        {"a player record that is not one", withRecord("user", "{\"money\": \"lots\"}"), "user"},
        {"a path in the house's template name", withRecord("user", badHouse.dump()), "house template"},
        {"a path in an item's template name", withRecord("user", badItem.dump()), "item template"},
        {"a record of a kind the game never keeps", withRecord("rate", "yes"), "rate"},
        {"50 MB of junk", junk, "MB"},
        {"settings and the rating prompt's key only", onlySettings.dump(), "no player record"},
        {"only a job record",
         Json{{"format", 1}, {"records", {{"JOB-1", R"({"jobEXP":0,"jobLvl":1})"}}}}.dump(),
         "no player record"},
        {"a house template that does not exist", withRecord("user", noHouse.dump()), "does not exist"},
        {"two items with one id", withRecord("user", badIds.dump()), "used twice"},
        {"item ids beyond itemControlId", withRecord("user", noNextId.dump()), "itemControlId"},
        {"experience an increment would overflow", withRecord("user", hugeExp.dump()), "out of range"},
        {"a job's experience at the int's end", withRecord("JOB-1", R"({"jobEXP":2147483647,"jobLvl":1})"),
         "JOB-1"},
        {"100,000 nested arrays", std::string(100000, '['), "nests"},
        {"1,001 painted walls", manyWalls.dump(), "painted walls"},
        {"5,000 records", tooMany.dump(), "records"},
    };
    const std::string before = snapshot(dir);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        fs::path f = dir.string() + "-bad.json";
        writeFile(f, b.text);
        Result r = lumavila(dir, "--import-save", f);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("unchanged"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one clear line: " << r.err;
        EXPECT_EQ(snapshot(dir), before);
    }
    Result missing = lumavila(dir, "--import-save", dir.string() + "-none.json");
    EXPECT_EQ(missing.code, 1);
    Result folder = lumavila(dir, "--import-save", dir);
    EXPECT_EQ(folder.code, 1);
    EXPECT_EQ(snapshot(dir), before);
}

TEST(ExportImport, ExportThenImportRoundTripsByteForByteAndKeepsTheReplacedSave) {
    fs::path from = playedGame("export-from");
    fs::path into = playedGame("import-into");
    fs::path file = from.string() + ".json";
    ASSERT_EQ(lumavila(from, "--export-save", file).code, 0);
    const std::string first = readFile(file);

    luma::PreferenceStore((into / "lumavila.db").string())
        .setString("user.unreadable", "an older text kept aside");
    const std::string replaced = [&] {
        fs::path f = into.string() + "-before.json";
        EXPECT_EQ(lumavila(into, "--export-save", f).code, 0);
        return recordsOf(readFile(f));
    }();
    Result imported = lumavila(into, "--import-save", file);
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_FALSE(imported.out.empty());

    // The store now holds exactly the exported records, byte for byte, and the copy it had
    // kept aside.
    {
        luma::PreferenceStore a((from / "lumavila.db").string()), b((into / "lumavila.db").string());
        auto ea = a.all(), eb = b.all();
        EXPECT_EQ(b.getString("user.unreadable"), "an older text kept aside");
        eb.erase(
            std::remove_if(eb.begin(), eb.end(), [](const auto& e) { return e.key == "user.unreadable"; }),
            eb.end());
        ASSERT_EQ(ea.size(), eb.size());
        for (size_t i = 0; i < ea.size(); ++i) {
            EXPECT_EQ(ea[i].key, eb[i].key);
            EXPECT_EQ(ea[i].isInt, eb[i].isInt);
            EXPECT_EQ(ea[i].intValue, eb[i].intValue);
            EXPECT_EQ(ea[i].text, eb[i].text);
        }
    }
    luma::PreferenceStore((into / "lumavila.db").string()).deleteKey("user.unreadable");
    fs::path again = into.string() + "-again.json";
    ASSERT_EQ(lumavila(into, "--export-save", again).code, 0);
    EXPECT_EQ(recordsOf(readFile(again)), recordsOf(first));
    // The save it replaced waits in the history.
    luma::SaveHistory history((into / "lumavila-history.db").string());
    auto list = history.list();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().about.kind, "before import");
    EXPECT_EQ(list.front().about.houseName, "Casa da Ana");
    EXPECT_EQ(recordsOf(*history.saveText(list.front().id)), replaced);

    // A store with nothing saved has nothing to export.
    fs::path empty = support::freshDir("export-empty");
    Result none = lumavila(empty, "--export-save", empty.string() + ".json");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no saved game"), std::string::npos) << none.err;
}

// Loading a game replaces the game: the player's settings and the rating prompt's keys are
// the device's and stay as they are, whatever the file holds.
TEST(ExportImport, AnImportReplacesTheGameAndKeepsTheSettingsAndTheRating) {
    fs::path from = playedGame("import-settings-from");
    fs::path into = playedGame("import-settings-into");
    {
        luma::PreferenceStore other((from / "lumavila.db").string());
        other.setString("idioma", "en");
        other.setInt("volumeMusica", 10);
        other.setInt("guiaFeito", 0);
        other.setInt("rate", 0);
        luma::PreferenceStore mine((into / "lumavila.db").string());
        mine.setString("idioma", "pt-BR");
        mine.setInt("volumeMusica", 8);
        mine.setInt("volumeEfeitos", 3);
        mine.setInt("telaCheia", 1);
        mine.setInt("guiaFeito", 1);
        mine.setInt("rate", 1);
        other.setString("initialDate", R"({"value":638000000000000000})");
        mine.setString("initialDate", R"({"value":637000000000000000})");
        // A wall the imported game never painted goes with the replaced game.
        mine.setString("Quarto-9-9", R"({"spriteName":"","r":1,"g":0,"b":0,"a":1})");
    }
    fs::path file = from.string() + ".json";
    ASSERT_EQ(lumavila(from, "--export-save", file).code, 0);
    Result r = lumavila(into, "--import-save", file);
    ASSERT_EQ(r.code, 0) << r.err;

    luma::PreferenceStore a((from / "lumavila.db").string()), b((into / "lumavila.db").string());
    EXPECT_EQ(b.getString("idioma"), "pt-BR");
    EXPECT_EQ(b.getInt("volumeMusica"), 8);
    EXPECT_EQ(b.getInt("volumeEfeitos"), 3);
    EXPECT_EQ(b.getInt("telaCheia"), 1);
    EXPECT_EQ(b.getInt("guiaFeito"), 1);
    EXPECT_EQ(b.getInt("rate"), 1) << "a rated game is never asked again";
    EXPECT_EQ(b.getString("initialDate"), R"({"value":637000000000000000})");
    EXPECT_EQ(b.getString("user"), a.getString("user"));
    EXPECT_EQ(b.getString("Sala de Estar-1-1"), a.getString("Sala de Estar-1-1"));
    EXPECT_FALSE(b.getString("Quarto-9-9")) << "the replaced game's walls went with it";
}

// Export never writes what import would refuse: a store whose player record has item ids
// beyond itemControlId gives no file and one line saying why.
TEST(ExportImport, ExportRefusesWhatImportWouldRefuse) {
    fs::path dir = playedGame("export-refused");
    {
        luma::PreferenceStore store((dir / "lumavila.db").string());
        Json user = Json::parse(store.getString("user").value());
        user["itemControlId"] = 0;
        store.setString("user", user.dump());
    }
    fs::path file = dir.string() + "-refused.json";
    fs::remove(file);
    Result r = lumavila(dir, "--export-save", file);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find("itemControlId"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file));
}
