#include "house/HouseShopController.h"

#include "game/AutoSave.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "items/SellOptionsMenuController.h"
#include "platform/Engine.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

LUMA_REGISTER(HouseShopController) {
    b.state("user", &HouseShopController::user);
    b.state("houseController", &HouseShopController::houseController);
    b.state("tradutor", &HouseShopController::tradutor);
    b.data("contents", &HouseShopController::contents);
    b.data("quintal", &HouseShopController::quintal);
    b.op("desabilitarTodos", &HouseShopController::desabilitarTodos);
    b.op("comprar", &HouseShopController::comprar);
    b.op("abrirQuintal", &HouseShopController::abrirQuintal);
}

namespace {
// Looks again while the reference is empty, or while its node is hidden: a replaced
// house view is hidden at once and only deleted at the end of the frame.
template <class T>
void lookUpIfGone(luma::Engine& engine, luma::Ref<T>& ref, const char* name) {
    if (ref && ref->node()->activeInHierarchy()) return;
    if (T* found = engine.findComponent<T>(name)) ref = found;
}
}  // namespace

void HouseShopController::lookUp() {
    // The house view may be built (or rebuilt) after the shop started.
    lookUpIfGone(engine(), user, "User");
    lookUpIfGone(engine(), houseController, "HouseController");
    lookUpIfGone(engine(), tradutor, "Tradutor");
}

void HouseShopController::onEnable() {
    // A sell dialog left open would sit on top of the shop, still selling.
    SellOptionsMenuController::disableAll();
}

void HouseShopController::start() {
    lookUp();
    desabilitarTodos();
    contents.at(0)->setActive(true);
}

void HouseShopController::desabilitarTodos() {
    for (auto& page : contents)
        if (page) page->setActive(false);
}

bool HouseShopController::comprar(Item* item) {
    lookUp();
    if (!item || !user || !houseController) return false;
    // Nothing is charged unless the bought item can really be placed.
    if (!houseController->canPlace(item)) return false;
    if (!user->removeMoney(item->buyPrice)) {
        MessagePop::showEmptyText(tradutor ? tradutor->getText(Tradutor::_SALDO_INSUFICIENTE) : std::nullopt,
                                  0, 0);
        return false;
    }
    houseController->editarItem(item);
    user->enviarPersonagensFrente();
    AutoSave::afterChange();
    return true;
}

void HouseShopController::abrirQuintal() {
    lookUp();
    House* house = user ? user->house.get() : nullptr;
    if (!house || house->lvl < QUINTAL_LVL) {
        MessagePop::showEmptyText(tradutor ? tradutor->getText(Tradutor::_PRECISA_CASA_LVL_3) : std::nullopt,
                                  0, 0);
        return;
    }
    desabilitarTodos();
    if (quintal) quintal->setActive(true);
}
