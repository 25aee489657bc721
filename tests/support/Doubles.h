#pragma once
// Test doubles of the platform services: a log kept in memory, a clock that reads what it
// is set to, a system that records what it was asked, a capture that only notes the files.

#include <string>
#include <vector>

#include "platform/Services.h"

namespace luma {

class MemoryLog : public Log {
public:
    struct Line {
        bool error;
        std::string text;
    };
    void info(const std::string& line) override { lines.push_back({false, line}); }
    void error(const std::string& line) override { lines.push_back({true, line}); }
    bool contains(const std::string& text) const {
        for (const Line& l : lines)
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    int errorCount() const {
        int n = 0;
        for (const Line& l : lines) n += l.error ? 1 : 0;
        return n;
    }
    std::vector<Line> lines;
};

class FixedClock : public Clock {
public:
    DateTime now{2026, 1, 9, 7, 5, 3, 0};
    int utcOffsetMinutes = 0;  // local = UTC + offset
    DateTime nowLocal() override { return now; }
    DateTime localToUtc(const DateTime& local) override {
        constexpr int64_t kTicksPerMinute = 60LL * 10'000'000;
        return utcFromFileTime(fileTimeFromUtc(local) - utcOffsetMinutes * kTicksPerMinute);
    }
};

class FakeSystem : public System {
public:
    std::vector<std::string> opened;
    int quits = 0;
    std::string id = "TEST-DEVICE";
    std::string lang = "en";
    void openUrl(const std::string& url) override { opened.push_back(url); }
    void quit() override { ++quits; }
    std::string deviceId() override { return id; }
    std::string language() override { return lang; }
};

class RecordingCapture : public ScreenCapture {
public:
    std::vector<std::string> files;
    bool capture(const std::string& fileName) override {
        files.push_back(fileName);
        return true;
    }
};

}  // namespace luma
