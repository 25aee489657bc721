/*
 * Turns script lines into engine calls and engine state into JSON. run reads one line at a time
 * and hands it to execute, which picks a command by its first word; a bad line throws, and run
 * alone turns that into a message and an exit code. Only frames and wait step the engine here,
 * through frame(); the other commands act between those steps. Dumps walk the node tree top down
 * and carry along whether everything above is shown, so rectangles are measured only for nodes on
 * the screen.
 */
#include "platform/HeadlessRunner.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/Widgets.h"

namespace luma {

namespace {

// The context keeps a reference to the engine, so it must not outlive it. The field savers use it
// to write a node reference as the node's path.
RefContext dumpContext(Engine& engine) {
    RefContext ctx;
    ctx.nodeToPath = [&engine](const SceneNode* n) { return engine.pathOf(n); };
    return ctx;
}

Json vec(Vec3 v) {
    return Json::array({floatForJson(v.x), floatForJson(v.y), floatForJson(v.z)});
}

// Splits a command line into words; "double quotes" keep blanks, \" escapes a quote.
std::vector<std::string> words(const std::string& line, std::vector<bool>* quoted = nullptr) {
    // A quote counts only at the start of a word: ab"c d" splits into ab"c and d". With `quoted`
    // given, one flag is appended per word, so a caller passing an empty vector can look up both
    // by the same index. The line a "b c" "" gives three words, the last one empty, flagged false,
    // true, true.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Blanks at the end of the line must not add an empty word; an empty word comes only from
        // "".
        if (i >= line.size()) break;
        std::string w;
        bool q = false;
        if (line[i] == '"') {
            q = true;
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w += line[i++];
            }
            if (i >= line.size()) throw std::runtime_error("unclosed quote");
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
        }
        out.push_back(w);
        if (quoted) quoted->push_back(q);
    }
    return out;
}

double number(const std::string& w, const char* what) {
    try {
        size_t used = 0;
        double d = std::stod(w, &used);
        // stod stops quietly at the first character it cannot use: "12px" reads as 12 with 2 of 4
        // characters used, and is refused here. It also accepts "inf" and "nan", hence the finite
        // test. The throw lands in the catch below, which words the message.
        if (used != w.size() || !std::isfinite(d)) throw std::invalid_argument(w);
        return d;
    } catch (const std::exception&) {
        throw std::runtime_error(std::string(what) + " must be a number: " + w);
    }
}

// A count of frames: plain decimal digits, so "0x10" or "1e3" is not taken for one.
long whole(const std::string& w, const char* what) {
    // Nine digits at most keep the value within even a 32-bit long, so stol cannot overflow. A
    // sign is refused too; 0 passes.
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error(std::string(what) + " needs a whole number of at most 9 digits: " + w);
    return std::stol(w);
}

// More frames than this in one command is a script error, not a long test.
constexpr double kMaxFramesPerCommand = 1e7;

}  // namespace

