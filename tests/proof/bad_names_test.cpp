// Names the player may type, from none at all to ten thousand characters, control
// characters, broken UTF-8, right-to-left text and path-like house names, through the
// character and house naming windows of the real main scene: each is accepted or refused
// with the window's message, a save and the next run keep an accepted name, nothing
// crashes and no name ever becomes part of a file path.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "characters/Character.h"
#include "characters/CharacterSelectController.h"
#include "game/GameController.h"
#include "game/User.h"
#include "game/UserVO.h"
#include "house/House.h"
#include "house/HouseSelectController.h"
#include "house/UserInterfaceController.h"
#include "platform/RecordJson.h"
#include "proof/MainGame.h"
#include "ui/Tradutor.h"

namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* label;
    std::string name;
    // The key of the refusal message, or empty when the name is accepted.
    std::string refusal;
};

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Every file under a folder, for telling whether a name made one somewhere.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.insert(it->path().string());
    return out;
}

// The shown failure pop-up's text, or none when it is hidden.
std::optional<std::string> failShown(proof::MainGame& g) {
    luma::SceneNode* fail = g.at("Game/MessagePop/Fail");
    if (!fail || !fail->activeSelf()) return std::nullopt;
    auto* label = fail->child(0)->getComponent<luma::TextLabel>();
    return label ? label->getText() : std::string();
}

std::string textOf(const std::string& key) {
    return Tradutor::INSTANCE ? Tradutor::INSTANCE->getText(key).value_or("") : "";
}

// A name the JSON save keeps as it is: valid UTF-8 (broken bytes are replaced).
bool validUtf8(const std::string& s) {
    luma::Json j = s;
    try {
        (void)j.dump();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The run's folder holds the store and nothing a name could have made.
void expectOnlyTheStore(proof::MainGame& g) {
    for (const std::string& f : filesUnder(g.dir))
        EXPECT_EQ(fs::path(f).filename().string().rfind("lumavila.db", 0), 0u) << f;
}

const std::string kAna = "Characters/CharacterWindow/Kinds/Slot-ana/ana";

// Picks house casa-a and confirms `name` for it.
void chooseHouse(proof::MainGame& g, const std::string& name) {
    auto* choice = g.component<HouseSelectController>("UserInterface/HouseChoice");
    ASSERT_NE(choice, nullptr);
    g.at("UserInterface/HouseChoice")->setActive(true);
    House* casa = g.engine->templates().loadComponent<House>("Prefabs/House/casa-a");
    ASSERT_NE(casa, nullptr);
    choice->selectHouse(casa);
    g.component<luma::TextInput>("UserInterface/HouseChoice/NameChoice/Input")->setText(name);
    choice->setNewHouse();
}

// Taps the kind ana and confirms `name` for it.
void nameCharacter(proof::MainGame& g, const std::string& name) {
    auto* creation = g.component<CharacterSelectController>("Characters/CharacterWindow");
    ASSERT_NE(creation, nullptr);
    g.at("Characters/CharacterWindow")->setActive(true);
    auto* ana = g.component<Character>(kAna);
    ASSERT_NE(ana, nullptr);
    if (!creation->nameChoice->activeSelf()) creation->selectCharacter(ana);
    g.component<luma::TextInput>("Characters/CharacterWindow/NameChoice/Input")->setText(name);
    creation->setNewCharacter();
}

// Saves with the save control and starts the next run on the same store.
std::optional<UserVO> saveAndRestart(proof::MainGame& g) {
    g.frames(2);
    auto* saver = g.component<GameController>("Game/PlayerBar/SaveButton");
    if (!saver) return std::nullopt;
    saver->saveGame();
    auto text = g.engine->prefs().getString(UserVO::KEY);
    g.restart();
    g.frames(2);
    return text ? luma::RecordJson::read<UserVO>(*text) : std::nullopt;
}

}  // namespace

TEST(BadNames, CharacterNamingWindow) {
    const std::string tooLong = Tradutor::_ERRO_NOME_GRANDE, blank = "NOME_VAZIO";
    const std::vector<NameCase> cases = {
        {"empty", "", blank},
        {"spaces only", "   ", blank},
        {"tab, newline and return only", "\t\n\r", blank},
        {"ideographic and no-break spaces only", "\u3000\u00a0", blank},
        {"40 characters", times("a", 40), ""},
        {"41 characters", times("a", 41), tooLong},
        {"38 characters inside 3 spaces", " " + times("b", 38) + "  ", tooLong},
        {"10,000 characters", times("x", 10000), tooLong},
        {"40 two-byte characters", times("\u00e9", 40), ""},
        {"20 characters outside the basic plane (40 units)", times("\U0001F600", 20), ""},
        {"21 characters outside the basic plane (42 units)", times("\U0001F600", 21), tooLong},
        {"control characters", std::string("Ana\x01\x07\x1b[31mBia"), ""},
        {"a zero byte inside", std::string("Ana\0Bia", 7), ""},
        {"a line break inside", "Ana\nBia", ""},
        {"broken UTF-8",
         "\xff\xfe"
         "Ana\xc3",
         ""},
        {"41 broken bytes", times("\xff", 41), tooLong},
        {"right-to-left text", "\u0645\u0631\u064a\u0645", ""},
        {"a right-to-left override",
         "\u202e"
         "anA",
         ""},
        {"a path", "../../etc/passwd", ""},
        {"spaces around", "  Ana  ", ""},
    };
    const auto assetsBefore = filesUnder(LUMA_SOURCE_ASSETS);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        proof::MainGame g;
        User* user = g.component<User>("Game/User");
        ASSERT_NE(user, nullptr);
        nameCharacter(g, c.name);
        if (!c.refusal.empty()) {
            EXPECT_TRUE(user->getCharacters().empty());
            EXPECT_EQ(failShown(g), textOf(c.refusal));
            EXPECT_FALSE(textOf(c.refusal).empty());
            // The typed text and the choice stay, so the player can mend the name.
            EXPECT_EQ(g.component<luma::TextInput>("Characters/CharacterWindow/NameChoice/Input")->getText(),
                      c.name);
            EXPECT_TRUE(g.at("Characters/CharacterWindow/NameChoice")->activeSelf());
            continue;
        }
        ASSERT_EQ(user->getCharacters().size(), 1u);
        Character* made = user->getCharacters()[0].get();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->nome, c.name);
        EXPECT_EQ(made->node()->name(), "ana") << "the typed name must not become the template's name";
        EXPECT_EQ(failShown(g), std::nullopt);

        // Through a house and a save into the next run: the name comes back (broken bytes
        // become replacement characters in the JSON text), the template does too.
        chooseHouse(g, "Casa");
        g.component<UserInterfaceController>("UserInterface")->instantiateHouse();
        auto saved = saveAndRestart(g);
        ASSERT_TRUE(saved) << "the player record does not read back";
        ASSERT_EQ(saved->characters.size(), 1u);
        EXPECT_EQ(withoutClone(saved->characters[0].prefabName), "ana");
        if (validUtf8(c.name)) {
            EXPECT_EQ(saved->characters[0].nome, c.name);
        }
        User* again = g.component<User>("Game/User");
        ASSERT_EQ(again->getCharacters().size(), 1u);
        EXPECT_EQ(again->getCharacters()[0]->nome, saved->characters[0].nome);
        EXPECT_FALSE(g.loggedErrors());
        expectOnlyTheStore(g);
    }
    EXPECT_EQ(filesUnder(LUMA_SOURCE_ASSETS), assetsBefore);
}

