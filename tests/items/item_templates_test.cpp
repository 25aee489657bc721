// The game's own item templates: every kind is on sale, each shop entry has its placed
// form, and both keep the child layout the code relies on.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "items/Item.h"
#include "items/ItemMenuController.h"
#include "items/SellOptionsMenuController.h"
#include "platform/Engine.h"
#include "platform/TemplateStore.h"
#include "support/TestWorld.h"
#include "ui/Tradutor.h"

namespace {

// Collects the file names, without extension, of the shop entries. "Chuveiro.json" gives
// "Chuveiro", while "Chuveiro Variant.json" is skipped because the callers build that name
// themselves. Subfolders are not searched, and a missing folder throws.
std::vector<std::string> shopEntries() {
    std::vector<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(std::string(LUMA_SOURCE_ASSETS) + "/Prefabs/Items")) {
        std::string stem = f.path().stem().string();
        if (f.path().extension() == ".json" && !stem.ends_with(" Variant")) names.push_back(stem);
    }
    // Directory iteration has no defined order; sorting keeps the test's order the same on every
    // machine.
    std::sort(names.begin(), names.end());
    return names;
}

// The kinds that must have a faceLocation, the same six that answer to one of the bed, bath or toy
// type tests. Any new kind falls into default and skips that check until it is added here.
bool usedBySomeone(ItemType t) {
    switch (t) {
        case ItemType::CAMA:
        case ItemType::BANHEIRA:
        case ItemType::CHUVEIRO:
        case ItemType::PISCINA:
        case ItemType::ESCORREGADOR:
        case ItemType::CAIXA_AREIA:
            return true;
        default:
            return false;
    }
}

}  // namespace

