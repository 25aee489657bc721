#include "house/HouseController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "characters/Character.h"
#include "game/Guia.h"
#include "game/User.h"
#include "house/House.h"
#include "items/Item.h"
#include "painting/Paintable.h"
#include "platform/Engine.h"
#include "platform/TemplateStore.h"
#include "platform/Widgets.h"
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
    // Each search starts where the last cut was made, so repeated parts that follow one another
    // are removed too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

// The base name of a room: the text before its last "-", or empty when there is none
// (or the "-" comes first).
std::string baseName(const std::string& roomName) {
    // Searching from the end keeps dashes inside the name: "Sala-Jantar-2" gives "Sala-Jantar".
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
    // The digits must reach the end of the name: "Sala-2" gives 2, while "Sala-2b" and "Sala-"
    // give 0, as does a number too large for int.
    return (res.ec == std::errc() && res.ptr == last) ? n : 0;
}

}  // namespace

// ---- Start and frame ----

void HouseController::start() {
    // Both lookups come first because the steps below read user and tradutor. Rooms must exist
    // before items can be matched to them, and characters before ativarComodo decides who is
    // visible.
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
    // Refreshing the text at every update means that code changing the balance does not have to
    // tell this view.
    updateMoneyValue();
}

void HouseController::updateMoneyValue() {
    // Any of the three may be absent, and then the text is left as it is. A missing translation
    // only empties the label before the colon.
    if (!houseValue || !user || !tradutor) return;
    houseValue->setText(tradutor->getText(Tradutor::_SEU_SALDO).value_or("") + ": " +
                        MaskUtil::getRealMask(user->money));
}

// Sets again the texts here that depend on the language. The index is tested instead of calling
// getComodoAtualGO, which would throw while there are no rooms.
void HouseController::retraduzir() {
    updateMoneyValue();
    if (comodoAtual < 0 || static_cast<size_t>(comodoAtual) >= comodos.size() || !comodos[comodoAtual])
        return;
    if (nomeComodoTX && tradutor)
        nomeComodoTX->setText(tradutor->getText(roomTextKey(comodos[comodoAtual]->name())));
}

void HouseController::atualizarNomeCasa() {
    // Only the shown text is cut to the limit; user->houseName keeps its full length.
    if (houseNameTX && user) houseNameTX->setText(luma::cutText(user->houseName, User::MAX_SHOWN_NAME));
}

// ---- Rooms ----

void HouseController::preencherComodos() {
    // Only the references are dropped here. mudarHouse destroys the old room nodes itself before
    // calling this.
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
            // The suffix has to go before the number is added, or the name would not compare equal
            // to the base names of the earlier rooms.
            removeAll(name, "(Clone)");
            int number = 1;
            // Rooms of one kind are numbered in template order. The first "Quarto" becomes
            // "Quarto-1"; for the next one the highest number found is 1, so it becomes
            // "Quarto-2". The copy joins comodos only after it is named, so the search sees just
            // the rooms before it.
            if (getComodoByName(name, comodos)) {
                int highest = 0;
                for (auto& r : comodos)
                    if (r && baseName(r->name()) == name) highest = std::max(highest, roomNumber(r->name()));
                number = highest + 1;
            }
            // Items store this full name as their room, so changing the order of equal templates
            // or the form of the name would send saved furniture elsewhere.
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
    // Compares base names, so the caller passes "Quarto" and not "Quarto-1"; the first match in
    // list order is returned.
    for (const auto& r : list) {
        luma::SceneNode* n = r.get();
        if (n && baseName(n->name()) == name) return n;
    }
    return nullptr;
}

// Turns a numbered room name into its translation key: "Quarto-2" becomes "QUARTO-2" and then
// "QUARTO". Rooms of one kind thus share a single text.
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

// Shows the room at index and hides the others. The arrows and walls are taken from comodoAtual
// and not from index, so callers set comodoAtual first and pass the same value.
void HouseController::ativarComodo(int index) {
    desativarComodos();
    // The negative test comes before the cast, which would turn -1 into a huge unsigned number.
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
            // A selected character follows the player into the room only while idle; a busy one
            // stays where its activity is. For example, one sleeping in room 0 is hidden when room
            // 1 opens and appears again on the way back.
            if (c->comodoAtual == index || (c->selected && idle)) {
                c->mostrar();
                // Records the move, so a character that followed stays in this room after it is
                // deselected.
                c->comodoAtual = index;
            } else {
                c->sumir();
            }
        }
    }
    preencherParedes(getComodoAtualGO());
}

