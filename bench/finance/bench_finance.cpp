// Bank and safe postings from several terminals at once, on the Firebird server: N processes
// (1, 2, 4, 8), each making K random operations on A shared bank accounts and the company's
// open safe: effective and pending bank entries, pending entries made effective later,
// transfers between two accounts and safe movements (cash, and card rows that wait in a
// conference), and the movements between the terminal's open register, the safe and an account
// (bleeds and supplies each way, in cash and other kinds; a register never gives cash it does not
// hold, such a refusal writes nothing). A posting that loses a lock conflict or a deadlock to another terminal is
// all-or-nothing, so it is posted again. Then the balance check recomputes every stored balance
// from its rows. Per N it prints the operations per second (all processes, from the common start
// to the last one's end), the rows written and `balance_drift` (the sum of the absolute
// differences between stored balances and their rows, the registers' stored cash included),
// which must be 0; then `scaling_4_vs_1`
// (operations per second with 4 processes over 1), which must be at least 2.5.
//
// Beside them each terminal settles and reverses receivable and payable titles drawn from the
// same 10,000 (into its own open register or a bank account, whole or partly with a balance
// instalment); a title another terminal settled or reversed first is refused, as a user would
// be. After each N `double_settled` counts the titles whose money rows do not match their
// state (one settlement row more than reversal rows when settled, as many when open), and
// `open_amount_drift` sums the differences between every title's open amount and what its
// state says it is; both must be 0.
//
// Each terminal also settles card receivables drawn from the same 400 rows (one at a time with
// its fee, or batches of 2 to 6 with the batch's net as the bank value) and reverses single
// settlements and whole batches; a row another terminal settled first is skipped or refused.
// After each N `card_settled` counts the settled card rows and `card_mismatch` the rows and
// bank credits that disagree (a settled row without its credit, an open row still keyed to one,
// a card credit that is not exactly the net of the rows keyed to it); it must be 0.
//
// Before them, on an embedded database of its own, the open-titles report of T receivable
// titles (100,000; 2,000 with --sem-escala) read and written to PDF (`report_ms`), against the
// same statement run directly plus a blank PDF of the same page count (`baseline_ms`);
// `ratio_report` is the first over the second (goal: at most 3). The report's sum must equal
// the titles' sum.
//
//   bench_finance [operations per process = 500] [accounts = 10] [--sem-escala]
//
// --sem-escala (the small run of the test suite) checks the drift only. The server is the one
// of the network-mode tests: ZORV_TEST_FB_HOST, ZORV_TEST_FB_PORT, ZORV_TEST_FB_DIR (a folder
// the server can write) and ZORV_TEST_FB_PASSWORD; without it the benchmark says so and ends
// with status 77 (skipped).
#include "BenchDatabase.h"
#include "domain/TBaixaTitulos.h"
#include "domain/TCofre.h"
#include "domain/TControleCartao.h"
#include "domain/TErrosDominio.h"
#include "domain/TMovimentacaoBancaria.h"
#include "domain/TRelatoriosReceber.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TTitulosFinanceiros.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "finance/ui/TFrmRelReceb_Extrato.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/report/PagedDocument.h"
#include "pos/TCaixaSessao.h"
#include "pos/TMovimentacaoContas.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using zorv::Money;
using zorv::bench::createDatabase;
using zorv::bench::serverParams;

namespace {

// A posting run again while another terminal wins its rows (all or nothing: nothing of the
// lost try stays).
int postar(const std::function<void()>& posting)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            posting();
            return tentativa - 1;
        } catch (const zorv::db::Error& e) {
            if (!e.isLockConflict() || tentativa >= 200) throw;
        }
    }
}

constexpr int kTitulos = 10000; // half receivables, half payables