TEST(ItemTemplates, EveryKindIsOnSaleWithAPlacedFormInTheGamesLayout) {
    luma::test::TestWorld w(/*gameAssets=*/true);
    w.loadScene(R"({"name": "Root", "children": [{"name": "UserInterface"}]})");
    // A set, so two entries of the same kind count once and cannot hide a kind that has none.
    std::set<int> kinds;
    for (const std::string& name : shopEntries()) {
        for (bool placed : {false, true}) {
            std::string resource = "Prefabs/Items/" + name + (placed ? " Variant" : "");
            // The template itself is inspected, not an instance, so the checks see the values as
            // stored in the asset.
            luma::SceneNode* tpl = w.engine->templates().load(resource);
            ASSERT_NE(tpl, nullptr) << resource;
            Item* t = tpl->getComponent<Item>();
            ASSERT_NE(t, nullptr) << resource;
            EXPECT_EQ(tpl->name(), name + (placed ? " Variant" : "")) << resource;
            // Guards the child(1) to child(6) accesses below. More than seven children are
            // allowed, as long as the first seven keep their places.
            ASSERT_GE(tpl->childCount(), 7u) << resource;
            EXPECT_NE(tpl->child(1)->getComponent<luma::ImageWidget>(), nullptr) << resource;
            // The picture's path is built from the kind's name, so a GATO item must use
            // "Texture/Items/GATO".
            EXPECT_EQ(tpl->child(1)->getComponent<luma::ImageWidget>()->sprite,
                      std::string("Texture/Items/") + itemTypeName(t->itemType))
                << resource;
            EXPECT_NE(tpl->child(2)->getComponent<luma::TextLabel>(), nullptr) << resource;
            EXPECT_NE(tpl->child(3)->getComponent<luma::TextLabel>(), nullptr) << resource;
            EXPECT_NE(tpl->child(4)->getComponent<ItemMenuController>(), nullptr) << resource;
            // Both windows must be stored inactive, or they would be open as soon as an item
            // appears.
            EXPECT_FALSE(tpl->child(4)->activeSelf()) << resource;
            EXPECT_NE(tpl->child(5)->getComponent<SellOptionsMenuController>(), nullptr) << resource;
            EXPECT_FALSE(tpl->child(5)->activeSelf()) << resource;
            EXPECT_NE(tpl->child(6)->getComponent<luma::TextLabel>(), nullptr) << resource;
            EXPECT_NE(tpl->getComponent<luma::Button>(), nullptr) << resource;
            EXPECT_GT(t->buyPrice, 0) << resource;
            EXPECT_GT(t->exp, 0) << resource;
            EXPECT_GT(t->width, 0) << resource;
            EXPECT_GT(t->height, 0) << resource;
            EXPECT_LE(t->xMinLimit, t->xMaxLimit) << resource;
            // The vertical limits run the other way round from the horizontal ones: yMaxLimit is
            // the smaller number. Equal limits are accepted on both axes.
            EXPECT_LE(t->yMaxLimit, t->yMinLimit) << resource;
            // Holds in both directions: an interactable item needs an action name, and any other
            // item must have none.
            EXPECT_EQ(t->interactable, !t->actionName.empty()) << resource;
            if (usedBySomeone(t->itemType)) {
                ASSERT_TRUE(t->faceLocation) << resource;
                // The location has to lie inside the item's own tree; a reference to a node
                // elsewhere would not belong to this item.
                EXPECT_TRUE(tpl->isAncestorOf(t->faceLocation.get())) << resource;
            }
            // The menus' references point into this item.
            auto* menu = tpl->child(4)->getComponent<ItemMenuController>();
            EXPECT_TRUE(menu->actionButton && menu->counterActionButton && menu->sellButton &&
                        menu->comodoAnteriorButton && menu->proximoComodoButton && menu->actionTX &&
                        menu->counterActionTX && menu->sellTX && menu->comodoAnteriorTX &&
                        menu->proximoComodoTX && menu->backButton)
                << resource;
            auto* sell = tpl->child(5)->getComponent<SellOptionsMenuController>();
            EXPECT_TRUE(sell->backButtonTX && sell->confirmTX && sell->confirmDialogTX) << resource;
            // Only the shop form counts, so a kind that exists just as a placed form would still
            // be reported as not on sale.
            if (!placed) kinds.insert(static_cast<int>(t->itemType));
        }
        // A placed copy made from the template fills itself without complaint.
        luma::SceneNode* copy =
            w.engine->instantiate(*w.engine->templates().load("Prefabs/Items/" + name + " Variant"));
        Item* item = copy->getComponent<Item>();
        EXPECT_NEAR(item->sellPrice, item->buyPrice * 0.85, 1e-6) << name;
        // Opening both windows has no check of its own here; anything they log as an error is
        // caught by the errorCount check after the loop.
        item->mostrarItemMenu();
        item->showSellOptions();
    }
    // Holds only if every kind has at least one shop entry.
    EXPECT_EQ(kinds.size(), static_cast<size_t>(ITEM_TYPE_COUNT));
    EXPECT_EQ(w.log->errorCount(), 0);
}

// Bath and shower both count as bath items in the type tests, so their captions must differ
// through actionName. Both forms of each item are checked, since each template stores its own
// value.
TEST(ItemTemplates, TheShowerHasAnActionCaptionOfItsOwn) {
    luma::test::TestWorld w(/*gameAssets=*/true);
    ASSERT_NE(w.loadScene(R"({"name": "Main", "children": [{"$include": "Scenes/Main/Game.json"}]})"),
              nullptr);
    Tradutor* t = w.find("Tradutor")->getComponent<Tradutor>();
    struct Case {
        const char* item;
        const char* lang;
        const char* caption;
    };
    for (const Case& c :
         {Case{"Chuveiro", "en", "Take a shower"}, Case{"Chuveiro", "pt-BR", "Tomar banho de chuveiro"},
          Case{"Banheira", "en", "Take a bath"}, Case{"Banheira", "pt-BR", "Tomar banho"}}) {
        // The language changes after the scene has loaded, so getText must follow the current
        // setting and not one remembered from loading.
        w.system->lang = c.lang;
        for (const char* form : {"", " Variant"}) {
            const std::string resource = std::string("Prefabs/Items/") + c.item + form;
            Item* item = w.engine->templates().loadComponent<Item>(resource);
            ASSERT_NE(item, nullptr) << resource;
            // The action name is a text key, not the caption itself. A key without a translation
            // shows up as "(none)" in the failure message instead of reading an empty optional.
            EXPECT_EQ(t->getText(item->actionName).value_or("(none)"), c.caption)
                << resource << " " << c.lang;
        }
    }
}
