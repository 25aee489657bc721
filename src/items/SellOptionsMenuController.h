#pragma once
// The sell dialog every placed item carries (its sixth child): asks whether to sell the
// item for its sell price; the confirm button sells (wired in the scene data).

#include <string>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class SellOptionsMenuController : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(SellOptionsMenuController)
public:
    luma::Ref<luma::TextLabel> backButtonTX;
    luma::Ref<luma::TextLabel> confirmTX;
    luma::Ref<luma::TextLabel> confirmDialogTX;

private:
    luma::Ref<Tradutor> tradutor;
    // The sell dialog created last (not necessarily the one open).
    static luma::Ref<SellOptionsMenuController> INSTANCE;

public:
    static SellOptionsMenuController* registered() { return INSTANCE.get(); }

    void awake() override;
    void retraduzir() override;
    static void disableAll();
    void atualizarDialogoVenda(const std::string& itemNome, const std::string& preco);

private:
    std::string texto(const std::string& key);
};
