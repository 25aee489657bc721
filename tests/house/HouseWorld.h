#pragma once
// A small house scene for the house tests: the player state, the translation table, the
// pop-ups, the interface with two windows and a house menu, and the item shop, over
// room, house, item and character templates written by the test.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "characters/Character.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "house/HouseShopController.h"
#include "house/HouseUpgradeController.h"
#include "house/UserInterfaceController.h"
#include "items/Item.h"
#include "support/TestWorld.h"
#include "ui/Tradutor.h"

namespace house_test {

using luma::SceneNode;
using luma::TextLabel;

inline std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

struct HouseWorld : ::testing::Test {
    luma::test::TestWorld w{false};

    // A room template: the floor holds the wall container with the given walls.
    void room(const std::string& name,
              const std::string& walls = R"([{"name": "Parede1"}, {"name": "Parede2"}])") {
        w.writeAsset("Prefabs/Rooms/" + name, R"({"name": ")" + name +
                                                  R"(", "components": [{"class": "Comodo"}],
            "children": [{"name": "Piso", "children": [{"name": "Paredes", "children": )" +
                                                  walls + "}]}]}");
    }

    // A house template with its house view: rooms, arrows, labels and characters' place.
    void house(const std::string& name, const std::vector<std::string>& rooms, int lvl = 1,
               double buyValue = 7500) {
        std::vector<std::string> refs;
        for (auto& r : rooms) refs.push_back("@Prefabs/Rooms/" + r);
        w.writeAsset("Prefabs/House/" + name, R"({"name": ")" + name + R"(", "components": [{"class": "House",
            "sprite": "Texture/Houses/)" + name + R"(", "buyValue": )" +
                                                  std::to_string(buyValue) + R"(, "lvl": )" +
                                                  std::to_string(lvl) + R"(, "comodos": )" + jsonList(refs) +
                                                  R"(}],
            "children": [{"name": "HouseController", "components": [{"class": "HouseController",
                "houseValue": "HouseController/Saldo", "comodosGO": "HouseController/Comodos",
                "leftButton": "HouseController/Left", "rightButton": "HouseController/Right",
                "nomeComodoTX": "HouseController/NomeComodo", "statusTX": "HouseController/Status",
                "personagensGO": "HouseController/Personagens", "houseNameTX": "HouseController/NomeCasa"}],
              "children": [{"name": "Comodos"}, {"name": "Personagens"},
                {"name": "Left", "components": [{"class": "Button", "onClick": [{"target": "HouseController", "call": "HouseController.voltarComodo"}]}]},
                {"name": "Right", "components": [{"class": "Button", "onClick": [{"target": "HouseController", "call": "HouseController.passarComodo"}]}]},
                {"name": "Saldo", "components": [{"class": "TextLabel"}]},
                {"name": "NomeComodo", "components": [{"class": "TextLabel"}]},
                {"name": "NomeCasa", "components": [{"class": "TextLabel"}]},
                {"name": "Status", "components": [{"class": "TextLabel"}]}]}]})");
    }

