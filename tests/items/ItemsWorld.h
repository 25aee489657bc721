/*
 * Writes item, room and house templates as JSON into a test world, loads a scene that uses them
 * and offers helpers to act on it. ItemValues feeds itemTemplate, which makes two templates for an
 * item: the shop entry and the placed variant. The ItemsWorld constructor writes all assets before
 * it loads the scene, because the scene and the house refer to them by path. load then gives the
 * user a house before the first frame, in which the house view builds its rooms. After that a test
 * usually places a copy of a shop entry, adds characters and drives the item through its menu or
 * the pointer.
 */
#pragma once
// A small house for the item tests: a translation table, the player state, the message
// pop-ups, a house view with rooms, the item shop and the game's own kitchen menus, item
// menu and sell dialog layouts. Item templates are written per test with the values the
// test needs.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "characters/Character.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "items/ItemMenuController.h"
#include "items/SellOptionsMenuController.h"
#include "platform/Engine.h"
#include "support/TestWorld.h"
#include "ui/MessagePop.h"

namespace items_test {

using luma::Json;

// Reads the file byte for byte. A file that cannot be opened gives an empty string and no error
// here, so a wrong path shows up only where the text is parsed.
inline std::string gameAsset(const std::string& relative) {
    std::ifstream f(std::string(LUMA_SOURCE_ASSETS) + "/" + relative, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// node names the template files and the shop node that entry() searches for, while shown is the
// name given to the Item component. They are equal by default but serve different lookups.
struct ItemValues {
    std::string node = "Cama";
    // The number of an ItemType; tests for other kinds cast the enum value into it.
    int type = 0;
    double price = 30000;
    int exp = 10;
    bool interactable = true;
    bool expLabel = true;  // a seventh child
    // The y pair runs downwards: yMin is the upper edge and yMax the lower one. With these values
    // an item can be at x from -400 to 400 and at y from -200 to 100.
    float xMin = -400, xMax = 400, yMin = 100, yMax = -200;
    bool collider = false;  // pressed through a collision shape instead of pointer events
    std::string shown = "Cama";
};

// An item template in the game's child layout, with the game's own menus.
inline std::string itemTemplate(const ItemValues& s, bool placed) {
    // Width and height match the 120 by 80 box added further down, so both ways of pressing cover
    // the same item size. An item that is not interactable gets empty action names as well as the
    // cleared flag.
    Json item = {{"class", "Item"},
                 {"itemType", s.type},
                 {"buyPrice", s.price},
                 {"name", s.shown},
                 {"width", 120},
                 {"height", 80},
                 {"xMinLimit", s.xMin},
                 {"yMinLimit", s.yMin},
                 {"xMaxLimit", s.xMax},
                 {"yMaxLimit", s.yMax},
                 {"actionName", s.interactable ? "DORMIR" : ""},
                 {"counterActionName", s.interactable ? "ACORDAR" : ""},
                 {"interactable", s.interactable},
                 {"exp", s.exp}};
    // Only the shop entry wires its button to Item.click, which is what buys it. The placed
    // variant has a bare button, so pressing it runs no purchase through the button.
    Json comps = Json::array({item});
    if (placed)
        comps.push_back({{"class", "Button"}});
    else
        comps.push_back({{"class", "Button"},
                         {"size", {200, 200}},
                         {"onClick", Json::array({{{"target", ""}, {"call", "Item.click"}}})}});
    // With the collision shape on, the picture below stops taking raycasts, so a press cannot
    // reach the item through the picture instead.
    if (s.collider) comps.push_back({{"class", "BoxCollider2D"}, {"size", {120, 80}}});
    auto label = [](const char* name) {
        return Json{{"name", name}, {"components", Json::array({{{"class", "TextLabel"}}})}};
    };
    // The order is part of the layout: these six come first and the experience label, when wanted,
    // is appended as the seventh. Inserting a child earlier would shift the ones after it.
    Json children = Json::array({
        {{"name", "BG"}, {"components", Json::array({{{"class", "ImageWidget"}}})}},
        {{"name", "Picture"},
         {"components",
          Json::array({{{"class", "ImageWidget"}, {"raycast", !s.collider}, {"size", {60, 40}}}})}},
        label("Price"),
        label("Name"),
        {{"$include", "Prefabs/UI/ItemMenu.json"}},
        {{"$include", "Prefabs/UI/SellOptions.json"}},
    });
    if (s.expLabel) children.push_back(label("Exp"));
    // A placed item's node is named after the entry with " Variant" added, for example "Cama
    // Variant", matching the file the constructor writes for it.
    Json root = {
        {"name", s.node + (placed ? " Variant" : "")}, {"components", comps}, {"children", children}};
    return root.dump();
}

// The tests compare against the _eng column, so changing a word here changes what they must
// expect: DORMIR gives "Sleep" and PERSONAGEM_OCUPADO gives "Busy".
inline const char* kRows = R"([
  {"_filter": "VENDER", "_eng": "Sell", "_ptBR": "Vender"},
  {"_filter": "VOLTAR", "_eng": "Back", "_ptBR": "Voltar"},
  {"_filter": "VENDA_DIALOGO_ITEM", "_eng": "Sell", "_ptBR": "Vender"},
  {"_filter": "POR", "_eng": "for", "_ptBR": "por"},
  {"_filter": "SALA DE ESTAR", "_eng": "Living room", "_ptBR": "Sala de estar"},
  {"_filter": "QUARTO", "_eng": "Bedroom", "_ptBR": "Quarto"},
  {"_filter": "COZINHA", "_eng": "Kitchen", "_ptBR": "Cozinha"},
  {"_filter": "BANHEIRO", "_eng": "Bathroom", "_ptBR": "Banheiro"},
  {"_filter": "DORMIR", "_eng": "Sleep", "_ptBR": "Dormir"},
  {"_filter": "ACORDAR", "_eng": "Wake up", "_ptBR": "Acordar"},
  {"_filter": "PERSONAGEM_OCUPADO", "_eng": "Busy", "_ptBR": "Ocupado"}
])";

struct ItemsWorld {
    luma::test::TestWorld w{false};

