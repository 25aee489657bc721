#include "game/GameMenu.h"

#include <algorithm>
#include <cmath>

#include "game/AutoSave.h"
#include "game/DataManager.h"
#include "game/GameController.h"
#include "game/SaveRecords.h"
#include "game/Settings.h"
#include "platform/Engine.h"
#include "platform/SaveFile.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

luma::Ref<GameMenu> GameMenu::INSTANCE;

LUMA_REGISTER(GameMenu) {
    b.data("janela", &GameMenu::janela);
    b.data("configuracoes", &GameMenu::configuracoes);
    b.data("saves", &GameMenu::saves);
    b.data("lista", &GameMenu::lista);
    b.data("linha", &GameMenu::linha);
    b.data("vazio", &GameMenu::vazio);
    b.data("confirmar", &GameMenu::confirmar);
    b.data("exportado", &GameMenu::exportado);
    b.data("anterior", &GameMenu::anterior);
    b.data("seguinte", &GameMenu::seguinte);
    b.data("linhasPorColuna", &GameMenu::linhasPorColuna);
    b.data("alturaLinha", &GameMenu::alturaLinha);
    b.data("outrasJanelas", &GameMenu::outrasJanelas);
    b.staticState("INSTANCE", &GameMenu::INSTANCE);
    b.state("escolhido", &GameMenu::escolhido);
    b.state("pagina", &GameMenu::pagina);
    b.op("abrir", &GameMenu::abrir);
    b.op("fechar", &GameMenu::fechar);
    b.op("abrirConfiguracoes", &GameMenu::abrirConfiguracoes);
    b.op("fecharConfiguracoes", &GameMenu::fecharConfiguracoes);
    b.op("abrirSaves", &GameMenu::abrirSaves);
    b.op("paginaAnterior", &GameMenu::paginaAnterior);
    b.op("paginaSeguinte", &GameMenu::paginaSeguinte);
    b.op("fecharSaves", &GameMenu::fecharSaves);
    b.op("escolher", &GameMenu::escolher);
    b.op("restaurar", &GameMenu::restaurar);
    b.op("cancelarRestauro", &GameMenu::cancelarRestauro);
    b.op("exportar", &GameMenu::exportar);
    b.op("importar", &GameMenu::importar);
    b.op("voltarAoTitulo", &GameMenu::voltarAoTitulo);
    b.op("sair", &GameMenu::sair);
    b.resetStatics([] { GameMenu::INSTANCE = nullptr; });
}

LUMA_REGISTER(SaveRow) {
    b.data("entry", &SaveRow::entry);
    b.op("escolher", &SaveRow::escolher);
}

void SaveRow::escolher() {
    if (GameMenu* m = GameMenu::INSTANCE.get()) m->escolher(entry);
}

void GameMenu::awake() {
    INSTANCE = this;
}

std::string GameMenu::comNumero(const std::string& key, long long n) {
    std::string text = Tradutor::texto(key).value_or("{n}");
    size_t at = text.find("{n}");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(n));
    return text;
}

std::string GameMenu::quando(const luma::DateTime& when, const luma::DateTime& now) {
    // Local times on one count of seconds (only differences and days are wanted).
    auto seconds = [](luma::DateTime t) {
        t.millisecond = 0;
        return luma::fileTimeFromUtc(t) / 10'000'000LL;
    };
    const long long age = seconds(now) - seconds(when);
    const long long dayNow = seconds(now) / 86400, dayThen = seconds(when) / 86400;
    if (age >= 0 && age < 60) return Tradutor::texto("AGORA_MESMO").value_or("");
    if (age >= 0 && age < 3600) return comNumero("MINUTOS_ATRAS", age / 60);
    if (age >= 0 && dayThen == dayNow)
        return Tradutor::texto("HOJE").value_or("") + " " + when.format("HH:mm");
    if (age >= 0 && dayThen == dayNow - 1)
        return Tradutor::texto("ONTEM").value_or("") + " " + when.format("HH:mm");
    // Older, or dated ahead of the clock: the date itself.
    return when.format(when.year == now.year ? "dd/MM HH:mm" : "dd/MM/yyyy HH:mm");
}

