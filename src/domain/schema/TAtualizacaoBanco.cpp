#include "domain/schema/TAtualizacaoBanco.h"

#include "domain/TTabelaClassificacaoTributaria.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Version.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

using zorv::db::Connection;
using zorv::db::Query;

namespace {

const QString kSemPontoEVirgula = QStringLiteral("Comando SQL incompleto (falta ponto-e-vírgula no final): ");

bool TerminaEmPontoEVirgula(const QString& ALinha)
{
    return !ALinha.isEmpty() && ALinha.back() == u';';
}

// The frame the three splitters share: each line trimmed, empty lines and "--" lines skipped.
template <typename F>
void ParaCadaLinha(const QStringList& ALinhas, F&& AFazer)
{
    for (const QString& bruta : ALinhas) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1String("--"))) continue;
        AFazer(linha);
    }
}

QString Juntar(const QStringList& ALista)
{
    return ALista.join(u'\n');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Catalogue entries

TAtualizacaoInfo TAtualizacaoInfo::Create(int AVersao, const QString& AMemo, const QString& ADescricao, TTipoExecucao ATipo,
                                          std::function<void()> AAcao)
{
    TAtualizacaoInfo i;
    i.Versao = AVersao;
    i.Memo = AMemo.split(u'\n');
    i.Descricao = ADescricao;
    i.TipoExecucao = ATipo;
    i.AcaoEspecial = std::move(AAcao);
    return i;
}

void TAtualizacaoBanco::CarregarAtualizacoes(int AAcimaDe)
{
    CarregarCatalogo();
    // What the versions a database still needs make from the shipped files.
    for (TAtualizacaoInfo& a : FAtualizacoes) {
        if (a.Versao <= AAcimaDe || !a.Montar) continue;
        const auto montar = std::move(a.Montar);
        a.Montar = {};
        montar(a);
    }
}

// The steps of a version's preparation: its lines cut at each line "COMMIT;" (steps without a
// statement are dropped).
std::vector<QStringList> TAtualizacaoBanco::PassosPreparo(const QStringList& APreparo)
{
    std::vector<QStringList> passos(1);
    for (const QString& linha : APreparo) {
        if (linha.trimmed().toUpper() == QLatin1String("COMMIT;"))
            passos.emplace_back();
        else
            passos.back() << linha;
    }
    std::erase_if(passos, [](const QStringList& p) {
        return std::all_of(p.cbegin(), p.cend(), [](const QString& l) {
            const QString t = l.trimmed();
            return t.isEmpty() || t.startsWith(QLatin1String("--"));
        });
    });
    return passos;
}

// ---------------------------------------------------------------------------------------------
// Splitters

// Line splitter: statements end on a line ending in ";". CREATE TRIGGER, CREATE EXCEPTION and
// EXECUTE BLOCK start a block that ends on a line "END;" (or "COMMIT;"). "COMMIT;" is never
// sent. Failures ignored: a block whose text contains DROP TRIGGER; a statement that contains
// CREATE EXCEPTION or whose message contains "already exists".
QString TAtualizacaoBanco::ExecutarLinhaALinha(const QStringList& ALinhas, const ExecutorSQL& AExecutar)
{
    QStringList lista;
    bool bloco = false;
    ParaCadaLinha(ALinhas, [&](const QString& linha) {
        const QString maiuscula = linha.toUpper();
        if (maiuscula.contains(QLatin1String("CREATE TRIGGER")) || maiuscula.contains(QLatin1String("CREATE EXCEPTION"))
            || maiuscula.contains(QLatin1String("EXECUTE BLOCK"))) {
            lista.clear();
            lista << linha;
            bloco = true;
            if (!TerminaEmPontoEVirgula(linha)) return;
            // A one-line block ends only on "END;" / "COMMIT;" like any other line.
        } else {
            lista << linha;
        }
        if (!TerminaEmPontoEVirgula(linha)) return;
        if (bloco) {
            if (maiuscula != QLatin1String("END;") && maiuscula != QLatin1String("COMMIT;")) return;
            bloco = false;
            if (maiuscula != QLatin1String("COMMIT;")) {
                const QString comando = Juntar(lista);
                try {
                    AExecutar(comando);
                } catch (const std::exception&) {
                    if (!comando.toUpper().contains(QLatin1String("DROP TRIGGER"))) throw;
                }
            }
            lista.clear();
            return;
        }
        const QString comando = Juntar(lista);
        lista.clear();
        if (comando.trimmed().toUpper() == QLatin1String("COMMIT;")) return;
        try {
            AExecutar(comando);
        } catch (const std::exception& e) {
            if (!comando.toUpper().contains(QLatin1String("CREATE EXCEPTION"))
                && !zorv::messageOf(e).contains(QLatin1String("already exists")))
                throw;
        }
    });
    return Juntar(lista);
}

// Procedure splitter: CREATE [OR ALTER] PROCEDURE starts a block that only a line "END;" ends;
// other statements end on a line ending in ";". Only a DROP PROCEDURE of a procedure that
// does not exist is ignored.
QString TAtualizacaoBanco::ExecutarFDScript(const QStringList& ALinhas, const ExecutorSQL& AExecutar)
{
    QStringList lista;
    bool bloco = false;
    ParaCadaLinha(ALinhas, [&](const QString& linha) {
        const QString maiuscula = linha.toUpper();
        if (maiuscula.contains(QLatin1String("CREATE PROCEDURE"))
            || maiuscula.contains(QLatin1String("CREATE OR ALTER PROCEDURE"))) {
            lista.clear();
            bloco = true;
        }
        lista << linha;
        if (!TerminaEmPontoEVirgula(linha)) return;
        if (bloco) {
            if (maiuscula != QLatin1String("END;")) return;
            bloco = false;
            const QString comando = Juntar(lista).trimmed();
            lista.clear();
            AExecutar(comando);
            return;
        }
        const QString comando = Juntar(lista).trimmed();
        lista.clear();
        if (comando.isEmpty()) return;
        try {
            AExecutar(comando);
        } catch (const std::exception& e) {
            if (!(comando.toUpper().contains(QLatin1String("DROP PROCEDURE"))
                  && zorv::messageOf(e).contains(QLatin1String("does not exist"))))
                throw;
        }
    });
    return Juntar(lista);
}

// Joined-lines splitter: the lines of a statement are joined with one blank, so a quoted text
// may run over several lines; a line ending in ";" ends the statement.
void TAtualizacaoBanco::ExecutarScriptMemo(const QStringList& ALinhas, const ExecutorSQL& AExecutar)
{
    QString acumulado;
    ParaCadaLinha(ALinhas, [&](const QString& linha) {
        if (acumulado.isEmpty())
            acumulado = linha;
        else {
            if (!acumulado.endsWith(u' ')) acumulado += u' ';
            acumulado += linha;
        }
        if (!TerminaEmPontoEVirgula(linha)) return;
        const QString comando = acumulado.trimmed();
        acumulado.clear();
        if (comando.isEmpty()) return;
        try {
            AExecutar(comando);
        } catch (const std::exception& e) {
            throw zorv::DatabaseError(
                QStringLiteral("Erro ao executar comando SQL:\r\n%1\r\n\r\nSQL (primeiros 500 caracteres):\r\n%2...")
                    .arg(zorv::messageOf(e), comando.left(500)));
        }
    });
    if (!acumulado.trimmed().isEmpty()) throw zorv::DatabaseError(kSemPontoEVirgula + acumulado.left(100));
}

QStringList TAtualizacaoBanco::Comandos(const TAtualizacaoInfo& AInfo)
{
    QStringList comandos;
    const ExecutorSQL guardar = [&](const QString& sql) { comandos << sql; };
    switch (AInfo.TipoExecucao) {
    case teLinhaALinha: ExecutarLinhaALinha(AInfo.Memo, guardar); break;
    case teFDScript: ExecutarFDScript(AInfo.Memo, guardar); break;
    case teScriptMemo3: ExecutarScriptMemo(AInfo.Memo, guardar); break;
    }
    return comandos;
}

// ---------------------------------------------------------------------------------------------
// Runner

TAtualizacaoBanco::TAtualizacaoBanco(Connection& AConexao, ProgressoAtualizacao AProgresso)
    : TAtualizacaoBanco(AConexao, std::move(AProgresso), TOpcoes{})
{}

TAtualizacaoBanco::TAtualizacaoBanco(Connection& AConexao, ProgressoAtualizacao AProgresso, TOpcoes AOpcoes)
    : FConexao(AConexao), FProgresso(std::move(AProgresso)), FOpcoes(AOpcoes)
{}

ResultadoAtualizacao TAtualizacaoBanco::Executar(Connection& AConexao, ProgressoAtualizacao AProgresso, TOpcoes AOpcoes)
{
    TAtualizacaoBanco runner(AConexao, std::move(AProgresso), AOpcoes);
    try {
        runner.ExecutarAtualizacoes();
    } catch (const std::exception& e) {
        runner.FResultado.Sucesso = false;
        runner.FResultado.Mensagem = zorv::messageOf(e);
    }
    return runner.FResultado;
}

void TAtualizacaoBanco::VerificarConexao()
{
    if (!FConexao.isOpen()) throw zorv::DatabaseError(QStringLiteral("Conexão com banco de dados não está ativa"));
}

void TAtualizacaoBanco::Progresso(int AVersao, const QString& ADescricao)
{
    if (FProgresso) FProgresso(AVersao, ADescricao);
}

void TAtualizacaoBanco::MostrarMensagem(const QString& ATitulo, const QString& ATexto)
{
    if (FOpcoes.Mensagem) FOpcoes.Mensagem(ATitulo, ATexto);
}

void TAtualizacaoBanco::Registrar(const QString& AAcao, const QString& ADetalhes, TNivelLog ANivel)
{
    if (!FOpcoes.Log) return;
    TEventoLog l;
    l.Modulo = QStringLiteral("Sistema");
    l.Formulario = QStringLiteral("TFrmAtualizaBanco");
    l.Acao = AAcao;
    l.Detalhes = ADetalhes;
    l.Nivel = ANivel;
    FOpcoes.Log(l);
}

void TAtualizacaoBanco::ExecutarAtualizacoes()
{
    FResultado = ResultadoAtualizacao{};
    try {
        VerificarConexao();
        FResultado.Interrompida = !FOpcoes.Marcador.isEmpty() && QFile::exists(FOpcoes.Marcador);
        FCodigoLinha = GarantirLinhaVersao();
        int atual = ObterVersaoAtual();
        // The versions the database has are never applied again (the version only grows): what
        // they would make from the shipped files is not made.
        CarregarAtualizacoes(atual);
        if (FOpcoes.AjustarCatalogo) FOpcoes.AjustarCatalogo(FAtualizacoes);
        FResultado.VersaoInicial = atual;
        FResultado.VersaoFinal = atual;
        for (const TAtualizacaoInfo& info : FAtualizacoes) {
            if (info.Versao == 0) continue;
            if (FOpcoes.VersaoLimite > 0 && info.Versao > FOpcoes.VersaoLimite) break;
            if (atual < info.Versao) {
                MarcarAndamento();
                AplicarAtualizacao(info);
                atual = info.Versao;
                FResultado.VersaoFinal = atual;
            }
        }
        if (FOpcoes.VersaoLimite == 0 || FOpcoes.VersaoLimite >= 41) SincronizarClassificacao();
        if (FOpcoes.VersaoLimite == 0) MedirIndicesNovos();
        FResultado.Sucesso = true;
        if (!FOpcoes.Marcador.isEmpty()) QFile::remove(FOpcoes.Marcador);
    } catch (const std::exception& e) {
        // The run ended, if badly: it was not interrupted.
        if (!FOpcoes.Marcador.isEmpty()) QFile::remove(FOpcoes.Marcador);
        const QString msg = zorv::messageOf(e);
        FResultado.Sucesso = false;
        FResultado.Mensagem = msg;
        MostrarMensagem(QStringLiteral("ERRO"), QStringLiteral("ERRO: %1").arg(msg));
        throw zorv::DatabaseError(msg);
    }
}

// The marker is written once, before the first version this run applies, and reaches the disk
// before the version starts. A marker that cannot be written only costs the check after an
// interruption: the update goes on.
void TAtualizacaoBanco::MarcarAndamento()
{
    if (FOpcoes.Marcador.isEmpty() || FMarcado) return;
    FMarcado = true;
    QDir().mkpath(QFileInfo(FOpcoes.Marcador).absolutePath());
    QSaveFile f(FOpcoes.Marcador);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n');
        f.commit();
    }
}

