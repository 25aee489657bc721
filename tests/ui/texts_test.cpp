// The translation table and the labels that translate themselves.
#include <gtest/gtest.h>

#include "support/TestWorld.h"
#include "ui/Dicionario.h"
#include "ui/Tradutor.h"

using luma::test::TestWorld;

namespace {

// Checks how Tradutor picks a wording by key and device language, and how Dicionario uses a
// label's starting text as the key and replaces it with the result. The table holds two rows whose
// keys differ only in case, and one with an empty Portuguese wording, to fix which row wins and
// that nothing is borrowed from the other language. Both classes keep a static reference, so the
// last test also covers a restart.
const char* kScene = R"({"name": "Root", "children": [
  {"name": "Tradutor", "components": [{"class": "Tradutor", "textos": [
     {"_filter": "VOLTAR", "_eng": "Back", "_ptBR": "Voltar"},
     {"_filter": "voltar", "_eng": "Second back", "_ptBR": "Segundo voltar"},
     {"_filter": "SALA DE ESTAR", "_eng": "Living room", "_ptBR": "Sala de estar"},
     {"_filter": "SEM_PT", "_eng": "Only English", "_ptBR": ""},
     {"_filter": "_SALDO_INSUFICIENTE", "_eng": "Not enough money", "_ptBR": "Saldo insuficiente"}]}]},
  {"name": "Title", "components": [{"class": "TextLabel", "text": "Voltar"}, {"class": "Dicionario"}]},
  {"name": "Plain", "components": [{"class": "PlainTextLabel", "text": "sala de estar"}, {"class": "Dicionario"}]},
  {"name": "NotAKey", "components": [{"class": "TextLabel", "text": "Hello"}, {"class": "Dicionario"}]}
]})";

struct Lookup {
    const char* lang;
    const char* key;
    // No value means that no row has the key. An empty string means that a row was found and its
    // wording is empty.
    std::optional<std::string> wording;
};

class TranslationLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(TranslationLookup, FirstRowOfTheKeyInTheDeviceLanguage) {
    TestWorld w;
    w.system->lang = GetParam().lang;
    w.loadScene(kScene);
    ASSERT_TRUE(Tradutor::INSTANCE);
    EXPECT_EQ(Tradutor::INSTANCE->getText(GetParam().key), GetParam().wording)
        << GetParam().lang << " " << GetParam().key;
}

// The tag pt, alone or before a hyphen, selects Portuguese, and the other tags listed get English.
// Keys ignore case but not spaces or underscores. The first matching row wins, so voltar gives
// Back and not Second back.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationLookup,
    ::testing::Values(Lookup{"en", "VOLTAR", "Back"}, Lookup{"en", "voltar", "Back"},
                      Lookup{"en", "VoLtAr", "Back"}, Lookup{"pt-BR", "VOLTAR", "Voltar"},
                      Lookup{"pt", "voltar", "Voltar"}, Lookup{"pt-PT", "VOLTAR", "Voltar"},
                      Lookup{"es-ES", "VOLTAR", "Back"}, Lookup{"fr", "SALA DE ESTAR", "Living room"},
                      Lookup{"en", "SALA_DE_ESTAR", std::nullopt}, Lookup{"en", "SALADEESTAR", std::nullopt},
                      Lookup{"en", " SALA DE ESTAR", std::nullopt},
                      // No fallback: an empty Portuguese wording stays empty.
                      Lookup{"pt-BR", "SEM_PT", ""}, Lookup{"en", "SEM_PT", "Only English"},
                      Lookup{"en", "MISSING", std::nullopt}, Lookup{"en", "", std::nullopt},
                      Lookup{"en", "SALDO_INSUFICIENTE", std::nullopt},
                      Lookup{"en", Tradutor::_SALDO_INSUFICIENTE.c_str(), "Not enough money"},
                      // "ptx" is not Portuguese.
                      Lookup{"ptx", "VOLTAR", "Back"}));

TEST(Tradutor, LanguageIsReadAtEveryLookup) {
    TestWorld w;
    w.loadScene(kScene);
    auto* t = w.find("Tradutor")->getComponent<Tradutor>();
    ASSERT_EQ(Tradutor::INSTANCE.get(), t);
    EXPECT_EQ(t->getText("VOLTAR"), "Back");
    // The language changes with no reload, and the next lookup must follow it, so the choice
    // cannot be stored when the scene loads.
    w.system->lang = "pt-BR";
    EXPECT_EQ(t->getText("VOLTAR"), "Voltar");
}

TEST(Tradutor, StaticKeysAreTheTextsTheTableUses) {
    // A constant's name is not always its text: this one holds spaces, some keep the leading
    // underscore and others drop it. Lookups compare the text, so changing one means changing the
    // table's key too.
    EXPECT_EQ(Tradutor::_SALA_ESTAR, "SALA DE ESTAR");
    EXPECT_EQ(Tradutor::_SEU_SALDO, "_SEU_SALDO");
    EXPECT_EQ(Tradutor::_NOME_INVALIDO, "_NOME_INVALIDO");
    EXPECT_EQ(Tradutor::_APENAS_UM_POR_VEZ_PODE_COMER, "APENAS_UM_POR_VEZ_PODE_COMER");
    EXPECT_EQ(Tradutor::_PRECISA_CASA_LVL_3, "PRECISA_CASA_LVL_3");
}

TEST(Dicionario, TranslatesItsLabelOnceBeforeTheFirstFrame) {
    TestWorld w;
    w.system->lang = "pt-BR";
    w.loadScene(kScene);
    w.frames(1);
    EXPECT_EQ(w.find("Title")->getComponent<luma::TextLabel>()->text, "Voltar");
    // The starting text differs from the key only in case, so it is found and takes the table's
    // own spelling.
    EXPECT_EQ(w.find("Plain")->getComponent<luma::PlainTextLabel>()->text, "Sala de estar");
    // When no row matches, the label is emptied; it does not keep Hello.
    EXPECT_EQ(w.find("NotAKey")->getComponent<luma::TextLabel>()->text, "");
    // Once only: a later key written by code stays as written.
    w.find("Title")->getComponent<luma::TextLabel>()->setText("VOLTAR");
    // These frames give a repeated translation the chance to happen. It would turn the key into
    // Voltar.
    w.frames(2);
    EXPECT_EQ(w.find("Title")->getComponent<luma::TextLabel>()->text, "VOLTAR");
    // The shared translator is remembered and found again in the next run.
    ASSERT_TRUE(Dicionario::tradutor);
    EXPECT_EQ(Dicionario::tradutor.get(), Tradutor::INSTANCE.get());
    w.restart();
    // The restart must clear the static reference, or the next scene's labels would use a
    // translator from the scene before.
    EXPECT_FALSE(Dicionario::tradutor);
    w.system->lang = "en";
    w.loadScene(kScene);
    w.frames(1);
    // The same label now comes out in English, which shows that the new scene's translator was
    // found and used.
    EXPECT_EQ(w.find("Title")->getComponent<luma::TextLabel>()->text, "Back");
}

}  // namespace
