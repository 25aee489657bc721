#include "characters/Character.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "characters/CharacterSelectController.h"
#include "game/User.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "platform/Engine.h"
#include "ui/MessagePop.h"
#include "ui/Tradutor.h"

luma::Ref<User> Character::user;
luma::Ref<HouseController> Character::houseController;

LUMA_REGISTER(Character) {
    b.state("sprite", &Character::sprite);
    b.staticState("user", &Character::user);
    // The activity flags, the selection and the item in use are held in code only: a copy
    // of a character (the house view's live one) always starts idle and unselected.
    b.state("dormindo", &Character::dormindo);
    b.state("tomandoBanho", &Character::tomandoBanho);
    b.state("brincando", &Character::brincando);
    b.state("assistindo", &Character::assistindo);
    b.state("energiaMaxima", &Character::energiaMaxima);
    b.data("energiaAtual", &Character::energiaAtual);
    b.state("fomeMaxima", &Character::fomeMaxima);
    b.data("fomeAtual", &Character::fomeAtual);
    b.state("felicidadeMaxima", &Character::felicidadeMaxima);
    b.data("felicidadeAtual", &Character::felicidadeAtual);
    b.data("energyImage", &Character::energyImage);
    b.data("energyValue", &Character::energyValue);
    b.data("fomeImage", &Character::fomeImage);
    b.data("fomeValue", &Character::fomeValue);
    b.data("felicidadeImage", &Character::felicidadeImage);
    b.data("felicidadeValue", &Character::felicidadeValue);
    b.state("selected", &Character::selected);
    b.data("nome", &Character::nome);
    b.data("profileMenu", &Character::profileMenu);
    b.data("selectionRing", &Character::selectionRing);
    b.data("comodoAtual", &Character::comodoAtual);
    b.state("selectedItem", &Character::selectedItem);
    b.data("nameTX", &Character::nameTX);
    b.state("proximoTime", &Character::proximoTime);
    b.state("time", &Character::time);
    b.state("contador", &Character::contador);
    b.data("genero", &Character::genero);
    b.data("animator", &Character::animator);
    b.staticState("houseController", &Character::houseController);
    b.state("tamanhoDormindo", &Character::tamanhoDormindo);
    b.state("tamanhoBrincando", &Character::tamanhoBrincando);
    b.state("tamanhoTomandoBanho", &Character::tamanhoTomandoBanho);
    b.state("tamanhoAssistindo", &Character::tamanhoAssistindo);
    b.state("lugar", &Character::lugar);
    b.state("comendo", &Character::comendo_);

    b.op("atualizarDados", &Character::atualizarDados);
    b.op("changeCharacterAlpha", &Character::changeCharacterAlpha);
    b.op("dormir", &Character::dormir);
    b.op("tomarBanho", &Character::tomarBanho);
    b.op("brincar", &Character::brincar);
    b.op("assistir", &Character::assistir);
    b.op("acordar", &Character::acordar);
    b.op("pararBanho", &Character::pararBanho);
    b.op("pararDeBrincar", &Character::pararDeBrincar);
    b.op("desligarTV", &Character::desligarTV);
    b.op("stopAnything", &Character::stopAnything);
    b.op("comer", &Character::comer);
    b.op("sumir", &Character::sumir);
    b.op("mostrar", &Character::mostrar);
    b.op("enviarParaFrente", &Character::enviarParaFrente);
    b.op("blockedInRoom", &Character::blockedInRoom);
    b.op("ativarButton", &Character::ativarButton);
    b.op("selecionar", &Character::selecionar);
    b.op("comemorar", &Character::comemorar);
    b.resetStatics([] {
        Character::user = nullptr;
        Character::houseController = nullptr;
    });
}

