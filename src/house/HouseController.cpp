#include "house/HouseController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "characters/Character.h"
#include "game/User.h"
#include "house/House.h"
#include "items/Item.h"
#include "painting/Paintable.h"
#include "platform/Engine.h"
#include "platform/TemplateStore.h"
#include "ui/MaskUtil.h"
#include "ui/Tradutor.h"

LUMA_REGISTER(HouseController) {
    b.data("houseValue", &HouseController::houseValue);
    b.state("user", &HouseController::user);
    b.state("tradutor", &HouseController::tradutor);
    b.state("comodoAtual", &HouseController::comodoAtual);
    b.state("comodos", &HouseController::comodos);
    b.data("comodosGO", &HouseController::comodosGO);
    b.data("leftButton", &HouseController::leftButton);
    b.data("rightButton", &HouseController::rightButton);
    b.data("nomeComodoTX", &HouseController::nomeComodoTX);
    b.data("statusTX", &HouseController::statusTX);
    b.data("personagensGO", &HouseController::personagensGO);
    b.data("houseNameTX", &HouseController::houseNameTX);
    b.op("preencherComodos", &HouseController::preencherComodos);
    b.op("desativarComodos", &HouseController::desativarComodos);
    b.op("ativarComodo", &HouseController::ativarComodo);
    b.op("passarComodo", &HouseController::passarComodo);
    b.op("voltarComodo", &HouseController::voltarComodo);
    b.op("mudarHouse", &HouseController::mudarHouse);
    b.op("updateMoneyValue", &HouseController::updateMoneyValue);
    b.op("preencherItens", &HouseController::preencherItens);
    b.op("desabilitarItemsButton", &HouseController::desabilitarItemsButton);
}

