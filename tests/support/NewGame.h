#pragma once
// A new game played in a test world on the game's own assets: from the title, house casa-a
// named "Casa", a character of `kind` named `name`. It ends in the house view.

#include <gtest/gtest.h>

#include <string>

#include "support/TestWorld.h"

namespace luma::test {

inline void newGame(TestWorld& w, const std::string& kind = "ana", const std::string& name = "Ana") {
    ASSERT_TRUE(w.engine->loadScene("Scenes/Main"));
    w.frames(2);
    auto click = [&](const std::string& path) {
        SceneNode* n = w.find(path);
        ASSERT_NE(n, nullptr) << path;
        w.engine->click(n);
    };
    click("Jogar");
    w.frames(1);
    click("casa-a");
    w.engine->typeText(w.find("HouseChoice/NameChoice/Input"), "Casa");
    click("Comprar");
    w.frames(1);
    click("Slot-" + kind);
    w.engine->typeText(w.find("CharacterWindow/NameChoice/Input"), name);
    click("CharacterWindow/NameChoice/Confirm");
    w.frames(2);
}

}  // namespace luma::test