    // houseRooms: room template names in order ("Sala", "Quarto", "Cozinha", "Banheiro").
    explicit ItemsWorld(std::vector<ItemValues> values = {ItemValues{}},
                        std::vector<std::string> houseRooms = {"Sala", "Quarto", "Quarto", "Cozinha",
                                                               "Banheiro"}) {
        // Copied under the same paths that the $include entries use, so the item templates and the
        // scene pick up the game's own layouts.
        w.writeFile("Prefabs/UI/ItemMenu.json", gameAsset("Prefabs/UI/ItemMenu.json"));
        w.writeFile("Prefabs/UI/SellOptions.json", gameAsset("Prefabs/UI/SellOptions.json"));
        w.writeFile("Scenes/Main/Items.json", gameAsset("Scenes/Main/Items.json"));
        // Pairs the short file name used in houseRooms with the name of the room's node: "Sala" is
        // the file, "Sala de Estar" the node.
        const std::pair<const char*, const char*> rooms[] = {{"Sala", "Sala de Estar"},
                                                             {"Quarto", "Quarto"},
                                                             {"Cozinha", "Cozinha"},
                                                             {"Banheiro", "Banheiro"}};
        for (auto& [file, name] : rooms)
            w.writeAsset(std::string("Prefabs/Rooms/") + file, std::string(R"({"name": ")") + name +
                                                                   R"(", "components": [{"class": "Comodo"}],
                  "children": [{"name": "Floor", "children": [{"name": "Walls"}]}]})");
        // The house refers to its rooms by path, and a repeated name is kept. The default list
        // gives five rooms, with bedrooms at index 1 and 2.
        Json comodos = Json::array();
        for (auto& r : houseRooms) comodos.push_back("@Prefabs/Rooms/" + r);
        w.writeAsset(
            "Prefabs/House/Test",
            Json{{"name", "Test"}, {"components", Json::array({{{"class", "House"}, {"comodos", comodos}}})}}
                .dump());
        // Both templates of each item are written, but only the plain one becomes a shop entry.
        Json entries = Json::array();
        for (auto& s : values) {
            w.writeAsset("Prefabs/Items/" + s.node, itemTemplate(s, false));
            w.writeAsset("Prefabs/Items/" + s.node + " Variant", itemTemplate(s, true));
            entries.push_back({{"use", "Prefabs/Items/" + s.node}});
        }
        scene_ = Json::parse(R"({"name": "Root", "children": [
          {"name": "Tradutor", "components": [{"class": "Tradutor"}]},
          {"name": "User", "components": [{"class": "User"}]},
          {"name": "MessagePop", "components": [{"class": "MessagePop", "text": "MessagePop/TextBG/Text",
                                                  "textBG": "MessagePop/TextBG", "failGO": "MessagePop/Fail"}],
           "children": [{"name": "TextBG", "children": [{"name": "Text", "components": [{"class": "TextLabel"}]}]},
                        {"name": "Fail", "children": [{"name": "Label", "components": [{"class": "TextLabel"}]}]}]},
          {"name": "UserInterface", "children": [
            {"name": "HouseController",
             "components": [{"class": "HouseController", "comodosGO": "UserInterface/HouseController/Rooms",
                             "personagensGO": "UserInterface/HouseController/Chars",
                             "leftButton": "UserInterface/HouseController/Left",
                             "rightButton": "UserInterface/HouseController/Right"}],
             "children": [{"name": "Rooms"}, {"name": "Chars"}, {"name": "Left"}, {"name": "Right"}]}]},
          {"name": "HouseSHOP", "components": [{"class": "HouseShopController", "contents": ["HouseSHOP/Page"]}],
           "children": [{"name": "Page"}]},
          {"$include": "Scenes/Main/Items.json"}]})");
        // The scene is patched by position: child 0 is the Tradutor node and child 4 is HouseSHOP,
        // whose first child is the page. Adding or moving a top-level node above them means
        // changing these indices.
        scene_["children"][0]["components"][0]["textos"] = Json::parse(kRows);
        scene_["children"][4]["children"][0]["children"] = entries;
        load(true);
    }

    // Loads the scene: a new game in the test house, or a restore of the stored record.
    void load(bool newGame) {
        // The User component exists only once the scene is loaded, so the house can be set or
        // restored only after this.
        w.loadScene(scene_.dump());
        if (newGame)
            user()->house = w.engine->templates().loadComponent<House>("Prefabs/House/Test");
        else
            user()->loadUser();
        w.frames(1);  // the house view starts: rooms built and filled, first room shown
    }

    // Kept after the constructor so that load can build the same scene again.
    luma::Json scene_;

    luma::Engine& engine() { return *w.engine; }
    // Looked up on each call, so the result stays right after load has replaced the scene. A test
    // that keeps the pointer across a load would hold the old node's component.
    User* user() { return w.find("User")->getComponent<User>(); }
    HouseController* house() { return w.find("HouseController")->getComponent<HouseController>(); }
    // Gives null when the shop page has no node of that name.
    Item* entry(const std::string& name = "Cama") {
        luma::SceneNode* n = w.find("HouseSHOP/Page/" + name);
        return n ? n->getComponent<Item>() : nullptr;
    }
    // Places a copy of the shop entry in the shown room, as a purchase does.
    Item* place(const std::string& name = "Cama") {
        // Relies on the new item being added at the end of the user's list, which is where the
        // next line takes it from.
        house()->editarItem(entry(name));
        return user()->getHouseItens().back().get();
    }
    void showRoom(int index) {
        // The index is set along with the activation, so that the house view's idea of the current
        // room agrees with the room on display. It is not checked against the number of rooms.
        house()->comodoAtual = index;
        house()->ativarComodo(index);
    }
    // A live character of the house view with the given state.
    Character* character(bool selected, bool dormindo = false, Item* on = nullptr) {
        // The state is written straight into the fields and no item action runs, so a test can
        // start with a sleeper at once. The character must also join the user's scene characters,
        // the list the tests read it back from.
        luma::SceneNode* n = engine().createNode("Char", w.find("UserInterface/HouseController/Chars"));
        auto* c = n->addComponent<Character>();
        c->selected = selected;
        c->dormindo = dormindo;
        c->selectedItem = on;
        user()->getSceneCharacters().emplace_back(c);
        return c;
    }
    // Null until some item menu has been opened.
    ItemMenuController* menu() { return ItemMenuController::INSTANCE.get(); }
    luma::SceneNode* ui() { return w.find("UserInterface"); }
    // The failure pop-up's text while it shows, else "".
    std::string failText() {
        luma::SceneNode* fail = w.engine->find("MessagePop")->getComponent<MessagePop>()->failGO.get();
        return fail->activeSelf() ? fail->child(0)->getComponent<luma::TextLabel>()->text : "";
    }
    // Unlike failText, this does not ask whether the pop-up is showing, so it can return the text
    // of an earlier message.
    std::string floatingText() {
        luma::SceneNode* bg = w.engine->find("MessagePop")->getComponent<MessagePop>()->textBG.get();
        return bg->child(0)->getComponent<luma::TextLabel>()->text;
    }
};

// A null reference counts as not shown, so a missing button and a hidden one look the same here.
inline bool shown(const luma::Ref<luma::SceneNode>& n) {
    return n && n->activeSelf();
}

}  // namespace items_test