void HouseController::atualizarSetas() {
    // Both arrows are switched on first, then the one without a room behind it is switched off.
    // With three rooms, index 2 hides the right arrow because 2 + 1 equals 3; a house with one
    // room hides both.
    if (leftButton) leftButton->setActive(true);
    if (rightButton) rightButton->setActive(true);
    if (comodoAtual == 0 && leftButton) leftButton->setActive(false);
    if (static_cast<size_t>(comodoAtual) + 1 == comodos.size() && rightButton) rightButton->setActive(false);
}

luma::SceneNode* HouseController::getComodoAtualGO() {
    // An index outside the list is an error here, unlike in the neighbour lookups below, which
    // answer nullptr.
    if (comodoAtual < 0 || static_cast<size_t>(comodoAtual) >= comodos.size())
        throw std::out_of_range("room index " + std::to_string(comodoAtual) + " outside the house");
    return comodos[static_cast<size_t>(comodoAtual)].operator->();
}

Comodo* HouseController::getProximoComodo() {
    // The size is cast to int before 1 is taken away: an empty list then gives -1 and the test
    // holds, where unsigned arithmetic would wrap to a huge value.
    if (comodoAtual >= static_cast<int>(comodos.size()) - 1) return nullptr;
    luma::SceneNode* n = comodos[static_cast<size_t>(comodoAtual + 1)].get();
    return n ? n->getComponent<Comodo>() : nullptr;
}

Comodo* HouseController::getComodoAnterior() {
    // An index equal to the size is still accepted, as the room read is the one before it.
    if (comodoAtual < 1 || static_cast<size_t>(comodoAtual) > comodos.size()) return nullptr;
    luma::SceneNode* n = comodos[static_cast<size_t>(comodoAtual - 1)].get();
    return n ? n->getComponent<Comodo>() : nullptr;
}

// Finds the room `step` places from the one that contains the node. A null node, or one inside no
// room, counts from the shown room instead.
Comodo* HouseController::comodoVizinho(const luma::SceneNode* node, int step) {
    int from = comodoAtual;
    for (size_t k = 0; node && k < comodos.size(); ++k)
        if (comodos[k] && comodos[k]->isAncestorOf(node)) from = static_cast<int>(k);
    // The sum is made in a wider type so that a large step cannot overflow int. From room 0 a step
    // of -1 gives -1, which returns nullptr.
    const long long to = static_cast<long long>(from) + step;
    if (to < 0 || to >= static_cast<long long>(comodos.size())) return nullptr;
    luma::SceneNode* n = comodos[static_cast<size_t>(to)].get();
    return n ? n->getComponent<Comodo>() : nullptr;
}

void HouseController::passarComodo() {
    comodoAtual += 1;
    // Menus are closed while the old room is still the active one, so none is left open on items
    // that are about to be hidden.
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
    // Reads the house from user, so user->house must already be the new one. The items follow,
    // since they are matched against the rooms just made, and the characters are kept, only shown
    // or hidden again.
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
    // Reads the household from getCharacters, while the live copies are appended to
    // getSceneCharacters, the list that ativarComodo walks.
    const std::vector<luma::Ref<Character>> entries = user->getCharacters();
    for (const luma::Ref<Character>& ref : entries)
        if (Character* e = ref.get()) instanciarPersonagem(e);
}

Character* HouseController::adicionarPersonagem(Character* entry) {
    if (!entry || !user) return nullptr;
    Character* c = instanciarPersonagem(entry);
    // Replaces the room copied from the entry, so a newcomer belongs to the room being shown,
    // whatever its entry says.
    c->comodoAtual = comodoAtual;
    return c;
}

// Both callers have already checked user and the entry, which are used here without a test.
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
    // The walls are expected as the children of the first child of the room's first child, so a
    // room template must keep that nesting. Children without a Paintable are passed over.
    luma::SceneNode* paredes = comodo->child(0)->child(0);  // out of range: no wall container
    for (size_t i = 0; i < paredes->childCount(); ++i)
        if (auto* wall = paredes->child(i)->getComponent<Paintable>()) wall->loadColors();
}