namespace {

const luma::Color kGreen{0, 1, 0, 1};
const luma::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
const luma::Color kBlue{0, 0, 1, 1};
const luma::Color kRed{1, 0, 0, 1};

// Either widget may be missing. A value of 41 fills 0.41 of the bar in the need's own colour; 40
// fills 0.4 of it in red.
void mostrarNecessidade(int valor, const luma::Color& cheio, luma::ImageWidget* image,
                        luma::TextLabel* label) {
    // Red from 40 down: the same line the warnings and the salary draw.
    if (image) {
        image->fill = static_cast<float>(valor) / 100.0f;
        image->color = valor > 40 ? cheio : kRed;
    }
    if (label) label->setText(std::to_string(valor));
}

}  // namespace

// Each static is searched for only while empty, so one character's find serves the others, and a
// failed search is tried again by the next character.
void Character::awake() {
    if (!user) {
        if (auto* found = engine().findComponent<User>("User")) user = found;
    }
    // A destroyed controller reads as empty, so a character made for a new house view
    // picks up that view's controller.
    if (!houseController) {
        if (auto* found = engine().findComponent<HouseController>("HouseController")) houseController = found;
    }
    if (auto* image = node()->getComponent<luma::ImageWidget>()) sprite = image->sprite;
}

void Character::update() {
    atualizarEnergia();
    atualizarFome();
    atualizarFelicidade();
    atualizarDados();
    ajustarPainel();
    if (comendo_ > 0) comendo_ = std::max(0.0f, comendo_ - engine().deltaTime());
    seguirPose();
}

void Character::seguirPose() {
    // Like the face that follows the needs, an activity's pose follows its flag: it is
    // the resting pose, not a trigger.
    if (luma::AnimatorRef* a = animator.get()) {
        const char* want = pose();
        if (a->state() != want) a->setState(want);
    }
}

const char* Character::pose() const {
    const Item* item = selectedItem.get();
    const bool onSpot = item && item->faceLocation;
    if (tomandoBanho && onSpot && item->itemType == ItemType::CHUVEIRO) return "shower";
    if (brincando && onSpot && item->itemType != ItemType::PISCINA) return "play";
    if (assistindo) return "watch";
    if (comendo_ > 0) return "eat";
    return humor();
}

void Character::ajustarPainel() {
    luma::SceneNode* panel = profileMenu.get();
    if (!panel || !panel->activeSelf()) return;
    const float s = node()->localScale().y;
    if (s <= 0) return;  // hidden (scale 0): nothing is drawn anyway
    // As high above the character's name as at full size; the name shrinks with the
    // character. The panel's place at full size is the scene data's.
    const float nameY = nameTX ? nameTX->node()->localPosition().y : 0;
    if (!panelRestY_) {
        // Undo the panel's own scale: a copy may come from a character shown at another size.
        const float k = panel->localScale().y > 0 ? 1 / panel->localScale().y : 1;
        panelRestY_ = nameY + (panel->localPosition().y - nameY) * k;
    }
    // Side by side the panels are wider than the places between members: every other
    // place (1, 3 ... from the middle) has its panel one panel higher, so none covers
    // another's numbers.
    float raise = 0;
    if (((lugar + 1) / 2) % 2 == 1)
        if (auto* img = panel->getComponent<luma::ImageWidget>()) raise = img->size.y + kPanelGap;
    const luma::Vec3 want{panel->localPosition().x, nameY + (*panelRestY_ + raise - nameY) / s, 0};
    const luma::Vec3 scale{1 / s, 1 / s, 1};
    if (panel->localPosition() != want) panel->setLocalPosition(want);
    if (panel->localScale() != scale) panel->setLocalScale(scale);
}

luma::Vec3 Character::homePosition() const {
    // 0, +1, -1, +2, -2, ... places from the middle.
    int step = (lugar + 1) / 2;
    // Place 3 gives step 2 on the plus side, place 4 gives step 5 / 2 = 2 on the minus side. Place
    // 0 has step 0, so its side makes no difference.
    float side = lugar % 2 == 1 ? 1.0f : -1.0f;
    return {HOME_POSITION.x + side * static_cast<float>(step) * PLACE_SPACING, HOME_POSITION.y,
            HOME_POSITION.z};
}

