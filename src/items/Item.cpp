/*
 * Runs one piece of furniture through its whole life, from a card in the shop to an object in a
 * room. The flag comprado splits the two: before it is set a click buys the item, afterwards a
 * short tap opens its menu and a longer press drags it. Its parts are found by child position, and
 * its two windows are moved under the interface when opened, so they can outlive or leave the
 * item's own node. Menu buttons call back into the item, which passes the action on to the user or
 * the kitchen. The controllers are looked up once and shared by all items.
 */
#include "items/Item.h"

#include <string>

#include "characters/Character.h"
#include "game/AutoSave.h"
#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "house/HouseShopController.h"
#include "items/ItemController.h"
#include "items/ItemMenuController.h"
#include "items/SceneControllersManager.h"
#include "items/SellOptionsMenuController.h"
#include "platform/Engine.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/Pop.h"
#include "ui/Tradutor.h"

// Static, so one lookup serves every item. The first item to run preencherItem with an empty
// reference fills it, and the reset hook in the registration empties it again.
luma::Ref<HouseController> Item::houseController;
luma::Ref<ItemController> Item::itemController;
luma::Ref<User> Item::user;
int Item::controlID = 0;

LUMA_REGISTER(Item) {
    b.base<EventCaller>();
    b.data("itemType", &Item::itemType);
    b.data("nivel", &Item::nivel);
    b.data("buyPrice", &Item::buyPrice);
    b.data("sellPrice", &Item::sellPrice);
    b.data("name", &Item::name);
    b.state("posX", &Item::posX);
    b.state("posY", &Item::posY);
    b.state("id", &Item::id);
    b.state("comprado", &Item::comprado);
    b.data("width", &Item::width);
    b.data("height", &Item::height);
    b.state("isDragging", &Item::isDragging);
    b.data("xMinLimit", &Item::xMinLimit);
    b.data("yMinLimit", &Item::yMinLimit);
    b.data("xMaxLimit", &Item::xMaxLimit);
    b.data("yMaxLimit", &Item::yMaxLimit);
    b.state("priceTX", &Item::priceTX);
    b.state("nameTX", &Item::nameTX);
    b.state("expValueTX", &Item::expValueTX);
    b.state("itemMenu", &Item::itemMenu);
    b.state("singleClick", &Item::singleClick);
    b.data("actionName", &Item::actionName);
    b.data("counterActionName", &Item::counterActionName);
    b.data("interactable", &Item::interactable);
    b.state("sellOptionsMenu", &Item::sellOptionsMenu);
    b.state("bg", &Item::bg);
    b.data("exp", &Item::exp);
    b.state("imagem", &Item::imagem);
    b.state("comodoName", &Item::comodoName);
    b.state("siblingIndex", &Item::siblingIndex);
    b.data("faceLocation", &Item::faceLocation);
    b.data("emUso", &Item::emUso);
    b.staticState("houseController", &Item::houseController);
    b.staticState("itemController", &Item::itemController);
    b.staticState("user", &Item::user);
    b.staticState("controlID", &Item::controlID);

    b.op("preencherItem", &Item::preencherItem);
    b.op("verifyButtons", &Item::verifyButtons);
    b.op("removeExtras", &Item::removeExtras);
    b.op("activeAll", &Item::activeAll);
    b.op("activeAction", &Item::activeAction);
    b.op("activeCounterAction", &Item::activeCounterAction);
    b.op("ativar", &Item::ativar);
    b.op("desativar", &Item::desativar);
    b.op("voltar", &Item::voltar);
    b.op("mostrarItemMenu", &Item::mostrarItemMenu);
    b.op("click", &Item::click);
    b.op("clickDown", &Item::clickDown);
    b.op("clickUp", &Item::clickUp);
    b.op("canDrag", &Item::canDrag);
    b.op("cancelClick", &Item::cancelClick);
    b.op("jogarItemCena", &Item::jogarItemCena);
    b.op("showSellOptions", &Item::showSellOptions);
    b.op("closeSellOptions", &Item::closeSellOptions);
    b.op("closeItemMenu", &Item::closeItemMenu);
    b.op("venderItem", &Item::venderItem);
    b.op("guardarItem", &Item::guardarItem);
    b.op("enviarProximoComodo", &Item::enviarProximoComodo);
    b.op("enviarComodoAnterior", &Item::enviarComodoAnterior);
    b.receivesPointer();
    b.resetStatics([] {
        Item::houseController = nullptr;
        Item::itemController = nullptr;
        Item::user = nullptr;
        Item::controlID = 0;
    });
}

