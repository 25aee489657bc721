// The colour picker, painted walls and their stored records.
#include <gtest/gtest.h>

#include "game/User.h"
#include "house/House.h"
#include "house/HouseController.h"
#include "painting/ColorPicker.h"
#include "painting/Paintable.h"
#include "painting/PaintableVO.h"
#include "platform/RecordJson.h"
#include "support/TestWorld.h"

using namespace luma;
using luma::test::TestWorld;

namespace {

// One shown room, Quarto-1, with two walls (the second made of two pictures) and a child
// of the wall container that is not a wall; the picker sits inside a panel.
const char* kScene = R"({"name": "Root", "children": [
  {"name": "HouseController", "components": [{"class": "HouseController", "enabled": false}]},
  {"name": "Rooms", "children": [
    {"name": "Quarto-1", "children": [{"name": "Fundo", "children": [{"name": "Paredes", "children": [
      {"name": "Parede1", "components": [
        {"class": "ImageWidget", "sprite": "Texture/Rooms/wall", "color": "#DDDDDDFF"},
        {"class": "Paintable", "paredeID": 1, "colorPicker": "Interface/Panel/ColorPicker",
         "imagens": ["Rooms/Quarto-1/Fundo/Paredes/Parede1"]}]},
      {"name": "Janela"},
      {"name": "Parede2", "components": [
        {"class": "ImageWidget", "sprite": "Texture/Rooms/wall", "color": "#EEEEEEFF"},
        {"class": "Paintable", "paredeID": 2, "colorPicker": "Interface/Panel/ColorPicker",
         "imagens": ["Rooms/Quarto-1/Fundo/Paredes/Parede2", "Rooms/Quarto-1/Fundo/Paredes/Parede2/Rodape"]}],
       "children": [{"name": "Rodape", "components": [{"class": "ImageWidget", "sprite": "Texture/Rooms/trim"}]}]}
    ]}]}]}
  ]},
  {"name": "Interface", "children": [
    {"name": "Panel", "children": [
      {"name": "ColorPicker", "active": false, "components": [{"class": "ColorPicker"}], "children": [
        {"name": "Laranja", "components": [{"class": "ImageWidget", "color": [1, 0.5, 0, 1]}]},
        {"name": "Azul", "components": [{"class": "ImageWidget", "sprite": "Texture/UI/button-round", "color": "#3366CCFF"}]},
        {"name": "PAPEL-listras", "components": [{"class": "ImageWidget", "sprite": "Texture/Walls/listras", "color": "#80FF00FF"}]},
        {"name": "PAPEL-sumido", "components": [{"class": "ImageWidget", "sprite": "Texture/Walls/sumido"}]}
      ]}]},
    {"name": "Menu"}
  ]}
]})";

// Fixture around one room with two walls. A test opens the picker with a wall's pintarImagens(),
// chooses with the picker's pintarImagem(), and checks the pictures and the stored text. After a
// restart load() must be called again, since all nodes belong to the scene of that run.
class PaintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only this wallpaper gets a file. The other one named in the scene, sumido, has none,
        // which makes it the missing wallpaper of the record tests.
        w.writeFile("Texture/Walls/listras.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
        load();
    }
    void load() {
        ASSERT_NE(w.loadScene(kScene), nullptr);
        // The scene's controller is disabled and does not build rooms itself, so its room list is
        // filled by hand. A wall takes the first part of its record's id from the room, here
        // Quarto-1.
        w.find("HouseController")->getComponent<HouseController>()->comodos = {w.find("Quarto-1")};
        // The picker is fetched through its panel while it is still there; the kept reference
        // follows it after it has moved up.
        pickerNode = w.find("Interface/Panel")->findChild("ColorPicker");
    }
    Paintable* wall(int n) { return w.find("Parede" + std::to_string(n))->getComponent<Paintable>(); }
    ImageWidget* image(const std::string& name) { return w.find(name)->getComponent<ImageWidget>(); }
    // Goes through the kept picker node and not through a scene path, because that path changes
    // when the picker leaves its panel.
    ImageWidget* swatch(const std::string& name) {
        return pickerNode->findChild(name)->getComponent<ImageWidget>();
    }
    ColorPicker* picker() { return pickerNode->getComponent<ColorPicker>(); }
    // The replacement text tells a key that does not exist from one that holds an empty text.
    std::string stored(const std::string& key) { return w.engine->prefs().getString(key).value_or("<none>"); }

    TestWorld w;
    Ref<SceneNode> pickerNode;  // moves out of its panel when it first opens
};