// The order is the priority: a character both tired and hungry looks tired. The returned names are
// used as animator states in update.
const char* Character::humor() const {
    if (energiaAtual <= WARNING_LEVEL) return "tired";
    if (fomeAtual <= WARNING_LEVEL) return "hungry";
    if (felicidadeAtual <= WARNING_LEVEL) return "sad";
    return "idle";
}

// Left out during an activity, whose pose the trigger would disturb.
void Character::comemorar() {
    if (!blockedInRoom()) fireTrigger("celebrate");
}

void Character::atualizarEnergia() {
    mostrarNecessidade(energiaAtual, kGreen, energyImage.get(), energyValue.get());
}

void Character::atualizarFome() {
    mostrarNecessidade(fomeAtual, kYellow, fomeImage.get(), fomeValue.get());
}

void Character::atualizarFelicidade() {
    mostrarNecessidade(felicidadeAtual, kBlue, felicidadeImage.get(), felicidadeValue.get());
}

void Character::atualizarDados() {
    HouseController* house = houseController.get();
    if (!house) return;
    // A paused game (its menu open) stands still, also a new character's first tick.
    if (engine().timeScale() == 0) return;
    // The kinds offered in the creation window are cards, not members of the household:
    // they neither tire nor earn.
    for (luma::SceneNode* n = node()->parent(); n; n = n->parent())
        if (n->getComponent<CharacterSelectController>()) return;
    time += engine().deltaTime();
    if (time < proximoTime) return;

    if (dormindo) {
        if (energiaAtual <= 99) {
            energiaAtual += 2;
        } else {
            MessagePop::showEmptyText(Tradutor::texto(Tradutor::_ENERGIA_CARREGADA), 0, 0);
            acordar();
        }
    } else if (energiaAtual >= 1) {
        energiaAtual -= 1;
        if (energiaAtual == 40) MessagePop::showEmptyText(Tradutor::texto(Tradutor::_ENERGIA_BAIXA), 0, 0);
    }

    if (brincando || tomandoBanho || assistindo) {
        if (felicidadeAtual <= 99)
            felicidadeAtual += 2;
        else
            MessagePop::showEmptyText(Tradutor::texto(Tradutor::_FELICIDADE_CARREGADA), 0, 0);
    } else if (felicidadeAtual >= 1 && contador % 5 == 0) {
        felicidadeAtual -= 1;
        if (felicidadeAtual == 40)
            MessagePop::showEmptyText(Tradutor::texto(Tradutor::_FELICIDADE_BAIXA), 0, 0);
    }

    if (contador % 2 == 0 && fomeAtual >= 1) {
        fomeAtual -= 1;
        if (fomeAtual == 40) MessagePop::showEmptyText(Tradutor::texto(Tradutor::_FOME_ALTA), 0, 0);
    }

    if (energiaAtual >= 40 && fomeAtual >= 40 && felicidadeAtual >= 40)
        if (User* u = user.get()) u->setSalary();
    mostrarStatus(*house);

    if (energiaAtual < 0) energiaAtual = 0;
    if (fomeAtual < 0) fomeAtual = 0;
    if (felicidadeAtual < 0) felicidadeAtual = 0;

    contador += 1;
    proximoTime += TICK_SECONDS;
}

