// The command line's save export and import.

#include "platform/SaveCommands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "platform/PreferenceStore.h"
#include "platform/SaveFile.h"
#include "platform/SaveHistory.h"

namespace luma {

namespace {

namespace fs = std::filesystem;

// Returns the file's bytes, or throws a reason that leaves out the file's name, since
// importSaveCommand puts the name in front. The size is checked before the file is opened, so an
// oversized one is never loaded into memory.
std::string readWhole(const std::string& file) {
    std::error_code ec;
    // With ec given, a failed lookup makes is_directory return false instead of throwing;
    // file_size then sets ec again and its message is the one reported.
    if (fs::is_directory(file, ec)) throw std::runtime_error("it is a folder");
    auto size = fs::file_size(file, ec);
    if (ec) throw std::runtime_error(ec.message());
    if (size > kSaveFileMaxBytes)
        throw std::runtime_error("the file is " + std::to_string(size >> 20) +
                                 " MB, more than any save can be");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("it cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int exportSaveCommand(const std::string& storeFile, const std::string& file, const Assets& assets,
                      const SaveRules& rules, Clock& clock, std::ostream& out, std::ostream& err) {
    try {
        PreferenceStore store(storeFile);
        exportSaveToFile(store, file, clock.nowLocal(), rules, &assets);
        out << "lumavila: the save (" << store.all().size() << " records) was written to " << file << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "lumavila: cannot export the save: " << e.what() << "\n";
        return 1;
    }
}

int importSaveCommand(const std::string& storeFile, const std::string& historyFile, const std::string& file,
                      const Assets& assets, const SaveRules& rules, Clock& clock, std::ostream& out,
                      std::ostream& err) {
    SaveFile save;
    // A separate try, so that a refused file ends the command before the store or the history is
    // touched.
    try {
        // The whole file is read and checked before the store is even opened.
        save = readSaveFile(readWhole(file), rules, &assets);
    } catch (const std::exception& e) {
        err << "lumavila: " << file << " cannot be imported: " << e.what()
            << "; the current save is unchanged\n";
        return 1;
    }
    try {
        PreferenceStore store(storeFile);
        // An empty store has nothing to keep, so the history file is not opened for it.
        if (!store.all().empty()) {
            SaveHistory history(historyFile);
            // This has to come before replaceRecords, which deletes the old game records. If the
            // history cannot take the entry, it throws and the store has not been changed yet.
            history.keep(store, clock.nowLocal(), rules.describeSave(store, "before import"));
        }
        replaceRecords(store, save.records, rules);
        // Counts just the records that replaceRecords writes: a file with 5 records, 2 of them not
        // game records, is reported as 3.
        const auto game =
            std::count_if(save.records.begin(), save.records.end(),
                          [&](const PreferenceStore::Entry& e) { return rules.isGameRecord(e.key); });
        out << "lumavila: the game from " << file << " (" << game
            << " records) is now the current one, with this device's settings; the earlier one is in the "
               "saved games\n";
        return 0;
    } catch (const std::exception& e) {
        err << "lumavila: " << file << " cannot be imported: " << e.what()
            << "; the current save is unchanged\n";
        return 1;
    }
}

}  // namespace luma