// Each channel is clamped to 0 to 1, multiplied by 255 and rounded: 0.2 gives 51, which is 33 in
// hexadecimal, and 0.999 gives 254.7, which becomes FF. Values outside the range end at 00 or FF,
// and a value that is not a number becomes 00.
TEST(PaintableVOTest, ColourTextIsSixUpperCaseDigitsRoundedAndClamped) {
    struct Case {
        Color c;
        const char* text;
    } cases[] = {
        {{1, 0.5f, 0, 1}, "FF8000"},  // 127.5 goes to the even 128
        {{0, 0, 0, 0}, "000000"},     // alpha is not stored
        {{0.2f, 0.4f, 0.6f, 0.5f}, "336699"},
        {{1.5f, -0.2f, 0.999f, 1}, "FF00FF"},
        {{std::nanf(""), 1, 1, 1}, "00FFFF"},
    };
    for (auto& k : cases) EXPECT_EQ(PaintableVO::colorText(k.c), k.text);
    // Keeps what follows the last slash; a name without a slash comes back whole.
    EXPECT_EQ(PaintableVO::spriteNameOf("Texture/Walls/listras"), "listras");
    EXPECT_EQ(PaintableVO::spriteNameOf("flores"), "flores");
}

// Opening the picker sets the id, the room's name and the wall's number joined by a dash. Choosing
// a swatch then does three things together: it stores the record under that id, paints all
// pictures of the wall and hides the picker.
TEST_F(PaintingTest, PaintingAWallStoresItsRecordAndPaintsEveryPicture) {
    w.frames(1);
    wall(2)->pintarImagens();
    EXPECT_TRUE(picker()->node()->activeSelf());
    EXPECT_EQ(ColorPicker::selectedID, "Quarto-1-2");

    picker()->pintarImagem(swatch("Laranja"));
    EXPECT_EQ(stored("Quarto-1-2"), R"({"id":"Quarto-1-2","colorRGB":"FF8000","spriteName":""})");
    for (auto* p : {image("Parede2"), image("Rodape")}) {
        // A colour swatch takes the picture's sprite away, so the colour shows pure instead of
        // tinting the old wallpaper.
        EXPECT_FALSE(p->hasSprite());
        EXPECT_EQ(p->color, (Color{1, 0.5f, 0, 1}));
    }
    EXPECT_FALSE(picker()->node()->activeSelf());
    EXPECT_EQ(image("Parede1")->color, (Color{221 / 255.f, 221 / 255.f, 221 / 255.f, 1}));  // another wall
    // The other wall was not chosen, so it must not get a record either.
    EXPECT_FALSE(w.engine->prefs().hasKey("Quarto-1-1"));

    // A colour swatch with a picture of its own names it; painting again replaces the record.
    wall(2)->pintarImagens();
    picker()->pintarImagem(swatch("Azul"));
    // The swatch has a sprite but is no wallpaper: its name goes into the record while the wall
    // itself stays plain.
    EXPECT_EQ(stored("Quarto-1-2"), R"({"id":"Quarto-1-2","colorRGB":"3366CC","spriteName":"button-round"})");
    EXPECT_FALSE(image("Parede2")->hasSprite());
}

// Covers both halves of the round trip: what the wall looks like when the paper is put up, and
// what loadColors() makes of the stored record in the next run.
TEST_F(PaintingTest, WallpaperIsWhiteOnTheWallAndComesBackAfterARestart) {
    w.restart();  // onto a store file that the next run reads
    load();
    w.frames(1);
    wall(2)->pintarImagens();
    picker()->pintarImagem(swatch("PAPEL-listras"));
    for (auto* p : {image("Parede2"), image("Rodape")}) {
        EXPECT_EQ(p->sprite, "Texture/Walls/listras");
        EXPECT_EQ(p->color, (Color{1, 1, 1, 1}));
    }
    // The record keeps the swatch's own colour, not the white given to the wall.
    EXPECT_EQ(stored("Quarto-1-2"), R"({"id":"Quarto-1-2","colorRGB":"80FF00","spriteName":"listras"})");

    w.restart();
    load();
    // A fresh scene shows the room's own pictures; the record is not applied until loadColors() is
    // called on the wall.
    EXPECT_EQ(image("Rodape")->sprite, "Texture/Rooms/trim");
    wall(1)->loadColors();  // never painted: keeps the room's look
    EXPECT_EQ(image("Parede1")->sprite, "Texture/Rooms/wall");
    EXPECT_EQ(image("Parede1")->color, (Color{221 / 255.f, 221 / 255.f, 221 / 255.f, 1}));
    wall(2)->loadColors();
    for (auto* p : {image("Parede2"), image("Rodape")}) {
        // The record holds 80FF00, so a wall tinted with the stored colour would come back green;
        // it must be white as before.
        EXPECT_EQ(p->sprite, "Texture/Walls/listras");
        EXPECT_EQ(p->color, (Color{1, 1, 1, 1})) << "as it looked before the restart";
    }
}