void Character::mostrarStatus(HouseController& house) {
    luma::SceneNode* status = house.statusTX ? house.statusTX->node() : nullptr;
    if (!status) return;
    // The line speaks for the whole household, whoever ticked: the character and need
    // that are lowest now, below 40; a line left from an earlier need would mislead.
    std::vector<Character*> household;
    if (User* u = user.get())
        for (auto& ref : u->getSceneCharacters())
            if (Character* c = ref.get(); c && c->node()->activeInHierarchy()) household.push_back(c);
    if (std::find(household.begin(), household.end(), this) == household.end()) household.push_back(this);

    const Character* neediest = nullptr;
    const std::string* key = nullptr;
    int lowest = 40;
    for (const Character* c : household) {
        // Energy before hunger before happiness when two are equally low.
        for (auto [value, needKey] : {std::pair{c->energiaAtual, &Tradutor::_ENERGIA_BAIXA},
                                      std::pair{c->fomeAtual, &Tradutor::_FOME_ALTA},
                                      std::pair{c->felicidadeAtual, &Tradutor::_FELICIDADE_BAIXA}}) {
            if (value < lowest) {
                lowest = value;
                neediest = c;
                key = needKey;
            }
        }
    }
    if (!neediest) {
        if (status->activeSelf()) status->setActive(false);
        return;
    }
    if (!status->activeSelf()) status->setActive(true);
    house.statusTX->setText(luma::cutText(neediest->nome, User::MAX_SHOWN_NAME) + " " +
                            Tradutor::texto(*key).value_or(std::string()));
}

// A hidden line is left alone: the next one shown is built with the new texts anyway.
void Character::retraduzir() {
    // The line is rebuilt from the needs, so it reads in the new language.
    HouseController* house = houseController.get();
    if (house && house->statusTX && house->statusTX->node()->activeSelf()) mostrarStatus(*house);
}

void Character::changeCharacterAlpha(luma::SceneNode* go, float alpha) {
    if (!go) return;
    if (auto* image = go->getComponent<luma::ImageWidget>()) image->color.a = alpha;
}

// ---- Activities ----

void Character::fireTrigger(const char* trigger) {
    if (animator) animator->setTrigger(trigger);
}

// The item must have a faceLocation; callers test it first. The position is a world one, unlike
// the local home position stopAnything returns to.
void Character::moveTo(Item* item) {
    node()->setPosition(item->faceLocation->position());
}

namespace {
void usar(Item* item) {
    if (item) item->comecarUso();
}
// Works also when the item is already gone: then only the reference is cleared. A new activity can
// start only once it is empty.
void largar(luma::Ref<Item>& item) {
    if (Item* i = item.get()) i->terminarUso();
    item = nullptr;
}
}  // namespace

// Refused while another item is in use, so there is one activity at a time. Without a faceLocation
// the character sleeps where it stands, with its size unchanged.
void Character::dormir(Item* item) {
    if (selectedItem || !item) return;
    if (item->faceLocation) {
        fireTrigger("sleep");
        moveTo(item);
        node()->setLocalScale(0.5f);
        // Remembered so that mostrar can bring a hidden sleeper back at this size.
        tamanhoDormindo = 0.5f;
    }
    dormindo = true;
    selectedItem = item;
    usar(item);
}

void Character::tomarBanho(Item* item) {
    if (selectedItem || !item) return;
    tomandoBanho = true;
    selectedItem = item;
    usar(item);
    if (!item->faceLocation) return;
    if (item->itemType == ItemType::CHUVEIRO) {
        node()->setLocalScale(0.7f);
        moveTo(item);
        tamanhoTomandoBanho = 0.7f;
        seguirPose();
    } else if (item->itemType == ItemType::BANHEIRA) {
        node()->setLocalScale(0.5f);
        moveTo(item);
        tamanhoTomandoBanho = 0.5f;
        fireTrigger("mergulhar");
    }
}

void Character::brincar(Item* item) {
    if (selectedItem || !item) return;
    brincando = true;
    selectedItem = item;
    usar(item);
    if (!item->faceLocation) return;
    moveTo(item);
    node()->setLocalScale(0.7f);
    tamanhoBrincando = 0.7f;
    if (item->itemType == ItemType::PISCINA) {
        node()->setLocalScale(0.5f);
        tamanhoBrincando = 0.5f;
        fireTrigger("mergulhar");
    } else {
        seguirPose();
    }
}

