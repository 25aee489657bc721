// Earlier saves in their own file: the last 10, and each of the last 7 days' last save,
// through a week and more of play; and a whole save as one text that comes back byte for
// byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/Registry.h"
#include "platform/SaveFile.h"
#include "platform/SaveHistory.h"
#include "support/FreshDir.h"

namespace fs = std::filesystem;
using luma::DateTime;
using luma::PreferenceStore;
using luma::SaveHistory;
using support::freshDir;

namespace {

// Every record taken as the game's: these tests are about the file, not the records.
struct AnyRecord {
    AnyRecord() {
        luma::setRecordCheck([](const PreferenceStore::Entry&) { return std::nullopt; });
    }
    ~AnyRecord() { luma::setRecordCheck(nullptr); }
};

}  // namespace

TEST(SaveHistory, AWeekAndMoreOfPlayKeepsTheLastTenAndEachOfTheLastSevenDays) {
    fs::path dir = freshDir("week");
    PreferenceStore store((dir / "lumavila.db").string());
    SaveHistory history((dir / "lumavila-history.db").string());
    // Nine days, a save every 40 minutes from 8:00 to 22:00, with a day off in the middle;
    // each save holds a different amount of money. The model: what each id held, and when.
    std::map<int64_t, std::pair<DateTime, int>> made;
    int money = 0;
    for (int day = 1; day <= 10; ++day) {
        if (day == 5) continue;  // a day without play keeps no entry of its own
        for (int minute = 8 * 60; minute <= 22 * 60; minute += 40) {
            DateTime when{2026, 12, day, minute / 60, minute % 60, 0, 0};
            store.setInt("money", ++money);
            int64_t id = history.keep(store, when, {"auto", "Casa", static_cast<double>(money), 1});
            made[id] = {when, money};
            // After every save: exactly the 10 newest, plus the newest of each day that is
            // at most 6 days before this one's.
            std::set<int64_t> want;
            auto it = made.rbegin();
            for (int k = 0; k < 10 && it != made.rend(); ++k, ++it) want.insert(it->first);
            std::map<int, int64_t> lastOfDay;
            for (const auto& [mid, m] : made)
                if (m.first.day > day - 7) lastOfDay[m.first.day] = std::max(lastOfDay[m.first.day], mid);
            for (const auto& [d, mid] : lastOfDay) want.insert(mid);
            std::set<int64_t> have;
            for (const SaveHistory::Entry& e : history.list()) have.insert(e.id);
            ASSERT_EQ(have, want) << "after the save of day " << day << " at " << minute / 60 << ":"
                                  << minute % 60;
        }
    }
    std::vector<SaveHistory::Entry> list = history.list();
    // Day 10's 10 newest, then the last of days 9, 8, 7, 6 and 4 (day 5 had none; day 3
    // is more than 6 days before day 10).
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list.front().when, (DateTime{2026, 12, 10, 22, 0, 0, 0}));
    EXPECT_EQ(list.back().when, (DateTime{2026, 12, 4, 22, 0, 0, 0}));
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i - 1].id, list[i].id) << "newest first";
    // Each kept entry is that moment's save: the money it held and the whole save.
    AnyRecord any;
    for (const SaveHistory::Entry& e : list) {
        EXPECT_EQ(e.about.money, made[e.id].second);
        auto text = history.saveText(e.id);
        ASSERT_TRUE(text);
        luma::SaveFile save = luma::readSaveFile(*text);
        ASSERT_EQ(save.records.size(), 1u);
        EXPECT_EQ(save.records[0].intValue, made[e.id].second);
    }
}

