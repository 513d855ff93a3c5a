// The shop's money under every posting at once, on the Firebird server. Two terminal processes
// (CAIXA01, CAIXA02) run, each from its own seeded random generator, the operations of the
// back office and the counter: sales paid with every kind (cash with change, debit and credit
// cards, store credit, cheques, PIX) and their cancellation; bleeds and supplies into the safe
// and the bank; movements between register, safe and bank in every kind of money; bank entries
// with odd amounts and transfers; title entries, settlements with discount, interest and fine,
// partial settlements with their balance instalment, and reversals; card settlements single and
// in batches and their reversals; safe conferences of closed registers, safe closings (also
// while a conference waits), register closings. Each round starts both terminals; in most
// rounds one of them is killed (SIGKILL) at a random operation, and every third round one is
// killed inside a safe's closing (stopped before its commit). A terminal starts as the program
// does: its start-up recovery first (unposted payments posted, open sales discarded).
//
// After each round the parent checks the database and adds its violations:
//   every stored balance equals its rows (TSaldosFinanceiros::Verificar);
//   money is conserved posting by posting, kind by kind, no amount holds a fraction of a
//   centavo, no title is settled twice, no store credit lacks its customer
//   (TConservacaoDinheiro::Verificar);
//   after a kill inside a safe's closing, the company still has exactly one open safe.
// Then it prints the seed, the rounds, the operations run (refused ones apart), the kills, the
// operations per second of the terminals, the same number of transactions of bare inserts
// (the rows the operations wrote, spread over as many commits, on two connections) per second,
// `ratio` (bare over real; goal at most 3) and, last, `violations` (goal 0).
//
//   bench_money [rounds = 16] [operations per terminal per round = 100] [--seed N]
//
// The same seed replays the same operations and kill points. Needs the server of the
// network-mode tests (ZORV_TEST_FB_HOST, ZORV_TEST_FB_PORT, ZORV_TEST_FB_DIR,
// ZORV_TEST_FB_PASSWORD); without it it says so and ends with status 77 (skipped).
#include "BenchDatabase.h"

#include "domain/TBaixaTitulos.h"
#include "domain/TCofre.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TControleCartao.h"
#include "domain/TDadosEmpresa.h"
#include "domain/TErrosDominio.h"
#include "domain/TMovimentacaoBancaria.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TTitulosFinanceiros.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "pos/TCaixaSessao.h"
#include "pos/TConclusaoVendaPDV.h"
#include "pos/TManutencaoNFCe.h"
#include "pos/TModuloPDV.h"
#include "pos/TMovimentacaoContas.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TParcelasPDV.h"
#include "pos/TRecuperacaoPDV.h"
#include "pos/TSangriaSuprimento.h"
#include "pos/TVendaPDV.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

using zorv::Money;
using zorv::bench::serverParams;

