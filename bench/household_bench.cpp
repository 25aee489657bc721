// A household in the real main scene, restored from a save: one headless frame of a
// realistic one (4 characters, 60 items, 5 rooms) and of larger ones up to 50 characters
// and 2,000 items, each beside a bare walk over the same number of nodes; the save of
// 2,000 items beside writing the same bytes to SQLite ourselves; and the restore of that
// save up to the first frame beside reading the same bytes back. docs/performance.md has
// the results and the command.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "characters/Character.h"
#include "game/GameController.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "platform/PreferenceStore.h"
#include "proof/Household.h"
#include "proof/MainGame.h"

namespace fs = std::filesystem;
using luma::SceneNode;

namespace {

std::unique_ptr<proof::MainGame> restored(int characters, int items) {
    auto g = std::make_unique<proof::MainGame>(
        std::vector<std::pair<std::string, std::string>>{
            {UserVO::KEY, proof::householdText(characters, items)}},
        "en");
    g->frames(2);
    User* user = g->component<User>("Game/User");
    if (!user || user->getSceneCharacters().size() != static_cast<size_t>(characters) ||
        user->getHouseItens().size() != static_cast<size_t>(items))
        throw std::runtime_error("the household was not restored in full");
    return g;
}

void countNodes(benchmark::State& state, proof::MainGame& g, int characters, int items) {
    state.counters["nodes"] = static_cast<double>(g.engine->nodeCount());
    state.counters["characters"] = characters;
    state.counters["items"] = items;
}

// Household sizes: the realistic one, two between, the large one.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({4, 60})->Args({12, 500})->Args({25, 1000})->Args({50, 2000})->Unit(benchmark::kMicrosecond);
}

void BM_HouseholdFrame(benchmark::State& state) {
    int characters = static_cast<int>(state.range(0)), items = static_cast<int>(state.range(1));
    auto g = restored(characters, items);
    for (auto _ : state) g->engine->runFrame(1.0 / 60);
    countNodes(state, *g, characters, items);
    state.SetComplexityN(static_cast<int64_t>(g->engine->nodeCount()));
}
BENCHMARK(BM_HouseholdFrame)->Apply(sizes);

// The same frame with the household goals standing still: what watching the household for
// them costs is the difference (nothing of theirs is met, so every one is watched).
void BM_HouseholdFrameWithoutGoals(benchmark::State& state) {
    int characters = static_cast<int>(state.range(0)), items = static_cast<int>(state.range(1));
    auto g = restored(characters, items);
    if (SceneNode* goals = g->engine->find("Game/Objetivos")) goals->setActive(false);
    for (auto _ : state) g->engine->runFrame(1.0 / 60);
    countNodes(state, *g, characters, items);
}
BENCHMARK(BM_HouseholdFrameWithoutGoals)->Apply(sizes);

// The floor under any frame: visiting every node of the same scene once, reading what a
// frame reads of each (its activity and position) and nothing more.
void visit(const SceneNode& n, float& sum) {
    if (!n.activeSelf()) return;
    sum += n.localPosition().x;
    for (size_t i = 0; i < n.childCount(); ++i) visit(*n.child(static_cast<int>(i)), sum);
}

void BM_BareNodeLoop(benchmark::State& state) {
    int characters = static_cast<int>(state.range(0)), items = static_cast<int>(state.range(1));
    auto g = restored(characters, items);
    for (auto _ : state) {
        float sum = 0;
        for (const auto& root : g->engine->roots()) visit(*root, sum);
        benchmark::DoNotOptimize(sum);
    }
    countNodes(state, *g, characters, items);
}
BENCHMARK(BM_BareNodeLoop)->Apply(sizes);

// ---- Saving 2,000 items ----

