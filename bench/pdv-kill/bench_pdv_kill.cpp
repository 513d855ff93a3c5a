// Terminals killed while they sell. N terminal processes on the Firebird server, each with its
// open register, sell NFC-e sales against one tax-authority stand-in (in this process, so it
// outlives them): at their start they run the program's start-up recovery (TRecuperacaoPDV:
// open sales with a key settled with the authority, unposted payments posted), then sell
// until killed; a sale left open is restored (its payments taken again and concluded) or
// discarded as "Não" to "Deseja restaurar?" discards it (TRecuperacaoPDV::Descartar), at
// random. Each round starts every terminal and SIGKILLs each at a random moment (up to 6 s after
// it connected, so also during its recovery). Each sale is paid with a random mix of every
// kind (cash with or without change, PIX, debit and credit cards, store credit, cheques), its
// receivables written as the payment window's dialogs write them, so kills also land while
// card rows, store-credit instalments and cheques are written. After the last
// round every terminal starts once more, recovers and discards what is still open, and ends.
// Then it prints, each of which must be 0:
//   authorised_lost  keys the stand-in authorised that the database does not hold as
//                    authorised ("TRANSMITIDO" with its protocol);
//   unposted         concluded sales without their payment rows;
//   dup_numbers      NFC-e numbers held by more than one sale, or beyond the sequence;
//   stock_drift      units between each product's balance and its movements, plus those
//                    between the stock that left and the items of the sales not cancelled;
//   cash_drift       money between each concluded sale's payments and its cash rows and PIX
//                    credit, and its payments and its total; rows of sales not concluded; the
//                    bank balance against its rows;
//   payments_drift   money between each concluded sale's debit, credit, store-credit and
//                    cheque columns and the receivable rows of that kind (FIN_CARTAO,
//                    FIN_CTARECEBER), plus rows of sales not concluded or gone, plus rows
//                    repeated (a sale's kind and document twice);
// and, for information, the sales concluded, the numbers listed for voiding, the concluded
// sales paid with each kind and numbers_unlisted (numbers of the sequence neither held by a
// concluded sale nor listed for voiding; also 0).
//
//   bench_pdv_kill [rounds = 100] [terminals = 4] [--seed N]
//
// Needs the server of the network-mode tests (ZORV_TEST_FB_HOST, ZORV_TEST_FB_PORT,
// ZORV_TEST_FB_DIR, ZORV_TEST_FB_PASSWORD); without it it says so and ends with status 77 (skipped).
#include "BenchDatabase.h"
#include "BenchPdv.h"
#include "BenchStandIn.h"
#include "domain/TSituacaoVenda.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "pos/TConclusaoVendaPDV.h"
#include "pos/TModuloPDV.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TParcelasPDV.h"
#include "pos/TRecuperacaoPDV.h"
#include "pos/TVendaPDV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

using zorv::Money;
using zorv::bench::serverParams;
using namespace zorv::bench::pdv;

