#include "ui/Tradutor.h"

#include "platform/Engine.h"

luma::Ref<Tradutor> Tradutor::INSTANCE;

LUMA_REGISTER(Tradutor) {
    b.data("textos", &Tradutor::textos);
    b.staticState("INSTANCE", &Tradutor::INSTANCE);
    b.op("getText", &Tradutor::getText);
    b.state("idioma", &Tradutor::idioma);
    b.op("escolherIdioma", &Tradutor::escolherIdioma);
    b.resetStatics([] {
        Tradutor::INSTANCE = nullptr;
        Tradutor::escolhidoNestaVez = false;
    });
}

std::string toLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void Tradutor::awake() {
    INSTANCE = this;
    // A language given for this run wins over the kept one, until the player picks one in
    // the game; the kept one wins over the device's.
    if (engine().services().system->languageGiven() && !escolhidoNestaVez)
        idioma.clear();
    else
        idioma = engine().prefs().getString(IDIOMA_KEY).value_or(std::string());
}

std::string Tradutor::idiomaAtual() {
    return idioma.empty() ? engine().services().system->language() : idioma;
}

namespace {
void retraduzirTudo(luma::SceneNode& n) {
    for (auto& c : n.components())
        if (auto* t = dynamic_cast<Traduzivel*>(c.get())) t->retraduzir();
    for (size_t i = 0; i < n.childCount(); ++i) retraduzirTudo(*n.child(i));
}
}  // namespace

void Tradutor::escolherIdioma(const std::string& languageTag) {
    idioma = isPortuguese(languageTag) ? "pt-BR" : "en";
    escolhidoNestaVez = true;
    engine().prefs().setString(IDIOMA_KEY, idioma);
    // Hidden windows too: they show the new wording when they open.
    for (const auto& root : engine().roots()) retraduzirTudo(*root);
}

void Tradutor::buildIndex() {
    index_.clear();
    for (size_t i = 0; i < textos.size(); ++i) index_.try_emplace(toLowerAscii(textos[i]._filter), i);
    indexedRows_ = textos.size();
}

std::optional<std::string> Tradutor::getText(const std::string& filter) {
    if (indexedRows_ != textos.size()) buildIndex();
    auto it = index_.find(toLowerAscii(filter));
    if (it == index_.end()) return std::nullopt;
    const Texto& row = textos[it->second];
    // Read anew at every lookup: the device language may change while the game runs.
    return isPortuguese(idiomaAtual()) ? row._ptBR : row._eng;
}

Tradutor* Tradutor::de(const luma::Ref<Tradutor>& own) {
    return own ? own.get() : INSTANCE.get();
}

std::optional<std::string> Tradutor::texto(const std::string& key, const luma::Ref<Tradutor>& own) {
    Tradutor* t = de(own);
    return t ? t->getText(key) : std::nullopt;
}

std::string Tradutor::textoOu(const std::string& key, const std::string& fixed) {
    return texto(key).value_or(fixed);
}

bool Tradutor::isPortuguese(const std::string& languageTag) {
    // "pt", "pt-BR", "pt_PT": the primary subtag decides.
    std::string lang = toLowerAscii(languageTag);
    return lang == "pt" || lang.rfind("pt-", 0) == 0 || lang.rfind("pt_", 0) == 0;
}
