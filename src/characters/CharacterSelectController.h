#pragma once
// The character creation window: tap a kind, type a name, confirm.

#include <string>
#include <vector>

#include "ui/EventCaller.h"
#include "ui/Tradutor.h"
#include "ui/TypedText.h"

class Character;
class User;

class CharacterSelectController : public EventCaller, public Traduzivel {
    LUMA_COMPONENT(CharacterSelectController)
public:
    luma::Ref<Character> selectedCharacter;  // the kind tapped; empty when none
    luma::Ref<luma::TextInput> characterNameInputField;
    luma::Ref<User> user;
    luma::Ref<Tradutor> tradutor;
    luma::Ref<luma::SceneNode> nameChoice;
    // The highlight of each kind's card, a child of the card that holds the kind.
    std::vector<luma::Ref<luma::SceneNode>> marcas;

    // Opened again from the house view, the window adds a member to the household for a
    // price (docs/economy.md): `ticksPorMembro` salaries of the whole household as it is.
    int membrosMax = 6;
    int ticksPorMembro = 400;
    luma::Ref<luma::SceneNode> novoMembroPanel;  // price and close button, shown only then
    luma::Ref<luma::TextLabel> precoTX;
    bool novoMembro = false;  // the window was opened from the house view

    static constexpr size_t MAX_NAME_UNITS = 40;

    // What the next member costs: nothing for the first, then the household's salaries
    // (level x 1000 a character a tick) for `ticksPorMembro` ticks.
    double precoNovoMembro() const;
    void abrirNovoMembro();
    void retraduzir() override;  // the price caption
    void fechar();
    void selectCharacter(Character* character);
    void setNewCharacter();
    void instantiateCharacter(Character* character);
    void callError(const std::string& message);

private:
    void marcarEscolha();
};
