#include "game/Guia.h"

#include <algorithm>
#include <cmath>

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
    b.data("compacta", &Guia::compacta);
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

using Caixa = Guia::Caixa;
bool cruza(const Caixa& a, const Caixa& b) {
    return a.l < b.r - 0.5f && b.l < a.r - 0.5f && a.b < b.t - 0.5f && b.b < a.t - 0.5f;
}
Caixa emVolta(luma::Vec2 c, luma::Vec2 s) {
    return {c.x - s.x / 2, c.y - s.y / 2, c.x + s.x / 2, c.y + s.y / 2};
}
bool mostrado(const luma::SceneNode& n) {
    return n.activeSelf() && !n.destroyPending() && n.localScale().x != 0 && n.localScale().y != 0;
}
// Where a text is drawn, near enough: its box, else its line at a broad letter's width,
// drawn no smaller than the least text size (`menor`, canvas units).
bool caixaDoTexto(const luma::SceneNode& n, float menor, Caixa& out) {
    auto* t = n.getComponent<luma::TextLabel>();
    if (!t || !t->enabled() || t->text.empty() || t->color.a <= 0) return false;
    float letras = 0;
    for (unsigned char ch : t->text) letras += (ch & 0xC0) != 0x80;
    const luma::Vec3 w = n.position(), e = n.lossyScale();
    const float letra = std::max(t->fontSize * std::fabs(e.y), menor);
    const luma::Vec2 s{t->size.x > 0 ? t->size.x * std::fabs(e.x) : letra * 0.65f * letras,
                       t->size.y > 0 ? t->size.y * std::fabs(e.y) : letra * 1.3f};
    out = emVolta({w.x, w.y}, s);
    return true;
}
// Where a node is drawn: its tap area, else its picture, else what its parts cover.
bool caixaDe(luma::Engine& e, const luma::SceneNode& n, Caixa& out) {
    luma::Vec2 c, s;
    if (e.tapArea(n, c, s)) {
        out = emVolta(c, s);
        return true;
    }
    const luma::Vec3 w = n.position(), esc = n.lossyScale();
    if (auto* img = n.getComponent<luma::ImageWidget>(); img && img->enabled()) {
        const luma::Vec2 off = img->reachOffset(), sz = img->reachSize();
        out = emVolta({w.x + off.x * esc.x, w.y + off.y * esc.y},
                      {std::fabs(sz.x * esc.x), std::fabs(sz.y * esc.y)});
        return true;
    }
    bool tem = false;
    for (auto& k : n.children()) {
        Caixa ck;
        if (!mostrado(*k) || !caixaDe(e, *k, ck)) continue;
        out = tem ? Caixa{std::min(out.l, ck.l), std::min(out.b, ck.b), std::max(out.r, ck.r),
                          std::max(out.t, ck.t)}
                  : ck;
        tem = true;
    }
    return tem;
}
// What is read or tapped in a window: its controls and its texts (not the window's own
// frame, nor a surface as large as a quarter of it).
void legiveis(luma::Engine& e, const luma::SceneNode& n, const luma::SceneNode& janela, float maior,
              float menor, std::vector<Caixa>& out) {
    if (!mostrado(n)) return;
    luma::Vec2 c, s;
    Caixa cx;
    if (&n != &janela && e.tapArea(n, c, s)) {
        if (s.x * s.y < maior) out.push_back(emVolta(c, s));
    } else if (caixaDoTexto(n, menor, cx)) {
        out.push_back(cx);
    }
    for (auto& k : n.children()) legiveis(e, *k, janela, maior, menor, out);
}
void textosDe(const luma::SceneNode& n, float menor, std::vector<Caixa>& out) {
    if (!mostrado(n)) return;
    Caixa cx;
    if (caixaDoTexto(n, menor, cx)) out.push_back(cx);
    for (auto& k : n.children()) textosDe(*k, menor, out);
}
// The texts and buttons shown beside the window (the balance above the shop, the next
// room's arrow beside an item's menu): the window's and the guide's own apart, those the
// window covers, and the surfaces (a wall) wider and taller than `maior`.
void foraDela(luma::Engine& e, const luma::SceneNode& n, const luma::SceneNode* janela,
              const luma::SceneNode* guia, const Caixa& jan, luma::Vec2 maior, float menor,
              std::vector<Caixa>& out) {
    if (!mostrado(n) || &n == janela || &n == guia) return;
    Caixa cx;
    luma::Vec2 c, s;
    auto* bt = n.getComponent<luma::Button>();
    if (bt && bt->enabled() && e.tapArea(n, c, s) && !(s.x > maior.x && s.y > maior.y))
        cx = emVolta(c, s);
    else if (!caixaDoTexto(n, menor, cx))
        cx = jan;
    if (!cruza(cx, jan)) out.push_back(cx);
    for (auto& k : n.children()) foraDela(e, *k, janela, guia, jan, maior, menor, out);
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
    if (seta) {
        seta->setLocalScale(a ? 1.0f : 0.0f);
        if (a) {
            luma::Vec3 at = a->position();
            seta->setPosition({at.x + onde->seta.x, at.y + onde->seta.y, 0});
            if (auto* anim = seta->getComponent<luma::AnimatorRef>(); anim && anim->state() != onde->direcao)
                anim->setState(onde->direcao);
        }
    }
    const luma::SceneNode* janela = nullptr;
    for (const luma::SceneNode* n = a; n && !janela; n = n->parent())
        if (n->onTop()) janela = n;
    if (janela)
        colocarDica(*janela);
    else
        soltarDica();
}

