#include "ui/Tradutor.h"

#include "platform/Engine.h"

luma::Ref<Tradutor> Tradutor::INSTANCE;

LUMA_REGISTER(Tradutor) {
    b.data("textos", &Tradutor::textos);
    b.staticState("INSTANCE", &Tradutor::INSTANCE);
    b.op("getText", &Tradutor::getText);
    b.resetStatics([] { Tradutor::INSTANCE = nullptr; });
}

std::string toLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void Tradutor::awake() {
    INSTANCE = this;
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
    return isPortuguese(engine().services().system->language()) ? row._ptBR : row._eng;
}

std::string Tradutor::nomeDoItem(luma::Engine& engine, const std::string& name) {
    // The shop's entries wake before the table does: it is found by its node then.
    Tradutor* t = INSTANCE.get();
    if (!t) t = engine.findComponent<Tradutor>("Tradutor");
    std::optional<std::string> shown = t ? t->getText(ITEM_PREFIX + name) : std::nullopt;
    return shown && !shown->empty() ? *shown : name;
}

bool Tradutor::isPortuguese(const std::string& languageTag) {
    // "pt", "pt-BR", "pt_PT": the primary subtag decides.
    std::string lang = toLowerAscii(languageTag);
    return lang == "pt" || lang.rfind("pt-", 0) == 0 || lang.rfind("pt_", 0) == 0;
}