namespace {

// Gives null for an index past the end, which lets preencherItem read a template with missing
// children.
luma::SceneNode* childAt(luma::SceneNode* n, size_t i) {
    return i < n->childCount() ? n->child(i) : nullptr;
}

template <class T>
T* componentOfChild(luma::SceneNode* n, size_t i) {
    luma::SceneNode* c = childAt(n, i);
    return c ? c->getComponent<T>() : nullptr;
}

void setShown(luma::SceneNode* node, bool shown) {
    if (node) node->setActive(shown);
}

template <class T>
void findShared(luma::Engine& engine, luma::Ref<T>& ref, const char* nodeName) {
    // A filled reference is kept as it is; only an empty one costs a search by node name. When
    // nothing is found it stays empty and the next item tries again.
    if (ref) return;
    if (luma::SceneNode* n = engine.find(nodeName)) ref = n->getComponent<T>();
}

std::string expText(int exp) {
    // An exp of 5 gives "+5 Exp", used both on the card and in the message after a purchase.
    return "+" + std::to_string(exp) + " Exp";
}

// Puts one of the item's windows under the interface so it draws above the house.
void raiseToInterface(luma::Engine& engine, luma::SceneNode* window, luma::Vec3 localPosition) {
    luma::SceneNode* ui = engine.find("UserInterface");
    // Without an interface node the window is left under its old parent.
    if (!ui) return;
    window->setParent(ui, true);
    // The interface's own size: it grows with the interface on a small screen.
    window->setLocalScale(1.0f);
    window->setAsLastSibling();
    // Set after the change of parent because the position is meant relative to the interface, not
    // to the item.
    window->setLocalPosition(localPosition);
}

}  // namespace

// ---- Model and display ----

void Item::awake() {
    preencherItem();
}

// A window still below the item goes away with the item's node, so only one that was raised to the
// interface needs destroying here. One already waiting to be destroyed is passed over.
void Item::onDestroy() {
    // Without this an item removed with its room (a house change) would leave its opened
    // menu behind, still on screen and wired to an item that no longer exists.
    for (luma::SceneNode* window : {itemMenu.get(), sellOptionsMenu.get()})
        if (window && !node()->isAncestorOf(window) && !window->destroyPending()) window->destroy();
}

// Relies on a fixed child order, with the item menu at 4 and the sell dialog at 5. Once a window
// has been raised to the interface the later children move down, so recolherJanelas must put both
// back before the parts can be read by position again.
void Item::preencherItem() {
    luma::SceneNode* n = node();
    // The parts are found by position; a template with too few children simply lacks
    // the missing parts instead of failing half way through.
    bg = childAt(n, 0);
    imagem = componentOfChild<luma::ImageWidget>(n, 1);
    priceTX = componentOfChild<luma::TextLabel>(n, 2);
    nameTX = componentOfChild<luma::TextLabel>(n, 3);
    itemMenu = childAt(n, 4);
    sellOptionsMenu = childAt(n, 5);
    expValueTX = n->childCount() > 6 ? componentOfChild<luma::TextLabel>(n, 6) : nullptr;

    if (priceTX) priceTX->setText(MaskUtil::getRealMask(buyPrice));
    // Selling returns 85 percent of the purchase price: 10000 gives 10000 - 1500 = 8500. It is
    // worked out anew on each fill, so a sellPrice given in the scene data is overwritten.
    sellPrice = buyPrice + buyPrice * -0.15;
    if (expValueTX) expValueTX->setText(expText(exp));
    if (nameTX) nameTX->setText(name);

    luma::Engine& e = engine();
    findShared(e, houseController, "HouseController");
    findShared(e, itemController, "ItemController");
    findShared(e, user, "User");
}

