// The settings window: picking the other language changes every caption on screen in the
// same frame, and every choice outlives the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/GameRun.h"

namespace fs = std::filesystem;
using luma::Json;

namespace {

// The wordings that differ between the languages, English -> its Portuguese wordings (one
// English word may stand for two: "Play" is both "Jogar" and "Brincar").
using Wordings = std::map<std::string, std::set<std::string>>;
Wordings englishToPortuguese() {
    const Json rows = Json::parse(e2e::readAll(fs::path(LUMA_SOURCE_ASSETS) / "Texts/Textos.json"));
    Wordings out;
    for (const Json& r : rows) {
        std::string en = r.value("_eng", ""), pt = r.value("_ptBR", "");
        if (en.size() >= 2 && en != pt) out[en].insert(pt);
    }
    return out;
}

bool startsWithAny(const std::string& text, const std::set<std::string>& prefixes) {
    for (const std::string& p : prefixes)
        if (text.rfind(p, 0) == 0) return true;
    return false;
}

// Path -> text of every label a player can see: active all the way up, not scaled to 0.
void visibleLabels(const Json& node, const std::string& path, std::map<std::string, std::string>& out) {
    if (!node.value("active", true)) return;
    const Json& scale = node["scale"];
    if (scale.is_array() && (scale[0].get<double>() == 0 || scale[1].get<double>() == 0)) return;
    const std::string here = path + "/" + node.value("name", "");
    if (node.contains("text")) out[here] = node["text"].get<std::string>();
    if (node.contains("children"))
        for (const Json& c : node["children"]) visibleLabels(c, here, out);
}

std::map<std::string, std::string> labels(const Json& dump) {
    std::map<std::string, std::string> out;
    for (const Json& r : dump["roots"]) visibleLabels(r, "", out);
    return out;
}

// The wording a caption starts with ("Your balance: $ 0,00" starts with "Your balance"), or "".
std::string wordingIn(const std::string& text, const Wordings& wordings) {
    std::string best;
    for (const auto& [en, pts] : wordings) {
        if (text.rfind(en, 0) != 0 || en.size() <= best.size()) continue;
        // The whole text, or followed by what the code adds after a wording.
        if (text.size() == en.size() || text[en.size()] == ':' || text[en.size()] == ' ') best = en;
    }
    return best;
}

const std::string kSwitch = R"S(echo =before
dump
click Settings/Window/Idioma/Portugues
echo =after
dump
frames 2
quit
)S";

}  // namespace