namespace {

Json rectJson(const DumpScreen& screen, const FloatRect& r) {
    // Converts output pixels to CSS pixels: at a ratio of 2, an x of 301 becomes 150.5. A ratio of
    // 0 or less counts as 1, which avoids dividing by it.
    const float k = screen.view.pixelRatio > 0 ? 1 / screen.view.pixelRatio : 1;
    auto round2 = [](float v) { return std::round(v * 100) / 100; };
    return Json::array({round2(r.x * k), round2(r.y * k), round2(r.w * k), round2(r.h * k)});
}

// A text's rectangle as the draw list lays it out, and its size in output pixels.
bool textRect(const DumpScreen& screen, const std::string& text, float fontSize, bool bold, bool fit,
              bool inside, const std::string& align, Vec2 size, Vec3 world, Vec3 scale, FloatRect& out,
              int& px) {
    const Viewport& v = screen.view;
    // A mirrored node has a negative scale but covers the same size, so only the magnitude counts.
    const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    px = v.textPixels(fontSize * sy);
    // px is set before this test, so the caller still gets the font size of an empty text, though
    // no rectangle.
    if (text.empty() || px < 1) return false;
    const FloatRect box = v.toPixels(world.x, world.y, size.x * sx, size.y * sy);
    TextSize t{box.w, box.h};
    if (screen.measure) {
        const float boxW = size.x * sx * v.scale;
        const TextAlign a = align == "left"    ? TextAlign::Left
                            : align == "right" ? TextAlign::Right
                                               : TextAlign::Center;
        fit = fit && size.x > 0;
        // A wrap width is passed only for a box with a width whose text is not fitted; the others
        // pass 0. The minimum of 1 keeps a very narrow box, say 0.3 pixels, from rounding to that
        // same 0.
        TextRun run{text, px, bold, size.x > 0 && !fit ? std::max(1, static_cast<int>(std::lround(boxW))) : 0,
                    a};
        std::string shortened;
        t = fit ? fitCaption(v, *screen.measure, run, boxW, shortened, Color{0, 0, 0, 1})
                : screen.measure->measure(run, Color{0, 0, 0, 1});
        // Read back from the run, because fitting may have settled on another size than the one
        // asked for.
        px = run.px;
        // Alignment moves the text only within a box that has a width; otherwise it stays centred
        // on the node. For a box at x 100, 200 wide, and a text 80 wide: centred 160, left 100,
        // right 220. Vertically it is centred in each case.
        float x = box.x + box.w / 2 - t.w / 2;
        if (size.x > 0 && a == TextAlign::Left) x = box.x;
        if (size.x > 0 && a == TextAlign::Right) x = box.x + box.w - t.w;
        out = FloatRect{x, box.y + box.h / 2 - t.h / 2, t.w, t.h};
        if (inside) out = v.keptInside(out);
        return true;
    }
    out = box;
    return true;
}

// The node itself is not what hides it: active, not scaled to 0, not being destroyed.
bool shownItself(const SceneNode& n) {
    return n.activeSelf() && !n.destroyPending() && n.localScale().x != 0 && n.localScale().y != 0;
}

// Shown: the node and every node above it.
bool shownOnScreen(const SceneNode& n) {
    for (const SceneNode* p = &n; p; p = p->parent())
        if (!shownItself(*p)) return false;
    return true;
}

// Call it only for a node already known to be shown; visibility is not tested here. The first
// match gives "screen": tap area, then image, then text. "textPx" is independent of that, so a
// tappable label reports its tap area together with its text size.
void addScreen(Json& j, const Engine& engine, const SceneNode& n, const DumpScreen& screen) {
    const Viewport& v = screen.view;
    Vec2 centre, size;
    const Vec3 world = n.position(), scale = n.lossyScale();
    if (engine.tapArea(n, centre, size)) {
        j["screen"] = rectJson(screen, v.toPixels(centre.x, centre.y, size.x, size.y));
    } else if (auto* img = n.getComponent<ImageWidget>(); img && img->enabled() && img->color.a > 0) {
        const Vec2 off = img->reachOffset(), sz = img->reachSize();
        const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
        j["screen"] =
            rectJson(screen, v.toPixels(world.x + off.x * sx, world.y + off.y * sy, sz.x * sx, sz.y * sy));
    }
    FloatRect r;
    int px = 0;
    bool drawn = false;
    // One text component at most is used. A disabled or fully transparent label falls through to
    // the next kind, and an input field yields a font size but no rectangle.
    if (auto* t = n.getComponent<TextLabel>(); t && t->enabled() && t->color.a > 0)
        drawn = textRect(screen, t->text, t->fontSize, t->bold, t->fit, t->inside, t->align, t->size, world,
                         scale, r, px);
    else if (auto* p = n.getComponent<PlainTextLabel>(); p && p->enabled() && p->color.a > 0)
        drawn = textRect(screen, p->text, p->fontSize, false, false, false, p->align, p->size, world, scale,
                         r, px);
    else if (auto* in = n.getComponent<TextInput>(); in && in->enabled())
        px = v.textPixels(in->fontSize * std::fabs(scale.y));
    if (drawn && !j.contains("screen")) j["screen"] = rectJson(screen, r);
    if (px > 0) j["textPx"] = std::round(px / (v.pixelRatio > 0 ? v.pixelRatio : 1) * 100) / 100;
}

// `shown` must already cover the node and everything above it. It governs only the screen keys: a
// hidden node is still dumped with its fields and children.
Json dumpOne(Engine& engine, const SceneNode& n, const DumpScreen& screen, bool shown) {
    RefContext ctx = dumpContext(engine);
    Json j = Json::object();
    j["name"] = n.name();
    j["tag"] = n.tag();
    j["active"] = n.activeSelf();
    j["pos"] = vec(n.localPosition());
    j["world"] = vec(n.position());
    j["scale"] = vec(n.localScale());
    j["index"] = n.siblingIndex();
    if (n.onTop()) j["onTop"] = true;
    if (auto* t = n.getComponent<TextLabel>())
        j["text"] = t->text;
    else if (auto* p = n.getComponent<PlainTextLabel>())
        j["text"] = p->text;
    if (auto* img = n.getComponent<ImageWidget>())
        j["image"] = {{"sprite", img->sprite},
                      {"color", FieldTraits<Color>::save(img->color, ctx)},
                      {"fill", floatForJson(img->fill)},
                      {"size", FieldTraits<Vec2>::save(img->size, ctx)}};
    if (auto* in = n.getComponent<TextInput>()) j["input"] = in->text;
    if (auto* b = n.getComponent<Button>()) {
        Json calls = Json::array();
        for (auto& c : b->onClick.calls)
            calls.push_back({{"target", engine.pathOf(c.target.get())}, {"call", c.call}});
        // A button without calls gets an empty array, so the key's presence alone tells that the
        // node has a button.
        j["button"] = calls;
    }
    if (auto* a = n.getComponent<AnimatorRef>())
        j["anim"] = {{"bools", FieldTraits<std::map<std::string, bool>>::save(a->bools, ctx)},
                     {"trigger", a->lastTrigger}};
    Json comps = Json::array();
    for (auto& c : n.components()) {
        Json cj = Json::object();
        cj["class"] = c->className();
        cj["enabled"] = c->enabled();
        for (auto& f : c->classInfo().fields) cj[f.name] = f.save(*c, ctx);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    if (shown) addScreen(j, engine, n, screen);
    Json kids = Json::array();
    // Once a node is hidden, false passes down to its whole subtree, with no walk back up to the
    // root for each child.
    for (auto& k : n.children()) kids.push_back(dumpOne(engine, *k, screen, shown && shownItself(*k)));
    j["children"] = std::move(kids);
    return j;
}

}  // namespace

// The subtree may start below a hidden parent, so the first flag comes from a full walk up to the
// root.
Json dumpNode(Engine& engine, const SceneNode& n, const DumpScreen& screen) {
    return dumpOne(engine, n, screen, shownOnScreen(n));
}

Json dumpScene(Engine& engine, const DumpScreen& screen) {
    Json roots = Json::array();
    for (auto& r : engine.roots()) roots.push_back(dumpNode(engine, *r, screen));
    return Json{{"roots", roots}};
}

Json dumpStore(Engine& engine) {
    Json j = Json::object();
    for (auto& e : engine.prefs().all()) {
        // Integers stay JSON numbers and texts stay strings, so a stored text "5" and an integer 5
        // can be told apart.
        if (e.isInt)
            j[e.key] = e.intValue;
        else
            j[e.key] = e.text;
    }
    return j;
}

// Throws rather than returning null, so the commands use the result without a test.
SceneNode* HeadlessRunner::node(const std::string& name) const {
    SceneNode* n = engine_.find(name);
    if (!n) throw std::runtime_error("node not found: " + name);
    return n;
}

void HeadlessRunner::frame() {
    // The callback replaces the engine's own step and must advance the engine itself: wait loops
    // until the engine's time has moved on.
    if (frame_)
        frame_(dt_);
    else
        engine_.runFrame(dt_);
}

bool HeadlessRunner::execute(const std::string& raw, std::ostream& out) {
    std::string line = raw;
    // Only the line ending goes: a typed text keeps its trailing spaces.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // A # starts a comment only as the first character after the blanks; further on it is ordinary
    // text.
    if (start == std::string::npos || line[start] == '#') return true;
    line = line.substr(start);
    std::string cmd = line.substr(0, line.find_first_of(" \t"));
    // Skips exactly one blank after the command, so echo and type keep any further ones.
    std::string rest = cmd.size() < line.size() ? line.substr(cmd.size() + 1) : "";

    // Handled before the line is split into words, so quotes and repeated blanks in the typed text
    // survive: type Name Ann  "B types Ann  "B.
    if (cmd == "type") {
        // type NODE TEXT: the rest of the line, as typed, is the field's text.
        std::vector<std::string> w = words(rest.substr(0, rest.find_first_of(" \t")));
        if (w.empty()) throw std::runtime_error("type needs a node");
        std::string nodeName = w[0];
        size_t cut = rest.find_first_of(" \t");
        std::string text = cut == std::string::npos ? "" : rest.substr(cut + 1);
        SceneNode* n = node(nodeName);
        if (!n->getComponent<TextInput>()) throw std::runtime_error(nodeName + " has no text input");
        engine_.typeText(n, text);
        return true;
    }

    std::vector<bool> quoted;
    std::vector<std::string> w = words(rest, &quoted);
    // Checks a minimum only; words beyond those a command uses are ignored.
    auto need = [&](size_t k) {
        if (w.size() < k) throw std::runtime_error(cmd + " needs " + std::to_string(k) + " argument(s)");
    };
    if (cmd == "frames") {
        need(1);
        const long n = whole(w[0], "frames");
        // The engine may ask to quit in the middle of the count; the remaining frames are then
        // dropped.
        for (long i = 0; i < n && !engine_.quitRequested(); ++i) frame();
    } else if (cmd == "wait") {
        need(1);
        double s = number(w[0], "wait");
        if (s < 0) throw std::runtime_error("wait needs seconds of 0 or more: " + w[0]);
        // Compared as doubles: the count itself may be far beyond any integer.
        if (s / dt_ > kMaxFramesPerCommand)
            throw std::runtime_error("wait " + w[0] + " would run more than " +
                                     std::to_string(static_cast<long long>(kMaxFramesPerCommand)) +
                                     " frames at this --dt");
        // The small slack absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, and
        // without it wait 1 would run an eleventh frame.
        double until = engine_.time() + s - 1e-9;
        while (engine_.time() < until && !engine_.quitRequested()) frame();
    } else if (cmd == "click") {
        need(1);
        engine_.click(node(w[0]));
    } else if (cmd == "press") {
        need(1);
        engine_.press(node(w[0]));
    } else if (cmd == "release") {
        need(1);
        engine_.release(node(w[0]));
    } else if (cmd == "pointer") {
        need(2);
        // Far beyond any screen, but within a float.
        auto coordinate = [&](const std::string& v, const char* what) {
            double d = number(v, what);
            if (std::fabs(d) > 1e9) throw std::runtime_error(std::string(what) + " is out of range: " + v);
            return static_cast<float>(d);
        };
        engine_.setPointer({coordinate(w[0], "x"), coordinate(w[1], "y")});
    } else if (cmd == "call") {
        need(2);
        SceneNode* n = node(w[0]);
        auto dot = w[1].find('.');
        if (dot == std::string::npos) throw std::runtime_error("call needs Class.operation");
        std::string cls = w[1].substr(0, dot), op = w[1].substr(dot + 1);
        SceneComponent* c = n->getComponentByClass(cls);
        if (!c) throw std::runtime_error(w[0] + " has no " + cls);
        if (!c->classInfo().findOp(op)) throw std::runtime_error(cls + " has no callable operation " + op);
        std::vector<CallArg> args;
        // Arguments follow the node and the operation, and their type comes from their look:
        // unquoted true is a bool, an unquoted word starting with a digit or minus must be a
        // number, the rest is text. Quotes force text, so "5" stays a string, and a word like 3rd
        // needs them.
        for (size_t i = 2; i < w.size(); ++i) {
            CallArg a;
            if (!quoted[i] && (w[i] == "true" || w[i] == "false"))
                a.value = w[i] == "true";
            else if (!quoted[i] && !w[i].empty() &&
                     (std::isdigit(static_cast<unsigned char>(w[i][0])) || w[i][0] == '-')) {
                double d = number(w[i], "argument");
                // 2 and 2.0 both become the integer 2, while 2.5 stays a double. Below 9e15, just
                // under 2^53, whole doubles are exact and fit a long long.
                if (d == std::floor(d) && std::fabs(d) < 9e15)
                    a.value = static_cast<long long>(d);
                else
                    a.value = d;
            } else {
                a.value = w[i];
            }
            args.push_back(std::move(a));
        }
        engine_.guarded("call " + w[1], [&] { callOperation(*c, op, args); });
    } else if (cmd == "dump") {
        // Asked again for each dump, so a change of the front end's screen between two commands is
        // taken into account.
        const DumpScreen screen = screen_ ? screen_() : DumpScreen{};
        Json j = w.empty() ? dumpScene(engine_, screen) : dumpNode(engine_, *node(w[0]), screen);
        // Replaces invalid UTF-8 in names or texts instead of throwing, which would end the
        // script.
        out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    } else if (cmd == "hit") {
        // hit X Y: the node a tap at this point of the screen reaches (CSS px from the top
        // left, as the dump's rectangles), or "none".
        need(2);
        const DumpScreen screen = screen_ ? screen_() : DumpScreen{};
        const float ratio = screen.view.pixelRatio;
        // The reverse of the dump's conversion: at a ratio of 2, hit 150 20 looks at output pixel
        // 300, 40.
        const Vec2 at = screen.view.toCanvas(static_cast<float>(number(w[0], "x")) * ratio,
                                             static_cast<float>(number(w[1], "y")) * ratio);
        SceneNode* n = engine_.hitTest(at);
        out << (n ? engine_.pathOf(n) : std::string("none")) << std::endl;
    } else if (cmd == "store") {
        out << dumpStore(engine_).dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    } else if (cmd == "screenshot") {
        // Written after the next drawn frame; headless there is nothing drawn to keep.
        need(1);
        // Without a screen service the command fails and ends the script, rather than passing with
        // no picture written.
        if (!engine_.services().screen || !engine_.services().screen->capture(w[0]))
            throw std::runtime_error("screenshot " + w[0] + " could not be taken");
    } else if (cmd == "echo") {
        // A marker a driving program can wait for (e.g. "this save has returned").
        out << rest << std::endl;
    } else if (cmd == "back") {
        engine_.pressBack();
    } else if (cmd == "quit") {
        return false;
    } else {
        throw std::runtime_error("unknown command: " + cmd);
    }
    return true;
}

int HeadlessRunner::run(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    int lineNo = 0;
    while (std::getline(script, line)) {
        // Blank and comment lines count too, so the number in an error message matches the script
        // as an editor shows it.
        ++lineNo;
        // A script saved by an editor that marks UTF-8 files.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        try {
            if (!execute(line, out)) return 0;
        } catch (const std::exception& e) {
            err << "script line " << lineNo << ": " << e.what() << std::endl;
            // The first error ends the run; later lines are not read.
            return 2;
        }
        // Tested after each line because the game can ask to quit by itself, with no quit command
        // in the script.
        if (engine_.quitRequested()) return 0;
    }
    return 0;
}

}  // namespace luma
