#pragma once
// Translates a fixed label once: its scene-data text is a key of the translation table.

#include <string>

#include "platform/Widgets.h"

class Tradutor;

class Dicionario : public luma::SceneComponent {
    LUMA_COMPONENT(Dicionario)
public:
    static luma::Ref<Tradutor> tradutor;
    luma::Ref<luma::TextLabel> text;
    luma::Ref<luma::PlainTextLabel> comumText;

    void traduzir(const std::string& texto);
    void traduzirComumText(const std::string& texto);

    void start() override;
};
