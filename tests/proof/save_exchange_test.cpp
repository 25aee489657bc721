// The Saves window's Export and Import through the device's save exchange (here a stand-in
// for the browser's downloads and file picker): an export hands over a save file the game
// reads back whole; an import checks the whole file, keeps the game on screen in the saved
// games and starts again from the file; a bad file changes nothing and says so. The
// buttons a device cannot offer (Import with no picker, Quit in a page) are not shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/DataManager.h"
#include "game/GameMenu.h"
#include "game/SaveRecords.h"
#include "game/User.h"
#include "game/UserVO.h"
#include "platform/RecordJson.h"
#include "platform/SaveFile.h"
#include "platform/Widgets.h"
#include "proof/Household.h"
#include "proof/MainGame.h"

namespace {

// What a page does: a file sent is a download; a file chosen in the picker arrives later,
// cut at the size the game asked for.
struct FakeExchange : luma::SaveExchange {
    bool picker = true;
    std::vector<std::pair<std::string, std::string>> sent;
    size_t asked = 0;
    std::function<void(const std::string&)> waiting;

    Sent send(const std::string& name, const std::string& bytes) override {
        sent.emplace_back(name, bytes);
        return {name, true};
    }
    bool canPick() override { return picker; }
    void pick(size_t maxBytes, std::function<void(const std::string&)> picked) override {
        asked = maxBytes;
        waiting = std::move(picked);
    }
    void choose(const std::string& bytes) {
        ASSERT_TRUE(waiting) << "no picker was opened";
        auto picked = std::move(waiting);
        waiting = nullptr;
        picked(bytes.substr(0, asked));
    }
};

struct PageSystem : luma::FakeSystem {
    bool canQuit() override { return false; }
};

struct SavesWindow {
    std::shared_ptr<FakeExchange> exchange = std::make_shared<FakeExchange>();
    proof::MainGame g;

    explicit SavesWindow(const UserVO& household, std::string language = "en",
                         std::function<void(luma::EngineConfig&)> more = {})
        : g({{UserVO::KEY, luma::RecordJson::write(household)}}, std::move(language),
            [this, more](luma::EngineConfig& c) {
                c.services.exchange = exchange;
                if (more) more(c);
            }) {}

