#include "items/ItemType.h"

namespace {
constexpr const char* NAMES[ITEM_TYPE_COUNT] = {
    "CAMA",    "GUARDA_ROUPA", "CRIADO_MUDO",  "LUMINARIA",    "ABAJUR",   "GELADEIRA",     "FOGAO",
    "JANELA",  "ARMARIO",      "MICROONDAS",   "SOFA",         "POLTRONA", "MESA_CENTRO",   "RACK",
    "TV",      "ESTANTE",      "MESA_JANTAR",  "JARRO",        "VASO",     "QUADRO",        "PIA",
    "TOALHA",  "BANHEIRA",     "CHUVEIRO",     "PRIVADA",      "FLOR",     "DUENDE_JARDIM", "HORTA",
    "PISCINA", "POSTE",        "GUARDA_CHUVA", "ESCORREGADOR", "BANCO",    "CAIXA_AREIA",   "CACHORRO",
    "GATO",
};
}  // namespace

const char* itemTypeName(ItemType type) {
    int v = static_cast<int>(type);
    return v >= 0 && v < ITEM_TYPE_COUNT ? NAMES[v] : "";
}