// The painted wall has 0.5 for green, the reloaded one 128/255, about 0.502. Comparing the colours
// as floats would fail, so both are compared in the form the record uses, where each is 80.
TEST_F(PaintingTest, APlainColourLooksTheSameAfterARestart) {
    w.restart();
    load();
    w.frames(1);
    wall(2)->pintarImagens();
    picker()->pintarImagem(swatch("Laranja"));
    // The colour as the eye sees it: in whole steps of 1/255, as the record keeps it.
    struct Look {
        std::string sprite;
        std::string color;
        bool operator==(const Look&) const = default;
    };
    auto look = [&](const char* n) {
        return Look{image(n)->sprite, PaintableVO::colorText(image(n)->color)};
    };
    // The looks are copied into strings before the restart, because the widgets they come from do
    // not outlive it.
    const Look wall = look("Parede2"), trim = look("Rodape");
    EXPECT_EQ(wall.sprite, "");

    w.restart();
    load();
    // The local variable named wall hides the fixture's method of that name, so the call has to go
    // through this.
    this->wall(2)->loadColors();
    // The two parts are streamed by hand, as a failed EXPECT_TRUE would say no more than that the
    // comparison was false.
    EXPECT_TRUE(look("Parede2") == wall) << look("Parede2").sprite << " " << look("Parede2").color;
    EXPECT_TRUE(look("Rodape") == trim) << look("Rodape").sprite << " " << look("Rodape").color;
}

// The sprite name is looked at first: a wallpaper that is found wins and shows in white. Otherwise
// the wall is plain and takes the stored colour, or keeps the one it has when that text is not a
// colour.
TEST_F(PaintingTest, StoredRecordsApplyAsTheirFieldsAllow) {
    struct Case {
        const char* record;
        const char* firstSprite;  // Parede2 afterwards
        const char* trimSprite;   // Rodape afterwards
        // Both pictures end with the same colour. Where the stored one does not read, that is
        // 238/255, the EE of Parede2: Rodape has no colour in the scene and takes over that of the
        // wall's first picture.
        Color color;              // both afterwards
    } cases[] = {
        // A colour record: every picture of the wall is plain, as when it was painted.
        {R"({"id":"Quarto-1-2","colorRGB":"FF8000","spriteName":""})", "", "", {1, 128 / 255.f, 0, 1}},
        // A missing wallpaper: the colour alone, plain.
        {R"({"id":"Quarto-1-2","colorRGB":"000000","spriteName":"sumido"})", "", "", {0, 0, 0, 1}},
        // A wallpaper shows in white, as it was put up, whatever colour the record keeps.
        {R"({"id":"Quarto-1-2","colorRGB":"laranja","spriteName":"listras"})",
         "Texture/Walls/listras",
         "Texture/Walls/listras",
         {1, 1, 1, 1}},
        // A plain colour that does not read leaves the colour.
        {R"({"id":"Quarto-1-2","colorRGB":"laranja","spriteName":""})",
         "",
         "",
         {238 / 255.f, 238 / 255.f, 238 / 255.f, 1}},
        // A stored name cannot leave the wallpaper folder.
        {R"({"id":"Quarto-1-2","colorRGB":"","spriteName":"../Walls/listras"})",
         "",
         "",
         {238 / 255.f, 238 / 255.f, 238 / 255.f, 1}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.record);
        // Loads the scene anew so that a case starts from the room's own sprites and colours, not
        // from what the last record painted.
        load();
        w.engine->prefs().setString("Quarto-1-2", k.record);
        // In the last case the path would lead back to a file that exists, so a plain wall there
        // shows that the name itself was refused, not that nothing was found.
        wall(2)->loadColors();
        EXPECT_EQ(image("Parede2")->sprite, k.firstSprite);
        EXPECT_EQ(image("Rodape")->sprite, k.trimSprite);
        EXPECT_EQ(image("Parede2")->color, k.color);
        EXPECT_EQ(image("Rodape")->color, k.color);
    }
}

