#pragma once
// The player's state for the whole game: money, level and experience, the household's
// characters, the items placed in the house and the house itself. Sits on the node
// "User"; reachable as User::INSTANCE once it has woken up.

#include <memory>
#include <string>
#include <vector>

#include "game/UserVO.h"
#include "platform/Widgets.h"

class Character;
class Item;
class House;

class User : public luma::SceneComponent {
    LUMA_COMPONENT(User)
public:
    User();
    ~User() override;

private:
    // Detached characters outside the house view: restored or newly created.
    std::vector<luma::Ref<Character>> characters;
    // The live characters the house view shows; saves and activities work on these.
    std::vector<luma::Ref<Character>> sceneCharacters;

public:
    std::vector<luma::Ref<Item>> houseItems;
    luma::Ref<House> house;  // the template of the current house
    double money = 7500.0;   // hundredths
    static luma::Ref<User> INSTANCE;

private:
    int expMaximo = 100;
    int expAtual = 0;
    luma::Ref<luma::TextLabel> expValueText;
    luma::Ref<luma::TextLabel> lvlValueText;
    luma::Ref<luma::ImageWidget> expValueBar;
    std::unique_ptr<UserVO> userVO;  // made at the first save, refilled at every later one

public:
    int level = 1;
    int houseLvl = 0;       // as restored; the upgrade controller reads it at its start
    std::string houseName;  // the name the player typed for the house
    // Names longer than this (from an edited record) are shown cut and kept whole.
    static constexpr size_t MAX_SHOWN_NAME = 40;

    // ---- Start and save ----
    bool loadUser();
    void saveUser();
    void addCharacter(Character* character);
    void addHouse(House* house);
    std::vector<luma::Ref<Character>>& getCharacters() { return characters; }
    std::vector<luma::Ref<Character>>& getSceneCharacters() { return sceneCharacters; }
    // Every live character cheers (a level-up, a house upgrade).
    void comemorar();
    std::vector<luma::Ref<Item>>& getHouseItens() { return houseItems; }
    int getHouseLvl() const { return houseLvl; }
    void setHouseLvl(int value) { houseLvl = value; }

    // ---- Money and experience ----
    bool removeMoney(double money);
    void venderItem(Item* item);
    void setSalary();
    void addExp(int exp);
    // The level star's animation controller (the parent of the level label), if any.
    luma::AnimatorRef* estrela() const;
    void buscarValoresMenu();
    // Ends the level star's pulse of a level-up.
    void acalmarEstrela();
    static inline const std::string LEVEL_UP_PULSE = "levelUp";
    static constexpr double STAR_PULSE_SECONDS = 2.0;
    int getExpAtual() const { return expAtual; }
    int getExpMaximo() const { return expMaximo; }

    // ---- Activities of the selected live characters (defined in UserActivities.cpp) ----
    bool personagemOcupado(Character* character);
    void dormir(Item* item);
    void tomarBanho(Item* item);
    void brincar(Item* item);
    void assistir(Item* item);
    void acordar();
    void pararBanho();
    void pararBrincadeira();
    void desligarTV();
    void comer(int stIncrement, double price);
    void enviarPersonagensFrente();
    // ---- End of the activities ----

    void awake() override;

private:
    bool loadRecord(bool mayFallBack);  // loadUser, with the history as its fallback or not
    // The newest readable save of the history put in place of an unreadable one, and
    // loaded; the player is told. False when the history has none.
    bool fallBackToHistory();
    // Copies an unreadable or unusable stored record aside so a new game never loses it.
    void keepUnusableRecord(const std::string& text, const std::string& why);
    void showExp(int shown);
    template <class Start>
    void startForSelected(Item* item, Start start);
};