namespace {

constexpr int kProdutos = 40;
constexpr int kTerminais = 2;
const char* const kTabelas[] = {"VENDAS",          "VENDAS_ITENS", "MOV_ESTOQUE",     "CAIXA",
                                "CAIXA_MOVIMENTO", "COFRE",        "COFRE_MOVIMENTO", "CONTA_CORRENTE_MOVIMENTO",
                                "FIN_CTARECEBER",  "FIN_CTAPAGAR", "FIN_CARTAO"};

QString terminalNome(int i)
{
    return QStringLiteral("CAIXA%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

Money centavos(QRandomGenerator& rng, int de, int ate)
{
    return Money::fromCents(de + int(rng.bounded(quint32(ate - de + 1))));
}

// An amount as a user might type it: thousands point, decimal comma, now and then a fraction of
// a centavo (the program rounds it before writing).
QString digitado(QRandomGenerator& rng, int deCentavos, int ateCentavos)
{
    const Money v = centavos(rng, deCentavos, ateCentavos);
    if (rng.bounded(3) == 0) return (v + Money::fromScaled(1 + int(rng.bounded(99)))).format(4);
    return v.format(2);
}

// ---- the model --------------------------------------------------------------------------

void preencherModelo(zorv::db::Connection& c)
{
    const auto update = TAtualizacaoBanco::Executar(c);
    if (!update.Sucesso) throw std::runtime_error(update.Mensagem.toStdString());
    c.execute(QStringLiteral(
        "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
        "NFCE_CFOP_DENTRO_ET, REGIME_TRIB, GERA_REFORMA_TRIBUTARIA, END_UF, NFCE_SEQUENCIA, INSC_ESTADUAL, "
        "END_ENDERECO, END_NUMERO, END_BAIRRO, END_CIDADE, END_IDCIDADE, END_CEP, PLA_CONTAS_VENDASPADRAO) "
        "VALUES (1, 'MERCADO BENCH LTDA', 'MERCADO', '11.222.333/0001-81', 'SIM', '1', 5102, 3, 'NAO', 'SP', 0, "
        "'123456789012', 'RUA A', '1', 'CENTRO', 'SAO PAULO', 3550308, '01001000', 1)"));
    int pix = 0;
    for (const char* nome : {"PIX DA LOJA", "BANCO A", "BANCO B"}) {
        const int conta = c.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, "
                                                  "SALDOINICIAL, SALDO, ATIVO) VALUES (1, :N, '0001', '777', 2000, 2000, 'SIM') "
                                                  "RETURNING CODIGO"),
                                   {{QStringLiteral("N"), QString::fromLatin1(nome)}})
                              .toInt();
        if (!pix) pix = conta;
    }
    c.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET PIX_IDBANCO = :B WHERE EMPRESA = 1"), {{QStringLiteral("B"), pix}});
    c.execute(QStringLiteral(
        "UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('22021000', 'AGUAS MINERAIS') MATCHING (CODIGO)"));
    zorv::db::TransactionGuard carga(c);
    zorv::db::Query prod(
        c,
        QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, UNIDADE, ESTOQUESALDO, PRC_VENDA, PRC_CUSTO, "
                       "ID_NCM, ATIVO, BALANCA, ID_CST_ORIGEM, ID_CST_ICMS, ALIQ_ICMS, ID_CST_PIS, ALIQ_PIS, ID_CST_COFINS, "
                       "ALIQ_COFINS) VALUES (1, :R, :D, 'UN', 1000000, :P, 2.5, '22021000', 'SIM', 'NAO', 0, 0, 18, 1, 1.65, "
                       "1, 7.6)"));
    for (int i = 1; i <= kProdutos; ++i)
        prod.bind(QStringLiteral("R"), QString::number(i))
            .bind(QStringLiteral("D"), QStringLiteral("PRODUTO %1").arg(i))
            .bind(QStringLiteral("P"), Money::fromCents(199 + 37 * i))
            .exec();
    for (int t = 0; t < kTerminais; ++t)
        c.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP, PDVTIPOFISCAL) VALUES (:N, 1, :IP, 'NAO')"),
                  {{QStringLiteral("N"), terminalNome(t)}, {QStringLiteral("IP"), QStringLiteral("10.0.0.%1").arg(t + 10)}});
    for (int i = 1; i <= 6; ++i)
        c.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, CPF_CNPJ, ATIVO) VALUES (:N, :D, 'SIM')"),
                  {{QStringLiteral("N"), QStringLiteral("CLIENTE %1").arg(i)},
                   {QStringLiteral("D"), QStringLiteral("123.456.789-0%1").arg(i)}});
    for (int i = 1; i <= 2; ++i)
        c.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, CPF_CNPJ, ATIVO) VALUES (:N, :D, 'SIM')"),
                  {{QStringLiteral("N"), QStringLiteral("FORNECEDOR %1").arg(i)},
                   {QStringLiteral("D"), QStringLiteral("22.333.444/0001-0%1").arg(i)}});
    struct Forma {
        const char* nome;
        const char* tipo;
        const char* acrescimo;
        const char* taxa;
        std::vector<int> dias;
    };
    const Forma formas[] = {
        {"DINHEIRO", "FPDINHEIRO", "0", "0", {}},
        {"DEBITO", "FPCARTAODEBITO", "0", "1,99", {1}},
        {"CREDITO 3X", "FPCARTAOCREDITO", "0", "3,49", {30, 60, 90}},
        {"CREDIARIO 3X", "FPCREDITOLOJA", "2,5", "0", {30, 60, 90}},
        {"CHEQUE", "FPCHEQUE", "0", "0", {}},
    };
    for (const Forma& f : formas) {
        const int codigo = c.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ACRESCIMO, DESCONTO, "
                                                   "PARCELAMINIMA, VENCIMENTO_DIA, ATIVO, TAXA_CARTAO) VALUES (:N, :T, :A, 0, 0, "
                                                   "0, 'SIM', :X) RETURNING CODIGO"),
                                    {{QStringLiteral("N"), QString::fromLatin1(f.nome)},
                                     {QStringLiteral("T"), QString::fromLatin1(f.tipo)},
                                     {QStringLiteral("A"), Money::parse(QString::fromLatin1(f.acrescimo))},
                                     {QStringLiteral("X"), Money::parse(QString::fromLatin1(f.taxa))}})
                               .toInt();
        for (int d : f.dias)
            c.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                      {{QStringLiteral("C"), codigo}, {QStringLiteral("D"), d}});
    }
    carga.commit();
    TCofre(c, TContextoFinanceiro{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("RETAGUARDA")})
        .Abrir(1, QStringLiteral("5.000,00"));
}

// ---- a terminal -------------------------------------------------------------------------

struct Contagem {
    int feitas = 0, recusadas = 0, conflitos = 0, erros = 0;
    qint64 nanos = 0; // the operations' own time, the start-up and the clean-up after each aside
    QMap<QString, std::pair<int, qint64>> porTipo; // operations and nanoseconds by kind
};

class Terminal {
public:
    Terminal(zorv::db::Connection& c, int indice, quint32 semente)
        : c(c)
        , rng(semente)
        , nome(terminalNome(indice))
        , venda{1, nome, 1, QStringLiteral("ADMINISTRADOR")}
        , caixaCtx{1, 1, QStringLiteral("ADMINISTRADOR"), nome, {}}
        , fin{1, 1, QStringLiteral("ADMINISTRADOR"), nome}
        , produto(&c)
    {
        operacao.Empresa = CarregarDadosEmpresa(c, 1);
        operacao.Terminal = nome;
        operacao.Usuario = 1;
        operacao.NomeUsuario = QStringLiteral("ADMINISTRADOR");
        const auto codigo = [&](const char* sql) { return c.scalar(QString::fromLatin1(sql)).toInt(); };
        formaDinheiro = codigo("SELECT CODIGO FROM CAD_FORMAPAGTO WHERE NOME = 'DINHEIRO'");
        formaDebito = codigo("SELECT CODIGO FROM CAD_FORMAPAGTO WHERE NOME = 'DEBITO'");
        formaCredito = codigo("SELECT CODIGO FROM CAD_FORMAPAGTO WHERE NOME = 'CREDITO 3X'");
        formaCrediario = codigo("SELECT CODIGO FROM CAD_FORMAPAGTO WHERE NOME = 'CREDIARIO 3X'");
        zorv::db::Query q(c, QStringLiteral("SELECT CODIGO FROM CAD_CLIENTES ORDER BY CODIGO"));
        q.open();
        while (q.next()) clientes << q.value(0).toInt();
        zorv::db::Query f(c, QStringLiteral("SELECT CODIGO FROM CAD_FORNECEDOR ORDER BY CODIGO"));
        f.open();
        while (f.next()) fornecedores << f.value(0).toInt();
        zorv::db::Query b(c, QStringLiteral("SELECT CODIGO FROM CONTA_CORRENTE ORDER BY CODIGO"));
        b.open();
        while (b.next()) contas << b.value(0).toInt();
        conclusao.Contexto = venda;
        conclusao.TipoVendaFiscal = false;
        conclusao.NaturezaFiscal = QStringLiteral("PDV");
        conclusao.Empresa = operacao.Empresa;
        conclusao.PlanoContaVendas = operacao.Empresa.PLA_CONTAS_VENDASPADRAO;
        conclusao.IDBancoPIX = operacao.Empresa.PIX_IDBANCO;
        conclusao.Operador = QStringLiteral("ADMINISTRADOR");
        conclusao.NFCe.Impressora = zorv::devices::ReceiptPrinterSettings::forModel(
            zorv::devices::ReceiptPrinterModel::EscPosEpson,
            qEnvironmentVariable("ZORV_HOME") + QLatin1Char('/') + nome + QStringLiteral("-cupom.bin"));
        produto.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :CODIGO AND EMPRESA = 1"));
    }

