// The User operations that apply an activity to the selected live characters.

#include <optional>
#include <string>

#include "characters/Character.h"
#include "game/AutoSave.h"
#include "game/User.h"
#include "items/Item.h"
#include "ui/MessagePop.h"
#include "ui/SoundEffects.h"
#include "ui/Tradutor.h"

namespace {

void falha(const std::string& key) {
    MessagePop::showFail(Tradutor::texto(key));
}

}  // namespace

// Watching counts as busy too, so a character must end one activity before startForSelected lets
// it begin another. Null counts as not busy.
bool User::personagemOcupado(Character* character) {
    if (!character) return false;
    return character->tomandoBanho || character->dormindo || character->brincando || character->assistindo;
}

// Hands each free selected character to start and shows a busy message for each occupied one. With
// two selected and one asleep, the other still starts and one message appears.
template <class Start>
void User::startForSelected(Item* item, Start start) {
    bool algum = false;
    // A snapshot: starting an activity never changes the list, but a message may run
    // scene code.
    auto lista = sceneCharacters;
    for (auto& ref : lista) {
        Character* c = ref.get();
        if (!c || !c->selected) continue;
        // Set before the busy check, so a busy character still counts as selected and the
        // no-selection message stays away.
        algum = true;
        if (personagemOcupado(c))
            falha(Tradutor::_PERSONAGEM_OCUPADO);
        else
            start(c, item);
    }
    if (!algum) falha(Tradutor::_SEM_PERSONAGEM_SELECIONADO);
}

void User::dormir(Item* item) {
    startForSelected(item, [](Character* c, Item* i) { c->dormir(i); });
}

void User::tomarBanho(Item* item) {
    startForSelected(item, [](Character* c, Item* i) { c->tomarBanho(i); });
}

void User::brincar(Item* item) {
    startForSelected(item, [](Character* c, Item* i) { c->brincar(i); });
}

void User::assistir(Item* item) {
    startForSelected(item, [](Character* c, Item* i) { c->assistir(i); });
}

namespace {

// Ends one activity for every selected live character doing it, whatever item it uses.
template <class Flag, class Stop>
void stopForSelected(const std::vector<luma::Ref<Character>>& characters, Flag flag, Stop stop) {
    // Turns true only when a character was told to stop. Selected characters that are not doing
    // this activity therefore lead to the same message as an empty selection.
    bool parou = false;
    // The loop runs over a copy, so it stays valid even if stop alters the scene's list.
    auto lista = characters;
    for (auto& ref : lista) {
        Character* c = ref.get();
        if (!c || !c->selected || !flag(c)) continue;
        stop(c);
        parou = true;
    }
    if (!parou) falha(Tradutor::_SEM_PERSONAGEM_SELECIONADO);
}

}  // namespace

void User::acordar() {
    stopForSelected(
        sceneCharacters, [](Character* c) { return c->dormindo; }, [](Character* c) { c->acordar(); });
}

void User::pararBanho() {
    stopForSelected(
        sceneCharacters, [](Character* c) { return c->tomandoBanho; }, [](Character* c) { c->pararBanho(); });
}

void User::pararBrincadeira() {
    stopForSelected(
        sceneCharacters, [](Character* c) { return c->brincando; },
        [](Character* c) { c->pararDeBrincar(); });
}

void User::desligarTV() {
    stopForSelected(
        sceneCharacters, [](Character* c) { return c->assistindo; }, [](Character* c) { c->desligarTV(); });
}

// Feeds one selected, awake character. The selection checks come before the payment, so a refusal
// leaves the balance as it was. Paying here and not through removeMoney shows the gain instead of
// the amount spent.
void User::comer(int stIncrement, double price) {
    int selecionados = 0;
    Character* acordado = nullptr;
    for (auto& ref : sceneCharacters) {
        Character* c = ref.get();
        if (!c || !c->selected) continue;
        ++selecionados;
        // With two selected and one asleep, this message comes first, then the one-at-a-time
        // refusal below.
        if (c->dormindo)
            falha(Tradutor::_IMPOSSIVEL_COMER_DORMINDO);
        else
            acordado = c;
    }
    if (selecionados == 0) {
        falha(Tradutor::_SEM_PERSONAGEM_SELECIONADO);
        return;
    }
    if (selecionados >= 2) {
        falha(Tradutor::_APENAS_UM_POR_VEZ_PODE_COMER);
        return;
    }
    // One selected: asleep, its message has been shown and nothing is bought.
    if (!acordado) return;
    // An exact balance is enough: 500 with a price of 500 buys and leaves 0.
    if (money >= price) {
        money -= price;
        acordado->comer(stIncrement);
        AutoSave::afterChange();
        MessagePop::showEmptyText("+ " + std::to_string(stIncrement), 0, 0);
        SoundEffects::play(engine(), SoundEffects::BUY);
    } else {
        MessagePop::showEmptyText(Tradutor::texto(Tradutor::_SALDO_INSUFICIENTE), 0, 0);
        SoundEffects::play(engine(), SoundEffects::REFUSE);
    }
}

// Applies to every live character, selected or not.
void User::enviarPersonagensFrente() {
    for (auto& ref : sceneCharacters)
        if (Character* c = ref.get()) c->enviarParaFrente();
}