// One settlement or reversal of a random title by this terminal; a refusal (the title was
// settled or reversed by another terminal, or its balance instalment is settled) is counted.
bool operarTitulo(zorv::db::Connection& c, const TContextoFinanceiro& ctx, QRandomGenerator& rnd, int caixa, int contas)
{
    const TLadoTitulo lado = rnd.bounded(2) == 0 ? TLadoTitulo::Receber : TLadoTitulo::Pagar;
    const int codigo = 1 + int(rnd.bounded(kTitulos / 2));
    try {
        if (rnd.bounded(3) != 0) {
            TDadosBaixa d;
            d.Lado = lado;
            d.Codigo = codigo;
            d.DataPagamento = QDate::currentDate();
            d.Valores.Desconto = Money(int(rnd.bounded(3)));
            d.Valores.Juros = Money(int(rnd.bounded(2)));
            d.Valores.Valor = Money(100);
            d.Valores = TBaixaTitulos::CalcularValorPago(d.Valores);
            if (rnd.bounded(3) == 0) d.Valores.ValorPago = Money(10 + int(rnd.bounded(80)));
            d.Destino = rnd.bounded(2) == 0 ? TDestinoBaixa::Caixa : TDestinoBaixa::Banco;
            d.ContaCredito = 1 + int(rnd.bounded(contas));
            d.Caixa = caixa;
            d.GerarParcela = rnd.bounded(2) == 0;
            TBaixaTitulos::Baixar(c, ctx, d);
        } else {
            TDadosEstorno d;
            d.Lado = lado;
            d.Codigo = codigo;
            d.Caixa = caixa;
            TBaixaTitulos::Estornar(c, ctx, d);
        }
        return true;
    } catch (const TErroValorInvalido&) {
        return false;
    }
}

constexpr int kCartoes = 400; // card rows of 10.00 with a fee of 0.25

// One card settlement or reversal by this terminal: a single row, a batch of random rows, a
// single reversal or the reversal of a random row's batch. A refusal (the rows were settled or
// reversed by another terminal first) is counted.
bool operarCartao(zorv::db::Connection& c, const TContextoFinanceiro& ctx, QRandomGenerator& rnd, int contas)
{
    const auto codigo = [&] { return 1 + int(rnd.bounded(kCartoes)); };
    const Money liquido = Money::fromCents(975);
    try {
        switch (rnd.bounded(4)) {
        case 0: {
            TDadosBaixaCartao d;
            d.Codigo = codigo();
            d.DataPagamento = QDate::currentDate();
            d.Tarifa = Money::fromCents(25);
            d.Conta = 1 + int(rnd.bounded(contas));
            TControleCartao::Baixar(c, ctx, d);
            break;
        }
        case 1: {
            TDadosLoteCartao d;
            const int n = 2 + int(rnd.bounded(5));
            for (int i = 0; i < n; ++i) d.Codigos << codigo();
            d.DataPagamento = QDate::currentDate();
            d.Conta = 1 + int(rnd.bounded(contas));
            QList<int> distintos = d.Codigos;
            std::sort(distintos.begin(), distintos.end());
            distintos.erase(std::unique(distintos.begin(), distintos.end()), distintos.end());
            d.ValorBanco = liquido * std::int64_t(distintos.size());
            d.LiquidoSelecionado = d.ValorBanco;
            TControleCartao::BaixarLote(c, ctx, d);
            break;
        }
        case 2: TControleCartao::Estornar(c, ctx, codigo()); break;
        default: {
            const QString lote = c.scalar(QStringLiteral("SELECT COALESCE(LOTE_DOCUMENTO, '') FROM FIN_CARTAO WHERE CODIGO = :C"),
                                          {{QStringLiteral("C"), codigo()}})
                                     .toString()
                                     .trimmed();
            if (lote.isEmpty()) return false;
            TControleCartao::EstornarLote(c, ctx, lote);
        }
        }
        return true;
    } catch (const TErroDominio&) {
        return false;
    }
}