    // The program's start: what a kill left is finished, open sales are discarded, and the
    // terminal has its open register.
    void Iniciar()
    {
        TRecuperacaoPDV recuperacao(c, TConfigNFCe{});
        const TResultadoRecuperacao r = recuperacao.Recuperar(venda);
        for (const QString& f : r.Falhas) std::fprintf(stderr, "%s recovery: %s\n", qPrintable(nome), qPrintable(f));
        TVendaPDV v(c);
        while (const int aberta = v.BuscarVendaPendente(venda))
            if (recuperacao.Descartar(venda, aberta).Acao == TAcaoDescarte::Recusada) break;
        GarantirCaixa();
    }

    // One random operation; a refusal of the rules or a lock lost to the other terminal writes
    // nothing and is counted.
    void Operar(int i)
    {
        static const std::pair<int, const char*> pesos[] = {
            {26, "venda"},        {4, "cancelamento"},   {6, "sangria"},     {7, "movimentacao"}, {5, "lancamento"},
            {3, "transferencia"}, {6, "titulo"},         {8, "baixa"},       {4, "estorno"},      {5, "cartao"},
            {3, "lote"},          {3, "estorno-cartao"}, {5, "conferencia"}, {2, "fecha-cofre"},  {3, "fecha-caixa"},
        };
        int total = 0;
        for (const auto& p : pesos) total += p.first;
        int sorteio = int(rng.bounded(quint32(total)));
        const char* tipo = pesos[0].second;
        for (const auto& p : pesos) {
            if (sorteio < p.first) {
                tipo = p.second;
                break;
            }
            sorteio -= p.first;
        }
        // The parent may kill from here on; it reads the time the operations took so far.
        std::cout << "op " << i << ' ' << tipo << ' ' << conta.nanos / 1000000 << std::endl;
        const QString t = QString::fromLatin1(tipo);
        QElapsedTimer relogio;
        relogio.start();
        try {
            if (t == u"venda")
                Venda();
            else if (t == u"cancelamento")
                Cancelamento();
            else if (t == u"sangria")
                SangriaSuprimento();
            else if (t == u"movimentacao")
                Movimentacao();
            else if (t == u"lancamento")
                Lancamento();
            else if (t == u"transferencia")
                Transferencia();
            else if (t == u"titulo")
                Titulo();
            else if (t == u"baixa")
                Baixa();
            else if (t == u"estorno")
                Estorno();
            else if (t == u"cartao")
                Cartao();
            else if (t == u"lote")
                Lote();
            else if (t == u"estorno-cartao")
                EstornoCartao();
            else if (t == u"conferencia")
                Conferencia();
            else if (t == u"fecha-cofre")
                FecharCofre(false);
            else if (t == u"fecha-caixa")
                FecharCaixa();
            ++conta.feitas;
        } catch (const zorv::db::Error& e) {
            if (e.isLockConflict() || e.isUpdateConflict()) {
                ++conta.conflitos;
            } else {
                ++conta.erros;
                std::fprintf(stderr, "%s %s: %s\n", qPrintable(nome), tipo, qPrintable(e.message()));
            }
        } catch (const TErroLancamentoDesequilibrado& e) {
            // A posting refused for creating or destroying money: a fault of its writer.
            ++conta.erros;
            std::fprintf(stderr, "%s %s: %s\n", qPrintable(nome), tipo, qPrintable(e.message()));
        } catch (const TErroDominio&) {
            ++conta.recusadas;
        } catch (const zorv::InvalidOperation&) {
            ++conta.recusadas;
        } catch (const zorv::ArgumentError&) {
            ++conta.recusadas;
        } catch (const std::exception& e) {
            ++conta.erros;
            std::fprintf(stderr, "%s %s: %s\n", qPrintable(nome), tipo, zorv::messageOf(e).toUtf8().constData());
        }
        const qint64 n = relogio.nsecsElapsed();
        conta.nanos += n;
        auto& porTipo = conta.porTipo[t];
        ++porTipo.first;
        porTipo.second += n;
        // A sale left open by a refusal is discarded, as its operator would.
        try {
            TVendaPDV v(c);
            while (const int aberta = v.BuscarVendaPendente(venda))
                if (TRecuperacaoPDV(c, TConfigNFCe{}).Descartar(venda, aberta).Acao == TAcaoDescarte::Recusada) break;
            GarantirCaixa();
        } catch (const std::exception& e) {
            ++conta.erros;
            std::fprintf(stderr, "%s after %s: %s\n", qPrintable(nome), tipo, zorv::messageOf(e).toUtf8().constData());
        }
    }

    // The safe's closing stopped before its commit: the parent kills the terminal there. A
    // conference the other terminal stages meanwhile refuses the closing: it is tried again.
    void FecharCofreParado()
    {
        for (int tentativa = 0; tentativa < 20; ++tentativa) {
            try {
                TCofre cofre(c, fin);
                for (const TCaixaFechado& f : cofre.CaixasFechados()) cofre.Voltar(f.ID);
                if (!cofre.CofreAberto()) cofre.Abrir(1, QStringLiteral("1.000,00"));
                cofre.AntesDeConfirmar = [] {
                    std::cout << "fechando" << std::endl;
                    QThread::sleep(120);
                };
                cofre.Fechar();
                return;
            } catch (const TErroDominio&) {
            } catch (const zorv::db::Error& e) {
                if (!e.isLockConflict()) throw;
            }
        }
    }

    Contagem conta;

private:
    int Caixa()
    {
        const auto a = TCaixaSessao(c, caixaCtx).CaixaAberto();
        return a ? a->ID : 0;
    }

