#include "e2e/GameRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "ui/Tradutor.h"

namespace fs = std::filesystem;

namespace e2e {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {
// The folders of a run; removed at the end when every test passed, kept to look at otherwise.
struct Folders {
    std::vector<fs::path> made;
    ~Folders() {
        if (!::testing::UnitTest::GetInstance()->Passed()) return;
        std::error_code ec;
        for (const fs::path& p : made) {
            fs::remove_all(p, ec);
            fs::remove_all(p.string() + ".run" + std::to_string(::getpid()), ec);
        }
    }
};
Folders& folders() {
    static Folders f;
    return f;
}
}  // namespace

fs::path freshDir(const std::string& name) {
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() / ("lumavila-e2e-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(counter++) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    folders().made.push_back(dir);
    return dir;
}

GameRun runGame(const fs::path& dataDir, const std::string& script, const std::string& lang, double dt) {
    // The script and the answers live beside the data folder, not in it: the game owns that.
    const fs::path base = dataDir.string() + ".run" + std::to_string(::getpid());
    fs::create_directories(base);
    static std::atomic<int> counter{0};
    const std::string n = std::to_string(counter++);
    const fs::path scriptFile = base / ("script" + n + ".txt"), outFile = base / ("out" + n + ".txt"),
                   errFile = base / ("err" + n + ".txt");
    {
        std::ofstream s(scriptFile, std::ios::binary);
        s << script;
    }
    std::ostringstream dtText;
    dtText.precision(17);
    dtText << dt;
    const std::string dir = dataDir.string(), scriptPath = scriptFile.string(), dtArg = dtText.str();

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // LUMA_GAME_JS names the web build's runner for node: the same suite then plays the
        // game compiled to wasm.
        const char* js = std::getenv("LUMA_GAME_JS");
        const bool web = js && *js;
        std::vector<const char*> argv;
        if (web)
            argv = {"node", "--no-experimental-fetch", js};
        else
            argv = {LUMA_BINARY};
        argv.insert(argv.end(), {"--headless", "--data-dir", dir.c_str()});
        // No language given: the desktop's, set to English here.
        if (lang.empty())
            ::setenv("LC_ALL", "en_US.UTF-8", 1);
        else
            argv.insert(argv.end(), {"--lang", lang.c_str()});
        argv.insert(argv.end(), {"--dt", dtArg.c_str(), "--assets", LUMA_SOURCE_ASSETS, "--script",
                                 scriptPath.c_str(), nullptr});
        if (web)
            ::execvp("node", const_cast<char* const*>(argv.data()));
        else
            ::execv(LUMA_BINARY, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    GameRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::istringstream lines(readAll(outFile));
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    run.errors = readAll(errFile);
    return run;
}

Json GameRun::at(const std::string& label) const {
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != "=" + label) continue;
        Json j = Json::parse(lines[i + 1], nullptr, /*allow_exceptions=*/false);
        if (j.is_discarded()) ADD_FAILURE() << "the answer after " << label << " is not JSON";
        return j;
    }
    ADD_FAILURE() << "the run never reached " << label << " (exit " << exitCode << "):\n" << errors;
    return Json();
}

std::vector<std::string> GameRun::errorLines() const {
    std::vector<std::string> out;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[error]", 0) == 0 || line.rfind("script line", 0) == 0) out.push_back(line);
    return out;
}

const Json* findNode(const Json& tree, const std::string& name) {
    if (!tree.is_object()) return nullptr;
    if (tree.contains("roots")) {
        for (const Json& r : tree["roots"])
            if (const Json* n = findNode(r, name)) return n;
        return nullptr;
    }
    if (tree.value("name", std::string()) == name) return &tree;
    if (tree.contains("children"))
        for (const Json& c : tree["children"])
            if (const Json* n = findNode(c, name)) return n;
    return nullptr;
}

const Json* nodeAt(const Json& tree, const std::string& path) {
    const Json* at = &tree;
    size_t start = 0;
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Json* next = nullptr;
        if (at->contains("children"))
            for (const Json& c : (*at)["children"])
                if (c.value("name", std::string()) == name) {
                    next = &c;
                    break;
                }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return at;
}

const Json* component(const Json* node, const std::string& cls) {
    if (!node || !node->contains("components")) return nullptr;
    for (const Json& c : (*node)["components"])
        if (c.value("class", std::string()) == cls) return &c;
    return nullptr;
}

std::string textOf(const Json* node) {
    return node && node->contains("text") ? (*node)["text"].get<std::string>() : std::string();
}

std::string wording(const std::string& key, const std::string& lang) {
    static const Json rows = Json::parse(readAll(fs::path(LUMA_SOURCE_ASSETS) / "Texts/Textos.json"));
    for (const Json& r : rows)
        if (r.value("_filter", std::string()) == key) return r.value(lang == "pt-BR" ? "_ptBR" : "_eng", "");
    ADD_FAILURE() << "no row " << key;
    return {};
}

namespace {

bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// Whether `word` stands in `text` as a whole word.
bool hasWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !isLetter(static_cast<unsigned char>(text[at - 1]));
        const size_t end = at + word.size();
        const bool after = end == text.size() || !isLetter(static_cast<unsigned char>(text[end]));
        if (before && after) return true;
    }
    return false;
}

}  // namespace

