// Many terminals selling at once on the Firebird server: N terminal processes (1, 2, 4, 8),
// each with its own open register, concluding S sales of I items. A sale here is what the
// counter writes for it: the open sale row, per item one posting of the stock exit, the item
// row with its taxes and the sale's totals; the payments stored in the sale (cash,
// every third sale PIX); then the conclusion F5 runs (TConclusaoVendaPDV): the NFC-e numbered
// from the company's sequence, built, signed, validated, saved and sent to the tax
// authority's stand-in (one per terminal, answering at once), its result stored, the DANFCe
// printed to a file, and the payments posted (cash rows, PIX bank credit, the posted mark).
//
// Per N it prints sales_per_s (all terminals, from the common start to the last one's end)
// and four figures that must be 0:
//   dup_numbers  fiscal numbers held by more than one sale, or not drawn from the sequence;
//   lost_sales   sales started and not authorised ("TRANSMITIDO", code 100) with their
//                payments posted;
//   stock_drift  units between each product's balance and the one its movements give, plus
//                the units between the exits and the items sold;
//   cash_drift   money between each sale's payment columns and its cash rows and PIX credit,
//                between what it received less change and its total, between the PIX
//                credits and the bank balance, plus 1 for any PIX row in the cash register.
// Last, scaling_4_vs_1: sales per second at 4 terminals over that at 1.
//
//   bench_pdv_multi [sales per terminal = 100] [items per sale = 5] [terminals = 1,2,4,8] [rounds = 2]
//
// On a machine others share, each count of terminals runs once per round (the rounds one after
// the other) and the best rate is printed; the fault figures are those of every round added.
//
// The server is the one of the network-mode tests: ZORV_TEST_FB_HOST, ZORV_TEST_FB_PORT,
// ZORV_TEST_FB_DIR (a folder the server can write) and ZORV_TEST_FB_PASSWORD. Without it the
// benchmark says so and prints no figures (exit code 77, skipped).
#include "BenchDatabase.h"
#include "BenchPdv.h"
#include "BenchStandIn.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/Money.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "pos/TConclusaoVendaPDV.h"
#include "pos/TModuloPDV.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TRegistraPgtPDV.h"
#include "pos/TVendaPDV.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using zorv::Money;
using zorv::bench::serverParams;
using namespace zorv::bench::pdv;

