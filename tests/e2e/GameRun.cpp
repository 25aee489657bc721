/*
 * Plays the game as a separate headless process and gives tests the means to read what it printed.
 * runGame writes the script to a file, starts the game on it and collects the exit code, output
 * lines and errors. GameRun::at then finds the JSON answer that follows a label, and the search
 * functions narrow that tree down to a node, component or text. Their pointers lead into the Json
 * passed in, so it must outlive them. The wording checks compare texts with the table in the
 * source assets, not with anything the game reports.
 */
#include "e2e/GameRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/Process.h"
#include "ui/Tradutor.h"

namespace fs = std::filesystem;

namespace e2e {

GameRun runGame(const fs::path& dataDir, const std::string& script, const std::string& lang, double dt) {
    // The script lives beside the data folder, not in it: the game owns that.
    const fs::path base = dataDir.string() + ".run" + std::to_string(::getpid());
    // The process id keeps test processes that run side by side apart, and the counter keeps the
    // runs within one process apart: data folder "d" and process 42 give "d.run42/script0.txt",
    // then "script1.txt".
    fs::create_directories(base);
    static std::atomic<int> counter{0};
    const fs::path scriptFile = base / ("script" + std::to_string(counter++) + ".txt");
    {
        // The inner block closes the stream, so the script is fully written before the game
        // starts. Binary mode keeps the line ends as given.
        std::ofstream s(scriptFile, std::ios::binary);
        s << script;
    }
    std::ostringstream dtText;
    // 17 significant digits carry a double through text unchanged. The default of six would turn
    // 1/60 into 0.0166667 and let the game's clock drift from the test's.
    dtText.precision(17);
    dtText << dt;

    support::Command c;
    // LUMA_GAME_JS names the web build's runner for node: the same suite then plays the
    // game compiled to wasm.
    const char* js = std::getenv("LUMA_GAME_JS");
    // An empty variable counts as unset, so the native binary runs.
    if (js && *js)
        c.args = {"node", "--no-experimental-fetch", js};
    else
        c.args = {LUMA_BINARY};
    c.args.insert(c.args.end(), {"--headless", "--data-dir", dataDir.string()});
    // No language given: the desktop's, set to English here.
    if (lang.empty())
        c.env.push_back({"LC_ALL", "en_US.UTF-8"});
    else
        c.args.insert(c.args.end(), {"--lang", lang});
    c.args.insert(c.args.end(),
                  {"--dt", dtText.str(), "--assets", LUMA_SOURCE_ASSETS, "--script", scriptFile.string()});
    support::Process game(std::move(c));
    GameRun run;
    run.exitCode = game.exitCode();
    run.lines = game.lines();
    run.errors = game.errors();
    return run;
}

// The answer is the line right after "=label", and the first match wins if a label repeats. A
// label on the last line has no answer and counts as never reached. Problems are recorded without
// stopping the test: the caller gets a discarded or null value.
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

// Keeps the lines that begin with one of the two prefixes; the same words further along a line do
// not count.
std::vector<std::string> GameRun::errorLines() const {
    std::vector<std::string> out;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[error]", 0) == 0 || line.rfind("script line", 0) == 0) out.push_back(line);
    return out;
}

// Searches depth first and returns the first match, a node before its children. A scene object
// with "roots" is only a container and is never itself the match.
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

// The path starts below the given node, whose own name is not part of it: "A/B" steps to the child
// A and then to its child B. At each level the first child of that name is taken, with no way back
// to a later one of the same name. A step that finds nothing ends the loop with null.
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

// Accepts null, so the result of a search can be passed straight in; textOf does the same.
const Json* component(const Json* node, const std::string& cls) {
    if (!node || !node->contains("components")) return nullptr;
    for (const Json& c : (*node)["components"])
        if (c.value("class", std::string()) == cls) return &c;
    return nullptr;
}

std::string textOf(const Json* node) {
    return node && node->contains("text") ? (*node)["text"].get<std::string>() : std::string();
}

// The table is parsed once and kept. Any language but "pt-BR" reads the English column, and an
// unknown key records a failure and gives an empty string.
std::string wording(const std::string& key, const std::string& lang) {
    static const Json rows = Json::parse(readAll(fs::path(LUMA_SOURCE_ASSETS) / "Texts/Textos.json"));
    for (const Json& r : rows)
        if (r.value("_filter", std::string()) == key) return r.value(lang == "pt-BR" ? "_ptBR" : "_eng", "");
    ADD_FAILURE() << "no row " << key;
    return {};
}

namespace {

bool isLetter(unsigned char c) {
    // Bytes from 0x80 up are parts of non-ASCII UTF-8 characters and count as letters, so an
    // accented letter does not end a word. The parameter is unsigned because a signed char would
    // make them negative.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// Whether `word` stands in `text` as a whole word.
bool hasWord(const std::string& text, const std::string& word) {
    // Tries every occurrence, because an early one may sit inside a longer word: "sol" in "solar
    // sol" fails at 0, where "a" follows, and matches at 6.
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
                // Names count only on these two component classes, so other named components do
                // not widen the exemption.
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
    // A word can be right in both languages through different rows, so the whole column is
    // gathered before any text is judged.
    for (const Json& r : rows) ownWords.insert(r.value(own, ""));
    std::vector<std::string> bad;
    // A std::function, because the lambda has to call itself by name for the children.
    std::function<void(const Json&, const std::string&)> walk = [&](const Json& n, const std::string& path) {
        // An inactive node hides its whole subtree, so nothing below it is checked. A node without
        // the field counts as inactive.
        if (!n.value("active", false)) return;
        const std::string here = path + "/" + n.value("name", std::string());
        const std::string text = n.value("text", std::string());
        if (!text.empty() && !asWritten.count(text)) {
            for (const Json& r : rows) {
                const std::string key = r.value("_filter", ""), mine = r.value(own, ""),
                                  theirs = r.value(other, "");
                // Skips this row only; another row may still report the text.
                if (text == mine) continue;
                // Two faults are caught here: the raw key on screen, whatever its case, and the
                // other language's wording where the two differ.
                if (toLowerAscii(text) == toLowerAscii(key) || (text == theirs && theirs != mine)) {
                    bad.push_back(here + " shows \"" + text + "\"");
                } else if (theirs.size() >= 3 && theirs != mine && !ownWords.count(theirs) &&
                           hasWord(text, theirs)) {
                    // The other language's wording inside a longer text. It must have at least
                    // three bytes, stand as a whole word and not be a wording of this language, or
                    // short and shared words would give false reports.
                    bad.push_back(here + " shows \"" + text + "\" (with \"" + theirs + "\")");
                }
            }
            if (text.find("ITEM_") != std::string::npos) bad.push_back(here + " shows \"" + text + "\"");
        }
        // The lookup on a const object supplies no default, so each active node must carry a
        // children list, even an empty one.
        for (const Json& c : n["children"]) walk(c, here);
    };
    for (const Json& r : scene["roots"]) walk(r, "");
    return bad;
}

}  // namespace e2e
