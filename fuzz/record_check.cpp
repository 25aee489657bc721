// Any record the import's checks take (the player, a job, a painted wall; the first byte
// picks which), written again by the game's own writer, must be taken again: a save never
// holds what the next import or start would refuse. And a whole save of accepted records
// written and read back is accepted again, record for record.
#include <string>

#include "game/SaveRecords.h"
#include "game/UserVO.h"
#include "jobs/JobVO.h"
#include "painting/PaintableVO.h"
#include "platform/RecordJson.h"
#include "platform/SaveFile.h"

namespace {

template <class VO>
std::string writtenAgain(const std::string& text) {
    auto vo = luma::RecordJson::read<VO>(text);
    if (!vo) __builtin_trap();  // the check took what the reader refuses
    return luma::RecordJson::write(*vo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* key = kind == 0 ? UserVO::KEY : kind == 1 ? "JOB-1" : "Sala de Estar-1-1";
    const luma::PreferenceStore::Entry record{key, false, 0, text};
    if (SaveRecords::check(record)) return 0;  // refused, with a reason

    const std::string again = kind == 0   ? writtenAgain<UserVO>(text)
                              : kind == 1 ? writtenAgain<JobVO>(text)
                                          : writtenAgain<PaintableVO>(text);
    if (SaveRecords::check({key, false, 0, again})) __builtin_trap();
    if (kind == 0 && luma::RecordJson::read<UserVO>(again)->outOfRange()) __builtin_trap();

    // As a whole save (with a player record) it reads back the same.
    if (kind != 0) return 0;
    std::vector<luma::PreferenceStore::Entry> records = {record};
    luma::SaveFile back;
    try {
        back =
            luma::readSaveFile(luma::writeSaveFile(records, {2026, 1, 1, 0, 0, 0, 0}), SaveRecords::rules());
    } catch (const std::runtime_error&) {
        __builtin_trap();
    }
    if (back.records.size() != 1 || back.records[0].text != text) __builtin_trap();
    return 0;
}
