#include "platform/SaveFile.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/Registry.h"

namespace luma {

namespace {

// The deepest nesting of arrays and objects in a JSON text, counted without parsing it
// (strings skipped), stopping as soon as it passes `limit`.
int nestingDepth(const std::string& text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

namespace fs = std::filesystem;

bool validUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        unsigned long cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF: what JSON may hold.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
            return false;
        i += len;
    }
    return true;
}

std::string toHex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> fromHex(const std::string& h) {
    if (h.size() % 2) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < h.size(); i += 2) {
        int hi = value(h[i]), lo = value(h[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

}  // namespace

std::string writeSaveFile(const std::vector<PreferenceStore::Entry>& records, const DateTime& local) {
    Json records_ = Json::object();
    for (const PreferenceStore::Entry& e : records) {
        if (e.isInt)
            records_[e.key] = e.intValue;
        else if (validUtf8(e.text))
            records_[e.key] = e.text;
        else
            records_[e.key] = Json{{"hex", toHex(e.text)}};
    }
    Json file = Json::object();
    file["format"] = kSaveFileFormat;
    file["game"] = std::string(gameVersion());
    file["time"] = local.format("yyyy-MM-dd HH:mm:ss");
    file["records"] = std::move(records_);
    // A key that is not valid UTF-8 cannot be a JSON name; it is written escaped, and then
    // refused on the way back in, like every key the game never writes.
    return file.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

SaveFile readSaveFile(const std::string& text, const SaveRules& rules, const Assets* assets) {
    if (text.size() > kSaveFileMaxBytes)
        throw std::runtime_error("the file is " + std::to_string(text.size() >> 20) +
                                 " MB, more than any save can be");
    if (nestingDepth(text, kSaveFileMaxDepth) > kSaveFileMaxDepth)
        throw std::runtime_error("the file nests more than " + std::to_string(kSaveFileMaxDepth) +
                                 " levels deep, deeper than any save");
    Json file = Json::parse(text, nullptr, false);
    if (file.is_discarded()) throw std::runtime_error("the file is not valid JSON (cut short or not a save)");
    if (!file.is_object() || !file.contains("format"))
        throw std::runtime_error("the file is not a Lumavila save (no format)");
    const Json& format = file["format"];
    if (!format.is_number_integer() || format.get<long long>() != kSaveFileFormat)
        throw std::runtime_error("the save's format " + format.dump() +
                                 " is not known to this game (it reads " + std::to_string(kSaveFileFormat) +
                                 ")");
    if (!file.contains("records") || !file["records"].is_object())
        throw std::runtime_error("the save has no records");
    SaveFile out;
    if (file.contains("time") && file["time"].is_string()) out.time = file["time"].get<std::string>();
    if (file["records"].size() > kSaveFileMaxRecords)
        throw std::runtime_error("the save holds " + std::to_string(file["records"].size()) +
                                 " records, more than any game keeps");
    std::map<std::string, PreferenceStore::Entry> byKey;
    for (const auto& [key, value] : file["records"].items()) {
        PreferenceStore::Entry e{key, false, 0, ""};
        if (key.empty()) throw std::runtime_error("a record has an empty key");
        if (value.is_number_integer()) {
            long long v = value.get<long long>();
            if (v < INT_MIN || v > INT_MAX)
                throw std::runtime_error("the record \"" + key + "\" is out of range");
            e.isInt = true;
            e.intValue = v;
        } else if (value.is_string()) {
            e.text = value.get<std::string>();
        } else if (value.is_object() && value.size() == 1 && value.contains("hex") &&
                   value["hex"].is_string()) {
            auto bytes = fromHex(value["hex"].get<std::string>());
            if (!bytes) throw std::runtime_error("the record \"" + key + "\" has broken hex");
            e.text = *bytes;
        } else {
            throw std::runtime_error("the record \"" + key + "\" is neither a text nor a number");
        }
        if (auto why = rules.checkRecord(e))
            throw std::runtime_error("the record \"" + key + "\" is refused: " + *why);
        byKey[key] = std::move(e);
    }
    if (byKey.empty()) throw std::runtime_error("the save has no records");
    for (auto& [key, e] : byKey) out.records.push_back(std::move(e));
    if (auto why = rules.checkSave(out.records, assets)) throw std::runtime_error(*why);
    return out;
}

void replaceRecords(PreferenceStore& store, const std::vector<PreferenceStore::Entry>& records,
                    const SaveRules& rules) {
    store.transaction([&] {
        for (const PreferenceStore::Entry& old : store.all())
            if (rules.isGameRecord(old.key)) store.deleteKey(old.key);
        for (const PreferenceStore::Entry& e : records) {
            if (!rules.isGameRecord(e.key)) continue;
            if (e.isInt)
                store.setInt(e.key, static_cast<int>(e.intValue));
            else
                store.setString(e.key, e.text);
        }
    });
}

std::string saveFileName(const DateTime& local) {
    return "lumavila-save-" + local.format("yyyy-MM-dd-HH-mm-ss") + ".json";
}

std::string saveFileText(const PreferenceStore& store, const DateTime& local, const SaveRules& rules,
                         const Assets* assets) {
    std::vector<PreferenceStore::Entry> records = store.all();
    if (records.empty()) throw std::runtime_error("there is no saved game to export");
    std::string text = writeSaveFile(records, local);
    // A file that import would refuse is no backup: it is refused here, with the reason.
    try {
        readSaveFile(text, rules, assets);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("the saved game could not be imported again: ") + e.what());
    }
    return text;
}

namespace {

class FolderExchange : public SaveExchange {
public:
    explicit FolderExchange(std::string folder) : folder_(std::move(folder)) {}
    Sent send(const std::string& fileName, const std::string& bytes) override {
        if (folder_.empty()) throw std::runtime_error("the game keeps no files");
        std::error_code ec;
        fs::create_directories(folder_, ec);
        if (ec) throw std::runtime_error("cannot make the folder " + folder_ + ": " + ec.message());
        const fs::path name(fileName);
        fs::path file = fs::path(folder_) / name;
        // Two exports in one second get their own files.
        for (int n = 2; fs::exists(file, ec); ++n)
            file = fs::path(folder_) /
                   (name.stem().string() + "-" + std::to_string(n) + name.extension().string());
        writeFileAtomically(file, bytes);
        return {file.string(), false};
    }

private:
    std::string folder_;
};

}  // namespace

std::shared_ptr<SaveExchange> makeFolderExchange(std::string folder) {
    return std::make_shared<FolderExchange>(std::move(folder));
}

void exportSaveToFile(const PreferenceStore& store, const std::string& file, const DateTime& local,
                      const SaveRules& rules, const Assets* assets) {
    writeFileAtomically(file, saveFileText(store, local, rules, assets));
}

}  // namespace luma