// Firebird keeps an index's selectivity as it was measured when the index was built; an index
// built on an empty table (every index of a new database) keeps 0, which the optimizer takes
// for a perfect index: "EMPRESA = :E AND REFERENCIA = :R" then also walks the whole company
// index. Indexes never measured are measured once their table holds rows. A failure here only
// leaves the old figures: the start goes on.
void TAtualizacaoBanco::MedirIndicesNovos()
{
    try {
        std::vector<std::pair<QString, QString>> indices; // table, index
        {
            Query q(
                FConexao,
                QStringLiteral("SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I "
                               "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME "
                               "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                               "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND COALESCE(I.RDB$STATISTICS, 0) = 0 ORDER BY 1, 2"));
            q.open();
            while (q.next()) indices.emplace_back(q.value(0).toString(), q.value(1).toString());
        }
        const auto nome = [](QString n) { return QLatin1Char('"') + n.replace(u'"', QLatin1String("\"\"")) + QLatin1Char('"'); };
        QString tabela;
        bool temLinhas = false;
        for (const auto& [t, indice] : indices) {
            if (t != tabela) {
                tabela = t;
                temLinhas = !FConexao.scalar(QStringLiteral("SELECT FIRST 1 1 FROM ") + nome(t)).isNull();
            }
            if (temLinhas) FConexao.execute(QStringLiteral("SET STATISTICS INDEX ") + nome(indice));
        }
    } catch (const std::exception& e) {
        Registrar(QStringLiteral("ATUALIZACAO_ESTATISTICAS"),
                  QStringLiteral("Os índices novos ficaram sem medir: %1").arg(zorv::messageOf(e)), TNivelLog::nlWarn);
    }
}

// At most one active CONFIG_VERSAO row: a unique index on the active row, which the update adds
// when the database has none, before it reads or creates the row (the versions run after the
// row exists, so no version can add it in time for a new database). A database that already
// holds two active rows keeps them, and the index is not made.
void TAtualizacaoBanco::GarantirIndiceLinhaVersao()
{
    const QString existe = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_CONFIG_VERSAO_ATIVO'");
    if (FConexao.scalar(existe).toInt() > 0) return;
    if (FConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_VERSAO WHERE ATIVO = 'SIM'")).toInt() > 1) return;
    try {
        FConexao.execute(QStringLiteral("CREATE UNIQUE INDEX IDX_CONFIG_VERSAO_ATIVO ON CONFIG_VERSAO "
                                        "COMPUTED BY (CASE WHEN ATIVO = 'SIM' THEN 1 END)"));
    } catch (const zorv::db::Error&) {
        // Another terminal made it at the same moment, or the rows changed meanwhile: the row is
        // read or created below either way.
        if (FConexao.inTransaction()) FConexao.rollback();
    }
}

// The active version row, created ("001") when there is none. The unique index on the active
// row (GarantirIndiceLinhaVersao) makes a second terminal's insert fail; it then reads the first
// one's row.
int TAtualizacaoBanco::GarantirLinhaVersao()
{
    GarantirIndiceLinhaVersao();
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        {
            Query q(FConexao, QStringLiteral("SELECT FIRST 1 CODIGO, VERSAO_BANCO, VERSAO_SISTEMA, DATA_VERSAO_SISTEMA, "
                                             "DATA_VERSAO_BANCO, OBSERVACOES, ATIVO FROM CONFIG_VERSAO "
                                             "WHERE ATIVO = 'SIM' ORDER BY CODIGO"));
            q.open();
            if (q.next()) return q.value(0).toInt();
        }
        const QDate hoje = QDate::currentDate();
        try {
            FConexao.startTransaction();
            Query ins(FConexao, QStringLiteral("INSERT INTO CONFIG_VERSAO (VERSAO_BANCO, VERSAO_SISTEMA, "
                                               "DATA_VERSAO_SISTEMA, DATA_VERSAO_BANCO, ATIVO, OBSERVACOES) "
                                               "VALUES ('001', :VERSAO, :HOJE, :AGORA, 'SIM', :OBS)"));
            ins.bind(QStringLiteral("VERSAO"), QString::fromLatin1(zorv::VersaoPrograma))
                .bind(QStringLiteral("HOJE"), hoje)
                .bind(QStringLiteral("AGORA"), QDateTime(hoje, QTime(0, 0)))
                .bind(QStringLiteral("OBS"), QStringLiteral("Configuração inicial do sistema"));
            ins.exec();
            FConexao.commit();
        } catch (const zorv::db::Error& e) {
            if (FConexao.inTransaction()) FConexao.rollback();
            if (!(e.isUniqueViolation() || e.isLockConflict()) || relogio.elapsed() > qint64(FOpcoes.EsperaMaximaSegundos) * 1000)
                throw;
            // Another terminal created the row at the same moment: read it.
        } catch (...) {
            if (FConexao.inTransaction()) FConexao.rollback();
            throw;
        }
    }
}

// A program killed while a version's CREATE TABLE was committing can leave the new table's
// pages registered (RDB$PAGES is written outside any transaction) for a relation id that no
// table holds: the table itself was rolled back, and so was the database's counter of
// relation ids (RDB$DATABASE.RDB$RELATION_ID, the next id to give). The next CREATE TABLE
// takes that id again and its primary key fails ("cannot create index"). The failed attempt
// moves the counter on, and so does a throw-away table, which, when it takes a stale id,
// releases that id's pages as it is dropped. Stale ids behind the counter are harmless.
bool TAtualizacaoBanco::HaPaginasOrfas()
{
    return FConexao
               .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$PAGES P WHERE P.RDB$RELATION_ID IS NOT NULL AND NOT EXISTS "
                                      "(SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)"))
               .toInt()
           > 0;
}