    void GarantirCaixa()
    {
        if (Caixa() > 0) return;
        TCaixaSessao s(c, caixaCtx);
        TDadosAbertura d;
        d.Data = QDate::currentDate();
        d.SaldoInicial = centavos(rng, 5000, 30000);
        const auto cofre = TCofre(c, fin).CofreAberto();
        if (cofre && rng.bounded(2) == 0) {
            d.Origem = TOrigemSaldo::Cofre;
            d.IDOrigem = cofre->Codigo;
        } else {
            d.Origem = TOrigemSaldo::Banco;
            d.IDOrigem = contas.at(1 + int(rng.bounded(quint32(contas.size() - 1))));
        }
        d.DescricaoOrigem = QStringLiteral("ORIGEM %1").arg(d.IDOrigem);
        s.GravarAbertura(d);
    }

    int cliente() { return clientes.at(int(rng.bounded(quint32(clientes.size())))); }
    int contaBanco() { return contas.at(int(rng.bounded(quint32(contas.size())))); }

    void Venda()
    {
        TVendaPDV vp(c);
        const int caixa = Caixa();
        if (caixa <= 0) throw zorv::InvalidOperation(QStringLiteral("sem caixa"));
        const int v = vp.CriarVenda(venda, caixa, false, QStringLiteral("PDV"));
        TModuloPDV modulo(c, operacao);
        const int itens = 1 + int(rng.bounded(3));
        for (int i = 1; i <= itens; ++i) {
            produto.close();
            produto.bind(QStringLiteral("CODIGO"), 1 + int(rng.bounded(kProdutos))).open();
            modulo.RegistrarItem(v, i, Money(1 + int(rng.bounded(3))), produto, false, Money(), 1, QStringLiteral("PDV"));
        }
        TPagamentoPDV pg;
        pg.CarregarVenda(c, v);
        const Money total = pg.FValorVenda;
        // One to three kinds, each taking a part of the total.
        const int partes = 1 + int(rng.bounded(3));
        Money resta = total;
        TRecebiveisPDV rec(c, venda);
        Money dinheiro, pix;
        for (int p = 0; p < partes && resta > Money(); ++p) {
            const Money parte = p == partes - 1 ? resta : Money::fromCents(1 + rng.bounded(quint32(resta.scaled() / 100)));
            resta -= parte;
            switch (rng.bounded(6)) {
            case 0: dinheiro += parte; break;
            case 1: rec.GerarCartao(v, parte, false, formaDebito, 1, QStringLiteral("%1").arg(rng.bounded(999999))); break;
            case 2: rec.GerarCartao(v, parte, true, formaCredito, 2, QStringLiteral("%1").arg(rng.bounded(999999))); break;
            case 3:
                if (TRecebiveisPDV::Totais(c, v).Crediario > Money()) {
                    dinheiro += parte;
                    break;
                }
                rec.DefinirClienteForma(v, cliente(), formaCrediario);
                rec.GerarCrediario(v, parte);
                break;
            case 4:
                rec.GravarCheque(v,
                                 {0, QStringLiteral("CH%1").arg(rng.bounded(99999)), QDate::currentDate().addDays(15), parte,
                                  QStringLiteral("BANCO 001")},
                                 total);
                break;
            default: pix += parte; break;
            }
        }
        pg.CarregarVenda(c, v);
        if (pix > Money()) pg.Receber(TEspeciePagamento::PIX, pix);
        // Cash covers the rest, now and then with a note that leaves change.
        const Money falta = pg.FValorVenda - pg.FRecebido;
        if (falta > Money()) pg.Receber(TEspeciePagamento::Dinheiro, rng.bounded(3) == 0 ? falta.rounded(0) + Money(10) : falta);
        pg.GravarNaVenda(c);
        const TResultadoConclusao r = TConclusaoVendaPDV(c, conclusao).Concluir(v);
        if (!r.Concluida()) throw zorv::InvalidOperation(r.Mensagem);
    }

    void Cancelamento()
    {
        const int v = c.scalar(QStringLiteral("SELECT FIRST 1 SKIP %1 CODIGO FROM VENDAS WHERE STATUS = 'FATURADO' "
                                              "ORDER BY CODIGO DESC")
                                   .arg(rng.bounded(10)))
                          .toInt();
        if (v <= 0) return;
        const TResultadoNFCe r = TManutencaoNFCe(c, operacao).Cancelar(v, {}, nullptr);
        if (!r.Ok) throw zorv::InvalidOperation(r.Mensagem);
    }

    void SangriaSuprimento()
    {
        const int caixa = Caixa();
        TSangriaSuprimento s(c, caixaCtx);
        const auto lista = s.Contas(rng.bounded(2) == 0 ? TOrigemSaldo::Cofre : TOrigemSaldo::Banco);
        if (lista.isEmpty() || caixa <= 0) return;
        const TContaContrapartida conta = lista.at(int(rng.bounded(quint32(lista.size()))));
        const Money valor = centavos(rng, 100, 20000);
        if (rng.bounded(2) == 0)
            s.RegistrarSangria(caixa, conta, valor);
        else
            s.RegistrarSuprimento(caixa, conta, valor);
    }

    void Movimentacao()
    {
        TMovimentacaoContas m(c, 1, 1);
        const TTipoOrigem tipos[] = {TTipoOrigem::toCaixa, TTipoOrigem::toCofre, TTipoOrigem::toBanco};
        const TTipoOrigem origem = tipos[rng.bounded(3)];
        int id = 0;
        if (origem == TTipoOrigem::toCaixa)
            id = Caixa();
        else if (origem == TTipoOrigem::toCofre) {
            const auto cofre = TCofre(c, fin).CofreAberto();
            id = cofre ? cofre->Codigo : 0;
        } else
            id = contaBanco();
        if (id <= 0) return;
        const QList<TDestinoInfo> destinos = m.CarregarDestinos(origem);
        const QStringList especies = TMovimentacaoContas::Especies();
        // Cash most of the time; any other kind tries a side that may not hold it.
        const QString especie =
            rng.bounded(3) == 0 ? especies.at(int(rng.bounded(quint32(especies.size())))) : QStringLiteral("DINHEIRO");
        m.ExecutarMovimentacao({origem, id, rng.bounded(2) == 0, destinos.at(int(rng.bounded(quint32(destinos.size())))),
                                centavos(rng, 100, 30000).format(2), especie, QDate::currentDate(),
                                QStringLiteral("MV%1").arg(rng.bounded(99999))});
    }

