#pragma once
// The item menu every placed item carries (its fifth child): action and counter-action
// buttons, a sell button, arrows to the neighbouring rooms named after them, and a back
// button. Its buttons call the owning item's operations (wired in the scene data).

#include <optional>
#include <string>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class HouseController;
class Item;

class ItemMenuController : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(ItemMenuController)
public:
    luma::Ref<luma::TextLabel> actionTX;
    luma::Ref<luma::TextLabel> counterActionTX;
    luma::Ref<luma::TextLabel> sellTX;
    luma::Ref<luma::TextLabel> comodoAnteriorTX;
    luma::Ref<luma::TextLabel> proximoComodoTX;
    luma::Ref<luma::SceneNode> comodoAnteriorButton;
    luma::Ref<luma::SceneNode> proximoComodoButton;
    luma::Ref<luma::TextLabel> backTX;
    luma::Ref<luma::SceneNode> actionButton;
    luma::Ref<luma::SceneNode> counterActionButton;
    luma::Ref<luma::SceneNode> sellButton;
    luma::Ref<luma::SceneNode> backButton;

private:
    luma::Ref<Tradutor> tradutor;
    luma::Ref<HouseController> houseController;
    luma::Ref<Item> item;

public:
    // The item menu registered last: by its creation or by an item opening it.
    static luma::Ref<ItemMenuController> INSTANCE;

    Tradutor* getTradutor() const;
    void setTradutor(Tradutor* t);
    Item* getItem() const;
    void setItem(Item* i);

    void awake() override;
    void update() override;
    // It only follows other state: nothing to do until something else changes.
    double nextDue() const override { return kNever; }
    void retraduzir() override;
    void atualizarComodosTX();
    void setAction(const std::string& action, const std::string& counterAction);
    static void disableAll();
    void fechar();
    void desabilitarInteracao();

    // Stacks the shown buttons from the top with no gaps and fits the panel round them.
    void arrumar();

private:
    // The wording of a key, or nothing when the row (or the table) is missing.
    std::string texto(const std::string& key);
    // The spacing of the buttons as the scene data lays them out, read once.
    float pitch_ = 0, margin_ = 0;
    std::string acao_, contraAcao_;  // the keys of the action buttons' captions
};