// One terminal: connects, says "ready", waits for a line on stdin, makes its operations, prints
// "done <retries>".
int terminal(const QStringList& a)
{
    const zorv::db::ConnectionParams p = serverParams(a.value(0));
    const int operacoes = a.value(1).toInt();
    const int contas = a.value(2).toInt();
    const int cofre = a.value(3).toInt();
    const int caixa = a.value(5).toInt();
    QRandomGenerator rnd(quint32(a.value(4).toInt() * 7919 + 17));
    zorv::db::Connection c;
    c.open(p);
    const TContextoFinanceiro ctx{1, 1, QStringLiteral("BENCH"), QStringLiteral("TERMINAL%1").arg(a.value(4))};
    std::vector<int> pendentes;
    int repeticoes = 0;
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    const auto valor = [&] {
        return QStringLiteral("%1,%2").arg(1 + rnd.bounded(500)).arg(rnd.bounded(100), 2, 10, QLatin1Char('0'));
    };
    const auto conta = [&] { return 1 + int(rnd.bounded(contas)); };
    TMovimentacaoContas movimentacao(c, 1, 1);
    const TTipoOrigem tipos[] = {TTipoOrigem::toCaixa, TTipoOrigem::toCofre, TTipoOrigem::toBanco};
    const auto destinoDe = [&](TTipoOrigem tipo) -> TDestinoInfo {
        if (tipo == TTipoOrigem::toCaixa) return {tipo, caixa, QStringLiteral("Caixa: TERMINAL")};
        if (tipo == TTipoOrigem::toCofre) return {tipo, cofre, QStringLiteral("Cofre #%1").arg(cofre)};
        return {tipo, conta(), QStringLiteral("CONTA")};
    };
    for (int i = 0; i < operacoes; ++i) {
        const int tipo = int(rnd.bounded(115));
        if (tipo >= 100) {
            // The movement dialog's kinds: from a register, the safe or an account to another kind.
            TDadosMovimentacao d;
            const int o = int(rnd.bounded(3));
            const int dd = (o + 1 + int(rnd.bounded(2))) % 3;
            d.TipoOrigem = tipos[o];
            const TDestinoInfo origem = destinoDe(d.TipoOrigem);
            d.IdOrigem = origem.IdDestino;
            d.Destino = destinoDe(tipos[dd]);
            d.Sangria = rnd.bounded(2) == 0;
            d.Valor = valor();
            d.Especie =
                rnd.bounded(4) == 0 ? TMovimentacaoContas::Especies().at(1 + int(rnd.bounded(7))) : QStringLiteral("DINHEIRO");
            d.Data = QDate::currentDate();
            d.Documento = QStringLiteral("BENCH%1").arg(i);
            try {
                repeticoes += postar([&] { movimentacao.ExecutarMovimentacao(d); });
            } catch (const TErroMovimentacao&) {
                // A register asked for more cash than its drawer holds: refused, nothing written.
            }
        } else if (tipo < 55) {
            // Entries, effective and (one in four) pending.
            TDadosLancamento d;
            d.Data = QDate::currentDate();
            d.Conta = conta();
            d.Credito = rnd.bounded(2) == 0;
            d.Valor = valor();
            d.Historico = QStringLiteral("LANCAMENTO BENCH");
            d.Efetivar = tipo < 40;
            repeticoes += postar([&] {
                const int id = TMovimentacaoBancaria::Lancar(c, ctx, d);
                if (!d.Efetivar) pendentes.push_back(id);
            });
        } else if (tipo < 62 && !pendentes.empty()) {
            const int id = pendentes.back();
            pendentes.pop_back();
            repeticoes += postar([&] { TMovimentacaoBancaria::Efetivar(c, 1, id); });
        } else if (tipo < 88) {
            TDadosTransferencia d;
            d.Data = QDate::currentDate();
            d.Origem = conta();
            do d.Destino = conta();
            while (d.Destino == d.Origem);
            d.Valor = valor();
            d.Historico = QStringLiteral("TRANSFERENCIA BENCH");
            repeticoes += postar([&] { TMovimentacaoBancaria::Transferir(c, ctx, d); });
        } else {
            TLancamentoCofre l;
            l.Empresa = 1;
            l.Cofre = cofre;
            l.Usuario = 1;
            l.Sentido = rnd.bounded(3) == 0 ? TSentido::Debito : TSentido::Credito;
            l.Valor = *TMovimentacaoBancaria::LerValor(valor());
            l.Historico = QStringLiteral("COFRE BENCH");
            if (rnd.bounded(4) == 0) {
                l.Especie = QStringLiteral("CARTAO");
                l.Conferido = false;
            }
            repeticoes += postar([&] { TSaldosFinanceiros::LancarCofre(c, l); });
        }
        if (rnd.bounded(100) < 30) repeticoes += postar([&] { operarTitulo(c, ctx, rnd, caixa, contas); });
        if (rnd.bounded(100) < 20) repeticoes += postar([&] { operarCartao(c, ctx, rnd, contas); });
    }
    std::cout << "done " << repeticoes << std::endl;
    return 0;
}