// The records are, in turn, no JSON, an array, one with fields missing, and one with a number for
// the colour. None may change the wall, and none may be lost when the wall is painted later.
TEST_F(PaintingTest, AnUnreadableRecordLeavesTheWallAndIsKeptAsideOnce) {
    w.engine->prefs().setString("Quarto-1-2", "");  // an empty text is no record at all
    wall(2)->loadColors();
    EXPECT_EQ(w.log->lines.size(), 0u);

    const char* unreadable[] = {"not json", "[1,2]", R"({"id":"Quarto-1-2"})",
                                R"({"id":"Quarto-1-2","colorRGB":7,"spriteName":""})"};
    // The first copy has no number and the following ones count from 2, so the fourth text ends in
    // 4.
    const char* kept[] = {"Quarto-1-2.unreadable", "Quarto-1-2.unreadable.2", "Quarto-1-2.unreadable.3",
                          "Quarto-1-2.unreadable.4"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(unreadable[i]);
        w.engine->prefs().setString("Quarto-1-2", unreadable[i]);
        // The preferences are not cleared between the rounds, so the copies pile up and each new
        // text has to find the next free key.
        wall(2)->loadColors();
        wall(2)->loadColors();  // the room shown again: kept and logged only once
        EXPECT_EQ(image("Parede2")->sprite, "Texture/Rooms/wall");
        EXPECT_EQ(image("Rodape")->sprite, "Texture/Rooms/trim");
        EXPECT_EQ(stored(kept[i]), unreadable[i]);
        // One line for each text so far: the second loadColors() finds its text already kept and
        // stays silent.
        ASSERT_EQ(w.log->lines.size(), i + 1);
        EXPECT_TRUE(w.log->lines[i].error);
        // The message names the key of the copy, so whoever reads the log can find the kept text.
        EXPECT_NE(w.log->lines[i].text.find(kept[i]), std::string::npos);
    }
    EXPECT_EQ(stored("Quarto-1-2.unreadable"), "not json");  // an older copy is never replaced

    // The next painting replaces the record; the kept texts stay.
    w.frames(1);
    wall(2)->pintarImagens();
    picker()->pintarImagem(swatch("Laranja"));
    EXPECT_EQ(stored("Quarto-1-2"), R"({"id":"Quarto-1-2","colorRGB":"FF8000","spriteName":""})");
    EXPECT_EQ(stored("Quarto-1-2.unreadable.4"), unreadable[3]);
}

// A tap on a wall while the picker is open closes it instead of switching over. The id already
// becomes that of wall 2 while the selected pictures remain those of wall 1, and as the picker is
// closed nothing is painted with that mixture.
TEST_F(PaintingTest, ASecondWallTapClosesThePickerAndTheNextOpensItForThatWall) {
    w.frames(1);
    wall(1)->pintarImagens();
    ASSERT_TRUE(picker()->node()->activeSelf());
    wall(2)->pintarImagens();
    EXPECT_FALSE(picker()->node()->activeSelf());
    EXPECT_EQ(ColorPicker::selectedID, "Quarto-1-2");
    ASSERT_EQ(picker()->getSelectedImages().size(), 1u);  // still wall 1's pictures
    EXPECT_FALSE(w.engine->prefs().hasKey("Quarto-1-1"));
    EXPECT_FALSE(w.engine->prefs().hasKey("Quarto-1-2"));

    wall(2)->pintarImagens();
    EXPECT_TRUE(picker()->node()->activeSelf());
    // The second tap on wall 2 brings id and pictures together again, with both of its pictures
    // selected.
    ASSERT_EQ(picker()->getSelectedImages().size(), 2u);
    picker()->pintarImagem(swatch("Laranja"));
    EXPECT_TRUE(w.engine->prefs().hasKey("Quarto-1-2"));
    // Wall 1 opened the picker first but was not painted, so it must still show the room's sprite.
    EXPECT_EQ(image("Parede1")->sprite, "Texture/Rooms/wall");
}

