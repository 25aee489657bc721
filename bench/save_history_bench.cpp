// What keeping each save in the history costs, beside the save's own write to the store:
// a household of 60 and of 2,000 items, both files on disk with their real sync settings.
// docs/performance.md has the results and the command.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "game/UserVO.h"
#include "platform/PreferenceStore.h"
#include "platform/RecordJson.h"
#include "platform/SaveHistory.h"
#include "proof/Household.h"

namespace fs = std::filesystem;

namespace {

// Two different saves of the same household, so that no keep is skipped as a repeat.
struct Saves {
    std::string a, b;
    explicit Saves(int items) {
        UserVO vo = proof::household(4, items);
        a = luma::RecordJson::write(vo);
        vo.money += 1;
        b = luma::RecordJson::write(vo);
    }
};

fs::path freshDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    return dir;
}

// The baseline: the save's own write, the player record and three job records in one
// transaction, as DataManager writes them.
void BM_SaveWrite(benchmark::State& state) {
    Saves saves(static_cast<int>(state.range(0)));
    fs::path dir = freshDir("lumavila-bench-save-write");
    {
        luma::PreferenceStore store((dir / "lumavila.db").string());
        bool flip = false;
        for (auto _ : state) {
            store.transaction([&] {
                store.setString(UserVO::KEY, (flip = !flip) ? saves.a : saves.b);
                for (int job = 1; job <= 3; ++job)
                    store.setString("JOB-" + std::to_string(job), "{\"jobEXP\":0}");
            });
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveWrite)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same save and then its copy in the history, with the rules applied.
void BM_SaveWriteAndHistory(benchmark::State& state) {
    Saves saves(static_cast<int>(state.range(0)));
    fs::path dir = freshDir("lumavila-bench-save-history");
    {
        luma::PreferenceStore store((dir / "lumavila.db").string());
        luma::SaveHistory history((dir / "lumavila-history.db").string());
        bool flip = false;
        int minute = 0;
        for (auto _ : state) {
            store.transaction([&] {
                store.setString(UserVO::KEY, (flip = !flip) ? saves.a : saves.b);
                for (int job = 1; job <= 3; ++job)
                    store.setString("JOB-" + std::to_string(job), "{\"jobEXP\":0}");
            });
            ++minute;
            history.keep(store, {2026, 12, 1 + minute / 1440 % 28, minute / 60 % 24, minute % 60, 0, 0},
                         {"auto", "Casa", 1000, 3});
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveWriteAndHistory)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
