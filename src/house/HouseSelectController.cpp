#include "house/HouseSelectController.h"

#include <cstdint>

#include "game/User.h"
#include "house/House.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/SoundEffects.h"
#include "ui/Tradutor.h"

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

namespace {
std::optional<std::string> textOf(const luma::Ref<Tradutor>& tradutor, const std::string& key) {
    Tradutor* t = tradutor ? tradutor.get() : Tradutor::INSTANCE.get();
    return t ? t->getText(key) : std::nullopt;
}

// White space as the players' keyboards type it: ASCII blanks and the Unicode spaces
// (no-break, ideographic, ...). A byte that does not start valid UTF-8 is not blank.
bool isWhiteSpace(uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

bool blank(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size()) return false;
        uint32_t cp = len == 1 ? b : (b & (0x7F >> len));
        for (size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!isWhiteSpace(cp)) return false;
        i += len;
    }
    return true;
}
}  // namespace

void HouseSelectController::awake() {
    if (userMoneyTMP && user)
        userMoneyTMP->setText(textOf(tradutor, Tradutor::_SEU_SALDO).value_or("") + ": " +
                              MaskUtil::getRealMask(user->money));
}

void HouseSelectController::selectHouse(House* house) {
    if (nameChoice) nameChoice->setActive(!nameChoice->activeSelf());
    selectedHouse = house;
}

void HouseSelectController::setNewHouse() {
    House* house = selectedHouse.get();
    if (!house || !user) return;
    // The balance is checked first: an unaffordable house is refused whatever the name.
    if (house->buyValue > user->money) {
        MessagePop::showFail(textOf(tradutor, Tradutor::_SALDO_INSUFICIENTE));
        return;
    }
    const std::string typed = selectedHouseNameInput ? selectedHouseNameInput->getText() : std::string();
    if (blank(typed)) {
        MessagePop::showFail(textOf(tradutor, Tradutor::_NOME_INVALIDO));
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