    void Lancamento()
    {
        TDadosLancamento d;
        d.Data = QDate::currentDate();
        d.Conta = contaBanco();
        d.Credito = rng.bounded(2) == 0;
        d.Valor = digitado(rng, 100, 50000);
        d.Documento = QStringLiteral("DOC%1").arg(rng.bounded(99999));
        d.Historico = d.Credito ? QStringLiteral("RENDIMENTO") : QStringLiteral("TARIFA BANCARIA");
        d.Efetivar = rng.bounded(4) != 0;
        const int codigo = TMovimentacaoBancaria::Lancar(c, fin, d);
        if (!d.Efetivar && rng.bounded(2) == 0) TMovimentacaoBancaria::Efetivar(c, 1, codigo);
    }

    void Transferencia()
    {
        TDadosTransferencia d;
        d.Data = QDate::currentDate();
        d.Origem = contaBanco();
        do d.Destino = contaBanco();
        while (d.Destino == d.Origem);
        d.Valor = digitado(rng, 100, 40000);
        d.Historico = QStringLiteral("Transferência entre contas");
        TMovimentacaoBancaria::Transferir(c, fin, d);
    }

    void Titulo()
    {
        const TLadoTitulo lado = rng.bounded(2) == 0 ? TLadoTitulo::Receber : TLadoTitulo::Pagar;
        TTituloDigitado t = TTitulosFinanceiros::Novo(
            lado, lado == TLadoTitulo::Receber ? cliente() : fornecedores.at(int(rng.bounded(quint32(fornecedores.size())))));
        t.Documento = QStringLiteral("T%1").arg(rng.bounded(999999));
        t.NotaFiscal = QString::number(rng.bounded(9999));
        t.Valor = *TMovimentacaoBancaria::LerValor(digitado(rng, 1000, 90000));
        t.Historico = QStringLiteral("TITULO DIGITADO");
        TTitulosFinanceiros::Gravar(c, 1, t);
    }

    void Baixa()
    {
        const TLadoTitulo lado = rng.bounded(2) == 0 ? TLadoTitulo::Receber : TLadoTitulo::Pagar;
        const QList<TTitulo> abertos = TTitulosFinanceiros::Carteira(c, lado, 1, 0);
        if (abertos.isEmpty()) return;
        const TTitulo& t = abertos.at(int(rng.bounded(quint32(abertos.size()))));
        TDadosBaixa d;
        d.Lado = lado;
        d.Codigo = t.Codigo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.Valor = t.Valor;
        d.Valores.Desconto = Money::fromScaled(qint64(rng.bounded(4)) * 25000); // 0, 2,5, 5 or 7,5 %
        d.Valores.Juros = Money::fromScaled(qint64(rng.bounded(3)) * 3333);
        d.Valores.Multa = rng.bounded(3) == 0 ? *TMovimentacaoBancaria::LerValor(digitado(rng, 100, 900)) : Money();
        d.Valores = TBaixaTitulos::CalcularValorPago(d.Valores);
        if (rng.bounded(3) == 0) d.Valores.ValorPago = centavos(rng, 1, std::max(1, int(t.Valor.scaled() / 100)));
        d.Destino = rng.bounded(2) == 0 ? TDestinoBaixa::Caixa : TDestinoBaixa::Banco;
        d.ContaCredito = contaBanco();
        d.Caixa = Caixa();
        d.NomePessoa = QStringLiteral("PESSOA");
        d.GerarParcela = rng.bounded(2) == 0;
        TBaixaTitulos::Baixar(c, fin, d);
    }

    void Estorno()
    {
        const TLadoTitulo lado = rng.bounded(2) == 0 ? TLadoTitulo::Receber : TLadoTitulo::Pagar;
        const QList<TTitulo> baixados = TTitulosFinanceiros::Historico(c, lado, 1, 0);
        if (baixados.isEmpty()) return;
        TDadosEstorno d;
        d.Lado = lado;
        d.Codigo = baixados.at(int(rng.bounded(quint32(std::min<qsizetype>(baixados.size(), 20))))).Codigo;
        d.Caixa = Caixa();
        d.NomePessoa = QStringLiteral("PESSOA");
        TBaixaTitulos::Estornar(c, fin, d);
    }

    void Cartao()
    {
        const QList<TCartaoReceber> abertos = TControleCartao::Listar(c, 1, false);
        if (abertos.isEmpty()) return;
        const TCartaoReceber& l = abertos.at(int(rng.bounded(quint32(abertos.size()))));
        TDadosBaixaCartao d;
        d.Codigo = l.Codigo;
        d.DataPagamento = QDate::currentDate();
        d.Tarifa = rng.bounded(3) == 0 ? *TMovimentacaoBancaria::LerValor(digitado(rng, 0, 300)) : l.Tarifa;
        d.Conta = contaBanco();
        TControleCartao::Baixar(c, fin, d);
    }

    void Lote()
    {
        const QList<TCartaoReceber> abertos = TControleCartao::Listar(c, 1, false);
        if (abertos.size() < 2) return;
        TDadosLoteCartao d;
        QList<TCartaoReceber> marcados;
        const int n = 2 + int(rng.bounded(4));
        QSet<int> vistos;
        for (int i = 0; i < n; ++i) {
            const TCartaoReceber& l = abertos.at(int(rng.bounded(quint32(abertos.size()))));
            if (!vistos.contains(l.Codigo)) marcados << l;
            vistos.insert(l.Codigo);
        }
        for (const TCartaoReceber& l : marcados) d.Codigos << l.Codigo;
        d.LiquidoSelecionado = TControleCartao::Somar(marcados).Liquido;
        d.DataPagamento = QDate::currentDate();
        d.Conta = contaBanco();
        d.ValorBanco = d.LiquidoSelecionado + Money::fromCents(int(rng.bounded(5)) - 2);
        TControleCartao::BaixarLote(c, fin, d);
    }

