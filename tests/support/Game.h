#pragma once
// The game binary as a child process: the commands the tests start it with.

#include <filesystem>
#include <string>
#include <vector>

#include "support/Process.h"

namespace support {

// `lumavila --data-dir dataDir --lang en --assets <the source's> --script - [more]`, the
// script on its standard input.
inline Command gameCommand(const std::filesystem::path& dataDir, std::string script,
                           const std::vector<std::string>& more = {}) {
    Command c;
    c.args = {LUMA_BINARY, "--data-dir",       dataDir.string(), "--lang", "en",
              "--assets",  LUMA_SOURCE_ASSETS, "--script",       "-"};
    c.args.insert(c.args.end(), more.begin(), more.end());
    c.input = std::move(script);
    return c;
}

// The same without a window.
inline Command headlessGame(const std::filesystem::path& dataDir, std::string script,
                            const std::vector<std::string>& more = {}) {
    Command c = gameCommand(dataDir, std::move(script), more);
    c.args.insert(c.args.begin() + 1, "--headless");
    return c;
}

// `lumavila [args]` alone, as from a shell: no script, no folder but the ones given.
inline Command gameWith(std::vector<std::string> args) {
    Command c;
    c.args = {LUMA_BINARY};
    c.args.insert(c.args.end(), args.begin(), args.end());
    return c;
}

}  // namespace support