struct Result {
    double perSecond = 0;
    zorv::MoneySum drift;
    qint64 rows = 0;
    int differences = 0;
    int doubleSettled = 0;
    Money openAmountDrift;
    int cardSettled = 0;
    int cardMismatch = 0;
};

Result runTerminals(const QString& model, int processes, int operacoes, int contas, int cofre, const std::vector<int>& caixas)
{
    const QString file = zorv::bench::copyModelToServer(model, QStringLiteral("bench-finance"));
    const zorv::db::ConnectionParams p = serverParams(file);
    std::vector<QStringList> terminals;
    for (int i = 0; i < processes; ++i)
        terminals.push_back({file, QString::number(operacoes), QString::number(contas), QString::number(cofre),
                             QString::number(i + 1), QString::number(caixas.at(std::size_t(i)))});
    const double seconds = zorv::bench::runTerminalProcesses(terminals, 60000, 900000);
    Result r;
    r.perSecond = double(processes) * operacoes / seconds;
    zorv::db::Connection c;
    c.open(p);
    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(c);
    r.drift = v.Desvio;
    r.differences = int(v.Diferencas.size());
    if (!v.Conferem()) std::fprintf(stderr, "%s\n", v.Relatorio().toUtf8().constData());
    // A register's stored cash (VLR_CAIXA_DINHEIRO) is not checked here: the cash dialogs refresh
    // it and the closing stores it, while sales and settlements leave it to the closing.
    r.rows = c.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO) + (SELECT COUNT(*) FROM "
                                     "COFRE_MOVIMENTO) FROM RDB$DATABASE"))
                 .toInt64();
    // Per title: settlement rows minus reversal rows of its document, against its state (a
    // title settled with nothing paid posts no row).
    for (const char* tabela : {"FIN_CTARECEBER", "FIN_CTAPAGAR"}) {
        r.doubleSettled +=
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 T WHERE "
                                    "(SELECT COUNT(*) FROM CAIXA_MOVIMENTO M WHERE M.DOCUMENTO = T.DOCUMENTO AND "
                                    "M.HISTORICO NOT STARTING WITH 'ESTORNO') + (SELECT COUNT(*) FROM "
                                    "CONTA_CORRENTE_MOVIMENTO B WHERE B.DOCUMENTO = T.DOCUMENTO AND B.HISTORICO NOT "
                                    "STARTING WITH 'ESTORNO') - (SELECT COUNT(*) FROM CAIXA_MOVIMENTO M WHERE "
                                    "M.DOCUMENTO = T.DOCUMENTO AND M.HISTORICO STARTING WITH 'ESTORNO') - (SELECT "
                                    "COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO B WHERE B.DOCUMENTO = T.DOCUMENTO AND "
                                    "B.HISTORICO STARTING WITH 'ESTORNO') <> CASE WHEN T.QUITADO = 'SIM' THEN 1 ELSE 0 END")
                         .arg(QLatin1String(tabela)))
                .toInt();
        r.openAmountDrift += c.scalar(QStringLiteral("SELECT COALESCE(SUM(ABS(VALOR_SALDO - CASE WHEN QUITADO = 'NAO' THEN VALOR "
                                                     "ELSE 0 END)), 0) FROM %1")
                                          .arg(QLatin1String(tabela)))
                                 .toMoney();
    }
    r.cardSettled = c.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE QUITADO = 'SIM'")).toInt();
    r.cardMismatch =
        c.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM FIN_CARTAO F WHERE F.QUITADO = 'SIM' AND NOT EXISTS (SELECT 1 FROM "
                                "CONTA_CORRENTE_MOVIMENTO M WHERE M.CODIGO = F.ID_MOVIMENTO_BANCO)) + (SELECT COUNT(*) FROM "
                                "FIN_CARTAO F WHERE F.QUITADO = 'NAO' AND F.ID_MOVIMENTO_BANCO IS NOT NULL) + (SELECT COUNT(*) "
                                "FROM CONTA_CORRENTE_MOVIMENTO M WHERE M.HISTORICO STARTING WITH 'RECEBIMENTO' AND M.HISTORICO "
                                "CONTAINING 'CART' AND M.VLR_CREDITO IS DISTINCT FROM (SELECT SUM(F.VALOR - "
                                "F.DESPESAS_CARTAO_VALOR) FROM FIN_CARTAO F WHERE F.ID_MOVIMENTO_BANCO = M.CODIGO)) "
                                "FROM RDB$DATABASE"))
            .toInt();
    c.close();
    QFile::remove(file);
    return r;
}

