// A painted-wall record under its wall id, whatever text the store holds: applying it to
// a wall must never crash, must leave a picture inside the wallpapers (or none) and an
// opaque colour, and an unreadable text must stay in the store.
#include <memory>
#include <string>

#include "painting/PaintableVO.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/Widgets.h"
#include "support/Doubles.h"

using namespace luma;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // A fresh run with an empty memory store for every input.
    EngineConfig cfg;
    cfg.assetsDir = LUMA_SOURCE_ASSETS;
    cfg.services.log = std::make_shared<MemoryLog>();
    Engine e(std::move(cfg));

    const std::string wall = "Sala-1-2";
    e.prefs().setString(wall, text);
    ImageWidget image;
    image.sprite = "Texture/Rooms/wall";
    ImageWidget* applied = PaintableVO::getImageByID(e, wall, image);
    if (applied) {
        if (applied != &image) __builtin_trap();
        const std::string& s = image.sprite;
        if (s != "Texture/Rooms/wall" && !s.empty()) {
            if (s.rfind("Texture/Walls/", 0) != 0 || s.find("..") != std::string::npos) __builtin_trap();
            if (!e.assets().resolve(s, {".svg", ".png"})) __builtin_trap();
        }
        if (image.color.a != 1) __builtin_trap();
    } else if (!text.empty()) {
        bool kept = false;
        for (const auto& entry : e.prefs().all())
            if (entry.key.rfind(wall + ".unreadable", 0) == 0 && entry.text == text) kept = true;
        if (!kept) __builtin_trap();
    }
    return 0;
}
