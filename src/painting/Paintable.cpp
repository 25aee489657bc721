/*
 * Links a wall to the picker and to its stored look. A tap closes the item menus and hands the
 * wall's pictures and id to the picker, while loading reads the record under that same id and
 * spreads it over the pictures. Both need the shared houseController, because the id is built from
 * the room it reports as current.
 */
#include "painting/Paintable.h"

#include <functional>

#include "house/HouseController.h"
#include "items/ItemMenuController.h"
#include "items/SellOptionsMenuController.h"
#include "painting/PaintableVO.h"
#include "platform/Engine.h"

luma::Ref<HouseController> Paintable::houseController;

LUMA_REGISTER(Paintable) {
    b.data("colorPicker", &Paintable::colorPicker);
    b.data("imagens", &Paintable::imagens);
    b.data("id", &Paintable::id);
    b.data("paredeID", &Paintable::paredeID);
    b.staticState("houseController", &Paintable::houseController);
    b.op("loadHouse", &Paintable::loadHouse);
    b.op("pintarImagens", &Paintable::pintarImagens);
    b.op("loadColors", &Paintable::loadColors);
    b.resetStatics([] { Paintable::houseController = nullptr; });
}

namespace {

// Walls live in room templates, which cannot refer to the picker of the scene. Until the
// picker has published itself, a wall looks for it in the scene, shown or hidden.
ColorPicker* findPicker(luma::Engine& engine) {
    // INSTANCE is filled by ColorPicker::start, so a picker that has not started is found only by
    // the walk below.
    if (ColorPicker* p = ColorPicker::INSTANCE.get()) return p;
    std::function<ColorPicker*(const luma::SceneNode&)> walk = [&](const luma::SceneNode& n) -> ColorPicker* {
        if (auto* p = n.getComponent<ColorPicker>()) return p;
        for (auto& c : n.children())
            if (ColorPicker* p = walk(*c)) return p;
        return nullptr;
    };
    for (auto& root : engine.roots())
        if (ColorPicker* p = walk(*root)) return p;
    return nullptr;
}

}  // namespace

void Paintable::awake() {
    loadHouse();
}

void Paintable::loadHouse() {
    // The reference is static: one successful lookup serves every wall, and an empty one is tried
    // again.
    if (houseController) return;
    houseController = engine().findComponent<HouseController>("HouseController");
}

// Needs houseController set, which both callers check first. A room named "Sala" with paredeID 2
// gives "Sala-2".
std::string Paintable::wallID() const {
    luma::SceneNode* room = houseController->getComodoAtualGO();
    if (!room) throw luma::NullReference("the shown room is gone");
    return room->name() + "-" + std::to_string(paredeID);
}

void Paintable::pintarImagens() {
    ItemMenuController::disableAll();
    SellOptionsMenuController::disableAll();
    if (!houseController) loadHouse();
    if (!houseController) return;
    if (!colorPicker) colorPicker = findPicker(engine());
    if (!colorPicker) return;
    colorPicker->prepararImagens(imagens, wallID());
}

void Paintable::loadColors() {
    if (!houseController) return;
    std::string wall = wallID();
    luma::ImageWidget& first = *imagens.at(0);  // a wall without pictures is an error of the room data
    // The stored look is applied to the first picture in place, then copied from it to the rest.
    luma::ImageWidget* p0 = PaintableVO::getImageByID(engine(), wall, first);
    if (!p0) return;
    for (auto& ref : imagens) {
        luma::ImageWidget* q = ref.get();
        if (!q) continue;
        q->color = p0->color;
        q->sprite = p0->sprite;
    }
}