// An item whose node is named "Sofa" is placed from "Prefabs/Items/Sofa Variant". The node name is
// used unchanged, and canPlace and editarItem share this path so that they look for the same
// template.
std::string HouseController::placedTemplatePath(const Item* item) {
    return "Prefabs/Items/" + item->node()->name() + " Variant";
}

// Tells beforehand whether editarItem would have both a room and a template to work with; nothing
// is created or changed.
bool HouseController::canPlace(const Item* item) {
    if (!item) return false;
    // A view that has not built its rooms yet has nowhere to put it.
    if (comodoAtual < 0 || static_cast<size_t>(comodoAtual) >= comodos.size() || !comodos[comodoAtual])
        return false;
    luma::SceneNode* tmpl = engine().templates().load(placedTemplatePath(item));
    return tmpl && tmpl->getComponent<Item>();
}

namespace {

constexpr float kSpotStep = 30;
// Room kept free beside and above a bought item when there is some (canvas units): for
// the hints pointing at it and its menu.
constexpr float kSpotRoomBeside = 160, kSpotRoomAbove = 60;
// Kept from the members all round, so that an item never hides a name (canvas units).
constexpr float kSpotNearMember = 40;

// Whether every point of the rectangle, looked at every kSpotStep units (edges included,
// so nothing narrower slips between), passes `clear`: what a tap there reaches.
template <class Clear>
bool clearOver(luma::Engine& engine, luma::Vec3 centre, float w, float h, const Clear& clear) {
    const int nx = static_cast<int>(std::ceil(w / kSpotStep)),
              ny = static_cast<int>(std::ceil(h / kSpotStep));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float x =
                centre.x - w / 2 + w * static_cast<float>(i) / static_cast<float>(std::max(nx, 1));
            const float y =
                centre.y - h / 2 + h * static_cast<float>(j) / static_cast<float>(std::max(ny, 1));
            if (!clear(engine.hitTest({x, y}))) return false;
        }
    return true;
}

