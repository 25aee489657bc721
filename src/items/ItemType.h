#pragma once
// The kinds of item the house can hold. Stored as an int in scene data and saves, so
// the values never change.

enum class ItemType : int {
    CAMA = 0,
    GUARDA_ROUPA = 1,
    CRIADO_MUDO = 2,
    LUMINARIA = 3,
    ABAJUR = 4,
    GELADEIRA = 5,
    FOGAO = 6,
    JANELA = 7,
    ARMARIO = 8,
    MICROONDAS = 9,
    SOFA = 10,
    POLTRONA = 11,
    MESA_CENTRO = 12,
    RACK = 13,
    TV = 14,
    ESTANTE = 15,
    MESA_JANTAR = 16,
    JARRO = 17,
    VASO = 18,
    QUADRO = 19,
    PIA = 20,
    TOALHA = 21,
    BANHEIRA = 22,
    CHUVEIRO = 23,
    PRIVADA = 24,
    FLOR = 25,
    DUENDE_JARDIM = 26,
    HORTA = 27,
    PISCINA = 28,
    POSTE = 29,
    GUARDA_CHUVA = 30,
    ESCORREGADOR = 31,
    BANCO = 32,
    CAIXA_AREIA = 33,
    CACHORRO = 34,
    GATO = 35,
};

inline constexpr int ITEM_TYPE_COUNT = 36;

// The enumerator's own name ("CAMA"), which is also the name of the item's picture;
// empty for a value outside the enumeration.
const char* itemTypeName(ItemType type);
