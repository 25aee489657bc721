/*
 * Keeps the player's volumes, language and fullscreen choice in step between the store, the
 * running game and the labels of the window. start() reads the volumes and applies them, and
 * update() applies the stored fullscreen choice once the screen allows it. Each volume change then
 * takes the same path: clamp, store, aplicar() for the sound, mostrar() for the labels. The
 * language is left to the Tradutor.
 */
#include "game/Settings.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Version.h"

// The quoted names are separate from the members, so renaming a member need not change the name it
// is registered under. The volumes are state rather than data, as start() fills them from the
// store.
LUMA_REGISTER(Settings) {
    b.data("musica", &Settings::musica);
    b.data("efeitos", &Settings::efeitos);
    b.data("musicaTX", &Settings::musicaTX);
    b.data("efeitosTX", &Settings::efeitosTX);
    b.data("telaCheiaRow", &Settings::telaCheiaRow);
    b.data("telaCheiaTX", &Settings::telaCheiaTX);
    b.data("versaoTX", &Settings::versaoTX);
    b.data("guardadoTX", &Settings::guardadoTX);
    b.data("tradutor", &Settings::tradutor);
    b.data("inglesBotao", &Settings::inglesBotao);
    b.data("portuguesBotao", &Settings::portuguesBotao);
    b.data("botaoEscolhido", &Settings::botaoEscolhido);
    b.data("botaoLivre", &Settings::botaoLivre);
    b.state("volumeMusica", &Settings::volumeMusica);
    b.state("volumeEfeitos", &Settings::volumeEfeitos);
    b.op("abrir", &Settings::abrir);
    b.op("fechar", &Settings::fechar);
    b.op("musicaMais", &Settings::musicaMais);
    b.op("musicaMenos", &Settings::musicaMenos);
    b.op("efeitosMais", &Settings::efeitosMais);
    b.op("efeitosMenos", &Settings::efeitosMenos);
    b.op("setMusica", &Settings::setMusica);
    b.op("setEfeitos", &Settings::setEfeitos);
    b.op("idioma", &Settings::idioma);
    b.op("alternarTelaCheia", &Settings::alternarTelaCheia);
}

// The window's node waits inactive; its settings must still be applied from the first
// frame, so the node "Settings" is a holder that stays active and the window is its child.
void Settings::start() {
    luma::PreferenceStore& store = engine().prefs();
    // A missing key gives full volume; a stored 14 becomes 10 and a -3 becomes 0, so aplicar()
    // gets a gain between 0 and 1.
    volumeMusica = std::clamp(store.getInt(MUSIC_KEY, STEPS), 0, STEPS);
    volumeEfeitos = std::clamp(store.getInt(EFFECTS_KEY, STEPS), 0, STEPS);
    aplicar();
    mostrar();
}

void Settings::update() {
    // Once there is a window that can fill the screen (it may open after the first frame),
    // the stored choice is applied, once.
    if (telaAplicada_) return;
    luma::System& system = *engine().services().system;
    if (!system.canFullscreen()) return;
    // Set before the choice is applied, so that a later change of mode by the player is not
    // overridden by the stored one.
    telaAplicada_ = true;
    if (engine().prefs().getInt(FULLSCREEN_KEY, 0) == 1 && !system.isFullscreen()) system.setFullscreen(true);
    // start() may have hidden the fullscreen row because the screen could not be filled yet; this
    // shows it.
    mostrar();
}

void Settings::aplicar() {
    // 7 steps give a gain of 0.7. Without the cast the integer division would give 0 for every
    // step below 10.
    if (luma::SoundSource* m = musica.get()) m->setGain(static_cast<float>(volumeMusica) / STEPS);
    if (luma::SceneNode* e = efeitos.get()) {
        // Only direct children are looked at, and those without a SoundSource are passed over.
        for (size_t i = 0; i < e->childCount(); ++i)
            if (auto* s = e->child(i)->getComponent<luma::SoundSource>())
                s->setGain(static_cast<float>(volumeEfeitos) / STEPS);
    }
}

// Rewrites every label from the current values, so it can be called at any time and must be called
// after each change. Each reference is tested first, so a scene may leave some out.
void Settings::mostrar() {
    auto tenths = [](int steps) { return std::to_string(steps * 10) + " %"; };
    if (musicaTX) musicaTX->setText(tenths(volumeMusica));
    if (efeitosTX) efeitosTX->setText(tenths(volumeEfeitos));
    luma::System& system = *engine().services().system;
    if (telaCheiaRow) telaCheiaRow->setActive(system.canFullscreen());
    Tradutor* t = Tradutor::de(tradutor);
    if (telaCheiaTX && t) telaCheiaTX->setText(t->getText(system.isFullscreen() ? "SIM" : "NAO"));
    if (t) {
        // English is shown as chosen whenever the language is not Portuguese.
        const bool portugues = t->portugues();
        if (inglesBotao) inglesBotao->sprite = portugues ? botaoLivre : botaoEscolhido;
        if (portuguesBotao) portuguesBotao->sprite = portugues ? botaoEscolhido : botaoLivre;
    }
    if (versaoTX) versaoTX->setText("Lumavila " + std::string(luma::gameVersion()));
    if (guardadoTX && t) {
        // Three answers in one number: above zero the saves are kept, zero means they may go, and
        // below zero it is not known yet.
        int kept = system.savesKept();
        guardadoTX->setText(t->getText(kept > 0    ? "SAVES_KEPT"
                                       : kept == 0 ? "SAVES_MAY_GO"
                                                   : "SAVES_ASK_LATER"));
    }
}

void Settings::retraduzir() {
    mostrar();
}

void Settings::abrir() {
    mostrar();
    // The first child is the window. The holder itself is never switched off, or its start() and
    // update() would not serve a closed window.
    if (node()->childCount() > 0) node()->child(0)->setActive(true);
    node()->setAsLastSibling();
}

void Settings::fechar() {
    if (node()->childCount() > 0) node()->child(0)->setActive(false);
}

void Settings::setMusica(int steps) {
    // Clamping here lets musicaMais and musicaMenos add or take one blindly: at 10, one more stays
    // 10.
    volumeMusica = std::clamp(steps, 0, STEPS);
    engine().prefs().setInt(MUSIC_KEY, volumeMusica);
    aplicar();
    mostrar();
}

void Settings::setEfeitos(int steps) {
    volumeEfeitos = std::clamp(steps, 0, STEPS);
    engine().prefs().setInt(EFFECTS_KEY, volumeEfeitos);
    aplicar();
    mostrar();
}

void Settings::idioma(const std::string& languageTag) {
    if (Tradutor* t = Tradutor::de(tradutor)) t->escolherIdioma(languageTag);
}

void Settings::alternarTelaCheia() {
    luma::System& system = *engine().services().system;
    if (!system.canFullscreen()) return;
    // The new mode is the opposite of what the system reports, not of the stored value, which may
    // differ from it.
    bool on = !system.isFullscreen();
    system.setFullscreen(on);
    // Stored as 1 or 0, the only values the record check accepts; update() reads it at the next
    // start.
    engine().prefs().setInt(FULLSCREEN_KEY, on ? 1 : 0);
    mostrar();
}
