// The desktop implementations of the platform services and the test doubles' helpers.

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/Services.h"

namespace luma {

namespace {

// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysFrom1601To1970 = 134'774;

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
// Months outside 1..12 roll into neighbouring years, days outside the month roll on.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    int64_t carry = floorDiv(m - 1, 12);
    y += carry;
    m -= carry * 12;
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (d - 1);
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

// Wide enough that no reading (fields in any int range) can overflow on the way.
using Wide = __int128;

int64_t saturate(Wide v, int64_t limit) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return static_cast<int64_t>(v);
}

// Readings are kept within about 270 million years, so every year still fits an int.
constexpr int64_t kMaxMillis = 100'000'000'000LL * 86'400'000;

// Milliseconds since 1970-01-01 of a reading taken as UTC. Fields out of their usual
// range roll over, as in mktime.
Wide wideMillis(const DateTime& t) {
    Wide days = daysFromCivil(t.year, t.month, t.day);
    Wide ms = ((Wide(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    return days * 86'400'000 + ms;
}

DateTime fromEpochMillis(int64_t ms) {
    DateTime out;
    int64_t days = floorDiv(ms, 86'400'000);
    int64_t rest = ms - days * 86'400'000;
    civilFromDays(days, out.year, out.month, out.day);
    out.hour = static_cast<int>(rest / 3'600'000);
    out.minute = static_cast<int>(rest / 60'000 % 60);
    out.second = static_cast<int>(rest / 1000 % 60);
    out.millisecond = static_cast<int>(rest % 1000);
    return out;
}

std::string padded(long long value, size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// ---- Real services ----

class SystemClock : public Clock {
public:
    DateTime nowLocal() override {
        auto now = std::chrono::system_clock::now();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        time_t secs = static_cast<time_t>(floorDiv(ms, 1000));
        struct tm local {};
        if (!localtime_r(&secs, &local)) return fromEpochMillis(ms);
        DateTime out{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(ms - floorDiv(ms, 1000) * 1000)};
        return out;
    }

    DateTime localToUtc(const DateTime& local) override {
        if (local.year < -1'000'000 || local.year > 1'000'000) return local;  // beyond any zone rules
        struct tm t {};
        t.tm_year = local.year - 1900;
        t.tm_mon = local.month - 1;
        t.tm_mday = local.day;
        t.tm_hour = local.hour;
        t.tm_min = local.minute;
        t.tm_sec = local.second;
        t.tm_isdst = -1;  // let the zone rules decide whether summer time applies
        time_t secs = mktime(&t);
        if (secs == static_cast<time_t>(-1)) {
            // -1 is also a real moment (one second before 1970 UTC); tell it from an error.
            struct tm check {};
            time_t minusOne = -1;
            if (!localtime_r(&minusOne, &check) || check.tm_year + 1900 != local.year ||
                check.tm_mon + 1 != local.month || check.tm_mday != local.day)
                return local;  // out of the system's range: leave the reading as it is
        }
        return fromEpochMillis(static_cast<int64_t>(secs) * 1000 + local.millisecond);
    }
};

class StderrLog : public Log {
public:
    void info(const std::string& line) override { write("info", line); }
    void error(const std::string& line) override { write("error", line); }

private:
    static void write(const char* level, const std::string& line) {
        // One call per line so lines from a child process never interleave with ours.
        std::string out = std::string("[") + level + "] " + line + "\n";
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::fflush(stderr);
    }
};

// Only web pages go to the desktop's opener: no file:, no options, no odd characters.
bool isWebAddress(const std::string& url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    size_t rest = 0;
    if (startsWithNoCase("https://"))
        rest = 8;
    else if (startsWithNoCase("http://"))
        rest = 7;
    else
        return false;
    if (url.size() <= rest || url.size() > 8192) return false;
    char first = url[rest];
    if (first == '/' || first == '?' || first == '#') return false;  // no host
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool isUuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (s[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

std::string newUuid() {
    std::random_device rd;
    unsigned char bytes[16];
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        unsigned int r = rd();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

class DesktopSystem : public System {
public:
    DesktopSystem(std::string dataDir, std::string languageOverride, std::function<void()> onQuit)
        : dataDir_(std::move(dataDir)), language_(std::move(languageOverride)), onQuit_(std::move(onQuit)) {}

    void openUrl(const std::string& url) override {
        if (!isWebAddress(url)) return;
        // Everything the children need is prepared before forking.
        std::string program = "xdg-open";
        std::string arg = url;
        char* argv[] = {program.data(), arg.data(), nullptr};
        pid_t child = fork();
        if (child < 0) return;
        if (child == 0) {
            // Fork again so the opener is adopted by init and never left as our zombie.
            pid_t grandchild = fork();
            if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
            setsid();
            // The opener must not write into our standard output: the runner's answers go there.
            int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
                if (devNull > STDERR_FILENO) close(devNull);
            }
            execvp(argv[0], argv);
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    void quit() override {
        if (onQuit_) onQuit_();
    }

    std::string deviceId() override {
        if (!id_.empty()) return id_;
        namespace fs = std::filesystem;
        if (dataDir_.empty()) return id_ = newUuid();
        fs::path file = fs::path(dataDir_) / "device-id";
        {
            std::ifstream in(file);
            std::string stored;
            if (in && std::getline(in, stored) && isUuid(stored)) return id_ = stored;
        }
        id_ = newUuid();
        // Never half an id under the real name, even after a crash.
        std::error_code ec;
        fs::create_directories(dataDir_, ec);
        try {
            writeFileAtomically(file, id_ + '\n');
        } catch (const std::runtime_error&) {
            // Kept for this run only.
        }
        return id_;
    }

    std::string language() override { return language_.empty() ? desktopLanguage() : language_; }
    bool languageGiven() override { return !language_.empty(); }

private:
    std::string dataDir_;
    std::string language_;
    std::function<void()> onQuit_;
    std::string id_;
};

// "pt_BR.UTF-8" -> "pt-BR", "en_US" -> "en-US", "de" -> "de"; anything unreadable -> "".
std::string localeToTag(std::string_view locale) {
    size_t cut = locale.find_first_of(".@");
    if (cut != std::string_view::npos) locale = locale.substr(0, cut);
    size_t sep = locale.find_first_of("_-");
    std::string_view lang = locale.substr(0, sep);
    std::string_view region = sep == std::string_view::npos ? std::string_view{} : locale.substr(sep + 1);
    if (lang.size() < 2 || lang.size() > 3) return "";
    std::string tag;
    for (char c : lang) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return "";
        tag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (sep == std::string_view::npos) return tag;
    bool letters = region.size() == 2 && std::isalpha(static_cast<unsigned char>(region[0])) &&
                   std::isalpha(static_cast<unsigned char>(region[1]));
    bool digits = region.size() == 3 && std::all_of(region.begin(), region.end(), [](char c) {
                      return std::isdigit(static_cast<unsigned char>(c));
                  });
    if (!letters && !digits) return "";
    tag += '-';
    for (char c : region) tag += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tag;
}

}  // namespace

// ---- Dates ----

DateTime DateTime::addDays(int days) const {
    return fromEpochMillis(saturate(wideMillis(*this) + Wide(days) * 86'400'000, kMaxMillis));
}

std::string DateTime::format(const std::string& pattern) const {
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        switch (c) {
            case 'd':
                out += padded(day, run);
                break;
            case 'M':
                out += padded(month, run);
                break;
            case 'y':
                out += run == 2 ? padded(((year % 100) + 100) % 100, 2) : padded(year, run);
                break;
            case 'H':
                out += padded(hour, run);
                break;
            case 'm':
                out += padded(minute, run);
                break;
            case 's':
                out += padded(second, run);
                break;
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

int64_t fileTimeFromUtc(const DateTime& utc) {
    // Readings beyond what a file time can hold (about 29,000 years) saturate.
    Wide ticks = (wideMillis(utc) + Wide(kDaysFrom1601To1970) * 86'400'000) * 10'000;
    if (ticks < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return saturate(ticks, std::numeric_limits<int64_t>::max());
}

DateTime utcFromFileTime(int64_t fileTime) {
    // Whole milliseconds, rounded down, so any value (a stored record's too) is a date.
    int64_t ms = floorDiv(fileTime, 10'000);
    return fromEpochMillis(ms - kDaysFrom1601To1970 * 86'400'000);
}

// ---- Factories ----

std::shared_ptr<Clock> makeSystemClock() {
    return std::make_shared<SystemClock>();
}

std::shared_ptr<Log> makeStderrLog() {
    return std::make_shared<StderrLog>();
}

std::shared_ptr<System> makeDesktopSystem(std::string dataDir, std::string languageOverride,
                                          std::function<void()> onQuit) {
    std::string tag = localeToTag(languageOverride);
    return std::make_shared<DesktopSystem>(std::move(dataDir), tag.empty() ? languageOverride : tag,
                                           std::move(onQuit));
}

std::string desktopLanguage() {
    // The same order the C library uses to pick the language of messages.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        std::string_view v = value;
        if (v == "C" || v == "POSIX" || v.starts_with("C.")) return "en";
        std::string tag = localeToTag(v);
        return tag.empty() ? "en" : tag;
    }
    return "en";
}

std::string defaultDataDir() {
    namespace fs = std::filesystem;
    // Relative values are to be ignored, as the XDG base directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "lumavila").string();
    const char* home = std::getenv("HOME");
    std::string homeDir = home && *home ? home : "";
    if (homeDir.empty()) {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            homeDir = found->pw_dir;
    }
    fs::path base = homeDir.empty() ? fs::path(".") : fs::path(homeDir);
    return (base / ".local" / "share" / "lumavila").string();
}

}  // namespace luma
