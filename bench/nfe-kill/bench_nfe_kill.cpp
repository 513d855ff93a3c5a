// The NF-e issue killed at random. One issuing process at a time works on a database file
// against one tax-authority stand-in (in this process, so it outlives them): at its start it
// sends the pending notes again (TEmissaoNFe::EnviarPendentes: each asked by its key first),
// then enters notes (2 items, cash, cheque or PIX in turn) and issues them until it is killed,
// a random moment (0 to 1.5 s) after it started. Rounds go on until N notes are closed or
// denied; then a last process sends what is pending and ends. It prints, each of which must
// be 0:
//   lost_authorised      keys the stand-in authorised that VENDAS does not hold closed with
//                        code 100 and the stand-in's protocol;
//   dup_numbers          NF-e numbers held by more than one note, or beyond NFE_SEQUENCIA;
//   booked_unauthorised  notes with cash or bank rows or stock exits and no authorised result
//                        (and authorised ones booked more than once).
//
//   bench_nfe_kill [notes = 50] [--seed N]
#include "BenchDatabase.h"
#include "BenchPdv.h"
#include "BenchStandIn.h"
#include "SefazStandIn.h"
#include "TestPki.h"
#include "invoices/TEmissaoNFe.h"
#include "invoices/TImpostoNFe.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <iostream>

using zorv::Money;
using namespace zorv::bench::pdv;

namespace {

// The command line carries these five strings to the issuing process in this order, so executar
// must list them just as emissor reads them, at positions 0 to 4. Positions 5 to 7 hold the seed,
// the mode and the goal.
struct Ambiente {
    QString banco, pki, senha, enderecos, pasta;
};

zorv::db::ConnectionParams parametros(const QString& arquivo)
{
    zorv::db::ConnectionParams p;
    p.database = arquivo;
    return p;
}

TConfigEmissaoNFe configuracao(zorv::db::Connection& c, const Ambiente& a)
{
    TConfigEmissaoNFe e;
    e.Contexto.Empresa = CarregarDadosEmpresa(c, 1);
    e.Contexto.Terminal = terminalNome(0);
    e.Contexto.Usuario = 1;
    e.Contexto.NomeUsuario = QStringLiteral("ADMINISTRADOR");
    // A reference, so the lines below write into e. The whole struct is assigned first, since a
    // later assignment would overwrite the timeouts and waits.
    auto& w = e.WebServices;
    w = zorv::bench::terminalStandIn(a.pki, a.senha, a.enderecos, a.pasta + QStringLiteral("/nfe-xml"), 55);
    w.timeoutMs = 3000;
    w.connectTimeoutMs = 2000;
    w.receiptWaitMs = 10;
    w.receiptIntervalMs = 10;
    return e;
}

// A denied note counts towards the goal as well as a closed one. The issuing loop and the final
// verdict both use this count, so they agree on when the goal is reached.
int fechadas(zorv::db::Connection& c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE' AND STATUS IN ('FECHADO', 'DENEGADO')"))
        .toInt();
}

// One issuing process: the pending notes first, then new ones until killed (or, in the final
// pass, only the pending ones).
int emissor(const QStringList& a)
{
    // QStringList::value gives an empty string for a missing position, so a missing seed or goal
    // reads as 0 instead of failing.
    const Ambiente amb{a.value(0), a.value(1), a.value(2), a.value(3), a.value(4)};
    QRandomGenerator rng(a.value(5).toUInt());
    const bool final = a.value(6) == u"final";
    const int meta = a.value(7).toInt();
    zorv::db::Connection c;
    c.open(parametros(amb.banco));
    // The parent starts its kill clock when it sees this line, so program start and opening the
    // database do not use up the random delay. std::endl flushes, without which the line could
    // stay in the buffer. It comes before the pending notes are sent, so a kill can fall in that
    // step too.
    std::cout << "ready" << std::endl;
    TEmissaoNFe emissao(c, configuracao(c, amb));
    // A pending note that gets neither result is only reported; the loop goes on with the next
    // one.
    for (const TResultadoNFe& r : emissao.EnviarPendentes())
        if (r.Desfecho != TDesfechoNFe::Autorizada && r.Desfecho != TDesfechoNFe::Denegada)
            std::fprintf(stderr, "pending note %d: %s\n", r.Numero, qPrintable(r.Mensagem));
    if (final) return 0;
    const int cliente = c.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CAD_CLIENTES")).toInt();
    const int caixa = c.scalar(QStringLiteral("SELECT MIN(ID) FROM CAIXA WHERE STATUS = 'ABERTO'")).toInt();
    static const int formas[] = {1, 5, 6}; // cash, cheque, PIX
    // The count comes from the database, so notes closed by killed processes are kept: with a goal
    // of 50 and 48 closed, this process needs 2 more. A note that fails does not raise the count,
    // and another is entered in its place.
    while (fechadas(c) < meta) {
        // The note starts open with number 0. The number checks and the pending count in medir
        // look only at numbers above 0, so a note cut off before it is numbered does not enter
        // them.
        const int v =
            c.scalar(
                 QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, EMISSAO, OPERACAO, "
                                "FINALIDADE, STATUS, NFE_SITUACAOCODIGO, ID_CLIENTE, CFOP, ID_FORMAPAGTO, FRETE, ID_CAIXA) "
                                "VALUES (1, 'NFE', '55', '1', 0, CURRENT_DATE, 'SAIDA', '0', 'ABERTO', '1', :C, 5102, :F, 9, :X) "
                                "RETURNING CODIGO"),
                 {{QStringLiteral("C"), cliente}, {QStringLiteral("F"), formas[rng.bounded(3)]}, {QStringLiteral("X"), caixa}})
                .toInt();
        // bounded(n) gives 0 to n - 1, so the product codes run from 1 to kProdutos and the first
        // item's amount from 1 to 3. Both items may draw the same product.
        TNotaNFe(c, v).InserirItens(
            {TNovoItemNFe(QString::number(1 + rng.bounded(quint32(kProdutos))), Money(1 + int(rng.bounded(3)))),
             TNovoItemNFe(QString::number(1 + rng.bounded(quint32(kProdutos))), Money(1))});
        const TResultadoNFe r = emissao.Emitir(v);
        if (r.Desfecho != TDesfechoNFe::Autorizada && r.Desfecho != TDesfechoNFe::Denegada)
            std::fprintf(stderr, "note %d not issued: %s\n", v, qPrintable(r.Mensagem));
    }
    return 0;
}