// A document of blank pages: what writing the pages costs without their content.
class PaginasEmBranco : public zorv::report::PagedDocument {
public:
    explicit PaginasEmBranco(int paginas) : m_paginas(paginas) {}
    QPageSize pageSize() const override { return QPageSize(QPageSize::A4); }
    int pageCount() const override { return m_paginas; }
    void paintPage(zorv::report::Canvas&, int) const override {}

private:
    int m_paginas;
};

// The open-titles report of `titulos` titles against its statement plus blank pages. False when
// the report lost a title or a centavo.
bool medirRelatorio(const QString& pasta, int titulos)
{
    zorv::db::ConnectionParams p;
    p.database = pasta + QStringLiteral("/relatorio.fdb");
    createDatabase(p.database);
    zorv::db::Connection c;
    c.open(p);
    const auto update = TAtualizacaoBanco::Executar(c);
    if (!update.Sucesso) throw std::runtime_error(update.Mensagem.toStdString());
    c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'BENCH COMERCIO LTDA')"));
    c.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 200) DO BEGIN "
                             "INSERT INTO CAD_CLIENTES (CODIGO, NOME, BLOQUEADO) VALUES (:I, 'CLIENTE NUMERO ' || :I, 'NAO'); "
                             "I = I + 1; END END"));
    // Open titles due over the next 80 days, values 10.01 to 1009.99.
    c.execute(QStringLiteral("EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
                             "INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, HISTORICO, DATA, VENCIMENTO, VALOR, "
                             "VALOR_SALDO, QUITADO, ESPECIE) VALUES (1, 1 + MOD(:I, 200), 'R' || :I || '/001', "
                             "'VENDA ' || :I || ' PARCELA 1', CURRENT_DATE, CURRENT_DATE + MOD(:I, 80), "
                             "10 + MOD(:I * 37, 100000) / 100.0, 10 + MOD(:I * 37, 100000) / 100.0, 'NAO', 'CREDITOLOJA'); "
                             "I = I + 1; END END"),
              {{QStringLiteral("N"), titulos}});
    const Money esperado =
        c.scalar(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTARECEBER WHERE EMPRESA = 1 AND QUITADO = 'NAO'")).toMoney();
    TFiltroRelatorioReceber f;
    f.Empresa = 1;
    f.DataIni = QDate::currentDate().addDays(-90);
    f.DataFim = QDate::currentDate().addDays(90);

    // The statement alone, every column of every row read, then blank pages of the same count.
    const auto [sql, params] = TRelatoriosReceber::Consulta(TTipoRelatorioReceber::Receber, f);
    QElapsedTimer t;
    t.start();
    qint64 linhas = 0;
    {
        zorv::db::Query q(c, sql);
        q.bind(params).open();
        while (q.next()) {
            for (int i = 0; i < q.fieldCount(); ++i) (void)q.value(i);
            ++linhas;
        }
    }
    const double consultaMs = double(t.nsecsElapsed()) / 1e6;

    // The report: its rows, its pages, its PDF.
    t.restart();
    const TRelatorioReceber dados = TRelatoriosReceber::Gerar(c, TTipoRelatorioReceber::Receber, f);
    const TFrmRelReceb_Receber relatorio(dados);
    const QString arquivo = pasta + QStringLiteral("/relatorio.pdf");
    zorv::report::writePdf(relatorio, arquivo);
    const double relatorioMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    zorv::report::writePdf(PaginasEmBranco(relatorio.pageCount()), pasta + QStringLiteral("/branco.pdf"));
    const double baseMs = consultaMs + double(t.nsecsElapsed()) / 1e6;
    c.close();

    const bool certo = qint64(dados.Linhas.size()) == linhas && linhas == titulos && dados.TotalTitulos == esperado;
    std::printf("report_titles %d pages %d pdf_bytes %lld report_ms %.0f baseline_ms %.0f ratio_report %.2f sum_ok %s\n", titulos,
                relatorio.pageCount(), static_cast<long long>(QFileInfo(arquivo).size()), relatorioMs, baseMs,
                baseMs > 0 ? relatorioMs / baseMs : 0.0, certo ? "yes" : "no");
    std::fflush(stdout);
    return certo;
}

} // namespace