namespace {

constexpr int kItens = 3;

struct Ambiente {
    QString banco, pki, senha, enderecos, pasta;
};

// The terminal's settings for the stand-in of the parent: its endpoint table, the test
// certificates the parent made, and the terminal's own folder (kept across its restarts).
TConfigNFCe configuracao(const Ambiente& a, const QString& terminal)
{
    TConfigNFCe c;
    c.Empresa = 1;
    c.WebServices = zorv::bench::terminalStandIn(a.pki, a.senha, a.enderecos,
                                                 a.pasta + QLatin1Char('/') + terminal + QStringLiteral("/nfce-xml"), 65);
    c.NFCe.cscId = QStringLiteral("000001");
    c.NFCe.csc = QStringLiteral("CSC-DE-TESTE-DA-EMPRESA-0000000000000");
    c.DanfceEscPos.a4 = false;
    c.Impressora = zorv::devices::ReceiptPrinterSettings::forModel(zorv::devices::ReceiptPrinterModel::EscPosEpson,
                                                                   a.pasta + QLatin1Char('/') + terminal
                                                                       + QStringLiteral("/impressora.bin"));
    c.VerificarInternet = [] { return true; };
    return c;
}

// The seeded payment forms: debit, credit and store credit, one term each.
constexpr int kFormaDebito = 2, kFormaCredito = 3, kFormaCrediario = 4;

// Pays the open sale `v` with a random mix of one to three kinds, its total split at random
// to the centavo: the receivables through the dialogs' rules (TRecebiveisPDV), cash and PIX
// through the payment window's, cash sometimes with change; then the payments stored in the
// sale as the sale window stores them.
void pagar(zorv::db::Connection& c, const TContextoVenda& ctx, int v, int cliente, QRandomGenerator& rng)
{
    enum Especie { Dinheiro, Pix, Debito, Credito, Crediario, Cheque, Especies };
    TPagamentoPDV pagamento;
    pagamento.CarregarVenda(c, v);
    const qint64 centavos = pagamento.FValorVenda.rounded(2).toScaledInteger(2);
    std::vector<int> especies;
    for (int e = 0; e < Especies; ++e) especies.push_back(e);
    std::shuffle(especies.begin(), especies.end(), rng);
    especies.resize(std::size_t(std::min<qint64>(1 + rng.bounded(3), std::max<qint64>(1, centavos))));
    // Cut points of the total, in centavos.
    std::vector<qint64> cortes{0, centavos};
    while (cortes.size() < especies.size() + 1) {
        const qint64 corte = 1 + qint64(rng.bounded(quint32(std::max<qint64>(1, centavos - 1))));
        if (std::find(cortes.begin(), cortes.end(), corte) == cortes.end()) cortes.push_back(corte);
    }
    std::sort(cortes.begin(), cortes.end());
    TRecebiveisPDV recebiveis(c, ctx);
    Money dinheiro, pix;
    for (std::size_t i = 0; i < especies.size(); ++i) {
        const Money parte = Money::fromCents(cortes[i + 1] - cortes[i]);
        switch (especies[i]) {
        case Dinheiro: dinheiro = parte; break;
        case Pix: pix = parte; break;
        case Debito:
        case Credito:
            recebiveis.GerarCartao(v, parte, especies[i] == Credito, especies[i] == Credito ? kFormaCredito : kFormaDebito,
                                   int(rng.bounded(2)), QStringLiteral("NSU-%1-%2").arg(v).arg(i));
            break;
        case Crediario:
            recebiveis.DefinirClienteForma(v, cliente, kFormaCrediario);
            recebiveis.GerarCrediario(v, parte);
            break;
        case Cheque:
            recebiveis.DefinirClienteForma(v, cliente, kFormaCrediario);
            recebiveis.GravarCheque(
                v,
                {0, QStringLiteral("CH-%1").arg(v), QDate::currentDate().addDays(30), parte, QStringLiteral("BANCO 001 AG 0001")},
                parte);
            break;
        }
    }
    pagamento.LerRecebiveis(c);
    if (pix > Money()) pagamento.Receber(TEspeciePagamento::PIX, pix);
    if (dinheiro > Money()) pagamento.Receber(TEspeciePagamento::Dinheiro, dinheiro + Money(int(rng.bounded(2)) * 5));
    if (!pagamento.Quitado()) throw std::runtime_error("sale " + std::to_string(v) + " not paid in full");
    pagamento.GravarNaVenda(c);
}

// One terminal: connects as the program does, runs the start-up recovery, then sells until it
// is killed (or, in the final pass, discards what is open and ends).

int terminal(const QStringList& a)
{
    const Ambiente amb{a.value(0), a.value(1), a.value(2), a.value(3), a.value(4)};
    const int indice = a.value(5).toInt();
    const quint32 semente = a.value(6).toUInt();
    const bool final = a.value(7) == u"final";
    const int cliente = a.value(8).toInt();
    const QString nome = terminalNome(indice);

    TdmConexao dm;
    const TDadosEmpresa empresa = entrarComoTerminal(dm, serverParams(amb.banco), nome);
    zorv::db::Connection& c = dm.DBConexao;

    TConfigConclusao config;
    config.Contexto = {1, nome, 1, QStringLiteral("ADMINISTRADOR")};
    config.TipoVendaFiscal = true;
    config.NaturezaFiscal = QStringLiteral("NFCE");
    config.PlanoContaVendas = empresa.PLA_CONTAS_VENDASPADRAO;
    config.IDBancoPIX = empresa.PIX_IDBANCO;
    config.Empresa = empresa;
    config.NFCe = configuracao(amb, nome);
    const TContextoVenda ctx = config.Contexto;
    std::cout << "ready" << std::endl; // the kill's clock starts here, before the recovery

    // The program's start: what a kill left is finished first.
    TRecuperacaoPDV recuperacao(c, config.NFCe);
    const TResultadoRecuperacao inicio = recuperacao.Recuperar(ctx);
    if (!inicio.Falhas.isEmpty())
        std::fprintf(stderr, "%s recovery: %s\n", qPrintable(nome), qPrintable(inicio.Falhas.join(u"; ")));

    TModuloPDV modulo(c, ContextoDaSessao());
    TVendaPDV venda(c);
    const int caixa = venda.CaixaAberto(ctx);
    if (caixa <= 0) throw std::runtime_error("no open register for " + nome.toStdString());
    zorv::db::Dataset produto(&c);
    produto.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :CODIGO AND EMPRESA = :EMP"));
    QRandomGenerator rng(semente);

    const auto descartar = [&](int v) {
        const TResultadoDescarte d = recuperacao.Descartar(ctx, v);
        if (d.Acao == TAcaoDescarte::Recusada) throw std::runtime_error("discard refused: " + d.Mensagem.toStdString());
    };
    if (final) {
        while (const int v = venda.BuscarVendaPendente(ctx)) descartar(v);
        return 0;
    }
    for (;;) {
        int v = venda.BuscarVendaPendente(ctx);
        if (v > 0) {
            if (rng.bounded(2) == 0) {
                descartar(v);
                v = 0;
            } else {
                TPagamentoPDV::LimparPagamentosVenda(c, v); // restored: its payments are taken again
            }
        }
        if (v <= 0) v = venda.CriarVenda(ctx, caixa, true, QStringLiteral("NFCE"));
        const int feitos =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toInt();
        for (int i = feitos; i < kItens; ++i) {
            const int codigo = 1 + int(rng.bounded(quint32(kProdutos)));
            produto.close();
            produto.bind(QStringLiteral("CODIGO"), codigo).bind(QStringLiteral("EMP"), 1).open();
            modulo.RegistrarItem(v, i + 1, Money(1 + int(rng.bounded(3))), produto, false, Money(), 1, QStringLiteral("PDV"));
        }
        pagar(c, ctx, v, cliente, rng);
        const TResultadoConclusao r = TConclusaoVendaPDV(c, config).Concluir(v);
        if (!r.Concluida()) std::fprintf(stderr, "%s sale %d not concluded: %s\n", qPrintable(nome), v, qPrintable(r.Mensagem));
    }
}

struct Figuras {
    qint64 autorizadasPerdidas = 0, naoRegistradas = 0, numerosDuplicados = 0, concluidas = 0, aInutilizar = 0, naoListados = 0;
    Money desvioEstoque, desvioCaixa, desvioPagamentos;
    QStringList porEspecie; // "<kind> <concluded sales paid with it>"
};

// Each concluded sale's receivables of every kind against what the sale says it was paid with;
// rows of sales not concluded, or of no sale; rows repeated.
Money desvioPagamentos(zorv::db::Connection& c, const QString& concluidas)
{
    const QString cartao = QStringLiteral("COALESCE((SELECT SUM(COALESCE(R.VALOR_VENDA, R.VALOR)) FROM FIN_CARTAO R "
                                          "WHERE R.IDVENDA = V.CODIGO AND R.ESPECIE = '%1'), 0)");
    const QString titulo = QStringLiteral("COALESCE((SELECT SUM(COALESCE(R.VALOR_VENDA, R.VALOR)) FROM FIN_CTARECEBER R "
                                          "WHERE R.IDVENDA = V.CODIGO AND R.ESPECIE = '%1'), 0)");
    const Money porVenda =
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(ABS(V.VALORCARTAODEBITO - %1) + ABS(V.VALORCARTAOCREDITO - %2) "
                                "+ ABS(V.VALORPRAZO - %3) + ABS(V.VALORCHEQUE - %4)), 0) FROM VENDAS V WHERE V.STATUS IN (%5)")
                     .arg(cartao.arg(QStringLiteral("CARTAO DEBITO")), cartao.arg(QStringLiteral("CARTAO CREDITO")),
                          titulo.arg(QStringLiteral("CREDITOLOJA")), titulo.arg(QStringLiteral("CHEQUE")), concluidas))
            .toMoney();
    Money soltas;
    for (const QString& tabela : {QStringLiteral("FIN_CARTAO"), QStringLiteral("FIN_CTARECEBER")})
        soltas += c.scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(R.VALOR_VENDA, R.VALOR)), 0) FROM %1 R "
                                          "WHERE R.IDVENDA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM VENDAS V WHERE "
                                          "V.CODIGO = R.IDVENDA AND V.STATUS IN (%2))")
                               .arg(tabela, concluidas))
                      .toMoney()
                  + c.scalar(QStringLiteral("SELECT COALESCE(SUM(T), 0) FROM (SELECT SUM(COALESCE(R.VALOR_VENDA, R.VALOR)) "
                                            "- MAX(COALESCE(R.VALOR_VENDA, R.VALOR)) AS T FROM %1 R WHERE R.IDVENDA IS NOT "
                                            "NULL GROUP BY R.IDVENDA, R.ESPECIE, R.DOCUMENTO HAVING COUNT(*) > 1)")
                                 .arg(tabela))
                        .toMoney();
    return porVenda + soltas;
}

