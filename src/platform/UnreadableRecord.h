#pragma once
// A stored record the game cannot read is started over as if it were missing, but the
// text is first copied aside so the player's next save cannot destroy it.

#include <string>

namespace luma {

class Engine;

// Copies `text` (stored under `key`) to "<key>.unreadable", or to "<key>.unreadable.2",
// ".3"... when that key already holds a different text, and logs once, at error level,
// why and where it went. A text already kept under one of those keys is left alone and
// not logged again. Gives the key that holds the copy.
std::string keepUnreadableRecord(Engine& engine, const std::string& key, const std::string& text,
                                 const std::string& why = "it could not be read");

}  // namespace luma