    void EstornoCartao()
    {
        const QList<TCartaoReceber> baixados = TControleCartao::Listar(c, 1, true);
        if (baixados.isEmpty()) return;
        const TCartaoReceber& l = baixados.at(int(rng.bounded(quint32(baixados.size()))));
        if (!l.Lote.trimmed().isEmpty())
            TControleCartao::EstornarLote(c, fin, l.Lote);
        else
            TControleCartao::Estornar(c, fin, l.Codigo);
    }

    void Conferencia()
    {
        TCofre cofre(c, fin);
        if (!cofre.CofreAberto()) {
            cofre.Abrir(1, digitado(rng, 10000, 200000));
            return;
        }
        const QList<TCaixaFechado> fechados = cofre.CaixasFechados();
        if (fechados.isEmpty()) return;
        const int caixa = fechados.at(int(rng.bounded(quint32(fechados.size())))).ID;
        cofre.Conferir(caixa);
        for (const TLinhaConferencia& l : cofre.LinhasConferencia(caixa)) {
            const Money diferenca = rng.bounded(4) == 0 ? Money::fromCents(int(rng.bounded(1001)) - 500) : Money();
            const Money contado = l.ValorCaixa + diferenca;
            cofre.InformarConferido(l.Codigo, contado.isNegative() ? Money() : contado);
        }
        switch (rng.bounded(5)) {
        case 0: cofre.Voltar(caixa); break;
        case 1: break; // left staged: a closing of the safe meanwhile is refused
        default: cofre.Confirmar(caixa); break;
        }
    }

    void FecharCofre(bool)
    {
        TCofre cofre(c, fin);
        if (!cofre.CofreAberto()) {
            cofre.Abrir(1, digitado(rng, 10000, 200000));
            return;
        }
        cofre.Fechar();
        if (!cofre.CofreAberto()) cofre.Abrir(1, digitado(rng, 10000, 200000));
    }

    void FecharCaixa()
    {
        const int caixa = Caixa();
        if (caixa <= 0) return;
        TCaixaSessao s(c, caixaCtx);
        s.RegistrarPagamentosPendentes(caixa);
        TDadosFechamento d;
        d.IDCaixa = caixa;
        d.SaldoInformado = s.CalcularTotais(caixa).SaldoCalculado;
        if (rng.bounded(3) == 0) {
            d.SaldoInformado += Money::fromCents(int(rng.bounded(2001)) - 1000);
            d.Justificativa = QStringLiteral("CONTAGEM DIFERENTE");
        }
        s.FecharCaixa(d);
        GarantirCaixa();
    }

    zorv::db::Connection& c;
    QRandomGenerator rng;
    QString nome;
    TContextoVenda venda;
    TContextoCaixa caixaCtx;
    TContextoFinanceiro fin;
    zorv::db::Dataset produto;
    TContextoOperacao operacao;
    TConfigConclusao conclusao;
    QList<int> clientes, fornecedores, contas;
    int formaDinheiro = 0, formaDebito = 0, formaCredito = 0, formaCrediario = 0;
};

int terminal(const QStringList& a)
{
    const QString banco = a.value(0);
    const int indice = a.value(1).toInt();
    const quint32 semente = a.value(2).toUInt();
    const int operacoes = a.value(3).toInt();
    const QString modo = a.value(4);
    zorv::db::Connection c;
    c.open(serverParams(banco));
    Terminal t(c, indice, semente);
    std::cout << "ready" << std::endl;
    t.Iniciar();
    if (modo == u"final") return 0;
    for (int i = 0; i < operacoes; ++i) t.Operar(i);
    for (auto it = t.conta.porTipo.cbegin(); it != t.conta.porTipo.cend(); ++it)
        std::cout << "tipo " << it.key().toStdString() << ' ' << it.value().first << ' ' << it.value().second / 1000 << std::endl;
    std::cout << "done " << t.conta.feitas << ' ' << t.conta.recusadas << ' ' << t.conta.conflitos << ' ' << t.conta.erros << ' '
              << t.conta.nanos / 1000000 << std::endl;
    if (modo == u"fecha-cofre") t.FecharCofreParado();
    return 0;
}

// ---- the parent --------------------------------------------------------------------------

struct Checagem {
    qint64 violacoes = 0;
    QString relatorio;
};

Checagem checar(zorv::db::Connection& c)
{
    Checagem r;
    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(c, 1);
    r.violacoes += v.Diferencas.size();
    const TConservacao k = TConservacaoDinheiro::Verificar(c, 1);
    r.violacoes += k.Violacoes.size();
    if (!v.Conferem()) r.relatorio += v.Relatorio() + QLatin1Char('\n');
    if (!k.Conserva()) r.relatorio += k.Relatorio() + QLatin1Char('\n');
    const int abertos = c.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE WHERE ID_EMPRESA = 1 AND STATUS = 'ABERTO'")).toInt();
    if (abertos > 1) {
        ++r.violacoes;
        r.relatorio += QStringLiteral("%1 cofres abertos\n").arg(abertos);
    }
    return r;
}

qint64 linhasEscritas(zorv::db::Connection& c)
{
    qint64 n = 0;
    for (const char* t : kTabelas) n += c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt64();
    return n;
}

