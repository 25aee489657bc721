#pragma once
// The browser front end's C++ half: the engine's services in a web page (console, Web
// Audio, window.open, the browser's language, saves mirrored to IndexedDB), the draw list
// handed to the page's canvas code, and pointer and keyboard events from the page. The page
// (web/app.js) calls the functions in WebFront.cpp's extern "C" block.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CopiedSaves.h"
#include "platform/DrawList.h"
#include "platform/Engine.h"
#include "platform/PointerInput.h"

namespace luma::web {

class Front : public PointerHost, public TextMeasure {
public:
    Front(std::unique_ptr<Engine> engine, std::shared_ptr<CopiedSaves> saves);

    // One frame of dt seconds on an output of w x h device pixels (pixelRatio of them to a
    // CSS pixel, the safe area inside `safe`). Returns how many parts of the output changed
    // (0: nothing to draw).
    int frame(double dt, int w, int h, float pixelRatio = 1, Insets safe = {});

    Engine& engine() { return *engine_; }
    PointerInput& input() { return input_; }
    const DrawList& list() const { return list_; }
    DrawList& list() { return list_; }
    CopiedSaves& saves() { return *saves_; }
    // The page's own asset file for a picture's asset path; "" when there is none.
    const std::string& pictureFile(const std::string& asset);

    Vec2 toCanvas(Vec2 point) const override { return list_.viewport().toCanvas(point.x, point.y); }
    void startTextInput(Vec2 centre, Vec2 size) override;
    void stopTextInput() override;
    bool textInputActive() const override { return typing_; }
    TextSize measure(const TextRun& run, Color color) override;

private:
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<CopiedSaves> saves_;
    PointerInput input_;
    DrawList list_;
    bool typing_ = false;
    std::unordered_map<std::string, std::string> pictures_;
    std::unordered_map<std::string, TextSize> measured_;
};

}  // namespace luma::web
