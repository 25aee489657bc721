// The game's own scene fragment and translation rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "characters/Character.h"
#include "game/Settings.h"
#include "game/User.h"
#include "items/Item.h"
#include "platform/Engine.h"
#include "support/TestWorld.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

using luma::test::TestWorld;

namespace {

// Loads the shipped scene data into a fresh TestWorld per case and plays it through its own
// components, then reads back labels, sprites, animator flags and the saved record. Some tests
// load only the game fragment named here, others the whole main scene. Both fill the shared User,
// Tradutor and MessagePop instances, so those are read only after a load. Where experience is
// added, the player bar is first switched on and given a frame.
const char* kGameOnly = R"({"name": "Main", "children": [{"$include": "Scenes/Main/Game.json"}]})";

TEST(GameFragment, HoldsThePlayerTheTableTheDisplayAndThePopups) {
    TestWorld w(/*gameAssets=*/true);
    luma::SceneNode* root = w.loadScene(kGameOnly);
    ASSERT_TRUE(root);
    // The player bar waits hidden until a house view's menu shows it.
    luma::SceneNode* bar = root->findChild("Game")->findChild("PlayerBar");
    EXPECT_FALSE(bar->activeSelf());
    bar->setActive(true);
    w.frames(1);
    EXPECT_EQ(w.log->errorCount(), 0);
    ASSERT_TRUE(User::INSTANCE);
    EXPECT_EQ(User::INSTANCE->money, 7500.0);
    ASSERT_TRUE(Tradutor::INSTANCE);
    ASSERT_TRUE(MessagePop::INSTANCE);
    // Both the node and its label are checked before use, so a renamed node fails with its name
    // instead of a null access.
    for (const char* name : {"ExpValueText", "lvlValueText"})
        EXPECT_TRUE(w.find(name) && w.find(name)->getComponent<luma::TextLabel>()) << name;
    ASSERT_TRUE(w.find("ExpValueBar"));
    EXPECT_TRUE(w.find("ExpValueBar")->getComponent<luma::ImageWidget>());
    // Nothing of the pop-ups shows at the start.
    for (const char* name : {"Game/MessagePop/Success", "Game/MessagePop/Fail", "Game/MessagePop/TextBG"})
        EXPECT_FALSE(w.find(name)) << name;

    // The save control answers with the saved message, in the device's language.
    w.system->lang = "pt-BR";
    // The language was switched after the scene had loaded, so the Portuguese text expected below
    // also shows that the wording is picked when the message appears, not at load.
    w.engine->click(w.find("SaveButton"));
    w.frames(1);
    ASSERT_TRUE(w.find("Game/MessagePop/TextBG/Text"));
    EXPECT_EQ(w.find("Game/MessagePop/TextBG/Text")->getComponent<luma::TextLabel>()->text, "Jogo gravado");
    EXPECT_EQ(w.log->errorCount(), 0);
}

TEST(GameFragment, ALevelUpFromAPurchaseIsSeenBesideItsExperience) {
    TestWorld w(/*gameAssets=*/true);
    luma::SceneNode* root = w.loadScene(kGameOnly);
    ASSERT_TRUE(root);
    root->findChild("Game")->findChild("PlayerBar")->setActive(true);
    w.frames(1);
    User& u = *User::INSTANCE.get();
    u.buscarValoresMenu();
    u.addExp(95);
    auto* star = w.find("LevelStar")->getComponent<luma::AnimatorRef>();
    ASSERT_NE(star, nullptr);
    // The first 95 experience must not raise the level; the 50 after it makes 145 and does. The
    // language test gains its level from 100 alone, so the first step lies above 95 and no higher
    // than 100.
    EXPECT_FALSE(star->getBool(User::LEVEL_UP_PULSE)) << "no level gained yet";

    // What a purchase worth 50 experience does: the experience first, then its text.
    u.addExp(50);
    MessagePop::showEmptyText(std::string("+50 Exp"), 0, 0);
    // Several floating texts can be up at once, each a child whose name begins with "TextBG". The
    // rfind with position 0 is a prefix test, so names with something appended count too.
    std::vector<std::string> shown;
    for (auto& c : w.find("Game/MessagePop")->children())
        if (c->activeSelf() && c->name().rfind("TextBG", 0) == 0)
            shown.push_back(c->child(0)->getComponent<luma::TextLabel>()->text);
    // Sorting makes the check independent of the order the pop-ups were created in; "+" sorts
    // before "W", which gives the order of the expected list.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"+50 Exp", "Wow, lvl +1"}));
    EXPECT_EQ(w.find("lvlValueText")->getComponent<luma::TextLabel>()->text, "2");
    // The star pulses a moment, then rests at its own size.
    const luma::Vec3 rest = w.find("LevelStar")->localScale();
    // The flag is already up before a frame has run, while the size changes only as frames pass.
    // That is why the resting scale is taken first.
    EXPECT_TRUE(star->getBool(User::LEVEL_UP_PULSE));
    w.frames(15);
    EXPECT_NE(w.find("LevelStar")->localScale(), rest);
    // The full pulse time is added to the 15 frames already played, so the pulse is certainly over
    // when the flag is read.
    w.seconds(User::STAR_PULSE_SECONDS);
    EXPECT_FALSE(star->getBool(User::LEVEL_UP_PULSE));
    // One more frame lets the star settle after the flag has dropped; the size must then equal the
    // resting one exactly.
    w.frames(1);
    EXPECT_EQ(w.find("LevelStar")->localScale(), rest);
    // The new level's salary is paid.
    const double before = u.money;
    u.setSalary();
    // Measured as a difference, so the starting balance plays no part: one payment at level 2 adds
    // 2000.
    EXPECT_DOUBLE_EQ(u.money - before, 2000);
    EXPECT_EQ(w.log->errorCount(), 0);
}

TEST(TranslationRows, EveryKeyTheGameAsksForHasBothWordings) {
    TestWorld w(/*gameAssets=*/true);
    ASSERT_TRUE(w.loadScene(kGameOnly));
    Tradutor& t = *Tradutor::INSTANCE.get();
    const std::string keys[] = {
        Tradutor::_SALDO_INSUFICIENTE, Tradutor::_NOME_INVALIDO, Tradutor::_SEU_SALDO, Tradutor::_SALA_ESTAR,
        Tradutor::_QUARTO, Tradutor::_COZINHA, Tradutor::_BANHEIRO, Tradutor::_QUINTAL, Tradutor::_DORMIR,
        Tradutor::_VENDER, Tradutor::_GUARDAR, Tradutor::_VOLTAR, Tradutor::_CONFIRMAR,
        Tradutor::_VENDA_DIALOGO_ITEM, Tradutor::_POR, Tradutor::_SEM_PERSONAGEM_SELECIONADO,
        Tradutor::_ERRO_NOME_GRANDE, Tradutor::_ENERGIA_CARREGADA, Tradutor::_FELICIDADE_CARREGADA,
        Tradutor::_JA_ESTA_DORMINDO, Tradutor::_JA_ESTA_TOMANDO_BANHO, Tradutor::_IMPOSSIVEL_COMER_DORMINDO,
        Tradutor::_APENAS_UM_POR_VEZ_PODE_COMER, Tradutor::_PERSONAGEM_OCUPADO, Tradutor::_ENERGIA_BAIXA,
        Tradutor::_FELICIDADE_BAIXA, Tradutor::_FOME_ALTA, Tradutor::_PRECISA_CASA_LVL_3, "JOGO_GRAVADO",
        // Item action captions of the item templates.
        "ABRIR_ARMARIO", "ABRIR_GELADEIRA", "ASSISTIR", "BRINCAR", "COZINHAR", "TOMAR_BANHO", "ACORDAR",
        "DESLIGAR_TV", "PARAR_BANHO", "PARAR_BRINCAR"};
    // Each key is looked up twice on the same Tradutor with only the device language changed
    // between. A missing row and an empty wording both fail, and the message names the key.
    for (const std::string& key : keys) {
        w.system->lang = "en";
        auto en = t.getText(key);
        w.system->lang = "pt-BR";
        auto pt = t.getText(key);
        EXPECT_TRUE(en && !en->empty()) << key;
        EXPECT_TRUE(pt && !pt->empty()) << key;
    }
    // The last pass of the loop left the language at pt-BR, so this lower-case key must give the
    // Portuguese wording with its capital.
    EXPECT_EQ(t.getText("sala de estar"), "Sala de estar");
}

}  // namespace