    void click(const char* path) {
        luma::SceneNode* n = g.at(path);
        ASSERT_TRUE(n) << path;
        g.engine->click(n);
        g.frames(1);
    }
    void open() {
        click("Game/PlayerBar/MenuButton");
        click("Game/GameMenu/Janela/Painel/JogosSalvos");
    }
    std::string line() {
        return g.component<luma::TextLabel>("Game/GameMenu/Janela/Saves/Painel/Exportado")->text;
    }
    bool shown(const char* path) {
        luma::SceneNode* n = g.at(path);
        return n && n->activeInHierarchy();
    }
    double money() { return g.component<User>("Game/User")->money; }
};

UserVO small(double money) {
    return proof::household(1, 4, false, money);
}

TEST(SaveExchange, ExportHandsOverASaveFileOfEveryRecord) {
    SavesWindow w(small(1234));
    w.open();
    w.click("Game/GameMenu/Janela/Saves/Painel/Exportar");
    ASSERT_EQ(w.exchange->sent.size(), 1u);
    const auto& [name, bytes] = w.exchange->sent[0];
    EXPECT_EQ(name, "lumavila-save-2026-01-09-07-05-03.json") << "named by the local time, as on the desktop";
    EXPECT_EQ(w.line(), "Sent to your downloads: " + name);
    luma::SaveFile file = luma::readSaveFile(bytes, SaveRecords::rules());
    EXPECT_EQ(file.records.size(), w.g.engine->prefs().all().size());
    for (const auto& r : file.records) {
        if (r.isInt)
            EXPECT_EQ(w.g.engine->prefs().getInt(r.key), r.intValue) << r.key;
        else
            EXPECT_EQ(w.g.engine->prefs().getString(r.key), r.text) << r.key;
    }
}

TEST(SaveExchange, AnImportKeepsTheGameOnScreenThenStartsFromTheFile) {
    // The file: another household, exported by another game.
    std::string other;
    {
        SavesWindow from(proof::household(2, 9, false, 777));
        from.g.engine->prefs().setInt("volumeMusica", 3);
        from.g.engine->prefs().setInt("rate", 0);
        from.open();
        from.click("Game/GameMenu/Janela/Saves/Painel/Exportar");
        other = from.exchange->sent.at(0).second;
    }
    SavesWindow w(small(1234));
    // The player's settings and a rated game are this device's: the file does not bring its own.
    w.g.engine->prefs().setInt("volumeMusica", 8);
    w.g.engine->prefs().setInt("rate", 1);
    w.open();
    const size_t entries = w.g.engine->history().list().size();
    w.click("Game/GameMenu/Janela/Saves/Painel/Importar");
    EXPECT_EQ(w.exchange->asked, luma::kSaveFileMaxBytes + 1) << "one byte over the limit, to refuse unread";
    w.exchange->choose(other);
    w.g.frames(3);
    EXPECT_FALSE(w.g.loggedErrors());

    // Every game record of the file, and the scene started again from them.
    for (const auto& r : luma::readSaveFile(other, SaveRecords::rules()).records)
        if (!r.isInt) {
            EXPECT_EQ(w.g.engine->prefs().getString(r.key), r.text) << r.key;
        }
    EXPECT_EQ(w.g.engine->prefs().getInt("volumeMusica"), 8);
    EXPECT_EQ(w.g.engine->prefs().getInt("rate"), 1);
    EXPECT_NE(w.money(), 1234);
    EXPECT_EQ(w.g.component<User>("Game/User")->getSceneCharacters().size(), 2u);
    EXPECT_EQ(w.g.component<User>("Game/User")->getHouseItens().size(), 9u);
    EXPECT_FALSE(w.shown("Game/GameMenu/Janela")) << "the game plays on";
    EXPECT_EQ(w.g.engine->timeScale(), 1);

    // The game that was on screen is in the saved games.
    auto list = w.g.engine->history().list();
    ASSERT_EQ(list.size(), entries + 1);
    EXPECT_EQ(list.front().about.kind, "before import");
    EXPECT_EQ(list.front().about.money, 1234);
}

TEST(SaveExchange, ABadFileChangesNothingAndThePlayerIsToldInTheirLanguage) {
    std::string good;
    {
        SavesWindow from(small(50));
        from.open();
        from.click("Game/GameMenu/Janela/Saves/Painel/Exportar");
        good = from.exchange->sent.at(0).second;
    }
    auto replaced = [&](const std::string& what, const std::string& with) {
        std::string s = good;
        size_t at = s.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? s : s.replace(at, what.size(), with);
    };
    struct Bad {
        const char* name;
        std::string bytes;
    };
    const Bad bads[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
        {"another format", replaced("\"format\": 1", "\"format\": 2")},
        {"a player record the game cannot read", replaced("\"user\": \"{", "\"user\": \"[{")},
        {"too large", good + std::string(luma::kSaveFileMaxBytes, ' ')},
    };
    const std::pair<const char*, const char*> languages[] = {
        {"en", "This file is not a Lumavila save or it is damaged: your game is unchanged"},
        {"pt-BR", "Este arquivo não é um jogo salvo do Lumavila ou está danificado: o seu jogo não mudou"},
    };
    for (const auto& [language, told] : languages) {
        SavesWindow w(small(1234), language);
        w.open();
        const auto before = w.g.engine->prefs().all();
        const size_t entries = w.g.engine->history().list().size();
        for (const Bad& bad : bads) {
            SCOPED_TRACE(std::string(language) + ": " + bad.name);
            w.click("Game/GameMenu/Janela/Saves/Painel/Importar");
            w.exchange->choose(bad.bytes);
            w.g.frames(2);
            EXPECT_EQ(w.line(), told);
            EXPECT_TRUE(w.shown("Game/GameMenu/Janela/Saves")) << "the window stays, the game is as it was";
            const auto after = w.g.engine->prefs().all();
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i].key, before[i].key);
                EXPECT_EQ(after[i].text, before[i].text) << after[i].key;
            }
            EXPECT_EQ(w.g.engine->history().list().size(), entries)
                << "nothing was kept for an import refused";
            EXPECT_FALSE(w.g.loggedErrors()) << "the player's file is no fault of the game";
        }
        EXPECT_EQ(w.money(), 1234);
    }
}

TEST(SaveExchange, ButtonsADeviceCannotOfferAreNotShown) {
    struct Device {
        const char* name;
        bool picker, canQuit;
    };
    for (const Device d : {Device{"the desktop window", false, true}, Device{"a web page", true, false}}) {
        SCOPED_TRACE(d.name);
        SavesWindow w(small(10), "en", [&](luma::EngineConfig& c) {
            if (!d.canQuit) c.services.system = std::make_shared<PageSystem>();
        });
        w.exchange->picker = d.picker;
        w.g.restart();  // the buttons ask when the scene starts
        w.open();
        EXPECT_TRUE(w.shown("Game/GameMenu/Janela/Saves/Painel/Exportar"));
        EXPECT_EQ(w.shown("Game/GameMenu/Janela/Saves/Painel/Importar"), d.picker);
        EXPECT_EQ(w.shown("Game/GameMenu/Janela/Painel/Sair"), d.canQuit);
        // The menu's column closes up where Quit is missing: the panel ends as far below
        // its last button as on the desktop, and the title keeps its place under the top.
        auto* panel = w.g.component<luma::ImageWidget>("Game/GameMenu/Janela/Painel");
        const char* last =
            d.canQuit ? "Game/GameMenu/Janela/Painel/Sair" : "Game/GameMenu/Janela/Painel/VoltarInicio";
        const float lastY = w.g.at(last)->localPosition().y;
        EXPECT_FLOAT_EQ(lastY - 30 - (-panel->size.y / 2), 45) << "margin under the last button";
        EXPECT_FLOAT_EQ(panel->size.y / 2 - w.g.at("Game/GameMenu/Janela/Painel/Titulo")->localPosition().y,
                        50);
        EXPECT_FLOAT_EQ(
            panel->size.y / 2 - w.g.at("Game/GameMenu/Janela/Painel/Continuar")->localPosition().y, 130);
        w.click("Game/GameMenu/Janela/Saves/Painel/Fechar");
        w.click("Game/GameMenu/Janela/Painel/VoltarInicio");
        w.g.frames(2);
        ASSERT_TRUE(w.shown("UserInterface/Title/Jogar"));
        EXPECT_EQ(w.shown("UserInterface/Title/Sair"), d.canQuit);
    }
}

