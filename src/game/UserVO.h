#pragma once
// The player's save record under the key "user": the household's characters, the placed
// items and the numbers, written as one JSON object by RecordJson.

#include <optional>
#include <string>
#include <vector>

#include "characters/Genero.h"
#include "platform/Object.h"

namespace luma {
class Engine;
}
class Character;
class Item;

// One character of the household.
struct CharacterVO {
    std::string prefabName;  // the node name; "(Clone)" is dropped again on restore
    bool dormindo = false;
    bool tomandoBanho = false;
    bool brincando = false;
    int energiaAtual = 0;
    int fomeAtual = 0;
    int felicidadeAtual = 0;
    std::string nome;
    int comodoAtual = 0;
    Genero genero = Genero::MENINO;

    template <class V>
    void fields(V& v) {
        v("prefabName", prefabName);
        v("dormindo", dormindo);
        v("tomandoBanho", tomandoBanho);
        v("brincando", brincando);
        v("energiaAtual", energiaAtual);
        v("fomeAtual", fomeAtual);
        v("felicidadeAtual", felicidadeAtual);
        v("nome", nome);
        v("comodoAtual", comodoAtual);
        v("genero", genero);
    }

    // A detached character of the named template with this record's values; none when
    // the template does not exist.
    Character* getCharacter(luma::Engine& engine) const;
};

// One placed item.
struct ItemVO {
    float posX = 0;
    float posY = 0;
    std::string comodoName;  // the room it was placed in
    std::string prefabName;  // the node name; "(Clone)" is dropped again on restore
    int siblingIndex = 0;
    int id = 0;

    template <class V>
    void fields(V& v) {
        v("posX", posX);
        v("posY", posY);
        v("comodoName", comodoName);
        v("prefabName", prefabName);
        v("siblingIndex", siblingIndex);
        v("id", id);
    }

    // A detached item of the named template with this record's values; none when the
    // template does not exist.
    Item* getItem(luma::Engine& engine) const;
    // getItem for every record, in order.
    static std::vector<Item*> getItems(luma::Engine& engine, const std::vector<ItemVO>& records);

private:
    Item* restore(Item* item) const;
};

struct UserVO {
    std::vector<CharacterVO> characters;
    std::vector<ItemVO> houseItems;
    std::string housePrefabName;
    double money = 0;
    int expAtual = 0;
    int houseLvl = 0;
    int level = 0;
    int itemControlId = 0;
    std::string houseName;  // may be missing from older records

    template <class V>
    void fields(V& v) {
        v("characters", characters);
        v("houseItems", houseItems);
        v("housePrefabName", housePrefabName);
        v("money", money);
        v("expAtual", expAtual);
        v("houseLvl", houseLvl);
        v("level", level);
        v("itemControlId", itemControlId);
        v.optional("houseName", houseName);
    }

    void setUserValues(const std::vector<luma::Ref<Character>>& sceneCharacters,
                       const std::vector<luma::Ref<Item>>& houseItems, const std::string& housePrefabName,
                       double money, int expAtual, int level, int houseLvl);
    static std::vector<CharacterVO> convertCharactersToVO(
        const std::vector<luma::Ref<Character>>& characters);
    static std::vector<ItemVO> convertItemsToVO(const std::vector<luma::Ref<Item>>& items);
    // One item, which must be on a node.
    static ItemVO convertItemToVO(const Item& item);

    static constexpr const char* KEY = "user";
    // Every count of a record (ids, levels, experience, needs) stays within this, so that
    // no later sum or increment can overflow an int.
    static constexpr int MAX_COUNT = 1'000'000'000;
    void saveUser(luma::Engine& engine) const;
    // The stored record, or none when nothing (or an unreadable text, or one with a number
    // out of range) is stored.
    std::optional<UserVO> loadUser(luma::Engine& engine) const;
    // Which number of the record is beyond MAX_COUNT either way, or none.
    std::optional<std::string> outOfRange() const;
};

// A template name from a stored node name: every "(Clone)" removed.
std::string withoutClone(std::string name);