Figuras medir(zorv::db::Connection& c, const QStringList& autorizadas)
{
    Figuras f;
    const QString concluidas = SituacoesConcluidasSql();
    for (const QString& chave : autorizadas)
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE NFE_CHAVEACESSO = :K AND STATUS = 'TRANSMITIDO' "
                                    "AND NFE_PROTOCOLOUSO IS NOT NULL"),
                     {{QStringLiteral("K"), chave}})
                .toInt()
            == 0)
            ++f.autorizadasPerdidas;
    f.naoRegistradas =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE STATUS IN (%1) AND PGTO_REGISTRADO IS NULL").arg(concluidas))
            .toInt64();
    const qint64 sequencia = c.scalar(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toInt64();
    f.numerosDuplicados =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT NUMERO_NOTAFISCAL FROM VENDAS WHERE NUMERO_NOTAFISCAL > 0 "
                                "GROUP BY NUMERO_NOTAFISCAL HAVING COUNT(*) > 1)"))
            .toInt64()
        + c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE NUMERO_NOTAFISCAL > :S"), {{QStringLiteral("S"), sequencia}})
              .toInt64()
        + c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE STATUS IN (%1) AND COALESCE(NUMERO_NOTAFISCAL, 0) <= 0")
                       .arg(concluidas))
              .toInt64();
    f.concluidas = c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE STATUS IN (%1)").arg(concluidas)).toInt64();
    const QList<TNumeroAInutilizar> lista = TVendaPDV::NumerosAInutilizar(c, 1);
    f.aInutilizar = lista.size();
    QSet<qint64> contados;
    for (const TNumeroAInutilizar& n : lista) contados.insert(n.Numero);
    {
        zorv::db::Query q(c, QStringLiteral("SELECT NUMERO_NOTAFISCAL FROM VENDAS WHERE STATUS IN (%1)").arg(concluidas));
        q.open();
        while (q.next()) contados.insert(q.value(0).toInt64());
    }
    for (qint64 n = 1; n <= sequencia; ++n)
        if (!contados.contains(n)) ++f.naoListados;

    const Money inicial(kSaldoInicial);
    f.desvioEstoque =
        desvioMovimentos(c)
        + absoluto(
            inicial * qint64(kProdutos) - c.scalar(QStringLiteral("SELECT SUM(ESTOQUESALDO) FROM CAD_PRODUTOS")).toMoney()
            - c.scalar(QStringLiteral(
                           "SELECT COALESCE(SUM(I.QUANTIDADE), 0) FROM VENDAS_ITENS I JOIN VENDAS V ON V.CODIGO = I.CODIGO "
                           "WHERE V.STATUS <> 'CANCELADO'"))
                  .toMoney());

    const QString caixa =
        QStringLiteral("COALESCE((SELECT SUM(M.VLR_CREDITO) FROM CAIXA_MOVIMENTO M WHERE M.ID_VENDA = V.CODIGO), 0)");
    const QString banco = QStringLiteral("COALESCE((SELECT SUM(B.VLR_CREDITO) FROM CONTA_CORRENTE_MOVIMENTO B "
                                         "WHERE B.DOCUMENTO = 'NFCE: ' || V.CODIGO), 0)");
    f.desvioCaixa =
        c.scalar(
             QStringLiteral("SELECT COALESCE(SUM(ABS(V.VALORDINHEIRO + V.VALORCARTAODEBITO + V.VALORCARTAOCREDITO + V.VALORPRAZO "
                            "+ V.VALORCHEQUE - %1) + ABS(V.VLR_PIX - %2) + ABS(V.VALORRECEBIDO - V.TROCO - V.TOTAL_NF)), 0) "
                            "FROM VENDAS V WHERE V.STATUS IN (%3)")
                 .arg(caixa, banco, concluidas))
            .toMoney()
        + c.scalar(QStringLiteral("SELECT COALESCE(SUM(%1 + %2), 0) FROM VENDAS V WHERE V.STATUS NOT IN (%3)")
                       .arg(caixa, banco, concluidas))
              .toMoney()
        + desvioBanco(c);
    f.desvioPagamentos = desvioPagamentos(c, concluidas);
    const std::pair<const char*, const char*> especies[] = {
        {"cash", "V.VALORDINHEIRO > 0"},      {"pix", "V.VLR_PIX > 0"},
        {"debit", "V.VALORCARTAODEBITO > 0"}, {"credit", "V.VALORCARTAOCREDITO > 0"},
        {"store_credit", "V.VALORPRAZO > 0"}, {"cheque", "V.VALORCHEQUE > 0"},
    };
    for (const auto& [nome, condicao] : especies)
        f.porEspecie << QStringLiteral("%1 %2")
                            .arg(QLatin1String(nome))
                            .arg(c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS V WHERE V.STATUS IN (%1) AND %2")
                                              .arg(concluidas, QLatin1String(condicao)))
                                     .toInt64());
    return f;
}

