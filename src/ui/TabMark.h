#pragma once
// The look of a tab whose page is open: `mark` is shown while `page` is active, whatever
// opened or closed the page (the tab itself, the shop's start, a refused back-yard tab).

#include "platform/Widgets.h"

class TabMark : public luma::SceneComponent {
    LUMA_COMPONENT(TabMark)
public:
    luma::Ref<luma::SceneNode> page;
    luma::Ref<luma::SceneNode> mark;

    void update() override;
    // It only follows other state: nothing to do until something else changes.
    double nextDue() const override { return kNever; }
};
