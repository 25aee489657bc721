#include "game/Guia.h"

#include <algorithm>

#include "characters/Character.h"
#include "game/GameController.h"
#include "game/User.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "jobs/RewardVideoController.h"
#include "platform/Engine.h"

LUMA_REGISTER(Guia) {
    b.data("passos", &Guia::passos);
    b.data("painel", &Guia::painel);
    b.data("dica", &Guia::dica);
    b.data("dicaTX", &Guia::dicaTX);
    b.data("contadorTX", &Guia::contadorTX);
    b.data("seta", &Guia::seta);
    b.data("pularBT", &Guia::pularBT);
    b.data("tradutor", &Guia::tradutor);
    b.state("passo", &Guia::passo);
    b.state("terminado", &Guia::terminado);
    b.op("pular", &Guia::pular);
    b.op("recomecar", &Guia::recomecar);
}

void Guia::start() {
    terminado = engine().prefs().getInt(DONE_KEY, 0) == 1;
    if (painel) painel->setActive(false);
}

namespace {
User* theUser(luma::Engine& e) {
    return User::INSTANCE ? User::INSTANCE.get() : e.findComponent<User>("User");
}
template <class F>
bool anyCharacter(luma::Engine& e, F&& f) {
    User* u = theUser(e);
    if (!u) return false;
    for (auto& c : u->getSceneCharacters())
        if (Character* live = c.get(); live && f(*live)) return true;
    return false;
}
double videoClock(luma::Engine& e) {
    auto* v = e.findComponent<RewardVideoController>("RewardVideo");
    return v ? v->updateTime : 0;
}
// The part of the scene a node belongs to: the house view, the shop, the jobs window, the
// game's bar, the menu... (the nodes two steps below the scene's root).
const luma::SceneNode* parteDe(const luma::SceneNode* n) {
    while (n && n->parent() && n->parent()->parent() && n->parent()->parent()->parent()) n = n->parent();
    return n;
}
// The windows shown now (the nodes drawn above the rest), but for `menos`.
void janelas(const luma::SceneNode& n, const luma::SceneNode* menos,
             std::vector<const luma::SceneNode*>& out) {
    if (!n.activeSelf() || n.destroyPending() || n.localScale().x == 0 || n.localScale().y == 0) return;
    if (n.onTop()) {
        if (&n != menos) out.push_back(&n);
        return;
    }
    for (auto& k : n.children()) janelas(*k, menos, out);
}
double saves(luma::Engine& e) {
    auto* g = e.findComponent<GameController>("SaveButton");
    return g ? g->vezesGravado : 0;
}
}  // namespace

bool Guia::feito(const PassoGuia& p) {
    luma::Engine& e = engine();
    if (p.ate == "selecionar") return anyCharacter(e, [](Character& c) { return c.selected; });
    if (p.ate == "loja") return e.find("HouseSHOP") != nullptr;
    if (p.ate == "cama") {
        User* u = theUser(e);
        if (!u) return false;
        return std::any_of(u->getHouseItens().begin(), u->getHouseItens().end(),
                           [](const luma::Ref<Item>& i) { return i && i->itemType == ItemType::CAMA; });
    }
    if (p.ate == "dormir") return anyCharacter(e, [](Character& c) { return c.dormindo; });
    if (p.ate == "trabalhos") {
        luma::SceneNode* w = e.find("JobsWindow");
        return w && w->lossyScale().x != 0;
    }
    // The countdown to the next video only goes up when a video has paid.
    if (p.ate == "video") return videoClock(e) > marca_ + 0.5;
    if (p.ate == "parede") return e.find("ColorPicker") != nullptr;
    if (p.ate == "salvar") return saves(e) > marca_;
    return false;
}

std::pair<luma::SceneNode*, const AlvoGuia*> Guia::alvo(const PassoGuia& p) const {
    luma::Engine& e = const_cast<Guia*>(this)->engine();
    for (const AlvoGuia& a : p.alvos) {
        if (a.no == "@personagem") {
            User* u = theUser(e);
            if (u && !u->getSceneCharacters().empty())
                if (Character* c = u->getSceneCharacters().front().get()) return {c->node(), &a};
            continue;
        }
        if (luma::SceneNode* n = e.find(a.no); n && n->lossyScale().x != 0) return {n, &a};
    }
    return {nullptr, nullptr};
}