// Each row of the saved games says when in plain words, the house, its members and who made
// the save, in the player's language.
TEST(SavedGamesList, RowsSayWhenInPlainWordsWhoMadeThemAndTheMembers) {
    struct Language {
        const char* lang;
        const char *ago, *byYou, *byItself, *members;
    };
    for (const Language l :
         {Language{"en", "3 min ago", "saved by you", "saved by itself", "2 members"},
          Language{"pt-BR", "há 3 min", "salvo por você", "salvo sozinho", "2 moradores"}}) {
        SCOPED_TRACE(l.lang);
        SavesWindow w(proof::household(2, 4, false, 1234), l.lang);
        ASSERT_TRUE(DataManager::saveUser());  // the Save button's save
        w.g.clock->now.minute += 5;
        w.g.component<User>("Game/User")->removeMoney(100);
        ASSERT_TRUE(DataManager::save("auto"));
        w.g.clock->now.minute += 3;
        w.open();
        auto label = [&](size_t row, const char* child) {
            luma::SceneNode* lista = w.g.at("Game/GameMenu/Janela/Saves/Painel/Lista");
            if (!lista || row >= lista->childCount()) return std::string("<no row>");
            luma::SceneNode* n = lista->child(row)->findChild(child);
            auto* t = n ? n->getComponent<luma::TextLabel>() : nullptr;
            return t ? t->text : std::string("<no label>");
        };
        EXPECT_EQ(label(0, "Quando"), l.ago);
        EXPECT_EQ(label(0, "Quem"), l.byItself);
        EXPECT_EQ(label(1, "Quem"), l.byYou);
        EXPECT_EQ(label(0, "Membros"), l.members);
    }

    // A list longer than a page: the newest page first, the older ones a button away.
    {
        SavesWindow w(small(10));
        const luma::DateTime start = w.g.clock->now;
        for (int day = 0; day < 25; ++day) {
            w.g.clock->now = start.addDays(day);
            w.g.component<User>("Game/User")->removeMoney(1);
            ASSERT_TRUE(DataManager::save("auto"));
        }
        w.open();
        luma::SceneNode* lista = w.g.at("Game/GameMenu/Janela/Saves/Painel/Lista");
        auto rows = [&] { return lista->childCount(); };
        // Two columns a page, as the scene data lays them out.
        const size_t perPage =
            2 * static_cast<size_t>(w.g.component<GameMenu>("Game/GameMenu")->linhasPorColuna);
        ASSERT_LT(perPage, w.g.engine->history().list().size());
        w.g.frames(1);
        EXPECT_EQ(rows(), perPage);
        EXPECT_FALSE(w.shown("Game/GameMenu/Janela/Saves/Painel/Anterior"));
        ASSERT_TRUE(w.shown("Game/GameMenu/Janela/Saves/Painel/Seguinte"));
        w.click("Game/GameMenu/Janela/Saves/Painel/Seguinte");
        EXPECT_EQ(rows(), w.g.engine->history().list().size() - perPage);
        EXPECT_TRUE(w.shown("Game/GameMenu/Janela/Saves/Painel/Anterior"));
        EXPECT_FALSE(w.shown("Game/GameMenu/Janela/Saves/Painel/Seguinte"));
        w.click("Game/GameMenu/Janela/Saves/Painel/Anterior");
        EXPECT_EQ(rows(), perPage);
    }

    // When, in words, against the clock of 2026-01-09 07:05:03.
    SavesWindow w(small(10));
    GameMenu* menu = w.g.component<GameMenu>("Game/GameMenu");
    ASSERT_TRUE(menu);
    const luma::DateTime now = w.g.clock->now;
    struct When {
        luma::DateTime at;
        const char* says;
    };
    for (const When& c :
         {When{{2026, 1, 9, 7, 4, 40, 0}, "just now"}, When{{2026, 1, 9, 6, 10, 3, 0}, "55 min ago"},
          When{{2026, 1, 9, 0, 30, 0, 0}, "today 00:30"}, When{{2026, 1, 8, 18, 30, 0, 0}, "yesterday 18:30"},
          When{{2026, 1, 2, 9, 0, 0, 0}, "02/01 09:00"},
          When{{2025, 12, 31, 23, 0, 0, 0}, "31/12/2025 23:00"},
          When{{2099, 1, 1, 12, 0, 0, 0}, "01/01/2099 12:00"}}) {
        EXPECT_EQ(menu->quando(c.at, now), c.says);
    }
}

}  // namespace
