#include "game/Objetivos.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "characters/Character.h"
#include "game/AutoSave.h"
#include "game/Guia.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "house/HouseUpgradeController.h"
#include "items/Item.h"
#include "jobs/JobController.h"
#include "jobs/JobsMenu.h"
#include "jobs/RewardVideoController.h"
#include "painting/ColorPicker.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/UnreadableRecord.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/Pop.h"
#include "ui/SoundEffects.h"

luma::Ref<Objetivos> Objetivos::INSTANCE;

LUMA_REGISTER(Objetivos) {
    b.data("metas", &Objetivos::metas);
    b.data("janela", &Objetivos::janela);
    b.data("linhas", &Objetivos::linhas);
    b.data("paginaTX", &Objetivos::paginaTX);
    b.data("anterior", &Objetivos::anterior);
    b.data("proxima", &Objetivos::proxima);
    b.data("botao", &Objetivos::botao);
    b.data("cuidadosMinimo", &Objetivos::cuidadosMinimo);
    b.data("cuidadosSegundos", &Objetivos::cuidadosSegundos);
    b.staticState("INSTANCE", &Objetivos::INSTANCE);
    b.state("estado", &Objetivos::estado_);
    b.state("cuidados", &Objetivos::cuidados_);
    b.state("carregado", &Objetivos::carregado_);
    b.state("pagina", &Objetivos::pagina_);
    b.op("abrir", &Objetivos::abrir);
    b.op("fechar", &Objetivos::fechar);
    b.op("proximaPagina", &Objetivos::proximaPagina);
    b.op("paginaAnterior", &Objetivos::paginaAnterior);
    b.op("coletarLinha", &Objetivos::coletarLinha);
    b.op("coletar", &Objetivos::coletar);
    b.resetStatics([] { Objetivos::INSTANCE = nullptr; });
}

std::optional<ObjetivosVO> ObjetivosVO::ler(const std::string& text, const std::vector<Meta>& oferecidas) {
    auto vo = luma::RecordJson::read<ObjetivosVO>(text);
    if (!vo || vo->versao != 1) return std::nullopt;
    if (!std::isfinite(vo->cuidados) || vo->cuidados < 0) return std::nullopt;
    std::set<std::string> vistas;
    for (const MetaVO& m : vo->metas) {
        bool oferecida =
            std::any_of(oferecidas.begin(), oferecidas.end(), [&](const Meta& o) { return o.id == m.id; });
        if (!oferecida || !vistas.insert(m.id).second || (m.recebida && !m.feita)) return std::nullopt;
    }
    return vo;
}

void Objetivos::awake() {
    INSTANCE = this;
    estado_.clear();
    for (const Meta& m : metas) estado_.push_back({m.id, false, false});
    if (janela) janela->setActive(false);
}

// ---- The record ----

void Objetivos::carregar(User& user) {
    carregado_ = true;
    luma::Engine& e = engine();
    std::optional<std::string> text = e.prefs().getString(KEY);
    if (!text) {
        // A save from before the goals: what it shows met counts as done.
        marcarDoJogo(user);
        return;
    }
    std::optional<ObjetivosVO> vo = ObjetivosVO::ler(*text, metas);
    if (!vo) {
        // Only the goals are lost: the text is kept aside, they start again from what the
        // household shows, and the player is told that nothing else is.
        luma::keepUnreadableRecord(e, KEY, *text, "it is not a readable goals record");
        marcarDoJogo(user);
        MessagePop::showFail(Tradutor::texto("METAS_PERDIDAS"));
        return;
    }
    // A goal added since the save starts as not met.
    for (MetaVO& s : estado_)
        for (const MetaVO& r : vo->metas)
            if (r.id == s.id) s = r;
    cuidados_ = vo->cuidados;
}

void Objetivos::marcarDoJogo(User& user) {
    for (size_t i = 0; i < metas.size(); ++i)
        if (!estado_[i].feita && estadoMostra(metas[i].id, user)) estado_[i] = {metas[i].id, true, true};
}

