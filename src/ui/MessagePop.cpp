#include "ui/MessagePop.h"

#include <algorithm>

#include "platform/Engine.h"
#include "ui/SoundEffects.h"

luma::Ref<MessagePop> MessagePop::INSTANCE;
int MessagePop::type = 0;

LUMA_REGISTER(MessagePop) {
    b.data("successGO", &MessagePop::successGO);
    b.data("failGO", &MessagePop::failGO);
    b.data("text", &MessagePop::text);
    b.data("textBG", &MessagePop::textBG);
    b.state("textoSuccess", &MessagePop::textoSuccess);
    b.state("textoFail", &MessagePop::textoFail);
    b.staticState("INSTANCE", &MessagePop::INSTANCE);
    b.staticState("type", &MessagePop::type);
    b.staticOp("showSuccess", &MessagePop::showSuccess);
    b.staticOp("showFail", &MessagePop::showFail);
    b.staticOp("showEmptyText", &MessagePop::showEmptyText);
    b.op("desativarPops", &MessagePop::desativarPops);
    b.op("desativarTextos", &MessagePop::desativarTextos);
    b.resetStatics([] {
        MessagePop::INSTANCE = nullptr;
        MessagePop::type = 0;
    });
}

namespace {
luma::TextLabel* firstChildLabel(const luma::Ref<luma::SceneNode>& pop) {
    if (!pop || pop->childCount() == 0) return nullptr;
    return pop->child(0)->getComponent<luma::TextLabel>();
}
void setActive(const luma::Ref<luma::SceneNode>& n, bool on) {
    if (n) n->setActive(on);
}
}  // namespace

void MessagePop::awake() {
    INSTANCE = this;
    textoSuccess = firstChildLabel(successGO);
    textoFail = firstChildLabel(failGO);
    desativarPops();
    desativarTextos();
}

void MessagePop::desativarPops() {
    setActive(successGO, false);
    setActive(failGO, false);
    if (INSTANCE) INSTANCE->cancelInvoke("desativarPops");
}

void MessagePop::desativarTextos() {
    setActive(textBG, false);
    if (INSTANCE) INSTANCE->cancelInvoke("desativarTextos");
}

void MessagePop::showSuccess(const std::optional<std::string>& texto) {
    MessagePop* m = INSTANCE.get();
    if (!m) return;
    if (m->textoSuccess) m->textoSuccess->setText(texto);
    type = 0;
    m->desativarPops();
    setActive(m->successGO, true);
    m->invoke("desativarPops", HIDE_AFTER);
}

void MessagePop::showFail(const std::optional<std::string>& texto) {
    MessagePop* m = INSTANCE.get();
    if (!m) return;
    if (m->textoFail) m->textoFail->setText(texto);
    type = 0;
    m->desativarPops();
    setActive(m->failGO, true);
    m->invoke("desativarPops", HIDE_AFTER);
    SoundEffects::play(m->engine(), SoundEffects::REFUSE);
}

void MessagePop::hideFail(const std::optional<std::string>& texto) {
    MessagePop* m = INSTANCE.get();
    if (!texto || !m || !m->failGO || !m->failGO->activeSelf() || !m->textoFail) return;
    if (m->textoFail->text == *texto) setActive(m->failGO, false);
}

void MessagePop::keepShownText(float x, float y) {
    luma::SceneNode* bg = textBG.get();
    if (!bg || !bg->activeSelf() || !bg->parent()) return;
    const luma::Vec3 at = bg->localPosition();
    // At the same place the newer text simply takes over.
    if (at.x == x && at.y == y) return;
    const double until = textShownAt_ + HIDE_AFTER;
    if (until <= engine().time()) return;
    luma::SceneNode* copy = engine().instantiate(*bg, bg->parent());
    copy->setLocalPosition(at);
    kept_.push_back({copy, until});
}

double MessagePop::nextDue() const {
    double due = kNever;
    for (const auto& k : kept_) due = std::min(due, k.node ? k.until : kEveryFrame);
    return due;
}

void MessagePop::update() {
    const double now = engine().time();
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (!it->node || it->until <= now) {
            if (luma::SceneNode* n = it->node.get()) n->destroy();
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
}

void MessagePop::showEmptyText(const std::optional<std::string>& texto, float x, float y) {
    MessagePop* m = INSTANCE.get();
    if (!m) return;
    m->keepShownText(x, y);
    m->textShownAt_ = m->engine().time();
    if (m->text) {
        if (auto* label = m->text->getComponent<luma::TextLabel>()) label->setText(texto);
    }
    if (m->textBG) m->textBG->setLocalPosition({x, y, 0});
    m->desativarTextos();
    setActive(m->textBG, true);
    m->invoke("desativarTextos", HIDE_AFTER);
}