namespace {

// One terminal: connects as the program does (connection module, user and company
// sessions), says "ready", waits for a line on stdin, concludes its sales, prints "done".
int terminal(const QStringList& a)
{
    const zorv::db::ConnectionParams p = serverParams(a.value(0));
    const int indice = a.value(1).toInt();
    const int vendas = a.value(2).toInt();
    const int itens = a.value(3).toInt();
    const QString nome = terminalNome(indice);

    TdmConexao dm;
    const TDadosEmpresa empresa = entrarComoTerminal(dm, p, nome);
    zorv::db::Connection& c = dm.DBConexao;

    // The tax authority's stand-in of this terminal, answering at once.
    zorv::test::SefazStandIn sefaz;
    const QString pasta =
        QFileInfo(qEnvironmentVariable("ZORV_HOME") + QStringLiteral("/")).absolutePath() + QStringLiteral("/") + nome;
    TConfigConclusao config;
    config.Contexto = {1, nome, 1, QStringLiteral("ADMINISTRADOR")};
    config.TipoVendaFiscal = true;
    config.NaturezaFiscal = QStringLiteral("NFCE");
    config.PlanoContaVendas = empresa.PLA_CONTAS_VENDASPADRAO;
    config.IDBancoPIX = empresa.PIX_IDBANCO;
    config.Empresa = empresa;
    config.NFCe = zorv::bench::standInNfce(sefaz, pasta);
    config.NFCe.Empresa = 1;
    config.NFCe.PastaPDF = pasta + QStringLiteral("/pdf");

    TModuloPDV modulo(c, ContextoDaSessao());
    TVendaPDV venda(c);
    const TContextoVenda ctx{1, nome, 1, QStringLiteral("ADMINISTRADOR")};
    const int caixa = venda.CaixaAberto(ctx);
    if (caixa <= 0) throw std::runtime_error("no open register for " + nome.toStdString());
    zorv::db::Dataset produto(&c);
    produto.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :CODIGO AND EMPRESA = :EMP"));

    std::cout << "ready" << std::endl;
    std::string linha;
    std::getline(std::cin, linha);

    // ZORV_BENCH_FASES set: each terminal tells on stderr where its time went.
    double fase[3] = {0, 0, 0}; // items, payments, conclusion
    QElapsedTimer relogio;
    auto marcar = [&](int f) {
        fase[f] += double(relogio.nsecsElapsed()) / 1e6;
        relogio.restart();
    };
    for (int s = 0; s < vendas; ++s) {
        relogio.start();
        const int v = venda.CriarVenda(ctx, caixa, true, QStringLiteral("NFCE"));
        for (int i = 0; i < itens; ++i) {
            // Terminals walk the products from different places, so they meet on some.
            const int codigo = 1 + (indice * 53 + s * itens * 7 + i * 11) % kProdutos;
            produto.close();
            produto.bind(QStringLiteral("CODIGO"), codigo).bind(QStringLiteral("EMP"), 1).open();
            const Money qtde(1 + (s + i) % 3);
            // As the sale window enters it: stock exit, row with its taxes and the sale's totals.
            modulo.RegistrarItem(v, i + 1, qtde, produto, false, Money(), 1, QStringLiteral("PDV"));
        }
        marcar(0);
        // The payments, then the conclusion as F5 runs it.
        TPagamentoPDV pagamento;
        pagamento.CarregarVenda(c, v);
        if (s % 3 == 2)
            pagamento.Receber(TEspeciePagamento::PIX, pagamento.FValorVenda);
        else
            pagamento.Receber(TEspeciePagamento::Dinheiro, pagamento.FValorVenda.rounded(0) + Money(5));
        pagamento.GravarNaVenda(c);
        marcar(1);
        const TResultadoConclusao r = TConclusaoVendaPDV(c, config).Concluir(v);
        if (!r.Concluida() || r.Contingencia || !r.Falhas.isEmpty())
            throw std::runtime_error("sale " + std::to_string(v) + " not concluded: " + r.Mensagem.toStdString() + " "
                                     + r.Falhas.join(u"; ").toStdString());
        marcar(2);
    }
    if (!qEnvironmentVariableIsEmpty("ZORV_BENCH_FASES"))
        std::fprintf(stderr, "%s items_ms %.0f payments_ms %.0f conclusion_ms %.0f\n", qPrintable(nome), fase[0], fase[1],
                     fase[2]);
    std::cout << "done" << std::endl;
    LiberarSessaoEmpresa();
    LiberarSessaoUsuario();
    dmConexao = nullptr;
    return 0;
}

struct Result {
    double porSegundo = 0;
    qint64 numerosDuplicados = 0;
    qint64 vendasPerdidas = 0;
    Money desvioEstoque;
    Money desvioCaixa;
};

Result runTerminals(const QString& model, int processos, int vendas, int itens)
{
    const QString file = qEnvironmentVariable("ZORV_TEST_FB_DIR") + QStringLiteral("/bench-pdv-multi-")
                         + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".fdb");
    copyModel(model, file);
    const zorv::db::ConnectionParams p = serverParams(file);
    struct Remover {
        QString f;
        ~Remover() { QFile::remove(f); }
    } remover{file};

    std::vector<QStringList> terminais;
    for (int i = 0; i < processos; ++i)
        terminais.push_back({file, QString::number(i), QString::number(vendas), QString::number(itens)});
    const double segundos = zorv::bench::runTerminalProcesses(terminais, 120000, 1800000);
    Result r;
    r.porSegundo = double(processos) * vendas / segundos;

