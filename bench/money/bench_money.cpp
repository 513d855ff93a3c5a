// The shop's money under every posting at once, on the Firebird server. Two terminal processes
// (CAIXA01, CAIXA02) run, each from its own seeded random generator, the operations of the
// back office and the counter: sales paid with every kind (cash with change, debit and credit
// cards, store credit, cheques, PIX) and their cancellation; bleeds and supplies into the safe
// and the bank; movements between register, safe and bank in every kind of money; bank entries
// with odd amounts and transfers; title entries, settlements with discount, interest and fine,
// partial settlements with their balance instalment, and reversals; card settlements single and
// in batches and their reversals; safe conferences of closed registers, safe closings (also
// while a conference waits), register closings; NF-e of every purpose and operation with each
// payment form, issued and cancelled against the tax authority's stand-in; a counter sale's
// store credit and cheques received in the back office while the sale is open, then the
// counter's F11 or the sale's discard; cancellations after the sale's register was closed and
// conferred into the safe, and of sales whose rows predate the postings ("ANTERIOR").
// And the races of a register's closing: one terminal closes its register while the other
// process receives a receivable, pays a payable or reverses a cash settlement, in cash, into
// that register - met at one point, not left to chance: the one that holds the register's lock
// (the closing stopped before its commit, or the posting not yet committed) waits until the
// engine's monitoring tables show the other terminal's attachment waiting on a lock, then
// commits; a posting that waited for the closing must be refused with the register's text, a
// closing that waited for the posting must close and count it. Sales on store credit (at the
// counter or an NF-e on terms) received in part, the rest a balance instalment of the sale,
// then cancelled (the reversal of what was received refused); F9 on a counter sale with store
// credit, to another customer (its instalments move), to no one or the default consumer and
// after an instalment was received (refused); NF-e mixing a paying and a non-paying operation
// (refused before their number, their instalments too; most then issued without the
// non-paying item); entry NF-e (1102) on terms, whose payables must be owed to the note's
// person and add up to it, refused before the authorisation, then cancelled with the note or
// paid, the note's cancellation being then refused; entry NF-e whose person is changed after
// "Gerar" (to a person with a CPF, a CNPJ, "ISENTO" or none: the payables follow him, owed on the
// supplier row of his document's digits or on one written for him, never another's), issued,
// one payable paid, and the person's change then refused with nothing changed.
// And the race of a payment with its entry note's cancellation, met as the closings' races are
// (below), both ways: the cancellation's mark committed and the authority's answer held by the
// stand-in (the parent holds it at the terminal's request and says when it is held) while the
// other terminal pays the note's payable - refused, nothing booked, the note then cancelled with
// its payables -; or the payment holding the note's lock, uncommitted, while the other
// terminal's cancellation waits on it (seen in the monitoring tables) - refused as paid, the
// authority never asked.
// And the users' register: each terminal's operator, no administrator, whose rights end today,
// in three days or never, window by window (each holding some window longer than the other),
// grants rights to his two users and to himself (a click in the tree, a window's four rights,
// "Cadastrar Permissões") and takes them away; his change of the other operator, who holds a
// right longer than he does, is refused; and the one active administrator (user 1 is inactive)
// deleting, deactivating, demoting or blocking himself is refused.
// Each round starts both terminals; in most rounds one of them is killed (SIGKILL) at a random
// operation, and every third round one is killed inside a safe's closing (stopped before its
// commit). A terminal starts as the program does: its start-up recovery first (unposted payments
// posted, open sales discarded).
//
// After each round the parent checks the database and adds its violations:
//   every stored balance equals its rows (TSaldosFinanceiros::Verificar);
//   money is conserved posting by posting, kind by kind, no amount holds a fraction of a
//   centavo, no title is settled twice, no store credit lacks its customer
//   (TConservacaoDinheiro::Verificar);
//   a closed register's rows equal its closing;
//   nothing is owed for a cancelled sale, a deleted or cancelled purchase or a cancelled or
//   denied entry NF-e, nor by anyone but the sale's customer, nor to anyone but the entry NF-e's
//   person (TInvariantesFinanceiros::Verificar);
//   an NF-e moves the money its operation says (this benchmark's own table of kinds);
//   what a rule must refuse is refused;
//   after a kill inside a safe's closing, the company still has exactly one open safe;
//   no right an operator or his users hold in force outlasts the operator's own, nor is one he
//   never held (this benchmark's own rule: each operator is the only one who grants to them);
//   the system keeps an active administrator;
// and at the end every note the stand-in authorised is closed or cancelled here, and no counter
// sale is left open or concluded with its payments unposted.
// Then it prints the seed, the rounds, the operations run (refused ones apart; `errors` are the
// unexpected failures), the kills, `expected_refusals` (what a rule had to refuse, refused),
// `closing_races_asked` and `closing_races_met` (the races whose loser was seen waiting on the
// register's lock), `cancellation_races_asked` and `cancellation_races_met` (the payment ran while
// the authority's answer was held, or the cancellation was seen waiting on the payment's lock),
// the operations per second of the terminals, the same number of transactions of bare inserts
// (the rows the operations wrote, spread over as many commits, on two connections) per second,
// `ratio` (bare over real), `ratio_without_authority` (the same for the operations that do not
// wait on the signature and the authority's stand-in, nor on the other terminal in a race; goal
// at most 3) and, last, `violations` and `errors` (goal 0 both).
//
//   bench_money [rounds = 16] [operations per terminal per round = 100] [--seed N]
//
// The same seed replays the same operations and kill points (a terminal's part in the other's
// race draws nothing from its own generator). Needs the server of the network-mode tests
// (ZORV_TEST_FB_HOST, ZORV_TEST_FB_PORT, ZORV_TEST_FB_DIR, ZORV_TEST_FB_PASSWORD); without it
// it says so and ends with status 77 (skipped).
#include "BenchDatabase.h"
#include "BenchStandIn.h"
#include "SefazStandIn.h"
#include "TestPki.h"

#include "domain/TBaixaTitulos.h"
#include "domain/TCofre.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TControleCartao.h"
#include "domain/TDadosEmpresa.h"
#include "domain/TErrosDominio.h"
#include "domain/TEstornoVenda.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TMovimentacaoBancaria.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TTitulosFinanceiros.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "foundation/TAdministradores.h"
#include "invoices/TEmissaoNFe.h"
#include "invoices/TEntradaNFe.h"
#include "invoices/TEventosNFe.h"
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
#include "registers/TPermissoesUsuario.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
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

// The names of the entry notes' people and of the supplier rows that are nobody's of them (in
// SQL): the other operations draw no customer and no supplier among them.
const char* const kNomesEntradaSql = "'JOSE DA SILVA', 'HORTA BOA VISTA LTDA', 'PRODUTOR ISENTO', 'PRODUTOR SEM DOCUMENTO', "
                                     "'OUTRO ISENTO', 'SEM DOCUMENTO LTDA'";

// A terminal's users: its operator, who grants rights, and the two he grants them to.
const char* const kUsuariosTerminal[] = {"OPERADOR", "JOAO", "ZECA"};
QString usuarioDoTerminal(const char* nome, int terminal)
{
    return QStringLiteral("%1%2").arg(QLatin1String(nome)).arg(terminal + 1, 2, 10, QLatin1Char('0'));
}

// The digits of a CPF/CNPJ, whatever its mask ("" for "ISENTO" or none).
QString digitos(const QString& documento)
{
    QString r;
    for (const QChar ch : documento)
        if (ch.isDigit()) r += ch;
    return r;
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
    // Its NF-e: model 55, series 1, homologation, numbered from 1.
    c.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_MODELO = 55, NFE_SERIE = 1, NFE_AMBIENTE = '1', NFE_SEQUENCIA = 0, "
                             "TELEFONE = '(11) 3333-4444', PLA_CONTAS_FORNECEDOR = 1 WHERE EMPRESA = 1"));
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
    // The company's default consumer, who owes nothing: a sale's titles never move to it.
    const int consumidor =
        c.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, ATIVO) VALUES ('CONSUMIDOR FINAL', 'SIM') RETURNING CODIGO"))
            .toInt();
    c.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET FK_CLIENTEPADRAO = :C WHERE EMPRESA = 1"),
              {{QStringLiteral("C"), consumidor}});
    // The customer of the NF-e: a company in the state, a contributor with its registration.
    c.execute(QStringLiteral(
        "INSERT INTO CAD_CLIENTES (NOME, TIPO, CPF_CNPJ, INSC_ESTADUAL, CONTRIBUINTE_ICMS, END_ENDERECO, END_NUMERO, "
        "END_BAIRRO, END_IDCIDADE, END_CIDADE, END_UF, END_CEP, FONE, ATIVO) VALUES ('CLIENTE CONTRIBUINTE LTDA', 'JURIDICA', "
        "'12.345.678/0001-95', '110.042.490.114', '1', 'AVENIDA PAULISTA', '1000', 'BELA VISTA', 3550308, 'SAO PAULO', 'SP', "
        "'01310-100', '(11) 98888-7777', 'SIM')"));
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
        {"PIX", "FPINSTANTANEO", "0", "0", {}},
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

    // The people an entry note is changed to: a CPF (already in the supplier register, stored
    // without its mask), a CNPJ (not there yet), "ISENTO" and none; and two supplier rows that
    // hold those words and are nobody's of them.
    const auto pessoa = [&](const char* nome, const char* tipo, const char* documento, const char* ie) {
        c.execute(
            QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, TIPO, CPF_CNPJ, INSC_ESTADUAL, CONTRIBUINTE_ICMS, END_ENDERECO, "
                           "END_NUMERO, END_BAIRRO, END_IDCIDADE, END_CIDADE, END_UF, END_CEP, ATIVO) VALUES (:N, :T, :D, "
                           ":I, '9', 'ESTRADA DO SITIO', 'S/N', 'ZONA RURAL', 3550308, 'SAO PAULO', 'SP', '01001-000', "
                           "'SIM')"),
            {{QStringLiteral("N"), QString::fromLatin1(nome)},
             {QStringLiteral("T"), QString::fromLatin1(tipo)},
             {QStringLiteral("D"), documento ? zorv::db::Value(QString::fromLatin1(documento)) : zorv::db::Value()},
             {QStringLiteral("I"), ie ? zorv::db::Value(QString::fromLatin1(ie)) : zorv::db::Value()}});
    };
    pessoa("JOSE DA SILVA", "FISICA", "111.444.777-35", nullptr);
    pessoa("HORTA BOA VISTA LTDA", "JURIDICA", "45.723.189/0001-89", nullptr);
    pessoa("PRODUTOR ISENTO", "FISICA", "ISENTO", "ISENTO");
    pessoa("PRODUTOR SEM DOCUMENTO", "FISICA", nullptr, nullptr);
    for (const auto& [nome, documento] : {std::pair<const char*, const char*>{"JOSE DA SILVA", "11144477735"},
                                          {"OUTRO ISENTO", "ISENTO"},
                                          {"SEM DOCUMENTO LTDA", nullptr}})
        c.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, CPF_CNPJ, ATIVO) VALUES (:N, :D, 'SIM')"),
                  {{QStringLiteral("N"), QString::fromLatin1(nome)},
                   {QStringLiteral("D"), documento ? zorv::db::Value(QString::fromLatin1(documento)) : zorv::db::Value()}});

    // The users. One active administrator, CHEFE (user 1, an administrator by his code, is
    // inactive): he is the last one. Each terminal's operator, no administrator, holds the four
    // rights of every window in use for a period of the window's (ending today, in three days,
    // or with no end; each operator holds some window longer than the other) and grants them to
    // his two users.
    c.execute(QStringLiteral("UPDATE CAD_USUARIO SET ATIVO = 'NAO' WHERE CODIGO = 1"));
    c.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES (20, 'CHEFE', 'CHEFE', "
                             "'ADMIN', 1)"));
    for (int t = 0; t < kTerminais; ++t) {
        int codigo = 21 + 3 * t;
        for (const char* nome : kUsuariosTerminal) {
            const QString usuario = usuarioDoTerminal(nome, t);
            c.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES (:C, :N, :N, "
                                     "'USUARIO', 1)"),
                      {{QStringLiteral("C"), codigo++}, {QStringLiteral("N"), usuario}});
        }
        c.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                                 "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR, DATA_FIM) SELECT U.CODIGO, 1, "
                                 "F.IDFORMULARIO, 'SIM', 'SIM', 'SIM', 'SIM', CASE MOD(F.IDFORMULARIO + :K, 3) WHEN 0 THEN "
                                 "CURRENT_DATE WHEN 1 THEN DATEADD(3 DAY TO CURRENT_DATE) END FROM FORMULARIO F JOIN "
                                 "CAD_USUARIO U ON U.USERNAME = :U WHERE F.STATUS_FORMULARIO = 'ATIVO'"),
                  {{QStringLiteral("K"), t}, {QStringLiteral("U"), usuarioDoTerminal(kUsuariosTerminal[0], t)}});
    }
}

// ---- a terminal -------------------------------------------------------------------------

struct Contagem {
    int feitas = 0, recusadas = 0, conflitos = 0, erros = 0;
    int indevidas = 0; // what a rule had to refuse and let through
    int esperadas = 0; // what a rule had to refuse and refused
    qint64 nanos = 0; // the operations' own time, the start-up and the clean-up after each aside
    QMap<QString, std::pair<int, qint64>> porTipo; // operations and nanoseconds by kind
};

// Where the terminals reach the tax authority's stand-in that the parent runs: the test PKI's
// folder (client.pfx, ca.crt) and its password, the endpoint table's folder, and the one folder
// the terminals keep their NF-e documents in (as a shop's shared folder: a note one terminal
// left pending is finished by another from what was saved there).
struct AmbienteNFe {
    QString pki, senha, enderecos, documentos;
    QStringList argumentos() const { return {pki, senha, enderecos, documentos}; }
    static AmbienteNFe de(const QStringList& a, int i) { return {a.value(i), a.value(i + 1), a.value(i + 2), a.value(i + 3)}; }
};

zorv::fiscal::ws::Settings servicosNFe(const AmbienteNFe& a)
{
    zorv::fiscal::ws::Settings w = zorv::bench::terminalStandIn(a.pki, a.senha, a.enderecos, a.documentos, 55);
    w.timeoutMs = 5000;
    w.connectTimeoutMs = 3000;
    w.receiptWaitMs = 10;
    w.receiptIntervalMs = 10;
    return w;
}

// The NF-e the terminals issue: purpose (FINALIDADE as stored: "0" normal, "2" adjustment, "3"
// return of goods), direction, the items' operations (one drawn per note), the payment forms
// drawn from, and the money the note moves by this benchmark's own reckoning: +1 the shop
// receives the note's total, -1 it pays it out, 0 nothing, whatever form the note names. The
// check "an NF-e moves the money its operation says" holds the database to this table.
struct TipoNota {
    const char* nome;
    const char* operacao;
    const char* finalidade;
    std::vector<int> cfops;
    std::vector<const char*> formas;
    int dinheiro;
};

