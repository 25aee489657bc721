#include "game/User.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "characters/Character.h"
#include "game/AutoSave.h"
#include "game/SaveRecords.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "house/HouseUpgradeController.h"
#include "house/UserInterfaceController.h"
#include "items/Item.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/TemplateStore.h"
#include "platform/UnreadableRecord.h"
#include "ui/MaskUtil.h"
#include "ui/MessagePop.h"
#include "ui/Pop.h"
#include "ui/SoundEffects.h"
#include "ui/Tradutor.h"

luma::Ref<User> User::INSTANCE;

LUMA_REGISTER(User) {
    b.state("characters", &User::characters);
    b.state("sceneCharacters", &User::sceneCharacters);
    b.state("houseItems", &User::houseItems);
    b.data("house", &User::house);
    b.data("money", &User::money);
    b.staticState("INSTANCE", &User::INSTANCE);
    b.state("expMaximo", &User::expMaximo);
    b.state("expAtual", &User::expAtual);
    b.state("expValueText", &User::expValueText);
    b.state("lvlValueText", &User::lvlValueText);
    b.state("expValueBar", &User::expValueBar);
    b.data("level", &User::level);
    b.state("houseLvl", &User::houseLvl);
    b.state("houseName", &User::houseName);

    b.op("loadUser", &User::loadUser);
    b.op("saveUser", &User::saveUser);
    b.op("addCharacter", &User::addCharacter);
    b.op("addHouse", &User::addHouse);
    b.op("removeMoney", &User::removeMoney);
    b.op("venderItem", &User::venderItem);
    b.op("setSalary", &User::setSalary);
    b.op("addExp", &User::addExp);
    b.op("buscarValoresMenu", &User::buscarValoresMenu);
    b.op("acalmarEstrela", &User::acalmarEstrela);
    b.resetStatics([] { User::INSTANCE = nullptr; });
}

User::User() = default;
User::~User() = default;

void User::awake() {
    INSTANCE = this;
}

// ---- Start and save ----

void User::keepUnusableRecord(const std::string& text, const std::string& why) {
    luma::keepUnreadableRecord(engine(), UserVO::KEY, text, why);
}

bool User::fallBackToHistory() {
    luma::Engine& e = engine();
    std::optional<luma::DateTime> when = SaveRecords::restoreNewestReadable(e);
    if (!when) return false;
    e.log().info("the save could not be read; the saved game of " + when->format("yyyy-MM-dd HH:mm:ss") +
                 " is loaded instead");
    MessagePop::showFail(Tradutor::texto("JOGO_RECUPERADO"));
    return loadRecord(false);
}

bool User::loadUser() {
    return loadRecord(true);
}

bool User::loadRecord(bool mayFallBack) {
    luma::Engine& e = engine();
    // Saves the store lost (its log rolled back) are still in the list: the newest is played.
    // A store found damaged is told and handled as damage below.
    if (mayFallBack && !e.prefs().recovered() && SaveRecords::restoreIfHistoryNewer(e)) {
        MessagePop::showFail(Tradutor::texto("JOGO_MAIS_NOVO"));
    }
    std::optional<std::string> text = e.prefs().getString(UserVO::KEY);
    // A store found damaged that lost the player's record on the way: the newest good
    // save of the list is the household, not a new game.
    if (!text || text->empty()) return mayFallBack && e.prefs().recovered() ? fallBackToHistory() : false;
    std::optional<UserVO> vo = UserVO().loadUser(e);
    if (!vo) {
        keepUnusableRecord(*text, "its text is not a readable record");
        return mayFallBack && fallBackToHistory();
    }
    // Without its house the record cannot be shown: the text is kept aside before a new
    // save can replace it, and the newest good save of the list (or a new game) is played.
    House* stored = e.templates().loadComponent<House>("Prefabs/House/" + vo->housePrefabName);
    if (!stored) {
        keepUnusableRecord(*text, "its house \"" + vo->housePrefabName + "\" does not exist");
        return mayFallBack && fallBackToHistory();
    }

    house = stored;
    // A record edited by hand must not start the game in debt or below level 1.
    money = std::max(0.0, vo->money);
    expAtual = std::max(0, vo->expAtual);
    level = std::max(1, vo->level);
    houseName = vo->houseName;

    if (auto* controller = e.findComponent<UserInterfaceController>("UserInterface"))
        controller->instantiateHouse();

    bool skipped = false;
    for (const CharacterVO& c : vo->characters) {
        Character* character = c.getCharacter(e);
        if (!character) {
            e.log().error("a saved character was skipped: no template \"" + withoutClone(c.prefabName) +
                          "\"");
            skipped = true;
            continue;
        }
        if (character->nameTX) character->nameTX->setText(luma::cutText(character->nome, MAX_SHOWN_NAME));
        addCharacter(character);
    }
    std::vector<Item*> items = ItemVO::getItems(e, vo->houseItems);
    for (size_t k = 0; k < items.size(); ++k) {
        if (!items[k]) {
            e.log().error("a saved item was skipped: no template \"" +
                          withoutClone(vo->houseItems[k].prefabName) + "\"");
            skipped = true;
            continue;
        }
        houseItems.emplace_back(items[k]);
    }
    // The next save would drop what was skipped; keep the whole text aside first.
    if (skipped) keepUnusableRecord(*text, "some of its characters or items have no template");

    houseLvl = vo->houseLvl;
    Item::controlID = vo->itemControlId;
    return true;
}

