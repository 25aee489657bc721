#include "platform/Version.h"

// Only this file is compiled with the version, so changing it rebuilds one file.
#ifndef LUMA_VERSION
#error "LUMA_VERSION is set by CMake"
#endif

namespace luma {

std::string_view gameVersion() {
    return LUMA_VERSION;
}

}  // namespace luma
