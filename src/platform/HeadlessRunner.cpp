#include "platform/HeadlessRunner.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/Widgets.h"

namespace luma {

namespace {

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
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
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
        if (used != w.size() || !std::isfinite(d)) throw std::invalid_argument(w);
        return d;
    } catch (const std::exception&) {
        throw std::runtime_error(std::string(what) + " must be a number: " + w);
    }
}

// A count of frames: plain decimal digits, so "0x10" or "1e3" is not taken for one.
long whole(const std::string& w, const char* what) {
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error(std::string(what) + " needs a whole number of at most 9 digits: " + w);
    return std::stol(w);
}

// More frames than this in one command is a script error, not a long test.
constexpr double kMaxFramesPerCommand = 1e7;

}  // namespace

Json dumpNode(Engine& engine, const SceneNode& n) {
    RefContext ctx = dumpContext(engine);
    Json j = Json::object();
    j["name"] = n.name();
    j["tag"] = n.tag();
    j["active"] = n.activeSelf();
    j["pos"] = vec(n.localPosition());
    j["world"] = vec(n.position());
    j["scale"] = vec(n.localScale());
    j["index"] = n.siblingIndex();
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
    Json kids = Json::array();
    for (auto& k : n.children()) kids.push_back(dumpNode(engine, *k));
    j["children"] = std::move(kids);
    return j;
}

Json dumpScene(Engine& engine) {
    Json roots = Json::array();
    for (auto& r : engine.roots()) roots.push_back(dumpNode(engine, *r));
    return Json{{"roots", roots}};
}

Json dumpStore(Engine& engine) {
    Json j = Json::object();
    for (auto& e : engine.prefs().all()) {
        if (e.isInt)
            j[e.key] = e.intValue;
        else
            j[e.key] = e.text;
    }
    return j;
}

SceneNode* HeadlessRunner::node(const std::string& name) const {
    SceneNode* n = engine_.find(name);
    if (!n) throw std::runtime_error("node not found: " + name);
    return n;
}

void HeadlessRunner::frame() {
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
    if (start == std::string::npos || line[start] == '#') return true;
    line = line.substr(start);
    std::string cmd = line.substr(0, line.find_first_of(" \t"));
    std::string rest = cmd.size() < line.size() ? line.substr(cmd.size() + 1) : "";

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
    auto need = [&](size_t k) {
        if (w.size() < k) throw std::runtime_error(cmd + " needs " + std::to_string(k) + " argument(s)");
    };
    if (cmd == "frames") {
        need(1);
        const long n = whole(w[0], "frames");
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
        for (size_t i = 2; i < w.size(); ++i) {
            CallArg a;
            if (!quoted[i] && (w[i] == "true" || w[i] == "false"))
                a.value = w[i] == "true";
            else if (!quoted[i] && !w[i].empty() &&
                     (std::isdigit(static_cast<unsigned char>(w[i][0])) || w[i][0] == '-')) {
                double d = number(w[i], "argument");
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
        Json j = w.empty() ? dumpScene(engine_) : dumpNode(engine_, *node(w[0]));
        out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    } else if (cmd == "store") {
        out << dumpStore(engine_).dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    } else if (cmd == "screenshot") {
        // Written after the next drawn frame; headless there is nothing drawn to keep.
        need(1);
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
        ++lineNo;
        // A script saved by an editor that marks UTF-8 files.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        try {
            if (!execute(line, out)) return 0;
        } catch (const std::exception& e) {
            err << "script line " << lineNo << ": " << e.what() << std::endl;
            return 2;
        }
        if (engine_.quitRequested()) return 0;
    }
    return 0;
}

}  // namespace luma