TEST_F(PaintingTest, ThePickerLiftsItselfOutOfItsPanelAndStaysOnTop) {
    // The picker publishes itself once it runs. In this scene it is hidden until a wall opens it,
    // so the shared reference is still empty and disableAll() has to accept that.
    EXPECT_EQ(ColorPicker::INSTANCE.get(), nullptr);
    ColorPicker::disableAll();  // nothing to hide yet
    wall(1)->pintarImagens();
    // Taken after opening but before the frame that moves the picker, to compare with its place
    // under the new parent.
    Vec3 before = picker()->node()->position();
    w.frames(1);
    SceneNode* ui = w.find("Interface");
    EXPECT_EQ(ColorPicker::INSTANCE.get(), picker());
    // It went from Panel to Panel's own parent, one step up.
    EXPECT_EQ(picker()->node()->parent(), ui);
    // Its position in the scene is kept across the change of parent, so the picker does not jump
    // on the screen.
    EXPECT_EQ(picker()->node()->position(), before);

    // A new sibling and the old panel are both placed after the picker. One frame is enough for it
    // to go back to the end, so later siblings are drawn last; this shows the order is restored
    // while it is open, not just set once.
    w.engine->createNode("Popup", ui);
    w.find("Panel")->setAsLastSibling();
    w.frames(1);
    EXPECT_EQ(picker()->node()->siblingIndex(), static_cast<int>(ui->childCount()) - 1);

    ColorPicker::disableAll();
    EXPECT_FALSE(picker()->node()->activeSelf());
}

TEST_F(PaintingTest, AWallWithoutAPickerReferenceFindsThePickerOfTheScene) {
    // This is the situation of a wall from a room template, which has no way to refer to a node of
    // the scene.
    wall(1)->colorPicker = nullptr;
    wall(1)->pintarImagens();  // the picker is hidden and has not published itself yet
    EXPECT_TRUE(picker()->node()->activeSelf());
    // The wall keeps the picker it found, so later taps have the reference at hand.
    EXPECT_EQ(wall(1)->colorPicker.get(), picker());
}

// Two different outcomes: without a house view the wall cannot form its id and loadColors()
// quietly leaves it alone, while a wall without pictures is an error in the scene and throws.
TEST_F(PaintingTest, WallsWithoutAHouseViewOrPicturesDoNothingOrFail) {
    Paintable::houseController = nullptr;
    // A readable black record is stored, so the unchanged EE colour shows that the record was not
    // applied, not that there was none.
    w.engine->prefs().setString("Quarto-1-2", R"({"id":"Quarto-1-2","colorRGB":"000000","spriteName":""})");
    wall(2)->loadColors();
    EXPECT_EQ(image("Parede2")->color, (Color{238 / 255.f, 238 / 255.f, 238 / 255.f, 1}));

    // Finds the house view again; without it the next loadColors() would return early and not get
    // as far as the empty picture list.
    wall(2)->loadHouse();
    wall(2)->imagens.clear();
    EXPECT_THROW(wall(2)->loadColors(), std::out_of_range);
}

}  // namespace

