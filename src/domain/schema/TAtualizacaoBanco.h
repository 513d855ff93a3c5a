#pragma once
// The schema update runner (unit uAtualizarBanco): brings the database from the version in
// its CONFIG_VERSAO row to the program's version, one committed script at a time. No widget:
// the start-up runs it through its window (foundation/TFrmAtualizaBanco), which shows the
// progress and the messages; tools and tests run it directly.
//
// The catalogue (TCatalogoAtualizacoes.cpp) lists the versions, what each must leave in the
// database and how its script is cut; the scripts are data: scripts/<version>.sql, compiled
// into the program as resources (":/schema/<version>.sql"). The versions whose statements are
// made from the official tables the program ships (the IBS/CBS classification, the states and
// countries, the NCM table: ten thousand statements read and composed) are made only for a
// database below them: a start on a database at the program's version reads none of those files.
//
// Messages of a failure (told to TOpcoesAtualizacao::Mensagem as title and text):
//   - a failing version: "Erro na atualização" with "Erro na atualização para versão <n>:
//     <cause>";
//   - then, for any failure (that one, a closed connection, the version row): "ERRO" with
//     "ERRO: <message>".
// Later versions are not tried in that run and the next start retries the failed one.
//
// What this runner adds to the catalogue's contract:
//   - Each version runs in one transaction that first locks the version row (SELECT ... WITH
//     LOCK), re-reads the version under that lock, runs the script, checks that the database
//     holds what the version creates, and writes the version row before the commit. Two
//     terminals starting together therefore never run a version twice: the second waits
//     for the first, then finds the version done.
//   - A version is never recorded when a statement failed, when the splitter was left with
//     text it could not send (a missing ";"), or when the resulting schema lacks what the
//     version must create (say a step swallowed by versions 35 and 36): the version is rolled
//     back and the run stops with a message that names what is missing.
//   - A new database's version row ("001") is created once even when several terminals
//     start together: the runner first adds a unique index on the active row when the
//     database has none (IDX_CONFIG_VERSAO_ATIVO), which refuses a second active row, and
//     then reads the first terminal's row.
//   - A version that fails on a database left by a program killed in the middle of an update
//     (pages of a table that no longer exists, which make the next CREATE TABLE fail for good)
//     is repaired and tried again: the start never stays below the program's version for it.
//   - A version that drops a table drops the table's indexes first, in a commit of their own
//     (TAtualizacaoInfo::Preparo): a program killed while the table's drop was committing then
//     leaves a table the next start can drop (see AplicarNaTransacao in the .cpp).
//   - A version whose objects are all present already (committed by an older program that
//     could not record it) is recorded without running its statements again, for the
//     versions whose statements cannot run twice (2, 3, 9, 18, 22, 24, 25, 29, 30-34, 38).
#include "domain/TRegistroLog.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// The splitter of a script.
enum TTipoExecucao { teLinhaALinha, teFDScript, teScriptMemo3 };

// Something the database must hold (or must not hold) once a version is applied.
struct TObjetoEsperado {
    enum class Tipo { Tabela, Visao, Coluna, Restricao, Indice, Gatilho, Procedimento, Consulta };
    Tipo tipo = Tipo::Tabela;
    QString nome; // table or object name; "TABLE.COLUMN" for a column; a
        // select of one count for Consulta
    bool presente = true; // false: the object must be gone
    qint64 esperado = 0; // Consulta: the count the select must return
    QString descricao; // Consulta: what the count means, for the message
};

// One catalogue entry.
struct TAtualizacaoInfo {
    int Versao = 0; // 0 marks an empty slot
    QStringList Memo; // the script, as lines
    QString Descricao; // stored in OBSERVACOES
    TTipoExecucao TipoExecucao = teLinhaALinha;
    std::function<void()> AcaoEspecial; // run after the version row is written; none is set

    std::vector<TObjetoEsperado> Resultado; // checked before the version is recorded
    QString Indisponivel; // why the script could not be built (a shipped file
        // missing): applying the version fails with it
    bool PularSeJaAplicada = false; // see the header comment
    // Statements (line splitter) committed in a transaction of their own, under the version
    // row's lock, before the version's: what must be on disk before the version's DDL commits.
    // A line "COMMIT;" ends a step: the steps commit one after the other (a column added, then
    // its rows filled). They run again whenever the version does, so they must be harmless
    // when already done.
    QStringList Preparo;
    // Makes what the version builds from the shipped files (its script, checks and preparation)
    // in the entry; run by CarregarAtualizacoes for the versions above the database's only, then
    // emptied. A file it cannot read leaves the reason in Indisponivel. None: the entry is whole.
    std::function<void(TAtualizacaoInfo&)> Montar;

    static TAtualizacaoInfo Create(int AVersao, const QString& AMemo, const QString& ADescricao, TTipoExecucao ATipo,
                                   std::function<void()> AAcao = {});
};

struct ResultadoAtualizacao {
    bool Sucesso = false;
    int VersaoInicial = 0; // version read before the run (0: none)
    int VersaoFinal = 0; // version recorded at the end
    int VersaoComFalha = 0; // the version that failed, 0 when none did
    std::vector<int> Aplicadas; // versions this run applied
    std::vector<int> FeitasPorOutro; // versions another terminal applied while this run waited
    QString Mensagem; // the failure's text, empty on success
    // The marker file (TOpcoesAtualizacao::Marcador) was found: an earlier update on this
    // computer was stopped in the middle (the program killed, the computer switched off).
    bool Interrompida = false;
};

