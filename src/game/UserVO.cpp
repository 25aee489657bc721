/*
 * Turns the live household into plain values that can be stored as text, and builds characters and
 * items back from them. On a save, setUserValues copies the live state and saveUser writes it as
 * one text under KEY. On a load, loadUser parses that text and rejects values out of range; the
 * caller then has getCharacter and getItems create detached copies of the templates. The node name
 * saved with each object is the link between the two directions, as it picks the template. Deleted
 * objects are left out of a save, and a missing template gives null on a load.
 */
#include "game/UserVO.h"

#include "characters/Character.h"
#include "items/Item.h"
#include "platform/Engine.h"
#include "platform/RecordJson.h"
#include "platform/TemplateStore.h"

// Cuts "(Clone)" out of a node's name so that it matches its template again. The search resumes
// where the text was cut: "Bed(Clone)(Clone)" loses the first mark at position 3, then the second
// at the same position, and ends as "Bed".
std::string withoutClone(std::string name) {
    static const std::string clone = "(Clone)";
    for (size_t at = name.find(clone); at != std::string::npos; at = name.find(clone, at))
        name.erase(at, clone.size());
    return name;
}

// Replaces the lists instead of adding to them, so one UserVO can be refilled at every save.
// houseName is not among these values; User::saveUser sets it separately before writing.
void UserVO::setUserValues(const std::vector<luma::Ref<Character>>& sceneCharacters,
                           const std::vector<luma::Ref<Item>>& houseItems_,
                           const std::string& housePrefabName_, double money_, int expAtual_, int level_,
                           int houseLvl_) {
    characters = convertCharactersToVO(sceneCharacters);
    houseItems = convertItemsToVO(houseItems_);
    housePrefabName = housePrefabName_;
    money = money_;
    expAtual = expAtual_;
    level = level_;
    houseLvl = houseLvl_;
    itemControlId = Item::controlID;
}

std::vector<CharacterVO> UserVO::convertCharactersToVO(const std::vector<luma::Ref<Character>>& characters) {
    std::vector<CharacterVO> out;
    for (const auto& ref : characters) {
        const Character* c = ref.get();
        if (!c || !c->node()) continue;  // a character already deleted has nothing to keep
        CharacterVO vo;
        vo.brincando = c->brincando;
        vo.tomandoBanho = c->tomandoBanho;
        vo.dormindo = c->dormindo;
        vo.comodoAtual = c->comodoAtual;
        vo.energiaAtual = c->energiaAtual;
        vo.felicidadeAtual = c->felicidadeAtual;
        vo.fomeAtual = c->fomeAtual;
        vo.genero = c->genero;
        vo.nome = c->nome;
        vo.prefabName = c->node()->name();
        out.push_back(std::move(vo));
    }
    return out;
}

std::vector<ItemVO> UserVO::convertItemsToVO(const std::vector<luma::Ref<Item>>& items) {
    std::vector<ItemVO> out;
    for (const auto& ref : items) {
        const Item* item = ref.get();
        if (!item || !item->node()) continue;
        out.push_back(convertItemToVO(*item));
    }
    return out;
}

// The item must have a node, which convertItemsToVO checks beforehand. UserSaveText also writes
// single items through here, so both ways of saving take the same values.
ItemVO UserVO::convertItemToVO(const Item& item) {
    const luma::SceneNode* n = item.node();
    ItemVO vo;
    if (n->parent()) {
        vo.posX = n->localPosition().x;
        vo.posY = n->localPosition().y;
        vo.siblingIndex = n->siblingIndex();
    } else {
        // Not placed yet (restored, the house view has not furnished its rooms): the
        // item still holds where it belongs, its own node does not.
        vo.posX = item.getPosX();
        vo.posY = item.getPosY();
        vo.siblingIndex = item.getSiblingIndex();
    }
    vo.prefabName = n->name();
    vo.comodoName = item.getComodoName();
    vo.id = item.getId();
    return vo;
}

void UserVO::saveUser(luma::Engine& engine) const {
    engine.prefs().setString(KEY, luma::RecordJson::write(*this));
}

