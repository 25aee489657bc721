// Earlier saves in their own file, kept by age through weeks of play, the player's own
// longer; and a whole save as one text that comes back byte for byte.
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
const luma::SaveRules kAnyRecord{[](const PreferenceStore::Entry&) { return std::nullopt; }, {}, {}, {}};

}  // namespace

// Seconds on one count, for the ages the checks below look at.
long long secondsOf(const DateTime& t) {
    return luma::fileTimeFromUtc(t) / 10'000'000LL;
}

DateTime plus(DateTime t, long long seconds) {
    return luma::utcFromFileTime(luma::fileTimeFromUtc(t) + seconds * 10'000'000LL);
}

TEST(SaveHistory, FortyDaysOfPlayReachBackByAgeAndKeepThePlayersOwnSaves) {
    fs::path dir = freshDir("days");
    PreferenceStore store((dir / "lumavila.db").string());
    SaveHistory history((dir / "lumavila-history.db").string());
    // Forty days, an automatic save every 4 minutes from 18:00 to 22:00 with a day off
    // every fifth day, and the player's own save at 20:00 of the first 15 days; each save
    // holds a different amount of money. What each id held, and when.
    struct Made {
        DateTime when;
        int money;
        bool manual;
    };
    std::map<int64_t, Made> made;
    int money = 0;
    DateTime last;
    for (int day = 0; day < 40; ++day) {
        if (day % 5 == 4) continue;
        for (int minute = 18 * 60; minute <= 22 * 60; minute += 4) {
            DateTime when = plus({2026, 11, 1, 0, 0, 0, 0}, day * 86400LL + minute * 60LL);
            const bool manual = minute == 20 * 60 && day < 15;
            store.setInt("money", ++money);
            int64_t id = history.keep(store, when, {manual ? "manual" : "auto", "Casa", double(money), 1, 2});
            made[id] = {when, money, manual};
            last = when;
        }
    }
    std::vector<SaveHistory::Entry> list = history.list();
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i - 1].id, list[i].id) << "newest first";
    auto newest = made.rbegin();
    for (size_t k = 0; k < 10; ++k, ++newest)
        EXPECT_EQ(list.at(k).id, newest->first) << "the last 10, whatever their age and kind";
    EXPECT_LE(list.size(), 10u + 12u + 48u + 30u + 10u) << "bounded";

    std::set<int64_t> have;
    std::set<long long> tenMinutes, hours, days;
    const long long now = secondsOf(last);
    for (const SaveHistory::Entry& e : list) {
        have.insert(e.id);
        const long long at = secondsOf(e.when), age = now - at;
        if (age < 2 * 3600) tenMinutes.insert(at / 600);
        if (age < 2 * 86400) hours.insert(at / 3600);
        if (age < 30 * 86400)
            days.insert(at / 86400);
        else
            EXPECT_TRUE(made[e.id].manual) << "older than 30 days: only the player's own saves";
        EXPECT_EQ(e.about.members, 2);
    }
    // Every stretch with a save in it is still there: each 10 minutes of the last 2 hours,
    // each hour of the last 2 days, each day of the last 30.
    std::set<long long> wantTen, wantHours, wantDays;
    for (const auto& [id, m] : made) {
        const long long at = secondsOf(m.when), age = now - at;
        if (age < 2 * 3600) wantTen.insert(at / 600);
        if (age < 2 * 86400) wantHours.insert(at / 3600);
        if (age < 30 * 86400) wantDays.insert(at / 86400);
    }
    EXPECT_EQ(tenMinutes, wantTen);
    EXPECT_EQ(hours, wantHours);
    EXPECT_EQ(days, wantDays);
    // The player's last 10 own saves, whatever their age (days 3 to 14, 25 days and more ago).
    int manualKept = 0;
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (it->second.manual && manualKept < 10) {
            EXPECT_TRUE(have.count(it->first)) << "the player's save of " << it->second.when.format("dd/MM");
            ++manualKept;
        }
    EXPECT_EQ(manualKept, 10);
    for (const SaveHistory::Entry& e : list)
        if (made[e.id].manual) {
            EXPECT_EQ(e.about.kind, "manual");
        }

    // Each kept entry is that moment's save: the money it held and the whole save.
    for (const SaveHistory::Entry& e : list) {
        EXPECT_EQ(e.about.money, made[e.id].money);
        luma::SaveFile save = luma::readSaveFile(*history.saveText(e.id), kAnyRecord);
        ASSERT_EQ(save.records.size(), 1u);
        EXPECT_EQ(save.records[0].intValue, made[e.id].money);
    }

    // A save with the clock set to 2099 takes nothing away; the next one, with the clock
    // back, judges ages from its own time and keeps the entry of 2099, ahead of it.
    const size_t before = list.size();
    store.setInt("money", ++money);
    const int64_t future =
        history.keep(store, {2099, 1, 1, 12, 0, 0, 0}, {"auto", "Casa", double(money), 1, 2});
    EXPECT_EQ(history.list().size(), before + 1);
    store.setInt("money", ++money);
    history.keep(store, plus(last, 11 * 60), {"auto", "Casa", double(money), 1, 2});
    std::set<int64_t> after;
    for (const SaveHistory::Entry& e : history.list()) after.insert(e.id);
    EXPECT_TRUE(after.count(future));
    // Only the newest stretch thins out as time goes on; everything older stays.
    for (int64_t id : have)
        if (now - secondsOf(made[id].when) >= 3600) {
            EXPECT_TRUE(after.count(id)) << "entry " << id << " was taken away";
        }
}

TEST(SaveHistory, APlayersSaveOfWhatWasKeptMarksItTheirs) {
    PreferenceStore store("");
    SaveHistory history("");
    store.setInt("money", 1);
    int64_t id = history.keep(store, {2026, 1, 1, 10, 0, 0, 0}, {"auto", "A", 1, 1, 1});
    EXPECT_EQ(history.keep(store, {2026, 1, 1, 10, 0, 30, 0}, {"manual", "A", 1, 1, 1}), id);
    ASSERT_EQ(history.list().size(), 1u);
    EXPECT_EQ(history.list().front().about.kind, "manual");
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
    luma::SaveFile back = luma::readSaveFile(text, kAnyRecord);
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
            luma::readSaveFile(b.text, kAnyRecord);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
    // The game's readers decide about each record; without them nothing is taken.
    EXPECT_THROW(luma::readSaveFile(text, luma::SaveRules{}), std::runtime_error);
}

TEST(SaveFile, ReplacingTheRecordsLeavesExactlyTheNewOnes) {
    PreferenceStore store("");
    store.setString("old", "1");
    store.setString("kept", "2");
    luma::replaceRecords(store, {{"kept", false, 0, "3"}, {"new", true, 4, ""}}, kAnyRecord);
    std::vector<PreferenceStore::Entry> all = store.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].key, "kept");
    EXPECT_EQ(all[0].text, "3");
    EXPECT_EQ(all[1].key, "new");
    EXPECT_EQ(all[1].intValue, 4);
}
