#pragma once
// The headless runner: drives the engine from a line-based script (see README, "Running
// without a window"). Every dump/store answer is one line of JSON, flushed at once.

#include <functional>
#include <iosfwd>
#include <string>

#include "platform/DrawList.h"
#include "platform/Engine.h"

namespace luma {

// The screen a dump measures its rectangles on: the front end's viewport, and its texts'
// measure (none: a text without a box of its own gets no width).
struct DumpScreen {
    Viewport view;
    TextMeasure* measure = nullptr;
};

// One line of JSON for a subtree: name, tag, active, pos, world, scale, index, text,
// image, input, button, anim, components (fields as the registry declares them), children.
// A node shown on the screen that draws or takes taps also gets "screen": [x, y, w, h],
// its rectangle from the screen's top left corner in CSS pixels (window pixels on a
// desktop): the tap area for what takes taps, else what it draws; a text its "textPx";
// a window drawn above the rest "onTop".
Json dumpNode(Engine& engine, const SceneNode& node, const DumpScreen& screen = {});
Json dumpScene(Engine& engine, const DumpScreen& screen = {});
Json dumpStore(Engine& engine);

class HeadlessRunner {
public:
    HeadlessRunner(Engine& engine, double dt) : engine_(engine), dt_(dt) {}
    // Frames go through `frame` instead (the window runs a script this way: draw and
    // present every frame, so `screenshot` shows what a player would see).
    HeadlessRunner(Engine& engine, double dt, std::function<void(double)> frame)
        : engine_(engine), dt_(dt), frame_(std::move(frame)) {}
    // Runs the script; returns 0 at its end or on quit, 2 on a script error.
    int run(std::istream& script, std::ostream& out, std::ostream& err);
    // Runs one command line; throws std::runtime_error with a message on a script error.
    // Returns false when the command was quit.
    bool execute(const std::string& line, std::ostream& out);
    // Where dumps measure their rectangles (a window or a page: their own screen).
    void measureOn(std::function<DumpScreen()> screen) { screen_ = std::move(screen); }

private:
    SceneNode* node(const std::string& name) const;
    void frame();
    Engine& engine_;
    double dt_;
    std::function<void(double)> frame_;
    std::function<DumpScreen()> screen_;
};

}  // namespace luma
