#pragma once
// Translates a fixed label once: its scene-data text is a key of the translation table.

#include <string>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class Dicionario : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(Dicionario)
public:
    std::string chave;       // the key the label was given, kept to translate it again
    bool traduzido = false;  // started: a label not started yet is translated as it starts
    static luma::Ref<Tradutor> tradutor;
    luma::Ref<luma::TextLabel> text;
    luma::Ref<luma::PlainTextLabel> comumText;

    void traduzir(const std::string& texto);
    void traduzirComumText(const std::string& texto);

    void start() override;
    void retraduzir() override;
};