TEST(BadNames, HouseNamingWindow) {
    const std::string invalid = Tradutor::_NOME_INVALIDO;
    const std::vector<NameCase> cases = {
        {"empty", "", invalid},
        {"spaces only", "   ", invalid},
        {"tab, newline and return only", "\t\n\r", invalid},
        {"ideographic and no-break spaces only", "\u3000\u00a0", invalid},
        {"40 characters", times("a", 40), ""},
        {"41 characters", times("a", 41), ""},
        {"10,000 characters", times("x", 10000), ""},
        {"control characters", std::string("Casa\x01\x07\x1b[31m"), ""},
        {"broken UTF-8",
         "\xff\xfe"
         "Casa\xc3",
         ""},
        {"right-to-left text", "\u05d1\u05d9\u05ea", ""},
        {"a parent folder", "../casa-b", ""},
        {"parent folders", "../../../../tmp/lumavila-escape", ""},
        {"a slash", "Prefabs/House/casa-b", ""},
        {"an absolute path", "/etc/passwd", ""},
        {"another template's name", "house3", ""},
        {"spaces around", "  Minha casa  ", ""},
    };
    const auto assetsBefore = filesUnder(LUMA_SOURCE_ASSETS);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        proof::MainGame g;
        User* user = g.component<User>("Game/User");
        ASSERT_NE(user, nullptr);
        const double before = user->money;
        const double price = g.engine->templates().loadComponent<House>("Prefabs/House/casa-a")->buyValue;
        ASSERT_LE(price, before) << "the starting money must buy casa-a for this test";
        chooseHouse(g, c.name);
        if (!c.refusal.empty()) {
            EXPECT_EQ(failShown(g), textOf(c.refusal));
            EXPECT_FALSE(textOf(c.refusal).empty());
            EXPECT_EQ(user->money, before);
            EXPECT_FALSE(user->house);
            continue;
        }
        EXPECT_EQ(failShown(g), std::nullopt);
        EXPECT_EQ(user->money, before - price);
        ASSERT_TRUE(user->house);
        EXPECT_EQ(user->houseName, c.name);

        // A character, the house view, a save and the next run: the house comes back as
        // casa-a, whatever the name looks like, and the name comes back with it.
        nameCharacter(g, "Ana");
        g.component<UserInterfaceController>("UserInterface")->instantiateHouse();
        auto saved = saveAndRestart(g);
        ASSERT_TRUE(saved) << "the player record does not read back";
        EXPECT_EQ(saved->housePrefabName, "casa-a");
        if (validUtf8(c.name)) {
            EXPECT_EQ(saved->houseName, c.name);
        }
        User* again = g.component<User>("Game/User");
        ASSERT_TRUE(again->house) << "the next run lost the house";
        EXPECT_EQ(g.engine->templates().pathOf(again->house->node()), "@Prefabs/House/casa-a");
        EXPECT_EQ(again->houseName, saved->houseName);
        EXPECT_TRUE(g.component<UserInterfaceController>("UserInterface")->houseInst);
        EXPECT_FALSE(g.loggedErrors());
        expectOnlyTheStore(g);
    }
    EXPECT_EQ(filesUnder(LUMA_SOURCE_ASSETS), assetsBefore);
    EXPECT_FALSE(fs::exists("/tmp/lumavila-escape"));
}
