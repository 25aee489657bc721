/*
 * Words an item's menu, picks which of its buttons show, and lays them out. awake finds the
 * translation table and the house view and writes the first captions; after that setItem,
 * setAction and atualizarComodosTX decide what the menu offers. arrumar, run from update, closes
 * the gaps those choices leave. The action captions are also kept as keys, so that retraduzir can
 * write them again in another language. The menus share INSTANCE, which names the one that
 * disableAll closes.
 */
#include "items/ItemMenuController.h"

#include <algorithm>

#include "house/House.h"
#include "house/HouseController.h"
#include "items/Item.h"
#include "platform/Engine.h"
#include "ui/Tradutor.h"

luma::Ref<ItemMenuController> ItemMenuController::INSTANCE;

// The spacing and the two caption keys are not listed here: arrumar measures the first from the
// scene's layout, and setAction supplies the others.
LUMA_REGISTER(ItemMenuController) {
    b.data("actionTX", &ItemMenuController::actionTX);
    b.data("counterActionTX", &ItemMenuController::counterActionTX);
    b.data("sellTX", &ItemMenuController::sellTX);
    b.data("comodoAnteriorTX", &ItemMenuController::comodoAnteriorTX);
    b.data("proximoComodoTX", &ItemMenuController::proximoComodoTX);
    b.data("comodoAnteriorButton", &ItemMenuController::comodoAnteriorButton);
    b.data("proximoComodoButton", &ItemMenuController::proximoComodoButton);
    b.data("backTX", &ItemMenuController::backTX);
    b.data("actionButton", &ItemMenuController::actionButton);
    b.data("counterActionButton", &ItemMenuController::counterActionButton);
    b.data("sellButton", &ItemMenuController::sellButton);
    b.data("backButton", &ItemMenuController::backButton);
    b.state("tradutor", &ItemMenuController::tradutor);
    b.state("houseController", &ItemMenuController::houseController);
    b.state("item", &ItemMenuController::item);
    b.staticState("INSTANCE", &ItemMenuController::INSTANCE);
    b.op("atualizarComodosTX", &ItemMenuController::atualizarComodosTX);
    b.op("setAction", &ItemMenuController::setAction);
    b.staticOp("disableAll", &ItemMenuController::disableAll);
    b.op("fechar", &ItemMenuController::fechar);
    b.op("desabilitarInteracao", &ItemMenuController::desabilitarInteracao);
    b.resetStatics([] { ItemMenuController::INSTANCE = nullptr; });
}

namespace {
void setLabel(luma::TextLabel* label, const std::string& text) {
    if (label) label->setText(text);
}
void setShown(luma::SceneNode* node, bool shown) {
    if (node) node->setActive(shown);
}
}  // namespace

Tradutor* ItemMenuController::getTradutor() const {
    return tradutor.get();
}
void ItemMenuController::setTradutor(Tradutor* t) {
    tradutor = t;
}
Item* ItemMenuController::getItem() const {
    return item.get();
}
// Only stores the reference. The arrows depend on the item's room, so atualizarComodosTX has to
// run afterwards to name the right neighbours.
void ItemMenuController::setItem(Item* i) {
    item = i;
}

std::string ItemMenuController::texto(const std::string& key) {
    if (!tradutor) return {};
    return tradutor->getText(key).value_or(std::string());
}

// The order matters: texto gives empty strings until tradutor is set, and atualizarComodosTX hides
// both arrows while houseController is empty. A lookup that finds nothing leaves the reference as
// it was.
void ItemMenuController::awake() {
    INSTANCE = this;
    if (auto* found = engine().findComponent<Tradutor>("Tradutor")) tradutor = found;
    setLabel(sellTX.get(), texto(Tradutor::_VENDER));
    setLabel(backTX.get(), "<< " + texto(Tradutor::_VOLTAR));
    if (auto* found = engine().findComponent<HouseController>("HouseController")) houseController = found;
    atualizarComodosTX();
}

void ItemMenuController::update() {
    arrumar();
}

