/*
 * Turns a tapped kind and a typed name into a member of the household. selectCharacter keeps the
 * tap in selectedCharacter, and setNewCharacter later checks the name, picks the node to use and
 * passes it to instantiateCharacter. The novoMembro flag separates two flows through the same
 * window. When it is off, joining is free and the result goes out through CallSuccess; when
 * abrirNovoMembro has set it, joining costs money, the house view is updated directly and fechar
 * ends the flow.
 */
#include "characters/CharacterSelectController.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "characters/Character.h"
#include "game/User.h"
#include "house/HouseController.h"
#include "platform/Engine.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"
#include "ui/TypedText.h"

LUMA_REGISTER(CharacterSelectController) {
    b.base<EventCaller>();
    b.state("selectedCharacter", &CharacterSelectController::selectedCharacter);
    b.data("characterNameInputField", &CharacterSelectController::characterNameInputField);
    b.data("user", &CharacterSelectController::user);
    b.data("tradutor", &CharacterSelectController::tradutor);
    b.data("nameChoice", &CharacterSelectController::nameChoice);
    b.data("marcas", &CharacterSelectController::marcas);
    b.data("membrosMax", &CharacterSelectController::membrosMax);
    b.data("ticksPorMembro", &CharacterSelectController::ticksPorMembro);
    b.data("novoMembroPanel", &CharacterSelectController::novoMembroPanel);
    b.data("precoTX", &CharacterSelectController::precoTX);
    b.state("novoMembro", &CharacterSelectController::novoMembro);
    b.op("abrirNovoMembro", &CharacterSelectController::abrirNovoMembro);
    b.op("fechar", &CharacterSelectController::fechar);
    b.op("selectCharacter", &CharacterSelectController::selectCharacter);
    b.op("setNewCharacter", &CharacterSelectController::setNewCharacter);
    b.op("instantiateCharacter", &CharacterSelectController::instantiateCharacter);
    b.op("callError", &CharacterSelectController::callError);
}

// The price grows with both level and household size: at level 2 with 3 members and 400 ticks it
// is 2 x 1000 x 400 x 3 = 2,400,000. An empty household gives 0, and so does a missing user. The
// product is worked out in double, so large levels do not overflow an int.
double CharacterSelectController::precoNovoMembro() const {
    if (!user) return 0;
    const double membros = static_cast<double>(user->getCharacters().size());
    return static_cast<double>(user->level) * 1000.0 * ticksPorMembro * membros;
}

void CharacterSelectController::abrirNovoMembro() {
    if (!user) return;
    if (static_cast<int>(user->getCharacters().size()) >= membrosMax) {
        MessagePop::showFail(Tradutor::texto(Tradutor::_FAMILIA_CHEIA, tradutor));
        return;
    }
    // Set before retraduzir runs, because that method writes the price only while this flag is on.
    novoMembro = true;
    selectedCharacter = nullptr;
    // The name panel is closed directly, not through selectCharacter, which toggles and would open
    // a closed panel.
    if (nameChoice) nameChoice->setActive(false);
    if (characterNameInputField) characterNameInputField->setText("");
    retraduzir();
    if (novoMembroPanel) novoMembroPanel->setActive(true);
    node()->setActive(true);
}

void CharacterSelectController::retraduzir() {
    if (novoMembro && precoTX)
        precoTX->setText(Tradutor::texto(Tradutor::_PRECO_NOVO_MEMBRO, tradutor).value_or(std::string()) +
                         " " + MaskUtil::getRealMask(precoNovoMembro()));
}

void CharacterSelectController::fechar() {
    novoMembro = false;
    selectedCharacter = nullptr;
    if (nameChoice) nameChoice->setActive(false);
    if (novoMembroPanel) novoMembroPanel->setActive(false);
    node()->setActive(false);
}

