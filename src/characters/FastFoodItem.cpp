/*
 * Fills an offer's labels once on waking and, on purchase, hands its hunger value and price
 * together to the one User that all offers share.
 */
#include "characters/FastFoodItem.h"

#include <string>

#include "game/User.h"
#include "platform/Engine.h"
#include "ui/MaskUtil.h"
#include "ui/Tradutor.h"

luma::Ref<User> FastFoodItem::user;

LUMA_REGISTER(FastFoodItem) {
    b.data("price", &FastFoodItem::price);
    b.data("name", &FastFoodItem::name);
    b.data("statusIncrement", &FastFoodItem::statusIncrement);
    b.data("priceTX", &FastFoodItem::priceTX);
    b.data("nameTX", &FastFoodItem::nameTX);
    b.data("statusTX", &FastFoodItem::statusTX);
    b.data("confirmMenu", &FastFoodItem::confirmMenu);
    b.staticState("user", &FastFoodItem::user);
    b.op("click", &FastFoodItem::click);
    b.op("confirm", &FastFoodItem::confirm);
    b.op("back", &FastFoodItem::back);
    b.resetStatics([] { FastFoodItem::user = nullptr; });
}

void FastFoodItem::awake() {
    if (priceTX) priceTX->setText(MaskUtil::getRealMask(price));
    if (nameTX) nameTX->setText(name);
    if (statusTX) statusTX->setText("+ " + std::to_string(statusIncrement));
    // The first offer to wake looks the user up and later ones reuse it; resetStatics clears it,
    // so the next offer to wake searches again.
    if (!user) {
        if (auto* found = engine().findComponent<User>("User")) user = found;
    }
}

void FastFoodItem::click() {
    if (User* u = user.get()) u->comer(statusIncrement, price);
}

// Makes the same purchase as click, then also closes the menu, even when there is no user to
// charge.
void FastFoodItem::confirm() {
    if (User* u = user.get()) u->comer(statusIncrement, price);
    if (confirmMenu) confirmMenu->setActive(false);
}

void FastFoodItem::back() {
    if (confirmMenu) confirmMenu->setActive(false);
}