void ItemMenuController::arrumar() {
    luma::SceneNode* buttons[] = {actionButton.get(),         counterActionButton.get(), sellButton.get(),
                                  comodoAnteriorButton.get(), proximoComodoButton.get(), backButton.get()};
    auto* panel = node()->getComponent<luma::ImageWidget>();
    if (!panel || !buttons[0]) return;
    auto heightOf = [](luma::SceneNode* n) {
        auto* img = n->getComponent<luma::ImageWidget>();
        return img ? img->size.y : 0.f;
    };
    // Measured before anything is moved, because the steps below overwrite the very positions and
    // panel height it reads. A pitch of zero or less counts as not measured and is tried again on
    // the next call.
    if (pitch_ <= 0) {
        if (!buttons[1]) return;
        pitch_ = buttons[0]->localPosition().y - buttons[1]->localPosition().y;
        margin_ = panel->size.y / 2 - (buttons[0]->localPosition().y + heightOf(buttons[0]) / 2);
        if (pitch_ <= 0) return;
    }
    int shown = 0;
    for (luma::SceneNode* b : buttons)
        if (b && b->activeSelf()) ++shown;
    // One margin at each end and one pitch per button, less the gap after the last. With pitch 50,
    // button height 40, margin 10 and three buttons shown: 20 + 150 - 10 = 160. With none shown
    // the panel stays one button high.
    const float h = 2 * margin_ + std::max(shown, 1) * pitch_ - (pitch_ - heightOf(buttons[0]));
    if (panel->size.y != h) panel->size.y = h;
    // The centre of the top button, counted from the panel's middle: 80 - 10 - 20 = 50 in that
    // example, then 0 and -50. Hidden buttons are skipped without using up a step.
    float y = h / 2 - margin_ - heightOf(buttons[0]) / 2;
    for (luma::SceneNode* b : buttons) {
        if (!b || !b->activeSelf()) continue;
        luma::Vec3 p = b->localPosition();
        if (p.y != y) b->setLocalPosition({p.x, y, p.z});
        y -= pitch_;
    }
}

// The action keys are empty until setAction has run, and those labels are then left alone.
void ItemMenuController::retraduzir() {
    setLabel(sellTX.get(), texto(Tradutor::_VENDER));
    setLabel(backTX.get(), "<< " + texto(Tradutor::_VOLTAR));
    if (!acao_.empty()) setLabel(actionTX.get(), texto(acao_));
    if (!contraAcao_.empty()) setLabel(counterActionTX.get(), texto(contraAcao_));
    if (houseController) atualizarComodosTX();
}

void ItemMenuController::atualizarComodosTX() {
    // Without the house view there is nowhere to send the item: keep both arrows away.
    // The arrows name the neighbours of the room the item stands in now.
    HouseController* house = houseController.get();
    const luma::SceneNode* from = item ? item->node() : nullptr;
    Comodo* anterior = house ? house->comodoVizinho(from, -1) : nullptr;
    Comodo* proximo = house ? house->comodoVizinho(from, 1) : nullptr;
    if (!anterior) {
        setShown(comodoAnteriorButton.get(), false);
    } else {
        setShown(comodoAnteriorButton.get(), true);
        setLabel(comodoAnteriorTX.get(),
                 "<< " + texto(HouseController::roomTextKey(anterior->node()->name())));
    }
    if (!proximo) {
        setShown(proximoComodoButton.get(), false);
    } else {
        setShown(proximoComodoButton.get(), true);
        setLabel(proximoComodoTX.get(), ">> " + texto(HouseController::roomTextKey(proximo->node()->name())));
    }
}

// Hides the counter-action button every time, so a caller that wants both buttons must show it
// after this call. The action button's visibility is not touched.
void ItemMenuController::setAction(const std::string& action, const std::string& counterAction) {
    acao_ = action;
    contraAcao_ = counterAction;
    setLabel(actionTX.get(), texto(action));
    setLabel(counterActionTX.get(), texto(counterAction));
    setShown(counterActionButton.get(), false);
}

// Closes a single menu, the registered one, and does nothing when none is registered.
void ItemMenuController::disableAll() {
    if (ItemMenuController* menu = INSTANCE.get()) menu->node()->setActive(false);
}

void ItemMenuController::fechar() {
    node()->setActive(false);
}

void ItemMenuController::desabilitarInteracao() {
    setShown(actionButton.get(), false);
}
