// The player record under "user", whatever text the store holds: reading it, restoring a
// household from it (templates looked up by the stored names) and writing it again must
// never crash; a record that reads must read back the same after a save, and a text that
// cannot be used must be kept aside in the store.
#include <memory>
#include <string>

#include "game/User.h"
#include "game/UserVO.h"
#include "house/House.h"
#include "items/Item.h"
#include "platform/Engine.h"
#include "platform/HeadlessRunner.h"
#include "platform/RecordJson.h"
#include "platform/TemplateStore.h"
#include "support/Doubles.h"

using namespace luma;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    std::optional<UserVO> vo = RecordJson::read<UserVO>(text);
    if (vo) {
        // What the game writes it must read back, unchanged.
        std::string once = RecordJson::write(*vo);
        std::optional<UserVO> again = RecordJson::read<UserVO>(once);
        if (!again) __builtin_trap();
        if (RecordJson::write(*again) != once) __builtin_trap();
    }

    // The real restore: a fresh run (a new engine resets every static) with the game's
    // templates, a "User" node, and the text in the store.
    EngineConfig cfg;
    cfg.assetsDir = LUMA_SOURCE_ASSETS;
    cfg.services.log = std::make_shared<MemoryLog>();
    Engine e(std::move(cfg));
    e.prefs().setString(UserVO::KEY, text);
    try {
        Json scene = Json::parse(R"({"name": "User", "components": [{"class": "User"}]})");
        SceneNode* root = e.addRoot(buildTree(e, scene, "Scenes/Fuzz"));
        User* user = root->getComponent<User>();
        bool loaded = user->loadUser();
        bool hasHouse = vo && e.templates().loadComponent<House>("Prefabs/House/" + vo->housePrefabName);
        if (loaded != hasHouse) __builtin_trap();
        if (loaded && (user->money < 0 || user->level < 1)) __builtin_trap();
        // A text the game could not use is kept aside before any save can replace it.
        if (!loaded && !text.empty()) {
            bool kept = false;
            for (const auto& entry : e.prefs().all())
                if (entry.key.rfind("user.unreadable", 0) == 0 && entry.text == text) kept = true;
            if (!kept) __builtin_trap();
        }
        // The restored household (templates that exist only) written out again.
        (void)UserVO::convertItemsToVO(user->getHouseItens());
        (void)UserVO::convertCharactersToVO(user->getCharacters());
        e.runFrame(1.0 / 60);
    } catch (const std::exception&) {
        // Refusing scene data is not what is fuzzed here; nothing else may throw.
        __builtin_trap();
    }
    return 0;
}