namespace {

void removeAll(std::string& text, const std::string& part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

// The base name of a room: the text before its last "-", or empty when there is none
// (or the "-" comes first).
std::string baseName(const std::string& roomName) {
    size_t dash = roomName.rfind('-');
    if (dash == std::string::npos || dash < 1) return "";
    return roomName.substr(0, dash);
}

// The number written after a room's last "-"; 0 when it is not a number.
int roomNumber(const std::string& roomName) {
    size_t dash = roomName.rfind('-');
    if (dash == std::string::npos) return 0;
    int n = 0;
    const char* first = roomName.data() + dash + 1;
    const char* last = roomName.data() + roomName.size();
    auto res = std::from_chars(first, last, n);
    return (res.ec == std::errc() && res.ptr == last) ? n : 0;
}

}  // namespace

// ---- Start and frame ----

void HouseController::start() {
    user = engine().findComponent<User>("User");
    tradutor = engine().findComponent<Tradutor>("Tradutor");
    preencherComodos();
    preencherItens();
    instanciarPersonagens();
    // A house without rooms (or a room without walls) must not keep the rest of the
    // view from starting; the failure is logged.
    engine().guarded("HouseController.ativarComodo", [this] { ativarComodo(comodoAtual); });
    if (statusTX) statusTX->node()->setActive(false);
    atualizarNomeCasa();
}

void HouseController::update() {
    updateMoneyValue();
}

void HouseController::updateMoneyValue() {
    if (!houseValue || !user || !tradutor) return;
    houseValue->setText(tradutor->getText(Tradutor::_SEU_SALDO).value_or("") + ": " +
                        MaskUtil::getRealMask(user->money));
}

void HouseController::retraduzir() {
    updateMoneyValue();
    if (comodoAtual < 0 || static_cast<size_t>(comodoAtual) >= comodos.size() || !comodos[comodoAtual])
        return;
    if (nomeComodoTX && tradutor)
        nomeComodoTX->setText(tradutor->getText(roomTextKey(comodos[comodoAtual]->name())));
}

void HouseController::atualizarNomeCasa() {
    if (houseNameTX && user) houseNameTX->setText(luma::cutText(user->houseName, User::MAX_SHOWN_NAME));
}

// ---- Rooms ----

void HouseController::preencherComodos() {
    comodos.clear();
    House* house = user ? user->house.get() : nullptr;
    if (house) {
        for (const luma::Ref<Comodo>& room : house->comodos) {
            Comodo* tmpl = room.get();
            if (!tmpl) continue;  // a room template that could not be loaded
            luma::SceneNode* copy = engine().instantiate(*tmpl->node());
            if (comodosGO) copy->setParent(comodosGO.get(), true);
            copy->setLocalScale(1.0f);
            std::string name = copy->name();
            removeAll(name, "(Clone)");
            int number = 1;
            if (getComodoByName(name, comodos)) {
                int highest = 0;
                for (auto& r : comodos)
                    if (r && baseName(r->name()) == name) highest = std::max(highest, roomNumber(r->name()));
                number = highest + 1;
            }
            copy->setName(name + "-" + std::to_string(number));
            comodos.emplace_back(copy);
        }
    }
    // The arrows draw on top of the rooms.
    if (leftButton) leftButton->setAsLastSibling();
    if (rightButton) rightButton->setAsLastSibling();
}

luma::SceneNode* HouseController::getComodoByName(const std::string& name,
                                                  const std::vector<luma::Ref<luma::SceneNode>>& list) {
    for (const auto& r : list) {
        luma::SceneNode* n = r.get();
        if (n && baseName(n->name()) == name) return n;
    }
    return nullptr;
}

std::string HouseController::roomTextKey(const std::string& roomName) {
    std::string key = roomName;
    removeAll(key, "(Clone)");
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    removeAll(key, "-1");
    removeAll(key, "-2");
    removeAll(key, "-3");
    return key;
}

void HouseController::desativarComodos() {
    for (auto& r : comodos)
        if (r) r->setActive(false);
}

void HouseController::ativarComodo(int index) {
    desativarComodos();
    if (index < 0 || static_cast<size_t>(index) >= comodos.size())
        throw std::out_of_range("room index " + std::to_string(index) + " outside the house");
    luma::SceneNode* room = comodos[static_cast<size_t>(index)].operator->();
    room->setActive(true);
    if (nomeComodoTX && tradutor) nomeComodoTX->setText(tradutor->getText(roomTextKey(room->name())));
    atualizarSetas();
    if (user) {
        for (const luma::Ref<Character>& ref : user->getSceneCharacters()) {
            Character* c = ref.get();
            if (!c) continue;
            bool idle = !c->dormindo && !c->tomandoBanho && !c->assistindo && !c->brincando;
            if (c->comodoAtual == index || (c->selected && idle)) {
                c->mostrar();
                c->comodoAtual = index;
            } else {
                c->sumir();
            }
        }
    }
    preencherParedes(getComodoAtualGO());
}

void HouseController::atualizarSetas() {
    if (leftButton) leftButton->setActive(true);
    if (rightButton) rightButton->setActive(true);
    if (comodoAtual == 0 && leftButton) leftButton->setActive(false);
    if (static_cast<size_t>(comodoAtual) + 1 == comodos.size() && rightButton) rightButton->setActive(false);
}

luma::SceneNode* HouseController::getComodoAtualGO() {
    if (comodoAtual < 0 || static_cast<size_t>(comodoAtual) >= comodos.size())
        throw std::out_of_range("room index " + std::to_string(comodoAtual) + " outside the house");
    return comodos[static_cast<size_t>(comodoAtual)].operator->();
}

Comodo* HouseController::getProximoComodo() {
    if (comodoAtual >= static_cast<int>(comodos.size()) - 1) return nullptr;
    luma::SceneNode* n = comodos[static_cast<size_t>(comodoAtual + 1)].get();
    return n ? n->getComponent<Comodo>() : nullptr;
}

Comodo* HouseController::getComodoAnterior() {
    if (comodoAtual < 1 || static_cast<size_t>(comodoAtual) > comodos.size()) return nullptr;
    luma::SceneNode* n = comodos[static_cast<size_t>(comodoAtual - 1)].get();
    return n ? n->getComponent<Comodo>() : nullptr;
}

Comodo* HouseController::comodoVizinho(const luma::SceneNode* node, int step) {
    int from = comodoAtual;
    for (size_t k = 0; node && k < comodos.size(); ++k)
        if (comodos[k] && comodos[k]->isAncestorOf(node)) from = static_cast<int>(k);
    const long long to = static_cast<long long>(from) + step;
    if (to < 0 || to >= static_cast<long long>(comodos.size())) return nullptr;
    luma::SceneNode* n = comodos[static_cast<size_t>(to)].get();
    return n ? n->getComponent<Comodo>() : nullptr;
}

void HouseController::passarComodo() {
    comodoAtual += 1;
    desabilitarItemsButton();
    ativarComodo(comodoAtual);
}

void HouseController::voltarComodo() {
    comodoAtual -= 1;
    desabilitarItemsButton();
    ativarComodo(comodoAtual);
}

void HouseController::mudarHouse() {
    // The old rooms and their items stay readable until the end of the frame, so the
    // items can still be copied into the new rooms below.
    for (auto& r : comodos)
        if (r) r->destroy();
    preencherComodos();
    preencherItens();
    ativarComodo(comodoAtual);
}

// ---- Furnishing ----

void HouseController::preencherItens() {
    if (!user) return;
    std::vector<luma::Ref<Item>> placed;
    const std::vector<luma::Ref<Item>> entries = user->getHouseItens();
    // Each entry is copied into each room of its name, in order.
    std::vector<std::pair<Item*, luma::SceneNode*>> matches;
    for (const luma::Ref<Item>& ref : entries) {
        Item* e = ref.get();
        if (!e) continue;
        for (const auto& roomRef : comodos) {
            luma::SceneNode* room = roomRef.get();
            if (room && e->getComodoName() == room->name()) matches.emplace_back(e, room);
        }
    }
    for (auto [e, room] : matches) {
        // A copy is made of the item's own subtree: its windows must be in it.
        e->recolherJanelas();
        // A placed item's own place in its room is the truth: its field is only
        // refreshed when it is pressed, so a bought, never touched item would
        // otherwise go to the bottom, behind the floor.
        const int sibling = e->node()->parent() ? e->node()->siblingIndex() : e->getSiblingIndex();
        luma::SceneNode* copy = engine().instantiate(*e->node());
        Item* c = copy->getComponent<Item>();
        copy->setParent(room, true);
        copy->setSiblingIndex(sibling);
        copy->setLocalScale(1.0f);
        copy->setLocalPosition({e->getPosX(), e->getPosY(), 0});
        if (c->getBg()) c->getBg()->setActive(false);
        c->setComprado(true);
        c->setSiblingIndex(sibling);
        c->setPosX(e->getPosX());
        c->setPosY(e->getPosY());
        c->setId(e->getId());
        c->setComodoName(e->getComodoName());
        c->removeExtras();
        if (c->getImagem()) c->getImagem()->size = {e->width, e->height};
        if (auto* button = copy->getComponent<luma::Button>()) button->setEnabled(true);
        c->setEnabled(true);
        placed.emplace_back(c);
    }
    user->houseItems = std::move(placed);
}

void HouseController::instanciarPersonagens() {
    if (!user) return;
    const std::vector<luma::Ref<Character>> entries = user->getCharacters();
    for (const luma::Ref<Character>& ref : entries)
        if (Character* e = ref.get()) instanciarPersonagem(e);
}

Character* HouseController::adicionarPersonagem(Character* entry) {
    if (!entry || !user) return nullptr;
    Character* c = instanciarPersonagem(entry);
    c->comodoAtual = comodoAtual;
    return c;
}

Character* HouseController::instanciarPersonagem(Character* e) {
    {
        luma::SceneNode* copy = engine().instantiate(*e->node());
        Character* c = copy->getComponent<Character>();
        c->fomeAtual = e->fomeAtual;
        c->energiaAtual = e->energiaAtual;
        c->felicidadeAtual = e->felicidadeAtual;
        c->comodoAtual = e->comodoAtual;
        c->nome = e->nome;
        // Every character starts idle, whatever it was doing when it was saved.
        c->dormindo = false;
        c->tomandoBanho = false;
        c->brincando = false;
        c->assistindo = false;
        if (personagensGO) copy->setParent(personagensGO.get(), true);
        copy->setLocalScale(1.0f);
        // Each its own place in a room, in the order they joined.
        c->lugar = static_cast<int>(user->getSceneCharacters().size());
        copy->setLocalPosition(c->homePosition());
        c->ativarButton();
        user->getSceneCharacters().emplace_back(c);
        return c;
    }
}

void HouseController::preencherParedes(luma::SceneNode* comodo) {
    if (!comodo) return;
    luma::SceneNode* paredes = comodo->child(0)->child(0);  // out of range: no wall container
    for (size_t i = 0; i < paredes->childCount(); ++i)
        if (auto* wall = paredes->child(i)->getComponent<Paintable>()) wall->loadColors();
}

std::string HouseController::placedTemplatePath(const Item* item) {
    return "Prefabs/Items/" + item->node()->name() + " Variant";
}

bool HouseController::canPlace(const Item* item) {
    if (!item) return false;
    // A view that has not built its rooms yet has nowhere to put it.
    if (comodoAtual < 0 || static_cast<size_t>(comodoAtual) >= comodos.size() || !comodos[comodoAtual])
        return false;
    luma::SceneNode* tmpl = engine().templates().load(placedTemplatePath(item));
    return tmpl && tmpl->getComponent<Item>();
}

void HouseController::editarItem(Item* item) {
    if (!item || !user) return;
    luma::SceneNode* tmpl = engine().templates().load(placedTemplatePath(item));
    if (!tmpl || !tmpl->getComponent<Item>()) return;  // nothing to place
    luma::SceneNode* room = getComodoAtualGO();
    luma::SceneNode* copy = engine().instantiate(*tmpl);
    Item* c = copy->getComponent<Item>();
    copy->setParent(room, true);
    copy->setLocalScale(1.0f);
    copy->setLocalPosition({0, 0, 0});
    c->setComodoName(room->name());
    if (c->getBg()) c->getBg()->setActive(false);
    c->setComprado(true);
    c->removeExtras();
    Item::controlID += 1;
    c->setId(Item::controlID);
    if (c->getImagem()) c->getImagem()->size = {item->width, item->height};
    user->houseItems.emplace_back(c);
    copy->setAsLastSibling();
}

void HouseController::removerItem(Item* item) {
    if (!item || !user) return;
    std::vector<luma::Ref<Item>> kept;
    for (const luma::Ref<Item>& ref : user->getHouseItens()) {
        Item* e = ref.get();
        if (!e) continue;
        engine().log().info(std::to_string(e->getId()));
        if (e->getId() != item->getId()) kept.push_back(ref);
    }
    user->houseItems = std::move(kept);
}

void HouseController::desabilitarItemsButton() {
    if (!user) return;
    const std::vector<luma::Ref<Item>> items = user->getHouseItens();
    for (const luma::Ref<Item>& ref : items) {
        if (Item* e = ref.get()) {
            e->closeSellOptions();
            e->closeItemMenu();
        }
    }
}
