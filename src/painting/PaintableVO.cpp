#include "painting/PaintableVO.h"

#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/UnreadableRecord.h"
#include "platform/Widgets.h"

namespace {

const char* const kWallpapers = "Texture/Walls/";

}  // namespace

std::string PaintableVO::colorText(const luma::Color& c) {
    return luma::toHexColor(c).substr(0, 6);
}

std::string PaintableVO::spriteNameOf(const std::string& spritePath) {
    auto slash = spritePath.rfind('/');
    return slash == std::string::npos ? spritePath : spritePath.substr(slash + 1);
}

void PaintableVO::savePaintVO(luma::Engine& engine, const std::string& paintID,
                              const luma::ImageWidget& colorIMG) {
    id = paintID;
    colorRGB = colorText(colorIMG.color);
    spriteName = colorIMG.hasSprite() ? spriteNameOf(colorIMG.sprite) : std::string();
    engine.prefs().setString(id, luma::RecordJson::write(*this));
}

luma::ImageWidget* PaintableVO::getImageByID(luma::Engine& engine, const std::string& id,
                                             luma::ImageWidget& image) {
    std::optional<std::string> text = engine.prefs().getString(id);
    if (!text || text->empty()) return nullptr;
    std::optional<PaintableVO> record = luma::RecordJson::read<PaintableVO>(*text);
    if (!record) {
        // The wall's next painting would replace it: the text is copied aside first, once.
        keepUnreadableRecord(engine, id, *text);
        return nullptr;
    }
    // A record without a wallpaper is a plain colour: painted, the wall showed no picture,
    // and after a restart it must not show its texture tinted either.
    std::string path = record->spriteName.empty() ? std::string() : kWallpapers + record->spriteName;
    // Assets refuses unsafe names, so a stored name cannot reach outside the assets.
    image.sprite = !path.empty() && engine.assets().resolve(path, {".svg", ".png"}) ? path : std::string();
    luma::Color c;
    if (image.hasSprite()) {
        // A wallpaper was put up in white; the record keeps its swatch's colour.
        image.color = {1, 1, 1, 1};
    } else if (!record->colorRGB.empty() && luma::parseHexColor("#" + record->colorRGB, c)) {
        c.a = 1;
        image.color = c;
    }
    return &image;
}
