#include "house/HouseSelectController.h"

#include <cstdint>
#include <functional>

#include "game/User.h"
#include "house/House.h"
#include "house/HouseSelector.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/SoundEffects.h"
#include "ui/Tradutor.h"
#include "ui/TypedText.h"

LUMA_REGISTER(HouseSelectController) {
    b.base<EventCaller>();
    b.state("selectedHouse", &HouseSelectController::selectedHouse);
    b.data("selectedHouseNameInput", &HouseSelectController::selectedHouseNameInput);
    b.data("user", &HouseSelectController::user);
    b.data("userMoneyTMP", &HouseSelectController::userMoneyTMP);
    b.data("tradutor", &HouseSelectController::tradutor);
    b.data("nameChoice", &HouseSelectController::nameChoice);
    b.op("selectHouse", &HouseSelectController::selectHouse);
    b.op("setNewHouse", &HouseSelectController::setNewHouse);
}

void HouseSelectController::awake() {
    if (userMoneyTMP && user)
        userMoneyTMP->setText(Tradutor::texto(Tradutor::_SEU_SALDO, tradutor).value_or("") + ": " +
                              MaskUtil::getRealMask(user->money));
}

void HouseSelectController::selectHouse(House* house) {
    // Any card toggles the name panel; the card tapped last is the chosen house either way.
    if (nameChoice) nameChoice->setActive(!nameChoice->activeSelf());
    selectedHouse = house;
    marcarEscolha();
}

void HouseSelectController::marcarEscolha() {
    const bool open = nameChoice && nameChoice->activeSelf();
    std::function<void(luma::SceneNode*)> visit = [&](luma::SceneNode* n) {
        if (auto* card = n->getComponent<HouseSelector>(); card && card->marca)
            card->marca->setActive(open && card->house.get() == selectedHouse.get());
        for (auto& c : n->children()) visit(c.get());
    };
    visit(node());
}

void HouseSelectController::setNewHouse() {
    House* house = selectedHouse.get();
    if (!house || !user) return;
    // The balance is checked first: an unaffordable house is refused whatever the name.
    if (house->buyValue > user->money) {
        MessagePop::showFail(Tradutor::texto(Tradutor::_SALDO_INSUFICIENTE, tradutor));
        return;
    }
    const std::string typed = selectedHouseNameInput ? selectedHouseNameInput->getText() : std::string();
    if (isBlank(typed)) {
        MessagePop::showFail(Tradutor::texto(Tradutor::_NOME_INVALIDO, tradutor));
        return;
    }
    user->money -= house->buyValue;
    SoundEffects::play(engine(), SoundEffects::BUY);
    // The typed name is the house's own name, kept as typed. The template keeps its
    // name: the save finds the house again by it, and a typed name must never become
    // a resource path.
    user->houseName = typed;
    user->house = house;
    CallSuccess(nullptr);
}
