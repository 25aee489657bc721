#pragma once
// The translation table: rows of a key and its English and Brazilian Portuguese wording,
// set in the scene data on the node "Tradutor". The wording follows the language the
// player chose in the settings (kept in the store), else the device language.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Widgets.h"

// A component showing wordings of the table: asked to show them again when the player
// picks another language, so that every caption on screen changes in the same frame.
class Traduzivel {
public:
    virtual ~Traduzivel() = default;
    virtual void retraduzir() = 0;
};

class Tradutor : public luma::SceneComponent {
    LUMA_COMPONENT(Tradutor)
public:
    struct Texto {
        std::string _filter;
        std::string _eng;
        std::string _ptBR;

        template <class V>
        void fields(V& v) {
            v("_filter", _filter);
            v("_eng", _eng);
            v("_ptBR", _ptBR);
        }
    };

    std::vector<Texto> textos;
    static luma::Ref<Tradutor> INSTANCE;

    // The keys the code asks for.
    static inline const std::string _SALDO_INSUFICIENTE = "_SALDO_INSUFICIENTE";
    static inline const std::string _NOME_INVALIDO = "_NOME_INVALIDO";
    static inline const std::string _SEU_SALDO = "_SEU_SALDO";
    static inline const std::string _SALA_ESTAR = "SALA DE ESTAR";
    static inline const std::string _QUARTO = "QUARTO";
    static inline const std::string _COZINHA = "COZINHA";
    static inline const std::string _BANHEIRO = "BANHEIRO";
    static inline const std::string _QUINTAL = "QUINTAL";
    static inline const std::string _DORMIR = "DORMIR";
    static inline const std::string _VENDER = "VENDER";
    static inline const std::string _GUARDAR = "GUARDAR";
    static inline const std::string _VOLTAR = "VOLTAR";
    static inline const std::string _CONFIRMAR = "CONFIRMAR";
    static inline const std::string _VENDA_DIALOGO_ITEM = "VENDA_DIALOGO_ITEM";
    static inline const std::string _POR = "POR";
    static inline const std::string _SEM_PERSONAGEM_SELECIONADO = "SEM_PERSONAGEM_SELECIONADO";
    static inline const std::string _ERRO_NOME_GRANDE = "ERRO_NOME_GRANDE";
    static inline const std::string _ENERGIA_CARREGADA = "ENERGIA_CARREGADA";
    static inline const std::string _FELICIDADE_CARREGADA = "FELICIDADE_CARREGADA";
    static inline const std::string _JA_ESTA_DORMINDO = "JA_ESTA_DORMINDO";
    static inline const std::string _JA_ESTA_TOMANDO_BANHO = "JA_ESTA_TOMANDO_BANHO";
    static inline const std::string _IMPOSSIVEL_COMER_DORMINDO = "IMPOSSIVEL_COMER_DORMINDO";
    static inline const std::string _APENAS_UM_POR_VEZ_PODE_COMER = "APENAS_UM_POR_VEZ_PODE_COMER";
    static inline const std::string _PERSONAGEM_OCUPADO = "PERSONAGEM_OCUPADO";
    static inline const std::string _ENERGIA_BAIXA = "ENERGIA_BAIXA";
    static inline const std::string _FELICIDADE_BAIXA = "FELICIDADE_BAIXA";
    static inline const std::string _FOME_ALTA = "FOME_ALTA";
    static inline const std::string _PRECISA_CASA_LVL_3 = "PRECISA_CASA_LVL_3";
    // The words of the ad stand-in's overlay (its template's keys, assets/Prefabs/UI/AdOverlay).
    static inline const std::string _ANUNCIO = "ANUNCIO";
    static inline const std::string _VIDEO_RECOMPENSADO = "VIDEO_RECOMPENSADO";
    static inline const std::string _PULAR = "PULAR";
    static inline const std::string _FAMILIA_CHEIA = "FAMILIA_CHEIA";
    static inline const std::string _PRECO_NOVO_MEMBRO = "PRECO_NOVO_MEMBRO";
    // The cheers of a level-up and of a bigger house.
    static inline const std::string _WOW_NIVEL = "WOW_NIVEL";
    static inline const std::string _WOW_CASA = "WOW_CASA";

    // The wording of the first row whose key equals filter, ignoring letter case; none
    // when no row has it. An empty wording stays empty: there is no fallback.
    std::optional<std::string> getText(const std::string& filter);
    // The table a component reads: its own when its scene data names one, else the scene's.
    static Tradutor* de(const luma::Ref<Tradutor>& own = {});
    // The wording of key in that table; none when there is no table or no row.
    static std::optional<std::string> texto(const std::string& key, const luma::Ref<Tradutor>& own = {});
    // The wording of key in the scene's table, or fixed when there is no table or no row.
    static std::string textoOu(const std::string& key, const std::string& fixed);

    void awake() override;

    // The player's language, "en" or "pt-BR" ("" until one is chosen: the device's).
    std::string idioma;
    static constexpr const char* IDIOMA_KEY = "idioma";
    static inline bool escolhidoNestaVez = false;  // the player picked a language in this run
    // Chooses the language, keeps it in the store and shows every caption in it at once.
    void escolherIdioma(const std::string& languageTag);
    // The language the wordings are in now.
    std::string idiomaAtual();
    bool portugues() { return isPortuguese(idiomaAtual()); }

    // Whether a device language tag ("pt-BR", "en", "es-ES") is Portuguese.
    static bool isPortuguese(const std::string& languageTag);

private:
    // Lower-case key -> index of its first row. The rows never change while the game
    // runs, so this is built on the first lookup (and again if the row count changes).
    std::unordered_map<std::string, size_t> index_;
    size_t indexedRows_ = static_cast<size_t>(-1);
    void buildIndex();
};

// ASCII lower case, as the keys are written.
std::string toLowerAscii(std::string text);