// The first three must be 0 for a good run; fechadas is compared with the goal, and pendentes is
// only printed.
struct Figuras {
    qint64 perdidas = 0, duplicados = 0, semAutorizacao = 0, fechadas = 0, pendentes = 0;
};

Figuras medir(zorv::db::Connection& c, const zorv::test::SefazStandIn& sefaz)
{
    Figuras f;
    // Exactly one matching row is required, so a key held by two closed notes counts as lost just
    // like a key held by none.
    for (const QString& chave : sefaz.authorisedKeys())
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE NFE_CHAVEACESSO = :K AND STATUS = 'FECHADO' "
                                    "AND NFE_SITUACAOCODIGO = '100' AND NFE_PROTOCOLOUSO = :P"),
                     {{QStringLiteral("K"), chave}, {QStringLiteral("P"), sefaz.protocolOf(chave)}})
                .toInt()
            != 1)
            ++f.perdidas;
    const qint64 sequencia = c.scalar(QStringLiteral("SELECT NFE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toInt64();
    // The first query counts shared numbers, not notes; the second counts notes. With numbers 1,
    // 2, 2, 3 and a sequence of 2, number 2 adds one and the note numbered 3 adds one, giving 2.
    f.duplicados = c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT NUMERO_NOTAFISCAL FROM VENDAS WHERE TIPO_NF = 'NFE' AND "
                                           "NUMERO_NOTAFISCAL > 0 GROUP BY NUMERO_NOTAFISCAL HAVING COUNT(*) > 1)"))
                       .toInt64()
                   + c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE' AND NUMERO_NOTAFISCAL > :S"),
                              {{QStringLiteral("S"), sequencia}})
                         .toInt64();
    const QString autorizada = QStringLiteral("V.STATUS = 'FECHADO' AND V.NFE_SITUACAOCODIGO IN ('100', '150')");
    // The closing ' |' in the history text ends the sale code, so sale 12 does not match the rows
    // of sale 123. In the second query cash and bank rows are added together, so one of each
    // already counts as booked twice. One note can be counted by both queries.
    f.semAutorizacao =
        c.scalar(QStringLiteral(
                     "SELECT COUNT(*) FROM VENDAS V WHERE V.TIPO_NF = 'NFE' AND NOT (%1) AND ("
                     "EXISTS (SELECT 1 FROM CAIXA_MOVIMENTO M WHERE M.ID_VENDA = V.CODIGO) OR "
                     "EXISTS (SELECT 1 FROM CONTA_CORRENTE_MOVIMENTO B WHERE B.HISTORICO STARTING WITH "
                     "'ORIGEM: NFE | CÓDIGO DA VENDA: ' || V.CODIGO || ' |') OR "
                     "EXISTS (SELECT 1 FROM MOV_ESTOQUE E WHERE E.REFERENCIA_ID = V.CODIGO AND E.DOCUMENTO = 'VENDA-NFE'))")
                     .arg(autorizada))
            .toInt64()
        // booked twice: more than one payment row, or more stock rows than items
        + c.scalar(QStringLiteral(
                       "SELECT COUNT(*) FROM VENDAS V WHERE V.TIPO_NF = 'NFE' AND ("
                       "(SELECT COUNT(*) FROM CAIXA_MOVIMENTO M WHERE M.ID_VENDA = V.CODIGO) + "
                       "(SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO B WHERE B.HISTORICO STARTING WITH "
                       "'ORIGEM: NFE | CÓDIGO DA VENDA: ' || V.CODIGO || ' |') > 1 OR "
                       "(SELECT COUNT(*) FROM MOV_ESTOQUE E WHERE E.REFERENCIA_ID = V.CODIGO AND E.DOCUMENTO = 'VENDA-NFE') > "
                       "(SELECT COUNT(*) FROM VENDAS_ITENS I WHERE I.CODIGO = V.CODIGO))"))
              .toInt64();
    f.fechadas = fechadas(c);
    f.pendentes = c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE' AND STATUS = 'ABERTO' "
                                          "AND NUMERO_NOTAFISCAL > 0"))
                      .toInt64();
    return f;
}

