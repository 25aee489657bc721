#pragma once
// A saved household of any size, made of the game's own character and item templates, as
// the player record stores it: in the big house (house2, five rooms) or with the back
// yard as well (house3, six rooms, where the play items stand).

#include <string>
#include <vector>

#include "game/UserVO.h"
#include "platform/RecordJson.h"

namespace proof {

inline const std::vector<std::string>& householdRooms() {
    static const std::vector<std::string> rooms = {"Sala de Estar-1", "Quarto-1", "Cozinha-1",
                                                   "Banheiro-1",      "Quarto-2", "Quintal-1"};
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
        {"Piscina", "Escorregador", "CaixaAreia", "Flor", "Horta", "Banco", "Poste"},
    };
    return items;
}

inline UserVO household(int characters, int items, bool backYard = false, double money = 5'000'000) {
    const int rooms = backYard ? 6 : 5;
    static const char* kinds[] = {"ana", "bia", "caio", "davi"};
    UserVO vo;
    vo.housePrefabName = backYard ? "house3" : "house2";
    vo.houseLvl = backYard ? 3 : 2;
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
        c.comodoAtual = i % rooms;
        c.genero = i % 4 < 2 ? Genero::MENINA : Genero::MENINO;
        vo.characters.push_back(c);
    }
    for (int i = 0; i < items; ++i) {
        int room = i % rooms;
        const auto& names = householdItems()[room];
        ItemVO it;
        it.prefabName = names[(i / rooms) % names.size()] + " Variant(Clone)";
        it.comodoName = householdRooms()[room];
        it.posX = static_cast<float>(-400 + (i * 37) % 800);
        it.posY = static_cast<float>(-200 + (i * 53) % 300);
        // After the room's background (its first child), in the order they were placed,
        // as the game saves them: from 0 the background would be drawn over every item.
        it.siblingIndex = 1 + i / rooms;
        it.id = i + 1;
        vo.houseItems.push_back(it);
    }
    vo.itemControlId = items;
    return vo;
}

inline std::string householdText(int characters, int items, bool backYard = false) {
    return luma::RecordJson::write(household(characters, items, backYard));
}

}  // namespace proof