    zorv::db::Connection c;
    c.open(p);
    // Numbers: each drawn once, and the sequence ends at the count of sales.
    r.numerosDuplicados =
        c
            .scalar(QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT NUMERO_NOTAFISCAL FROM VENDAS GROUP BY NUMERO_NOTAFISCAL HAVING COUNT(*) > 1)"))
            .toInt64()
        + c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COALESCE(NUMERO_NOTAFISCAL, 0) <= 0")).toInt64()
        + qAbs(c.scalar(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toInt64()
               - c.scalar(QStringLiteral("SELECT MAX(NUMERO_NOTAFISCAL) FROM VENDAS")).toInt64());
    const qint64 concluidas =
        c.scalar(
             QStringLiteral(
                 "SELECT COUNT(*) FROM VENDAS WHERE STATUS = 'TRANSMITIDO' AND NFE_SITUACAOCODIGO = '100' AND PGTO_REGISTRADO IS NOT NULL "
                 "AND (SELECT COUNT(*) FROM VENDAS_ITENS I WHERE I.CODIGO = VENDAS.CODIGO) = :I"),
             {{QStringLiteral("I"), itens}})
            .toInt64();
    r.vendasPerdidas = qint64(processos) * vendas - concluidas;

    // Stock: each balance against its movements, and the exits against the items sold.
    r.desvioEstoque =
        desvioMovimentos(c)
        + absoluto(
            c.scalar(QStringLiteral("SELECT COALESCE(SUM(QUANTIDADE), 0) FROM MOV_ESTOQUE WHERE TIPO_MOVIMENTO = 'S'")).toMoney()
            - c.scalar(QStringLiteral("SELECT COALESCE(SUM(QUANTIDADE), 0) FROM VENDAS_ITENS")).toMoney())
        + absoluto(Money(kSaldoInicial) * qint64(kProdutos)
                   - c.scalar(QStringLiteral("SELECT SUM(ESTOQUESALDO) FROM CAD_PRODUTOS")).toMoney()
                   - c.scalar(QStringLiteral("SELECT COALESCE(SUM(QUANTIDADE), 0) FROM VENDAS_ITENS")).toMoney());

    // Money: every sale's kinds against its cash rows and its PIX credit, the payments
    // against the total, and the bank balance against the PIX credits.
    r.desvioCaixa =
        c
            .scalar(QStringLiteral(
                "SELECT COALESCE(SUM(ABS(V.VALORDINHEIRO + V.VALORCARTAODEBITO + V.VALORCARTAOCREDITO + V.VALORPRAZO "
                "+ V.VALORCHEQUE - COALESCE((SELECT SUM(M.VLR_CREDITO) FROM CAIXA_MOVIMENTO M WHERE M.ID_VENDA = V.CODIGO), 0)) "
                "+ ABS(V.VLR_PIX - COALESCE((SELECT SUM(B.VLR_CREDITO) FROM CONTA_CORRENTE_MOVIMENTO B "
                "WHERE B.DOCUMENTO = 'NFCE: ' || V.CODIGO), 0)) "
                "+ ABS(V.VALORRECEBIDO - V.TROCO - V.TOTAL_NF)), 0) FROM VENDAS V"))
            .toMoney()
        + desvioBanco(c);
    c.close();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // The DANFCe is drawn (fonts, PDF): a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == u"--terminal") return terminal(args.mid(1));
        const int vendas = args.size() > 0 ? std::max(1, args[0].toInt()) : 100;
        const int itens = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
        const int rodadas = args.size() > 3 ? std::max(1, args[3].toInt()) : 2;
        std::vector<int> ns;
        for (const QString& n : (args.size() > 2 ? args[2] : QStringLiteral("1,2,4,8")).split(u','))
            if (n.toInt() >= 1 && n.toInt() <= 8) ns.push_back(n.toInt());

        if (!zorv::bench::serverConfigured()) return zorv::bench::serverMissing("skipped");
        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_pdv_multi"));
        const QString model = dir.path() + QStringLiteral("/model.fdb");
        zorv::bench::createDatabase(model);
        {
            zorv::db::ConnectionParams p;
            p.database = model;
            zorv::db::Connection c;
            c.open(p);
            fillModel(c);
        }
        std::printf("sales_per_terminal %d items_per_sale %d products %d\n", vendas, itens, kProdutos);
        std::fflush(stdout);

        std::map<int, Result> total;
        for (int rodada = 0; rodada < rodadas; ++rodada)
            for (int n : ns) {
                const Result r = runTerminals(model, n, vendas, itens);
                Result& t = total[n];
                t.porSegundo = std::max(t.porSegundo, r.porSegundo);
                t.numerosDuplicados += r.numerosDuplicados;
                t.vendasPerdidas += r.vendasPerdidas;
                t.desvioEstoque += r.desvioEstoque;
                t.desvioCaixa += r.desvioCaixa;
            }
        std::map<int, double> taxa;
        bool limpo = true;
        for (int n : ns) {
            const Result& r = total[n];
            taxa[n] = r.porSegundo;
            std::printf("N %d sales_per_s %.1f dup_numbers %lld lost_sales %lld stock_drift %s cash_drift %s\n", n, r.porSegundo,
                        static_cast<long long>(r.numerosDuplicados), static_cast<long long>(r.vendasPerdidas),
                        qPrintable(r.desvioEstoque.format(2)), qPrintable(r.desvioCaixa.format(2)));
            limpo =
                limpo && r.numerosDuplicados == 0 && r.vendasPerdidas == 0 && r.desvioEstoque.isZero() && r.desvioCaixa.isZero();
        }
        if (taxa.count(1) && taxa.count(4)) std::printf("scaling_4_vs_1 %.2f\n", taxa[4] / taxa[1]);
        return limpo ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pdv_multi: %s\n", e.what());
        return 1;
    }
}