int TAtualizacaoBanco::RepararPaginasOrfas()
{
    // Stale ids the counter has not passed yet.
    const QString adiante =
        QStringLiteral("SELECT COUNT(*) FROM RDB$PAGES P WHERE P.RDB$RELATION_ID >= (SELECT RDB$RELATION_ID FROM RDB$DATABASE) "
                       "AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)");
    int tabelas = 0;
    for (; tabelas < 16 && FConexao.scalar(adiante).toInt() > 0; ++tabelas) {
        Progresso(0, QStringLiteral("Reparando o banco de dados após uma atualização interrompida..."));
        const QString tabela = QStringLiteral("ZORV_REPARO_%1").arg(tabelas);
        if (FConexao
                .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                        {{QStringLiteral("N"), tabela}})
                .toInt()
            == 0)
            FConexao.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(tabela));
        FConexao.execute(QStringLiteral("DROP TABLE %1").arg(tabela));
    }
    if (FConexao.scalar(adiante).toInt() > 0)
        throw zorv::DatabaseError(QStringLiteral("o banco de dados guarda páginas de uma tabela que não existe mais e não "
                                                 "pôde ser reparado; faça um backup e uma restauração do banco."));
    return tabelas;
}

int TAtualizacaoBanco::ObterVersaoAtual()
{
    try {
        Query q(FConexao, QStringLiteral("SELECT FIRST 1 VERSAO_BANCO FROM CONFIG_VERSAO WHERE ATIVO = 'SIM' ORDER BY CODIGO"));
        q.open();
        if (!q.next()) return 0;
        bool ok = false;
        const int v = q.value(0).toString().trimmed().toInt(&ok);
        return ok ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

namespace {
// Another transaction holds the version row: another terminal is applying this version.
struct ConflitoNaLinhaVersao : std::exception {
    const char* what() const noexcept override { return "version row locked"; }
};
} // namespace

void TAtualizacaoBanco::AplicarAtualizacao(const TAtualizacaoInfo& AInfo)
{
    Progresso(AInfo.Versao, AInfo.Descricao);
    QElapsedTimer relogio;
    relogio.start();
    int reparos = 0;
    const auto aguardarOutroTerminal = [&] {
        Progresso(AInfo.Versao,
                  QStringLiteral("Aguardando outro terminal atualizar o banco de dados (versão %1)...").arg(AInfo.Versao));
        QThread::msleep(100);
    };
    try {
        for (;;) {
            try {
                if (AplicarNaTransacao(AInfo))
                    FResultado.Aplicadas.push_back(AInfo.Versao);
                else
                    FResultado.FeitasPorOutro.push_back(AInfo.Versao);
                break;
            } catch (const ConflitoNaLinhaVersao&) {
                if (relogio.elapsed() > qint64(FOpcoes.EsperaMaximaSegundos) * 1000)
                    throw zorv::DatabaseError(
                        QStringLiteral("outro terminal está atualizando o banco de dados há mais de %1 minutos.")
                            .arg(FOpcoes.EsperaMaximaSegundos / 60));
                aguardarOutroTerminal();
            } catch (const std::exception& e) {
                if (FConexao.inTransaction()) FConexao.rollback();
                // Another terminal's attachment still holds what this version changes (its
                // commit waited past the lock time-out): nothing of the version was kept, so it
                // is tried again, as long as a terminal may wait for another.
                const auto* erroBanco = dynamic_cast<const zorv::db::Error*>(&e);
                if (erroBanco && erroBanco->isLockConflict()
                    && relogio.elapsed() <= qint64(FOpcoes.EsperaMaximaSegundos) * 1000) {
                    aguardarOutroTerminal();
                    continue;
                }
                // A version that fails on a database left by a program killed in the middle of
                // an update (stale pages, see RepararPaginasOrfas) is tried again after the
                // repair, a few times at most; any other failure stands.
                if (reparos >= 3 || !HaPaginasOrfas()) throw;
                ++reparos;
                RepararPaginasOrfas();
                Progresso(AInfo.Versao, AInfo.Descricao);
            }
        }
    } catch (const std::exception& e) {
        if (FConexao.inTransaction()) {
            try {
                FConexao.rollback();
            } catch (const std::exception& r) {
                // The version's own failure is what the run reports; the engine ends the
                // transaction when the attachment closes.
                Registrar(
                    QStringLiteral("ATUALIZACAO_ROLLBACK"),
                    QStringLiteral("Versão %1: a transação não pôde ser desfeita: %2").arg(AInfo.Versao).arg(zorv::messageOf(r)),
                    TNivelLog::nlError);
            }
        }
        FResultado.VersaoComFalha = AInfo.Versao;
        const QString msg = QStringLiteral("Erro na atualização para versão %1: %2").arg(AInfo.Versao).arg(zorv::messageOf(e));
        MostrarMensagem(QStringLiteral("Erro na atualização"), msg);
        throw zorv::DatabaseError(msg);
    }
    if (AInfo.AcaoEspecial) AInfo.AcaoEspecial();
}

// One attempt: (the version's preparation, committed apart under the row's lock), lock the
// row, re-read the version, run, check, record, commit. False when
// another terminal had applied the version already; ConflitoNaLinhaVersao while another
// terminal holds the row (the caller waits and tries again).
bool TAtualizacaoBanco::AplicarNaTransacao(const TAtualizacaoInfo& AInfo)
{
    // A table's indexes dropped in the same commit as the table itself: the commit releases
    // the table's pages and erases its rows of RDB$PAGES outside the transaction, and writes
    // them to disk before the transaction is committed. A program killed in between leaves the
    // table and its indexes (the transaction is rolled back) without an index root page; every
    // later drop of those indexes, and of the table, then fails ("page 0 is of wrong type"), and
    // no statement can give the table its pages back. A table without indexes is dropped again
    // without trouble after such a kill, so the versions that drop a table first drop its indexes
    // in a commit of their own (the version's preparation); a failure is rolled back by the
    // caller.
    // A preparation of several steps (separated by lines "COMMIT;") commits each apart: what a
    // step adds is there, committed, for the next one to fill or build on.
    for (const QStringList& passo : PassosPreparo(AInfo.Preparo)) {
        FConexao.startTransaction();
        if (TravarLinhaVersao() >= AInfo.Versao) {
            FConexao.rollback();
            return false;
        }
        ExecutarScript(passo, teLinhaALinha);
        FConexao.commit();
    }
    FConexao.startTransaction();
    const int versaoNaLinha = TravarLinhaVersao();
    if (versaoNaLinha >= AInfo.Versao) {
        FConexao.rollback();
        return false;
    }
    if (!AInfo.Indisponivel.isEmpty()) throw zorv::DatabaseError(AInfo.Indisponivel);
    const bool jaAplicada = AInfo.PularSeJaAplicada && VerificarResultado(AInfo).isEmpty();
    if (!jaAplicada) {
        ExecutarScript(AInfo.Memo, AInfo.TipoExecucao);
        const QStringList faltas = VerificarResultado(AInfo);
        if (!faltas.isEmpty())
            throw zorv::DatabaseError(
                QStringLiteral("o banco de dados não ficou como a versão exige: %1.").arg(faltas.join(QLatin1String("; "))));
    }
    Query grava(FConexao, QStringLiteral("UPDATE CONFIG_VERSAO SET VERSAO_BANCO = :VERSAO, DATA_VERSAO_BANCO = :AGORA, "
                                         "OBSERVACOES = :OBS WHERE CODIGO = :CODIGO"));
    grava.bind(QStringLiteral("VERSAO"), QStringLiteral("%1").arg(AInfo.Versao, 3, 10, QLatin1Char('0')))
        .bind(QStringLiteral("AGORA"), QDateTime::currentDateTime())
        .bind(QStringLiteral("OBS"), AInfo.Descricao)
        .bind(QStringLiteral("CODIGO"), FCodigoLinha);
    grava.exec();
    FConexao.commit();
    return true;
}

// Locks the version row in the open transaction and returns the version it holds (0 when
// it is not a number); rolls back and throws ConflitoNaLinhaVersao while another terminal
// holds the row, rolls back and rethrows on any other failure.
int TAtualizacaoBanco::TravarLinhaVersao()
{
    try {
        Query trava(FConexao, QStringLiteral("SELECT VERSAO_BANCO FROM CONFIG_VERSAO WHERE CODIGO = :CODIGO WITH LOCK"));
        trava.bind(QStringLiteral("CODIGO"), FCodigoLinha).open();
        if (!trava.next()) throw zorv::DatabaseError(QStringLiteral("a linha de versão do banco de dados não existe mais."));
        bool ok = false;
        const int versao = trava.value(0).toString().trimmed().toInt(&ok);
        trava.close();
        return ok ? versao : 0;
    } catch (const zorv::db::Error& e) {
        FConexao.rollback();
        if (e.isLockConflict()) throw ConflitoNaLinhaVersao();
        throw;
    } catch (...) {
        FConexao.rollback();
        throw;
    }
}

void TAtualizacaoBanco::ExecutarScript(const QStringList& ALinhas, TTipoExecucao ATipo)
{
    Query q(FConexao);
    const ExecutorSQL executar = [&](const QString& sql) {
        q.setSql(sql);
        q.exec();
    };
    QString restante;
    switch (ATipo) {
    case teLinhaALinha: restante = ExecutarLinhaALinha(ALinhas, executar); break;
    case teFDScript: restante = ExecutarFDScript(ALinhas, executar); break;
    case teScriptMemo3: ExecutarScriptMemo(ALinhas, executar); break;
    }
    // The catalogue's splitters drop what is left after the last statement; here it stops the
    // version instead, so a script cut short is never recorded as applied.
    if (!restante.trimmed().isEmpty()) throw zorv::DatabaseError(kSemPontoEVirgula + restante.left(100));
}

QStringList TAtualizacaoBanco::VerificarResultado(const TAtualizacaoInfo& AInfo)
{
    QStringList faltas;
    Query q(FConexao);
    auto conta = [&](const QString& sql, const zorv::db::Params& params) {
        q.setSql(sql);
        q.bind(params);
        q.open();
        const qint64 n = q.next() ? q.value(0).toInt64() : 0;
        q.close();
        return n;
    };
    for (const TObjetoEsperado& o : AInfo.Resultado) {
        using T = TObjetoEsperado::Tipo;
        if (o.tipo == T::Consulta) {
            const qint64 n = conta(o.nome, {});
            if (n != o.esperado) faltas << QStringLiteral("%1: %2 em vez de %3").arg(o.descricao).arg(n).arg(o.esperado);
            continue;
        }
        QString sql;
        QString nomeTipo;
        zorv::db::Params params{{QStringLiteral("N"), o.nome}};
        switch (o.tipo) {
        case T::Tabela:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N AND RDB$VIEW_BLR IS NULL");
            nomeTipo = QStringLiteral("a tabela");
            break;
        case T::Visao:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N AND RDB$VIEW_BLR IS NOT NULL");
            nomeTipo = QStringLiteral("a visão");
            break;
        case T::Coluna: {
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C");
            const int ponto = o.nome.indexOf(u'.');
            params = {{QStringLiteral("T"), o.nome.left(ponto)}, {QStringLiteral("C"), o.nome.mid(ponto + 1)}};
            nomeTipo = QStringLiteral("a coluna");
            break;
        }
        case T::Restricao:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :N");
            nomeTipo = QStringLiteral("a restrição");
            break;
        case T::Indice:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N");
            nomeTipo = QStringLiteral("o índice");
            break;
        case T::Gatilho:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :N");
            nomeTipo = QStringLiteral("o gatilho");
            break;
        case T::Procedimento:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :N");
            nomeTipo = QStringLiteral("o procedimento");
            break;
        case T::Consulta: break;
        }
        const bool existe = conta(sql, params) > 0;
        if (existe != o.presente)
            faltas << (o.presente ? QStringLiteral("falta %1 %2") : QStringLiteral("ainda existe %1 %2")).arg(nomeTipo, o.nome);
    }
    return faltas;
}

// A program that ships a newer classification table than the one the database holds (by the
// table's date in DATA_ATUALIZACAO) brings the rows to it, once, under the version row's lock
// so terminals starting together do it one after the other. Nothing happens before version 41.
void TAtualizacaoBanco::SincronizarClassificacao()
{
    if (ObterVersaoAtual() < 41) return;
    if (FConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CAD_CST_IBS_CBS'")).toInt()
        == 0)
        return;
    // The shipped table's date alone first: a start on a database that holds it builds nothing.
    const QDate dataOficial = TTabelaClassificacaoTributaria::DataOficial();
    const auto desatualizada = [&] {
        Query q(FConexao, QStringLiteral("SELECT CAST(MAX(DATA_ATUALIZACAO) AS DATE) FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM'"));
        q.open();
        const QDate d = q.next() ? q.value(0).toDate() : QDate();
        return !d.isValid() || d < dataOficial;
    };
    if (!desatualizada()) return;
    const TTabelaClassificacaoTributaria& tabela = TTabelaClassificacaoTributaria::Oficial();
    const QString descricao = QStringLiteral("Atualizar tabela CAD_CST_IBS_CBS pela tabela oficial de %1")
                                  .arg(tabela.Data().toString(QStringLiteral("dd/MM/yyyy")));
    Progresso(41, descricao);
    FConexao.startTransaction();
    try {
        Query trava(FConexao, QStringLiteral("SELECT VERSAO_BANCO FROM CONFIG_VERSAO WHERE CODIGO = :CODIGO WITH LOCK"));
        trava.bind(QStringLiteral("CODIGO"), FCodigoLinha).open();
        trava.close();
        if (desatualizada()) {
            Query q(FConexao);
            ExecutarScriptMemo(tabela.ScriptSincronizacao().split(u'\n'), [&](const QString& sql) {
                q.setSql(sql);
                q.exec();
            });
        }
        FConexao.commit();
    } catch (const std::exception& e) {
        if (FConexao.inTransaction()) FConexao.rollback();
        const QString msg =
            QStringLiteral("Erro na atualização da tabela de classificação tributária: %1").arg(zorv::messageOf(e));
        MostrarMensagem(QStringLiteral("Erro na atualização"), msg);
        throw zorv::DatabaseError(msg);
    }
}
