#pragma once
// The game's version, set once in the top CMakeLists.txt (project VERSION).

#include <string_view>

namespace luma {

std::string_view gameVersion();  // e.g. "0.1.0"

}  // namespace luma