void BM_SaveHousehold(benchmark::State& state) {
    auto g = restored(4, static_cast<int>(state.range(0)));
    User* user = g->component<User>("Game/User");
    for (auto _ : state) user->saveUser();
    auto text = g->engine->prefs().getString(UserVO::KEY);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (text ? text->size() : 0)));
    state.counters["record_bytes"] = static_cast<double>(text ? text->size() : 0);
}
BENCHMARK(BM_SaveHousehold)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Every item moved since the last save: a save writes the whole record either way, so
// this should cost what the save above does.
void BM_SaveHouseholdEveryItemMoved(benchmark::State& state) {
    auto g = restored(4, static_cast<int>(state.range(0)));
    User* user = g->component<User>("Game/User");
    int turn = 0;
    for (auto _ : state) {
        const float dx = ++turn % 2 ? 1.0f : -1.0f;
        for (const auto& ref : user->getHouseItens()) ref->node()->translate({dx, 0, 0});
        user->saveUser();
    }
}
BENCHMARK(BM_SaveHouseholdEveryItemMoved)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// What of the save is the JSON text alone: the same record, already filled, written out.
void BM_RecordJsonOnly(benchmark::State& state) {
    const UserVO vo = proof::household(4, static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = luma::RecordJson::write(vo);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RecordJsonOnly)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The save control as the player presses it: the player record, the three job records
// and the floating text.
void BM_SaveGameControl(benchmark::State& state) {
    auto g = restored(4, static_cast<int>(state.range(0)));
    auto* control = g->component<GameController>("Game/PlayerBar/SaveButton");
    for (auto _ : state) control->saveGame();
}
BENCHMARK(BM_SaveGameControl)->Arg(2000)->Unit(benchmark::kMicrosecond);

// SQLite on its own, with the store's settings (WAL, full sync), writing the same text
// under the same key in a table of the same shape.
struct RawStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;
    fs::path dir;
    explicit RawStore(const std::string& name) {
        dir = fs::temp_directory_path() / ("lumavila-bench-raw-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        sqlite3_open((dir / "raw.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)", nullptr,
                     nullptr, nullptr);
        sqlite3_prepare_v2(
            db, "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
            -1, &put, nullptr);
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &get, nullptr);
    }
    ~RawStore() {
        sqlite3_finalize(put);
        sqlite3_finalize(get);
        sqlite3_close(db);
        fs::remove_all(dir);
    }
    void write(const std::string& key, const std::string& text) {
        sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(put, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(put) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(put);
    }
    size_t read(const std::string& key) {
        sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        size_t n = 0;
        if (sqlite3_step(get) == SQLITE_ROW) {
            std::string text(reinterpret_cast<const char*>(sqlite3_column_text(get, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(get, 0)));
            n = text.size();
        }
        sqlite3_reset(get);
        return n;
    }
};

// The text the game's save of that household writes.
std::string savedText(int items) {
    auto g = restored(4, items);
    g->component<User>("Game/User")->saveUser();
    return g->engine->prefs().getString(UserVO::KEY).value_or("");
}

void BM_SqliteWriteSameBytes(benchmark::State& state) {
    const std::string text = savedText(static_cast<int>(state.range(0)));
    RawStore raw("write");
    for (auto _ : state) raw.write(UserVO::KEY, text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["record_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SqliteWriteSameBytes)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The save and its baseline taken in turn within one loop, so that the machine's swings
// in speed fall on both alike; the counters give each one's mean and their ratio.
// Second argument 0: nothing changed between saves, and the baseline writes the same
// bytes. 1, a save in play: a character's needs and one item's place changed since the
// last save, and the baseline writes in turn two texts that differ in one item, so both
// sides really write and sync.
void BM_SaveBesideSqlite(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const bool inPlay = state.range(1) != 0;
    auto g = restored(4, static_cast<int>(state.range(0)));
    User* user = g->component<User>("Game/User");
    Character* c = user->getSceneCharacters().at(0).get();
    user->saveUser();
    const std::string text = g->engine->prefs().getString(UserVO::KEY).value_or("");
    std::string other = text;
    if (inPlay) {
        const size_t at = other.find("\"posX\":", other.size() / 2);
        if (at == std::string::npos) {
            state.SkipWithError("no item in the middle of the text");
            return;
        }
        other[at + 7] = other[at + 7] == '1' ? '2' : '1';
    }
    RawStore raw("beside");
    raw.write(UserVO::KEY, text);
    Clock::duration save{}, sqlite{};
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        if (inPlay) {
            c->energiaAtual = 40 + turn % 50;
            const auto& items = user->getHouseItens();
            items[static_cast<size_t>(turn) % items.size()]->node()->translate(
                {turn % 2 ? 1.0f : -1.0f, 0, 0});
        }
        const auto t0 = Clock::now();
        user->saveUser();
        const auto t1 = Clock::now();
        raw.write(UserVO::KEY, turn % 2 ? other : text);
        const auto t2 = Clock::now();
        save += t1 - t0;
        sqlite += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double saveUs = std::chrono::duration<double, std::micro>(save).count() / n;
    const double sqliteUs = std::chrono::duration<double, std::micro>(sqlite).count() / n;
    state.counters["save_us"] = saveUs;
    state.counters["sqlite_us"] = sqliteUs;
    state.counters["ratio"] = saveUs / sqliteUs;
}
BENCHMARK(BM_SaveBesideSqlite)
    ->Args({60, 0})
    ->Args({2000, 0})
    ->Args({60, 1})
    ->Args({2000, 1})
    ->Unit(benchmark::kMicrosecond);

// The game's own store writing the same text: what of the save is the store's.
void BM_StoreWriteSameBytes(benchmark::State& state) {
    const std::string text = savedText(static_cast<int>(state.range(0)));
    const fs::path dir = fs::temp_directory_path() / "lumavila-bench-store";
    fs::remove_all(dir);
    {
        luma::PreferenceStore store((dir / "store.db").string());
        for (auto _ : state) store.setString(UserVO::KEY, text);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreWriteSameBytes)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// ---- Restoring ----

// A new run over a stored household: the engine and its store opened, the main scene
// loaded, the player restored and the house view built, and the first frame run.
void BM_RestoreToFirstFrame(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    proof::MainGame g({{UserVO::KEY, proof::householdText(items == 0 ? 0 : 4, items)}}, "en");
    for (auto _ : state) {
        // The end of the previous run is not part of the next one's start.
        state.PauseTiming();
        g.engine.reset();
        state.ResumeTiming();
        g.restart();  // opens the store, loads the scene, restores, runs the first frame
        benchmark::DoNotOptimize(g.engine->nodeCount());
    }
    User* user = g.component<User>("Game/User");
    if (items > 0 && (!user || user->getHouseItens().size() != static_cast<size_t>(items)))
        state.SkipWithError("the household was not restored");
    state.counters["nodes"] = static_cast<double>(g.engine->nodeCount());
    state.SetComplexityN(items);
}
BENCHMARK(BM_RestoreToFirstFrame)
    ->Arg(0)
    ->Arg(60)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

void BM_SqliteReadSameBytes(benchmark::State& state) {
    const std::string text = savedText(static_cast<int>(state.range(0)));
    RawStore raw("read");
    raw.write(UserVO::KEY, text);
    for (auto _ : state) benchmark::DoNotOptimize(raw.read(UserVO::KEY));
    state.counters["record_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SqliteReadSameBytes)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

// ---- Changing house ----

// The house upgrade with everything in it: the items copied into the new rooms, and the
// frame at whose end the old rooms, with the old copies, are deleted.
void BM_HouseChangeWithItsFrame(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const std::string saved = proof::householdText(4, items);  // house2, five rooms
    proof::MainGame g({{UserVO::KEY, saved}}, "en");
    for (auto _ : state) {
        state.PauseTiming();
        g.engine.reset();
        luma::PreferenceStore(g.dir / "lumavila.db").setString(UserVO::KEY, saved);
        g.restart();
        User* user = g.component<User>("Game/User");
        auto* view = g.engine->findComponent<HouseController>("HouseController");
        House* next = g.engine->templates().loadComponent<House>("Prefabs/House/house3");
        if (!user || !view || !next) {
            state.SkipWithError("no house view to change");
            break;
        }
        state.ResumeTiming();
        user->house = next;
        view->mudarHouse();
        g.frames(1);
        benchmark::DoNotOptimize(g.engine->nodeCount());
    }
}
BENCHMARK(BM_HouseChangeWithItsFrame)->Arg(60)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
