#pragma once
// One piece of furniture or object of the house. The same component is a shop entry
// (comprado false: picture on a background with price, name and experience; a tap buys
// it) and a placed item in a room (comprado true: only the picture, dragged within its
// limits, a short tap opens its item menu).
//
// The parts of an item are found by child position, so every item template keeps its
// children in this order: 0 background, 1 picture (ImageWidget), 2 price label,
// 3 name label, 4 item menu (ItemMenuController), 5 sell dialog
// (SellOptionsMenuController), and optionally 6 experience label.

#include <string>

#include "items/ItemType.h"
#include "platform/Widgets.h"
#include "ui/EventCaller.h"

class HouseController;
class ItemController;
class User;

class Item : public EventCaller {
    LUMA_COMPONENT(Item)
public:
    ItemType itemType = ItemType::CAMA;
    int nivel = 0;         // a level value kept with the template; nothing reads it
    double buyPrice = 0;   // hundredths
    double sellPrice = 0;  // worked out at creation: 85 % of buyPrice
    std::string name;      // shown name, untranslated; not the node's name

private:
    float posX = 0;
    float posY = 0;
    int id = 0;
    bool comprado = false;

public:
    float width = 100;
    float height = 100;

private:
    bool isDragging = false;

public:
    // Allowed local area in the room: x in [xMinLimit, xMaxLimit], y in
    // [yMaxLimit, yMinLimit] (the y pair is the other way round).
    float xMinLimit = 0;
    float yMinLimit = 0;
    float xMaxLimit = 0;
    float yMaxLimit = 0;

private:
    luma::Ref<luma::TextLabel> priceTX;
    luma::Ref<luma::TextLabel> nameTX;
    luma::Ref<luma::TextLabel> expValueTX;
    luma::Ref<luma::SceneNode> itemMenu;
    bool singleClick = false;

public:
    std::string actionName;
    std::string counterActionName;
    bool interactable = false;

private:
    luma::Ref<luma::SceneNode> sellOptionsMenu;
    luma::Ref<luma::SceneNode> bg;

public:
    int exp = 0;

private:
    luma::Ref<luma::ImageWidget> imagem;
    std::string comodoName;
    int siblingIndex = 0;

public:
    luma::Ref<luma::SceneNode> faceLocation;  // where a character using the item is put
    // Shown while a character uses the item (a television's moving picture); hidden, and so
    // costing nothing, the rest of the time.
    luma::Ref<luma::SceneNode> emUso;
    void comecarUso();
    void terminarUso();
    int usuarios() const { return usuarios_; }

    static constexpr float LIFTED = 1.06f;  // the scale of an item being dragged

private:
    int usuarios_ = 0;               // characters using the item now
    luma::Vec3 restScale_{1, 1, 1};  // its scale before it was picked up

public:
    // Shared by every item; looked up again only while empty or gone.
    static luma::Ref<HouseController> houseController;
    static luma::Ref<ItemController> itemController;
    static luma::Ref<User> user;
    static int controlID;  // the last id handed to a placed item

    // Delays that tell a tap from a drag, measured from the press.
    static constexpr double DRAG_AFTER = 0.1;
    static constexpr double TAP_WITHIN = 0.25;

    // ---- Properties ----
    float getPosX() const { return posX; }
    void setPosX(float v) { posX = v; }
    float getPosY() const { return posY; }
    void setPosY(float v) { posY = v; }
    int getId() const { return id; }
    void setId(int v) { id = v; }
    bool getComprado() const { return comprado; }
    void setComprado(bool v) { comprado = v; }
    bool getSingleClick() const { return singleClick; }
    void setSingleClick(bool v) { singleClick = v; }
    bool getIsDragging() const { return isDragging; }
    luma::TextLabel* getPriceTX() const { return priceTX.get(); }
    luma::TextLabel* getNameTX() const { return nameTX.get(); }
    luma::TextLabel* getExpValueTX() const { return expValueTX.get(); }
    luma::SceneNode* getItemMenu() const { return itemMenu.get(); }
    luma::SceneNode* getSellOptionsMenu() const { return sellOptionsMenu.get(); }
    luma::SceneNode* getBg() const { return bg.get(); }
    luma::ImageWidget* getImagem() const { return imagem.get(); }
    const std::string& getComodoName() const { return comodoName; }
    void setComodoName(std::string v) { comodoName = std::move(v); }
    int getSiblingIndex() const { return siblingIndex; }
    void setSiblingIndex(int v) { siblingIndex = v; }

    // ---- Model and display ----
    void awake() override;  // runs preencherItem
    // An item's opened windows live under the interface, outside its node: they go with it.
    void onDestroy() override;
    void preencherItem();
    bool itemTipoCama() const;
    bool itemTipoBanho() const;
    bool itemTipoBrinquedo() const;
    void verifyButtons();
    void removeExtras();

    // ---- Activation ----
    void ativarCama();
    void ativarItemBanho();
    void ativarItemBrincadeira();
    void ativarItemTV();
    void ativarBotoesInteracao(bool temUsando, bool temFora);
    void activeAll();
    void activeAction();
    void activeCounterAction();
    void ativar();
    void desativar();
    void voltar();
    void mostrarItemMenu();
    void click();

    // ---- Dragging ----
    void clickDown();
    void clickUp();
    void canDrag();
    void update() override;
    double nextDue() const override { return isDragging && comprado ? kEveryFrame : kNever; }
    void jogarItemCena();
    void onPointerDown() override { clickDown(); }
    void onPointerUp() override { clickUp(); }
    void onMouseDown() override { clickDown(); }
    void onMouseUp() override { clickUp(); }

    // ---- Menus, selling, moving ----
    void showSellOptions();
    void closeSellOptions();
    void closeItemMenu();
    void venderItem();
    // Every character using this item ends that activity (before a sale or a move).
    void liberarUsuarios();
    // Takes the item's windows back as its own children (fifth and sixth), hidden, so that
    // a copy of the item has working windows of its own: opened once, they live under the
    // interface.
    void recolherJanelas();
    void guardarItem();
    void enviarProximoComodo();
    void enviarComodoAnterior();

private:
    void cancelClick();
    void verificarPosicao();
    // One menu check: which selected characters do this activity here or not at all.
    template <class Flag>
    void checkActivity(Flag flag);
    void enviarParaComodo(bool proximo);
};
