#pragma once
// Runs the real game binary headless on a script and keeps what it answered: the one-line
// JSON of each `dump`/`store`, found again by the `echo =label` line written before it.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "support/FreshDir.h"
#include "support/Process.h"
#include "support/Scripts.h"

namespace e2e {

using luma::Json;

struct GameRun {
    int exitCode = -1;
    std::vector<std::string> lines;  // standard output, line by line
    std::string errors;              // standard error

    // The JSON line that follows the line "=label"; a test failure (and null) when the run
    // never got there.
    Json at(const std::string& label) const;
    // The log lines at error level.
    std::vector<std::string> errorLines() const;
};

// `lumavila --headless --data-dir dataDir --lang lang --dt dt --script <file>`; an empty lang
// gives no --lang and an English desktop.
GameRun runGame(const std::filesystem::path& dataDir, const std::string& script,
                const std::string& lang = "en", double dt = 1.0 / 60);

using support::readAll;

// The first node of that name in a dumped subtree (depth first), or null.
const Json* findNode(const Json& tree, const std::string& name);
// The node at a "/"-separated path of names below `tree`, or null.
const Json* nodeAt(const Json& tree, const std::string& path);
// The dumped fields of a node's component of that class, or null.
const Json* component(const Json* node, const std::string& cls);
// A node's label text ("" when it has none).
std::string textOf(const Json* node);

// The texts shown on active nodes of a dump that are not in the player's language
// ("en" or "pt-BR"): a key of the table (or a name's key), the other language's wording
// of a key, or a text with the other language's wording of a name or room in it ("<< Quarto").
std::vector<std::string> untranslatedTexts(const Json& scene, const std::string& lang);

// The wording of a key in the game's translation table ("en" or "pt-BR").
std::string wording(const std::string& key, const std::string& lang);

// The script that plays a new game from the title: house casa-a named "Casa da Ana", a
// character of kind ana named "Ana". It ends in the house view.
using support::kNewGame;

// Script lines for the house view: an item tapped (pressed and let go), its menu's action
// and counter-action, a purchase from a shop page, the room to the left or right.
inline std::string tap(const std::string& item) {
    return "press \"" + item + "\"\nframes 1\nrelease \"" + item + "\"\nframes 1\n";
}
inline std::string action(const std::string& item) {
    return tap(item) + "click UserInterface/ItemMenu/ActionButton\nframes 1\n";
}
inline std::string counterAction(const std::string& item) {
    return tap(item) + "click UserInterface/ItemMenu/CounterActionButton\nframes 1\n";
}
inline std::string buy(const std::string& page, const std::string& item) {
    return "click Loja\nframes 1\nclick Aba" + page + "\nframes 1\nclick Paginas/" + page + "/" + item +
           "\nframes 1\n";
}
inline const char* const kLeft = "click Left\nframes 1\n";
inline const char* const kRight = "click Right\nframes 1\n";

}  // namespace e2e
