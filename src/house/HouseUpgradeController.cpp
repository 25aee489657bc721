/*
 * Keeps an upgrade offer in step with the player's money and moves the house one step up a fixed
 * chain when the offer is taken. start picks the house for the stored level and fills the panel.
 * From then on update alone raises the offer, and abrirMenu opens the menu only while it stands.
 * confirmarUpgrade checks level and money again, takes the payment, withdraws the offer and hands
 * the new house to the user, so the next update judges the new level afresh.
 */
#include "house/HouseUpgradeController.h"

#include <algorithm>
#include <vector>

#include "game/AutoSave.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "platform/Engine.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

LUMA_REGISTER(HouseUpgradeController) {
    b.data("house1", &HouseUpgradeController::house1);
    b.data("house2", &HouseUpgradeController::house2);
    b.data("house3", &HouseUpgradeController::house3);
    b.data("houseLvlTX", &HouseUpgradeController::houseLvlTX);
    b.data("housePrice", &HouseUpgradeController::housePrice);
    b.state("atualHouse", &HouseUpgradeController::atualHouse);
    b.data("arrow", &HouseUpgradeController::arrow);
    b.data("houseUpgradeImage", &HouseUpgradeController::houseUpgradeImage);
    b.state("user", &HouseUpgradeController::user);
    b.state("ativado", &HouseUpgradeController::ativado);
    b.data("menu", &HouseUpgradeController::menu);
    b.data("confirmTX", &HouseUpgradeController::confirmTX);
    b.data("upgradePrice", &HouseUpgradeController::upgradePrice);
    b.data("upgradePriceText", &HouseUpgradeController::upgradePriceText);
    b.data("proximaTX", &HouseUpgradeController::proximaTX);
    b.data("proximaComodosTX", &HouseUpgradeController::proximaComodosTX);
    b.data("proximaFundo", &HouseUpgradeController::proximaFundo);
    b.op("iniciarHouse", &HouseUpgradeController::iniciarHouse);
    b.op("preencherHouseUpgrade", &HouseUpgradeController::preencherHouseUpgrade);
    b.op("abrirMenu", &HouseUpgradeController::abrirMenu);
    b.op("confirmarUpgrade", &HouseUpgradeController::confirmarUpgrade);
}

void HouseUpgradeController::start() {
    // The first house is set before the user is looked up, so with no user, or a level outside 1
    // to 3, the panel still has a house to show.
    atualHouse = house1;
    user = engine().findComponent<User>("User");
    if (user) iniciarHouse(user->houseLvl);
    preencherHouseUpgrade();
    if (arrow) arrow->setActive(false);
    if (menu) menu->setActive(false);
}

void HouseUpgradeController::iniciarHouse(int lvl) {
    if (lvl == 1) atualHouse = house1;
    if (lvl == 2) atualHouse = house2;
    if (lvl == 3) atualHouse = house3;
}

void HouseUpgradeController::preencherHouseUpgrade() {
    // The level shown comes from the house object, not from the user's houseLvl, so the panel
    // follows atualHouse after an upgrade.
    House* h = atualHouse.get();
    if (!h) return;
    if (houseLvlTX) houseLvlTX->setText(std::to_string(h->lvl));
    if (houseUpgradeImage) houseUpgradeImage->sprite = h->sprite;
    retraduzir();
}

House* HouseUpgradeController::proximaCasa() const {
    House* h = atualHouse.get();
    if (!h) return nullptr;
    // The step depends on the level stored in the current house: 1 leads to house2, 2 leads to
    // house3, and any other level gives null, which callers read as the end of the chain.
    return h->lvl == 1 ? house2.get() : h->lvl == 2 ? house3.get() : nullptr;
}