void Guia::formaDica(bool curta) {
    auto* img = dica ? dica->getComponent<luma::ImageWidget>() : nullptr;
    if (!img || !dicaTX || !contadorTX) return;
    if (larga_.x == 0) {
        larga_ = img->size, textoLargo_ = dicaTX->size;
        textoPos_ = dicaTX->node()->localPosition(), passoPos_ = contadorTX->node()->localPosition();
    }
    if (curta == compacta_) return;
    compacta_ = curta;
    if (!curta) {
        img->size = larga_, dicaTX->size = textoLargo_;
        dicaTX->node()->setLocalPosition(textoPos_);
        contadorTX->node()->setLocalPosition(passoPos_);
        return;
    }
    // The count at the left as on one line; the text in the rest, wrapped.
    const float w = compacta.x, h = compacta.y;
    const float margemPasso = passoPos_.x + larga_.x / 2;
    const float esquerda = -w / 2 + (textoPos_.x - textoLargo_.x / 2 + larga_.x / 2);
    const float direita = w / 2 - 20;
    img->size = compacta;
    dicaTX->size = {direita - esquerda, h - 14};
    dicaTX->node()->setLocalPosition({(esquerda + direita) / 2, textoPos_.y, textoPos_.z});
    contadorTX->node()->setLocalPosition({-w / 2 + margemPasso, passoPos_.y, passoPos_.z});
}

void Guia::soltarDica() {
    if (!colocada_ || !dica) return;
    colocada_ = false;
    obstaculos_.clear();
    formaDica(false);
    // Back where the step's design puts it, for its anchor to place on this screen.
    if (passo >= 0) {
        const luma::Vec2 p = passos[static_cast<size_t>(passo)].dicaPos;
        dica->setLocalPosition({p.x, p.y, 0});
    }
    if (auto* anc = dica->getComponent<luma::ScreenAnchor>()) {
        dica->setLocalScale(anc->homeScale());
        anc->setEnabled(true);
    }
}

