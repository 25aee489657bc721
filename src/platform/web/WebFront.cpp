#include "platform/web/WebFront.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/HeadlessRunner.h"
#include "platform/Registry.h"
#include "platform/TemplateStore.h"
#include "platform/Widgets.h"

// ---- The page's side (web/app.js installs Module.luma before the game starts) ----

EM_JS(void, luma_js_log, (int error, const char* line), { Module.luma.log(error, UTF8ToString(line)); });
EM_JS(void, luma_js_open_url, (const char* url), { Module.luma.openUrl(UTF8ToString(url)); });
EM_JS(void, luma_js_save_committed, (double generation), { Module.luma.saveCommitted(generation); });
EM_JS(void, luma_js_measure, (const char* text, int px, int bold, int wrap, int align, float* out), {
    const size = Module.luma.measure(UTF8ToString(text), px, bold, wrap, align);
    HEAPF32[out >> 2] = size[0];
    HEAPF32[(out >> 2) + 1] = size[1];
});
EM_JS(void, luma_js_text_input, (int on, float x, float y, float w, float h),
      { Module.luma.textInput(on, x, y, w, h); });
EM_JS(void, luma_js_send_file, (const char* name, const char* bytes, int size),
      { Module.luma.sendFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)); });
EM_JS(void, luma_js_pick_file, (double maxBytes), { Module.luma.pickFile(maxBytes); });
EM_JS(int, luma_js_can_fullscreen, (), { return Module.luma.canFullscreen() ? 1 : 0; });
EM_JS(int, luma_js_is_fullscreen, (), { return Module.luma.isFullscreen() ? 1 : 0; });
EM_JS(void, luma_js_set_fullscreen, (int on), { Module.luma.setFullscreen(!!on); });
EM_JS(int, luma_js_saves_kept, (), { return Module.luma.savesKept(); });
EM_JS(void, luma_js_audio, (int op, double id, const char* file, int loop, float volume),
      { Module.luma.audio(op, id, UTF8ToString(file), loop, volume); });

