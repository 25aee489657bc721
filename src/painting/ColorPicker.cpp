#include "painting/ColorPicker.h"

#include "painting/PaintableVO.h"
#include "platform/Engine.h"

luma::Ref<ColorPicker> ColorPicker::INSTANCE;
std::string ColorPicker::selectedID;

LUMA_REGISTER(ColorPicker) {
    b.state("selectedImages", &ColorPicker::selectedImages);
    b.staticState("INSTANCE", &ColorPicker::INSTANCE);
    b.staticState("selectedID", &ColorPicker::selectedID);
    b.op("pintarImagem", &ColorPicker::pintarImagem);
    b.staticOp("disableAll", &ColorPicker::disableAll);
    b.resetStatics([] {
        ColorPicker::INSTANCE = nullptr;
        ColorPicker::selectedID.clear();
    });
}

void ColorPicker::start() {
    INSTANCE = this;
    // Lifted out of its panel so that it can draw above the rooms beside that panel.
    if (luma::SceneNode* parent = node()->parent()) node()->setParent(parent->parent(), true);
}

void ColorPicker::update() {
    luma::SceneNode* parent = node()->parent();
    if (parent && node()->siblingIndex() != static_cast<int>(parent->childCount()) - 1)
        node()->setAsLastSibling();
}

void ColorPicker::prepararImagens(const std::vector<luma::Ref<luma::ImageWidget>>& imagesToColor,
                                  const std::string& id) {
    selectedID = id;
    if (node()->activeSelf()) {
        // A second tap on a wall only closes the picker.
        node()->setActive(false);
    } else {
        node()->setActive(true);
        selectedImages = imagesToColor;
    }
}

void ColorPicker::pintarImagem(luma::ImageWidget* colorImage) {
    if (!colorImage) return;
    bool wallpaper = colorImage->node()->name().find("PAPEL") != std::string::npos;
    for (auto& ref : selectedImages) {
        luma::ImageWidget* p = ref.get();
        if (!p) continue;  // the wall went with its room
        if (wallpaper) {
            p->sprite = colorImage->sprite;
            p->color = {1, 1, 1, 1};
        } else {
            p->sprite.clear();
            p->color = colorImage->color;
        }
    }
    // No wall opened the picker: there is no wall id to store the choice under.
    if (!selectedID.empty()) {
        PaintableVO record;
        record.savePaintVO(engine(), selectedID, *colorImage);
    }
    node()->setActive(false);
}

void ColorPicker::disableAll() {
    if (ColorPicker* picker = INSTANCE.get()) picker->node()->setActive(false);
}