void GameMenu::abrirSaves() {
    if (!saves || !lista) return;
    saves->setActive(true);
    if (exportado) exportado->setText("");
    pagina = 0;
    mostrarPagina();
}

void GameMenu::paginaAnterior() {
    if (pagina > 0) --pagina;
    mostrarPagina();
}

void GameMenu::paginaSeguinte() {
    ++pagina;
    mostrarPagina();
}

void GameMenu::mostrarPagina() {
    if (!lista) return;
    for (size_t i = lista->childCount(); i-- > 0;) lista->child(i)->destroy();
    std::vector<luma::SaveHistory::Entry> entries;
    try {
        entries = engine().history().list();
    } catch (const std::exception& e) {
        engine().log().error(std::string("the list of saved games cannot be read: ") + e.what());
    }
    if (vazio) vazio->setActive(entries.empty());
    // On a small screen the window cannot grow with the interface (it fills the screen
    // already), so its rows grow inside it instead, as far as the interface does: fewer
    // and larger rows a page, in one column where two no longer fit.
    const float grow = linhasEscala();
    linhasEscala_ = grow;
    // Rows a finger apart at least, so that neighbours' tap areas never overlap.
    const float panelScale = std::fabs(lista->parent() ? lista->parent()->lossyScale().y : 1.f);
    const float finger = panelScale > 0 ? engine().screen().fingerUnits() / panelScale : 0;
    const float pitch = std::max(alturaLinha * grow, finger + 4);
    const float columnWidth = 2 * std::abs(linha ? linha->localPosition().x : 0.f);
    float listWidth = 2 * columnWidth;
    if (auto* panel = lista->parent() ? lista->parent()->getComponent<luma::ImageWidget>() : nullptr)
        listWidth = panel->size.x - 40;
    const size_t columns =
        columnWidth > 0 ? std::clamp<size_t>(static_cast<size_t>(listWidth / (columnWidth * grow)), 1, 2) : 2;
    const size_t perColumn = static_cast<size_t>(
        std::max(1, static_cast<int>(std::floor(linhasPorColuna * alturaLinha / pitch + 0.01f))));
    const size_t perPage = columns * perColumn;
    const size_t pages = std::max<size_t>(1, (entries.size() + perPage - 1) / perPage);
    pagina = std::clamp(pagina, 0, static_cast<int>(pages) - 1);
    if (anterior) anterior->setActive(pagina > 0);
    if (seguinte) seguinte->setActive(static_cast<size_t>(pagina) + 1 < pages);
    const size_t first = static_cast<size_t>(pagina) * perPage;
    entries.erase(entries.begin(),
                  entries.begin() + static_cast<std::ptrdiff_t>(std::min(first, entries.size())));
    if (entries.size() > perPage) entries.resize(perPage);
    if (!linha) return;
    const std::string level = Tradutor::texto("NIVEL").value_or("Level");
    const luma::DateTime now = engine().services().clock->nowLocal();
    // The rows' top stays where the design has it, below the title.
    float halfRow = 0;
    if (auto* img = linha->getComponent<luma::ImageWidget>()) halfRow = img->size.y / 2;
    const float top = linha->localPosition().y + halfRow;
    for (size_t i = 0; i < entries.size(); ++i) {
        const luma::SaveHistory::Entry& e = entries[i];
        luma::SceneNode* row = engine().instantiate(*linha, lista.get());
        row->setActive(true);
        // Newest first, down the left column, then down the right one.
        const float column = static_cast<float>(i / perColumn) - static_cast<float>(columns - 1) / 2;
        row->setLocalPosition({column * columnWidth * grow,
                               top - halfRow * grow - static_cast<float>(i % perColumn) * pitch,
                               linha->localPosition().z});
        row->setLocalScale(grow);
        if (auto* r = row->getComponent<SaveRow>()) r->entry = static_cast<int>(e.id);
        auto set = [&](const char* child, const std::string& text) {
            if (luma::SceneNode* n = row->findChild(child))
                if (auto* label = n->getComponent<luma::TextLabel>()) label->setText(text);
        };
        set("Quando", quando(e.when, now));
        set("Quem",
            Tradutor::texto(e.about.kind == luma::SaveHistory::kManual ? "SALVO_POR_VOCE" : "SALVO_SOZINHO")
                .value_or(""));
        set("Casa", e.about.houseName);
        set("Membros", e.about.members <= 0   ? std::string()
                       : e.about.members == 1 ? Tradutor::texto("UM_MORADOR").value_or("")
                                              : comNumero("MORADORES", e.about.members));
        set("Dinheiro", MaskUtil::getRealMask(e.about.money));
        set("Nivel", level + " " + std::to_string(e.about.level));
    }
}