namespace {

// A household saved in the game's own house, rooms, characters and items.
TEST(GameAssets, ARecordRestoresIntoTheRealHouseAndSavesBackTheSame) {
    // Read as raw bytes, and trailing newlines are dropped below, because the saved record is
    // later compared character for character.
    std::ifstream in(std::string(LUMA_TEST_DATA) + "/saves/game-assets.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string golden = s.str();
    while (!golden.empty() && golden.back() == '\n') golden.pop_back();

    TestWorld w(/*gameAssets=*/true);
    w.restart();
    // The record has to be in the preferences before the scene loads, since the household is
    // restored from there; it also has to outlive the restart that follows.
    w.engine->prefs().setString("user", golden);
    w.restart();
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(1);
    ASSERT_TRUE(User::INSTANCE);
    User& u = *User::INSTANCE.get();
    ASSERT_TRUE(u.house);
    EXPECT_EQ(u.getSceneCharacters().size(), 2u);
    ASSERT_EQ(u.houseItems.size(), 3u);
    for (auto& item : u.houseItems) EXPECT_TRUE(item && item->node()->parent()) << "placed";
    ASSERT_TRUE(w.find("HouseUpgrade"));
    w.engine->click(w.find("SaveButton"));
    EXPECT_EQ(w.engine->prefs().getString("user"), golden);
    EXPECT_EQ(w.log->errorCount(), 0);
    // A bare error count says little, so each logged error is repeated as a failure with its text.
    for (auto& l : w.log->lines)
        if (l.error) ADD_FAILURE() << l.text;
}

}  // namespace

TEST(GameFragment, TheCheersOfALevelUpAndABiggerHouseAreInThePlayersLanguage) {
    struct Case {
        const char* lang;
        const char* level;
        const char* house;
    };
    for (const Case& k : std::vector<Case>{{"en", "Wow, lvl +1", "Wow, House +1"},
                                           {"pt-BR", "Uau, nível +1", "Uau, casa +1"}}) {
        TestWorld w(/*gameAssets=*/true);
        luma::SceneNode* root = w.loadScene(kGameOnly);
        ASSERT_TRUE(root);
        root->findChild("Game")->findChild("PlayerBar")->setActive(true);
        w.frames(1);
        // Here the language is set on the Tradutor itself, not on the device as in the tests
        // above.
        Tradutor::INSTANCE->idioma = k.lang;
        User& u = *User::INSTANCE.get();
        u.buscarValoresMenu();
        u.addExp(100);
        EXPECT_EQ(w.find("Game/MessagePop/TextBG/Text")->getComponent<luma::TextLabel>()->text, k.level);
        // The house cheer is only looked up, as no house grows in this test.
        EXPECT_EQ(Tradutor::textoOu(Tradutor::_WOW_CASA, ""), k.house);
    }
}

TEST(MainScene, TheLanguageButtonsShowWhichLanguageIsChosen) {
    TestWorld w(/*gameAssets=*/true);
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(2);
    auto* settings = w.find("Settings")->getComponent<Settings>();
    ASSERT_NE(settings, nullptr);
    settings->abrir();
    ASSERT_TRUE(settings->inglesBotao && settings->portuguesBotao);
    luma::ImageWidget* english = settings->inglesBotao.get();
    luma::ImageWidget* portugues = settings->portuguesBotao.get();
    EXPECT_EQ(english->node()->name(), "English");
    EXPECT_EQ(portugues->node()->name(), "Portugues");
    // The three steps cover a change in both directions, pt-BR to en and back.
    for (const char* lang : {"pt-BR", "en", "pt-BR"}) {
        settings->idioma(lang);
        const bool pt = std::string(lang) == "pt-BR";
        // Without this, the two checks below would also pass if the chosen and the free picture
        // were the same sprite.
        EXPECT_NE(english->sprite, portugues->sprite) << lang;
        EXPECT_EQ(english->sprite, pt ? settings->botaoLivre : settings->botaoEscolhido) << lang;
        EXPECT_EQ(portugues->sprite, pt ? settings->botaoEscolhido : settings->botaoLivre) << lang;
    }
}
