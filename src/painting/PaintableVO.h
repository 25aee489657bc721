#pragma once
// The stored look of one painted wall, under the key equal to the wall id.

#include <string>

namespace luma {
class Engine;
class ImageWidget;
struct Color;
}  // namespace luma

class PaintableVO {
public:
    std::string id;
    std::string colorRGB;
    std::string spriteName;

    template <class V>
    void fields(V& v) {
        v("id", id);
        v("colorRGB", colorRGB);
        v("spriteName", spriteName);
    }

    // Fills the record from the swatch and stores it under paintID.
    void savePaintVO(luma::Engine& engine, const std::string& paintID, const luma::ImageWidget& colorIMG);
    // Applies the stored record of that wall to image and gives it back; none when
    // nothing readable is stored.
    static luma::ImageWidget* getImageByID(luma::Engine& engine, const std::string& id,
                                           luma::ImageWidget& image);

    // "RRGGBB": each channel times 255, rounded half to even, kept within 0..255.
    static std::string colorText(const luma::Color& c);
    // The picture's own name: the last part of its asset path.
    static std::string spriteNameOf(const std::string& spritePath);
};