void CharacterSelectController::selectCharacter(Character* character) {
    if (!nameChoice) return;
    // While the name panel is open, any card closes it and forgets the choice.
    if (nameChoice->activeSelf()) {
        selectedCharacter = nullptr;
        nameChoice->setActive(false);
    } else {
        nameChoice->setActive(true);
        selectedCharacter = character;
    }
    marcarEscolha();
}

// Finds the card through each mark's parent and looks among that card's direct children for the
// chosen character, so a mark must stay a sibling of its kind. With no choice every mark goes off.
void CharacterSelectController::marcarEscolha() {
    Character* chosen = selectedCharacter.get();
    for (auto& m : marcas) {
        luma::SceneNode* mark = m.get();
        if (!mark) continue;
        bool on = false;
        if (luma::SceneNode* card = mark->parent(); card && chosen)
            for (auto& c : card->children())
                if (c->getComponent<Character>() == chosen) on = true;
        mark->setActive(on);
    }
}

void CharacterSelectController::setNewCharacter() {
    Character* kind = selectedCharacter.get();
    if (!kind) return;
    std::string t = characterNameInputField ? characterNameInputField->getText() : std::string();
    if (isBlank(t)) {
        CallFailure(nullptr);
        return;
    }
    // The limit counts UTF-16 units, not visible characters: 40 units pass, 41 are refused, and an
    // emoji outside the basic plane takes two.
    if (utf16Length(t) > MAX_NAME_UNITS) {
        MessagePop::showFail(Tradutor::texto(Tradutor::_ERRO_NOME_GRANDE, tradutor));
        return;
    }

    // Without the player state nobody joins the household: no success to report.
    if (!user) return;
    double preco = 0;
    if (novoMembro) {
        // The household limit is tested again at confirmation, before any money moves.
        if (static_cast<int>(user->getCharacters().size()) >= membrosMax) {
            MessagePop::showFail(Tradutor::texto(Tradutor::_FAMILIA_CHEIA, tradutor));
            return;
        }
        preco = precoNovoMembro();
        // Payment is the last step that can refuse, so a bad name or a full household costs
        // nothing. It also comes before the newcomer is added, which would raise the price: at
        // level 1 with 400 ticks, two members give 800,000 and three give 1,200,000.
        if (user->money < preco || !user->removeMoney(preco)) {
            MessagePop::showFail(Tradutor::texto(Tradutor::_SALDO_INSUFICIENTE, tradutor));
            return;
        }
    }
    // The first character of a kind is the kind's node itself. Naming the same kind again
    // would rename that character, so a later one gets a node of its own, named like the
    // kind so that a save finds its template again.
    Character* character = kind;
    auto& household = user->getCharacters();
    // Compares nodes by identity, not by name, since copies share their kind's name.
    bool used = std::any_of(household.begin(), household.end(),
                            [&](const luma::Ref<Character>& c) { return c.get() == kind; });
    if (used) {
        luma::SceneNode* copy = engine().instantiateDetached(*kind->node());
        copy->setName(kind->node()->name());
        character = copy->getComponent<Character>();
    }

    // From here on only character is written to, not kind; when a copy was made, the member
    // already living on the kind's node keeps its name.
    character->nome = t;
    if (character->nameTX) character->nameTX->setText(t);
    if (novoMembro) {
        // The house view stays as it is: the newcomer joins it, the others keep their needs.
        instantiateCharacter(character);
        // The newcomer is already in the user's household when the house receives it. The money
        // display is refreshed because the price was taken above.
        if (auto* house = engine().findComponent<HouseController>("HouseController")) {
            house->adicionarPersonagem(character);
            house->updateMoneyValue();
        }
        fechar();
        return;
    }
    instantiateCharacter(character);
    CallSuccess(nullptr);
}

void CharacterSelectController::instantiateCharacter(Character* character) {
    if (!character) return;
    if (user) user->addCharacter(character);
    // Done even without a user, when the character joins no household.
    character->node()->setAsLastSibling();
}

void CharacterSelectController::callError(const std::string& message) {
    MessagePop::showFail(Tradutor::texto(message, tradutor));
}
