#pragma once
// The character creation window: tap a kind, type a name, confirm.

#include <string>
#include <vector>

#include "ui/EventCaller.h"
#include "ui/TypedText.h"

class Character;
class User;
class Tradutor;

class CharacterSelectController : public EventCaller {
    LUMA_COMPONENT(CharacterSelectController)
public:
    luma::Ref<Character> selectedCharacter;  // the kind tapped; empty when none
    luma::Ref<luma::TextInput> characterNameInputField;
    luma::Ref<User> user;
    luma::Ref<Tradutor> tradutor;
    luma::Ref<luma::SceneNode> nameChoice;
    // The highlight of each kind's card, a child of the card that holds the kind.
    std::vector<luma::Ref<luma::SceneNode>> marcas;

    static constexpr size_t MAX_NAME_UNITS = 40;

    void selectCharacter(Character* character);
    void setNewCharacter();
    void instantiateCharacter(Character* character);
    void callError(const std::string& message);

private:
    void marcarEscolha();
};