TEST(Language, EveryCaptionOnScreenChangesInTheSameFrameAndTheChoiceIsKept) {
    const auto wordings = englishToPortuguese();
    struct Screen {
        const char* what;
        std::string script;
        size_t atLeast;   // captions in a table wording that must be seen there
        bool statusLine;  // Ana's status line is up
    };
    // Ana is low on energy in the house view, so that her status line shows too.
    for (const Screen& s : std::vector<Screen>{
             {"the title with the settings open", "frames 2\nclick Title/Configuracoes\nframes 1\n", 8,
              false},
             {"the house view under the settings",
              std::string(e2e::kNewGame) + "wait 181\ncall Settings Settings.abrir\nframes 1\n", 10, true},
         }) {
        auto dir = support::freshDir("language");
        auto run = e2e::runGame(dir, s.script + kSwitch, "en");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        for (const std::string& line : run.errorLines()) ADD_FAILURE() << line;
        const auto before = labels(run.at("before")), after = labels(run.at("after"));

        size_t translated = 0;
        for (const auto& [path, text] : before) {
            const std::string en = wordingIn(text, wordings);
            if (en.empty()) continue;
            ++translated;
            ASSERT_TRUE(after.count(path)) << path;
            EXPECT_TRUE(startsWithAny(after.at(path), wordings.at(en)))
                << s.what << ": " << path << " still reads \"" << after.at(path) << "\"";
        }
        EXPECT_GE(translated, s.atLeast) << s.what;
        // Ana's status line starts with her name, then the wording.
        if (s.statusLine) {
            size_t status = 0;
            for (const auto& [path, text] : after)
                if (text.rfind("Ana ", 0) == 0 && text.size() > 4) {
                    ++status;
                    EXPECT_EQ(text, "Ana " + e2e::wording("ENERGIA_BAIXA", "pt-BR")) << path;
                    EXPECT_EQ(before.at(path), "Ana " + e2e::wording("ENERGIA_BAIXA", "en")) << path;
                }
            EXPECT_EQ(status, 1u) << "the status line";
        }
        // Nothing on screen is left in English.
        for (const auto& [path, text] : after)
            EXPECT_EQ(wordingIn(text, wordings), "") << s.what << ": " << path << " reads \"" << text << "\"";

        // The next start speaks Portuguese although the desktop says English.
        auto again = e2e::runGame(dir, "frames 3\necho =title\ndump\n", "");
        ASSERT_EQ(again.exitCode, 0) << again.errors;
        const auto title = labels(again.at("title"));
        for (const auto& [path, text] : title)
            EXPECT_EQ(wordingIn(text, wordings), "")
                << s.what << " after a restart: " << path << " \"" << text << "\"";
        // A game that was saved starts in its house view, else on the title.
        const std::string jogar = "/Main/UserInterface/Title/Jogar/Label";
        if (title.count(jogar)) {
            EXPECT_EQ(title.at(jogar), e2e::wording("JOGAR", "pt-BR"));
        }
        // A language given on the command line wins over the kept one, and keeps it for later.
        if (!title.count(jogar)) continue;
        for (const char* step : {"--lang en", "no --lang"}) {
            const bool given = std::string(step) == "--lang en";
            auto relaunch = e2e::runGame(dir, "frames 3\necho =title\ndump\n", given ? "en" : "");
            ASSERT_EQ(relaunch.exitCode, 0) << relaunch.errors;
            const auto shown = labels(relaunch.at("title"));
            ASSERT_TRUE(shown.count(jogar)) << step;
            EXPECT_EQ(shown.at(jogar), e2e::wording("JOGAR", given ? "en" : "pt-BR"))
                << s.what << ", " << step;
        }
    }
}

TEST(Settings, VolumesScaleTheMusicAndEffectsStayInRangeAndComeBackAtTheNextStart) {
    auto gains = [](const Json& dump) {
        std::map<std::string, double> out;
        const Json* music = e2e::component(&dump, "SoundSource");
        if (music) out["music"] = (*music)["gain"].get<double>();
        if (const Json* effects = e2e::findNode(dump, "SoundEffects"))
            for (const Json& c : (*effects)["children"])
                if (const Json* s = e2e::component(&c, "SoundSource"))
                    out[c["name"]] = (*s)["gain"].get<double>();
        return out;
    };
    auto dir = support::freshDir("volumes");
    std::string script = "frames 2\nclick Title/Configuracoes\nframes 1\n";
    for (int i = 0; i < 3; ++i) script += "click Settings/Window/Musica/Menos\n";
    // Below silent and above full, the steps stop at the ends.
    for (int i = 0; i < 12; ++i) script += "click Settings/Window/Efeitos/Menos\n";
    script += "click Settings/Window/Musica/Mais\nclick Settings/Window/Musica/Menos\n";
    script += "echo =sound\ndump SoundManager\necho =shown\ndump Settings/Window\n";
    auto run = e2e::runGame(dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    auto now = gains(run.at("sound"));
    ASSERT_EQ(now.size(), 6u);  // the music and five effects
    EXPECT_FLOAT_EQ(now["music"], 0.7f);
    for (const char* effect : {"buy", "sell", "levelup", "goal", "refuse"})
        EXPECT_EQ(now[effect], 0.0) << effect;
    Json shown = run.at("shown");
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(shown, "Musica/Valor")), "70 %");
    EXPECT_EQ(e2e::textOf(e2e::nodeAt(shown, "Efeitos/Valor")), "0 %");

    auto again = e2e::runGame(dir, "frames 2\necho =sound\ndump SoundManager\n");
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(gains(again.at("sound")), now);
}
