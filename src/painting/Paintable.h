#pragma once
// A wall of a room: opens the picker when tapped and shows its stored colour or wallpaper.

#include <string>
#include <vector>

#include "painting/ColorPicker.h"
#include "platform/Widgets.h"

class HouseController;

class Paintable : public luma::SceneComponent {
    LUMA_COMPONENT(Paintable)
public:
    luma::Ref<ColorPicker> colorPicker;
    std::vector<luma::Ref<luma::ImageWidget>> imagens;
    std::string id;  // kept for the scene data; the wall id is worked out from the shown room
    int paredeID = 0;

    static luma::Ref<HouseController> houseController;

    void awake() override;

    void loadHouse();
    void pintarImagens();
    void loadColors();

    // The shown room's name, "-" and paredeID.
    std::string wallID() const;
};