namespace {

// The scene's picker as the game ships it, over one shown room.
TEST(PaintingSceneTest, EverySwatchOfTheGamesPickerPaintsTheWallItWasOpenedFor) {
    TestWorld w(/*gameAssets=*/true);
    ASSERT_NE(w.loadScene(R"({"name": "Root", "children": [
      {"name": "HouseController", "components": [{"class": "HouseController", "enabled": false}]},
      {"name": "Sala de Estar-1", "children": [{"name": "Fundo", "children": [{"name": "Paredes", "children": [
        {"name": "Parede", "components": [{"class": "ImageWidget", "sprite": "Texture/Rooms/wall"},
          {"class": "Paintable", "paredeID": 3, "imagens": ["Sala de Estar-1/Fundo/Paredes/Parede"]}]}]}]}]},
      {"$include": "Scenes/Main/Painting.json"}]})"),
              nullptr);
    // As in the fixture, the disabled controller gets its one room by hand. With the wall's number
    // 3 the record's key becomes Sala de Estar-1-3, spaces included.
    w.find("HouseController")->getComponent<HouseController>()->comodos = {w.find("Sala de Estar-1")};
    Paintable* wall = w.find("Parede")->getComponent<Paintable>();
    ImageWidget* picture = w.find("Parede")->getComponent<ImageWidget>();
    // The wall in this scene has no picker reference, so the first tap also tests that the wall
    // finds the game's own picker.
    SceneNode* pickerNode = w.find("Painting")->findChild("ColorPicker");
    w.frames(1);

    // Collected before the picker is first opened, group by group; the picker later moves as a
    // whole, so these nodes stay its descendants and the pointers stay good.
    std::vector<SceneNode*> swatches;
    for (const char* group : {"Cores", "Papeis"})
        for (auto& s : pickerNode->findChild(group)->children()) swatches.push_back(s.get());
    // Guards the loop below, which would pass without checking anything if the groups were empty.
    ASSERT_GE(swatches.size(), 12u);

    std::vector<std::string> wallpapers;
    for (SceneNode* s : swatches) {
        SCOPED_TRACE(s->name());
        // The choice of a swatch closes the picker, so it has to be opened again for each one.
        wall->pintarImagens();
        ASSERT_TRUE(pickerNode->activeSelf());
        w.frames(1);
        // A real click on the swatch, so its button wiring in the scene file is tested too, not
        // just the painting method.
        w.engine->click(s);
        w.frames(1);
        EXPECT_FALSE(pickerNode->activeSelf());
        ImageWidget* sw = s->getComponent<ImageWidget>();
        // No record becomes an empty text, which does not read as a record, so the assertion below
        // catches both a missing and a broken one.
        auto record =
            RecordJson::read<PaintableVO>(w.engine->prefs().getString("Sala de Estar-1-3").value_or(""));
        ASSERT_TRUE(record);
        // Holds for wallpapers as well: the record has the swatch's own colour even though the
        // wall is shown white.
        EXPECT_EQ(record->colorRGB, PaintableVO::colorText(sw->color));
        // The swatch's name decides: with PAPEL in it the sprite goes onto the wall, without it
        // only the colour does.
        if (s->name().find("PAPEL") != std::string::npos) {
            EXPECT_EQ(picture->sprite, sw->sprite);
            EXPECT_EQ(picture->color, (Color{1, 1, 1, 1}));
            wallpapers.push_back(record->spriteName);
            // The wallpaper can be found again after a restart.
            EXPECT_EQ(sw->sprite, "Texture/Walls/" + record->spriteName);
            // The scene could name a sprite that has no file; this looks for one under either
            // ending.
            EXPECT_TRUE(w.engine->assets().resolve(sw->sprite, {".svg", ".png"})) << sw->sprite;
        } else {
            EXPECT_FALSE(picture->hasSprite());
            EXPECT_EQ(picture->color, sw->color);
            EXPECT_EQ(record->spriteName, "");
        }
    }
    // The names come in the order of the swatches in their group, so adding, removing or moving a
    // wallpaper in the scene means changing this list.
    EXPECT_EQ(wallpapers, (std::vector<std::string>{"listras", "flores", "tijolos", "madeira"}));
    // Lifted to the scene's root when first opened, and kept last there.
    EXPECT_EQ(pickerNode->parent(), w.find("Root"));
    EXPECT_EQ(w.log->errorCount(), 0);
}

}  // namespace

namespace {

// A room template: its first child's first child holds the walls.
std::string roomTemplate(const std::string& name) {
    // The picture paths begin inside the template and not at the scene's root, since the same room
    // can be built several times under different names.
    return R"({"name": ")" + name + R"(", "components": [{"class": "Comodo"}], "children": [
      {"name": "Piso", "children": [{"name": "Paredes", "children": [
        {"name": "Parede1", "components": [{"class": "ImageWidget", "sprite": "Texture/Rooms/wall"},
          {"class": "Paintable", "paredeID": 1, "imagens": ["Piso/Paredes/Parede1"]}]},
        {"name": "Parede2", "components": [{"class": "ImageWidget", "sprite": "Texture/Rooms/wall"},
          {"class": "Paintable", "paredeID": 2, "imagens": ["Piso/Paredes/Parede2"]}]}]}]}]})";
}