void Objetivos::salvar() {
    if (!carregado_) return;
    ObjetivosVO vo;
    vo.metas = estado_;
    // Whole seconds: a save with nothing new to keep writes the same record again.
    vo.cuidados = std::floor(cuidados_);
    engine().prefs().setString(KEY, luma::RecordJson::write(vo));
}

// ---- What the game shows ----

namespace {

int numeroNoFim(const std::string& id, const std::string& prefixo) {
    if (id.rfind(prefixo, 0) != 0 || id.size() == prefixo.size() || id.size() > prefixo.size() + 4) return -1;
    int n = 0;
    for (size_t i = prefixo.size(); i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return -1;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

int membros(User& user) {
    int n = 0;
    for (auto& c : user.getSceneCharacters())
        if (c) ++n;
    return n;
}

int nivelDaCasa(luma::Engine& e, User& user) {
    int lvl = std::max(user.getHouseLvl(), user.house ? user.house->lvl : 0);
    if (auto* up = e.findComponent<HouseUpgradeController>("HouseUpgrade"))
        if (up->atualHouse) lvl = std::max(lvl, up->atualHouse->lvl);
    return lvl;
}

bool casaMobiliada(luma::Engine& e, User& user) {
    auto* hc = e.findComponent<HouseController>("HouseController");
    if (!hc || hc->comodos.empty()) return false;
    for (const auto& comodo : hc->comodos) {
        if (!comodo) return false;
        const std::string& nome = comodo->name();
        bool tem = std::any_of(user.getHouseItens().begin(), user.getHouseItens().end(),
                               [&](const luma::Ref<Item>& i) { return i && i->getComodoName() == nome; });
        if (!tem) return false;
    }
    return true;
}

template <class F>
bool algum(User& user, F&& f) {
    for (auto& c : user.getSceneCharacters())
        if (Character* live = c.get(); live && f(*live)) return true;
    return false;
}

}  // namespace

bool Objetivos::estadoMostra(const std::string& id, User& user) {
    luma::Engine& e = engine();
    if (id == "comprar") return !user.getHouseItens().empty();
    if (id == "melhorar") return nivelDaCasa(e, user) > 1;
    if (id == "mobiliar") return casaMobiliada(e, user);
    if (int n = numeroNoFim(id, "nivel"); n > 0) return user.level >= n;
    if (int n = numeroNoFim(id, "membro"); n > 0) return membros(user) >= n;
    return false;
}

Objetivos::Visto& Objetivos::visto(std::vector<Visto>& vistos, size_t k, luma::SceneComponent* de,
                                   bool& novo) {
    // Lists are walked in the same order every frame: the k-th seen is nearly always the
    // one at k, so a household of hundreds of items costs one look each.
    novo = false;
    if (k < vistos.size() && vistos[k].de.get() == de) return vistos[k];
    for (Visto& v : vistos)
        if (v.de.get() == de) return v;
    novo = true;
    vistos.push_back({luma::Ref<luma::SceneComponent>(de), 0, {}});
    return vistos.back();
}

bool Objetivos::mudou(std::vector<Visto>& vistos, size_t k, luma::SceneComponent* de, double valor) {
    bool novo = false;
    Visto& v = visto(vistos, k, de, novo);
    // Seen for the first time: what it holds now is where it starts, not a change.
    const bool subiu = !novo && valor > v.valor;
    v.valor = valor;
    return subiu;
}

bool Objetivos::mudouComodo(Item& item) {
    Visto& v = comodos_[&item];
    // A new item, or another one made where a sold one was: where it is now is its start.
    if (v.de.get() != &item) {
        v = {luma::Ref<luma::SceneComponent>(&item), 0, item.getComodoName()};
        return false;
    }
    if (v.texto == item.getComodoName()) return false;
    v.texto = item.getComodoName();
    return true;
}

void Objetivos::observar(User& user) {
    luma::Engine& e = engine();
    std::set<std::string> agora;  // the goals this frame shows met
    auto sumidos = [](std::vector<Visto>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](const Visto& x) { return !x.de; }), v.end());
    };
    sumidos(fome_);
    sumidos(trabalhos_);
    // A goal met is not watched any more.
    auto falta = [&](const char* id) {
        return std::any_of(estado_.begin(), estado_.end(),
                           [&](const MetaVO& m) { return m.id == id && !m.feita; });
    };

    if (falta("dormir") && algum(user, [](Character& c) { return c.dormindo; })) agora.insert("dormir");
    if (falta("banho") && algum(user, [](Character& c) { return c.tomandoBanho; })) agora.insert("banho");
    // Only a meal raises hunger: it falls on its own.
    if (falta("comer")) {
        bool comeu = false;
        size_t k = 0;
        for (auto& c : user.getSceneCharacters())
            if (Character* live = c.get()) comeu = mudou(fome_, k++, live, live->fomeAtual) || comeu;
        if (comeu) agora.insert("comer");
    }

    // A countdown only goes up when its turn has paid: the job worked, the video watched.
    if (JobsMenu* jobs = JobsMenu::INSTANCE.get(); jobs && falta("trabalhar")) {
        bool trabalhou = false;
        size_t k = 0;
        for (JobController* j : {jobs->musico.get(), jobs->chef.get(), jobs->professor.get()})
            if (j) trabalhou = mudou(trabalhos_, k++, j, j->getUpdateTime()) || trabalhou;
        if (trabalhou) agora.insert("trabalhar");
    }
    if (auto* v = e.findComponent<RewardVideoController>("RewardVideo")) {
        if (video_ && v->updateTime > *video_ + 0.5) agora.insert("video");
        video_ = v->updateTime;
    }

    // A wall is painted when the picker closes with a new record for the wall it opened on.
    ColorPicker* picker = ColorPicker::INSTANCE.get();
    bool aberto = picker && picker->node()->activeInHierarchy();
    if (aberto && !pintando_) {
        paredeAberta_ = ColorPicker::selectedID;
        paredeAntes_ = paredeAberta_.empty() ? std::nullopt : e.prefs().getString(paredeAberta_);
    } else if (!aberto && pintando_ && !paredeAberta_.empty()) {
        if (e.prefs().getString(paredeAberta_) != paredeAntes_) agora.insert("pintar");
    }
    pintando_ = aberto;

    // A moved item stays in its new room, so a slice of the items a frame finds it soon
    // enough, and a household of thousands costs no more than one of sixty.
    if (falta("mover")) {
        auto& itens = user.getHouseItens();
        if (proximoItem_ >= itens.size()) {
            passeCompleto_ = passeInicio_;
            passeInicio_ = e.frameCount();
            proximoItem_ = 0;
            for (auto it = comodos_.begin(); it != comodos_.end();)
                it = it->second.de ? std::next(it) : comodos_.erase(it);
        }
        bool moveu = false;
        for (size_t n = 0; n < ITENS_POR_QUADRO && proximoItem_ < itens.size(); ++n, ++proximoItem_)
            if (Item* i = itens[proximoItem_].get()) moveu = mudouComodo(*i) || moveu;
        if (moveu) agora.insert("mover");
    } else {
        passeCompleto_ = e.frameCount();
    }

    // Every member's needs above the mark, for minutes of play in a row.
    bool bem = membros(user) > 0;
    for (auto& c : user.getSceneCharacters())
        if (Character* live = c.get())
            bem = bem && live->energiaAtual > cuidadosMinimo && live->fomeAtual > cuidadosMinimo &&
                  live->felicidadeAtual > cuidadosMinimo;
    cuidados_ = bem ? cuidados_ + e.deltaTime() : 0;
    bem_ = bem;
    if (cuidados_ >= cuidadosSegundos) agora.insert("cuidar");

    const bool mobilia = e.frameCount() % QUADROS_MOBILIA == 0;
    for (size_t i = 0; i < metas.size(); ++i) {
        if (estado_[i].feita) continue;
        // Every room against every item: not at every frame.
        if (metas[i].id == "mobiliar" && !mobilia) continue;
        if (metas[i].id == "mobiliar") mobiliaVista_ = e.frameCount();
        if (agora.count(metas[i].id) || estadoMostra(metas[i].id, user)) cumprir(i, true);
    }
}