bool Item::itemTipoCama() const {
    return itemType == ItemType::CAMA;
}

bool Item::itemTipoBanho() const {
    return itemType == ItemType::BANHEIRA || itemType == ItemType::CHUVEIRO;
}

bool Item::itemTipoBrinquedo() const {
    return itemType == ItemType::PISCINA || itemType == ItemType::ESCORREGADOR ||
           itemType == ItemType::CAIXA_AREIA;
}

void Item::verifyButtons() {
    // An item without interaction keeps the buttons as desabilitarInteracao left them in
    // mostrarItemMenu.
    if (!interactable) return;
    switch (itemType) {
        case ItemType::CAMA:
            ativarCama();
            break;
        case ItemType::BANHEIRA:
        case ItemType::CHUVEIRO:
            ativarItemBanho();
            break;
        case ItemType::TV:
            ativarItemTV();
            break;
        case ItemType::PISCINA:
        case ItemType::ESCORREGADOR:
        case ItemType::CAIXA_AREIA:
            ativarItemBrincadeira();
            break;
        // Kitchen kinds such as the fridge or the stove have no lasting use to stop, so their
        // buttons are not touched here.
        default:
            break;
    }
}

void Item::removeExtras() {
    if (priceTX) priceTX->node()->setActive(false);
    if (nameTX) nameTX->node()->setActive(false);
    if (expValueTX) expValueTX->node()->setActive(false);
}

// ---- Activation ----

template <class Flag>
void Item::checkActivity(Flag flag) {
    // Looks only at the selected characters. One busy on this item sets temUsando and one not
    // doing the activity sets temFora, while one doing it on another item sets neither. With one
    // selected character asleep in this bed and another awake, both flags are true. Without a user
    // both stay false.
    bool temUsando = false;
    bool temFora = false;
    if (User* u = user.get()) {
        for (auto& ref : u->getSceneCharacters()) {
            Character* c = ref.get();
            if (!c || !c->selected) continue;
            if (flag(*c)) {
                if (c->selectedItem == this) temUsando = true;
            } else {
                temFora = true;
            }
        }
    }
    ativarBotoesInteracao(temUsando, temFora);
}

void Item::ativarCama() {
    checkActivity([](const Character& c) { return c.dormindo; });
}

void Item::ativarItemBanho() {
    checkActivity([](const Character& c) { return c.tomandoBanho; });
}

void Item::ativarItemBrincadeira() {
    checkActivity([](const Character& c) { return c.brincando; });
}

void Item::ativarItemTV() {
    checkActivity([](const Character& c) { return c.assistindo; });
}

void Item::ativarBotoesInteracao(bool temUsando, bool temFora) {
    // Works on the menu opened last, so mostrarItemMenu has to set INSTANCE before it calls
    // verifyButtons.
    ItemMenuController* menu = ItemMenuController::INSTANCE.get();
    if (!menu) return;
    // No selected character is using the item, so it may be sold and there is nothing to stop.
    if (!temUsando) {
        setShown(menu->sellButton.get(), true);
        setShown(menu->actionButton.get(), true);
        setShown(menu->counterActionButton.get(), false);
        menu->atualizarComodosTX();
    } else if (temFora) {
        // Some selected characters use the item and others are free, so starting and stopping are
        // both offered. Selling is withheld as long as one of them is on it.
        setShown(menu->sellButton.get(), false);
        setShown(menu->actionButton.get(), true);
        setShown(menu->counterActionButton.get(), true);
    } else {
        // The action button stays as the last opening left it; pressing it tells the
        // player that the character is busy.
        setShown(menu->sellButton.get(), false);
        setShown(menu->counterActionButton.get(), true);
    }
}