void HouseUpgradeController::retraduzir() {
    House* next = proximaCasa();
    // The key doubles as the fallback, so a missing translation shows the key instead of an empty
    // label.
    auto texto = [](const std::string& key) { return Tradutor::textoOu(key, key); };
    if (proximaTX) proximaTX->setText(next ? texto("PROXIMA_CASA") + ": " + upgradePriceText : std::string());
    // At the top house there is no next one: no empty box either.
    if (proximaFundo) proximaFundo->setActive(next != nullptr);
    if (!proximaComodosTX) return;
    // The rooms the next house has beyond this one's, by kind.
    std::vector<std::string> now;
    if (House* h = atualHouse.get())
        for (auto& c : h->comodos)
            if (c) now.push_back(c->node()->name());
    std::string added;
    if (next) {
        for (auto& c : next->comodos) {
            if (!c) continue;
            auto same = std::find(now.begin(), now.end(), c->node()->name());
            // Each match uses up one room of the current house, so repeated kinds are counted.
            // With rooms A and B now and A, A and B next, the first A and the B cancel out and the
            // text names A once.
            if (same != now.end()) {
                now.erase(same);
                continue;
            }
            added += (added.empty() ? "+ " : ", ") + texto(HouseController::roomTextKey(c->node()->name()));
        }
    }
    // Set even when nothing was added, so that the previous house's list does not stay on screen.
    proximaComodosTX->setText(added);
}

bool HouseUpgradeController::upgradeable() const {
    House* h = atualHouse.get();
    return h && (h->lvl == 1 || h->lvl == 2);
}

void HouseUpgradeController::setPrice(const std::string& text) {
    // Update calls this again and again with the same text; the label is written only when the
    // text differs.
    if (housePrice && housePrice->getText() != text) housePrice->setText(text);
}

void HouseUpgradeController::update() {
    if (!user) return;
    if (!ativado) {
        setPrice("");
        if (upgradeable()) {
            // Having exactly the price is enough: with a price of 500000, a balance of 500000
            // raises the offer and 499999 withdraws it in the branch below.
            if (user->money >= upgradePrice) {
                if (arrow) arrow->setActive(true);
                ativado = true;
                setPrice(upgradePriceText);
            }
        }
    } else if (upgradeable() && user->money < upgradePrice) {
        if (arrow) arrow->setActive(false);
        ativado = false;
        setPrice("");
    }
}

void HouseUpgradeController::abrirMenu() {
    if (ativado) {
        if (menu) menu->setActive(true);
        return;
    }
    // The level of the house now, upgrades in this run included: at the top there is
    // nothing left to afford.
    if (user && upgradeable()) {
        MessagePop::showEmptyText(Tradutor::texto(Tradutor::_SALDO_INSUFICIENTE), MESSAGE_X, MESSAGE_Y);
    }
}

void HouseUpgradeController::confirmarUpgrade() {
    House* h = atualHouse.get();
    if (!h || !user) return;
    luma::Ref<House> next;
    if (h->lvl == 1 || h->lvl == 2) {
        // The balance is tested again here because it may have changed since update last raised
        // the offer. A refused payment also leaves before the house or the panel changes.
        if (user->money < upgradePrice) return;
        if (!user->removeMoney(upgradePrice)) return;
        if (arrow) arrow->setActive(false);
        if (h->lvl == 2) setPrice("");
        next = h->lvl == 1 ? house2 : house3;
    } else {
        return;
    }
    // Dropping the flag makes the next update decide again. If the rest of the money covers
    // another step, arrow and price come back; at level 3 they stay off.
    ativado = false;
    atualHouse = next;
    MessagePop::showEmptyText(Tradutor::textoOu(Tradutor::_WOW_CASA, "Wow, House +1"), MESSAGE_X, MESSAGE_Y);
    preencherHouseUpgrade();
    // The user must hold the new house before the view changes, since the house view is built as a
    // copy of user->house. Saving comes last, once the whole change is made.
    user->house = next;
    if (auto* hc = engine().findComponent<HouseController>("HouseController")) hc->mudarHouse();
    user->comemorar();
    AutoSave::afterChange();
}
