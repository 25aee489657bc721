#pragma once
// The household goals: short aims that walk the player through the game (a first item, a
// sleep, a meal, a job, a bigger house, a sixth member...), each with a reward in money or
// experience that the player collects with a tap. The goals only watch the game: they read
// the household, the jobs, the video and the walls every frame of the house view and
// change nothing of them; a collected reward is paid as the game pays its other rewards.
// Their state is the store's record "goals", written inside the game's save. Sits on the
// node "Objetivos"; reachable as Objetivos::INSTANCE once it has woken up.

#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Widgets.h"
#include "ui/Tradutor.h"

class Character;
class Item;
class JobController;
class User;

// One goal as the scene data offers it: what must happen, its wording and its reward.
struct Meta {
    std::string id;       // what the game must show for it to be met (see Objetivos::cumprida)
    std::string texto;    // its wording's key in the translation table
    double dinheiro = 0;  // reward in hundredths
    int exp = 0;          // or in experience
    template <class V>
    void fields(V& v) {
        v("id", id);
        v("texto", texto);
        v.optional("dinheiro", dinheiro);
        v.optional("exp", exp);
    }
};

// A goal's state in the record.
struct MetaVO {
    std::string id;
    bool feita = false;     // met
    bool recebida = false;  // its reward collected
    template <class V>
    void fields(V& v) {
        v("id", id);
        v("feita", feita);
        v("recebida", recebida);
    }
};

struct ObjetivosVO {
    static constexpr const char* KEY = "goals";
    int versao = 1;
    std::vector<MetaVO> metas;
    double cuidados = 0;  // seconds of play so far with every member's needs above the mark
    template <class V>
    void fields(V& v) {
        v("versao", versao);
        v("metas", metas);
        v("cuidados", cuidados);
    }
    // The record's text read whole, or none when any part of it is wrong: bad JSON, a goal
    // the game does not offer or named twice, a reward collected before it was met, time
    // that is not a number of seconds.
    static std::optional<ObjetivosVO> ler(const std::string& text, const std::vector<Meta>& oferecidas);
};

class Objetivos : public luma::SceneComponent, public Traduzivel {
    LUMA_COMPONENT(Objetivos)
public:
    static constexpr const char* KEY = ObjetivosVO::KEY;
    static constexpr const char* SOM = "goal";

    std::vector<Meta> metas;            // the goals in the order they are offered
    luma::Ref<luma::SceneNode> janela;  // the window, with its backdrop
    luma::Ref<luma::SceneNode> linhas;  // its rows, one child each, filled from the page shown
    luma::Ref<luma::TextLabel> paginaTX;
    luma::Ref<luma::SceneNode> anterior;
    luma::Ref<luma::SceneNode> proxima;
    // The house view's button, found by name, whose child "Aviso" counts the rewards waiting.
    std::string botao = "BotaoMetas";
    double cuidadosMinimo = 50;     // every need above this...
    double cuidadosSegundos = 300;  // ...for this much play
    static luma::Ref<Objetivos> INSTANCE;

    void abrir();
    void fechar();
    void proximaPagina();
    void paginaAnterior();
    void coletarLinha(int linha);  // the Collect button of a row of the page shown
    bool coletar(const std::string& id);
    // Writes the record; called inside the game's save, so both commit together. Writes
    // nothing before the goals have been read at the first frame of the house view.
    void salvar();
    int aReceber() const;
    bool feita(const std::string& id) const;
    bool aberta() const;

    void awake() override;
    void update() override;
    double nextDue() const override;
    void retraduzir() override;

private:
    std::vector<MetaVO> estado_;  // one per goal of `metas`, in the same order
    double cuidados_ = 0;
    bool carregado_ = false;
    int pagina_ = 0;
    std::deque<std::string> avisos_;  // goals met whose message waits for the one shown
    double avisoAte_ = 0;
    luma::Ref<luma::SceneNode> aviso_;
    int avisoMostrado_ = -1;

    // What the last frame saw, to tell what changed since.
    struct Visto {
        luma::Ref<luma::SceneComponent> de;
        double valor = 0;
        std::string texto;
    };
    std::vector<Visto> fome_, trabalhos_;
    // The room of each item, by the item: a large household is looked at a slice a frame.
    std::unordered_map<const void*, Visto> comodos_;
    size_t proximoItem_ = 0;
    // For nextDue: watching a household, its needs all above the mark, and the frames at
    // which the items' last whole pass began, the current one began, and the furnishing
    // was last looked at.
    bool vigiando_ = false;
    bool bem_ = false;
    long passeCompleto_ = -1, passeInicio_ = 0, mobiliaVista_ = -1;
    static constexpr size_t ITENS_POR_QUADRO = 64;
    static constexpr long QUADROS_MOBILIA = 15;  // how often a furnished house is looked for
    std::optional<double> video_;
    bool pintando_ = false;
    std::string paredeAberta_;
    std::optional<std::string> paredeAntes_;

    void carregar(User& user);
    // The goals the household already shows met, done with their rewards counted as
    // collected: a save from before the goals, or goals started again, pays nothing twice.
    void marcarDoJogo(User& user);
    void cumprir(size_t i, bool avisar);
    void observar(User& user);
    bool estadoMostra(const std::string& id, User& user);
    // The k-th thing watched in a list, and whether its value went up since the last look
    // (never at the first sight of it); whether an item is in another room than last seen.
    Visto& visto(std::vector<Visto>& vistos, size_t k, luma::SceneComponent* de, bool& novo);
    bool mudou(std::vector<Visto>& vistos, size_t k, luma::SceneComponent* de, double valor);
    bool mudouComodo(Item& item);
    void avisar();
    void mostrarBotao();
    void mostrarPagina();
    std::vector<size_t> ordem() const;  // waiting rewards, then goals to do, then the rest
    int paginas() const;
    std::string recompensa(const Meta& m) const;
};
