#pragma once
// Headless-runner scripts that many tests start from.

namespace support {

// From the title to the house view: the first house bought as "Casa da Ana", Ana created.
inline constexpr const char* kNewGame = R"S(frames 2
click Jogar
frames 2
click casa-a
frames 1
type HouseChoice/NameChoice/Input Casa da Ana
click Comprar
frames 2
click Slot-ana
frames 1
type CharacterWindow/NameChoice/Input Ana
click Confirm
frames 5
)S";

// A few seconds of salary, then a vase from the living room page of the shop.
inline constexpr const char* kBuyAVase = R"S(wait 12
click Loja
frames 1
click AbaSala
frames 1
click Paginas/Sala/Vaso
frames 2
)S";

}  // namespace support
