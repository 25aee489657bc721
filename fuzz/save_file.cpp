// A save file as --import-save or the list of saved games reads it, whatever its bytes:
// reading it must never crash, and a file it accepts holds only records the game's own
// readers take, which written again and read back are the same records.
#include <string>

#include "game/SaveRecords.h"
#include "platform/SaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    luma::SaveFile save;
    try {
        save = luma::readSaveFile(text, SaveRecords::rules());
    } catch (const std::runtime_error&) {
        return 0;  // refused, with a reason
    }
    if (save.records.empty()) __builtin_trap();
    for (const auto& r : save.records)
        if (SaveRecords::check(r)) __builtin_trap();
    luma::SaveFile back =
        luma::readSaveFile(luma::writeSaveFile(save.records, {2026, 1, 1, 0, 0, 0, 0}), SaveRecords::rules());
    if (back.records.size() != save.records.size()) __builtin_trap();
    for (size_t i = 0; i < back.records.size(); ++i) {
        const auto &a = save.records[i], &b = back.records[i];
        if (a.key != b.key || a.isInt != b.isInt || a.intValue != b.intValue || a.text != b.text)
            __builtin_trap();
    }
    return 0;
}
