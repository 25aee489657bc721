#pragma once
// The panel of colour and wallpaper swatches that paints the wall last tapped.

#include <string>
#include <vector>

#include "platform/Widgets.h"

class ColorPicker : public luma::SceneComponent {
    LUMA_COMPONENT(ColorPicker)
public:
    static luma::Ref<ColorPicker> INSTANCE;
    static std::string selectedID;

    void start() override;
    void update() override;
    // It only follows other state: nothing to do until something else changes.
    double nextDue() const override { return kNever; }

    // The pictures are taken only when the panel opens; a closing call changes just selectedID.
    void prepararImagens(const std::vector<luma::Ref<luma::ImageWidget>>& imagesToColor,
                         const std::string& id);
    void pintarImagem(luma::ImageWidget* colorImage);
    static void disableAll();

    const std::vector<luma::Ref<luma::ImageWidget>>& getSelectedImages() const { return selectedImages; }

private:
    std::vector<luma::Ref<luma::ImageWidget>> selectedImages;
};
