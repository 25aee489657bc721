#pragma once
// Headless-runner scripts that many tests start from.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace support {

// From the title to the house view: the first house bought as "Casa da Ana", Ana created.
// Kept in a file, which the web tests play too.
inline const std::string kNewGame = [] {
    std::ifstream in(LUMA_TEST_DATA "/new-game.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().empty()) throw std::runtime_error(LUMA_TEST_DATA "/new-game.txt cannot be read");
    return text.str();
}();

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
