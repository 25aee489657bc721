#pragma once
// The house choice of a new game: pick a house card, type a name, buy it.

#include <string>

#include "ui/EventCaller.h"

class House;
class User;
class Tradutor;

class HouseSelectController : public EventCaller {
    LUMA_COMPONENT(HouseSelectController)
public:
    luma::Ref<House> selectedHouse;  // the house last picked
    luma::Ref<luma::TextInput> selectedHouseNameInput;
    luma::Ref<User> user;
    luma::Ref<luma::TextLabel> userMoneyTMP;
    luma::Ref<Tradutor> tradutor;
    luma::Ref<luma::SceneNode> nameChoice;  // the name input and its confirm button

    void awake() override;
    void selectHouse(House* house);
    void setNewHouse();

private:
    // Marks the card whose house the open name panel is for.
    void marcarEscolha();
};