double Objetivos::nextDue() const {
    if (!vigiando_) return kNever;  // only closes its window, which input opened
    const luma::Engine& e = engine();
    // The items and the furnishing are looked at a slice, a frame in so many, at a time:
    // the frames run until both were looked at once since the player last did anything
    // (only the player moves and buys items).
    const bool mobiliaFalta = std::any_of(metas.begin(), metas.end(),
                                          [&](const auto& m) { return m.id == "mobiliar" && !feita(m.id); });
    if (passeCompleto_ <= e.lastWakeFrame() || (mobiliaFalta && mobiliaVista_ <= e.lastWakeFrame()))
        return kEveryFrame;
    double due = kNever;
    if (!avisos_.empty()) due = avisoAte_;
    if (bem_ && !feita("cuidar")) due = std::min(due, e.afterGameSeconds(cuidadosSegundos - cuidados_));
    return due;
}

void Objetivos::cumprir(size_t i, bool comAviso) {
    estado_[i].feita = true;
    if (comAviso) avisos_.push_back(metas[i].texto);
    AutoSave::afterChange();
}

// ---- What the player sees ----

void Objetivos::avisar() {
    luma::Engine& e = engine();
    if (avisos_.empty() || e.time() < avisoAte_) return;
    // The first-run guide speaks first: its hint and arrow are never covered (nor shown
    // again over a message when a window it waits for closes), and the goals it leads to
    // are told once it has finished or been skipped.
    if (auto* guia = e.findComponent<Guia>("Guia"); guia && !guia->terminado && !guia->passos.empty()) return;
    std::string chave = avisos_.front();
    avisos_.pop_front();
    MessagePop::showSuccess(Tradutor::texto("META_CUMPRIDA").value_or("") + ": " +
                            Tradutor::texto(chave).value_or(chave));
    SoundEffects::play(e, SOM);
    avisoAte_ = e.time() + MessagePop::HIDE_AFTER;
}

