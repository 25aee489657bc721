// Every key the game asks the translation table for, found where it is written (the
// code's key constants and literals, and the scene data that hands keys to labels, item
// menus, room names and error calls), must have both wordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "e2e/GameRun.h"
#include "house/HouseController.h"
#include "platform/Registry.h"
#include "support/TestWorld.h"
#include "ui/Tradutor.h"

namespace fs = std::filesystem;
using luma::Json;

namespace {

const fs::path kAssets = LUMA_SOURCE_ASSETS;
const fs::path kSources = fs::path(LUMA_SOURCE_ASSETS).parent_path() / "src";

// key -> where it was found (the first place).
using Keys = std::map<std::string, std::string>;

void add(Keys& keys, const std::string& key, const std::string& where) {
    keys.emplace(key, where);
}

bool isKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every text that follows `marker` up to the next `stop` character (plain scanning: the
// standard regex trips the compiler's sanitizer build).
std::vector<std::string> after(const std::string& text, const std::string& marker, char stop) {
    std::vector<std::string> out;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        size_t from = at + marker.size(), to = text.find(stop, from);
        if (to != std::string::npos) out.push_back(text.substr(from, to - from));
    }
    return out;
}

std::string keyName(const std::string& text, size_t from) {
    size_t to = from;
    while (to < text.size() && isKeyChar(text[to])) ++to;
    return text.substr(from, to - from);
}

Keys codeKeys() {
    // The values of the key constants, as declared: static inline const std::string _X = "...";
    std::map<std::string, std::string> constants;
    const std::string header = e2e::readAll(kSources / "ui/Tradutor.h");
    for (const std::string& decl : after(header, "static inline const std::string ", ';')) {
        const std::string name = keyName(decl, 0);
        const size_t open = decl.find('"'), close = decl.rfind('"');
        if (!name.empty() && name[0] == '_' && open != std::string::npos && close > open)
            constants[name] = decl.substr(open + 1, close - open - 1);
    }

    // Every declared key counts, used or not yet: the table is the game's promise.
    Keys keys;
    for (const auto& [name, value] : constants) add(keys, value, "ui/Tradutor.h (" + name + ")");
    for (const auto& e : fs::recursive_directory_iterator(kSources)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string where = fs::relative(e.path(), kSources).string();
        const std::string text = e2e::readAll(e.path());
        for (size_t at = text.find("Tradutor::_"); at != std::string::npos;
             at = text.find("Tradutor::_", at + 1)) {
            auto c = constants.find(keyName(text, at + 10));
            if (c != constants.end()) add(keys, c->second, where);
        }
        for (const char* call : {"getText(\"", "texto(\""})
            for (const std::string& key : after(text, call, '"')) add(keys, key, where);
    }
    return keys;
}

bool hasComponent(const Json& node, const std::string& cls) {
    if (!node.contains("components")) return false;
    for (const Json& c : node["components"])
        if (c.value("class", std::string()) == cls) return true;
    return false;
}

Json loadAsset(const std::string& resource) {
    return Json::parse(e2e::readAll(kAssets / (resource + ".json")), nullptr, false);
}

void walk(const Json& v, const std::string& where, Keys& keys) {
    if (v.is_array()) {
        for (const Json& x : v) walk(x, where, keys);
        return;
    }
    if (!v.is_object()) return;

    // A label translated once by its Dicionario: its scene text is the key. A node made
    // from a template may set the text of the template's label.
    bool dicionario = hasComponent(v, "Dicionario");
    if (!dicionario && v.contains("use") && v["use"].is_string()) {
        Json used = loadAsset(v["use"].get<std::string>());
        dicionario = used.is_object() && hasComponent(used, "Dicionario");
    }
    if (dicionario) {
        std::string key;
        if (v.contains("components"))
            for (const Json& c : v["components"])
                if (c.value("class", std::string()) == "TextLabel" ||
                    c.value("class", std::string()) == "PlainTextLabel")
                    key = c.value("text", std::string());
        if (v.contains("set") && v["set"].is_object())
            for (const char* cls : {"TextLabel", "PlainTextLabel"})
                if (v["set"].contains(cls) && v["set"][cls].contains("text"))
                    key = v["set"][cls]["text"].get<std::string>();
        add(keys, key, where + " (label " + v.value("name", std::string("?")) + ")");
    }
    if (v.contains("components") && v["components"].is_array()) {
        for (const Json& c : v["components"]) {
            const std::string cls = c.value("class", std::string());
            // The item menu translates the action captions.
            if (cls == "Item")
                for (const char* f : {"actionName", "counterActionName"})
                    if (!c.value(f, std::string()).empty())
                        add(keys, c[f].get<std::string>(), where + " (" + f + ")");
            // A house's rooms are shown by the key of their name.
            if (cls == "House" && c.contains("comodos"))
                for (const Json& r : c["comodos"]) {
                    std::string path = r.get<std::string>();
                    std::string name = path.substr(path.find_last_of('/') + 1);
                    add(keys, HouseController::roomTextKey(name + "-1"), where + " (room " + name + ")");
                }
        }
    }
    // Wired calls that pass a key to the table.
    static const std::set<std::string> keyCalls = {"CharacterSelectController.callError",
                                                   "Dicionario.traduzir", "Dicionario.traduzirComumText"};
    if (v.contains("call") && v["call"].is_string() && keyCalls.count(v["call"].get<std::string>()) &&
        v.contains("args") && !v["args"].empty() && v["args"][0].is_string())
        add(keys, v["args"][0].get<std::string>(), where + " (" + v["call"].get<std::string>() + ")");

    for (const auto& [k, x] : v.items()) walk(x, where, keys);
}

Keys sceneDataKeys() {
    Keys keys;
    for (const auto& e : fs::recursive_directory_iterator(kAssets)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        const std::string where = fs::relative(e.path(), kAssets).string();
        if (where.rfind("Texts", 0) == 0) continue;
        Json j = Json::parse(e2e::readAll(e.path()), nullptr, false);
        if (j.is_discarded()) {
            ADD_FAILURE() << where << " is not JSON";
            continue;
        }
        walk(j, where, keys);
    }
    return keys;
}

void expectBothWordings(const Keys& keys) {
    luma::test::TestWorld w(/*gameAssets=*/true);
    ASSERT_TRUE(w.loadScene(R"({"name": "Main", "children": [{"$include": "Scenes/Main/Game.json"}]})"));
    ASSERT_TRUE(Tradutor::INSTANCE);
    Tradutor& t = *Tradutor::INSTANCE.get();
    for (const auto& [key, where] : keys) {
        for (const char* lang : {"en", "pt-BR"}) {
            w.system->lang = lang;
            auto text = t.getText(key);
            EXPECT_TRUE(text.has_value()) << "no row for \"" << key << "\" (" << where << ")";
            if (text) {
                EXPECT_FALSE(text->empty())
                    << "empty " << lang << " wording of \"" << key << "\" (" << where << ")";
            }
        }
    }
}

TEST(TranslationTable, HoldsBothWordingsOfEveryKeyTheCodeAsksFor) {
    Keys keys = codeKeys();
    // The scan itself must find the keys, or the test would pass on nothing.
    for (const char* known : {"_SALDO_INSUFICIENTE", "ENERGIA_CARREGADA", "JOGO_GRAVADO", "SALA DE ESTAR"})
        EXPECT_TRUE(keys.count(known)) << known;
    EXPECT_GE(keys.size(), 29u);
    expectBothWordings(keys);
}

TEST(TranslationTable, HoldsBothWordingsOfEveryKeyTheSceneDataPassesOn) {
    Keys keys = sceneDataKeys();
    for (const char* known :
         {"JOGAR", "DORMIR", "PARAR_BANHO", "QUINTAL", "NOME_VAZIO", "TRABALHOS", "TOMAR_BANHO_CHUVEIRO"})
        EXPECT_TRUE(keys.count(known)) << known;
    EXPECT_EQ(keys.count(""), 0u) << "a translated label without a key: " << (keys.count("") ? keys[""] : "");
    expectBothWordings(keys);
}

}  // namespace