void Guia::mostrarPasso(int i) {
    passo = i;
    const PassoGuia& p = passos[static_cast<size_t>(i)];
    if (p.ate == "video") marca_ = videoClock(engine());
    if (p.ate == "salvar") marca_ = saves(engine());
    retraduzir();
    if (dica) dica->setLocalPosition({p.dicaPos.x, p.dicaPos.y, 0});
}

void Guia::retraduzir() {
    if (passo < 0 || static_cast<size_t>(passo) >= passos.size()) return;
    Tradutor* t = Tradutor::de(tradutor);
    if (dicaTX && t) {
        // A hint that speaks of the character has a wording for a girl and one for a boy.
        const std::string& key = passos[static_cast<size_t>(passo)].dica;
        std::optional<std::string> texto;
        User* u = theUser(engine());
        if (u && !u->getSceneCharacters().empty())
            if (Character* c = u->getSceneCharacters().front().get())
                texto = t->getText(key + (c->genero == Genero::MENINO ? "_MENINO" : "_MENINA"));
        dicaTX->setText(texto ? texto : t->getText(key));
    }
    if (contadorTX) contadorTX->setText(std::to_string(passo + 1) + "/" + std::to_string(passos.size()));
}

void Guia::update() {
    if (terminado || passos.empty()) return;
    // Only over the house view: the title and the first windows need no help.
    luma::SceneNode* casa = engine().find("HouseController");
    if (!casa) {
        if (painel && painel->activeSelf()) painel->setActive(false);
        return;
    }
    if (passo < 0) mostrarPasso(0);
    const PassoGuia& p = passos[static_cast<size_t>(passo)];
    if (feito(p)) {
        if (static_cast<size_t>(passo) + 1 >= passos.size()) {
            terminar();
            return;
        }
        mostrarPasso(passo + 1);
    }
    auto [a, onde] = alvo(passos[static_cast<size_t>(passo)]);
    // A window open over the house view (the shop, the jobs, the menu, an item's menu or
    // its sell dialog) hides the guide, unless the step points into it: the hint would
    // cover the window, and the arrow something under it, however small the window is.
    const luma::SceneNode* apontado = a;
    auto cobre = [&](const luma::SceneNode* n) {
        const luma::SceneNode* parte = parteDe(n);
        return parte != parteDe(casa) && (!apontado || parte != parteDe(apontado));
    };
    bool coberto = false;
    if (dica) {
        const luma::Vec3 c = dica->position();
        if (const luma::SceneNode* hit = engine().hitTest({c.x, c.y})) coberto = cobre(hit);
    }
    if (!coberto) {
        std::vector<const luma::SceneNode*> abertas;
        for (auto& r : engine().roots()) janelas(*r, painel.get(), abertas);
        coberto = std::any_of(abertas.begin(), abertas.end(), cobre);
    }
    if (painel && painel->activeSelf() == coberto) painel->setActive(!coberto);
    if (coberto) return;
    if (pularBT) {
        bool emJanela = false;
        for (const luma::SceneNode* n = a; n && !emJanela; n = n->parent()) emJanela = n->onTop();
        const float pular = emJanela ? 0.0f : 1.0f;
        if (pularBT->localScale().x != pular) pularBT->setLocalScale(pular);
    }
    if (!seta) return;
    seta->setLocalScale(a ? 1.0f : 0.0f);
    if (a) {
        luma::Vec3 at = a->position();
        seta->setPosition({at.x + onde->seta.x, at.y + onde->seta.y, 0});
        if (auto* anim = seta->getComponent<luma::AnimatorRef>(); anim && anim->state() != onde->direcao)
            anim->setState(onde->direcao);
    }
}

void Guia::terminar() {
    terminado = true;
    engine().prefs().setInt(DONE_KEY, 1);
    if (painel) painel->setActive(false);
}

void Guia::pular() {
    terminar();
}

void Guia::recomecar() {
    engine().prefs().setInt(DONE_KEY, 0);
    terminado = false;
    passo = -1;
}