int Objetivos::aReceber() const {
    return static_cast<int>(std::count_if(estado_.begin(), estado_.end(),
                                          [](const MetaVO& s) { return s.feita && !s.recebida; }));
}

bool Objetivos::feita(const std::string& id) const {
    return std::any_of(estado_.begin(), estado_.end(),
                       [&](const MetaVO& s) { return s.id == id && s.feita; });
}

bool Objetivos::aberta() const {
    return janela && janela->activeSelf();
}

void Objetivos::mostrarBotao() {
    // Found once for each house view (an upgrade builds a new one with its own button).
    if (!aviso_) {
        luma::SceneNode* b = engine().find(botao);
        aviso_ = b ? b->findChild("Aviso") : nullptr;
        avisoMostrado_ = -1;
        if (!aviso_) return;
    }
    const int n = aReceber();
    if (n == avisoMostrado_) return;
    avisoMostrado_ = n;
    aviso_->setActive(n > 0);
    if (luma::SceneNode* numero = aviso_->findChild("Numero"))
        if (auto* label = numero->getComponent<luma::TextLabel>()) label->setText(std::to_string(n));
}

std::vector<size_t> Objetivos::ordem() const {
    std::vector<size_t> lista;
    auto juntar = [&](auto&& quais) {
        for (size_t i = 0; i < estado_.size(); ++i)
            if (quais(estado_[i])) lista.push_back(i);
    };
    juntar([](const MetaVO& s) { return s.feita && !s.recebida; });
    juntar([](const MetaVO& s) { return !s.feita; });
    juntar([](const MetaVO& s) { return s.feita && s.recebida; });
    return lista;
}

int Objetivos::paginas() const {
    const size_t porPagina = linhas ? std::max<size_t>(1, linhas->childCount()) : 1;
    return static_cast<int>((metas.size() + porPagina - 1) / porPagina);
}

std::string Objetivos::recompensa(const Meta& m) const {
    if (m.dinheiro > 0) return "+ " + MaskUtil::getRealMask(m.dinheiro);
    return "+ " + std::to_string(m.exp) + " Exp";
}

