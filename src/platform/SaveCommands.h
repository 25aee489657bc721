#pragma once
// The command line's --export-save and --import-save on the store and history files.

#include <iosfwd>
#include <string>

#include "platform/Assets.h"
#include "platform/SaveRules.h"
#include "platform/Services.h"

namespace luma {

// One line to `out` on success, to `err` on failure; the exit code. A refused import
// changes nothing; an accepted one first keeps the current save in the history. The
// game's rules read and describe the save.
int exportSaveCommand(const std::string& storeFile, const std::string& file, const Assets& assets,
                      const SaveRules& rules, Clock& clock, std::ostream& out, std::ostream& err);
int importSaveCommand(const std::string& storeFile, const std::string& historyFile, const std::string& file,
                      const Assets& assets, const SaveRules& rules, Clock& clock, std::ostream& out,
                      std::ostream& err);

}  // namespace luma