std::unique_ptr<QProcess> iniciar(const QStringList& args)
{
    return zorv::bench::startSelf(QStringLiteral("--terminal"), args);
}

int executar(const QStringList& args)
{
    QStringList pos;
    const quint32 semente = zorv::bench::takeSeed(args, pos);
    const int rodadas = pos.size() > 0 ? std::max(1, pos[0].toInt()) : 100;
    const int terminais = pos.size() > 1 ? std::clamp(pos[1].toInt(), 1, 8) : 4;
    if (!zorv::bench::serverConfigured()) return zorv::bench::serverMissing("skipped");
    std::printf("seed %u rounds %d terminals %d\n", semente, rodadas, terminais);
    std::fflush(stdout);
    QRandomGenerator rng(semente);

    const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_pdv_kill"));
    const QString modelo = dir.path() + QStringLiteral("/model.fdb");
    zorv::bench::createDatabase(modelo);
    QString cliente;
    {
        zorv::db::ConnectionParams p;
        p.database = modelo;
        zorv::db::Connection c;
        c.open(p);
        fillModel(c);
        // The customer the store-credit instalments are written to.
        cliente = c.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF) VALUES ('CLIENTE DO CREDIARIO', 'SP') "
                                          "RETURNING CODIGO"))
                      .toString();
    }
    const QString arquivo = qEnvironmentVariable("ZORV_TEST_FB_DIR") + QStringLiteral("/bench-pdv-kill-")
                            + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".fdb");
    copyModel(modelo, arquivo);
    struct Remover {
        QString f;
        ~Remover() { QFile::remove(f); }
    } remover{arquivo};

    zorv::test::SefazStandIn sefaz;
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    QDir().mkpath(dir.path() + QStringLiteral("/endpoints"));
    const QStringList ambiente{arquivo, pki.dir, QString::fromUtf8(pki.pfxPassword),
                               sefaz.writeEndpointTable(dir.path() + QStringLiteral("/endpoints")), dir.path()};

    qint64 mortes = 0;
    bool falhou = false;
    for (int r = 0; r < rodadas; ++r) {
        std::vector<std::unique_ptr<QProcess>> procs;
        std::vector<int> prazo;
        for (int t = 0; t < terminais; ++t) {
            procs.push_back(iniciar(
                ambiente + QStringList{QString::number(t), QString::number(rng.generate()), QStringLiteral("-"), cliente}));
            prazo.push_back(int(rng.bounded(6000)));
        }
        // Each terminal is killed a random moment after it connected (the time a process takes
        // to start is no part of it).
        QElapsedTimer relogio;
        relogio.start();
        std::vector<qint64> inicio(terminais, -1);
        for (bool vivos = true; vivos;) {
            vivos = false;
            for (int t = 0; t < terminais; ++t) {
                QProcess& p = *procs[t];
                if (p.state() == QProcess::NotRunning) continue;
                if (inicio[t] < 0 && p.canReadLine()) inicio[t] = relogio.elapsed();
                if ((inicio[t] >= 0 && relogio.elapsed() - inicio[t] >= prazo[t]) || relogio.elapsed() > 120000) {
                    p.kill();
                    p.waitForFinished(30000);
                    ++mortes;
                    continue;
                }
                vivos = true;
            }
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
        for (auto& p : procs)
            if (p->exitStatus() == QProcess::NormalExit) {
                std::fprintf(stderr, "round %d: a terminal ended by itself (status %d)\n", r + 1, p->exitCode());
                falhou = true;
            }
    }
    // Each terminal once more: its recovery, then what is open discarded.
    {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int t = 0; t < terminais; ++t)
            procs.push_back(iniciar(
                ambiente + QStringList{QString::number(t), QString::number(rng.generate()), QStringLiteral("final"), cliente}));
        for (auto& p : procs)
            if (!p->waitForFinished(300000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                std::fprintf(stderr, "final pass: a terminal failed\n");
                falhou = true;
            }
    }

    zorv::db::Connection c;
    c.open(serverParams(arquivo));
    const Figuras f = medir(c, sefaz.authorisedKeys());
    c.close();
    std::printf("kills %lld authorised %lld concluded %lld to_void %lld numbers_unlisted %lld\n", static_cast<long long>(mortes),
                static_cast<long long>(sefaz.authorisedKeys().size()), static_cast<long long>(f.concluidas),
                static_cast<long long>(f.aInutilizar), static_cast<long long>(f.naoListados));
    std::printf("paid_with %s\n", qPrintable(f.porEspecie.join(QLatin1Char(' '))));
    std::printf("authorised_lost %lld unposted %lld dup_numbers %lld stock_drift %s cash_drift %s payments_drift %s\n",
                static_cast<long long>(f.autorizadasPerdidas), static_cast<long long>(f.naoRegistradas),
                static_cast<long long>(f.numerosDuplicados), qPrintable(f.desvioEstoque.format(2)),
                qPrintable(f.desvioCaixa.format(2)), qPrintable(f.desvioPagamentos.format(2)));
    const bool limpo = !falhou && f.autorizadasPerdidas == 0 && f.naoRegistradas == 0 && f.numerosDuplicados == 0
                       && f.naoListados == 0 && f.desvioEstoque.isZero() && f.desvioCaixa.isZero() && f.desvioPagamentos.isZero()
                       && f.concluidas > 0;
    return limpo ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The DANFCe is drawn: a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == u"--terminal") return terminal(args.mid(1));
        return executar(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pdv_kill: %s\n", e.what());
        return 2;
    }
}