void Item::activeAll() {
    if (ItemMenuController* menu = ItemMenuController::INSTANCE.get()) {
        setShown(menu->actionButton.get(), true);
        setShown(menu->sellButton.get(), true);
        setShown(menu->counterActionButton.get(), true);
    }
}

void Item::activeAction() {
    if (ItemMenuController* menu = ItemMenuController::INSTANCE.get()) {
        setShown(menu->actionButton.get(), true);
        setShown(menu->sellButton.get(), true);
    }
}

void Item::activeCounterAction() {
    if (ItemMenuController* menu = ItemMenuController::INSTANCE.get()) {
        setShown(menu->actionButton.get(), false);
        setShown(menu->sellButton.get(), false);
        setShown(menu->counterActionButton.get(), true);
    }
}

// Kitchen kinds open a screen of the ItemController, while the others hand this item to the user,
// who needs it to know where the activity takes place. The menu closes in every case, even when
// the item has no interaction or the controller is absent.
void Item::ativar() {
    if (interactable) {
        ItemController* kitchen = itemController.get();
        User* u = user.get();
        switch (itemType) {
            case ItemType::ARMARIO:
                if (kitchen) kitchen->abrirArmario();
                break;
            case ItemType::GELADEIRA:
                if (kitchen) kitchen->mostrarGeladeira();
                break;
            case ItemType::FOGAO:
                if (kitchen) kitchen->abrirFogao();
                break;
            case ItemType::CAMA:
                if (u) u->dormir(this);
                break;
            case ItemType::BANHEIRA:
            case ItemType::CHUVEIRO:
                if (u) u->tomarBanho(this);
                break;
            case ItemType::TV:
                if (u) u->assistir(this);
                break;
            case ItemType::PISCINA:
            case ItemType::ESCORREGADOR:
            case ItemType::CAIXA_AREIA:
                if (u) u->brincar(this);
                break;
            default:
                break;
        }
    }
    setShown(itemMenu.get(), false);
}

// The counterpart of ativar for the kinds with a lasting use. The calls to the user do not name
// the item, unlike those that start an activity.
void Item::desativar() {
    if (interactable) {
        if (User* u = user.get()) {
            switch (itemType) {
                case ItemType::CAMA:
                    u->acordar();
                    break;
                case ItemType::BANHEIRA:
                case ItemType::CHUVEIRO:
                    u->pararBanho();
                    break;
                case ItemType::TV:
                    u->desligarTV();
                    break;
                case ItemType::PISCINA:
                case ItemType::ESCORREGADOR:
                case ItemType::CAIXA_AREIA:
                    u->pararBrincadeira();
                    break;
                default:
                    break;
            }
        }
    }
    setShown(itemMenu.get(), false);
}

void Item::voltar() {
    setShown(itemMenu.get(), false);
}

void Item::mostrarItemMenu() {
    luma::SceneNode* menuNode = itemMenu.get();
    if (!menuNode) return;
    // Must come before this menu is switched on, or it would be hidden along with the others.
    ItemMenuController::disableAll();
    menuNode->setActive(true);
    raiseToInterface(engine(), menuNode, {-138, -115, 0});
    // From here on the shared button helpers act on this item's menu.
    ItemMenuController::INSTANCE = menuNode->getComponent<ItemMenuController>();
    if (ItemMenuController* menu = ItemMenuController::INSTANCE.get()) {
        // Known before the arrows are named: they follow the room the item is in now.
        menu->setItem(this);
        menu->setAction(actionName, counterActionName);
        if (!interactable) menu->desabilitarInteracao();
        menu->atualizarComodosTX();
        // Comes last because it adjusts the buttons to what the selected characters are doing now,
        // over whatever the earlier calls set.
        verifyButtons();
    }
    SceneControllersManager::disableColorPicker();
    // Any other item's sell dialog too: only one window of the house is open at a time.
    SellOptionsMenuController::disableAll();
    closeSellOptions();
}