    // A shop entry and, unless told otherwise, its placed form "<name> Variant".
    void item(const std::string& name, double price, bool withVariant = true) {
        auto tmpl = [&](const std::string& n, bool placed) {
            return R"({"name": ")" + n + R"(", "components": [{"class": "Item", "buyPrice": )" +
                   std::to_string(price) + R"(, "name": "Nice )" + name +
                   R"(", "width": 120, "height": 80})" +
                   (placed ? R"(, {"class": "Button", "enabled": false})" : "") + R"(],
                "children": [{"name": "bg", "components": [{"class": "ImageWidget"}]},
                  {"name": "img", "components": [{"class": "ImageWidget", "size": [10, 10]}]},
                  {"name": "price", "components": [{"class": "TextLabel"}]},
                  {"name": "nome", "components": [{"class": "TextLabel"}]},
                  {"name": "menu"}, {"name": "venda"}]})";
        };
        w.writeAsset("Prefabs/Items/" + name, tmpl(name, false));
        if (withVariant) w.writeAsset("Prefabs/Items/" + name + " Variant", tmpl(name + " Variant", true));
    }

    // The scene; `menuExtra` goes into the house menu template (the upgrade panel).
    void scene(const std::string& menuExtra = "", const std::string& shopEntries = "") {
        w.writeAsset("Prefabs/Character/ana", R"({"name": "ana", "components": [{"class": "ImageWidget",
            "sprite": "Texture/Characters/ana/idle"}, {"class": "Character"}]})");
        w.loadScene(R"({"name": "Root", "children": [
          {"name": "User", "components": [{"class": "User"}]},
          {"name": "Tradutor", "components": [{"class": "Tradutor", "textos": [
            {"_filter": "SALA DE ESTAR", "_eng": "Living room", "_ptBR": "Sala de estar"},
            {"_filter": "QUARTO", "_eng": "Bedroom", "_ptBR": "Quarto"},
            {"_filter": "COZINHA", "_eng": "Kitchen", "_ptBR": "Cozinha"},
            {"_filter": "A", "_eng": "Room A", "_ptBR": "Sala A"},
            {"_filter": "WOW_CASA", "_eng": "Wow, House +1", "_ptBR": "Uau, casa +1"},
            {"_filter": "_SEU_SALDO", "_eng": "Your balance", "_ptBR": "Seu saldo"},
            {"_filter": "_SALDO_INSUFICIENTE", "_eng": "Not enough money", "_ptBR": "Saldo insuficiente"},
            {"_filter": "_NOME_INVALIDO", "_eng": "Invalid name", "_ptBR": "Nome invalido"},
            {"_filter": "PRECISA_CASA_LVL_3", "_eng": "Needs a level 3 house", "_ptBR": "Precisa casa nivel 3"}]}]},
          {"name": "MessagePop", "components": [{"class": "MessagePop", "successGO": "MessagePop/Ok",
              "failGO": "MessagePop/Fail", "text": "MessagePop/Float/Text", "textBG": "MessagePop/Float"}],
            "children": [{"name": "Ok", "children": [{"name": "T", "components": [{"class": "TextLabel"}]}]},
              {"name": "Fail", "children": [{"name": "T", "components": [{"class": "TextLabel"}]}]},
              {"name": "Float", "children": [{"name": "Text", "components": [{"class": "TextLabel"}]}]}]},
          {"name": "UserInterface", "components": [{"class": "UserInterfaceController", "user": "User",
              "actualWindow": "UserInterface/W1", "windows": ["UserInterface/W1", "UserInterface/W2"],
              "houseMenuPrefab": "UserInterface/HouseMenu"}],
            "children": [{"name": "W1", "components": [{"class": "Window", "id": 1}]},
              {"name": "W2", "components": [{"class": "Window", "id": 2}]},
              {"name": "HouseMenu", "active": false, "components": [{"class": "HouseMenuController"}],
               "children": [)" +
                    menuExtra + R"(]}]},
          {"name": "HouseSHOP", "components": [{"class": "HouseShopController",
              "contents": ["HouseSHOP/P1", "HouseSHOP/P2", "HouseSHOP/Quintal"], "quintal": "HouseSHOP/Quintal"}],
            "children": [{"name": "P1", "children": [)" +
                    shopEntries + R"(]}, {"name": "P2"}, {"name": "Quintal"}]}]})");
        ASSERT_NE(w.find("User"), nullptr) << "the scene did not load";
    }

    User* user() { return w.find("User")->getComponent<User>(); }
    House* houseTemplate(const std::string& name) {
        return w.engine->templates().loadComponent<House>("Prefabs/House/" + name);
    }
    UserInterfaceController* ui() { return w.find("UserInterface")->getComponent<UserInterfaceController>(); }
    HouseController* hc() {
        SceneNode* n = w.find("HouseController");
        return n ? n->getComponent<HouseController>() : nullptr;
    }
    HouseShopController* shop() { return w.find("HouseSHOP")->getComponent<HouseShopController>(); }

    // Makes the named house the player's and builds its view, as a restore does.
    HouseController* view(const std::string& houseName) {
        user()->house = houseTemplate(houseName);
        ui()->instantiateHouse();
        w.frames(1);
        return hc();
    }

    std::vector<std::string> roomNames() {
        std::vector<std::string> out;
        for (auto& r : hc()->comodos) out.push_back(r ? r->name() : "(gone)");
        return out;
    }

    // A detached item as the restore makes it from a saved record.
    Item* savedItem(const std::string& name, const std::string& comodo, float x, float y, int sibling,
                    int id) {
        SceneNode* n =
            w.engine->instantiateDetached(*w.engine->templates().load("Prefabs/Items/" + name + " Variant"));
        Item* it = n->getComponent<Item>();
        it->setComodoName(comodo);
        it->setPosX(x);
        it->setPosY(y);
        it->setSiblingIndex(sibling);
        it->setId(id);
        return it;
    }

    // A shop entry of the scene, as shown in the shop.
    Item* shopEntry(const std::string& name) {
        SceneNode* n = w.engine->find("HouseSHOP/P1/" + name);
        return n ? n->getComponent<Item>() : nullptr;
    }

    std::string floatingText() {
        SceneNode* f = w.engine->find("MessagePop/Float");
        if (!f || !f->activeSelf()) return "(hidden)";
        return f->findChild("Text")->getComponent<TextLabel>()->text;
    }
    std::string failText() {
        SceneNode* f = w.engine->find("MessagePop/Fail");
        if (!f || !f->activeSelf()) return "(hidden)";
        return f->findChild("T")->getComponent<TextLabel>()->text;
    }

    static bool shown(SceneNode* n) { return n && n->activeInHierarchy(); }
    static bool visible(Character* c) { return c->node()->localScale().x > 0; }
};

}  // namespace house_test