// How a run behaves beyond the catalogue's rules.
struct TOpcoesAtualizacao {
    int VersaoLimite = 0; // apply no version above this one (0: all); for tests and tools
    // Told the two messages of a failure (title, text); none: the runner only reports them in
    // its result.
    std::function<void(const QString& ATitulo, const QString& ATexto)> Mensagem;
    int EsperaMaximaSegundos = 1800; // how long to wait for another terminal's update
    // Changes the catalogue once it is loaded for the database (tests and tools; the program sets
    // none): the versions the database has already are not made from the shipped files.
    std::function<void(std::array<TAtualizacaoInfo, 99>&)> AjustarCatalogo;
    // A file of this computer that exists while versions are applied: written before the first
    // one, removed when the run ends, whatever its outcome. One found at the start tells that
    // the last update was interrupted (see ResultadoAtualizacao::Interrompida). Empty: none.
    QString Marcador;
    // Where the run notes what failed without stopping it (the new indexes left unmeasured, a
    // rollback refused after a failed version); empty: nowhere.
    TRegistrarLog Log;
};

class TAtualizacaoBanco {
public:
    using ProgressoAtualizacao = std::function<void(int AVersao, const QString& ADescricao)>;
    using ExecutorSQL = std::function<void(const QString& ASql)>;

    static constexpr int VersaoPrograma = 84;
    static constexpr int TotalSlots = 99;

    using TOpcoes = TOpcoesAtualizacao;

    explicit TAtualizacaoBanco(zorv::db::Connection& AConexao, ProgressoAtualizacao AProgresso = {});
    TAtualizacaoBanco(zorv::db::Connection& AConexao, ProgressoAtualizacao AProgresso, TOpcoes AOpcoes);

    // Runs the update and reports instead of throwing.
    static ResultadoAtualizacao Executar(zorv::db::Connection& AConexao, ProgressoAtualizacao AProgresso = {},
                                         TOpcoes AOpcoes = {});

    // Runs the update; throws zorv::DatabaseError with the message on failure.
    void ExecutarAtualizacoes();
    const ResultadoAtualizacao& Resultado() const { return FResultado; }

    // The script of a version as the program carries it (the resource ":/schema/<name>.sql",
    // from scripts/<name>.sql); throws InOutError when it is missing.
    static QString Script(const QString& ANome);
    // Loads the catalogue. The versions up to AAcimaDe keep their version, description and
    // splitter, and nothing of what they make from the shipped files (Montar is left to run):
    // the update loads it for the database's version. 0: every version whole.
    void CarregarAtualizacoes(int AAcimaDe = 0);
    const std::array<TAtualizacaoInfo, TotalSlots>& Atualizacoes() const { return FAtualizacoes; }
    // The version in the active CONFIG_VERSAO row; 0 with no row, a non-number, or a failed read.
    int ObterVersaoAtual();

    // The three splitters. Each reads the lines, sends every statement to AExecutar and
    // tolerates the failures the catalogue relies on (see the .cpp); the caller frames them in
    // the version's transaction. The line and procedure splitters return the text left after
    // the last statement (dropped, never sent); the joined-lines splitter raises on it.
    static QString ExecutarLinhaALinha(const QStringList& ALinhas, const ExecutorSQL& AExecutar);
    static QString ExecutarFDScript(const QStringList& ALinhas, const ExecutorSQL& AExecutar);
    static void ExecutarScriptMemo(const QStringList& ALinhas, const ExecutorSQL& AExecutar);

    // The statements a version sends, in order, as its splitter cuts them (none executed).
    static QStringList Comandos(const TAtualizacaoInfo& AInfo);
    // The steps of a preparation (TAtualizacaoInfo::Preparo), each committed apart.
    static std::vector<QStringList> PassosPreparo(const QStringList& APreparo);

    // What of AInfo.Resultado the database lacks now (empty: everything is there).
    QStringList VerificarResultado(const TAtualizacaoInfo& AInfo);

    // Pages a killed CREATE TABLE left for a relation that does not exist (see the .cpp).
    bool HaPaginasOrfas();
    // Moves the relation-id counter past such pages (throw-away tables); run when a version
    // fails on a database that has them, and the version is then tried again. Returns how many
    // throw-away tables it took. Throws zorv::DatabaseError when stale ids stay ahead.
    int RepararPaginasOrfas();

private:
    // The entries, as TCatalogoAtualizacoes.cpp declares them (Montar not run).
    void CarregarCatalogo();
    void VerificarConexao();
    void GarantirIndiceLinhaVersao();
    int GarantirLinhaVersao();
    void MedirIndicesNovos();
    void MarcarAndamento();
    void AplicarAtualizacao(const TAtualizacaoInfo& AInfo);
    int TravarLinhaVersao();
    bool AplicarNaTransacao(const TAtualizacaoInfo& AInfo);
    void ExecutarScript(const QStringList& ALinhas, TTipoExecucao ATipo);
    void Progresso(int AVersao, const QString& ADescricao);
    void MostrarMensagem(const QString& ATitulo, const QString& ATexto);
    // A line of the system's log through TOpcoesAtualizacao::Log (none: nothing).
    void Registrar(const QString& AAcao, const QString& ADetalhes, TNivelLog ANivel);
    void SincronizarClassificacao();

    zorv::db::Connection& FConexao;
    ProgressoAtualizacao FProgresso;
    TOpcoes FOpcoes;
    std::array<TAtualizacaoInfo, TotalSlots> FAtualizacoes;
    int FCodigoLinha = 0;
    bool FMarcado = false;
    ResultadoAtualizacao FResultado;
};