void Item::click() {
    // A placed item is not bought twice; its taps are handled by clickUp.
    if (comprado) return;
    luma::SceneNode* shopNode = engine().find("HouseSHOP");
    HouseShopController* shop = shopNode ? shopNode->getComponent<HouseShopController>() : nullptr;
    if (!shop) return;
    // The shop checks placement and balance, charges and places the item. Experience and the
    // success event follow only when it returns true, so a refused purchase earns nothing.
    if (!shop->comprar(this)) {
        CallFailure(nullptr);
        return;
    }
    if (User* u = User::INSTANCE.get()) u->addExp(exp);
    MessagePop::showEmptyText(expText(exp), 0, 0);
    CallSuccess(nullptr);
}

// ---- Dragging ----

void Item::clickDown() {
    // A placed item comes to the front of its room when pressed. The sibling index is stored after
    // this move, so it records the new order.
    if (comprado) node()->setAsLastSibling();
    singleClick = true;
    setSiblingIndex(node()->siblingIndex());
    // Two timers tell a tap from a drag: the first ends the time in which a release counts as a
    // tap, the second starts the drag if the finger is still down.
    invoke("cancelClick", TAP_WITHIN);
    invoke("canDrag", DRAG_AFTER);
}

void Item::clickUp() {
    // Without this a release before DRAG_AFTER would still start a drag, and the item would follow
    // the pointer with no finger on it.
    cancelInvoke("canDrag");
    if (singleClick && comprado) mostrarItemMenu();
    // Put down where it was dropped, at its own size again.
    if (isDragging && comprado) node()->setLocalScale(restScale_);
    isDragging = false;
}

void Item::canDrag() {
    isDragging = true;
    // Picked up: a little larger while it follows the finger.
    if (comprado) {
        // The resting size is remembered before the enlargement, since clickUp puts back this
        // exact value instead of dividing by LIFTED.
        restScale_ = node()->localScale();
        node()->setLocalScale({restScale_.x * LIFTED, restScale_.y * LIFTED, restScale_.z});
    }
}

void Item::cancelClick() {
    singleClick = false;
}

void Item::update() {
    // Cards in the shop can reach the dragging state too, but they never follow the pointer.
    if (!isDragging || !comprado) return;
    luma::Engine& e = engine();
    luma::Vec2 pointer = e.pointer();
    luma::Vec3 p = e.screenToWorld({pointer.x, pointer.y, 0});
    luma::Vec3 here = node()->position();
    // Kept to find out whether the item really moved. The comparison comes after the limits are
    // applied, so pushing against an edge it already touches does not disturb its users.
    const luma::Vec3 before = node()->localPosition();
    // Moves by the difference between pointer and item: with the item at x 10 and the pointer at x
    // 25, the step is 15. Depth is left alone.
    node()->translate({p.x - here.x, p.y - here.y, 0});
    verificarPosicao();
    luma::Vec3 local = node()->localPosition();
    // Whoever was using it does not stay asleep or bathing where the item no longer is.
    if (local != before && usuarios_ > 0) liberarUsuarios();
    // The stored position is the one after the limits, not the raw pointer position.
    setPosX(local.x);
    setPosY(local.y);
}

void Item::verificarPosicao() {
    luma::SceneNode* n = node();
    // The position is read again after each correction, so that fixing y keeps an x that was just
    // fixed.
    luma::Vec3 p = n->localPosition();
    if (p.x < xMinLimit) n->setLocalPosition({xMinLimit, p.y, 0});
    p = n->localPosition();
    if (p.x > xMaxLimit) n->setLocalPosition({xMaxLimit, p.y, 0});
    p = n->localPosition();
    // The y limits run the other way from the x limits: yMinLimit is the upper bound and yMaxLimit
    // the lower. With 100 and -200, a y of 150 becomes 100 and a y of -250 becomes -200.
    if (p.y > yMinLimit) n->setLocalPosition({p.x, yMinLimit, 0});
    p = n->localPosition();
    if (p.y < yMaxLimit) n->setLocalPosition({p.x, yMaxLimit, 0});
}