const TipoNota kNotas[] = {
    {"venda", "SAIDA", "0", {5102}, {"DINHEIRO", "PIX", "DEBITO", "CREDITO 3X", "CHEQUE", "CREDIARIO 3X"}, +1},
    {"faturamento", "SAIDA", "0", {5922}, {"DINHEIRO", "PIX", "DEBITO", "CHEQUE", "CREDIARIO 3X"}, +1},
    {"entrega", "SAIDA", "0", {5116, 5117}, {"DINHEIRO", "PIX", "CREDIARIO 3X"}, 0}, // follows its billing
    {"remessa", "SAIDA", "0", {5915, 5912}, {"DINHEIRO", "PIX", "CHEQUE", "CREDIARIO 3X"}, 0},
    {"devolucao-fornecedor", "SAIDA", "3", {5202}, {"DINHEIRO", "PIX"}, 0},
    {"devolucao-cliente", "ENTRADA", "3", {1202}, {"DINHEIRO", "PIX"}, 0},
    {"compra", "ENTRADA", "0", {1102}, {"DINHEIRO", "PIX", "DEBITO"}, -1}, // a card is refused
    {"ajuste", "SAIDA", "2", {5102}, {"DINHEIRO", "PIX"}, 0},
};

const TipoNota& tipoNota(const char* nome)
{
    for (const TipoNota& t : kNotas)
        if (QByteArray(t.nome) == nome) return t;
    throw std::logic_error(nome);
}

// The kind of a note as stored (its OPERACAO, FINALIDADE and its items' CFOPs): null when none
// of the table's kinds has them.
const TipoNota* tipoDaNota(const QString& operacao, const QString& finalidade, const QSet<int>& cfops)
{
    for (const TipoNota& t : kNotas) {
        if (operacao != QLatin1String(t.operacao) || finalidade != QLatin1String(t.finalidade)) continue;
        bool todos = !cfops.isEmpty();
        for (int cfop : cfops) todos = todos && std::find(t.cfops.begin(), t.cfops.end(), cfop) != t.cfops.end();
        if (todos) return &t;
    }
    return nullptr;
}

// A key an NF-e of finalidade other than normal refers to when the shop has issued none yet.
const char* const kChaveReferenciada = "35240112345678000195550010000001231000001239";