void Character::assistir(Item* item) {
    if (selectedItem || !item) return;
    assistindo = true;
    selectedItem = item;
    tamanhoAssistindo = 1.0f;
    usar(item);
    seguirPose();
}

// Also called by the tick once energy is full, not only on request.
void Character::acordar() {
    largar(selectedItem);
    dormindo = false;
    fireTrigger("wakeup");
    stopAnything();
}

void Character::pararBanho() {
    largar(selectedItem);
    tomandoBanho = false;
    stopAnything();
}

void Character::pararDeBrincar() {
    largar(selectedItem);
    brincando = false;
    stopAnything();
}

void Character::desligarTV() {
    largar(selectedItem);
    assistindo = false;
    stopAnything();
}

// Resets only place, size and pose. The flag and selectedItem are the caller's to clear
// beforehand; a flag left set would keep its activity counting in the tick.
void Character::stopAnything() {
    node()->setLocalPosition(homePosition());
    node()->setLocalScale(1.0f);
    fireTrigger("happy");
}

// Goes by the flags before selectedItem, so an activity whose item was destroyed in the meantime
// still ends properly.
void Character::terminarAtividade() {
    if (dormindo)
        acordar();
    else if (tomandoBanho)
        pararBanho();
    else if (brincando)
        pararDeBrincar();
    else if (assistindo)
        desligarTV();
    else if (selectedItem) {
        // No activity flag is set, so only the reference is dropped, without terminarUso.
        selectedItem = nullptr;
        stopAnything();
    }
}

void Character::comer(int st) {
    // Widened so that a huge food value cannot overflow past the cap.
    long long soma = static_cast<long long>(fomeAtual) + st;
    fomeAtual = soma >= 100 ? 100 : static_cast<int>(soma);
    // A few bites, unless an activity's pose is showing: the meal's pose lasts as long as
    // the scene data's "eat" pose does.
    if (blockedInRoom()) return;
    if (luma::AnimatorRef* a = animator.get())
        for (const luma::AnimPose& p : a->poses)
            if (p.trigger == "eat") comendo_ = p.seconds;
    seguirPose();
}

// Hidden by scale, not by deactivating the node: an active character keeps ticking and still
// counts for the status line.
void Character::sumir() {
    node()->setLocalScale(0.0f);
}

// Undoes sumir. The size comes from the running activity, or a sleeper would come back at full
// size in its bed.
void Character::mostrar() {
    float escala = 1.0f;
    if (dormindo)
        escala = tamanhoDormindo;
    else if (brincando)
        escala = tamanhoBrincando;
    else if (tomandoBanho)
        escala = tamanhoTomandoBanho;
    else if (assistindo)
        escala = tamanhoAssistindo;
    node()->setLocalScale(escala);
}

void Character::enviarParaFrente() {
    node()->setAsLastSibling();
}

bool Character::blockedInRoom() {
    return dormindo || tomandoBanho || brincando || assistindo;
}

void Character::ativarButton() {
    // Asked once per live character; a second button would toggle the selection twice
    // per tap and so never select.
    for (auto& c : node()->components()) {
        // Only a button that already calls selecionar on this very node counts. One that does
        // something else is passed over, and a new button is added beside it.
        auto* button = dynamic_cast<luma::Button*>(c.get());
        if (!button) continue;
        for (auto& call : button->onClick.calls)
            if (call.target == node() && call.call == "Character.selecionar") return;
    }
    auto* button = node()->addComponent<luma::Button>();
    button->onClick.add(node(), "Character.selecionar");
}

void Character::selecionar() {
    bool s = selected;
    if (profileMenu) profileMenu->setActive(!s);
    if (selectionRing) selectionRing->setActive(!s);
    selected = !s;
    // Called after the panel has been switched on, since ajustarPainel ignores an inactive one.
    // Otherwise the panel could first appear at the character's shrunken size.
    ajustarPainel();
}