void Item::jogarItemCena() {
    if (luma::SceneNode* shop = engine().find("HouseSHOP")) shop->setActive(false);
}

// ---- Menus, selling, moving ----

void Item::showSellOptions() {
    // The item menu gives way even if there is no dialog to open. This step only asks; the sale
    // itself happens in venderItem.
    setShown(itemMenu.get(), false);
    luma::SceneNode* dialogNode = sellOptionsMenu.get();
    if (!dialogNode) return;
    dialogNode->setActive(true);
    raiseToInterface(engine(), dialogNode, {0, -300, 0});
    if (auto* dialog = dialogNode->getComponent<SellOptionsMenuController>())
        dialog->atualizarDialogoVenda(name, MaskUtil::getRealMask(sellPrice));
}

void Item::closeSellOptions() {
    setShown(sellOptionsMenu.get(), false);
}

void Item::closeItemMenu() {
    setShown(itemMenu.get(), false);
}

void Item::venderItem() {
    if (User* u = User::INSTANCE.get()) u->venderItem(this);
}

void Item::guardarItem() {}

// Brings the windows home, hidden, to the places where preencherItem expects them.
void Item::recolherJanelas() {
    luma::SceneNode* n = node();
    int at = 4;
    for (luma::SceneNode* window : {itemMenu.get(), sellOptionsMenu.get()}) {
        if (!window) return;
        window->setActive(false);
        if (window->parent() != n) window->setParent(n, false);
        // The menu goes in first, then the dialog. If both were away, the experience label had
        // slipped from 6 to 4; inserting the menu at 4 pushes it to 5, and the dialog at 5 pushes
        // it back to 6.
        if (window->siblingIndex() != at) window->setSiblingIndex(at);
        ++at;
    }
}

void Item::liberarUsuarios() {
    User* u = user.get();
    if (!u) return;
    // Selection does not matter here, unlike in checkActivity: whoever has this item as
    // selectedItem is stopped.
    for (auto& ref : u->getSceneCharacters())
        if (Character* c = ref.get(); c && c->selectedItem == this) c->terminarAtividade();
}

void Item::enviarParaComodo(bool proximo) {
    // Both windows close before the checks below, so they go away even when the item cannot move.
    setShown(itemMenu.get(), false);
    setShown(sellOptionsMenu.get(), false);
    HouseController* house = houseController.get();
    if (!house) return;
    Comodo* comodo = house->comodoVizinho(node(), proximo ? 1 : -1);
    // No neighbouring room in that direction: the item stays where it is and its users carry on.
    if (!comodo) return;
    // Nobody stays asleep or bathing in mid-air where the item was.
    liberarUsuarios();
    setComodoName(comodo->node()->name());
    // Falls back to the node name of the room when there is no translation.
    const std::string destino =
        Tradutor::textoOu(HouseController::roomTextKey(comodo->node()->name()), comodo->node()->name());
    // Shown before the item changes parent, so the message appears at the place it is leaving.
    Pop::mostrar(engine(), node()->position(), (proximo ? ">> " : "<< ") + destino, Pop::AVISO, false);
    node()->setParent(comodo->node(), true);
    // Saved after the move, so that the stored state has the item in its new room.
    AutoSave::afterChange();
}

void Item::enviarProximoComodo() {
    enviarParaComodo(true);
}

void Item::enviarComodoAnterior() {
    enviarParaComodo(false);
}

void Item::comecarUso() {
    // Counts users instead of keeping a flag, since several characters may share one item. With
    // two on it, the first to leave brings the count to 1 and emUso stays visible until the second
    // leaves.
    ++usuarios_;
    if (emUso) emUso->setActive(true);
}

void Item::terminarUso() {
    // An extra call stops at zero; a negative count would swallow the next comecarUso and make
    // update overlook a real user.
    if (usuarios_ > 0) --usuarios_;
    if (usuarios_ == 0 && emUso) emUso->setActive(false);
}