// Runs this same program again with --emissor in front, which main uses to choose the issuing
// role.
std::unique_ptr<QProcess> iniciar(const QStringList& args)
{
    return zorv::bench::startSelf(QStringLiteral("--emissor"), args);
}

int executar(const QStringList& args)
{
    QStringList pos;
    const quint32 semente = zorv::bench::takeSeed(args, pos);
    // Text that is not a number converts to 0 and is raised to 1, so the goal is at least one
    // note.
    const int meta = pos.size() > 0 ? std::max(1, pos[0].toInt()) : 50;
    std::printf("seed %u notes %d\n", semente, meta);
    std::fflush(stdout);
    // This generator supplies both the kill delays and the seeds of the issuing processes, so the
    // printed seed repeats those draws, though not the exact moment a kill lands.
    QRandomGenerator rng(semente);

    // By default QTemporaryDir removes its folder when destroyed, so dir has to live until the
    // last measurement: the database, the endpoint table and the XML folder are all under it.
    const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_nfe_kill"), true);
    const QString arquivo = dir.path() + QStringLiteral("/nfe.fdb");
    zorv::bench::createDatabase(arquivo);
    {
        // The block ends this connection before the first issuing process starts.
        zorv::db::Connection c;
        c.open(parametros(arquivo));
        fillModel(c);
        c.execute(
            QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_MODELO = 55, NFE_SERIE = 1, NFE_AMBIENTE = '1', NFE_SEQUENCIA = 0, "
                           "TELEFONE = '(11) 3333-4444', PLA_CONTAS_VENDASPADRAO = 1 WHERE EMPRESA = 1"));
        c.execute(QStringLiteral(
            "INSERT INTO CAD_CLIENTES (NOME, TIPO, CPF_CNPJ, INSC_ESTADUAL, CONTRIBUINTE_ICMS, END_ENDERECO, "
            "END_NUMERO, END_BAIRRO, END_IDCIDADE, END_CIDADE, END_UF, END_CEP, FONE) VALUES "
            "('CLIENTE CONTRIBUINTE LTDA', 'JURIDICA', '12.345.678/0001-95', '110.042.490.114', '1', "
            "'AVENIDA PAULISTA', '1000', 'BELA VISTA', 3550308, 'SAO PAULO', 'SP', '01310-100', '(11) 98888-7777')"));
        c.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET CFOP_DENTRO_ESTADO = 5102, CFOP_FORA_ESTADO = 6102"));
    }

    zorv::test::SefazStandIn sefaz;
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    QDir().mkpath(dir.path() + QStringLiteral("/endpoints"));
    const QStringList ambiente{arquivo, pki.dir, QString::fromUtf8(pki.pfxPassword),
                               sefaz.writeEndpointTable(dir.path() + QStringLiteral("/endpoints")), dir.path()};

    qint64 mortes = 0, rodadas = 0;
    bool falhou = false;
    QElapsedTimer total;
    total.start();
    // The limit of 480 seconds is checked only between rounds. A run stopped by it still makes the
    // final pass and fails if the goal was not reached.
    for (bool feito = false; !feito && total.elapsed() < 480000; ++rodadas) {
        auto p = iniciar(ambiente + QStringList{QString::number(rng.generate()), QStringLiteral("run"), QString::number(meta)});
        const int prazo = int(rng.bounded(1500));
        QElapsedTimer relogio;
        // -1 means that the ready line has not been seen yet.
        qint64 inicio = -1;
        relogio.start();
        while (p->state() != QProcess::NotRunning) {
            if (inicio < 0 && p->canReadLine()) inicio = relogio.elapsed();
            // If the ready line is seen at 400 ms and prazo is 900, the kill comes once the clock
            // reaches 1300. The 120-second limit covers a process that never prints the line.
            if ((inicio >= 0 && relogio.elapsed() - inicio >= prazo) || relogio.elapsed() > 120000) {
                p->kill();
                // Waiting here settles the exit status read below and lets the killed process go
                // before the next one opens the same database.
                p->waitForFinished(30000);
                ++mortes;
                break;
            }
            p->waitForReadyRead(5);
            QCoreApplication::processEvents();
        }
        // A killed process reports CrashExit, so the rounds go on. A normal exit ends them even
        // when its status is not 0, and falhou then makes the whole run fail.
        if (p->exitStatus() == QProcess::NormalExit) {
            if (p->exitCode() != 0) {
                std::fprintf(stderr, "round %lld: the issuing process failed (status %d)\n", static_cast<long long>(rodadas),
                             p->exitCode());
                falhou = true;
            }
            feito = true; // it reached the goal by itself
        }
    }
    {
        // This process is not killed. Without it, a note authorised just before the last kill
        // could still be open in VENDAS and be counted as lost.
        auto p = iniciar(ambiente + QStringList{QString::number(rng.generate()), QStringLiteral("final"), QString::number(meta)});
        if (!p->waitForFinished(300000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            std::fprintf(stderr, "final pass failed\n");
            falhou = true;
        }
    }
    zorv::db::Connection c;
    c.open(parametros(arquivo));
    const Figuras f = medir(c, sefaz);
    c.close();
    std::printf("rounds %lld kills %lld authorised %lld closed %lld pending %lld\n", static_cast<long long>(rodadas),
                static_cast<long long>(mortes), static_cast<long long>(sefaz.authorisedKeys().size()),
                static_cast<long long>(f.fechadas), static_cast<long long>(f.pendentes));
    std::printf("lost_authorised %lld dup_numbers %lld booked_unauthorised %lld\n", static_cast<long long>(f.perdidas),
                static_cast<long long>(f.duplicados), static_cast<long long>(f.semAutorizacao));
    // Zeros alone are not enough: a run that closed too few notes, for example one stopped by the
    // time limit, fails as well.
    const bool limpo = !falhou && f.perdidas == 0 && f.duplicados == 0 && f.semAutorizacao == 0 && f.fechadas >= meta;
    return limpo ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when QApplication is built, so this must come first. A value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == u"--emissor") return emissor(args.mid(1));
        return executar(args);
    } catch (const std::exception& e) {
        // An exception in an issuing process also ends here, and the parent sees status 2 as a
        // normal exit that failed.
        std::fprintf(stderr, "bench_nfe_kill: %s\n", e.what());
        return 2;
    }
}