void Guia::colocarDica(const luma::SceneNode& janela) {
    if (!dica || !dicaTX || !contadorTX || passo < 0) return;
    luma::Engine& e = engine();
    const luma::ScreenShape& sc = e.screen();
    auto* anc = dica->getComponent<luma::ScreenAnchor>();
    luma::SceneNode* pai = dica->parent();
    const luma::Vec3 pw = pai ? pai->position() : luma::Vec3{0, 0, 0};
    const luma::Vec3 ps = pai ? pai->lossyScale() : luma::Vec3{1, 1, 1};
    if (ps.x == 0 || ps.y == 0) return;

    const Caixa tela{-sc.width / 2 + sc.left, -sc.height / 2 + sc.bottom, sc.width / 2 - sc.right,
                     sc.height / 2 - sc.top};
    const luma::Vec2 dp = passos[static_cast<size_t>(passo)].dicaPos;
    const luma::Vec2 quer{pw.x + ps.x * dp.x, pw.y + ps.y * dp.y};
    // The first two boxes say what the place depends on besides: the screen, the step.
    std::vector<Caixa> obst{tela, {quer.x, quer.y, quer.x, quer.y}};
    Caixa jan{};
    const bool temJan = caixaDe(e, janela, jan);
    const float letraMenor = luma::kLeastTextCss / std::max(sc.cssPerUnit, 1e-3f);
    legiveis(e, janela, janela, temJan ? (jan.r - jan.l) * (jan.t - jan.b) / 4 : 1e12f, letraMenor, obst);
    if (temJan)
        for (auto& r : e.roots())
            foraDela(e, *r, &janela, painel.get(), jan, {(tela.r - tela.l) / 4, (tela.t - tela.b) / 4},
                     letraMenor, obst);
    if (seta && seta->lossyScale().x != 0)
        if (auto* img = seta->getComponent<luma::ImageWidget>()) {
            const luma::Vec3 w = seta->position(), s = seta->lossyScale();
            obst.push_back(emVolta({w.x, w.y}, {std::fabs(img->size.x * s.x), std::fabs(img->size.y * s.y)}));
        }
    if (colocada_ && obst == obstaculos_) return;
    obstaculos_ = obst;

    // As large as its anchor grows it over the house view, down to where its least text
    // is still readable.
    float normal = dica->lossyScale().x;
    if (anc) {
        float g = anc->grow ? sc.ui : 1;
        if (anc->fit.x > 0) g = std::min(g, (tela.r - tela.l) / anc->fit.x);
        if (anc->fit.y > 0) g = std::min(g, (tela.t - tela.b) / anc->fit.y);
        normal = g * std::fabs(anc->homeScale().x * ps.x);
    }
    const float letra = std::min(dicaTX->fontSize, contadorTX->fontSize);
    const float menor = std::min(normal, letraMenor / letra);
    formaDica(false);
    const std::vector<Caixa> ler(obst.begin() + 2, obst.end());
    constexpr float folga = 4;
    // Where a box of this size may go on the screen: beside the edge of each of them,
    // nearest to where the step puts it first.
    auto lugares = [&](luma::Vec2 tam) {
        const float w = tam.x / 2, h = tam.y / 2;
        std::vector<float> xs{quer.x, tela.l + w, tela.r - w}, ys{quer.y, tela.b + h, tela.t - h};
        for (const Caixa& o : ler) {
            xs.push_back(o.r + folga + w), xs.push_back(o.l - folga - w);
            ys.push_back(o.t + folga + h), ys.push_back(o.b - folga - h);
        }
        std::vector<std::pair<float, luma::Vec2>> out;
        for (float x : xs)
            for (float y : ys)
                if (x - w >= tela.l - 0.5f && x + w <= tela.r + 0.5f && y - h >= tela.b - 0.5f &&
                    y + h <= tela.t + 0.5f)
                    out.push_back({(x - quer.x) * (x - quer.x) + (y - quer.y) * (y - quer.y), {x, y}});
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
        return out;
    };
    auto procura = [&](luma::Vec2 tam, luma::Vec2& onde) {
        for (auto& [d, c] : lugares(tam)) {
            const Caixa aqui = emVolta(c, tam);
            if (std::none_of(ler.begin(), ler.end(), [&](const Caixa& o) { return cruza(aqui, o); })) {
                onde = c;
                return true;
            }
        }
        return false;
    };
    float escala = normal;
    luma::Vec2 onde = quer;
    bool curta = false, achou = false;
    constexpr int passos_ = 4;
    for (int i = 0; i <= passos_ && !achou; ++i) {
        escala = normal + (menor - normal) * static_cast<float>(i) / passos_;
        for (bool c : {false, true}) {
            const luma::Vec2 tam = c ? compacta : larga_;
            if (procura({tam.x * escala, tam.y * escala}, onde)) {
                curta = c, achou = true;
                break;
            }
        }
    }
    // Nowhere clear (a full page on a small screen): at its least size, where it covers the
    // least of the texts (the prices) and buttons, then of the rest (an item's picture).
    if (!achou) {
        std::vector<Caixa> textos;
        textosDe(janela, letraMenor, textos);
        auto dentro = [](const Caixa& a, const Caixa& b) {
            return std::max(0.f, std::min(a.r, b.r) - std::max(a.l, b.l)) *
                   std::max(0.f, std::min(a.t, b.t) - std::max(a.b, b.b));
        };
        // A tab, a button, the arrow: as bad to cover as a text. A whole item's card less so.
        const float pequeno = 4 * sc.fingerUnits() * sc.fingerUnits();
        float menos = -1;
        escala = menor, onde = quer;
        for (bool c : {false, true}) {
            const luma::Vec2 tam{(c ? compacta : larga_).x * menor, (c ? compacta : larga_).y * menor};
            for (auto& [d, lugar] : lugares(tam)) {
                const Caixa aqui = emVolta(lugar, tam);
                float custo = 0;
                for (const Caixa& t : textos) custo += 100 * dentro(aqui, t);
                for (const Caixa& o : ler)
                    custo += dentro(aqui, o) * ((o.r - o.l) * (o.t - o.b) < pequeno ? 100 : 1);
                if (menos < 0 || custo < menos) menos = custo, onde = lugar, curta = c;
            }
        }
    }
    if (anc && anc->enabled()) anc->setEnabled(false);
    colocada_ = true;
    formaDica(curta);
    dica->setLocalPosition({(onde.x - pw.x) / ps.x, (onde.y - pw.y) / ps.y, 0});
    dica->setLocalScale({escala / ps.x, escala / ps.y, 1});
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
