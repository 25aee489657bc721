#pragma once
// A saved household of any size for the big house (house2: five rooms), made of the
// game's own character and item templates, as the player record stores it.

#include <string>
#include <vector>

#include "game/UserVO.h"
#include "platform/RecordJson.h"

namespace proof {

inline const std::vector<std::string>& householdRooms() {
    static const std::vector<std::string> rooms = {"Sala de Estar-1", "Quarto-1", "Cozinha-1", "Banheiro-1",
                                                   "Quarto-2"};
    return rooms;
}

// Items that fit each room above, in the same order.
inline const std::vector<std::vector<std::string>>& householdItems() {
    static const std::vector<std::vector<std::string>> items = {
        {"Sofa", "Poltrona", "MesaCentro", "Rack", "TV", "Estante", "Quadro", "Vaso", "Jarro", "Luminaria"},
        {"Cama", "GuardaRoupa", "CriadoMudo", "Abajur", "Janela", "Cachorro", "Gato"},
        {"Geladeira", "Fogao", "Armario", "Microondas", "Pia", "MesaJantar"},
        {"Banheira", "Chuveiro", "Privada", "Toalha"},
        {"Cama", "Abajur", "Quadro", "Gato", "Janela"},
    };
    return items;
}

inline UserVO household(int characters, int items, double money = 5'000'000) {
    static const char* kinds[] = {"ana", "bia", "caio", "davi"};
    UserVO vo;
    vo.housePrefabName = "house2";
    vo.houseLvl = 2;
    vo.money = money;
    vo.level = 3;
    vo.expAtual = 20;
    for (int i = 0; i < characters; ++i) {
        CharacterVO c;
        c.prefabName = std::string(kinds[i % 4]) + "(Clone)";
        c.energiaAtual = 60 + i % 30;
        c.fomeAtual = 70 + i % 20;
        c.felicidadeAtual = 80 + i % 15;
        c.nome = "Morador " + std::to_string(i + 1);
        c.comodoAtual = i % 5;
        c.genero = i % 4 < 2 ? Genero::MENINA : Genero::MENINO;
        vo.characters.push_back(c);
    }
    for (int i = 0; i < items; ++i) {
        int room = i % 5;
        const auto& names = householdItems()[room];
        ItemVO it;
        it.prefabName = names[(i / 5) % names.size()] + " Variant(Clone)";
        it.comodoName = householdRooms()[room];
        it.posX = static_cast<float>(-400 + (i * 37) % 800);
        it.posY = static_cast<float>(-200 + (i * 53) % 300);
        it.siblingIndex = i / 5;
        it.id = i + 1;
        vo.houseItems.push_back(it);
    }
    vo.itemControlId = items;
    return vo;
}

inline std::string householdText(int characters, int items) {
    return luma::RecordJson::write(household(characters, items));
}

}  // namespace proof