// Returns a new record and leaves this one unchanged. The result is empty for absent or empty
// text, text that does not parse, and a value out of range.
std::optional<UserVO> UserVO::loadUser(luma::Engine& engine) const {
    std::optional<std::string> text = engine.prefs().getString(KEY);
    if (!text || text->empty()) return std::nullopt;
    std::optional<UserVO> vo = luma::RecordJson::read<UserVO>(*text);
    if (vo && vo->outOfRange()) return std::nullopt;
    return vo;
}

// Names the first value found out of range, or returns nothing when all checked values fit. The
// limits themselves are allowed; itemControlId must also not be negative.
std::optional<std::string> UserVO::outOfRange() const {
    auto out = [](int v) { return v > MAX_COUNT || v < -MAX_COUNT; };
    if (out(expAtual)) return std::string("expAtual");
    if (out(level)) return std::string("level");
    if (out(houseLvl)) return std::string("houseLvl");
    // The next purchase takes itemControlId + 1.
    if (itemControlId < 0 || out(itemControlId)) return std::string("itemControlId");
    for (const ItemVO& i : houseItems)
        if (out(i.id) || out(i.siblingIndex)) return "the item " + std::to_string(i.id);
    for (const CharacterVO& c : characters)
        if (out(c.energiaAtual) || out(c.fomeAtual) || out(c.felicidadeAtual) || out(c.comodoAtual))
            return "the character " + c.nome;
    return std::nullopt;
}

Character* CharacterVO::getCharacter(luma::Engine& engine) const {
    luma::SceneNode* tpl = engine.templates().load("Prefabs/Character/" + withoutClone(prefabName));
    if (!tpl || !tpl->getComponent<Character>()) return nullptr;
    Character* c = engine.instantiateDetached(*tpl)->getComponent<Character>();
    c->dormindo = dormindo;
    c->tomandoBanho = tomandoBanho;
    c->brincando = brincando;
    c->energiaAtual = energiaAtual;
    c->fomeAtual = fomeAtual;
    c->felicidadeAtual = felicidadeAtual;
    c->nome = nome;
    c->comodoAtual = comodoAtual;
    c->genero = genero;
    // Watching is not part of the record, so a restored character starts with it off, whatever its
    // template holds.
    c->assistindo = false;
    return c;
}

namespace {

std::string itemResource(const std::string& prefabName) {
    return "Prefabs/Items/" + withoutClone(prefabName);
}

// Null also when the template has no Item, so callers can use the component of its copy without
// another check.
luma::SceneNode* itemTemplate(luma::Engine& engine, const std::string& prefabName) {
    luma::SceneNode* tpl = engine.templates().load(itemResource(prefabName));
    return tpl && tpl->getComponent<Item>() ? tpl : nullptr;
}

}  // namespace

Item* ItemVO::getItem(luma::Engine& engine) const {
    luma::SceneNode* tpl = itemTemplate(engine, prefabName);
    return tpl ? restore(engine.instantiateDetached(*tpl)->getComponent<Item>()) : nullptr;
}

// Result k belongs to record k; User::loadRecord relies on this to name the item it skipped.
std::vector<Item*> ItemVO::getItems(luma::Engine& engine, const std::vector<ItemVO>& records) {
    std::vector<std::string> names;
    for (const ItemVO& r : records) names.push_back(itemResource(r.prefabName));
    engine.templates().preload(names);
    // A record whose template is missing keeps its place in the list, as nullptr.
    std::vector<Item*> items(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i)
        if (const luma::SceneNode* t = itemTemplate(engine, records[i].prefabName))
            items[i] = records[i].restore(engine.instantiateDetached(*t)->getComponent<Item>());
    return items;
}

// The item must not be null. preencherItem comes last, once the saved values are in place.
Item* ItemVO::restore(Item* item) const {
    item->setPosX(posX);
    item->setPosY(posY);
    item->setSiblingIndex(siblingIndex);
    item->setComodoName(comodoName);
    item->setId(id);
    item->preencherItem();
    return item;
}