void Objetivos::mostrarPagina() {
    if (!linhas || !aberta()) return;
    pagina_ = std::clamp(pagina_, 0, std::max(0, paginas() - 1));
    const std::vector<size_t> lista = ordem();
    const size_t porPagina = linhas->childCount();
    auto set = [](luma::SceneNode* row, const char* child, const std::string& t) {
        if (luma::SceneNode* n = row->findChild(child))
            if (auto* label = n->getComponent<luma::TextLabel>(); label && label->getText() != t)
                label->setText(t);
    };
    for (size_t r = 0; r < porPagina; ++r) {
        luma::SceneNode* row = linhas->child(r);
        const size_t at = static_cast<size_t>(pagina_) * porPagina + r;
        row->setActive(at < lista.size());
        if (at >= lista.size()) continue;
        const size_t i = lista[at];
        const MetaVO& s = estado_[i];
        set(row, "Texto", Tradutor::texto(metas[i].texto).value_or(metas[i].texto));
        set(row, "Recompensa", recompensa(metas[i]));
        set(row, "Estado", s.recebida ? "\u2713 " + Tradutor::texto("META_FEITA").value_or("") : "");
        if (luma::SceneNode* c = row->findChild("Coletar")) c->setActive(s.feita && !s.recebida);
        if (luma::SceneNode* fundo = row->findChild("Fundo"))
            if (auto* img = fundo->getComponent<luma::ImageWidget>())
                img->color = s.feita && !s.recebida ? luma::Color{0.85f, 0.96f, 0.82f, 1}
                             : s.feita              ? luma::Color{0.93f, 0.91f, 0.88f, 1}
                                                    : luma::Color{1, 1, 1, 1};
    }
    if (paginaTX) paginaTX->setText(std::to_string(pagina_ + 1) + "/" + std::to_string(paginas()));
    if (anterior) anterior->setActive(pagina_ > 0);
    if (proxima) proxima->setActive(pagina_ + 1 < paginas());
}

void Objetivos::retraduzir() {
    mostrarPagina();
}

void Objetivos::abrir() {
    // Only a game in the house view has goals to show.
    if (!janela || !AutoSave::canSave(engine())) return;
    pagina_ = 0;
    janela->setActive(true);
    janela->setAsLastSibling();
    mostrarPagina();
}

void Objetivos::fechar() {
    if (janela) janela->setActive(false);
}

void Objetivos::proximaPagina() {
    ++pagina_;
    mostrarPagina();
}

void Objetivos::paginaAnterior() {
    --pagina_;
    mostrarPagina();
}

void Objetivos::coletarLinha(int linha) {
    if (!linhas || linha < 0 || static_cast<size_t>(linha) >= linhas->childCount()) return;
    const std::vector<size_t> lista = ordem();
    const size_t at = static_cast<size_t>(pagina_) * linhas->childCount() + static_cast<size_t>(linha);
    if (at < lista.size()) coletar(metas[lista[at]].id);
}

bool Objetivos::coletar(const std::string& id) {
    User* user = User::INSTANCE.get();
    if (!user) return false;
    auto it = std::find_if(estado_.begin(), estado_.end(), [&](const MetaVO& s) { return s.id == id; });
    if (it == estado_.end() || !it->feita || it->recebida) return false;
    it->recebida = true;
    const Meta& m = metas[static_cast<size_t>(it - estado_.begin())];
    luma::Engine& e = engine();
    // Paid as the game's other rewards are: into the balance, or as experience that may
    // raise the level; then saved with the rest.
    if (m.dinheiro > 0 && std::isfinite(m.dinheiro)) {
        user->money += m.dinheiro;
        if (auto* hc = e.findComponent<HouseController>("HouseController")) hc->updateMoneyValue();
        SoundEffects::play(e, SoundEffects::SELL);
    }
    if (m.exp > 0) user->addExp(m.exp);
    MessagePop::showEmptyText(recompensa(m), 0, 0);
    AutoSave::afterChange();
    mostrarPagina();
    mostrarBotao();
    return true;
}

void Objetivos::update() {
    luma::Engine& e = engine();
    User* user = User::INSTANCE.get();
    // The goals follow the house view only: before it there is no household to watch.
    if (!user || !user->house || !e.find("HouseController")) {
        vigiando_ = false;
        if (aberta()) fechar();
        return;
    }
    vigiando_ = true;
    if (!carregado_) carregar(*user);
    observar(*user);
    avisar();
    mostrarBotao();
    if (aberta()) mostrarPagina();
}
