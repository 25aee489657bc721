/*
 * On awake, formats the house's buyValue as money into the price label; with either reference
 * missing it does nothing.
 */
#include "house/HouseSelector.h"

#include "house/House.h"
#include "ui/MaskUtil.h"

LUMA_REGISTER(HouseSelector) {
    b.data("priceTMP", &HouseSelector::priceTMP);
    b.data("house", &HouseSelector::house);
    b.data("marca", &HouseSelector::marca);
}

void HouseSelector::awake() {
    if (priceTMP && house) priceTMP->setText(MaskUtil::getRealMask(house->buyValue));
}