namespace {

// Every screen of a first session, each dumped whole after the line "=<screen>": the
// title, the house choice with its name panel, the character creation with its name
// panel, every room, every page of the shop, an item's menu and sell dialog, the colour
// picker, the jobs, the three kitchen menus, the floating texts of a purchase and the ad
// stand-in. The names the player types are the player's own, in no language.
const char* const kEveryScreen = R"S(frames 2
echo =title
dump
click Jogar
frames 2
click casa-a
frames 1
echo =houseChoice
dump
type HouseChoice/NameChoice/Input Vila Ana
click Comprar
frames 2
click Slot-ana
frames 1
echo =creation
dump
type CharacterWindow/NameChoice/Input Ana
click Confirm
frames 5
echo =livingRoom
dump
click Right
frames 1
echo =bedroom
dump
wait 87
click Loja
frames 1
echo =shopLivingRoom
dump
click AbaQuarto
frames 1
echo =shopBedroom
dump
click Paginas/Quarto/Cama
frames 1
echo =purchase
dump
click Loja
frames 1
click AbaCozinha
frames 1
echo =shopKitchen
dump
click AbaBanheiro
frames 1
echo =shopBathroom
dump
click AbaQuintal
frames 1
echo =shopBackYard
dump
click UserInterface/HouseSHOP/Fechar
frames 150
press "Cama Variant(Clone)"
frames 1
release "Cama Variant(Clone)"
frames 1
echo =itemMenu
dump
click UserInterface/ItemMenu/SellButton
frames 1
echo =sellDialog
dump
click UserInterface/SellOptions/BackButton
frames 1
click Parede1
frames 1
echo =colourPicker
dump
click Parede1
frames 1
click JobsOpen
frames 2
echo =jobs
dump
click Jobs/JobsWindow/Fechar
frames 1
call ItemController ItemController.mostrarGeladeira
frames 1
echo =fridge
dump
call ItemController ItemController.esconderGeladeira
call ItemController ItemController.abrirArmario
frames 1
echo =cupboard
dump
click ArmarioMenu/CloseButton
call ItemController ItemController.abrirFogao
frames 1
echo =stove
dump
click FogaoMenu/CloseButton
click Right
frames 1
echo =kitchen
dump
click Right
frames 1
echo =bathroom
dump
call AdManager AdManager.ShowServiceRewardVideoAd
frames 1
echo =rewardedVideo
dump
)S";

