#pragma once
// Shows one window at a time and builds the house view: a copy of the player's house
// template with a copy of the house menu inside it. Sits on the node "UserInterface".

#include <vector>

#include "platform/Widgets.h"

class Window;
class User;

class UserInterfaceController : public luma::SceneComponent {
    LUMA_COMPONENT(UserInterfaceController)
public:
    luma::Ref<Window> actualWindow;  // the window to show
    std::vector<luma::Ref<luma::SceneNode>> windows;
    luma::Ref<User> user;
    luma::Ref<luma::SceneNode> houseMenuPrefab;
    luma::Ref<luma::SceneNode> houseInst;  // the house view currently built

    void awake() override;
    void updateRoom();
    void setNewRoom(Window* window);
    // The title's Play: the stored game when there is one, else a new game from `novoJogo`.
    void jogar(Window* novoJogo);
    void instantiateHouse();

private:
    void hideAllWindows();
    User* theUser();
};
