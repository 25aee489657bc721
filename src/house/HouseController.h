#pragma once
// Shows the player's house: copies the house's rooms into the view, shows one room at a
// time with its translated name and the arrows, decides which characters show, keeps the
// balance label current, and fills the rooms with the saved items, walls and characters.
// Sits on the node "HouseController".

#include <string>
#include <vector>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class User;
class Tradutor;
class Item;
class Character;
class Comodo;

class HouseController : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(HouseController)
public:
    luma::Ref<luma::TextLabel> houseValue;  // the balance
    luma::Ref<User> user;
    luma::Ref<Tradutor> tradutor;
    int comodoAtual = 0;                              // index in comodos of the shown room
    std::vector<luma::Ref<luma::SceneNode>> comodos;  // the room copies, in the house's order
    luma::Ref<luma::SceneNode> comodosGO;             // where the room copies go
    luma::Ref<luma::SceneNode> leftButton;
    luma::Ref<luma::SceneNode> rightButton;
    luma::Ref<luma::TextLabel> nomeComodoTX;   // the shown room's name
    luma::Ref<luma::TextLabel> statusTX;       // a character's warning line
    luma::Ref<luma::SceneNode> personagensGO;  // where the live characters go
    luma::Ref<luma::TextLabel> houseNameTX;    // the name the player gave the house; optional

    void start() override;
    void update() override;
    // It only follows other state: nothing to do until something else changes.
    double nextDue() const override { return kNever; }

    // ---- Rooms and navigation ----
    void preencherComodos();
    // The first node whose base name (the text before its last "-") equals name.
    static luma::SceneNode* getComodoByName(const std::string& name,
                                            const std::vector<luma::Ref<luma::SceneNode>>& comodos);
    // The translation key of a room: "(Clone)" dropped, upper-cased, "-1".."-3" dropped.
    static std::string roomTextKey(const std::string& roomName);
    void desativarComodos();
    void ativarComodo(int comodoAtual);   // throws std::out_of_range outside comodos
    luma::SceneNode* getComodoAtualGO();  // throws std::out_of_range outside comodos
    Comodo* getProximoComodo();
    Comodo* getComodoAnterior();
    // The room `step` rooms after (or before, when negative) the room that holds `node`,
    // or none past the ends; a node in no room counts from the shown room.
    Comodo* comodoVizinho(const luma::SceneNode* node, int step);
    void passarComodo();
    void voltarComodo();
    void mudarHouse();
    void updateMoneyValue();
    void retraduzir() override;  // the room's name and the balance
    // A character who joins the household while the view is up: its live copy, in the room
    // shown now. The live one.
    Character* adicionarPersonagem(Character* entry);

    // ---- Furnishing ----
    void preencherItens();
    void editarItem(Item* item);  // places a copy of the bought shop entry in the shown room
    // A placed copy can be made: the shown room exists and so does the placed-item template.
    bool canPlace(const Item* item);
    void removerItem(Item* item);   // drops every entry with the item's id from the list
    void desabilitarItemsButton();  // closes every item's sell dialog and item menu

    // "Prefabs/Items/<shop item node name> Variant".
    static std::string placedTemplatePath(const Item* item);

private:
    void atualizarSetas();
    void instanciarPersonagens();
    Character* instanciarPersonagem(Character* entry);
    void preencherParedes(luma::SceneNode* comodo);
    void atualizarNomeCasa();
};
