#include "ui/Pop.h"

#include "platform/Engine.h"
#include "platform/TemplateStore.h"

const luma::Color Pop::GANHO{0.18f, 0.49f, 0.2f, 1};
const luma::Color Pop::GASTO{0.85f, 0.36f, 0.31f, 1};
const luma::Color Pop::AVISO{0.31f, 0.69f, 0.65f, 1};

LUMA_REGISTER(Pop) {
    b.data("seconds", &Pop::seconds);
    b.data("texto", &Pop::texto);
    b.state("vivo", &Pop::vivo_);
}

Pop* Pop::mostrar(luma::Engine& engine, luma::Vec3 at, const std::string& text, luma::Color color,
                  bool moeda) {
    luma::SceneNode* tpl = engine.templates().load(TEMPLATE);
    if (!tpl) return nullptr;
    // A root of its own, added last: drawn over the house view and its windows.
    luma::SceneNode* n = engine.instantiate(*tpl);
    n->setPosition(at);
    Pop* p = n->getComponent<Pop>();
    if (!p) return nullptr;
    if (p->texto) {
        p->texto->setText(text);
        p->texto->color = color;
    }
    if (!moeda && n->childCount() > 0) n->child(0)->setActive(false);
    return p;
}

void Pop::ancorar(luma::Vec2 edge) {
    auto* a = node()->getComponent<luma::ScreenAnchor>();
    if (!a) a = node()->addComponent<luma::ScreenAnchor>();
    a->edge = edge;
    a->apply();
}

double Pop::nextDue() const {
    return engine().afterGameSeconds(seconds - vivo_);
}

void Pop::update() {
    vivo_ += engine().deltaTime();
    if (vivo_ >= seconds) node()->destroy();
}
