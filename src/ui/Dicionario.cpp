#include "ui/Dicionario.h"

#include "platform/Engine.h"
#include "ui/Tradutor.h"

luma::Ref<Tradutor> Dicionario::tradutor;

LUMA_REGISTER(Dicionario) {
    b.staticState("tradutor", &Dicionario::tradutor);
    b.state("text", &Dicionario::text);
    b.state("comumText", &Dicionario::comumText);
    b.state("chave", &Dicionario::chave);
    b.state("traduzido", &Dicionario::traduzido);
    b.op("traduzir", &Dicionario::traduzir);
    b.op("traduzirComumText", &Dicionario::traduzirComumText);
    b.resetStatics([] { Dicionario::tradutor = nullptr; });
}

void Dicionario::start() {
    if (!tradutor) {
        if (auto* found = engine().findComponent<Tradutor>("Tradutor")) tradutor = found;
    }
    text = node()->getComponent<luma::TextLabel>();
    comumText = node()->getComponent<luma::PlainTextLabel>();
    if (!comumText) {
        if (text) chave = text->text;
    } else {
        chave = comumText->text;
    }
    traduzido = true;
    retraduzir();
}

void Dicionario::retraduzir() {
    if (!traduzido) return;
    if (comumText)
        traduzirComumText(chave);
    else if (text)
        traduzir(chave);
}

void Dicionario::traduzir(const std::string& texto) {
    if (!text || !tradutor) return;
    text->setText(tradutor->getText(texto));
}

void Dicionario::traduzirComumText(const std::string& texto) {
    if (!comumText || !tradutor) return;
    comumText->setText(tradutor->getText(texto));
}
