/*
 * Registers the fields of Comodo and House under the names given as strings.
 */
#include "house/House.h"

LUMA_REGISTER(Comodo) {
    b.data("objetos", &Comodo::objetos);
}

LUMA_REGISTER(House) {
    b.data("sprite", &House::sprite);
    b.data("buyValue", &House::buyValue);
    b.data("sellValue", &House::sellValue);
    b.data("comodos", &House::comodos);
    b.data("lvl", &House::lvl);
}
