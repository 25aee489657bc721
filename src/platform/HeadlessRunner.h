#pragma once
// The headless runner: drives the engine from a line-based script (see README, "Running
// without a window"). Every dump/store answer is one line of JSON, flushed at once.

#include <functional>
#include <iosfwd>
#include <string>

#include "platform/Engine.h"

namespace luma {

// One line of JSON for a subtree: name, tag, active, pos, world, scale, index, text,
// image, input, button, anim, components (fields as the registry declares them), children.
Json dumpNode(Engine& engine, const SceneNode& node);
Json dumpScene(Engine& engine);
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

private:
    SceneNode* node(const std::string& name) const;
    void frame();
    Engine& engine_;
    double dt_;
    std::function<void(double)> frame_;
};

}  // namespace luma