namespace {

// The names of the items and foods as their templates write them: shown so in both languages.
std::set<std::string> namesAsWritten() {
    std::set<std::string> names;
    for (const char* folder : {"Prefabs/Items", "Prefabs/Food"})
        for (const auto& f : fs::directory_iterator(fs::path(LUMA_SOURCE_ASSETS) / folder)) {
            if (f.path().extension() != ".json") continue;
            const Json t = Json::parse(readAll(f.path()));
            if (!t.contains("components")) continue;
            for (const Json& c : t["components"]) {
                const std::string cls = c.value("class", std::string());
                if ((cls == "Item" || cls == "FastFoodItem") && c.contains("name") && c["name"].is_string())
                    names.insert(c["name"].get<std::string>());
            }
        }
    return names;
}

}  // namespace

std::vector<std::string> untranslatedTexts(const Json& scene, const std::string& lang) {
    static const Json rows = Json::parse(readAll(fs::path(LUMA_SOURCE_ASSETS) / "Texts/Textos.json"));
    static const std::set<std::string> asWritten = namesAsWritten();
    const std::string own = lang == "pt-BR" ? "_ptBR" : "_eng", other = lang == "pt-BR" ? "_eng" : "_ptBR";
    // Words that are this language's own somewhere in the table are never wrong.
    std::set<std::string> ownWords;
    for (const Json& r : rows) ownWords.insert(r.value(own, ""));
    std::vector<std::string> bad;
    std::function<void(const Json&, const std::string&)> walk = [&](const Json& n, const std::string& path) {
        if (!n.value("active", false)) return;
        const std::string here = path + "/" + n.value("name", std::string());
        const std::string text = n.value("text", std::string());
        if (!text.empty() && !asWritten.count(text)) {
            for (const Json& r : rows) {
                const std::string key = r.value("_filter", ""), mine = r.value(own, ""),
                                  theirs = r.value(other, "");
                if (text == mine) continue;
                if (toLowerAscii(text) == toLowerAscii(key) || (text == theirs && theirs != mine)) {
                    bad.push_back(here + " shows \"" + text + "\"");
                } else if (theirs.size() >= 3 && theirs != mine && !ownWords.count(theirs) &&
                           hasWord(text, theirs)) {
                    bad.push_back(here + " shows \"" + text + "\" (with \"" + theirs + "\")");
                }
            }
            if (text.find("ITEM_") != std::string::npos) bad.push_back(here + " shows \"" + text + "\"");
        }
        for (const Json& c : n["children"]) walk(c, here);
    };
    for (const Json& r : scene["roots"]) walk(r, "");
    return bad;
}

}  // namespace e2e