TEST(SaveHistory, TheSameSaveTwiceIsKeptOnceAndTheHistoryOutlivesADamagedStore) {
    fs::path dir = freshDir("same");
    {
        PreferenceStore store((dir / "lumavila.db").string());
        SaveHistory history((dir / "lumavila-history.db").string());
        store.setString("user", "{\"a\":1}");
        int64_t first = history.keep(store, {2026, 1, 1, 10, 0, 0, 0}, {"auto", "A", 1, 1});
        EXPECT_EQ(history.keep(store, {2026, 1, 1, 10, 1, 0, 0}, {"manual", "A", 1, 1}), first);
        store.setString("user", "{\"a\":2}");
        EXPECT_GT(history.keep(store, {2026, 1, 1, 10, 2, 0, 0}, {"manual", "A", 2, 1}), first);
        EXPECT_EQ(history.list().size(), 2u);
    }
    // The store's file is ruined; the history is a file of its own and still reads.
    { std::ofstream(dir / "lumavila.db", std::ios::trunc) << std::string(8192, 'x'); }
    fs::remove(dir / "lumavila.db-wal");
    SaveHistory again((dir / "lumavila-history.db").string());
    ASSERT_EQ(again.list().size(), 2u);
    EXPECT_EQ(again.list().front().about.houseName, "A");
    EXPECT_EQ(again.list().front().about.kind, "manual");
}

TEST(SaveFile, EveryRecordComesBackByteForByteAndABadFileSaysWhy) {
    AnyRecord any;
    static const char kBroken[] = "Ana \xc3\xa9 \x00 \xff\xfe broken";
    std::vector<PreferenceStore::Entry> records = {
        {"JOB-1", false, 0, "{\"jobEXP\":0,\"jobLvl\":1}"},
        {"name", false, 0, std::string(kBroken, sizeof kBroken - 1)},  // not UTF-8
        {"rate", true, 1, ""},
        {"user", false, 0, "{\"money\":7500.0,\"nome\":\"\\u0001\"}"},
    };
    std::string text = luma::writeSaveFile(records, {2026, 12, 24, 16, 20, 5, 0});
    luma::Json head = luma::Json::parse(text);
    EXPECT_EQ(head["format"], 1);
    EXPECT_EQ(head["time"], "2026-12-24 16:20:05");
    EXPECT_TRUE(head["game"].is_string());
    luma::SaveFile back = luma::readSaveFile(text);
    ASSERT_EQ(back.records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(back.records[i].key, records[i].key);
        EXPECT_EQ(back.records[i].isInt, records[i].isInt);
        EXPECT_EQ(back.records[i].intValue, records[i].intValue);
        EXPECT_EQ(back.records[i].text, records[i].text);
    }

    struct Bad {
        const char* name;
        std::string text;
        const char* says;
    };
    const Bad bad[] = {
        {"cut short", text.substr(0, text.size() / 2), "not valid JSON"},
        {"another format", R"({"format": 2, "records": {"rate": 1}})", "format 2"},
        {"no format", R"({"records": {"rate": 1}})", "no format"},
        {"no records", R"({"format": 1})", "no records"},
        {"empty records", R"({"format": 1, "records": {}})", "no records"},
        {"a value of another kind", R"({"format": 1, "records": {"rate": 1.5}})",
         "neither a text nor a number"},
        {"an int out of range", R"({"format": 1, "records": {"rate": 99999999999}})", "out of range"},
        {"broken hex", R"({"format": 1, "records": {"x": {"hex": "zz"}}})", "broken hex"},
        {"too large", std::string(luma::kSaveFileMaxBytes + 1, ' '), "MB"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        try {
            luma::readSaveFile(b.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
    // The game's readers decide about each record; without them nothing is taken.
    luma::setRecordCheck(nullptr);
    EXPECT_THROW(luma::readSaveFile(text), std::runtime_error);
}

TEST(SaveFile, ReplacingTheRecordsLeavesExactlyTheNewOnes) {
    AnyRecord any;
    PreferenceStore store("");
    store.setString("old", "1");
    store.setString("kept", "2");
    luma::replaceRecords(store, {{"kept", false, 0, "3"}, {"new", true, 4, ""}});
    std::vector<PreferenceStore::Entry> all = store.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].key, "kept");
    EXPECT_EQ(all[0].text, "3");
    EXPECT_EQ(all[1].key, "new");
    EXPECT_EQ(all[1].intValue, 4);
}
