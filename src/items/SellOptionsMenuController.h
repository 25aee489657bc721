#pragma once
// The sell dialog every placed item carries (its sixth child): asks whether to sell the
// item for its sell price; the confirm button sells (wired in the scene data).

#include <string>
#include <vector>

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
    // Every sell dialog that exists, so that none is left open behind another window.
    static std::vector<luma::Ref<SellOptionsMenuController>> all;

public:
    static SellOptionsMenuController* registered() { return INSTANCE.get(); }

    void awake() override;
    void retraduzir() override;
    void onDestroy() override;
    // Closes every open sell dialog.
    static void disableAll();
    void atualizarDialogoVenda(const std::string& itemNome, const std::string& preco);

private:
    std::string texto(const std::string& key);
};
