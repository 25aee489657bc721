#pragma once
// The house upgrade panel in the house menu: shows the current level and its picture,
// offers the next level once the money allows it, and performs the upgrade along the
// fixed chain house1, house2, house3. Sits on the node "HouseUpgrade".

#include <string>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class House;
class User;

class HouseUpgradeController : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(HouseUpgradeController)
public:
    luma::Ref<House> house1;
    luma::Ref<House> house2;
    luma::Ref<House> house3;
    luma::Ref<luma::TextLabel> houseLvlTX;
    luma::Ref<luma::TextLabel> housePrice;  // the price while an upgrade is offered
    luma::Ref<House> atualHouse;            // the house of the current level
    luma::Ref<luma::SceneNode> arrow;
    luma::Ref<luma::ImageWidget> houseUpgradeImage;
    luma::Ref<User> user;
    bool ativado = false;  // an upgrade is offered
    luma::Ref<luma::SceneNode> menu;
    luma::Ref<luma::TextLabel> confirmTX;
    // What each upgrade costs (hundredths) and how the panel shows it.
    double upgradePrice = 500000;
    std::string upgradePriceText = "$ 5.000";
    // What the next house costs and brings (the rooms it adds), shown whether or not the
    // money is there yet; empty at the last level.
    luma::Ref<luma::TextLabel> proximaTX;
    luma::Ref<luma::TextLabel> proximaComodosTX;
    luma::Ref<luma::SceneNode> proximaFundo;  // the box behind them, shown only while there is a next house
    House* proximaCasa() const;
    void retraduzir() override;

    void start() override;
    void update() override;
    // It only follows other state: nothing to do until something else changes.
    double nextDue() const override { return kNever; }
    void iniciarHouse(int lvl);
    void preencherHouseUpgrade();
    void abrirMenu();
    void confirmarUpgrade();

    // Where the panel's floating texts show.
    static constexpr float MESSAGE_X = -255;
    static constexpr float MESSAGE_Y = -80;

private:
    bool upgradeable() const;
    void setPrice(const std::string& text);
};