void GameMenu::fecharSaves() {
    cancelarRestauro();
    if (saves) saves->setActive(false);
}

void GameMenu::escolher(int entry) {
    escolhido = entry;
    if (confirmar) {
        confirmar->setActive(true);
        confirmar->setAsLastSibling();
    }
}

void GameMenu::cancelarRestauro() {
    escolhido = 0;
    if (confirmar) confirmar->setActive(false);
}

void GameMenu::restaurar() {
    luma::Engine& e = engine();
    const int id = escolhido;
    cancelarRestauro();
    luma::SaveFile chosen;
    try {
        auto text = e.history().saveText(id);
        if (!text) {
            // Left out of the list since its row was drawn (newer saves took its place):
            // no fault of the save, the list shows what there is now.
            e.log().info("the saved game " + std::to_string(id) + " is no longer in the list");
            mostrarPagina();
            return;
        }
        chosen = luma::readSaveFile(*text, SaveRecords::rules(), &e.assets());
    } catch (const std::exception& ex) {
        e.log().error("the saved game " + std::to_string(id) + " cannot be loaded: " + ex.what());
        MessagePop::showEmptyText(Tradutor::texto("JOGO_SALVO_ILEGIVEL"), 0, 0);
        return;
    }
    carregar(chosen, "before restore");
}

void GameMenu::carregar(const luma::SaveFile& save, const std::string& kind) {
    luma::Engine& e = engine();
    try {
        // The game on screen goes into the list first, so loading another loses nothing.
        if (!DataManager::save(kind)) {
            GameController::showSaveResult(e, false);
            return;
        }
        luma::replaceRecords(e.prefs(), save.records, SaveRecords::rules());
    } catch (const std::exception& ex) {
        e.log().error(std::string("the saved game cannot be loaded: ") + ex.what());
        MessagePop::showEmptyText(Tradutor::texto("JOGO_SALVO_ILEGIVEL"), 0, 0);
        return;
    }
    // From here the store holds the chosen save: nothing of the game on screen may be
    // written over it before the scene starts again from it.
    AutoSave::hold();
    e.setTimeScale(1);
    e.loadScene(e.sceneName());
}

void GameMenu::exportar() {
    luma::Engine& e = engine();
    if (!exportado) return;
    try {
        if (AutoSave* a = AutoSave::INSTANCE.get()) a->saveNow();
        const luma::DateTime now = e.services().clock->nowLocal();
        luma::SaveExchange::Sent sent = e.services().exchange->send(
            luma::saveFileName(now), luma::saveFileText(e.prefs(), now, SaveRecords::rules(), &e.assets()));
        exportado->setText(
            Tradutor::texto(sent.download ? "EXPORTADO_DOWNLOAD" : "EXPORTADO_PARA").value_or("") + " " +
            sent.where);
    } catch (const std::exception& ex) {
        e.log().error(std::string("the save cannot be exported: ") + ex.what());
        exportado->setText(Tradutor::texto("EXPORTACAO_FALHOU").value_or(""));
    }
}