const char* const kScreens[] = {
    "title",    "houseChoice", "creation",     "livingRoom",   "bedroom",  "shopLivingRoom", "shopBedroom",
    "purchase", "shopKitchen", "shopBathroom", "shopBackYard", "itemMenu", "sellDialog",     "colourPicker",
    "jobs",     "fridge",      "cupboard",     "stove",        "kitchen",  "bathroom",       "rewardedVideo"};

// The texts shown below the nodes of that name in a dump (only those shown: every shop
// entry carries a hidden sell dialog of its own).
std::vector<std::string> textsUnder(const Json& scene, const std::string& name) {
    std::vector<std::string> out;
    std::function<void(const Json&, bool)> walk = [&](const Json& n, bool inside) {
        if (!n.value("active", false)) return;
        inside = inside || n.value("name", std::string()) == name;
        if (inside && !n.value("text", std::string()).empty()) out.push_back(n["text"].get<std::string>());
        for (const Json& c : n["children"]) walk(c, inside);
    };
    for (const Json& r : scene["roots"]) walk(r, false);
    return out;
}

bool anyHas(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(TranslationTable, EveryCaptionOnEveryScreenIsInThePlayersLanguage) {
    for (const std::string lang : {"en", "pt-BR"}) {
        SCOPED_TRACE(lang);
        const std::string other = lang == "en" ? "pt-BR" : "en";
        auto run = e2e::runGame(support::freshDir("every-screen-" + lang), kEveryScreen, lang);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;
        size_t seenAsOther = 0;
        for (const char* screen : kScreens) {
            Json scene = run.at(screen);
            for (const std::string& bad : e2e::untranslatedTexts(scene, lang))
                ADD_FAILURE() << screen << ": " << bad;
            seenAsOther += e2e::untranslatedTexts(scene, other).size();
        }
        // Judged as the other language the same screens are full of mistakes: the check
        // does see the texts.
        EXPECT_GE(seenAsOther, 100u);

        // An item's or a food's name is shown as its templates write it, in either language.
        const auto shop = textsUnder(run.at("shopBedroom"), "Quarto");
        EXPECT_TRUE(std::count(shop.begin(), shop.end(), "Cama")) << "the bed's card";
        const auto fridge = textsUnder(run.at("fridge"), "GeladeiraMenu");
        EXPECT_TRUE(std::count(fridge.begin(), fridge.end(), "Salada")) << "the salad";
        EXPECT_TRUE(std::count(fridge.begin(), fridge.end(), "Suco")) << "the juice";
        const auto sell = textsUnder(run.at("sellDialog"), "SellOptions");
        EXPECT_TRUE(
            anyHas(sell, e2e::wording("VENDA_DIALOGO_ITEM", lang) + " Cama " + e2e::wording("POR", lang)))
            << "the sell question names the bed";
        const auto ad = textsUnder(run.at("rewardedVideo"), "AdOverlay");
        EXPECT_TRUE(anyHas(ad, e2e::wording("VIDEO_RECOMPENSADO", lang)));
        EXPECT_TRUE(anyHas(ad, e2e::wording("PULAR", lang)));
    }
}