namespace luma::web {

namespace {

class ConsoleLog : public Log {
public:
    void info(const std::string& line) override { luma_js_log(0, line.c_str()); }
    void error(const std::string& line) override { luma_js_log(1, line.c_str()); }
};

// Addresses open in a new tab; the rest is the desktop's (the device id file lives in the
// mirrored save folder, so it stays the same across visits).
class PageSystem : public System {
public:
    PageSystem(std::shared_ptr<System> base, std::string language)
        : base_(std::move(base)), language_(std::move(language)) {}
    void openUrl(const std::string& url) override {
        // Only web addresses: a save record or scene data must not run script in the page.
        bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
        for (char c : url)
            if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\') web = false;
        if (web) luma_js_open_url(url.c_str());
    }
    void quit() override {}  // a page is closed by its player, not by the game
    bool canQuit() override { return false; }
    bool inBrowser() override { return true; }
    bool backLeaves() override { return true; }
    // A tab can fill the screen (an installed app already does), from the player's tap.
    bool canFullscreen() override { return luma_js_can_fullscreen() != 0; }
    bool isFullscreen() override { return luma_js_is_fullscreen() != 0; }
    void setFullscreen(bool on) override { luma_js_set_fullscreen(on ? 1 : 0); }
    int savesKept() override { return luma_js_saves_kept(); }
    std::string deviceId() override { return base_->deviceId(); }
    std::string language() override { return language_; }

private:
    std::shared_ptr<System> base_;
    std::string language_;
};

// Each sound source is a voice of the page's Web Audio graph, named by its address.
class PageAudio : public Audio {
public:
    explicit PageAudio(const Assets& assets) : assets_(assets) {}
    void play(SoundSource& s) override {
        std::string file = clipFile(s.clip);
        if (file.empty()) return;
        luma_js_audio(0, id(s), file.c_str(), s.loop, s.volume);
    }
    void pause(SoundSource& s) override { luma_js_audio(1, id(s), "", 0, 0); }
    void stop(SoundSource& s) override { luma_js_audio(2, id(s), "", 0, 0); }
    void forget(SoundSource& s) override { luma_js_audio(2, id(s), "", 0, 0); }

private:
    static double id(const SoundSource& s) { return static_cast<double>(reinterpret_cast<uintptr_t>(&s)); }
    std::string clipFile(const std::string& name) {
        auto it = files_.find(name);
        if (it != files_.end()) return it->second;
        std::optional<std::filesystem::path> file = assets_.resolve(name, {".ogg", ".wav"});
        if (!file) file = assets_.resolve("Sounds/" + name, {".ogg", ".wav"});
        return files_[name] = file ? file->string() : std::string();
    }
    const Assets& assets_;
    std::unordered_map<std::string, std::string> files_;
};

// Save files go out as downloads and come in through the browser's file picker. The page
// reads the chosen file and hands it over; the game gets it at the start of the next frame.
class PageExchange : public SaveExchange {
public:
    Sent send(const std::string& fileName, const std::string& bytes) override {
        luma_js_send_file(fileName.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        return {fileName, true};
    }
    bool canPick() override { return true; }
    void pick(size_t maxBytes, std::function<void(const std::string&)> picked) override {
        picked_ = std::move(picked);
        chosen_.reset();
        luma_js_pick_file(static_cast<double>(maxBytes));
    }
    void chosen(std::string bytes) {
        if (picked_) chosen_ = std::move(bytes);
    }
    // The file the player chose since the last frame, for the game that asked for it.
    void deliver(Engine& engine) {
        if (!chosen_ || !picked_) return;
        auto picked = std::move(picked_);
        std::string bytes = std::move(*chosen_);
        picked_ = nullptr;
        chosen_.reset();
        engine.guarded("the chosen save file", [&] { picked(bytes); });
    }

private:
    std::function<void(const std::string&)> picked_;
    std::optional<std::string> chosen_;
};

std::unique_ptr<Front> front;
std::shared_ptr<PageExchange> exchange;
std::string answer;  // the last command's output, read by the page
std::vector<double> packed;
std::unique_ptr<SceneLoad> sceneLoad;  // the scene's load while it runs, a few steps a task

bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

Front::Front(std::unique_ptr<Engine> engine, std::shared_ptr<CopiedSaves> saves)
    : engine_(std::move(engine)), saves_(std::move(saves)), input_(*engine_, *this) {}

int Front::frame(double dt, int w, int h, float pixelRatio, Insets safe) {
    input_.beginFrame();
    for (auto& done : saves_->takeReady()) engine_->guarded("a save's confirmation", done);
    if (exchange) exchange->deliver(*engine_);
    const Viewport view = Viewport::fit(w, h, pixelRatio, safe);
    engine_->setScreen(view.shape());
    engine_->tick(dt);
    list_.build(*engine_, view, *this, input_.editing());
    // A frame that drew something is followed by a few more, so that what follows it
    // settles; one run only for a picture or a clock's own label is not (Engine::settle).
    if (!list_.damage().empty()) engine_->settle();
    engine_->endFrame();
    return static_cast<int>(list_.damage().size());
}

const std::string& Front::pictureFile(const std::string& asset) {
    auto it = pictures_.find(asset);
    if (it != pictures_.end()) return it->second;
    const Assets& assets = engine_->assets();
    std::optional<std::filesystem::path> file = assets.resolve(asset, {".svg", ".png"});
    if (!file && (endsWith(asset, ".svg") || endsWith(asset, ".png"))) file = assets.resolve(asset, {""});
    if (!file) engine_->log().error("picture not found: " + asset);
    return pictures_[asset] = file ? file->string() : std::string();
}

void Front::startTextInput(Vec2 centre, Vec2 size) {
    // The page places its hidden field over the game's, in device pixels.
    FloatRect r = list_.viewport().toPixels(centre.x, centre.y, size.x, size.y);
    typing_ = true;
    luma_js_text_input(1, r.x, r.y, r.w, r.h);
}

void Front::stopTextInput() {
    typing_ = false;
    luma_js_text_input(0, 0, 0, 0, 0);
}

TextSize Front::measure(const TextRun& run, Color) {
    // Measuring goes through the page's canvas: the same font and the same layout it draws.
    std::string key(run.text);
    key += '\x1f' + std::to_string(run.px) + ':' + std::to_string(run.bold) + ':' + std::to_string(run.wrap) +
           ':' + std::to_string(static_cast<int>(run.align));
    auto it = measured_.find(key);
    if (it != measured_.end()) return it->second;
    if (measured_.size() > 4000) measured_.clear();  // old labels, counters that moved on
    float size[2] = {0, 0};
    luma_js_measure(key.substr(0, run.text.size()).c_str(), run.px, run.bold, run.wrap,
                    static_cast<int>(run.align), size);
    return measured_[key] = TextSize{size[0], size[1], nullptr};
}

}  // namespace luma::web

using luma::web::answer;
using luma::web::exchange;
using luma::web::front;
using luma::web::packed;
using luma::web::sceneLoad;

extern "C" {

// Starts the game's engine: assets under /assets, the saves in /save (the page has filled
// it from IndexedDB already). The scene follows in luma_web_load, in tasks of their own, so
// that the page answers input in between. Returns 0, or 1 when the game cannot start (the
// reason is logged).
EMSCRIPTEN_KEEPALIVE int luma_web_start(const char* language) {
    using namespace luma;
    auto saves = std::make_shared<CopiedSaves>(
        [](uint64_t commit) { luma_js_save_committed(static_cast<double>(commit)); });
    EngineConfig config;
    config.assetsDir = "/assets";
    config.storeFile = "/save/lumavila.db";
    config.services.log = std::make_shared<web::ConsoleLog>();
    config.services.clock = makeSystemClock();
    config.services.system =
        std::make_shared<web::PageSystem>(makeDesktopSystem("/save", language, [] {}), language);
    config.services.saves = saves;
    web::exchange = std::make_shared<web::PageExchange>();
    config.services.exchange = web::exchange;
    std::unique_ptr<Engine> engine;
    try {
        engine = std::make_unique<Engine>(std::move(config));
    } catch (const std::exception& e) {
        luma_js_log(1, (std::string("lumavila: ") + e.what()).c_str());
        return 1;
    }
    engine->services().audio = std::make_shared<web::PageAudio>(engine->assets());
    front = std::make_unique<web::Front>(std::move(engine), saves);
    return 0;
}

// The game's scene, once the engine is there, in steps: the page runs a few of them in
// each task and answers input in between. Returns 1 while steps are left, 0 once the scene
// is in place, -1 (logged) when it cannot load.
EMSCRIPTEN_KEEPALIVE int luma_web_load() {
    if (!front) return -1;
    if (!sceneLoad)
        sceneLoad =
            std::make_unique<luma::SceneLoad>(front->engine(), "Scenes/Main", luma::SceneLoad::Pace::InSteps);
    if (sceneLoad->step()) return 1;
    const bool loaded = sceneLoad->loaded();
    sceneLoad.reset();
    if (!loaded) {
        luma_js_log(1, "lumavila: cannot load the scene Scenes/Main");
        return -1;
    }
    return 0;
}

// w x h device pixels, `ratio` of them to a CSS pixel; the safe area's margins in device pixels.
EMSCRIPTEN_KEEPALIVE int luma_web_frame(double dt, int w, int h, double ratio, double left, double top,
                                        double right, double bottom) {
    luma::Insets safe{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom)};
    return front ? front->frame(dt, w, h, static_cast<float>(ratio), safe) : 0;
}

// What keeps the game's frames coming, for finding it; "" when nothing does.
EMSCRIPTEN_KEEPALIVE const char* luma_web_due_because() {
    answer = front ? front->engine().dueNowBecause() : "";
    return answer.c_str();
}

// Seconds from now until the game's next frame has something to do: 0 at once, -1 not
// before input. The page sleeps until then (or until input, which wakes the game).
EMSCRIPTEN_KEEPALIVE double luma_web_due() {
    if (!front) return 0;
    if (front->textInputActive()) return 0;  // the caret blinks
    luma::Engine& e = front->engine();
    double due = e.nextFrameDue();
    if (std::isinf(due) && due > 0) return -1;
    return std::max(0.0, due - e.time());
}

// The frame's items that touch its damage (the page draws nothing else), packed for the
// page: 23 numbers each (see web/app.js, drawItems), strings as address and length into
// the wasm memory.
EMSCRIPTEN_KEEPALIVE const double* luma_web_items(int* count) {
    packed.clear();
    const auto& items = front->list().items();
    const auto& damage = front->list().damage();
    int kept = 0;
    for (const luma::DrawItem& d : items) {
        const luma::PixelRect b = d.bounds();
        if (std::none_of(damage.begin(), damage.end(),
                         [&](const luma::PixelRect& r) { return !luma::intersect(b, r).empty(); }))
            continue;
        ++kept;
        const std::string& s = d.kind == luma::DrawKind::Picture ? front->pictureFile(d.asset) : d.text;
        double row[] = {static_cast<double>(d.kind),
                        d.dst.x,
                        d.dst.y,
                        d.dst.w,
                        d.dst.h,
                        static_cast<double>(d.clip.x),
                        static_cast<double>(d.clip.y),
                        static_cast<double>(d.clip.w),
                        static_cast<double>(d.clip.h),
                        d.color.r,
                        d.color.g,
                        d.color.b,
                        d.color.a,
                        d.fill,
                        d.flipX ? 1.0 : 0.0,
                        static_cast<double>(d.rasterW),
                        static_cast<double>(d.rasterH),
                        static_cast<double>(d.corner),
                        static_cast<double>(d.px),
                        static_cast<double>(d.bold) + 2.0 * static_cast<double>(d.align),
                        static_cast<double>(reinterpret_cast<uintptr_t>(s.data())),
                        static_cast<double>(s.size())};
        packed.insert(packed.end(), std::begin(row), std::end(row));
        packed.push_back(static_cast<double>(d.wrap));
    }
    *count = kept;
    return packed.data();
}

// The parts of the output that changed, four numbers each.
EMSCRIPTEN_KEEPALIVE const int* luma_web_damage(int* count) {
    const auto& damage = front->list().damage();
    *count = static_cast<int>(damage.size());
    return reinterpret_cast<const int*>(damage.data());
}

// The page lost what it drew (a resize, a picture that arrived): draw everything again.
EMSCRIPTEN_KEEPALIVE void luma_web_redraw() {
    if (front) front->list().forget();
    if (front) front->engine().wake();
}

// Pointer events in device pixels. kind: 0 mouse or pen, 1 touch; phase: 0 down, 1 move, 2 up.
EMSCRIPTEN_KEEPALIVE void luma_web_pointer(int kind, int phase, double id, float x, float y) {
    if (!front) return;
    front->engine().wake();
    luma::PointerInput& in = front->input();
    luma::Vec2 p{x, y};
    if (kind == 1) {
        long long finger = static_cast<long long>(id);
        if (phase == 0) in.fingerDown(finger, p);
        if (phase == 1) in.fingerMoved(finger, p);
        if (phase == 2) in.fingerUp(finger, p);
    } else {
        if (phase == 1)
            in.mouseMoved(p);
        else
            in.mouseButton(phase == 0, p);
    }
}

// Typing from the page's hidden field: 0 committed text, 1 composition, 2 backspace,
// 3 enter, 4 escape. Returns 1 when the game took it.
EMSCRIPTEN_KEEPALIVE int luma_web_text(int what, const char* text) {
    if (!front) return 0;
    front->engine().wake();
    luma::PointerInput& in = front->input();
    switch (what) {
        case 0:
            in.type(text);
            return 1;
        case 1:
            in.compose(text);
            return 1;
        case 2:
            return in.key(luma::EditKey::Backspace);
        case 3:
            return in.key(luma::EditKey::Enter);
        default:
            return in.key(luma::EditKey::Escape);
    }
}

// The save file the player chose in the picker (at most the size the game asked for).
EMSCRIPTEN_KEEPALIVE void luma_web_file_chosen(const char* bytes, int size) {
    if (exchange && size >= 0) exchange->chosen(std::string(bytes, static_cast<size_t>(size)));
    if (front) front->engine().wake();
}

EMSCRIPTEN_KEEPALIVE void luma_web_saves_safe(double generation) {
    if (front) front->saves().copiedUpTo(static_cast<uint64_t>(generation));
    if (front) front->engine().wake();
}

// Calls Class.operation on the first component of that class in the scene (the page's
// save when it is hidden or closed). Returns 1 when it was there.
EMSCRIPTEN_KEEPALIVE int luma_web_call(const char* classDotOperation) {
    if (!front) return 0;
    std::string what = classDotOperation;
    size_t dot = what.find('.');
    if (dot == std::string::npos) return 0;
    front->engine().wake();
    std::string cls = what.substr(0, dot), op = what.substr(dot + 1);
    std::function<luma::SceneComponent*(luma::SceneNode&)> search =
        [&](luma::SceneNode& n) -> luma::SceneComponent* {
        if (!n.activeInHierarchy()) return nullptr;
        if (luma::SceneComponent* c = n.getComponentByClass(cls)) return c;
        for (auto& child : n.children())
            if (luma::SceneComponent* c = search(*child)) return c;
        return nullptr;
    };
    for (auto& root : front->engine().roots()) {
        if (luma::SceneComponent* c = search(*root)) {
            if (!c->classInfo().findOp(op)) return 0;
            front->engine().guarded(what, [&] { luma::callOperation(*c, op, {}); });
            return 1;
        }
    }
    return 0;
}

// The browser's Back: closes the window on top, or the game's menu; read the answer after
// the next frame with luma_web_back_left.
EMSCRIPTEN_KEEPALIVE void luma_web_back() {
    if (!front) return;
    front->engine().wake();
    front->engine().backLeft();  // an Escape typed earlier is not this Back
    if (!front->engine().clickCancel()) front->engine().pressBack();
}

// 1 when the last Back found nothing to close: the page asks before leaving.
EMSCRIPTEN_KEEPALIVE int luma_web_back_left() {
    return front && front->engine().backLeft() ? 1 : 0;
}

// The page was hidden (1) or shown again (0): the game saves by itself when hidden, as a
// phone's app does when it goes to the background.
EMSCRIPTEN_KEEPALIVE void luma_web_paused(int paused) {
    if (front) front->engine().applicationPause(paused != 0);
    if (front) front->engine().wake();
}

// One headless-runner command (dump, store, click ...), for the browser tests; the answer
// is what the command printed, or the error.
EMSCRIPTEN_KEEPALIVE const char* luma_web_command(const char* line) {
    if (!front) return "";
    front->engine().wake();
    std::ostringstream out;
    luma::HeadlessRunner runner(front->engine(), 1.0 / 60);
    runner.measureOn([] { return luma::DumpScreen{front->list().viewport(), front.get()}; });
    try {
        runner.execute(line, out);
        answer = out.str();
    } catch (const std::exception& e) {
        answer = std::string("error: ") + e.what();
    }
    return answer.c_str();
}

}  // extern "C"