void GameMenu::importar() {
    luma::SaveExchange& x = *engine().services().exchange;
    if (!x.canPick()) return;
    if (exportado) exportado->setText("");
    // One byte over the limit is enough to refuse a file too large, unread.
    luma::Ref<GameMenu> self(this);
    x.pick(luma::kSaveFileMaxBytes + 1, [self](const std::string& bytes) {
        if (GameMenu* m = self.get()) m->importarArquivo(bytes);
    });
}

void GameMenu::importarArquivo(const std::string& bytes) {
    luma::SaveFile save;
    try {
        // All of the file is checked before anything is written.
        save = luma::readSaveFile(bytes, SaveRecords::rules(), &engine().assets());
    } catch (const std::exception& ex) {
        // The player's file, not a fault of the game: said, not reported as an error.
        engine().log().info(std::string("the chosen file cannot be imported: ") + ex.what() +
                            "; the current save is unchanged");
        if (exportado) exportado->setText(Tradutor::texto("IMPORTACAO_RECUSADA"));
        return;
    }
    carregar(save, "before import");
}

bool GameMenu::aberto() const {
    return janela && janela->activeSelf();
}

void GameMenu::abrir() {
    // Only a game in the house view has anything to pause or save.
    if (!janela || !AutoSave::canSave(engine())) return;
    janela->setActive(true);
    janela->setAsLastSibling();
    engine().setTimeScale(0);
}

void GameMenu::fechar() {
    fecharConfiguracoes();
    fecharSaves();
    if (janela) janela->setActive(false);
    engine().setTimeScale(1);
}

void GameMenu::abrirConfiguracoes() {
    // The one settings window of the game, the same as the title's and the house view's.
    luma::SceneNode* holder = configuracoes ? configuracoes->parent() : nullptr;
    if (Settings* s = holder ? holder->getComponent<Settings>() : nullptr) s->abrir();
}

void GameMenu::fecharConfiguracoes() {
    if (configuracoes) configuracoes->setActive(false);
}

void GameMenu::voltarAoTitulo() {
    // A game that could not be saved stays on screen rather than being left behind.
    if (AutoSave* a = AutoSave::INSTANCE.get(); a && !a->saveNow() && AutoSave::canSave(engine())) return;
    // The scene starts again from the title; its Play button then continues this game.
    DataManager::titleFirst = true;
    engine().setTimeScale(1);
    engine().loadScene(engine().sceneName());
}

void GameMenu::sair() {
    // The game saves on the way out, as for any other way of ending it.
    engine().services().system->quit();
}

bool GameMenu::outraJanelaAberta() {
    for (const std::string& name : outrasJanelas)
        if (luma::SceneNode* n = engine().find(name); n && n->activeInHierarchy() && n->localScale().x != 0)
            return true;  // a window scaled to 0 is hidden (the jobs window is)
    return false;
}

float GameMenu::linhasEscala() const {
    const luma::SceneNode* panel = lista ? lista->parent() : nullptr;
    const float scale = panel ? std::fabs(panel->lossyScale().y) : 0;
    if (!(scale > 0)) return 1;
    return std::max(1.f, engine().screen().ui / scale);
}

void GameMenu::update() {
    // A screen of another shape while the saved games are open: their rows laid out again.
    if (saves && saves->activeInHierarchy() && std::fabs(linhasEscala() - linhasEscala_) > 1e-3f)
        mostrarPagina();
    if (!engine().backPressed()) return;
    if (confirmar && confirmar->activeSelf())
        cancelarRestauro();
    else if (saves && saves->activeSelf())
        fecharSaves();
    else if (configuracoes && configuracoes->activeSelf())
        fecharConfiguracoes();
    else if (aberto())
        fechar();
    else if (!outraJanelaAberta()) {
        // From the house view a page's Back is left to the page, which asks before leaving.
        if (engine().services().system->backLeaves()) return;
        abrir();
    }
    engine().takeBack();  // with another window of the game's own open, nothing happens
}

void GameMenu::onDisable() {
    // A menu that goes away never leaves the game standing still.
    if (aberto()) engine().setTimeScale(1);
}