// The transactions the database has started so far.
qint64 transacoes(zorv::db::Connection& c)
{
    return c.scalar(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")).toInt64();
}

// `quantas` transactions, each inserting its share of the rows and committing, on two
// connections at once: what the operations would cost with no rule at all.
double segundosBrutos(const QString& arquivo, qint64 quantas, qint64 linhas)
{
    {
        zorv::db::Connection c;
        c.open(serverParams(arquivo));
        c.execute(
            QStringLiteral("RECREATE TABLE BRUTO (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                           "EMPRESA INTEGER, DATA DATE, VALOR NUMERIC(18,4), DOCUMENTO VARCHAR(30), HISTORICO VARCHAR(200))"));
    }
    std::atomic<bool> falhou{false};
    const auto trabalhar = [&](qint64 primeira, qint64 ultima) {
        try {
            zorv::db::Connection c;
            c.open(serverParams(arquivo));
            zorv::db::Query q(c, QStringLiteral("INSERT INTO BRUTO (EMPRESA, DATA, VALOR, DOCUMENTO, HISTORICO) VALUES "
                                                "(1, CURRENT_DATE, :V, :D, 'LANCAMENTO BRUTO DO BENCHMARK')"));
            for (qint64 op = primeira; op < ultima; ++op) {
                zorv::db::TransactionGuard t(c);
                const qint64 desta = linhas * (op + 1) / quantas - linhas * op / quantas;
                for (qint64 i = 0; i < desta; ++i)
                    q.bind(QStringLiteral("V"), Money::fromCents(op + i)).bind(QStringLiteral("D"), QString::number(op)).exec();
                t.commit();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bare inserts: %s\n", e.what());
            falhou = true;
        }
    };
    QElapsedTimer relogio;
    relogio.start();
    std::thread a(trabalhar, 0, quantas / 2);
    std::thread b(trabalhar, quantas / 2, quantas);
    a.join();
    b.join();
    if (falhou) throw std::runtime_error("the bare inserts failed");
    return double(relogio.nsecsElapsed()) / 1e9;
}

struct Processo {
    std::unique_ptr<QProcess> p;
    int matarNaOperacao = -1; // -1: runs to its end
    bool matarAoFechar = false;
    bool pronto = false, morto = false;
    qint64 msOperacoes = 0; // the time its operations took, as it last told
    int feitas = 0, recusadas = 0, conflitos = 0, erros = 0, ultima = -1;
};

int executar(const QStringList& args)
{
    QStringList pos;
    const quint32 semente = zorv::bench::takeSeed(args, pos);
    const int rodadas = pos.size() > 0 ? std::max(1, pos[0].toInt()) : 16;
    const int operacoes = pos.size() > 1 ? std::max(1, pos[1].toInt()) : 100;
    if (!zorv::bench::serverConfigured()) return zorv::bench::serverMissing("skipped");
    std::printf("seed %u rounds %d operations_per_terminal %d terminals %d\n", semente, rodadas, operacoes, kTerminais);
    std::fflush(stdout);
    QRandomGenerator rng(semente);

    const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_money"));
    const QString modelo = dir.path() + QStringLiteral("/model.fdb");
    zorv::bench::createDatabase(modelo);
    {
        zorv::db::ConnectionParams p;
        p.database = modelo;
        zorv::db::Connection c;
        c.open(p);
        preencherModelo(c);
    }
    const QString arquivo = zorv::bench::copyModelToServer(modelo, QStringLiteral("bench-money"));
    const QString bruto = zorv::bench::copyModelToServer(modelo, QStringLiteral("bench-money-bruto"));
    struct Remover {
        QStringList f;
        ~Remover()
        {
            for (const QString& x : f) QFile::remove(x);
        }
    } remover{{arquivo, bruto}};

    zorv::db::Connection c;
    c.open(serverParams(arquivo));
    const qint64 linhasAntes = linhasEscritas(c);

    qint64 violacoes = 0, feitas = 0, recusadas = 0, conflitos = 0, erros = 0, mortes = 0, mortesFechando = 0;
    qint64 violacoesFechando = 0; // found after the rounds killed inside a safe's closing
    QMap<QString, std::pair<int, qint64>> porTipo; // operations and microseconds by kind (terminals that ended)
    double segundos = 0;
    bool falhou = false;
    qint64 transacoesTerminais = 0; // started by the terminals (their reads included)
    for (int r = 0; r < rodadas; ++r) {
        const qint64 transacoesAntes = transacoes(c);
        std::vector<Processo> procs(kTerminais);
        const bool fechamento = r % 3 == 2;
        const int alvo = int(rng.bounded(quint32(kTerminais)));
        for (int t = 0; t < kTerminais; ++t) {
            Processo& p = procs[std::size_t(t)];
            if (t == alvo) {
                if (fechamento)
                    p.matarAoFechar = true;
                else if (rng.bounded(4) != 0)
                    p.matarNaOperacao = int(rng.bounded(quint32(operacoes)));
            }
            p.p =
                zorv::bench::startSelf(QStringLiteral("--terminal"),
                                       {arquivo, QString::number(t), QString::number(rng.generate()), QString::number(operacoes),
                                        p.matarAoFechar ? QStringLiteral("fecha-cofre") : QStringLiteral("normal")});
        }
        const int atraso = int(rng.bounded(40));
        QElapsedTimer relogio;
        relogio.start();
        for (bool vivos = true; vivos;) {
            vivos = false;
            for (Processo& p : procs) {
                if (p.p->state() == QProcess::NotRunning) continue;
                while (p.p->canReadLine()) {
                    const QString linha = QString::fromUtf8(p.p->readLine()).trimmed();
                    if (linha == u"ready") {
                        p.pronto = true;
                    } else if (linha.startsWith(u"op ")) {
                        p.ultima = linha.section(u' ', 1, 1).toInt();
                        p.msOperacoes = linha.section(u' ', 3, 3).toLongLong();
                    } else if (linha.startsWith(u"tipo ")) {
                        auto& k = porTipo[linha.section(u' ', 1, 1)];
                        k.first += linha.section(u' ', 2, 2).toInt();
                        k.second += linha.section(u' ', 3, 3).toLongLong();
                    } else if (linha.startsWith(u"done ")) {
                        const QStringList f = linha.split(u' ');
                        p.feitas = f.value(1).toInt();
                        p.recusadas = f.value(2).toInt();
                        p.conflitos = f.value(3).toInt();
                        p.erros = f.value(4).toInt();
                        p.msOperacoes = f.value(5).toLongLong();
                    } else if (linha == u"fechando" && p.matarAoFechar && !p.morto) {
                        p.p->kill();
                        p.morto = true;
                        ++mortesFechando;
                    }
                }
                if (!p.morto && p.matarNaOperacao >= 0 && p.ultima >= p.matarNaOperacao) {
                    QThread::msleep(ulong(atraso));
                    p.p->kill();
                    p.morto = true;
                    ++mortes;
                }
                if (relogio.elapsed() > 600000 && !p.morto) {
                    p.p->kill();
                    p.morto = true;
                    std::fprintf(stderr, "round %d: a terminal did not end in time\n", r + 1);
                    falhou = true;
                }
                vivos = true;
            }
            if (vivos) {
                for (Processo& p : procs)
                    if (p.p->state() != QProcess::NotRunning) p.p->waitForReadyRead(5);
            }
        }
        qint64 rodada = 0; // the round lasts as long as its slower terminal's operations
        for (Processo& p : procs) {
            p.p->waitForFinished(30000);
            if (!p.morto && (p.p->exitStatus() != QProcess::NormalExit || p.p->exitCode() != 0)) {
                std::fprintf(stderr, "round %d: a terminal failed (status %d)\n", r + 1, p.p->exitCode());
                falhou = true;
            }
            // A killed terminal ran the operations before the one it died in.
            if (p.morto) p.feitas = std::max(0, p.ultima);
            feitas += p.feitas;
            recusadas += p.recusadas;
            conflitos += p.conflitos;
            erros += p.erros;
            rodada = std::max(rodada, p.msOperacoes);
        }
        segundos += double(rodada) / 1000.0;
        transacoesTerminais += transacoes(c) - transacoesAntes - 1;
        const Checagem k = checar(c);
        violacoes += k.violacoes;
        if (fechamento) violacoesFechando += k.violacoes;
        std::printf("round %d: %s%s violations %lld\n", r + 1,
                    fechamento                       ? "killed while closing the safe"
                    : procs[std::size_t(alvo)].morto ? "killed at an operation"
                                                     : "no kill",
                    fechamento && !procs[std::size_t(alvo)].morto ? " (the closing was never reached)" : "",
                    static_cast<long long>(k.violacoes));
        if (!k.relatorio.isEmpty()) std::fprintf(stderr, "%s", qPrintable(k.relatorio));
        std::fflush(stdout);
    }
    // Each terminal once more: its start-up recovery, nothing else.
    for (int t = 0; t < kTerminais; ++t) {
        auto p =
            zorv::bench::startSelf(QStringLiteral("--terminal"), {arquivo, QString::number(t), QString::number(rng.generate()),
                                                                  QStringLiteral("0"), QStringLiteral("final")});
        if (!p->waitForFinished(300000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            std::fprintf(stderr, "final pass: a terminal failed\n");
            falhou = true;
        }
    }
    const Checagem final = checar(c);
    violacoes += final.violacoes;
    if (!final.relatorio.isEmpty()) std::fprintf(stderr, "%s", qPrintable(final.relatorio));
    const int vendasAbertas = c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE STATUS = 'ABERTO'")).toInt();
    const int naoRegistradas =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE STATUS = 'FATURADO' AND PGTO_REGISTRADO IS NULL")).toInt();
    violacoes += vendasAbertas + naoRegistradas;
    const TConservacao resumo = TConservacaoDinheiro::Verificar(c, 1);
    for (const TTotalOrigem& o : resumo.Origens)
        std::printf("  %-16s postings %6d moved %14s expected %14s\n", qPrintable(o.Origem), o.Lancamentos,
                    qPrintable(o.Movimentado.format(2)), qPrintable(o.Esperado.format(2)));
    std::printf("  counting differences %s, card fees kept in batches %s\n", qPrintable(resumo.Diferencas.format(2)),
                qPrintable(resumo.TaxasCartao.format(2)));
    const qint64 linhas = linhasEscritas(c) - linhasAntes;
    c.close();
    for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it)
        std::printf("  %-16s operations %5d ms_each %7.1f\n", qPrintable(it.key()), it.value().first,
                    it.value().first ? double(it.value().second) / 1000.0 / it.value().first : 0.0);

    const double opsPorSegundo = segundos > 0 ? double(feitas + recusadas) / segundos : 0;
    const qint64 operacoesFeitas = std::max<qint64>(1, feitas + recusadas);
    // The rows the operations wrote, with one commit per operation, then with as many
    // transactions as the terminals ran (each read of theirs was one too).
    const double brutosPorSegundo = double(operacoesFeitas) / segundosBrutos(bruto, operacoesFeitas, linhas);
    const double mesmasPorSegundo =
        double(operacoesFeitas) / segundosBrutos(bruto, std::max(operacoesFeitas, transacoesTerminais), linhas);
    std::printf("operations %lld done %lld refused %lld lock_conflicts %lld errors %lld rows %lld kills %lld "
                "open_sales %d unposted %d\n",
                static_cast<long long>(feitas + recusadas + conflitos + erros), static_cast<long long>(feitas),
                static_cast<long long>(recusadas), static_cast<long long>(conflitos), static_cast<long long>(erros),
                static_cast<long long>(linhas), static_cast<long long>(mortes), vendasAbertas, naoRegistradas);
    std::printf("close_kills %lld close_violations %lld\n", static_cast<long long>(mortesFechando),
                static_cast<long long>(violacoesFechando));
    std::printf("transactions %lld (%.1f per operation)\n", static_cast<long long>(transacoesTerminais),
                double(transacoesTerminais) / double(operacoesFeitas));
    std::printf("ops_per_s %.1f bare_ops_per_s %.1f (one commit each) bare_same_transactions_ops_per_s %.1f\n", opsPorSegundo,
                brutosPorSegundo, mesmasPorSegundo);
    std::printf("ratio_one_commit %.2f ratio %.2f\n", opsPorSegundo > 0 ? brutosPorSegundo / opsPorSegundo : 0.0,
                opsPorSegundo > 0 ? mesmasPorSegundo / opsPorSegundo : 0.0);
    std::printf("seed %u violations %lld\n", semente, static_cast<long long>(violacoes));
    return violacoes == 0 && erros == 0 && !falhou && feitas > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == u"--terminal") return terminal(args.mid(1));
        return executar(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_money: %s\n", zorv::messageOf(e).toUtf8().constData());
        return 2;
    }
}