// The pictures of the windows and hints drawn over the room (shown on-top nodes), as
// rectangles: x0, y0, x1, y1 in canvas units. A hint takes no taps, but hides what is under it.
struct Box {
    float x0, y0, x1, y1;
};
// Where a node's picture is drawn, in canvas units.
Box boxOf(const luma::SceneNode& n, const luma::ImageWidget& img) {
    const luma::Vec3 c = n.position(), s = n.lossyScale();
    const float hw = img.size.x * std::fabs(s.x) / 2, hh = img.size.y * std::fabs(s.y) / 2;
    return {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
}
void overlays(const luma::SceneNode& n, bool inside, std::vector<Box>& out) {
    if (!n.activeSelf() || n.localScale().x == 0 || n.localScale().y == 0) return;
    inside = inside || n.onTop();
    if (inside)
        if (auto* img = n.getComponent<luma::ImageWidget>(); img && img->enabled() && img->color.a > 0)
            out.push_back(boxOf(n, *img));
    for (auto& k : n.children()) overlays(*k, inside, out);
}

bool within(const luma::SceneNode* n, const luma::SceneNode* group) {
    return n && group && (n == group || group->isAncestorOf(n));
}

// Moves a just placed item to the free spot of the room nearest to where it was put,
// within the item's own limits; it stays where it is when there is none. A spot is free
// when, all over the item's rectangle, a tap would reach the room's own floor or walls
// (or nothing): no other item, no member or her needs, no bar, button or panel of the
// interface. Where there is one, a spot with room beside and above it clear of the other
// items and the members comes first (for the hints pointing at it and its menu). The shop
// the item was bought in is about to close, so it does not count as in the way.
void moveToFreeSpot(luma::Engine& engine, luma::SceneNode* room, luma::SceneNode* members,
                    luma::SceneNode* copy, const Item& item) {
    luma::SceneNode* shop = engine.find("HouseSHOP");
    const luma::Vec3 shopScale = shop ? shop->localScale() : luma::Vec3{};
    const luma::Vec3 ownScale = copy->localScale();
    if (shop) shop->setLocalScale(0.f);
    copy->setLocalScale(0.f);  // not in its own way
    luma::SceneNode* back = room->findChild("Fundo");
    const luma::Vec3 rp = room->position(), rs = room->lossyScale();
    const float w = item.width * std::fabs(rs.x * ownScale.x), h = item.height * std::fabs(rs.y * ownScale.y);
    const luma::Vec3 start = copy->localPosition();
    struct Spot {
        float x, y, d;
    };
    std::vector<Spot> spots;
    const float x0 = std::min(item.xMinLimit, item.xMaxLimit), x1 = std::max(item.xMinLimit, item.xMaxLimit);
    const float y0 = std::min(item.yMaxLimit, item.yMinLimit), y1 = std::max(item.yMaxLimit, item.yMinLimit);
    for (float y = y0; y <= y1 + 0.01f; y += kSpotStep)
        for (float x = x0; x <= x1 + 0.01f; x += kSpotStep)
            spots.push_back({x, y, (x - start.x) * (x - start.x) + (y - start.y) * (y - start.y)});
    std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.d < b.d; });
    auto floorOnly = [&](const luma::SceneNode* hit) { return !hit || within(hit, back); };
    auto noneOfTheHouse = [&](const luma::SceneNode* hit) {
        return floorOnly(hit) || !(within(hit, room) || within(hit, members));
    };
    // The guide's hint, placed over the shop, goes back over the house view with it.
    if (Guia* guia = engine.findComponent<Guia>("Guia")) guia->soltarDica();
    std::vector<Box> over;
    for (auto& r : engine.roots()) overlays(*r, false, over);
    // The guide's hint, hidden while the shop is open, shows again where it was.
    if (Guia* guia = engine.findComponent<Guia>("Guia"); guia && !guia->terminado && guia->passo >= 0)
        if (luma::SceneNode* box = guia->dica.get(); box && guia->painel && !guia->painel->activeSelf())
            if (auto* img = box->getComponent<luma::ImageWidget>()) over.push_back(boxOf(*box, *img));
    auto underOverlay = [&](luma::Vec3 at) {
        for (const Box& b : over)
            if (at.x + w / 2 > b.x0 && at.x - w / 2 < b.x1 && at.y + h / 2 > b.y0 && at.y - h / 2 < b.y1)
                return true;
        return false;
    };
    auto isFree = [&](const Spot& spot, bool roomy) {
        const luma::Vec3 at{rp.x + rs.x * spot.x, rp.y + rs.y * spot.y, 0};
        if (underOverlay(at) || !clearOver(engine, at, w, h, floorOnly)) return false;
        // Nor so near a member that it hides her name.
        if (!clearOver(engine, at, w + 2 * kSpotNearMember, h + 2 * kSpotNearMember,
                       [&](const luma::SceneNode* hit) { return !within(hit, members); }))
            return false;
        return !roomy || clearOver(engine, {at.x, at.y + kSpotRoomAbove / 2, 0}, w + 2 * kSpotRoomBeside,
                                   h + kSpotRoomAbove, noneOfTheHouse);
    };
    [&] {
        for (bool roomy : {true, false})
            for (const Spot& spot : spots)
                if (isFree(spot, roomy)) {
                    copy->setLocalPosition({spot.x, spot.y, start.z});
                    return;
                }
    }();
    copy->setLocalScale(ownScale);
    if (shop) shop->setLocalScale(shopScale);
}

}  // namespace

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
    moveToFreeSpot(engine(), room, personagensGO.get(), copy, *c);
    c->setPosX(copy->localPosition().x);
    c->setPosY(copy->localPosition().y);
}

// Takes the item out of the user's list only; its node is not touched here.
void HouseController::removerItem(Item* item) {
    if (!item || !user) return;
    std::vector<luma::Ref<Item>> kept;
    for (const luma::Ref<Item>& ref : user->getHouseItens()) {
        Item* e = ref.get();
        if (!e) continue;
        engine().log().info(std::to_string(e->getId()));
        // Compares ids and not pointers, so the item passed in may be a different copy of the
        // listed one. Dead references are dropped from the list along the way.
        if (e->getId() != item->getId()) kept.push_back(ref);
    }
    user->houseItems = std::move(kept);
}

void HouseController::desabilitarItemsButton() {
    if (!user) return;
    // Goes through the items of the whole house, not just those in the shown room, so no sell
    // options or item menu stay open in another room.
    const std::vector<luma::Ref<Item>> items = user->getHouseItens();
    for (const luma::Ref<Item>& ref : items) {
        if (Item* e = ref.get()) {
            e->closeSellOptions();
            e->closeItemMenu();
        }
    }
}