void User::saveUser() {
    luma::Engine& e = engine();
    luma::SceneNode* upgradeNode = e.find("HouseUpgrade");
    if (!upgradeNode) return;
    auto* upgrade = upgradeNode->getComponent<HouseUpgradeController>();
    // A record without a house would read back as a new game and replace a good one.
    if (!upgrade || !house) return;
    if (!userVO) userVO = std::make_unique<UserVO>();

    // The house is stored by its template's name: the restore loads it by that name even
    // if the node itself was renamed.
    std::string housePrefabName = house->node()->name();
    const std::string path = e.templates().pathOf(house->node());
    const std::string prefix = "@Prefabs/House/";
    if (path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos)
        housePrefabName = path.substr(prefix.size());

    // Before the panel's first frame it has no current house yet: the house's own level.
    const int lvl = upgrade->atualHouse ? upgrade->atualHouse->lvl : house->lvl;
    userVO->setUserValues(sceneCharacters, houseItems, housePrefabName, money, expAtual, level, lvl);
    userVO->houseName = houseName;
    userVO->saveUser(e);
}

void User::addCharacter(Character* character) {
    characters.emplace_back(character);
}

void User::addHouse(House* h) {
    house = h;
}

// ---- Money and experience ----

bool User::removeMoney(double amount) {
    // A price that is not a number would turn the balance into one.
    if (!std::isfinite(amount)) return false;
    if (money >= amount) {
        money -= amount;
        SoundEffects::play(engine(), SoundEffects::BUY);
        if (amount > 0) {
            // Under the balance in the top bar, wherever the bar stands on this screen.
            if (Pop* p =
                    Pop::mostrar(engine(), {140, 250, 0}, "- " + MaskUtil::getRealMask(amount), Pop::GASTO))
                p->ancorar({0, 1});
        }
        return true;
    }
    return false;
}

void User::venderItem(Item* item) {
    // A second sale of an item already on its way out must not pay twice.
    if (!item || !item->node() || item->node()->destroyPending()) return;
    // Whoever was using it must not go on sleeping or bathing on an item that is gone.
    item->liberarUsuarios();
    if (std::isfinite(item->sellPrice) && item->sellPrice > 0) money += item->sellPrice;
    // The coin sound alone: a sale shows no message.
    SoundEffects::play(engine(), SoundEffects::SELL);

    HouseController* hc = nullptr;
    if (auto* found = engine().findComponent<HouseController>("HouseController")) hc = found;
    if (luma::SceneNode* sell = item->getSellOptionsMenu()) sell->destroy();
    if (luma::SceneNode* menu = item->getItemMenu()) menu->destroy();
    item->node()->destroy();
    if (hc) {
        hc->removerItem(item);
        hc->updateMoneyValue();
    }
    AutoSave::afterChange();
}

void User::setSalary() {
    // As an int product, widened so a huge level cannot overflow.
    money += static_cast<double>(static_cast<long long>(level) * 1000);
}

void User::showExp(int shown) {
    if (expValueText)
        expValueText->setText("Exp: " + std::to_string(shown) + "/" + std::to_string(expMaximo));
}

namespace {
// The bar is a fill amount from 0 to 1; more experience than a level needs shows full.
float barFill(int exp) {
    return std::min(1.0f, static_cast<float>(exp) / 100.0f);
}
}  // namespace

void User::addExp(int exp) {
    // Widened and held in range: a hand-edited record must not overflow the counters.
    expAtual = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(expAtual) + exp, -UserVO::MAX_COUNT, UserVO::MAX_COUNT));
    if (expAtual < expMaximo) {
        showExp(expAtual);
    } else {
        showExp(expAtual - expMaximo);
        expAtual -= expMaximo;
        if (level < UserVO::MAX_COUNT) level += 1;
        if (lvlValueText) lvlValueText->setText(std::to_string(level));
        MessagePop::showEmptyText(Tradutor::textoOu(Tradutor::_WOW_NIVEL, "Wow, lvl +1"), -227, 121);
        SoundEffects::play(engine(), SoundEffects::LEVEL_UP);
        // The star with the new level pulses for a moment, so the level-up is seen.
        if (luma::AnimatorRef* star = estrela()) {
            star->setBool(LEVEL_UP_PULSE, true);
            cancelInvoke("acalmarEstrela");
            invoke("acalmarEstrela", STAR_PULSE_SECONDS);
        }
        comemorar();
    }
    if (expValueBar) expValueBar->fill = expAtual >= 1 ? barFill(expAtual) : 0.0f;
}

luma::AnimatorRef* User::estrela() const {
    luma::SceneNode* label = lvlValueText ? lvlValueText->node() : nullptr;
    luma::SceneNode* star = label ? label->parent() : nullptr;
    return star ? star->getComponent<luma::AnimatorRef>() : nullptr;
}

void User::acalmarEstrela() {
    if (luma::AnimatorRef* star = estrela()) star->setBool(LEVEL_UP_PULSE, false);
}

void User::buscarValoresMenu() {
    luma::Engine& e = engine();
    expValueText = e.findComponent<luma::TextLabel>("ExpValueText");
    lvlValueText = e.findComponent<luma::TextLabel>("lvlValueText");
    expValueBar = e.findComponent<luma::ImageWidget>("ExpValueBar");
    showExp(expAtual);
    if (lvlValueText) lvlValueText->setText(std::to_string(level));
    if (expAtual >= 1 && expValueBar) expValueBar->fill = barFill(expAtual);
}

void User::comemorar() {
    for (auto& c : sceneCharacters)
        if (Character* live = c.get()) live->comemorar();
}