class Terminal {
public:
    Terminal(zorv::db::Connection& c, const zorv::db::ConnectionParams& parametros, int indice, quint32 semente,
             const AmbienteNFe& nfe, const QString& corridas)
        : c(c)
        , parametros(parametros)
        , rng(semente)
        , indice(indice)
        , corridas(corridas)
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
        consumidor = codigo("SELECT FK_CLIENTEPADRAO FROM CONFIG_EMPRESAS WHERE EMPRESA = 1");
        zorv::db::Query q(c, QStringLiteral("SELECT CODIGO FROM CAD_CLIENTES WHERE NOME NOT IN (%1) ORDER BY CODIGO")
                                 .arg(QLatin1String(kNomesEntradaSql)));
        q.open();
        while (q.next())
            if (q.value(0).toInt() != consumidor) clientes << q.value(0).toInt();
        zorv::db::Query f(c, QStringLiteral("SELECT CODIGO FROM CAD_FORNECEDOR WHERE NOME NOT IN (%1) ORDER BY CODIGO")
                                 .arg(QLatin1String(kNomesEntradaSql)));
        f.open();
        while (f.next()) fornecedores << f.value(0).toInt();
        zorv::db::Query pe(c, QStringLiteral("SELECT CODIGO, TRIM(COALESCE(CPF_CNPJ, '')) FROM CAD_CLIENTES WHERE NOME IN (%1) "
                                             "ORDER BY CODIGO")
                                  .arg(QLatin1String(kNomesEntradaSql)));
        pe.open();
        while (pe.next()) {
            pessoasEntrada << pe.value(0).toInt();
            if (!digitos(pe.value(1).toString()).isEmpty()) pessoasComDocumento << pe.value(0).toInt();
        }
        const auto usuario = [&](const QString& nome) {
            return c.scalar(QStringLiteral("SELECT CODIGO FROM CAD_USUARIO WHERE USERNAME = :N"), {{QStringLiteral("N"), nome}})
                .toInt();
        };
        operador = usuario(usuarioDoTerminal(kUsuariosTerminal[0], indice));
        for (const char* nome : {kUsuariosTerminal[1], kUsuariosTerminal[2]}) alvos << usuario(usuarioDoTerminal(nome, indice));
        outroOperador = usuario(usuarioDoTerminal(kUsuariosTerminal[0], (indice + 1) % kTerminais));
        chefe = usuario(QStringLiteral("CHEFE"));
        zorv::db::Query fo(c, QStringLiteral("SELECT IDFORMULARIO FROM FORMULARIO WHERE STATUS_FORMULARIO = 'ATIVO' ORDER BY "
                                             "IDFORMULARIO"));
        fo.open();
        while (fo.next()) formularios << fo.value(0).toInt();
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
        clienteNFe = c.scalar(QStringLiteral("SELECT CODIGO FROM CAD_CLIENTES WHERE CPF_CNPJ = '12.345.678/0001-95'")).toInt();
        emissaoNFe.Contexto = operacao;
        emissaoNFe.WebServices = servicosNFe(nfe);
        eventosNFe.Contexto = operacao;
        eventosNFe.WebServices = emissaoNFe.WebServices;
        emissao = std::make_unique<TEmissaoNFe>(c, emissaoNFe);
    }

    // The program's start: what a kill left is finished, open sales are discarded, and the
    // terminal has its open register; then the NF-e a kill left (an authorised document the
    // database missed, a note numbered and not settled, a cancellation the authority
    // registered) are finished, as the NF-e list does when it opens.
    void Iniciar()
    {
        TRecuperacaoPDV recuperacao(c, TConfigNFCe{});
        const TResultadoRecuperacao r = recuperacao.Recuperar(venda);
        for (const QString& f : r.Falhas) erro(QStringLiteral("recovery: %1").arg(f));
        TVendaPDV v(c);
        while (const int aberta = v.BuscarVendaPendente(venda))
            if (recuperacao.Descartar(venda, aberta).Acao == TAcaoDescarte::Recusada) break;
        GarantirCaixa();
        emissao->ConcluirAutorizadas();
        for (const TResultadoNFe& n : emissao->EnviarPendentes())
            if (n.Desfecho != TDesfechoNFe::Autorizada && n.Desfecho != TDesfechoNFe::Recusada)
                erro(QStringLiteral("pending NF-e %1: %2").arg(n.Numero).arg(n.Mensagem));
        TEventosNFe(c, eventosNFe).ConcluirPendentes();
    }

    // One random operation; a refusal of the rules or a lock lost to the other terminal writes
    // nothing and is counted. Each outcome is told on a line of its own ("res ..."), so the
    // parent counts the operations of a terminal it kills too.
    void Operar(int i)
    {
        // What the other terminal asked of this one meanwhile first (it draws nothing from this
        // terminal's generator, so the operations below are the seed's whatever the timing).
        Servir();
        static const std::pair<int, const char*> pesos[] = {
            {26, "venda"},
            {4, "cancelamento"},
            {6, "sangria"},
            {7, "movimentacao"},
            {5, "lancamento"},
            {3, "transferencia"},
            {6, "titulo"},
            {8, "baixa"},
            {4, "estorno"},
            {5, "cartao"},
            {3, "lote"},
            {3, "estorno-cartao"},
            {5, "conferencia"},
            {2, "fecha-cofre"},
            {3, "fecha-caixa"},
            {8, "nfe"},
            {5, "recebiveis"},
            {3, "cancela-conferida"},
            {2, "cancela-anterior"},
            {4, "corrida-fecha"},
            {2, "corrida-lanca"},
            {3, "cancela-parcial"},
            {3, "f9"},
            {2, "nfe-mista"},
            {3, "nfe-entrada"},
            {2, "nfe-pessoa"},
            {2, "corrida-cancela"},
            {3, "direitos"},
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
        const char* resultado = "feita";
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
            else if (t == u"nfe")
                NotaFiscal();
            else if (t == u"recebiveis")
                VendaComRecebiveis();
            else if (t == u"cancela-conferida")
                CancelamentoConferido();
            else if (t == u"cancela-anterior")
                CancelamentoAnterior();
            else if (t == u"corrida-fecha")
                CorridaFechamento();
            else if (t == u"corrida-lanca")
                CorridaLancamento();
            else if (t == u"cancela-parcial")
                CancelamentoParcial();
            else if (t == u"f9")
                F9();
            else if (t == u"nfe-mista")
                NotaMista();
            else if (t == u"nfe-entrada")
                NotaEntrada();
            else if (t == u"nfe-pessoa")
                NotaEntradaPessoa();
            else if (t == u"corrida-cancela")
                CorridaCancelamento();
            else if (t == u"direitos")
                Direitos();
        } catch (const zorv::db::Error& e) {
            if (e.isLockConflict() || e.isUpdateConflict()) {
                resultado = "conflito";
            } else {
                resultado = "erro";
                std::fprintf(stderr, "%s %s: %s\n", qPrintable(nome), tipo, qPrintable(e.message()));
            }
        } catch (const TErroLancamentoDesequilibrado& e) {
            // A posting refused for creating or destroying money: a fault of its writer.
            resultado = "erro";
            std::fprintf(stderr, "%s %s: %s\n", qPrintable(nome), tipo, qPrintable(e.message()));
        } catch (const TErroDominio& e) {
            resultado = "recusada";
            if (qEnvironmentVariableIsSet("DEBUG_RECUSAS"))
                std::fprintf(stderr, "RECUSA %s: %s\n", tipo,
                             qPrintable(QString(e.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        } catch (const zorv::InvalidOperation& e) {
            resultado = "recusada";
            if (qEnvironmentVariableIsSet("DEBUG_RECUSAS"))
                std::fprintf(stderr, "RECUSA %s: %s\n", tipo,
                             qPrintable(QString(e.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        } catch (const EUsuarioRecusado& e) {
            resultado = "recusada";
            if (qEnvironmentVariableIsSet("DEBUG_RECUSAS"))
                std::fprintf(stderr, "RECUSA %s: %s\n", tipo,
                             qPrintable(QString(e.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        } catch (const zorv::ArgumentError& e) {
            resultado = "recusada";
            if (qEnvironmentVariableIsSet("DEBUG_RECUSAS"))
                std::fprintf(stderr, "RECUSA %s: %s\n", tipo,
                             qPrintable(QString(e.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        } catch (const std::exception& e) {
            resultado = "erro";
            std::fprintf(stderr, "%s %s: %s\n", qPrintable(nome), tipo, zorv::messageOf(e).toUtf8().constData());
        }
        const QByteArray r(resultado);
        ++(r == "feita" ? conta.feitas : r == "recusada" ? conta.recusadas : r == "conflito" ? conta.conflitos : conta.erros);
        std::cout << "res " << resultado << std::endl;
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
            erro(QStringLiteral("after %1: %2").arg(t, zorv::messageOf(e)));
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

    // An unexpected failure outside an operation (the start's recovery, the clean-up after one):
    // counted with the operations' errors.
    void erro(const QString& texto)
    {
        ++conta.erros;
        std::cout << "res erro" << std::endl;
        std::fprintf(stderr, "%s %s\n", qPrintable(nome), texto.toUtf8().constData());
    }

private:
    // What a rule had to refuse and did not: a violation, told to the parent at once.
    void indevida(const QString& texto)
    {
        ++conta.indevidas;
        std::cout << "indevida" << std::endl;
        std::fprintf(stderr, "%s: not refused: %s\n", qPrintable(nome), texto.toUtf8().constData());
    }
    // What a rule had to refuse, refused (`porque`, its text, shown with DEBUG_RECUSAS).
    void esperada(const QString& porque = {})
    {
        ++conta.esperadas;
        std::cout << "esperada" << std::endl;
        if (!porque.isEmpty() && qEnvironmentVariableIsSet("DEBUG_RECUSAS"))
            std::fprintf(stderr, "ESPERADA %s\n",
                         qPrintable(QString(porque).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    }
    int Caixa()
    {
        const auto a = TCaixaSessao(c, caixaCtx).CaixaAberto();
        return a ? a->ID : 0;
    }

    void GarantirCaixa() { GarantirCaixa(rng); }
    void GarantirCaixa(QRandomGenerator& g)
    {
        if (Caixa() > 0) return;
        TCaixaSessao s(c, caixaCtx);
        TDadosAbertura d;
        d.Data = QDate::currentDate();
        d.SaldoInicial = centavos(g, 5000, 30000);
        const auto cofre = TCofre(c, fin).CofreAberto();
        if (cofre && g.bounded(2) == 0) {
            d.Origem = TOrigemSaldo::Cofre;
            d.IDOrigem = cofre->Codigo;
        } else {
            d.Origem = TOrigemSaldo::Banco;
            d.IDOrigem = contas.at(1 + int(g.bounded(quint32(contas.size() - 1))));
        }
        d.DescricaoOrigem = QStringLiteral("ORIGEM %1").arg(d.IDOrigem);
        s.GravarAbertura(d);
    }

    int cliente() { return clientes.at(int(rng.bounded(quint32(clientes.size())))); }
    int contaBanco() { return contas.at(int(rng.bounded(quint32(contas.size())))); }

    // A new counter sale in this terminal's register, of one to three products drawn at random.
    int NovaVenda()
    {
        const int caixa = Caixa();
        if (caixa <= 0) throw zorv::InvalidOperation(QStringLiteral("sem caixa"));
        const int v = TVendaPDV(c).CriarVenda(venda, caixa, false, QStringLiteral("PDV"));
        TModuloPDV modulo(c, operacao);
        const int itens = 1 + int(rng.bounded(3));
        for (int i = 1; i <= itens; ++i) {
            produto.close();
            produto.bind(QStringLiteral("CODIGO"), 1 + int(rng.bounded(kProdutos))).open();
            modulo.RegistrarItem(v, i, Money(1 + int(rng.bounded(3))), produto, false, Money(), 1, QStringLiteral("PDV"));
        }
        return v;
    }

    void Venda()
    {
        const int v = NovaVenda();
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
                // A cheque is its customer's: the sale gets one first when it has none.
                if (const auto [dono, forma] = TRecebiveisPDV::ClienteForma(c, v); dono <= 0)
                    rec.DefinirClienteForma(v, cliente(), forma);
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

    // One of the last sales concluded at the counter or NF-e issued, cancelled.
    void Cancelamento()
    {
        const int v = c.scalar(QStringLiteral("SELECT FIRST 1 SKIP %1 CODIGO FROM VENDAS WHERE EMPRESA = 1 AND STATUS IN "
                                              "('FATURADO', 'FECHADO') ORDER BY CODIGO DESC")
                                   .arg(rng.bounded(10)))
                          .toInt();
        if (v > 0) CancelarVenda(v);
    }

    // A sale's cancellation as its window does it: an NF-e through its event at the authority
    // (the list's "Cancelar"), a counter sale through the NFC-e maintenance (these terminals
    // issue non-fiscal receipts). A refusal is raised as one.
    void CancelarVenda(int v)
    {
        const QString tipo =
            c.scalar(QStringLiteral("SELECT TRIM(TIPO_NF) FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toString();
        if (tipo == u"NFE") {
            CancelarNota(v);
            return;
        }
        const TResultadoNFCe r = TManutencaoNFCe(c, operacao).Cancelar(v, {}, nullptr);
        if (!r.Ok) throw zorv::InvalidOperation(r.Mensagem);
    }

    void CancelarNota(int v)
    {
        TEventosNFe eventos(c, eventosNFe);
        if (const QString recusa = eventos.RecusaCancelamento(v); !recusa.isEmpty()) throw zorv::InvalidOperation(recusa);
        ResultadoCancelamento(v, eventos.Cancelar(v, QString::fromLatin1(kJustificativa)));
    }
    static constexpr const char* kJustificativa = "nota emitida por engano no caixa";
    // What a cancellation came to: nothing when the note was cancelled, a refusal raised as one.
    static void ResultadoCancelamento(int v, const TResultadoEventoNFe& r)
    {
        if (r.Ok) return;
        // Refused here before the authority was asked, or told that another terminal's
        // cancellation of the same note was recorded first (a warning); anything else did not go
        // as it should.
        if (!r.Pendente && !r.SemResposta && (r.Codigo == 0 || r.Titulo == u"Aviso")
            && !r.Mensagem.startsWith(QStringLiteral("Não foi possível cancelar a NF-e")))
            throw zorv::InvalidOperation(r.Mensagem);
        throw std::runtime_error(QStringLiteral("cancelling NF-e %1: %2").arg(v).arg(r.Mensagem).toStdString());
    }

    // ---- NF-e --------------------------------------------------------------------------

    // A note of a kind drawn from kNotas (a billing for a future delivery followed by its
    // delivery), entered as its window does and issued; now and then cancelled at once.
    void NotaFiscal()
    {
        std::vector<const TipoNota*> tipos;
        for (const TipoNota& t : kNotas)
            if (QByteArray(t.nome) != "entrega") tipos.push_back(&t);
        const TipoNota& t = *tipos.at(rng.bounded(quint32(tipos.size())));
        const int v = NovaNota(t);
        EmitirNota(v);
        if (QByteArray(t.nome) == "faturamento") EmitirNota(NovaNota(tipoNota("entrega")));
        if (rng.bounded(4) == 0) CancelarNota(v);
    }

    // The note entered: its header (the shop's NF-e customer, the kind's operation and purpose,
    // a payment form of the kind's; a return or an adjustment refers to a note of the shop's),
    // one or two items of the kind's operation, the card's data or the instalments its form needs.
    // `formaFixa` names the form instead of drawing one.
    int NovaNota(const TipoNota& t, const char* formaFixa = nullptr)
    {
        const int cfop = t.cfops.at(rng.bounded(quint32(t.cfops.size())));
        const QString forma = QString::fromLatin1(formaFixa ? formaFixa : t.formas.at(rng.bounded(quint32(t.formas.size()))));
        TEntradaNFe entrada(c, operacao);
        TCabecalhoNFe cabecalho = entrada.NovoCabecalho();
        cabecalho.Cliente = clienteNFe;
        cabecalho.Cfop = cfop;
        cabecalho.FormaPagto =
            c.scalar(QStringLiteral("SELECT CODIGO FROM CAD_FORMAPAGTO WHERE NOME = :N"), {{QStringLiteral("N"), forma}}).toInt();
        cabecalho.Finalidade = QString::fromLatin1(t.finalidade);
        cabecalho.Operacao = QString::fromLatin1(t.operacao);
        if (cabecalho.Finalidade != u"0") {
            cabecalho.ChaveReferenciada = c.scalar(QStringLiteral("SELECT FIRST 1 SKIP %1 NFE_CHAVEACESSO FROM VENDAS WHERE "
                                                                  "TIPO_NF = 'NFE' AND STATUS = 'FECHADO' AND "
                                                                  "CHAR_LENGTH(NFE_CHAVEACESSO) = 44 ORDER BY CODIGO DESC")
                                                       .arg(rng.bounded(5)))
                                              .toString()
                                              .trimmed();
            if (cabecalho.ChaveReferenciada.isEmpty()) cabecalho.ChaveReferenciada = QString::fromLatin1(kChaveReferenciada);
        }
        const int v = entrada.GravarCabecalho(0, cabecalho);
        QSet<int> produtos;
        for (int i = 1 + int(rng.bounded(2)); i > 0; --i) {
            const int p = 1 + int(rng.bounded(kProdutos));
            if (produtos.contains(p)) continue;
            produtos.insert(p);
            const TEntradaNFe::TResultadoItem item = entrada.ValidarProduto(v, QString::number(p));
            if (!item.Adicionado) throw zorv::InvalidOperation(item.Mensagem);
            entrada.AlterarItem(v, item.Item, {cfop, Money(1 + int(rng.bounded(3))), Money()});
        }
        if (forma == u"DEBITO" || forma == u"CREDITO 3X")
            entrada.GravarCartao(v, 0, QStringLiteral("AUT%1").arg(rng.bounded(999999)), QStringLiteral("11.222.333/0001-81"));
        // Instalments are a payment: an operation that carries none has none to generate.
        if (forma == u"CREDIARIO 3X" && t.dinheiro != 0) {
            const TResultadoParcelas p = entrada.GerarParcelas(v);
            if (!p.Gerou) throw zorv::InvalidOperation(p.Mensagem);
        }
        return v;
    }

    void EmitirNota(int v)
    {
        const TResultadoNFe r = emissao->Emitir(v);
        if (r.Desfecho == TDesfechoNFe::Autorizada) return;
        if (r.Desfecho == TDesfechoNFe::Recusada) throw zorv::InvalidOperation(r.Mensagem);
        throw std::runtime_error(QStringLiteral("NF-e of sale %1 not issued (outcome %2): %3")
                                     .arg(v)
                                     .arg(int(r.Desfecho))
                                     .arg(r.Mensagem)
                                     .toStdString());
    }

    // ---- the counter's receivables and the finance window --------------------------------

    // A receivable of the sale received in full from "Financeiro" (TBaixaTitulos), into this
    // terminal's register or a bank account. False when the rule refused it.
    bool ReceberTitulo(int v)
    {
        zorv::db::Query q(c, QStringLiteral("SELECT FIRST 1 CODIGO, VALOR FROM FIN_CTARECEBER WHERE IDVENDA = :V AND "
                                            "QUITADO = 'NAO' ORDER BY CODIGO"));
        q.bind(QStringLiteral("V"), v).open();
        if (!q.next()) return false;
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Receber;
        d.Codigo = q.value(0).toInt();
        d.DataPagamento = QDate::currentDate();
        d.Valores.Valor = q.value(1).toMoney();
        q.close();
        d.Valores = TBaixaTitulos::CalcularValorPago(d.Valores);
        d.Destino = rng.bounded(2) == 0 ? TDestinoBaixa::Caixa : TDestinoBaixa::Banco;
        d.ContaCredito = contaBanco();
        d.Caixa = Caixa();
        d.NomePessoa = QStringLiteral("PESSOA");
        try {
            TBaixaTitulos::Baixar(c, fin, d);
            return true;
        } catch (const TErroDominio&) {
            return false;
        }
    }

    // A rule's call that must be refused on that sale: going through is a violation.
    template <typename F>
    void Recusar(const QString& oque, F f)
    {
        try {
            f();
        } catch (const TErroDominio& e) {
            esperada(e.message());
            return;
        } catch (const zorv::InvalidOperation& e) {
            esperada(e.message());
            return;
        }
        indevida(oque);
    }

    // A counter sale with store-credit instalments or a cheque. While it is open, "Financeiro"
    // tries to receive one (refused: the counter may still take it back); then the cashier
    // deletes the instalments (F11 of the store-credit dialog, the cheque deleted) or clears the
    // payments (F11 of the payment window) and discards the sale, discards it at once, or
    // concludes it with the rest in cash. A concluded sale's receivable is received in
    // "Financeiro", and every deletion of the counter is then refused: the sale is no longer
    // open (no path at the counter opens a concluded sale again) and the title was paid.
    void VendaComRecebiveis()
    {
        const int v = NovaVenda();
        TPagamentoPDV pg;
        pg.CarregarVenda(c, v);
        const Money total = pg.FValorVenda;
        const Money parte =
            rng.bounded(2) == 0 ? total : Money::fromCents(1 + rng.bounded(quint32(std::max<qint64>(1, total.scaled() / 100))));
        TRecebiveisPDV rec(c, venda);
        const bool cheque = rng.bounded(3) == 0;
        int codigoCheque = 0;
        if (cheque) {
            if (const auto [dono, forma] = TRecebiveisPDV::ClienteForma(c, v); dono <= 0)
                rec.DefinirClienteForma(v, cliente(), forma);
            codigoCheque = rec.GravarCheque(v,
                                            {0, QStringLiteral("CH%1").arg(rng.bounded(99999)), QDate::currentDate().addDays(15),
                                             parte, QStringLiteral("BANCO 001")},
                                            total);
        } else {
            rec.DefinirClienteForma(v, cliente(), formaCrediario);
            rec.GerarCrediario(v, parte);
        }
        if (ReceberTitulo(v)) indevida(QStringLiteral("a receivable of the open counter sale %1 was received").arg(v));
        const auto excluirRecebiveis = [&] {
            if (cheque)
                rec.ExcluirCheque(v, codigoCheque);
            else
                rec.ExcluirCrediario(v);
        };
        const auto concluir = [&] {
            pg.CarregarVenda(c, v);
            const Money falta = pg.FValorVenda - pg.FRecebido;
            if (falta > Money()) pg.Receber(TEspeciePagamento::Dinheiro, falta);
            pg.GravarNaVenda(c);
            const TResultadoConclusao r = TConclusaoVendaPDV(c, conclusao).Concluir(v);
            if (!r.Concluida()) throw zorv::InvalidOperation(r.Mensagem);
        };
        switch (rng.bounded(5)) {
        case 0: // F11 in the store-credit dialog (the cheque deleted), then the rest in cash
            excluirRecebiveis();
            concluir();
            return;
        case 1: // F11 in the payment window, then the sale discarded
            TPagamentoPDV::LimparPagamentosVenda(c, v);
            TRecuperacaoPDV(c, TConfigNFCe{}).Descartar(venda, v);
            return;
        case 2: // discarded with its receivables
            if (TRecuperacaoPDV(c, TConfigNFCe{}).Descartar(venda, v).Acao == TAcaoDescarte::Recusada)
                throw zorv::InvalidOperation(QStringLiteral("descarte recusado"));
            return;
        default: break;
        }
        concluir();
        if (!ReceberTitulo(v)) return;
        Recusar(QStringLiteral("receivables of the concluded sale %1 deleted after one was received").arg(v), excluirRecebiveis);
        Recusar(QStringLiteral("payments of the concluded sale %1 cleared").arg(v),
                [&] { TPagamentoPDV::LimparPagamentosVenda(c, v); });
        Recusar(QStringLiteral("the concluded sale %1 discarded").arg(v), [&] { TVendaPDV(c).DescartarVenda(venda, v); });
    }

    // ---- cancellations that meet the registers' closing and the postings' history -----------

    // A sale whose register was closed and its cash conferred into the safe, cancelled: the
    // refund goes into this terminal's open register. Now and then this terminal's register is
    // closed first: a sale with register rows to reverse must then be refused.
    void CancelamentoConferido()
    {
        const int v = c.scalar(QStringLiteral("SELECT FIRST 1 SKIP %1 V.CODIGO FROM VENDAS V JOIN CAIXA X ON X.ID = V.ID_CAIXA "
                                              "WHERE V.EMPRESA = 1 AND V.STATUS IN ('FATURADO', 'FECHADO') AND X.STATUS = "
                                              "'FECHADO' AND X.CONFERIDO_COFRE = 'SIM' ORDER BY V.CODIGO DESC")
                                   .arg(rng.bounded(5)))
                          .toInt();
        if (v <= 0) return;
        if (rng.bounded(3) == 0) FecharMeuCaixa();
        const bool semCaixa = Caixa() <= 0;
        const bool devolve = c.scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND ESTORNADO = "
                                                     "'NAO' AND STATUS_MOVIMENTO = 'ATIVO' AND COALESCE(TIPO_MOVIMENTO, '') <> "
                                                     "'ESTORNO' AND COALESCE(VLR_CREDITO, 0) + COALESCE(VLR_DEBITO, 0) > 0 AND "
                                                     "ORIGEM IN ('VENDA', 'ANTERIOR')"),
                                      {{QStringLiteral("V"), v}})
                                 .toInt()
                             > 0;
        CancelarVenda(v);
        if (semCaixa && devolve)
            indevida(QStringLiteral("sale %1 cancelled with its register rows and no open register to reverse them").arg(v));
    }

    // A sale whose money rows predate the postings: its rows marked as the schema update marks
    // the rows it finds ("ANTERIOR", no ID_ORIGEM), under the sale's lock; then, most times,
    // the sale cancelled. One left standing is an old sale as an updated database holds many.
    void CancelamentoAnterior()
    {
        int v = 0;
        {
            zorv::db::TransactionGuard marcacao(c);
            v = c.scalar(QStringLiteral("SELECT FIRST 1 SKIP %1 CODIGO FROM VENDAS WHERE EMPRESA = 1 AND STATUS IN "
                                        "('FATURADO', 'FECHADO') ORDER BY CODIGO DESC")
                             .arg(rng.bounded(10)))
                    .toInt();
            if (v <= 0) return;
            zorv::db::Query trava(
                c, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE CODIGO = :V AND STATUS IN ('FATURADO', 'FECHADO') WITH LOCK"));
            trava.bind(QStringLiteral("V"), v).open();
            if (!trava.next()) return;
            trava.close();
            const zorv::db::Params p{{QStringLiteral("V"), v}};
            c.execute(QStringLiteral("UPDATE CAIXA_MOVIMENTO SET ORIGEM = 'ANTERIOR', ID_ORIGEM = NULL WHERE ORIGEM = 'VENDA' "
                                     "AND ID_ORIGEM = :V"),
                      p);
            c.execute(QStringLiteral("UPDATE CONTA_CORRENTE_MOVIMENTO SET ORIGEM = 'ANTERIOR', ID_ORIGEM = NULL WHERE ORIGEM = "
                                     "'VENDA' AND ID_ORIGEM = :V"),
                      p);
            marcacao.commit();
        }
        if (rng.bounded(4) != 0) CancelarVenda(v);
    }

    // ---- the closing races ----------------------------------------------------------------

    // A register's closing and a posting into it from the other terminal, made to meet. The two
    // terminals meet in the folder `corridas`: each tells there which attachment it is
    // (anexo-<n>) and, while it runs its operations, that it takes requests (servindo-<n>). The
    // one that draws the race asks the other (pedido-<n>: what to do, on which register) and, once
    // the other took the request (renamed it aceito-<n>), takes the register's lock - by its
    // closing, stopped before its commit, or by its posting, not yet committed - and says so
    // (preso-<n>). The other then runs its part, which waits on that lock; the first watches the
    // other's attachment in the engine's monitoring tables and, once it is seen waiting on a
    // lock, the race is met (esperou-<n>; "corrida encontrada" to the parent) and it commits. The
    // loser is then told what its rule says: a posting into the closed register is refused with
    // the register's text, a closing counts the posting it waited for. A request nobody takes
    // within kEsperaPedidoMs is withdrawn and the operation runs without its race.
    static constexpr int kEsperaPedidoMs = 5000;
    static constexpr int kEsperaBloqueioMs = 10000;

    QString arquivo(const char* tipo, int terminal) const
    {
        return QStringLiteral("%1/%2-%3").arg(corridas, QLatin1String(tipo)).arg(terminal);
    }
    static void escrever(const QString& caminho, const QString& texto)
    {
        const QString temporario = caminho + QStringLiteral(".tmp");
        QFile f(temporario);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0)
            throw std::runtime_error("cannot write " + temporario.toStdString());
        f.close();
        QFile::remove(caminho);
        if (!QFile::rename(temporario, caminho)) throw std::runtime_error("cannot write " + caminho.toStdString());
    }
    static QString ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int outroTerminal() const { return (indice + 1) % kTerminais; }

    // The engine's view of attachment `anexo` in one snapshot: whether it is still there, and
    // whether one of its statements is waiting on a row another transaction holds (a statement
    // waiting on a lock is active and has counted the wait in its record statistics).
    std::pair<bool, bool> Olhar(qint64 anexo)
    {
        if (!monitor.isOpen()) monitor.open(parametros);
        zorv::db::Query q(monitor, QStringLiteral("SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :A), "
                                                  "(SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$RECORD_STATS R ON "
                                                  "R.MON$STAT_ID = S.MON$STAT_ID WHERE S.MON$ATTACHMENT_ID = :A AND "
                                                  "S.MON$STATE = 1 AND R.MON$RECORD_WAITS > 0) FROM RDB$DATABASE"));
        q.bind(QStringLiteral("A"), anexo).open();
        q.next();
        const std::pair<bool, bool> r{q.value(0).toInt() > 0, q.value(1).toInt() > 0};
        q.close();
        if (monitor.inTransaction()) monitor.commit();
        return r;
    }

public:
    // This terminal takes requests from the other (or no longer does).
    void Disponivel(bool sim)
    {
        if (corridas.isEmpty()) return;
        if (sim) {
            escrever(arquivo("anexo", indice),
                     c.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toString());
            escrever(arquivo("servindo", indice), {});
        } else {
            QFile::remove(arquivo("servindo", indice));
        }
    }

private:
    // The asking side. Pedir: the request taken by the other terminal (false: nobody took it, or
    // this terminal took the other's request meanwhile and ran it first). Segurando: called with
    // the register's lock held; waits for the other's part to wait on it (true: the race is met).
    // Once asked, the other is told by the end of the operation whether the lock was taken.
    class Corrida {
    public:
        // `nome` names the race in the lines the parent counts ("<nome> pedida").
        Corrida(Terminal& t, const char* nome = "corrida") : t(t), nome(nome), outro(t.outroTerminal()) {}
        ~Corrida()
        {
            if (pedido && !avisado) {
                try {
                    escrever(t.arquivo("preso", outro), QStringLiteral("cancelado"));
                } catch (const std::exception&) {}
            }
        }
        bool Pedir(const QString& oque)
        {
            if (t.corridas.isEmpty() || !QFile::exists(t.arquivo("servindo", outro))) return false;
            anexo = ler(t.arquivo("anexo", outro)).trimmed().toLongLong();
            if (anexo <= 0 || !t.Olhar(anexo).first) return false;
            for (const char* f : {"preso", "feito", "esperou"}) QFile::remove(t.arquivo(f, outro));
            const QString arquivoPedido = t.arquivo("pedido", outro);
            escrever(arquivoPedido, QStringLiteral("%1 %2").arg(t.c.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM "
                                                                                          "RDB$DATABASE"))
                                                                    .toString(),
                                                                oque));
            std::cout << nome << " pedida" << std::endl;
            QElapsedTimer relogio;
            relogio.start();
            for (int volta = 1; QFile::exists(arquivoPedido); ++volta) {
                // Both asked at once: the first terminal gives way and runs the other's first.
                const bool cruzado = t.indice == 0 && QFile::exists(t.arquivo("pedido", t.indice));
                if (cruzado || relogio.elapsed() > kEsperaPedidoMs || (volta % 100 == 0 && !t.Olhar(anexo).first)) {
                    const QString retirado = arquivoPedido + QStringLiteral(".retirado");
                    if (QFile::rename(arquivoPedido, retirado)) {
                        QFile::remove(retirado);
                        std::cout << "corrida retirada" << std::endl;
                        if (cruzado) t.Servir();
                        return false;
                    }
                    break; // taken meanwhile
                }
                QThread::msleep(2);
            }
            pedido = true;
            return true;
        }
        bool Segurando()
        {
            if (!pedido || avisado) return false;
            escrever(t.arquivo("preso", outro), QStringLiteral("ok"));
            avisado = true;
            QElapsedTimer relogio;
            relogio.start();
            while (relogio.elapsed() < kEsperaBloqueioMs) {
                const auto [vivo, esperando] = t.Olhar(anexo);
                if (esperando) {
                    escrever(t.arquivo("esperou", outro), {});
                    return true;
                }
                if (!vivo || QFile::exists(t.arquivo("feito", outro))) return false;
                QThread::msleep(5);
            }
            return false;
        }
        // For a race whose meeting point this terminal reached without a lock (the other's part
        // cannot wait on it, it is refused at once): the other is told the race is met and to run
        // its part, which is waited for. True when the other ran it (its outcome came).
        bool Entregar()
        {
            if (!pedido || avisado) return false;
            escrever(t.arquivo("esperou", outro), {});
            escrever(t.arquivo("preso", outro), QStringLiteral("ok"));
            avisado = true;
            QElapsedTimer relogio;
            relogio.start();
            for (int volta = 1; relogio.elapsed() < kEsperaBloqueioMs; ++volta) {
                if (QFile::exists(t.arquivo("feito", outro))) return ler(t.arquivo("feito", outro)) != u"cancelado";
                if (volta % 100 == 0 && !t.Olhar(anexo).first) return false;
                QThread::msleep(2);
            }
            return false;
        }

    private:
        Terminal& t;
        const char* nome;
        int outro;
        qint64 anexo = 0;
        bool pedido = false, avisado = false;
    };

    // A request of the other terminal, when there is one: taken, then, once the other holds the
    // register's lock, this terminal's part run (it waits on that lock). Draws nothing from this
    // terminal's generator.
    void Servir()
    {
        if (corridas.isEmpty()) return;
        const QString pedido = arquivo("pedido", indice), aceito = arquivo("aceito", indice);
        if (!QFile::exists(pedido)) return;
        QFile::remove(aceito);
        if (!QFile::rename(pedido, aceito)) return;
        const QStringList p = ler(aceito).split(u' ');
        QFile::remove(aceito);
        const qint64 anexoOutro = p.value(0).toLongLong();
        const QString tipo = p.value(1);
        // The other takes the lock first.
        QElapsedTimer relogio;
        relogio.start();
        QString preso;
        for (int volta = 1; relogio.elapsed() < kEsperaBloqueioMs; ++volta) {
            preso = ler(arquivo("preso", indice));
            if (!preso.isEmpty() || (volta % 100 == 0 && !Olhar(anexoOutro).first)) break;
            QThread::msleep(2);
        }
        if (preso != u"ok") {
            escrever(arquivo("feito", indice), QStringLiteral("cancelado"));
            std::cout << "corrida servida cancelada" << std::endl;
            return;
        }
        if (tipo == u"paga-cancelando" || tipo == u"cancela-pagando") {
            ServirCancelamento(tipo, p.value(2).toInt(), p.value(3).toInt());
            return;
        }
        QString desfecho = QStringLiteral("gravado");
        const int caixa = p.value(tipo == u"fecha" ? 2 : 4).toInt();
        try {
            if (tipo == u"fecha") {
                // Its own register closed, the count under way being the other's posting.
                if (Caixa() != caixa) {
                    desfecho = QStringLiteral("outro caixa");
                } else {
                    TCaixaSessao s(c, caixaCtx);
                    TDadosFechamento d;
                    d.IDCaixa = caixa;
                    d.SaldoInformado = s.CalcularTotais(caixa).SaldoCalculado;
                    d.Justificativa = QStringLiteral("CONTADO ENQUANTO O OUTRO CAIXA LANCAVA");
                    s.FecharCaixa(d);
                }
            } else {
                const TLadoTitulo lado = p.value(2).toInt() == 0 ? TLadoTitulo::Receber : TLadoTitulo::Pagar;
                const int titulo = p.value(3).toInt();
                if (tipo == u"estorno")
                    TBaixaTitulos::Estornar(c, fin, {lado, titulo, caixa, QStringLiteral("PESSOA")});
                else
                    TBaixaTitulos::Baixar(c, fin, baixaEmDinheiro(lado, titulo, caixa));
            }
        } catch (...) {
            desfecho = DesfechoDaFalha(tipo, true);
        }
        escrever(arquivo("feito", indice), desfecho);
        const bool encontrou = QFile::exists(arquivo("esperou", indice));
        if (tipo == u"fecha" && desfecho == u"gravado") {
            // A new register, as its cashier opens it; tried again when the safe it drew was
            // closed meanwhile by the other terminal (the rule refuses it).
            QRandomGenerator g(p.value(3).toUInt());
            for (int tentativa = 1; Caixa() <= 0; ++tentativa) {
                try {
                    GarantirCaixa(g);
                } catch (const TErroDominio& e) {
                    if (tentativa >= 3) erro(QStringLiteral("opening a register after the race: %1").arg(e.message()));
                    if (tentativa >= 3) break;
                }
            }
        }
        std::cout << "corrida servida " << (encontrou ? "encontrada" : "sem-espera") << std::endl;
        if (tipo == u"fecha") {
            // A closing that waited for the posting counts it: it closes (what it stored is
            // checked against the rows after the round).
            if (encontrou && desfecho != u"gravado")
                indevida(QStringLiteral("the closing of register %1 that waited for the other terminal's posting: %2")
                             .arg(caixa)
                             .arg(desfecho));
        } else if (desfecho == TSaldosFinanceiros::MensagemCaixaFechado(caixa)) {
            esperada();
        } else if (encontrou) {
            indevida(QStringLiteral("a %1 into register %2 that waited for its closing: %3").arg(tipo).arg(caixa).arg(desfecho));
        }
    }

    // What a race's posting ended in, from the exception being handled: the register's refusal
    // as its bare text where `caixaAParte`, a rule's as "recusado: " and its text, a lock or
    // update conflict as "conflito"; anything else is an error of the run.
    QString DesfechoDaFalha(const QString& tipo, bool caixaAParte)
    {
        try {
            throw;
        } catch (const TErroCaixa& e) {
            return caixaAParte ? e.message() : QStringLiteral("recusado: ") + e.message();
        } catch (const TErroDominio& e) {
            return QStringLiteral("recusado: ") + e.message();
        } catch (const zorv::InvalidOperation& e) {
            return QStringLiteral("recusado: ") + e.message();
        } catch (const zorv::db::Error& e) {
            if (e.isLockConflict() || e.isUpdateConflict()) return QStringLiteral("conflito");
            erro(QStringLiteral("race %1: %2").arg(tipo, e.message()));
        } catch (const std::exception& e) {
            erro(QStringLiteral("race %1: %2").arg(tipo, zorv::messageOf(e)));
        }
        return QStringLiteral("erro");
    }

    // This terminal's part of the other's cancellation race (CorridaCancelamento), run once the
    // other reached the meeting point: "paga-cancelando", the entry note's payable `titulo` paid
    // from the bank while the note's cancellation is with the authority (its mark committed, the
    // answer held): refused with the note's mark, nothing booked; "cancela-pagando", the note
    // cancelled while the other's payment of `titulo` holds the note: the mark waits for it,
    // finds the payable paid and the cancellation is refused, the authority never asked (a
    // cancellation that went through finds nothing paid: the payment was never committed, its
    // terminal killed).
    void ServirCancelamento(const QString& tipo, int venda, int titulo)
    {
        QString desfecho = QStringLiteral("gravado");
        try {
            if (tipo == u"paga-cancelando") {
                TBaixaTitulos::Baixar(c, fin, PagamentoNoBanco(titulo, contas.at(1)));
            } else {
                const TResultadoEventoNFe r =
                    TEventosNFe(c, EventosCorrida()).Cancelar(venda, QString::fromLatin1(kJustificativa));
                // Codigo is the authority's status: none when it was not asked.
                if (!r.Ok)
                    desfecho = (r.Codigo == 0 && !r.Pendente && !r.SemResposta ? QStringLiteral("recusado: ")
                                                                               : QStringLiteral("perguntado: "))
                               + r.Mensagem;
            }
        } catch (...) {
            desfecho = DesfechoDaFalha(tipo, false);
        }
        const bool pago = Pago(titulo);
        const int linhas = LinhasDoTitulo(titulo);
        escrever(arquivo("feito", indice), desfecho);
        const bool encontrou = QFile::exists(arquivo("esperou", indice));
        std::cout << "corrida servida " << (encontrou ? "encontrada" : "sem-espera") << std::endl;
        const QString texto = QString(desfecho).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        if (tipo == u"paga-cancelando") {
            if (desfecho.startsWith(u"recusado: ") && desfecho.contains(QStringLiteral("está sendo cancelada")) && !pago
                && linhas == 0)
                esperada(desfecho);
            else
                indevida(QStringLiteral("payable %1 of entry note %2 paid while the note's cancellation was with the "
                                        "authority: %3 (%4, %5 money rows)")
                             .arg(titulo)
                             .arg(venda)
                             .arg(texto, pago ? QStringLiteral("paid") : QStringLiteral("not paid"))
                             .arg(linhas));
        } else if (desfecho.startsWith(u"recusado: ") && desfecho.contains(QStringLiteral("já foi paga")) && pago) {
            esperada(desfecho);
        } else if (desfecho != u"gravado" || pago) {
            indevida(QStringLiteral("entry note %1 cancelled while the other terminal paid its payable %2: %3 (%4)")
                         .arg(venda)
                         .arg(titulo)
                         .arg(texto, pago ? QStringLiteral("paid") : QStringLiteral("not paid")));
        }
    }

    // A settlement of the whole title in cash into the register.
    TDadosBaixa baixaEmDinheiro(TLadoTitulo lado, int titulo, int caixa)
    {
        TDadosBaixa d;
        d.Lado = lado;
        d.Codigo = titulo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.Valor =
            c.scalar(QStringLiteral("SELECT VALOR FROM %1 WHERE CODIGO = :C")
                         .arg(lado == TLadoTitulo::Receber ? QStringLiteral("FIN_CTARECEBER") : QStringLiteral("FIN_CTAPAGAR")),
                     {{QStringLiteral("C"), titulo}})
                .toMoney();
        d.Valores = TBaixaTitulos::CalcularValorPago(d.Valores);
        d.Destino = TDestinoBaixa::Caixa;
        d.Caixa = caixa;
        d.NomePessoa = QStringLiteral("PESSOA");
        return d;
    }

    // A title typed in the finance window: a customer's receivable or a supplier's payable.
    int NovoTitulo(TLadoTitulo lado, Money valor)
    {
        TTituloDigitado t = TTitulosFinanceiros::Novo(
            lado, lado == TLadoTitulo::Receber ? cliente() : fornecedores.at(int(rng.bounded(quint32(fornecedores.size())))));
        t.Documento = QStringLiteral("C%1").arg(rng.bounded(999999));
        t.Valor = valor;
        t.Historico = QStringLiteral("TITULO DA CORRIDA");
        return TTitulosFinanceiros::Gravar(c, 1, t);
    }

    // The race's posting, drawn: a receivable received in cash, a payable paid in cash, or the
    // reversal of either settled in cash before (into `caixa`). Returns the request's words.
    QString LancamentoDaCorrida(int caixa)
    {
        const int tipo = int(rng.bounded(4));
        const TLadoTitulo lado = tipo % 2 == 0 ? TLadoTitulo::Receber : TLadoTitulo::Pagar;
        const int titulo = NovoTitulo(lado, centavos(rng, 100, 4000));
        if (tipo >= 2) TBaixaTitulos::Baixar(c, fin, baixaEmDinheiro(lado, titulo, caixa));
        return QStringLiteral("%1 %2 %3 %4")
            .arg(tipo >= 2 ? QStringLiteral("estorno") : QStringLiteral("baixa"))
            .arg(lado == TLadoTitulo::Receber ? 0 : 1)
            .arg(titulo)
            .arg(caixa);
    }

    // This terminal closes its register while the other settles, pays or reverses a title in
    // cash into it: the closing holds the register; the posting waits and is refused.
    void CorridaFechamento()
    {
        const int caixa = Caixa();
        if (caixa <= 0) return;
        const QString pedido = LancamentoDaCorrida(caixa);
        TCaixaSessao s(c, caixaCtx);
        s.RegistrarPagamentosPendentes(caixa);
        TDadosFechamento d;
        d.IDCaixa = caixa;
        d.SaldoInformado = s.CalcularTotais(caixa).SaldoCalculado;
        d.Justificativa = QStringLiteral("CONTAGEM NA CORRIDA");
        Corrida corrida(*this);
        corrida.Pedir(pedido);
        s.AntesDeConfirmar = [&] {
            if (corrida.Segurando()) std::cout << "corrida encontrada fecha" << std::endl;
        };
        s.FecharCaixa(d);
        GarantirCaixa();
    }

    // This terminal settles, pays or reverses a title in cash into the other's register while
    // the other closes it: the posting holds the register; the closing waits and counts it.
    void CorridaLancamento()
    {
        const int caixa = c.scalar(QStringLiteral("SELECT FIRST 1 ID FROM CAIXA WHERE EMPRESA = 1 AND STATUS = 'ABERTO' AND "
                                                  "NOME_TERMINAL = :T ORDER BY ID DESC"),
                                   {{QStringLiteral("T"), terminalNome(outroTerminal())}})
                              .toInt();
        if (caixa <= 0) return;
        const QStringList lancamento = LancamentoDaCorrida(caixa).split(u' ');
        const quint32 semente = rng.generate();
        Corrida corrida(*this);
        if (!corrida.Pedir(QStringLiteral("fecha %1 %2").arg(caixa).arg(semente))) return;
        zorv::db::TransactionGuard posting(c);
        const TLadoTitulo lado = lancamento.value(1).toInt() == 0 ? TLadoTitulo::Receber : TLadoTitulo::Pagar;
        const int titulo = lancamento.value(2).toInt();
        if (lancamento.value(0) == u"estorno")
            TBaixaTitulos::Estornar(c, fin, {lado, titulo, caixa, QStringLiteral("PESSOA")});
        else
            TBaixaTitulos::Baixar(c, fin, baixaEmDinheiro(lado, titulo, caixa));
        if (corrida.Segurando()) std::cout << "corrida encontrada lanca" << std::endl;
        posting.commit();
    }

    // ---- partial settlements, F9, notes the rules refuse ----------------------------------

    // A counter sale concluded with store credit (part or all of it), the rest in cash.
    int VendaCrediario(int dono)
    {
        const int v = NovaVenda();
        TPagamentoPDV pg;
        pg.CarregarVenda(c, v);
        const Money total = pg.FValorVenda;
        const Money parte =
            rng.bounded(2) == 0 ? total : Money::fromCents(1 + rng.bounded(quint32(std::max<qint64>(1, total.scaled() / 100))));
        TRecebiveisPDV rec(c, venda);
        rec.DefinirClienteForma(v, dono, formaCrediario);
        rec.GerarCrediario(v, parte);
        return v;
    }
    void ConcluirNoDinheiro(int v)
    {
        TPagamentoPDV pg;
        pg.CarregarVenda(c, v);
        const Money falta = pg.FValorVenda - pg.FRecebido;
        if (falta > Money()) pg.Receber(TEspeciePagamento::Dinheiro, falta);
        pg.GravarNaVenda(c);
        const TResultadoConclusao r = TConclusaoVendaPDV(c, conclusao).Concluir(v);
        if (!r.Concluida()) throw zorv::InvalidOperation(r.Mensagem);
    }

    // A sale on store credit (at the counter, or an NF-e on terms) whose instalment is received
    // in part, the rest becoming a balance instalment of the sale (now and then received in part
    // again), then the sale cancelled: nothing of it is owed after (the check after the round),
    // and the reversal of the instalment received is refused.
    void CancelamentoParcial()
    {
        int v = 0;
        if (rng.bounded(3) == 0) {
            v = NovaNota(tipoNota("venda"), "CREDIARIO 3X");
            EmitirNota(v);
        } else {
            v = VendaCrediario(cliente());
            ConcluirNoDinheiro(v);
        }
        int titulo = c.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'NAO' "
                                             "ORDER BY CODIGO"),
                              {{QStringLiteral("V"), v}})
                         .toInt();
        if (titulo <= 0) throw std::runtime_error(QStringLiteral("sale %1 has no instalment").arg(v).toStdString());
        const int primeiro = titulo;
        for (int vez = rng.bounded(3) == 0 ? 2 : 1; vez > 0 && titulo > 0; --vez) {
            TDadosBaixa d = baixaEmDinheiro(TLadoTitulo::Receber, titulo, Caixa());
            if (d.Valores.Valor < Money::fromCents(2)) break;
            d.Valores.ValorPago = centavos(rng, 1, int(d.Valores.Valor.scaled() / 100) - 1);
            d.GerarParcela = true;
            if (rng.bounded(2) == 0) {
                d.Destino = TDestinoBaixa::Banco;
                d.ContaCredito = contaBanco();
            }
            const TResultadoBaixa r = TBaixaTitulos::Baixar(c, fin, d);
            if (r.Parcela <= 0) {
                indevida(
                    QStringLiteral("a partial receipt of title %1 of sale %2 left no balance instalment").arg(titulo).arg(v));
                return;
            }
            if (c.scalar(QStringLiteral("SELECT IDVENDA FROM FIN_CTARECEBER WHERE CODIGO = :C"),
                         {{QStringLiteral("C"), r.Parcela}})
                    .toInt()
                != v)
                indevida(QStringLiteral("the balance instalment %1 does not carry its sale %2").arg(r.Parcela).arg(v));
            titulo = r.Parcela;
        }
        CancelarVenda(v);
        Recusar(QStringLiteral("the instalment %1 received of the cancelled sale %2 reversed").arg(primeiro).arg(v), [&] {
            TBaixaTitulos::Estornar(c, fin, {TLadoTitulo::Receber, primeiro, Caixa(), QStringLiteral("PESSOA")});
        });
    }

    // Who owes the sale's receivables: "<customer>" when one does, "<n> customers" otherwise.
    QString DevedoresDaVenda(int v)
    {
        zorv::db::Query q(c, QStringLiteral("SELECT COUNT(DISTINCT COALESCE(CLIENTE, 0)), MIN(COALESCE(CLIENTE, 0)) FROM "
                                            "FIN_CTARECEBER WHERE IDVENDA = :V"));
        q.bind(QStringLiteral("V"), v).open();
        q.next();
        return q.value(0).toInt() == 1 ? q.value(1).toString() : QStringLiteral("%1 customers").arg(q.value(0).toInt());
    }
    QString Documento(int cliente)
    {
        return c.scalar(QStringLiteral("SELECT CPF_CNPJ FROM CAD_CLIENTES WHERE CODIGO = :C"), {{QStringLiteral("C"), cliente}})
            .toString()
            .trimmed();
    }

    // F9 at the counter on a sale with store credit: to another real customer the instalments
    // move with the sale; to none or to the default consumer it is refused, nothing moved; after
    // the sale was concluded and one instalment received, any change is refused.
    void F9()
    {
        const int dono = cliente();
        const int v = VendaCrediario(dono);
        TModuloPDV modulo(c, operacao);
        int novo = dono;
        while (novo == dono) novo = cliente();
        modulo.DefinirCliente(v, novo, Documento(novo));
        if (DevedoresDaVenda(v) != QString::number(novo))
            indevida(QStringLiteral("F9 of sale %1 to customer %2: its instalments are owed by %3")
                         .arg(v)
                         .arg(novo)
                         .arg(DevedoresDaVenda(v)));
        const int ninguem = rng.bounded(2) == 0 ? 0 : consumidor;
        Recusar(QStringLiteral("F9 of sale %1 with store credit to %2").arg(v).arg(ninguem ? "the default consumer" : "no one"),
                [&] { modulo.DefinirCliente(v, ninguem, ninguem ? Documento(ninguem) : QString()); });
        if (DevedoresDaVenda(v) != QString::number(novo))
            indevida(QStringLiteral("sale %1 of customer %2 after a refused F9: its instalments are owed by %3")
                         .arg(v)
                         .arg(novo)
                         .arg(DevedoresDaVenda(v)));
        ConcluirNoDinheiro(v);
        if (!ReceberTitulo(v)) return;
        int outro = novo;
        while (outro == novo) outro = cliente();
        Recusar(QStringLiteral("F9 of sale %1 to customer %2 after an instalment was received").arg(v).arg(outro),
                [&] { modulo.DefinirCliente(v, outro, Documento(outro)); });
        if (DevedoresDaVenda(v) != QString::number(novo))
            indevida(QStringLiteral("sale %1 of customer %2: its instalments are owed by %3")
                         .arg(v)
                         .arg(novo)
                         .arg(DevedoresDaVenda(v)));
    }

    // A sale's note with one item of a paying operation and one of an operation that carries no
    // payment, on a form that pays: refused before its number (its instalments too, on terms).
    // Most times the cashier then takes the non-paying item out and issues the sale alone.
    void NotaMista()
    {
        static const char* const formas[] = {"DINHEIRO", "PIX", "CREDIARIO 3X"};
        const QString forma = QString::fromLatin1(formas[rng.bounded(3)]);
        const int semPagamento = rng.bounded(2) == 0 ? 5915 : 5912;
        TEntradaNFe entrada(c, operacao);
        TCabecalhoNFe cabecalho = entrada.NovoCabecalho();
        cabecalho.Cliente = clienteNFe;
        cabecalho.Cfop = 5102;
        cabecalho.FormaPagto =
            c.scalar(QStringLiteral("SELECT CODIGO FROM CAD_FORMAPAGTO WHERE NOME = :N"), {{QStringLiteral("N"), forma}}).toInt();
        cabecalho.Finalidade = QStringLiteral("0");
        cabecalho.Operacao = QStringLiteral("SAIDA");
        const int v = entrada.GravarCabecalho(0, cabecalho);
        const int p = 1 + int(rng.bounded(kProdutos));
        int itemSemPagamento = 0;
        for (const int cfop : {5102, semPagamento}) {
            const int produto = cfop == 5102 ? p : 1 + (p % kProdutos);
            const TEntradaNFe::TResultadoItem item = entrada.ValidarProduto(v, QString::number(produto));
            if (!item.Adicionado) throw zorv::InvalidOperation(item.Mensagem);
            entrada.AlterarItem(v, item.Item, {cfop, Money(1 + int(rng.bounded(3))), Money()});
            if (cfop != 5102) itemSemPagamento = item.Item;
        }
        const QString mistura = QStringLiteral("A nota mistura operações com pagamento (5102) e sem pagamento (%1): emita-as em "
                                               "notas separadas.")
                                    .arg(semPagamento);
        if (forma == u"CREDIARIO 3X") {
            const TResultadoParcelas r = entrada.GerarParcelas(v);
            if (r.Gerou)
                indevida(QStringLiteral("instalments of the mixed note of sale %1").arg(v));
            else if (r.Mensagem.contains(mistura))
                esperada();
            else
                indevida(QStringLiteral("instalments of the mixed note of sale %1 refused for another reason: %2")
                             .arg(v)
                             .arg(r.Mensagem));
        }
        const TResultadoNFe r = emissao->Emitir(v);
        const int numero = c.scalar(QStringLiteral("SELECT COALESCE(NUMERO_NOTAFISCAL, 0) FROM VENDAS WHERE CODIGO = :V"),
                                    {{QStringLiteral("V"), v}})
                               .toInt();
        if (r.Desfecho == TDesfechoNFe::Recusada && r.Mensagem.contains(mistura) && numero == 0)
            esperada();
        else
            indevida(QStringLiteral("the mixed note of sale %1 (%2): outcome %3, number %4: %5")
                         .arg(v)
                         .arg(forma)
                         .arg(int(r.Desfecho))
                         .arg(numero)
                         .arg(r.Mensagem));
        if (r.Desfecho == TDesfechoNFe::Autorizada || rng.bounded(3) == 0) return;
        entrada.ExcluirItem(v, itemSemPagamento);
        if (forma == u"CREDIARIO 3X") {
            const TResultadoParcelas p = entrada.GerarParcelas(v);
            if (!p.Gerou) throw zorv::InvalidOperation(p.Mensagem);
        }
        EmitirNota(v);
    }

    // The payables of an entry note: count, sum, creditors and how many are open, as one text.
    QString ContasDaNota(int v)
    {
        zorv::db::Query q(c,
                          QStringLiteral("SELECT COUNT(*), COALESCE(SUM(VALOR), 0), COUNT(DISTINCT FORNECEDOR), MIN(FORNECEDOR), "
                                         "SUM(CASE WHEN QUITADO = 'NAO' THEN 1 ELSE 0 END) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V "
                                         "AND COALESCE(COMPLEMENTAR, 'NAO') <> 'SIM'"));
        q.bind(QStringLiteral("V"), v).open();
        q.next();
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(q.value(0).toInt())
            .arg(q.value(1).toMoney().format(2))
            .arg(q.value(2).toInt())
            .arg(q.value(3).toInt())
            .arg(q.value(4).toInt());
    }

    // An entry note (1102) the shop issues on terms: its instalments are payables owed to its
    // person (the supplier register's row of the same CNPJ), adding up to the note, not paid
    // before the note is authorised. Then the note is cancelled (its payables with it), or one
    // payable is paid - in part or whole, in cash or from the bank - and the cancellation is
    // refused (now and then the payment reversed and the note cancelled after all), or it is
    // left to be paid in the finance window.
    void NotaEntrada()
    {
        const int v = NovaNota(tipoNota("compra"), "CREDIARIO 3X");
        const Money total = c.scalar(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                                .toMoney()
                                .rounded(2);
        const int credor = c.scalar(QStringLiteral("SELECT FIRST 1 F.CODIGO FROM CAD_FORNECEDOR F JOIN CAD_CLIENTES C ON "
                                                   "C.CPF_CNPJ = F.CPF_CNPJ WHERE C.CODIGO = :C ORDER BY F.CODIGO"),
                                    {{QStringLiteral("C"), clienteNFe}})
                               .toInt();
        const QString esperado = QStringLiteral("3 %1 1 %2 3").arg(total.format(2)).arg(credor);
        if (ContasDaNota(v) != esperado)
            indevida(QStringLiteral("the payables of entry note %1 are %2, not %3").arg(v).arg(ContasDaNota(v), esperado));
        const int parcela =
            c.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM FIN_CTAPAGAR WHERE ID_VENDA = :V ORDER BY CODIGO"),
                     {{QStringLiteral("V"), v}})
                .toInt();
        const auto pagar = [&](bool parcial) {
            TDadosBaixa d = baixaEmDinheiro(TLadoTitulo::Pagar, parcela, Caixa());
            if (parcial && d.Valores.Valor >= Money::fromCents(2)) {
                d.Valores.ValorPago = centavos(rng, 1, int(d.Valores.Valor.scaled() / 100) - 1);
                d.GerarParcela = true;
            }
            if (rng.bounded(2) == 0) {
                d.Destino = TDestinoBaixa::Banco;
                d.ContaCredito = contaBanco();
            }
            TBaixaTitulos::Baixar(c, fin, d);
        };
        Recusar(QStringLiteral("payable %1 of entry note %2 paid before the note was authorised").arg(parcela).arg(v), [&] {
            TDadosBaixa d = baixaEmDinheiro(TLadoTitulo::Pagar, parcela, Caixa());
            d.Destino = TDestinoBaixa::Banco;
            d.ContaCredito = contaBanco();
            TBaixaTitulos::Baixar(c, fin, d);
        });
        EmitirNota(v);
        switch (rng.bounded(3)) {
        case 0: CancelarNota(v); return;
        case 1:
            pagar(rng.bounded(2) == 0);
            Recusar(QStringLiteral("entry note %1 cancelled with its payable %2 paid").arg(v).arg(parcela),
                    [&] { CancelarNota(v); });
            if (rng.bounded(2) == 0) return;
            TBaixaTitulos::Estornar(c, fin, {TLadoTitulo::Pagar, parcela, Caixa(), QStringLiteral("PESSOA")});
            CancelarNota(v);
            return;
        default: return;
        }
    }

    // ---- an entry note's person, a payment racing its note's cancellation -----------------

    int PrimeiraParcela(int v)
    {
        return c
            .scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM FIN_CTAPAGAR WHERE ID_VENDA = :V ORDER BY CODIGO"),
                    {{QStringLiteral("V"), v}})
            .toInt();
    }
    // The payable paid, whole or in part; the money rows written for it.
    bool Pago(int titulo)
    {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE CODIGO = :T AND (TRIM(QUITADO) = 'SIM' OR "
                                       "COALESCE(VALOR_PAGO, 0) <> 0)"),
                        {{QStringLiteral("T"), titulo}})
                   .toInt()
               > 0;
    }
    int LinhasDoTitulo(int titulo)
    {
        const zorv::db::Params p{{QStringLiteral("T"), titulo}};
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ORIGEM = 'TITULO_PAGAR' AND ID_ORIGEM = :T"),
                        p)
                   .toInt()
               + c.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE ORIGEM = 'TITULO_PAGAR' AND "
                                         "ID_ORIGEM = :T"),
                          p)
                     .toInt();
    }
    // The whole payable paid from a bank account.
    TDadosBaixa PagamentoNoBanco(int titulo, int conta)
    {
        TDadosBaixa d = baixaEmDinheiro(TLadoTitulo::Pagar, titulo, 0);
        d.Destino = TDestinoBaixa::Banco;
        d.ContaCredito = conta;
        return d;
    }

    // Whom the note's payables (those not cancelled) are owed to: their supplier rows, in order.
    QString CredoresDaNota(int v)
    {
        return c
            .scalar(QStringLiteral("SELECT LIST(FORNECEDOR, ' ') FROM (SELECT COALESCE(FORNECEDOR, 0) AS FORNECEDOR FROM "
                                   "FIN_CTAPAGAR WHERE ID_VENDA = :V AND TRIM(COALESCE(QUITADO, 'NAO')) <> 'CENCELADO' ORDER "
                                   "BY CODIGO)"),
                    {{QStringLiteral("V"), v}})
            .toString();
    }
    int PessoaDaNota(int v)
    {
        return c
            .scalar(QStringLiteral("SELECT COALESCE(ID_CLIENTE, 0) FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
            .toInt();
    }

    // The note is `pessoa`'s and its payables are owed to him, as many and as much as `contas`
    // (ContasDaNota before) said: each on a supplier row of his CPF/CNPJ's digits, or, for a
    // person without one, on the row written for him (never a row of another's, nor one that
    // holds the same word). A violation is told.
    void ConferirCredores(int v, int pessoa, const QString& contas, const char* quando)
    {
        QStringList falhas;
        if (PessoaDaNota(v) != pessoa) falhas << QStringLiteral("the note is customer %1's").arg(PessoaDaNota(v));
        const QStringList antes = contas.split(u' '), agora = ContasDaNota(v).split(u' ');
        if (agora.value(0) != antes.value(0) || agora.value(1) != antes.value(1) || agora.value(4) != antes.value(4))
            falhas << QStringLiteral("its payables are %1, were %2").arg(agora.join(u' '), contas);
        const QString documento =
            digitos(c.scalar(QStringLiteral("SELECT COALESCE(CPF_CNPJ, '') FROM CAD_CLIENTES WHERE CODIGO = :C"),
                             {{QStringLiteral("C"), pessoa}})
                        .toString());
        zorv::db::Query q(c, QStringLiteral("SELECT P.CODIGO, COALESCE(P.FORNECEDOR, 0), COALESCE(F.CPF_CNPJ, ''), "
                                            "COALESCE(F.ID_CLIENTE, 0) FROM FIN_CTAPAGAR P LEFT JOIN CAD_FORNECEDOR F ON "
                                            "F.CODIGO = P.FORNECEDOR WHERE P.ID_VENDA = :V AND TRIM(COALESCE(P.QUITADO, 'NAO')) "
                                            "<> 'CENCELADO' ORDER BY P.CODIGO"));
        q.bind(QStringLiteral("V"), v).open();
        while (q.next()) {
            const bool dele = documento.isEmpty() ? q.value(3).toInt() == pessoa : digitos(q.value(2).toString()) == documento;
            if (!dele)
                falhas << QStringLiteral("payable %1 is owed to supplier %2 (%3)")
                              .arg(q.value(0).toInt())
                              .arg(q.value(1).toInt())
                              .arg(q.value(2).toString());
        }
        if (!falhas.isEmpty())
            indevida(QStringLiteral("entry note %1 %2, its person customer %3: %4")
                         .arg(v)
                         .arg(QLatin1String(quando))
                         .arg(pessoa)
                         .arg(falhas.join(QStringLiteral("; "))));
    }

    // An entry note (1102) on terms whose person is changed after "Gerar": its payables follow
    // the new person (a CPF, a CNPJ, "ISENTO", none); one without a CPF/CNPJ is changed again to
    // one with it, as the note is issued only to such a person. Issued, still owed to him; one
    // payable paid from the bank, then a change of the person is refused, nothing changed.
    void NotaEntradaPessoa()
    {
        const int v = NovaNota(tipoNota("compra"), "CREDIARIO 3X");
        const QString contas = ContasDaNota(v);
        TEntradaNFe entrada(c, operacao);
        const auto trocar = [&](int pessoa) {
            TCabecalhoNFe cabecalho = entrada.Ler(v).Cabecalho;
            cabecalho.Cliente = pessoa;
            entrada.GravarCabecalho(v, cabecalho);
        };
        int pessoa = pessoasEntrada.at(int(rng.bounded(quint32(pessoasEntrada.size()))));
        trocar(pessoa);
        ConferirCredores(v, pessoa, contas, "changed to another person");
        if (!pessoasComDocumento.contains(pessoa)) {
            pessoa = pessoasComDocumento.at(int(rng.bounded(quint32(pessoasComDocumento.size()))));
            trocar(pessoa);
            ConferirCredores(v, pessoa, contas, "changed again, to a person with a CPF/CNPJ");
        }
        EmitirNota(v);
        ConferirCredores(v, pessoa, contas, "issued");
        const int parcela = PrimeiraParcela(v);
        TBaixaTitulos::Baixar(c, fin, PagamentoNoBanco(parcela, contaBanco()));
        const QString credores = CredoresDaNota(v);
        int outra = pessoa;
        while (outra == pessoa)
            outra = rng.bounded(4) == 0 ? clienteNFe : pessoasEntrada.at(int(rng.bounded(quint32(pessoasEntrada.size()))));
        Recusar(QStringLiteral("the person of entry note %1 changed to customer %2 after its payable %3 was paid")
                    .arg(v)
                    .arg(outra)
                    .arg(parcela),
                [&] { trocar(outra); });
        if (PessoaDaNota(v) != pessoa || CredoresDaNota(v) != credores)
            indevida(QStringLiteral("entry note %1 after a refused change of its person: customer %2's (was %3), owed to %4 "
                                    "(was %5)")
                         .arg(v)
                         .arg(PessoaDaNota(v))
                         .arg(pessoa)
                         .arg(CredoresDaNota(v), credores));
    }

    // The events of a cancellation race: the authority's answer may be held a while.
    TConfigEventosNFe EventosCorrida() const
    {
        TConfigEventosNFe e = eventosNFe;
        e.WebServices.timeoutMs = 30000;
        return e;
    }

    // A payment racing its entry note's cancellation, made to meet (the other terminal's part
    // is ServirCancelamento). An entry note on terms is issued, then, drawn:
    // - the cancellation first: this terminal asks the parent to hold the authority's answers
    //   to events (the stand-in is the parent's: "segurar-evento", and the file segurado-<n>
    //   once it holds them), then cancels the note in a thread; the cancellation commits the
    //   note's mark and asks the authority, whose answer the stand-in holds; once the parent
    //   sees it held (retido-<n>) the race is met: the other terminal pays the first payable
    //   from the bank (refused, nothing booked) and the answer is let go ("soltar-evento"): the
    //   note is cancelled with its payables, nothing of them paid;
    // - the payment first: this terminal pays the first payable from the bank and, before it
    //   commits (holding the note's lock), the other terminal cancels the note, whose mark waits
    //   on that lock; seen waiting in the engine's monitoring tables, the race is met and the
    //   payment commits: the cancellation is refused as paid, the authority never asked.
    // A request the other terminal does not take runs the operation without its race.
    void CorridaCancelamento()
    {
        const int v = NovaNota(tipoNota("compra"), "CREDIARIO 3X");
        EmitirNota(v);
        const int titulo = PrimeiraParcela(v);
        Corrida corrida(*this, "corrida-cancelamento");
        if (rng.bounded(2) == 0) {
            const bool pedida = corrida.Pedir(QStringLiteral("cancela-pagando %1 %2").arg(v).arg(titulo));
            const TDadosBaixa d = PagamentoNoBanco(titulo, contaBanco());
            {
                zorv::db::TransactionGuard posting(c);
                TBaixaTitulos::Baixar(c, fin, d);
                if (corrida.Segurando()) std::cout << "corrida-cancelamento encontrada pagamento" << std::endl;
                posting.commit();
            }
            if (!pedida)
                Recusar(QStringLiteral("entry note %1 cancelled with its payable %2 paid").arg(v).arg(titulo),
                        [&] { CancelarNota(v); });
            return;
        }
        if (!corrida.Pedir(QStringLiteral("paga-cancelando %1 %2").arg(v).arg(titulo))) {
            CancelarNota(v);
            return;
        }
        QFile::remove(arquivo("segurado", indice));
        QFile::remove(arquivo("retido", indice));
        std::cout << "segurar-evento" << std::endl;
        QElapsedTimer relogio;
        relogio.start();
        bool segurado = false;
        while (!(segurado = QFile::exists(arquivo("segurado", indice))) && relogio.elapsed() < kEsperaBloqueioMs)
            QThread::msleep(2);
        if (!segurado) {
            std::cout << "soltar-evento" << std::endl;
            return;
        }
        const TConfigEventosNFe config = EventosCorrida();
        TResultadoEventoNFe r;
        std::exception_ptr falha;
        std::atomic<bool> terminou{false};
        std::thread cancelamento([&] {
            try {
                r = TEventosNFe(c, config).Cancelar(v, QString::fromLatin1(kJustificativa));
            } catch (...) {
                falha = std::current_exception();
            }
            terminou = true;
        });
        bool encontrou = false;
        try {
            bool retido = false;
            relogio.restart();
            while (!terminou && relogio.elapsed() < kEsperaBloqueioMs) {
                if ((retido = QFile::exists(arquivo("retido", indice)))) break;
                QThread::msleep(2);
            }
            if (retido) encontrou = corrida.Entregar();
        } catch (const std::exception& e) {
            erro(QStringLiteral("cancellation race: %1").arg(zorv::messageOf(e)));
        }
        std::cout << "soltar-evento" << std::endl;
        cancelamento.join();
        if (encontrou) std::cout << "corrida-cancelamento encontrada marca" << std::endl;
        if (falha) std::rethrow_exception(falha);
        ResultadoCancelamento(v, r);
        const int abertas = c.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V AND "
                                                    "TRIM(COALESCE(QUITADO, 'NAO')) <> 'CENCELADO'"),
                                     {{QStringLiteral("V"), v}})
                                .toInt();
        if (Pago(titulo) || LinhasDoTitulo(titulo) > 0 || abertas > 0)
            indevida(QStringLiteral("entry note %1 cancelled: payable %2 %3, %4 money rows, %5 payables not cancelled")
                         .arg(v)
                         .arg(titulo)
                         .arg(Pago(titulo) ? "paid" : "not paid")
                         .arg(LinhasDoTitulo(titulo))
                         .arg(abertas));
    }

    // ---- users and rights --------------------------------------------------------------------

    int formulario() { return formularios.at(int(rng.bounded(quint32(formularios.size())))); }

    // This terminal's operator, whose rights end today, in three days or never, window by window,
    // at work in the users' register: a click in the rights tree, a window's four rights or
    // "Cadastrar Permissões" for one of his users or himself (each right he writes ends when his
    // does: the check after the round), a window's rights taken from one of his users; a change
    // of the other terminal's operator, who holds some right longer than he does (refused); or
    // the last active administrator deleted, made inactive, demoted or blocked by himself
    // (refused). A refusal must say why: another one is a violation.
    void Direitos()
    {
        const auto alvo = [&](bool eleMesmo) {
            const int n = int(rng.bounded(quint32(alvos.size() + (eleMesmo ? 1 : 0))));
            return n < alvos.size() ? alvos.at(n) : operador;
        };
        const auto recusada = [&](const QString& oque, const QString& motivo, const std::function<void()>& f) {
            try {
                f();
            } catch (const EUsuarioRecusado& e) {
                if (e.message().contains(motivo) && e.message().contains(QStringLiteral("Nada foi alterado")))
                    esperada(e.message());
                else
                    indevida(QStringLiteral("%1, refused for another reason: %2")
                                 .arg(oque, QString(e.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
                return;
            }
            indevida(oque);
        };
        switch (rng.bounded(7)) {
        case 0: {
            // A click in the tree: on one of his users it turns the right over; on himself it grants.
            const int usuario = alvo(true);
            const int f = formulario();
            const int direito = 1 + int(rng.bounded(4));
            TPermissoesUsuario p(c, usuario, 1, operador);
            if (usuario == operador)
                p.DefinirDireito(f, direito, true);
            else
                p.AlternarDireito(f, direito);
            return;
        }
        case 1: TPermissoesUsuario(c, alvo(true), 1, operador).ConcederFormulario(formulario()); return;
        case 2: TPermissoesUsuario(c, alvo(true), 1, operador).CadastrarPermissoes(); return;
        case 3: TPermissoesUsuario(c, alvo(false), 1, operador).RemoverFormulario(formulario()); return;
        case 4: {
            const int f = formulario();
            const int direito = 1 + int(rng.bounded(4));
            recusada(QStringLiteral("user %1 changed the rights of user %2, who holds a right longer than he does")
                         .arg(operador)
                         .arg(outroOperador),
                     QStringLiteral("O usuário \"%1\" possui a permissão")
                         .arg(usuarioDoTerminal(kUsuariosTerminal[0], outroTerminal())),
                     [&] { TPermissoesUsuario(c, outroOperador, 1, operador).DefinirDireito(f, direito, true); });
            return;
        }
        default: {
            // The last active administrator takes himself away.
            static const char* const mudancas[][2] = {
                {"deleted", nullptr},
                {"made inactive", "UPDATE CAD_USUARIO SET ATIVO = 'NAO' WHERE CODIGO = :C"},
                {"demoted", "UPDATE CAD_USUARIO SET NIVEL = 'USUARIO' WHERE CODIGO = :C"},
                {"blocked", "UPDATE CAD_USUARIO SET BLOQUEADO = 'SIM', DATA_BLOQUEIO = CURRENT_DATE WHERE CODIGO = :C"},
            };
            const auto& m = mudancas[rng.bounded(4)];
            const zorv::db::Params p{{QStringLiteral("C"), chefe}};
            recusada(QStringLiteral("the last active administrator %1").arg(QLatin1String(m[0])),
                     QStringLiteral("é o último administrador ativo"), [&] {
                         if (!m[1]) {
                             TPermissoesUsuario::ExcluirUsuario(c, chefe, chefe, [&] {
                                 c.execute(QStringLiteral("DELETE FROM CAD_USUARIO WHERE CODIGO = :C"), p);
                             });
                             return;
                         }
                         const QString sql = QString::fromLatin1(m[1]);
                         TPermissoesUsuario::GravarUsuario(c, chefe, chefe,
                                                           sql.contains(QStringLiteral("NIVEL")) ? QStringLiteral("USUARIO")
                                                                                                 : QStringLiteral("ADMIN"),
                                                           [&] { c.execute(sql, p); });
                     });
            return;
        }
        }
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
        FecharMeuCaixa();
        GarantirCaixa();
    }

    void FecharMeuCaixa()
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
    }

    zorv::db::Connection& c;
    zorv::db::ConnectionParams parametros;
    QRandomGenerator rng;
    int indice;
    QString corridas; // the folder the two terminals meet in for the closing races
    zorv::db::Connection monitor; // this terminal's look at the engine's monitoring tables
    QString nome;
    TContextoVenda venda;
    TContextoCaixa caixaCtx;
    TContextoFinanceiro fin;
    zorv::db::Dataset produto;
    TContextoOperacao operacao;
    TConfigConclusao conclusao;
    QList<int> clientes, fornecedores, contas;
    QList<int> pessoasEntrada, pessoasComDocumento; // the people an entry note is changed to; those with a CPF/CNPJ
    int operador = 0, outroOperador = 0, chefe = 0; // this terminal's and the other's operator; the last administrator
    QList<int> alvos; // the users this terminal's operator grants rights to
    QList<int> formularios; // the windows in use
    int consumidor = 0; // the company's default consumer
    int formaDinheiro = 0, formaDebito = 0, formaCredito = 0, formaCrediario = 0;
    int clienteNFe = 0;
    TConfigEmissaoNFe emissaoNFe;
    TConfigEventosNFe eventosNFe;
    std::unique_ptr<TEmissaoNFe> emissao;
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
    Terminal t(c, serverParams(banco), indice, semente, AmbienteNFe::de(a, 5), a.value(9));
    std::cout << "ready" << std::endl;
    t.Iniciar();
    if (modo == u"final") return 0;
    t.Disponivel(true);
    for (int i = 0; i < operacoes; ++i) t.Operar(i);
    t.Disponivel(false);
    for (auto it = t.conta.porTipo.cbegin(); it != t.conta.porTipo.cend(); ++it)
        std::cout << "tipo " << it.key().toStdString() << ' ' << it.value().first << ' ' << it.value().second / 1000 << std::endl;
    std::cout << "done " << t.conta.feitas << ' ' << t.conta.recusadas << ' ' << t.conta.conflitos << ' ' << t.conta.erros << ' '
              << t.conta.nanos / 1000000 << std::endl;
    if (modo == u"fecha-cofre") t.FecharCofreParado();
    return 0;
}

// ---- the parent --------------------------------------------------------------------------

// The checks after each round, by name, with the violations each found.
struct Checagem {
    QMap<QString, qint64> porNome;
    QString relatorio;
    qint64 violacoes() const
    {
        qint64 n = 0;
        for (qint64 v : porNome) n += v;
        return n;
    }
    void somar(const Checagem& outra)
    {
        for (auto it = outra.porNome.cbegin(); it != outra.porNome.cend(); ++it) porNome[it.key()] += it.value();
    }
};

// The names the checks are printed under, in order, with what each says.
const std::pair<const char*, const char*> kChecagens[] = {
    {"balances_equal_rows", "every stored balance equals its rows (TSaldosFinanceiros::Verificar)"},
    {"money_conserved", "money conserved posting by posting (TConservacaoDinheiro::Verificar)"},
    {"closed_register_rows_equal_closing", "a closed register's rows equal its closing"},
    {"titles_owed_by_their_sale_or_purchase",
     "nothing owed for a cancelled sale, a deleted or cancelled purchase or a cancelled or denied entry NF-e, nor by anyone "
     "but the sale's customer, nor to anyone but the entry NF-e's person"},
    {"nfe_moves_its_operations_money", "an NF-e moves the money its operation says"},
    {"one_open_safe", "the company has at most one open safe"},
    {"rights_end_with_their_granter",
     "no right held by a terminal's operator or his users outlasts the operator's own (nor one nobody gave)"},
    {"an_active_administrator", "the system keeps an active administrator"},
    {"refusals_kept", "what a rule must refuse is refused (counted by the terminals)"},
    {"authorised_notes_recorded", "every note the authority authorised is closed or cancelled here (at the end)"},
};

// "A closed register's rows equal its closing" (TInvariantesFinanceiros::CaixasFechados, the rule
// the money check applies too): the cash of each closed register, counted from its rows as its
// closing counts it, is the cash its closing stored (VLR_CAIXA_DINHEIRO). Nothing enters or
// leaves a register after it was counted.
QStringList caixasFechados(zorv::db::Connection& c)
{
    QStringList r;
    for (const TViolacaoInvariante& v : TInvariantesFinanceiros::CaixasFechados(c, 1)) r << v.Texto;
    return r;
}

// The titles' invariants (TInvariantesFinanceiros::Verificar, the closed registers apart): no
// title owed for a cancelled sale, a deleted purchase or one whose note was cancelled, and none
// of a sale owed by anyone but the sale's customer.
QStringList titulos(zorv::db::Connection& c)
{
    QStringList r;
    for (const TViolacaoInvariante& v : TInvariantesFinanceiros::Verificar(c, 1).Violacoes)
        if (v.Invariante != TInvariante::CaixaFechadoDiferente) r << v.Linha();
    return r;
}

// "An NF-e moves the money its operation says", by this benchmark's own table (kNotas), not by
// the rule that books it: once issued, a note's cash in the registers and its PIX in the bank
// (the rows of its posting, or its rows marked as older than the postings) add up to its total
// received, paid out, or nothing, as its kind says; a form other than cash or PIX moves none of
// the holders' money. Before its issue, and once cancelled or denied, they add up to nothing.
QStringList dinheiroNFe(zorv::db::Connection& c)
{
    struct Nota {
        QString status, operacao, finalidade, tipoPagamento;
        Money total, movido;
        QSet<int> cfops;
    };
    QMap<int, Nota> notas;
    {
        zorv::db::Query q(c,
                          QStringLiteral("SELECT V.CODIGO, TRIM(V.STATUS), TRIM(V.OPERACAO), TRIM(V.FINALIDADE), "
                                         "COALESCE(V.TOTAL_NF, 0), TRIM(F.TIPO_PAGAMENTO), COALESCE(NULLIF(I.CFOP, 0), V.CFOP) "
                                         "FROM VENDAS V LEFT JOIN CAD_FORMAPAGTO F ON F.CODIGO = V.ID_FORMAPAGTO "
                                         "LEFT JOIN VENDAS_ITENS I ON I.CODIGO = V.CODIGO WHERE V.EMPRESA = 1 AND "
                                         "V.TIPO_NF = 'NFE' ORDER BY V.CODIGO"));
        q.open();
        while (q.next()) {
            Nota& n = notas[q.value(0).toInt()];
            n.status = q.value(1).toString();
            n.operacao = q.value(2).toString();
            n.finalidade = q.value(3).toString();
            n.total = q.value(4).toMoney();
            n.tipoPagamento = q.value(5).toString().toUpper();
            if (!q.value(6).isNull()) n.cfops.insert(q.value(6).toInt());
        }
    }
    {
        zorv::db::Query q(c,
                          QStringLiteral("SELECT ID_VENDA, SUM(COALESCE(VLR_CREDITO, 0) - COALESCE(VLR_DEBITO, 0)) FROM "
                                         "CAIXA_MOVIMENTO WHERE EMPRESA = 1 AND ESPECIE = 'DINHEIRO' AND ESTORNADO = 'NAO' AND "
                                         "STATUS_MOVIMENTO = 'ATIVO' AND ((ORIGEM = 'VENDA' AND ID_ORIGEM = ID_VENDA) OR "
                                         "ORIGEM = 'ANTERIOR') AND ID_VENDA > 0 GROUP BY ID_VENDA"));
        q.open();
        while (q.next())
            if (notas.contains(q.value(0).toInt())) notas[q.value(0).toInt()].movido += q.value(1).toMoney();
    }
    {
        // A row older than the postings names its sale only in its history: the issue's
        // ("ORIGEM: NFE | CÓDIGO DA VENDA: <sale> | ...") or the reversal's ("... VENDA CANCELADA: <sale>").
        const QRegularExpression venda(QStringLiteral("VENDA(?: CANCELADA)?: (\\d+)"));
        zorv::db::Query q(c, QStringLiteral("SELECT ORIGEM, ID_ORIGEM, HISTORICO, COALESCE(VLR_CREDITO, 0) - "
                                            "COALESCE(VLR_DEBITO, 0) FROM CONTA_CORRENTE_MOVIMENTO WHERE EMPRESA = 1 AND "
                                            "EFETIVADO = 'SIM' AND ORIGEM IN ('VENDA', 'ANTERIOR')"));
        q.open();
        while (q.next()) {
            int codigo = q.value(1).toInt();
            if (q.value(0).toString().trimmed() == u"ANTERIOR") {
                const QRegularExpressionMatch m = venda.match(q.value(2).toString());
                codigo = m.hasMatch() ? m.captured(1).toInt() : 0;
            }
            if (notas.contains(codigo)) notas[codigo].movido += q.value(3).toMoney();
        }
    }
    QStringList r;
    for (auto it = notas.cbegin(); it != notas.cend(); ++it) {
        const Nota& n = it.value();
        Money esperado;
        if (n.status == u"FECHADO") {
            const TipoNota* tipo = tipoDaNota(n.operacao, n.finalidade, n.cfops);
            if (!tipo) {
                r << QStringLiteral("NF-e of sale %1 of no kind this benchmark issues (%2, %3)")
                         .arg(it.key())
                         .arg(n.operacao, n.finalidade);
                continue;
            }
            if (n.tipoPagamento == u"FPDINHEIRO" || n.tipoPagamento == u"FPINSTANTANEO")
                esperado = tipo->dinheiro > 0 ? n.total.rounded(2) : tipo->dinheiro < 0 ? Money() - n.total.rounded(2) : Money();
        }
        if (n.movido != esperado)
            r << QStringLiteral("NF-e of sale %1 (%2, %3): the registers and the bank moved %4, its operation says %5")
                     .arg(it.key())
                     .arg(n.status, n.tipoPagamento, n.movido.format(2), esperado.format(2));
    }
    return r;
}

// The rights of the rights' operations (this benchmark's own rule, not the register's): each
// terminal's operator grants only to himself and to his two users, so every right those three
// hold in force (a row "ATIVA", not ended, saying "SIM") ends no later than the operator held it
// when the model was made (the latest end of his rows then holding it; none when one had none),
// and a right he did not hold then is one nobody gave.
struct DireitosConcedidos {
    QMap<int, int> concedente; // user -> the operator who grants him rights
    QMap<QString, std::optional<QDate>> fim; // "operator company window right" -> how long he held it
    static constexpr const char* kColunas = "PERMISSAO_VISUALIZAR, PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR, "
                                            "PERMISSAO_IMPRIMIR, PERMISSAO_EXPORTAR, PERMISSAO_APROVAR, PERMISSAO_CANCELAR, "
                                            "PERMISSAO_ESPECIAL";
    static QString chave(int usuario, int empresa, int formulario, int direito)
    {
        return QStringLiteral("%1 %2 %3 %4").arg(usuario).arg(empresa).arg(formulario).arg(direito);
    }
    // Calls f(user, company, window, right, end, row) for every right of the rows in force of
    // `usuarios`.
    template <class F>
    static void emVigor(zorv::db::Connection& c, const QList<int>& usuarios, F f)
    {
        QStringList lista;
        for (int u : usuarios) lista << QString::number(u);
        zorv::db::Query q(c, QStringLiteral("SELECT IDUSUARIO, IDEMPRESA, IDFORMULARIO, DATA_FIM, IDPERMISSAO_USUARIO, %1 FROM "
                                            "PERMISSAO_USUARIO WHERE IDUSUARIO IN (%2) AND STATUS_PERMISSAO = 'ATIVA' AND "
                                            "(DATA_FIM IS NULL OR DATA_FIM >= CURRENT_DATE) ORDER BY IDPERMISSAO_USUARIO")
                                 .arg(QLatin1String(kColunas), lista.join(u',')));
        q.open();
        while (q.next())
            for (int d = 1; d <= 9; ++d)
                if (q.value(4 + d).toString().trimmed() == u"SIM")
                    f(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), d,
                      q.value(3).isNull() ? std::nullopt : std::optional<QDate>(q.value(3).toDate()), q.value(4).toInt());
    }
    static DireitosConcedidos doModelo(zorv::db::Connection& c)
    {
        DireitosConcedidos r;
        for (int t = 0; t < kTerminais; ++t) {
            const auto codigo = [&](const char* nome) {
                return c
                    .scalar(QStringLiteral("SELECT CODIGO FROM CAD_USUARIO WHERE USERNAME = :N"),
                            {{QStringLiteral("N"), usuarioDoTerminal(nome, t)}})
                    .toInt();
            };
            const int operador = codigo(kUsuariosTerminal[0]);
            for (const char* nome : kUsuariosTerminal) r.concedente[codigo(nome)] = operador;
        }
        QList<int> operadores;
        for (int o : r.concedente) operadores << o;
        emVigor(c, operadores, [&](int u, int e, int f, int d, const std::optional<QDate>& fim, int) {
            const QString k = chave(u, e, f, d);
            if (!r.fim.contains(k) || !fim || (r.fim[k] && *r.fim[k] < *fim)) r.fim[k] = fim;
        });
        return r;
    }
    QStringList verificar(zorv::db::Connection& c) const
    {
        QStringList r;
        const auto data = [](const std::optional<QDate>& d) {
            return d ? d->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("no end");
        };
        emVigor(c, concedente.keys(), [&](int u, int e, int f, int d, const std::optional<QDate>& fim, int linha) {
            const int operador = concedente.value(u);
            const QString k = chave(operador, e, f, d);
            if (!this->fim.contains(k))
                r << QStringLiteral("user %1 holds right %2 of window %3 in company %4 (row %5), which his operator %6 never "
                                    "held")
                         .arg(u)
                         .arg(d)
                         .arg(f)
                         .arg(e)
                         .arg(linha)
                         .arg(operador);
            else if (const std::optional<QDate>& limite = this->fim.value(k); limite && (!fim || *fim > *limite))
                r << QStringLiteral("user %1 holds right %2 of window %3 in company %4 until %5 (row %6), and his operator %7 "
                                    "held it until %8")
                         .arg(u)
                         .arg(d)
                         .arg(f)
                         .arg(e)
                         .arg(data(fim))
                         .arg(linha)
                         .arg(operador)
                         .arg(data(limite));
        });
        return r;
    }
};

// "The system keeps an active administrator": user 1 or the level "ADMIN", active, not blocked.
QStringList administradorAtivo(zorv::db::Connection& c)
{
    const int n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE (CODIGO = 1 OR UPPER(TRIM(NIVEL)) = 'ADMIN') "
                                          "AND ATIVO = 'SIM' AND BLOQUEADO IS DISTINCT FROM 'SIM'"))
                      .toInt();
    return n > 0 ? QStringList{} : QStringList{QStringLiteral("no active administrator")};
}

// The checks of the database after a round (and at the end, with the stand-in's records).
Checagem checar(zorv::db::Connection& c, const DireitosConcedidos& direitos, const zorv::test::SefazStandIn* sefaz = nullptr)
{
    Checagem r;
    const auto anotar = [&r](const char* nome, const QStringList& violacoes) {
        r.porNome[QString::fromLatin1(nome)] += violacoes.size();
        for (const QString& v : violacoes) r.relatorio += QStringLiteral("%1: %2\n").arg(QString::fromLatin1(nome), v);
    };
    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(c, 1);
    r.porNome[QStringLiteral("balances_equal_rows")] += v.Diferencas.size();
    if (!v.Conferem()) r.relatorio += v.Relatorio() + QLatin1Char('\n');
    const TConservacao k = TConservacaoDinheiro::Verificar(c, 1);
    anotar("money_conserved", k.Violacoes);
    anotar("closed_register_rows_equal_closing", caixasFechados(c));
    anotar("titles_owed_by_their_sale_or_purchase", titulos(c));
    anotar("nfe_moves_its_operations_money", dinheiroNFe(c));
    const int abertos = c.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE WHERE ID_EMPRESA = 1 AND STATUS = 'ABERTO'")).toInt();
    anotar("one_open_safe", abertos > 1 ? QStringList{QStringLiteral("%1 open safes").arg(abertos)} : QStringList{});
    anotar("rights_end_with_their_granter", direitos.verificar(c));
    anotar("an_active_administrator", administradorAtivo(c));
    if (sefaz) {
        QStringList perdidas;
        for (const QString& chave : sefaz->authorisedKeys())
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE NFE_CHAVEACESSO = :K AND STATUS IN ('FECHADO', "
                                        "'CANCELADO')"),
                         {{QStringLiteral("K"), chave}})
                    .toInt()
                != 1)
                perdidas << QStringLiteral("key %1 authorised, not recorded").arg(chave);
        anotar("authorised_notes_recorded", perdidas);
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
    int feitas = 0, recusadas = 0, conflitos = 0, erros = 0, indevidas = 0, esperadas = 0, ultima = -1;
    int corridasPedidas = 0, corridasEncontradas = 0; // closing races asked for and met, as the asker saw them
    int cancelamentosPedidos = 0, cancelamentosEncontrados = 0; // the same, of a payment and its note's cancellation

    // One line of the terminal's: its outcomes are counted as they come, so a terminal killed
    // later has them counted too.
    void ler(const QString& linha)
    {
        if (linha == u"ready") {
            pronto = true;
        } else if (linha.startsWith(u"op ")) {
            ultima = linha.section(u' ', 1, 1).toInt();
            msOperacoes = linha.section(u' ', 3, 3).toLongLong();
        } else if (linha.startsWith(u"res ")) {
            const QString r = linha.mid(4);
            ++(r == u"feita" ? feitas : r == u"recusada" ? recusadas : r == u"conflito" ? conflitos : erros);
        } else if (linha == u"indevida") {
            ++indevidas;
        } else if (linha == u"esperada") {
            ++esperadas;
        } else if (linha == u"corrida pedida") {
            ++corridasPedidas;
        } else if (linha.startsWith(u"corrida encontrada")) {
            ++corridasEncontradas;
        } else if (linha == u"corrida-cancelamento pedida") {
            ++cancelamentosPedidos;
        } else if (linha.startsWith(u"corrida-cancelamento encontrada")) {
            ++cancelamentosEncontrados;
        } else if (linha.startsWith(u"done ")) {
            msOperacoes = linha.section(u' ', 5, 5).toLongLong();
        }
    }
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

    // The tax authority: one stand-in for every round, so it outlives the terminals it answers
    // and keeps the notes it authorised.
    zorv::test::SefazStandIn sefaz;
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    QDir().mkpath(dir.path() + QStringLiteral("/endpoints"));
    QDir().mkpath(dir.path() + QStringLiteral("/nfe-xml"));
    // Where the two terminals meet for the closing races (emptied before each round).
    const QString corridas = dir.path() + QStringLiteral("/corridas");
    const AmbienteNFe nfe{pki.dir, QString::fromUtf8(pki.pfxPassword),
                          sefaz.writeEndpointTable(dir.path() + QStringLiteral("/endpoints")),
                          dir.path() + QStringLiteral("/nfe-xml")};

    zorv::db::Connection c;
    c.open(serverParams(arquivo));
    const qint64 linhasAntes = linhasEscritas(c);
    const DireitosConcedidos direitos = DireitosConcedidos::doModelo(c);

    qint64 feitas = 0, recusadas = 0, conflitos = 0, erros = 0, mortes = 0, mortesFechando = 0;
    qint64 esperadas = 0, corridasPedidas = 0, corridasEncontradas = 0, cancelamentosPedidos = 0, cancelamentosEncontrados = 0;
    qint64 violacoesFechando = 0; // found after the rounds killed inside a safe's closing
    Checagem checagens; // every round's and the end's, by name
    QMap<QString, std::pair<int, qint64>> porTipo; // operations and microseconds by kind (terminals that ended)
    double segundos = 0;
    bool falhou = false;
    qint64 transacoesTerminais = 0; // started by the terminals (their reads included)
    for (int r = 0; r < rodadas; ++r) {
        const qint64 transacoesAntes = transacoes(c);
        QDir(corridas).removeRecursively();
        QDir().mkpath(corridas);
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
            p.p = zorv::bench::startSelf(QStringLiteral("--terminal"),
                                         QStringList{arquivo, QString::number(t), QString::number(rng.generate()),
                                                     QString::number(operacoes),
                                                     p.matarAoFechar ? QStringLiteral("fecha-cofre") : QStringLiteral("normal")}
                                             + nfe.argumentos() + QStringList{corridas});
        }
        const int atraso = int(rng.bounded(40));
        // The authority's answers to events held for a terminal's cancellation race: for whom
        // (-1 nobody), and whether it was told that one is held.
        int segurando = -1;
        bool retido = false;
        const auto tocar = [&](const char* nome, int t) {
            QFile f(QStringLiteral("%1/%2-%3").arg(corridas, QLatin1String(nome)).arg(t));
            if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + f.fileName().toStdString());
        };
        const auto soltar = [&] {
            if (segurando < 0) return;
            sefaz.release(zorv::test::SefazStandIn::Service::Event);
            for (const char* nome : {"segurado", "retido"})
                QFile::remove(QStringLiteral("%1/%2-%3").arg(corridas, QLatin1String(nome)).arg(segurando));
            segurando = -1;
        };
        QElapsedTimer relogio;
        relogio.start();
        for (bool vivos = true; vivos;) {
            vivos = false;
            for (int t = 0; t < kTerminais; ++t) {
                Processo& p = procs[std::size_t(t)];
                if (segurando == t && (p.morto || p.p->state() == QProcess::NotRunning)) soltar();
                if (p.p->state() == QProcess::NotRunning) continue;
                while (p.p->canReadLine()) {
                    const QString linha = QString::fromUtf8(p.p->readLine()).trimmed();
                    if (linha == u"segurar-evento") {
                        soltar();
                        sefaz.hold(zorv::test::SefazStandIn::Service::Event);
                        segurando = t;
                        retido = false;
                        tocar("segurado", t);
                    } else if (linha == u"soltar-evento") {
                        if (segurando == t) soltar();
                    } else if (linha.startsWith(u"tipo ")) {
                        auto& k = porTipo[linha.section(u' ', 1, 1)];
                        k.first += linha.section(u' ', 2, 2).toInt();
                        k.second += linha.section(u' ', 3, 3).toLongLong();
                    } else if (linha == u"fechando" && p.matarAoFechar && !p.morto) {
                        p.p->kill();
                        p.morto = true;
                        ++mortesFechando;
                    } else {
                        p.ler(linha);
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
            if (segurando >= 0 && !retido && sefaz.waitHeld(zorv::test::SefazStandIn::Service::Event, 0)) {
                tocar("retido", segurando);
                retido = true;
            }
            if (vivos) {
                for (Processo& p : procs)
                    if (p.p->state() != QProcess::NotRunning) p.p->waitForReadyRead(5);
            }
        }
        soltar();
        qint64 rodada = 0; // the round lasts as long as its slower terminal's operations
        qint64 indevidas = 0;
        for (Processo& p : procs) {
            p.p->waitForFinished(30000);
            while (!p.morto && p.p->canReadLine()) p.ler(QString::fromUtf8(p.p->readLine()).trimmed());
            if (!p.morto && (p.p->exitStatus() != QProcess::NormalExit || p.p->exitCode() != 0)) {
                std::fprintf(stderr, "round %d: a terminal failed (status %d)\n", r + 1, p.p->exitCode());
                falhou = true;
            }
            feitas += p.feitas;
            recusadas += p.recusadas;
            conflitos += p.conflitos;
            erros += p.erros;
            indevidas += p.indevidas;
            esperadas += p.esperadas;
            corridasPedidas += p.corridasPedidas;
            corridasEncontradas += p.corridasEncontradas;
            cancelamentosPedidos += p.cancelamentosPedidos;
            cancelamentosEncontrados += p.cancelamentosEncontrados;
            rodada = std::max(rodada, p.msOperacoes);
        }
        segundos += double(rodada) / 1000.0;
        transacoesTerminais += transacoes(c) - transacoesAntes - 1;
        Checagem k = checar(c, direitos);
        k.porNome[QStringLiteral("refusals_kept")] += indevidas;
        checagens.somar(k);
        if (fechamento) violacoesFechando += k.violacoes();
        std::printf("round %d: %s%s violations %lld\n", r + 1,
                    fechamento                       ? "killed while closing the safe"
                    : procs[std::size_t(alvo)].morto ? "killed at an operation"
                                                     : "no kill",
                    fechamento && !procs[std::size_t(alvo)].morto ? " (the closing was never reached)" : "",
                    static_cast<long long>(k.violacoes()));
        if (!k.relatorio.isEmpty()) std::fprintf(stderr, "%s", qPrintable(k.relatorio));
        std::fflush(stdout);
    }
    // Each terminal once more: its start-up recovery, nothing else.
    for (int t = 0; t < kTerminais; ++t) {
        Processo p;
        p.p = zorv::bench::startSelf(QStringLiteral("--terminal"),
                                     QStringList{arquivo, QString::number(t), QString::number(rng.generate()),
                                                 QStringLiteral("0"), QStringLiteral("final")}
                                         + nfe.argumentos());
        if (!p.p->waitForFinished(300000) || p.p->exitStatus() != QProcess::NormalExit || p.p->exitCode() != 0) {
            std::fprintf(stderr, "final pass: a terminal failed\n");
            falhou = true;
        }
        while (p.p->canReadLine()) p.ler(QString::fromUtf8(p.p->readLine()).trimmed());
        erros += p.erros;
    }
    Checagem final = checar(c, direitos, &sefaz);
    const int vendasAbertas = c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS V WHERE V.STATUS = 'ABERTO' AND %1")
                                           .arg(TVendaPDV::SqlVendaDoPDV(QStringLiteral("V"))))
                                  .toInt();
    const int naoRegistradas =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE STATUS = 'FATURADO' AND PGTO_REGISTRADO IS NULL")).toInt();
    final.porNome[QStringLiteral("counter_sales_settled")] += vendasAbertas + naoRegistradas;
    if (!final.relatorio.isEmpty()) std::fprintf(stderr, "%s", qPrintable(final.relatorio));
    checagens.somar(final);
    const qint64 violacoes = checagens.violacoes();
    const TConservacao resumo = TConservacaoDinheiro::Verificar(c, 1);
    for (const TTotalOrigem& o : resumo.Origens)
        std::printf("  %-16s postings %6d moved %14s expected %14s\n", qPrintable(o.Origem), o.Lancamentos,
                    qPrintable(o.Movimentado.format(2)), qPrintable(o.Esperado.format(2)));
    std::printf("  counting differences %s, card fees kept in batches %s\n", qPrintable(resumo.Diferencas.format(2)),
                qPrintable(resumo.TaxasCartao.format(2)));
    // What the NF-e came to, by state.
    {
        zorv::db::Query q(
            c, QStringLiteral("SELECT TRIM(STATUS), COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE' GROUP BY 1 ORDER BY 1"));
        q.open();
        QStringList estados;
        while (q.next()) estados << QStringLiteral("%1 %2").arg(q.value(0).toString().toLower()).arg(q.value(1).toInt());
        std::printf("  nfe %s; authorised by the stand-in %lld, numbered and pending %d\n", qPrintable(estados.join(u", ")),
                    static_cast<long long>(sefaz.authorisedKeys().size()),
                    c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE' AND STATUS = 'ABERTO' AND "
                                            "COALESCE(NUMERO_NOTAFISCAL, 0) > 0"))
                        .toInt());
    }
    const qint64 linhas = linhasEscritas(c) - linhasAntes;
    c.close();
    for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it)
        std::printf("  %-17s operations %5d ms_each %7.1f\n", qPrintable(it.key()), it.value().first,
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
    std::printf("expected_refusals %lld\n", static_cast<long long>(esperadas));
    std::printf("closing_races_asked %lld\n", static_cast<long long>(corridasPedidas));
    std::printf("closing_races_met %lld\n", static_cast<long long>(corridasEncontradas));
    std::printf("cancellation_races_asked %lld\n", static_cast<long long>(cancelamentosPedidos));
    std::printf("cancellation_races_met %lld\n", static_cast<long long>(cancelamentosEncontrados));
    std::printf("transactions %lld (%.1f per operation)\n", static_cast<long long>(transacoesTerminais),
                double(transacoesTerminais) / double(operacoesFeitas));
    std::printf("ops_per_s %.1f bare_ops_per_s %.1f (one commit each) bare_same_transactions_ops_per_s %.1f\n", opsPorSegundo,
                brutosPorSegundo, mesmasPorSegundo);
    const double ratio = opsPorSegundo > 0 ? mesmasPorSegundo / opsPorSegundo : 0.0;
    std::printf("ratio_one_commit %.2f ratio %.2f\n", opsPorSegundo > 0 ? brutosPorSegundo / opsPorSegundo : 0.0, ratio);
    // The NF-e's issue and the cancellations wait on the signature and the authority's answer,
    // and the closing races on the other terminal, which no bare insert does: the rules' own cost
    // is the ratio of the other operations.
    int opsLocais = 0;
    qint64 microsLocais = 0;
    for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it) {
        if (it.key().startsWith(u"nfe") || it.key().startsWith(u"cancela") || it.key().startsWith(u"corrida")) continue;
        opsLocais += it.value().first;
        microsLocais += it.value().second;
    }
    const double locaisPorSegundo = microsLocais > 0 ? double(opsLocais) / (double(microsLocais) / 1e6) : 0.0;
    const double ratioLocal = locaisPorSegundo > 0 ? mesmasPorSegundo / locaisPorSegundo : 0.0;
    std::printf("ops_per_s_without_authority %.1f ratio_without_authority %.2f\n", locaisPorSegundo, ratioLocal);
    for (const auto& [nome, texto] : kChecagens)
        std::printf("check %-36s violations %lld  (%s)\n", nome,
                    static_cast<long long>(checagens.porNome.value(QString::fromLatin1(nome))), texto);
    std::printf("check %-36s violations %lld  (%s)\n", "counter_sales_settled",
                static_cast<long long>(checagens.porNome.value(QStringLiteral("counter_sales_settled"))),
                "no counter sale left open or concluded with its payments unposted (at the end)");
    std::printf("seed %u violations %lld errors %lld lock_conflicts %lld ratio %.2f\n", semente,
                static_cast<long long>(violacoes), static_cast<long long>(erros), static_cast<long long>(conflitos), ratio);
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
