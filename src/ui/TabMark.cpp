#include "ui/TabMark.h"

LUMA_REGISTER(TabMark) {
    b.data("page", &TabMark::page);
    b.data("mark", &TabMark::mark);
}

void TabMark::update() {
    luma::SceneNode* m = mark.get();
    if (!m) return;
    const bool open = page && page->activeSelf();
    if (m->activeSelf() != open) m->setActive(open);
}