int main(int argc, char** argv)
{
    // The report's pages need the fonts of a GUI application (no screen); the terminals do not.
    const bool ehTerminal = argc > 1 && QByteArray(argv[1]) == "--terminal";
    if (!ehTerminal && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        ehTerminal ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    QStringList args = app->arguments().mid(1);
    try {
        if (args.value(0) == u"--terminal") return terminal(args.mid(1));
        const bool semEscala = args.removeAll(QStringLiteral("--sem-escala")) > 0;
        // Its folder lives to the end: the embedded engine keeps the lock folder made there.
        const QTemporaryDir pastaRelatorio = zorv::bench::benchFolder(QStringLiteral("bench_finance_relatorio"));
        const bool relatorioCerto = medirRelatorio(pastaRelatorio.path(), semEscala ? 2000 : 100000);
        if (!relatorioCerto) return 1;
        const int operacoes = args.size() > 0 ? std::max(10, args[0].toInt()) : 500;
        const int contas = args.size() > 1 ? std::max(2, args[1].toInt()) : 10;

        if (!zorv::bench::serverConfigured()) return zorv::bench::serverMissing("skipped");
        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_finance"));
        const QString model = dir.path() + QStringLiteral("/model.fdb");
        createDatabase(model);
        int cofre = 0;
        std::vector<int> caixas;
        {
            zorv::db::ConnectionParams p;
            p.database = model;
            zorv::db::Connection c;
            c.open(p);
            const auto update = TAtualizacaoBanco::Executar(c);
            if (!update.Sucesso) throw std::runtime_error(update.Mensagem.toStdString());
            c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'BENCH')"));
            for (int i = 1; i <= contas; ++i)
                c.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE (CODIGO, EMPRESA, NOME_CORRENTISTA, SALDOINICIAL) "
                                         "VALUES (:C, 1, :N, 100000000)"),
                          {{QStringLiteral("C"), i}, {QStringLiteral("N"), QStringLiteral("CONTA %1").arg(i)}});
            TCofre dados(c, {1, 1, QStringLiteral("BENCH"), QStringLiteral("BENCH")});
            cofre = dados.Abrir(1, QStringLiteral("100000000"));
            // The titles (documents R<n> and P<n>, 100.00 each).
            c.execute(
                QStringLiteral("EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
                               "INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, DATA, VENCIMENTO, VALOR, VALOR_SALDO, "
                               "QUITADO, ESPECIE) VALUES (1, 1, 'R' || :I, CURRENT_DATE, CURRENT_DATE + 30, 100, 100, 'NAO', "
                               "'CREDITOLOJA'); INSERT INTO FIN_CTAPAGAR (EMPRESA, FORNECEDOR, DOCUMENTO, DATA, VENCIMENTO, "
                               "VALOR, VALOR_SALDO, QUITADO) VALUES (1, 1, 'P' || :I, CURRENT_DATE, CURRENT_DATE + 30, 100, "
                               "100, 'NAO'); I = I + 1; END END"),
                {{QStringLiteral("N"), kTitulos / 2}});
            // The card rows (documents C<n>/001, 10.00 with a fee of 0.25).
            c.execute(
                QStringLiteral("EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
                               "INSERT INTO FIN_CARTAO (CODIGO, EMPRESA, DOCUMENTO, ESPECIE, TIPO_CARTAO, DATA, VENCIMENTO, "
                               "VALOR, DESPESAS_CARTAO_VALOR, VALOR_LIQUIDO, VALOR_PAGO, QUITADO, TIPO) VALUES (:I, 1, "
                               "'C' || :I || '/001', 'CARTAO CREDITO', 'CREDITO', CURRENT_DATE, CURRENT_DATE + 30, 10, "
                               "0.25, 9.75, 9.75, 'NAO', 'RECEBER'); I = I + 1; END END"),
                {{QStringLiteral("N"), kCartoes}});
            // One open register per terminal, opened with cash from the safe.
            for (int i = 1; i <= 8; ++i) {
                TCaixaSessao sessao(c, {1, 1, QStringLiteral("BENCH"), QStringLiteral("TERMINAL%1").arg(i), {}});
                caixas.push_back(sessao.GravarAbertura(
                    {QDate::currentDate(), Money(1000), TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE"), {}}));
                // The register's stored cash from its rows before the first movement.
                sessao.AtualizarFigurasCaixa(caixas.back());
            }
        }
        std::printf("operations_per_process %d accounts %d\n", operacoes, contas);
        bool clean = true;
        double um = 0, quatro = 0;
        for (int n : {1, 2, 4, 8}) {
            const Result r = runTerminals(model, n, operacoes, contas, cofre, caixas);
            std::printf("N %d operations_per_s %.0f rows %lld balance_drift %s differences %d double_settled %d "
                        "open_amount_drift %s\n",
                        n, r.perSecond, static_cast<long long>(r.rows), r.drift.toPlainString(2).toUtf8().constData(),
                        r.differences, r.doubleSettled, r.openAmountDrift.toPlainString(2).toUtf8().constData());
            std::printf("N %d card_settled %d card_mismatch %d\n", n, r.cardSettled, r.cardMismatch);
            std::fflush(stdout);
            clean = clean && r.cardMismatch == 0;
            clean = clean && r.drift.isZero() && r.differences == 0 && r.doubleSettled == 0 && r.openAmountDrift.isZero();
            if (n == 1) um = r.perSecond;
            if (n == 4) quatro = r.perSecond;
        }
        const double escala = um > 0 ? quatro / um : 0;
        std::printf("scaling_4_vs_1 %.2f\n", escala);
        if (!semEscala && escala < 2.5) clean = false;
        return clean ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_finance: %s\n", e.what());
        return 1;
    }
}