// Records are keyed by room name and wall number, not by house. A room called Quarto-1 in the new
// house therefore finds the paint given to Quarto-1 in the old one, although all its nodes are
// new.
TEST(PaintingHouseTest, APaintedWallKeepsItsColourInTheUpgradedHousesRoomOfTheSameName) {
    TestWorld w;
    w.writeAsset("Prefabs/Rooms/Sala", roomTemplate("Sala"));
    w.writeAsset("Prefabs/Rooms/Quarto", roomTemplate("Quarto"));
    w.writeAsset("Prefabs/House/house1", R"({"name": "house1", "components": [{"class": "House", "lvl": 1,
      "comodos": ["@Prefabs/Rooms/Sala", "@Prefabs/Rooms/Quarto"]}]})");
    // The second house lists the bedroom twice, which yields Quarto-1 and Quarto-2 from one
    // template.
    w.writeAsset("Prefabs/House/house2", R"({"name": "house2", "components": [{"class": "House", "lvl": 2,
      "comodos": ["@Prefabs/Rooms/Sala", "@Prefabs/Rooms/Quarto", "@Prefabs/Rooms/Quarto"]}]})");
    ASSERT_NE(w.loadScene(R"({"name": "Root", "children": [
      {"name": "User", "components": [{"class": "User"}]},
      {"name": "HouseController", "components": [{"class": "HouseController", "comodosGO": "HouseController/Comodos"}],
       "children": [{"name": "Comodos"}]},
      {"name": "Panel", "children": [{"name": "ColorPicker", "active": false, "components": [{"class": "ColorPicker"}],
        "children": [{"name": "Laranja", "components": [{"class": "ImageWidget", "color": [1, 0.5, 0, 1]}]}]}]}]})"),
              nullptr);
    User* user = w.find("User")->getComponent<User>();
    auto* hc = w.find("HouseController")->getComponent<HouseController>();
    // The house is given before the first frame, so the controller has one to build its rooms from
    // when it starts.
    user->house = w.engine->templates().loadComponent<House>("Prefabs/House/house1");
    w.frames(1);
    // Steps from the living room to the next one, the bedroom, whose walls are painted below.
    hc->passarComodo();
    ASSERT_EQ(hc->getComodoAtualGO()->name(), "Quarto-1");

    // The room template cannot point at the scene's picker: the wall finds it.
    auto wallOf = [&](SceneNode* room, const char* name) {
        return room->child(0)->child(0)->findChild(name);
    };
    wallOf(hc->getComodoAtualGO(), "Parede2")->getComponent<Paintable>()->pintarImagens();
    // The picker has just been opened; it needs this frame to publish itself, or INSTANCE would
    // still be empty on the next line.
    w.frames(1);
    ColorPicker::INSTANCE->pintarImagem(
        ColorPicker::INSTANCE->node()->findChild("Laranja")->getComponent<ImageWidget>());
    ASSERT_TRUE(w.engine->prefs().hasKey("Quarto-1-2"));

    user->house = w.engine->templates().loadComponent<House>("Prefabs/House/house2");
    // Builds the rooms of the new house in place of the old. Pointers to the old room must not be
    // used after this, which is why the room is asked for again below.
    hc->mudarHouse();
    w.frames(1);
    ASSERT_EQ(hc->comodos.size(), 3u);
    SceneNode* room = hc->getComodoAtualGO();
    // The player stays in the room of the same name when the house changes, here the second of
    // three.
    ASSERT_EQ(room->name(), "Quarto-1");
    // Read back from FF8000, so green is 128/255 and not the 0.5 of the swatch; an exact
    // comparison with the swatch's colour would fail.
    EXPECT_EQ(wallOf(room, "Parede2")->getComponent<ImageWidget>()->color, (Color{1, 128 / 255.f, 0, 1}));
    // Not painted and given no colour in the template, so it has the default white.
    EXPECT_EQ(wallOf(room, "Parede1")->getComponent<ImageWidget>()->color, (Color{1, 1, 1, 1}));

    // The wall number is the same but the room name makes the key Quarto-2-2, for which nothing is
    // stored.
    hc->passarComodo();  // Quarto-2: the same template, another wall id
    EXPECT_EQ(wallOf(hc->getComodoAtualGO(), "Parede2")->getComponent<ImageWidget>()->color,
              (Color{1, 1, 1, 1}));
    EXPECT_EQ(w.log->errorCount(), 0);
}

}  // namespace
