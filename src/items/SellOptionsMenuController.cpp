#include "items/SellOptionsMenuController.h"

#include <algorithm>

#include "platform/Engine.h"
#include "ui/Tradutor.h"

luma::Ref<SellOptionsMenuController> SellOptionsMenuController::INSTANCE;
std::vector<luma::Ref<SellOptionsMenuController>> SellOptionsMenuController::all;

LUMA_REGISTER(SellOptionsMenuController) {
    b.data("backButtonTX", &SellOptionsMenuController::backButtonTX);
    b.data("confirmTX", &SellOptionsMenuController::confirmTX);
    b.data("confirmDialogTX", &SellOptionsMenuController::confirmDialogTX);
    b.state("tradutor", &SellOptionsMenuController::tradutor);
    b.staticState("INSTANCE", &SellOptionsMenuController::INSTANCE);
    b.staticOp("disableAll", &SellOptionsMenuController::disableAll);
    b.op("atualizarDialogoVenda", &SellOptionsMenuController::atualizarDialogoVenda);
    b.resetStatics([] {
        SellOptionsMenuController::INSTANCE = nullptr;
        SellOptionsMenuController::all.clear();
    });
}

std::string SellOptionsMenuController::texto(const std::string& key) {
    if (!tradutor) return {};
    return tradutor->getText(key).value_or(std::string());
}

void SellOptionsMenuController::awake() {
    INSTANCE = this;
    all.emplace_back(this);
    if (auto* found = engine().findComponent<Tradutor>("Tradutor")) tradutor = found;
    retraduzir();
}

void SellOptionsMenuController::retraduzir() {
    if (backButtonTX) backButtonTX->setText("<< " + texto(Tradutor::_VOLTAR));
    if (confirmTX) confirmTX->setText(texto(Tradutor::_VENDER));
    if (confirmDialogTX) confirmDialogTX->setText(texto(Tradutor::_VENDA_DIALOGO_ITEM));
}

void SellOptionsMenuController::onDestroy() {
    all.erase(std::remove_if(
                  all.begin(), all.end(),
                  [this](const luma::Ref<SellOptionsMenuController>& r) { return !r || r.get() == this; }),
              all.end());
}

void SellOptionsMenuController::disableAll() {
    for (const auto& ref : all)
        if (SellOptionsMenuController* dialog = ref.get(); dialog && dialog->node()->activeSelf())
            dialog->node()->setActive(false);
}

void SellOptionsMenuController::atualizarDialogoVenda(const std::string& itemNome, const std::string& preco) {
    if (!confirmDialogTX) return;
    // The question mark keeps to the price: written after a blank it would be wrapped onto
    // a line of its own, and Portuguese writes none there.
    confirmDialogTX->setText(texto(Tradutor::_VENDA_DIALOGO_ITEM) + " " + itemNome + " " +
                             texto(Tradutor::_POR) + " " + preco + "?");
}
