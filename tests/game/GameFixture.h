/*
 * Holds the JSON text of a miniature game and wraps it in GameWorld, which the tests drive.
 * Constructing a GameWorld writes the templates but loads no scene, so start() or startWith() has
 * to run before user() or room() can be used. startWith() stores a save record first, so that the
 * scene comes up on it. Scene and templates refer to each other by asset path and node name, so a
 * rename on one side has to be made on the other.
 */
#pragma once
// A small game world for the player-state tests: a house of two rooms with its house
// view, two character kinds, two placed-item templates, the upgrade panel, the
// experience display and the pop-ups.

#include <fstream>
#include <sstream>
#include <string>

#include "characters/Character.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseUpgradeController.h"
#include "items/Item.h"
#include "platform/Engine.h"
#include "support/TestWorld.h"

namespace gametest {

// The two labels start as "scene" and the bar at 0.3, so a test can tell whether the game has
// written to them yet. House 2 and house 3 share one template.
inline const char* kScene = R"({"name": "Root", "children": [
  {"name": "User", "components": [{"class": "User"}]},
  {"name": "DataManager", "components": [{"class": "DataManager", "user": "User"}]},
  {"name": "Tradutor", "components": [{"class": "Tradutor", "textos": [
     {"_filter": "JOGO_GRAVADO", "_eng": "Game saved", "_ptBR": "Jogo gravado"},
     {"_filter": "JOGO_NAO_GRAVADO", "_eng": "Could not save", "_ptBR": "Não foi possível salvar"},
     {"_filter": "SEM_GRAVACAO", "_eng": "Progress cannot be saved in this folder", "_ptBR": "-"},
     {"_filter": "ARQUIVO_DANIFICADO", "_eng": "The save file was damaged", "_ptBR": "-"},
     {"_filter": "ARQUIVO_RECRIADO", "_eng": "The save file was made again", "_ptBR": "-"},
     {"_filter": "OUTRA_COPIA", "_eng": "Another copy is using this folder", "_ptBR": "-"}]}]},
  {"name": "UserInterface", "components": [
     {"class": "UserInterfaceController", "user": "User", "houseMenuPrefab": "HouseMenu"}]},
  {"name": "HouseMenu", "active": false, "children": [
     {"name": "HouseUpgrade", "components": [{"class": "HouseUpgradeController",
        "house1": "@Prefabs/House/casa", "house2": "@Prefabs/House/casa2", "house3": "@Prefabs/House/casa2"}]}]},
  {"name": "Bar", "children": [
     {"name": "ExpValueText", "components": [{"class": "TextLabel", "text": "scene"}]},
     {"name": "lvlValueText", "components": [{"class": "TextLabel", "text": "scene"}]},
     {"name": "ExpValueBar", "components": [{"class": "ImageWidget", "fill": 0.3}]},
     {"name": "Save", "components": [{"class": "GameController"}]}]},
  {"name": "Pops", "components": [{"class": "MessagePop", "successGO": "Pops/S", "failGO": "Pops/F",
     "text": "Pops/BG/T", "textBG": "Pops/BG"}], "children": [
     {"name": "S", "children": [{"name": "L", "components": [{"class": "TextLabel"}]}]},
     {"name": "F", "children": [{"name": "L", "components": [{"class": "TextLabel"}]}]},
     {"name": "BG", "children": [{"name": "T", "components": [{"class": "TextLabel"}]}]}]}
]})";

// The name is pasted into the JSON unescaped, so it must hold no quote or backslash. "Rooms" and
// "People" are the empty nodes that the controller is pointed at, and both room paths must be
// among the assets GameWorld writes.
inline std::string house(const char* name, int lvl) {
    return std::string(R"({"name": ")") + name + R"(", "components": [{"class": "House", "lvl": )" +
           std::to_string(lvl) + R"(, "comodos": ["@Prefabs/Rooms/Quarto", "@Prefabs/Rooms/Cozinha"]}],
      "children": [
        {"name": "HouseController", "components": [{"class": "HouseController", "comodosGO": "Rooms",
           "personagensGO": "People"}]},
        {"name": "Rooms"}, {"name": "People"}]})";
}

// Fundo is a child of the room and counts in childCount(): a room with one item in it has two
// children.
inline std::string roomTemplate(const char* name) {
    return std::string(R"({"name": ")") + name +
           R"(", "components": [{"class": "Comodo"}], "children": [{"name": "Fundo", "children": [{"name": "Paredes"}]}]})";
}

inline std::string character(const char* name, int genero) {
    return std::string(R"({"name": ")") + name + R"(", "components": [{"class": "Character", "genero": )" +
           std::to_string(genero) + R"(, "nameTX": "Name"}],
      "children": [{"name": "Name", "components": [{"class": "TextLabel", "text": "?"}]}]})";
}

// The stream prints six significant digits by default: 30000 and 12345 come out whole, but 1234567
// would become 1.23457e+06 and change the price. The component's own name is "x" for every item;
// only the node name differs.
inline std::string item(const char* name, double price) {
    std::ostringstream s;
    s << R"({"name": ")" << name << R"(", "tag": "Item", "components": [{"class": "Item", "buyPrice": )"
      << price << R"(, "name": "x"}]})";
    return s.str();
}

// A file that cannot be opened gives an empty string, not an error. Line ends at the end of the
// file are cut off, since the text is stored as the record itself.
inline std::string readGolden(const std::string& file) {
    std::ifstream in(std::string(LUMA_TEST_DATA) + "/saves/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

struct GameWorld {
    GameWorld() {
        w.restart();  // a store file, so that restart() is the next run on the same saves
        w.writeAsset("Prefabs/Rooms/Quarto", roomTemplate("Quarto"));
        w.writeAsset("Prefabs/Rooms/Cozinha", roomTemplate("Cozinha"));
        w.writeAsset("Prefabs/House/casa", house("casa", 1));
        w.writeAsset("Prefabs/House/casa2", house("casa2", 2));
        w.writeAsset("Prefabs/Character/ana", character("ana", 1));
        w.writeAsset("Prefabs/Character/davi", character("davi", 0));
        w.writeAsset("Prefabs/Items/Cama Variant", item("Cama Variant", 30000));
        w.writeAsset("Prefabs/Items/Sofa Variant", item("Sofa Variant", 12345));
    }

    // Stores `record` under "user" and starts the game on it (a new run).
    void startWith(const std::string& record) {
        // The order matters: the record must be in the store before the restart begins the next
        // run, and the scene is loaded last so that it starts on that record.
        w.engine->prefs().setString("user", record);
        w.restart();
        start();
    }
    // Without startWith() before it, the player begins with 7500 in money at level 1, which the
    // money tests count on. One frame runs before the test goes on.
    void start() {
        w.loadScene(kScene);
        w.frames(1);
    }
    User& user() { return *w.find("User")->getComponent<User>(); }
    std::string stored() { return w.engine->prefs().getString("user").value_or("<none>"); }
    // Looks in the level 1 house first, then in the level 2 one, and gives null when neither is in
    // the scene. Placed rooms carry a number, as in "Quarto-1".
    luma::SceneNode* room(const std::string& name) {
        luma::SceneNode* rooms = w.find("casa(Clone)/Rooms");
        if (!rooms) rooms = w.find("casa2(Clone)/Rooms");
        return rooms ? rooms->findChild(name) : nullptr;
    }

    luma::test::TestWorld w;
};

}  // namespace gametest
