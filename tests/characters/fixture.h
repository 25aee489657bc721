#pragma once
// A small household for the character tests: the player state, the translation table
// (every wording equal to its key, so a shown text names its key), the pop-ups, a house
// controller with its status line, and characters and items placed by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/Character.h"
#include "game/User.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "platform/Widgets.h"
#include "support/TestWorld.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

namespace chartest {

using luma::SceneNode;
using luma::test::TestWorld;

inline const std::vector<std::string> kKeys = {
    Tradutor::_ENERGIA_BAIXA,
    Tradutor::_FOME_ALTA,
    Tradutor::_FELICIDADE_BAIXA,
    Tradutor::_ENERGIA_CARREGADA,
    Tradutor::_FELICIDADE_CARREGADA,
    Tradutor::_PERSONAGEM_OCUPADO,
    Tradutor::_SEM_PERSONAGEM_SELECIONADO,
    Tradutor::_IMPOSSIVEL_COMER_DORMINDO,
    Tradutor::_APENAS_UM_POR_VEZ_PODE_COMER,
    Tradutor::_SALDO_INSUFICIENTE,
    Tradutor::_ERRO_NOME_GRANDE,
};

inline std::string tradutorNode() {
    std::string rows;
    for (auto& k : kKeys) {
        if (!rows.empty()) rows += ",";
        rows += R"({"_filter":")" + k + R"(","_eng":")" + k + R"(","_ptBR":")" + k + R"("})";
    }
    return R"({"name":"Tradutor","components":[{"class":"Tradutor","textos":[)" + rows + "]}]}";
}

inline std::string messagePopNode() {
    return R"({"name":"MessagePop","components":[{"class":"MessagePop","successGO":"MessagePop/Success",
      "failGO":"MessagePop/Fail","text":"MessagePop/TextBG/Text","textBG":"MessagePop/TextBG"}],
      "children":[
        {"name":"Success","children":[{"name":"Label","components":[{"class":"TextLabel"}]}]},
        {"name":"Fail","children":[{"name":"Label","components":[{"class":"TextLabel"}]}]},
        {"name":"TextBG","children":[{"name":"Text","components":[{"class":"TextLabel"}]}]}]})";
}

// One character node under the node at parentPath, with its bars and panel.
inline std::string characterNode(const std::string& name, const std::string& parentPath) {
    std::string p = parentPath + "/" + name + "/";
    return R"({"name":")" + name + R"(","pos":[0,-180],"components":[
        {"class":"ImageWidget","sprite":"Texture/Characters/ana/idle","size":[120,200]},
        {"class":"AnimatorRef"},
        {"class":"Character","nome":")" +
           name + R"(","genero":1,"animator":")" + p + R"(",
         "energyImage":")" +
           p + R"(Panel/EnergyBar","energyValue":")" + p + R"(Panel/EnergyValue",
         "fomeImage":")" +
           p + R"(Panel/FomeBar","fomeValue":")" + p + R"(Panel/FomeValue",
         "felicidadeImage":")" +
           p + R"(Panel/FelicidadeBar","felicidadeValue":")" + p + R"(Panel/FelicidadeValue",
         "nameTX":")" +
           p + R"(Name","profileMenu":")" + p + R"(Panel"}],
      "children":[
        {"name":"Name","components":[{"class":"TextLabel"}]},
        {"name":"Panel","active":false,"children":[
          {"name":"EnergyBar","components":[{"class":"ImageWidget"}]},
          {"name":"EnergyValue","components":[{"class":"TextLabel"}]},
          {"name":"FomeBar","components":[{"class":"ImageWidget"}]},
          {"name":"FomeValue","components":[{"class":"TextLabel"}]},
          {"name":"FelicidadeBar","components":[{"class":"ImageWidget"}]},
          {"name":"FelicidadeValue","components":[{"class":"TextLabel"}]}]}]})";
}

// An item of the given kind at (x, y) under Items; with a spot, its faceLocation is the
// child "Face" at (10, 20) inside it.
inline std::string itemNode(const std::string& name, ItemType type, float x, float y, bool spot = true) {
    std::string face = spot ? R"(,"faceLocation":"Items/)" + name + R"(/Face")" : "";
    std::string children = spot ? R"(,"children":[{"name":"Face","pos":[10,20]}])" : "";
    return R"({"name":")" + name + R"(","pos":[)" + std::to_string(x) + "," + std::to_string(y) +
           R"(],"components":[{"class":"Item","itemType":)" + std::to_string(static_cast<int>(type)) +
           R"(,"interactable":true)" + face + "}]" + children + "}";
}

struct Household {
    TestWorld w;
    std::vector<Character*> characters;

    // withHouse: a house controller is in the scene (the needs tick needs one).
    explicit Household(std::vector<std::string> names = {"Ana"}, std::vector<std::string> items = {},
                       bool withHouse = true) {
        std::string chars, its;
        std::string parent = withHouse ? "HouseController/Personagens" : "NoHouse/Personagens";
        for (auto& n : names) chars += (chars.empty() ? "" : ",") + characterNode(n, parent);
        for (auto& i : items) its += (its.empty() ? "" : ",") + i;
        std::string house =
            withHouse
                ? R"({"name":"HouseController","components":[{"class":"HouseController",
                 "statusTX":"HouseController/Status","personagensGO":"HouseController/Personagens"}],
               "children":[{"name":"Status","components":[{"class":"TextLabel"}]},
                           {"name":"Personagens","pos":[0,0],"children":[)" +
                      chars + "]}]}"
                : R"({"name":"NoHouse","children":[{"name":"Personagens","children":[)" + chars + "]}]}";
        std::string scene = R"({"name":"Root","children":[{"name":"User","components":[{"class":"User"}]},)" +
                            tradutorNode() + "," + messagePopNode() + "," + house +
                            R"(,{"name":"Items","children":[)" + its + "]}]}";
        SceneNode* root = w.loadScene(scene);
        EXPECT_NE(root, nullptr) << (w.log->lines.empty() ? "" : w.log->lines.back().text);
        for (auto& n : names) {
            SceneNode* node = w.find(n);
            Character* c = node ? node->getComponent<Character>() : nullptr;
            EXPECT_NE(c, nullptr) << n;
            characters.push_back(c);
            user()->getSceneCharacters().push_back(c);
        }
    }

    User* user() { return w.find("User")->getComponent<User>(); }
    Item* item(const std::string& name) { return w.find(name)->getComponent<Item>(); }
    luma::TextLabel* status() {
        SceneNode* hc = w.engine->find("HouseController");
        return hc->findChild("Status")->getComponent<luma::TextLabel>();
    }
    SceneNode* statusNode() { return w.engine->find("HouseController")->findChild("Status"); }

    // The text of the pop-up or floating text if it is showing, then hides it so the
    // next message can be told apart; empty when nothing shows.
    std::string take(const char* which) {
        SceneNode* pop = w.engine->find("MessagePop");
        SceneNode* n = pop->findChild(which);
        if (!n->activeSelf()) return "";
        std::string text = n->child(0)->getComponent<luma::TextLabel>()->text;
        n->setActive(false);
        return text;
    }
    std::string takeFail() { return take("Fail"); }
    std::string takeFloating() { return take("TextBG"); }

    // One needs tick per frame: a frame of exactly the tick length.
    void tick(int n = 1) { w.frames(n, Character::TICK_SECONDS); }
};

}  // namespace chartest
