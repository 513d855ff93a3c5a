// The cash register session: the opening with its counter-entry in the safe or the bank, one
// open register per user and terminal (also with two programs at once on the server), the
// totals by kind against figures worked by hand, the closing that computes and stores them
// itself, PIX into the bank only, and closings that fail or die leaving the register open.
#include "pos/TCaixaSessao.h"
#include "../foundation/BancoVendas.h"
#include "FilhoMorto.h"
#include "domain/TCofre.h"
#include "domain/TSaldosFinanceiros.h"
#include "foundation/ui/TUtilitarios.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <thread>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::test::VendasTest;

namespace {

// Reads amounts in Brazilian notation, with a decimal comma: m("42,30") is forty-two reais and
// thirty centavos. Expected figures and test input go through the same parser, so both sides of a
// comparison are exact Money values.
Money m(const char* texto)
{
    return Money::parse(QString::fromUtf8(texto));
}

// Company 1 and the name ADMINISTRADOR stay fixed even when another user id is passed, so two
// contexts differ only in terminal and user, the pair that the one-open-register rule depends on.
TContextoCaixa contexto(const QString& terminal = QStringLiteral("CAIXA01"), int usuario = 1)
{
    return {1, usuario, QStringLiteral("ADMINISTRADOR"), terminal, {}};
}

// One payment row of a sale, as the sale's conclusion writes it.
void pagamento(int caixa, int venda, const char* especie, const char* tipo, const char* valor, int bandeira = 0)
{
    // The sale says the cash it kept: a cash row of a sale that kept none would create money.
    if (QByteArray(especie) == "DINHEIRO")
        dmConexao->DBConexao.execute(
            QStringLiteral("UPDATE OR INSERT INTO VENDAS (CODIGO, EMPRESA, STATUS, TIPO_NF, VALORDINHEIRO, TOTAL_NF, "
                           "PGTO_REGISTRADO) VALUES (:V, 1, 'FATURADO', 'PDV', :D, :D, CURRENT_TIMESTAMP) MATCHING (CODIGO)"),
            {{QStringLiteral("V"), venda}, {QStringLiteral("D"), m(valor)}});
    // This call takes no connection, and the sale row above is written through the global
    // dmConexao, so the helper suits only tests built on the fixture. The sale row comes first, so
    // a cash payment already has the cash its sale kept on record.
    TUtilitarios::SQLInserirControleCaixa(
        venda, 0, 0, QStringLiteral("CAIXA01"), 1, QDate::currentDate(), Money(), m(valor), QStringLiteral("PDV"),
        QString::fromUtf8(especie), QStringLiteral("SIM"), 0, QString::fromUtf8(tipo), QStringLiteral("CREDITO"),
        QStringLiteral("ORIGEM: PDV | CÓDIGO DA VENDA: %1 | TIPO DE MOVIMENTAÇÃO: %2").arg(venda).arg(QString::fromUtf8(tipo)),
        bandeira, caixa, 0);
}

// A bleed or a supply row, as the bleed and supply dialogs write it.
void sangriaOuSuprimento(Connection& c, int caixa, bool sangria, const char* valor)
{
    // Exactly one of the two amount columns carries the value and DC agrees with it: a supply of
    // 20 gives CREDITO, 20, 0 and a bleed of 10 gives DEBITO, 0, 10. The connection is a parameter
    // because the killed-closing test uses its own, outside the fixture.
    c.execute(
        QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, VLR_DEBITO, "
                       "ESPECIE, EFETIVADO, ID_USUARIO) VALUES (:C, 1, CURRENT_DATE, :T, :DC, :VC, :VD, 'DINHEIRO', 'SIM', 1)"),
        {{QStringLiteral("C"), caixa},
         {QStringLiteral("T"), sangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO")},
         {QStringLiteral("DC"), sangria ? QStringLiteral("DEBITO") : QStringLiteral("CREDITO")},
         {QStringLiteral("VC"), sangria ? Money() : m(valor)},
         {QStringLiteral("VD"), sangria ? m(valor) : Money()}});
}

// Gives each test one open safe holding 500 and one bank account holding 50, both of company 1.
// The balances expected in the tests are worked out from these two figures, so changing them means
// reworking the expectations.
class CaixaSessaoTest : public VendasTest {
protected:
    // The base set-up has to run first, since conn is used right after it. The balances are put
    // directly into the columns with no movement rows inserted beside them, so a test that
    // reconciles balances against rows must first build its own safe and account figures.
    void SetUp() override
    {
        VendasTest::SetUp();
        cofre = conn.scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE, SALDO_FINAL, VALOR_DINHEIRO) "
                                           "VALUES (1, 'ABERTO', CURRENT_DATE, 500, 500) RETURNING CODIGO"))
                    .toInt();
        banco = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, SALDO) "
                                           "VALUES (1, '0001', '12345', 50) RETURNING CODIGO"))
                    .toInt();
    }
    // Each call returns a new session over the same dm->DBConexao. Sessions for different
    // terminals made this way therefore share one connection and cannot show two programs
    // competing; the server test opens separate connections for that.
    TCaixaSessao sessao(const QString& terminal = QStringLiteral("CAIXA01"))
    {
        return TCaixaSessao(dm->DBConexao, contexto(terminal));
    }
    // Opens a register with the origin id matching the kind of origin, and returns the register's
    // ID. DescricaoOrigem names the safe even for a bank opening, so assertions on the history
    // should not expect a bank description. The note "troco do dia" comes back as the last line of
    // OBS_ABERTURA.
    int abrir(TCaixaSessao& s, const char* valor, TOrigemSaldo origem = TOrigemSaldo::Cofre, QDate data = QDate::currentDate())
    {
        TDadosAbertura d;
        d.Data = data;
        d.SaldoInicial = m(valor);
        d.Origem = origem;
        d.IDOrigem = origem == TOrigemSaldo::Cofre ? cofre : banco;
        d.DescricaoOrigem = QStringLiteral("COFRE Nº: %1").arg(cofre);
        d.Observacoes = QStringLiteral("troco do dia");
        return s.GravarAbertura(d);
    }
    QString texto(const QString& sql, const zorv::db::Params& p = {}) { return conn.scalar(sql, p).toString(); }
    Money valor(const QString& sql, const zorv::db::Params& p = {}) { return conn.scalar(sql, p).toMoney(); }
    // The column name is pasted into the SQL because an identifier cannot be a bound parameter.
    // Pass literals only.
    Money colunaCaixa(int caixa, const char* coluna)
    {
        return valor(QStringLiteral("SELECT %1 FROM CAIXA WHERE ID = :ID").arg(QLatin1String(coluna)),
                     {{QStringLiteral("ID"), caixa}});
    }
    QString status(int caixa)
    {
        return texto(QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID"), {{QStringLiteral("ID"), caixa}});
    }

    // Keys generated in SetUp. abrir reads them at the time of the call, so a test that replaces
    // the safe must assign the new key here before opening a register from it.
    int cofre = 0;
    int banco = 0;
};

TEST_F(CaixaSessaoTest, AberturaGravaCaixaContrapartidaEMovimentoConformeAOrigem)
{
    // movimentos, cofreMov and bancoMov are the numbers of rows expected in the register, safe and
    // bank movement tables. The two balances are those expected after the opening.
    struct Caso {
        const char* nome;
        TOrigemSaldo origem;
        const char* valor;
        int movimentos, cofreMov, bancoMov;
        const char* saldoCofre;
        const char* saldoBanco;
    };
    // From 500 in the safe and 50 in the bank: 500 - 100 = 400, and 50 - 100 = -50. An opening
    // with zero still creates the register, but writes no movement and no counter-entry, so both
    // balances stay put.
    const Caso casos[] = {
        {"cofre", TOrigemSaldo::Cofre, "100", 1, 1, 0, "400", "50"},
        // The bank holds 50: the operator confirmed, the account goes negative.
        {"banco sem saldo", TOrigemSaldo::Banco, "100", 1, 0, 1, "500", "-50"},
        {"zero", TOrigemSaldo::Cofre, "0", 0, 0, 0, "500", "50"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts every case back at the same starting point. Without removing the register, the next
        // opening would be refused, because the same user and terminal would still have one open;
        // without clearing the movements, the counts below would include earlier cases.
        conn.execute(QStringLiteral("DELETE FROM CAIXA_MOVIMENTO"));
        conn.execute(QStringLiteral("DELETE FROM CAIXA"));
        conn.execute(QStringLiteral("DELETE FROM COFRE_MOVIMENTO"));
        conn.execute(QStringLiteral("DELETE FROM CONTA_CORRENTE_MOVIMENTO"));
        conn.execute(QStringLiteral("UPDATE COFRE SET SALDO_FINAL = 500, VALOR_DINHEIRO = 500, TOTAL_SAIDAS = 0"));
        conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDO = 50"));
        auto s = sessao();
        // The session only supplies the balance and the text of the question; it does not ask it.
        // GravarAbertura then accepts the overdraft, so the confirmation has to be obtained by the
        // caller beforehand.
        if (c.origem == TOrigemSaldo::Banco) {
            EXPECT_EQ(s.SaldoOrigem(TOrigemSaldo::Banco, banco), m("50"));
            EXPECT_EQ(TCaixaSessao::MensagemSaldoNegativo(TOrigemSaldo::Banco, m("50"), m("100")),
                      QStringLiteral("ATENÇÃO: Saldo insuficiente no BANCO selecionado!\n\nSaldo Atual: R$ 50,00\n"
                                     "Valor a Transferir: R$ 100,00\nSaldo Final: R$ -50,00 (NEGATIVO)\n\n"
                                     "Deseja continuar mesmo assim?"));
        }
        const int id = abrir(s, c.valor, c.origem);
        Query q(conn, QStringLiteral("SELECT STATUS, VLR_ABRE_CAIXA, ID_USUARIO, ID_VENDEDOR, NOME_TERMINAL, OBS_ABERTURA, "
                                     "VLR_CAIXA_DINHEIRO, CONFERIDO_COFRE FROM CAIXA WHERE ID = :ID"));
        q.bind(QStringLiteral("ID"), id).open();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("ABERTO"));
        EXPECT_EQ(q.value(1).toMoney(), m(c.valor));
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toInt(), 1);
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("CAIXA01"));
        // The origin line is put before the operator's own note, separated by a line break, and
        // names both the kind of origin and its id.
        EXPECT_EQ(q.value(5).toString(), QStringLiteral("ORIGEM: %1 (ID: %2)\ntroco do dia")
                                             .arg(TCaixaSessao::NomeOrigem(c.origem))
                                             .arg(c.origem == TOrigemSaldo::Cofre ? cofre : banco));
        // The drawer figure stays at zero during the session, even though the register opened with
        // money; the closing is what fills it.
        EXPECT_EQ(q.value(6).toMoney(), Money());
        EXPECT_EQ(q.value(7).toString(), QStringLiteral("NAO"));
        q.close();
        // The amount is part of the filter, so a row with the wrong value counts as missing. For
        // the zero case the expected count is 0: no row of value zero may be written either.
        EXPECT_EQ(
            contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :C AND TIPO_MOVIMENTO = 'ABERTURA' "
                                  "AND DC = 'CREDITO' AND ESPECIE = 'DINHEIRO' AND EFETIVADO = 'SIM' AND VLR_CREDITO = :V "
                                  "AND HISTORICO STARTING WITH 'SALDO INICIAL - ORIGEM: '"),
                   {{QStringLiteral("C"), id}, {QStringLiteral("V"), m(c.valor)}}),
            c.movimentos);
        // The history ties the safe's debit to the register through the ID in its text, so the
        // wording is compared in full.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE DC = 'DEBITO' AND TIPO_MOVIMENTO = "
                                        "'TRANSFERENCIA' AND ESPECIE = 'DINHEIRO' AND VL_DEBITO = :V AND HISTORICO = :H"),
                         {{QStringLiteral("V"), m(c.valor)},
                          {QStringLiteral("H"), QStringLiteral("TRANSFERÊNCIA PARA ABERTURA DE CAIXA ID: %1").arg(id)}}),
                  c.cofreMov);
        // The bank row records the balance before and after itself, here 50 and -50, which only
        // the bank case can match.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE DC = 'DEBITO' AND VLR_DEBITO = :V "
                                        "AND SALDO_ANTERIOR = 50 AND SALDO_ATUAL = -50 AND EFETIVADO = 'SIM'"),
                         {{QStringLiteral("V"), m(c.valor)}}),
                  c.bancoMov);
        EXPECT_EQ(valor(QStringLiteral("SELECT SALDO_FINAL FROM COFRE")), m(c.saldoCofre));
        EXPECT_EQ(valor(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE")), m(c.saldoBanco));
    }
}

// The counter-entries of openings from the safe and from the bank and a PIX received move
// their balances through the one rule: every stored balance still equals its rows, and an
// origin of another company or a closed safe is refused with nothing written.
TEST_F(CaixaSessaoTest, ContrapartidasEPIXMantemOsSaldosIguaisAsLinhas)
{
    // The safe is replaced by one opened through TCofre with 300, so that its opening balance is
    // backed by what TCofre writes. The account is given SALDOINICIAL 50 with SALDO 0: the 45
    // expected below must start from the initial balance, as adding to the stored zero would give
    // 0 - 30 + 25 = -5.
    conn.execute(QStringLiteral("DELETE FROM COFRE"));
    conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDOINICIAL = 50, SALDO = 0"));
    cofre =
        TCofre(dm->DBConexao, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}).Abrir(1, QStringLiteral("300"));
    TCaixaSessao s1 = sessao(QStringLiteral("CAIXA01"));
    abrir(s1, "120", TOrigemSaldo::Cofre);
    // A second terminal is needed because the same user already has CAIXA01 open.
    TCaixaSessao s2 = sessao(QStringLiteral("CAIXA02"));
    abrir(s2, "30", TOrigemSaldo::Banco);
    s1.RegistrarRecebimentoPIX(banco, m("25"), QStringLiteral("PDV: 1"), QStringLiteral("RECEBIMENTO PIX"), 0);
    // Safe: 300 - 120 = 180. Account: 50 - 30 + 25 = 45, an opening and a PIX from two different
    // sessions on one balance.
    EXPECT_EQ(valor(QStringLiteral("SELECT SALDO_FINAL FROM COFRE")), m("180"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE")), m("45"));
    // Checks the stored balances against their movement rows, and on failure prints the report
    // saying where they differ.
    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
    EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();

    // Closing the safe behind the session's back shows that its state is checked when the opening
    // is saved, not taken from what the caller believes.
    conn.execute(QStringLiteral("UPDATE COFRE SET STATUS = 'FECHADO'"));
    TCaixaSessao s3 = sessao(QStringLiteral("CAIXA03"));
    EXPECT_THROW(abrir(s3, "10", TOrigemSaldo::Cofre), zorv::Exception);
    EXPECT_THROW(s3.RegistrarRecebimentoPIX(banco + 1000, m("5"), QStringLiteral("PDV: 2"), QStringLiteral("PIX"), 0),
                 zorv::ArgumentError);
    // No CAIXA row may remain from the refused opening, and the reconciliation after it shows that
    // neither refusal moved a balance without its row. The count is read through valor, hence the
    // comparison with a zero Money.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CAIXA WHERE NOME_TERMINAL = 'CAIXA03'")), Money());
    EXPECT_TRUE(TSaldosFinanceiros::Verificar(conn).Conferem());
}

// The rule is followed through a whole cycle: none open, one open, a second refused, others
// unaffected, and a new opening once the first is closed.
TEST_F(CaixaSessaoTest, UmCaixaAbertoPorUsuarioETerminal)
{
    auto s = sessao();
    EXPECT_FALSE(s.ExisteCaixaAberto());
    // A fixed date makes the refusal message below predictable. The time cannot be fixed, so the
    // expected text takes it from the register that CaixaAberto returns.
    const int id = abrir(s, "100", TOrigemSaldo::Cofre, QDate(2026, 12, 10));
    const auto aberto = s.CaixaAberto();
    ASSERT_TRUE(aberto.has_value());
    EXPECT_EQ(aberto->ID, id);

    // A second opening (a second press, or a window read before the first was saved) is
    // refused with the open register's data, and nothing of it is written.
    try {
        abrir(s, "30");
        FAIL() << "a second register was opened";
    } catch (const TCaixaJaAberto& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Você já possui um caixa aberto:\n\n\nCódigo: %1\nTerminal: CAIXA01\nData: "
                                              "10/12/2026 às %2\nSaldo Inicial: R$ 100,00\n\nFeche o caixa antes de abrir outro!")
                                   .arg(id)
                                   .arg(aberto->HoraAbertura));
    }
    // The safe gave up only the first opening: 500 - 100 = 400. Had the refused 30 gone through,
    // it would hold 370.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA")), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT SALDO_FINAL FROM COFRE")), m("400"));

    // The database itself refuses a second open row, whoever writes it.
    EXPECT_THROW(conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS) "
                                             "VALUES (1, 1, 'CAIXA01', 'ABERTO')")),
                 zorv::db::Error);

    // Another terminal, or another user here, opens its own.
    auto outro = sessao(QStringLiteral("CAIXA02"));
    // Opened with zero so that the safe is left alone; a larger ID proves a new row rather than
    // the existing register being returned.
    EXPECT_GT(abrir(outro, "0"), id);
    TCaixaSessao outroUsuario(dm->DBConexao, contexto(QStringLiteral("CAIXA01"), 2));
    EXPECT_FALSE(outroUsuario.ExisteCaixaAberto());
    // Origin id 0 is accepted here because nothing is transferred. With a positive amount the same
    // id is refused, as the validation test shows.
    EXPECT_GT(outroUsuario.GravarAbertura({QDate::currentDate(), Money(), TOrigemSaldo::Banco, 0, {}, {}}), id);

    // After its closing the user opens again on this terminal.
    s.FecharCaixa({id, m("100"), {}, {}});
    EXPECT_FALSE(s.ExisteCaixaAberto());
    EXPECT_GT(abrir(s, "0"), id);
}

TEST_F(CaixaSessaoTest, ValidacoesDaAberturaNaoGravamNada)
{
    auto s = sessao();
    struct Caso {
        const char* valor;
        int origem;
        QString mensagem;
    };
    // Each row breaks one rule only: a negative amount with a valid safe, then a valid amount with
    // no origin chosen. That way the message compared belongs to the rule under test.
    const Caso casos[] = {{"-1", cofre, QStringLiteral("Saldo inicial inválido!")},
                          {"10", 0, QStringLiteral("Selecione a origem do saldo (Banco ou Cofre)!")}};
    for (const Caso& c : casos) {
        TDadosAbertura d{QDate::currentDate(), m(c.valor), TOrigemSaldo::Cofre, c.origem, {}, {}};
        try {
            s.GravarAbertura(d);
            ADD_FAILURE() << c.valor;
        } catch (const zorv::ArgumentError& e) {
            EXPECT_EQ(e.message(), c.mensagem);
        }
    }
    // A counter-entry that fails (a history the database cannot hold) undoes the register too.
    TDadosAbertura d{QDate::currentDate(), m("10"), TOrigemSaldo::Cofre, cofre, QStringLiteral("汉字"), {}};
    // Only the start of the message is compared, since what follows describes the underlying
    // failure. The register row and the counter-entry must share one transaction for the zero
    // counts below to hold.
    try {
        s.GravarAbertura(d);
        ADD_FAILURE() << "opened with a broken counter-entry";
    } catch (const zorv::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro ao registrar contrapartida: "))) << e.message().toStdString();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO")), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT SALDO_FINAL FROM COFRE")), m("500"));
}

TEST(CaixaSessaoTexto, SaldoInicialDigitado)
{
    // Points separate thousands and the comma starts the decimals. Text that is not a number gives
    // zero instead of an exception. Ties go to the even centavo: 10,005 becomes 10.00 but 10,015
    // becomes 10.02, while 10,0049 is below the tie and becomes 10.00.
    const std::pair<const char*, const char*> casos[] = {
        {"1.234,56", "1234.56"}, {"100", "100"},    {"0,5", "0.5"},   {"abc", "0"},       {"", "0"},
        {"1,2,3", "0"},          {"10,0049", "10"}, {"10,005", "10"}, {"10,015", "10.02"}};
    // The expected values are written with a decimal point, so they are parsed with the second
    // argument set, unlike the amounts read by m.
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(TCaixaSessao::ObterSaldoInicial(QString::fromUtf8(texto)), Money::parse(QString::fromLatin1(esperado), true))
            << texto;
}

// Opening 100 from the safe three days ago; sales: cash 42,30, debit 50,00, store credit
// 30,00, a cheque 15,00 and a PIX 25,00; supply 20,00; bleed 10,00.
//   cash the drawer should hold = 100 + 42,30 + 20 - 10 = 152,30
//   received = 62,30 + 15 + 50 + 0 + 25 + 30 = 182,30
TEST_F(CaixaSessaoTest, FechamentoCalculaEGravaOsTotaisPorEspecie)
{
    auto s = sessao();
    // The payments are dated today and the register three days ago, so totals that looked for rows
    // by the opening date would miss them. The date is compared again at the end to show that
    // closing does not overwrite it.
    const QDate abertura = QDate::currentDate().addDays(-3);
    const int id = abrir(s, "100", TOrigemSaldo::Cofre, abertura);
    pagamento(id, 901, "DINHEIRO", "A VISTA", "42,30");
    // Same sale as the cash above: one sale paid in two kinds has to be split between them, not
    // credited whole to either.
    pagamento(id, 901, "C-DEBITO", "CARTÃO DÉBITO", "50", 1);
    pagamento(id, 902, "PRAZO", "A PRAZO", "30", 2);
    pagamento(id, 903, "CHEQUE", "CHEQUE", "15", 2);
    sangriaOuSuprimento(conn, id, false, "20");
    sangriaOuSuprimento(conn, id, true, "10");
    // A reversed row and a row of another register count nowhere.
    pagamento(id, 904, "DINHEIRO", "A VISTA", "999");
    // The amount 999 is unlike any other figure here, so if the reversed row were counted the
    // totals would be visibly wrong. The same goes for the 777 in the other register.
    conn.execute(QStringLiteral("UPDATE CAIXA_MOVIMENTO SET ESTORNADO = 'SIM' WHERE ID_VENDA = 904"));
    const int outroCaixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, "
                                                      "DATA_ABRE_CAIXA) VALUES (1, 1, 'CAIXA02', 'ABERTO', CURRENT_DATE) "
                                                      "RETURNING ID"))
                               .toInt();
    pagamento(outroCaixa, 905, "DINHEIRO", "A VISTA", "777");
    // The PIX sale: concluded in this session, its money in the bank.
    conn.execute(QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, ID_CAIXA, VLR_PIX) "
                                "VALUES (1, 'CAIXA01', 1, 'FECHADO', :C, 25)"),
                 {{QStringLiteral("C"), id}});
    s.RegistrarRecebimentoPIX(banco, m("25"), QStringLiteral("PDV: 906"),
                              QStringLiteral("RECEBIMENTO PIX ORIGEM: PDV | NOTA FISCAL: 0"), 0);
    // The opening came from the safe, so the account moves only by the PIX: 50 + 25 = 75.
    EXPECT_EQ(valor(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE")), m("75"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE DC = 'CREDITO' AND VLR_CREDITO = 25 "
                                    "AND DOCUMENTO = 'PDV: 906' AND EFETIVADO = 'SIM'")),
              1);
    // The money never reached the drawer, so no register movement may exist for it. The PIX total
    // of 25 below therefore cannot come from the register's rows.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ESPECIE = 'PIX'")), 0);

    const TTotaisCaixa t = s.CalcularTotais(id);
    EXPECT_EQ(t.SaldoInicial, m("100"));
    // Entradas covers cash only: 42,30 from the sale plus the supply of 20. The cheque, the card
    // and the store credit are left out, as they would otherwise inflate the cash expected in the
    // drawer.
    EXPECT_EQ(t.Entradas, m("62,30"));
    EXPECT_EQ(t.Saidas, m("10"));
    EXPECT_EQ(t.SaldoCalculado, m("152,30"));
    // The bleed does not lower this figure: it is the cash that came in, and the 10 taken out
    // appears in Saidas and in SaldoCalculado.
    EXPECT_EQ(t.Dinheiro, m("62,30"));
    EXPECT_EQ(t.Cheques, m("15"));
    EXPECT_EQ(t.Debito, m("50"));
    EXPECT_EQ(t.Credito, Money());
    EXPECT_EQ(t.PIX, m("25"));
    // Store credit (PRAZO) lands in Outros, and so still counts in TotalRecebido.
    EXPECT_EQ(t.Outros, m("30"));
    EXPECT_EQ(t.TotalRecebido(), m("182,30"));

    // The operator counted 150,30: two reais missing, justified. Nothing was "loaded" first:
    // the closing computes what it stores.
    const auto r = s.FecharCaixa({id, m("150,30"), QStringLiteral("fim do turno"), QStringLiteral("troco errado")});
    // The difference is counted minus expected: 150,30 - 152,30 = -2. A negative value means money
    // is missing, a positive one that there is too much.
    EXPECT_EQ(r.Diferenca, m("-2"));
    Query q(conn, QStringLiteral("SELECT STATUS, VLR_CAIXA_DINHEIRO, VLR_CAIXA_CHEQUE, VLR_CAIXA_DEBITO, VLR_CAIXA_CREDITO, "
                                 "VLR_CAIXA_PIX, VLR_CAIXA_OUTROS, VLR_CAIXA_CARTAO, VLR_CAIXA_PRAZO, VLR_TOTAL_RECEBIDO, "
                                 "VLR_DIFERENCA, DATA_FECHA_CAIXA, HORA_FECHA_CAIXA, DATA_ALTERACAO, USUARIO_ALTERACAO, "
                                 "OBS_FECHAMENTO, MOTIVO_DIFERENCA, DATA_ABRE_CAIXA FROM CAIXA WHERE ID = :ID"));
    q.bind(QStringLiteral("ID"), id).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("FECHADO"));
    // In the order of the columns selected from position 1. VLR_CAIXA_DINHEIRO stores the
    // calculated drawer balance, 152,30, not the cash received (62,30) nor the amount counted
    // (150,30). VLR_CAIXA_CARTAO is debit plus credit, 50 + 0, and VLR_CAIXA_PRAZO repeats the 30
    // of VLR_CAIXA_OUTROS; neither repeat is added again to the total of 182,30.
    const char* esperados[] = {"152,30", "15", "50", "0", "25", "30", "50", "30", "182,30", "-2"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q.value(1 + i).toMoney(), m(esperados[i])) << q.field(1 + i).name.toStdString();
    EXPECT_EQ(q.value(11).toDate(), QDate::currentDate());
    // The time is kept as text of eight characters, the length of hh:mm:ss.
    EXPECT_EQ(q.value(12).toString().size(), 8);
    EXPECT_EQ(q.value(13).toDate(), QDate::currentDate());
    EXPECT_EQ(q.value(14).toString(), QStringLiteral("ADMINISTRADOR"));
    EXPECT_EQ(q.value(15).toString(), QStringLiteral("fim do turno"));
    EXPECT_EQ(q.value(16).toString(), QStringLiteral("troco errado"));
    EXPECT_EQ(q.value(17).toDate(), abertura);
}

TEST_F(CaixaSessaoTest, FechamentoRecusadoDeixaOCaixaAbertoSemAlteracao)
{
    auto s = sessao();
    const int id = abrir(s, "100");
    // Opening 100 plus 20 in cash makes 120 expected. A count of 119,99 is one centavo short,
    // which is already enough to demand a justification, and one made of spaces does not pass for
    // it.
    pagamento(id, 901, "DINHEIRO", "A VISTA", "20");
    // Turns a refusal into its message and a successful closing into "fechou", which matches none
    // of the expected texts. Only InvalidOperation is caught: an exception of another type escapes
    // and fails the test.
    const auto recusa = [&](const TDadosFechamento& d) -> QString {
        try {
            s.FecharCaixa(d);
        } catch (const zorv::InvalidOperation& e) {
            return e.message();
        }
        return QStringLiteral("fechou");
    };
    // Expected 120,00.
    EXPECT_EQ(recusa({id, m("119,99"), {}, QStringLiteral("  ")}),
              QStringLiteral("Há diferença no caixa! Informe a justificativa."));
    // ID 0 means that no register is loaded and has its own message, apart from the one for a
    // register that exists but is closed.
    EXPECT_EQ(recusa({0, m("120"), {}, {}}), QStringLiteral("Nenhum caixa carregado!"));

    // An open sale of the register, or of its terminal and user not yet tied to it, blocks the
    // closing; an NF-e being written in the back office does not.
    for (const QString& sql : {QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, ID_CAIXA) "
                                              "VALUES (1, 'CAIXA01', 1, 'ABERTO', %1) RETURNING CODIGO")
                                   .arg(id),
                               QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS) "
                                              "VALUES (1, 'CAIXA01', 1, 'ABERTO') RETURNING CODIGO")}) {
        // The first sale is found by its ID_CAIXA, the second has none and is found by terminal
        // and user. The sale's code is returned so that the message can tell the operator which
        // one to finish.
        const int venda = conn.scalar(sql).toInt();
        EXPECT_EQ(s.VendaAberta(id), venda);
        EXPECT_EQ(
            recusa({id, m("120"), {}, {}}),
            QStringLiteral("Há uma venda em aberto neste caixa (venda %1). Conclua ou cancele a venda antes de fechar o caixa.")
                .arg(venda));
        // Each sale is finished before the next is inserted, otherwise the earlier one could be
        // the one reported, and the last would block the closings further down.
        conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'FECHADO' WHERE CODIGO = :V"), {{QStringLiteral("V"), venda}});
    }
    conn.execute(QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, TIPO_NF, ID_CAIXA) "
                                "VALUES (1, 'CAIXA01', 1, 'ABERTO', 'NFE', :C)"),
                 {{QStringLiteral("C"), id}});
    // Zero means no blocking sale. This NF-e stays open until the end of the test, so the
    // successful closing below also proves that it does not get in the way.
    EXPECT_EQ(s.VendaAberta(id), 0);

    // A closing that fails after its update (here a failure at the commit's door) leaves the
    // register open with none of its figures.
    s.AntesDeConfirmar = [] { throw zorv::InvalidOperation(QStringLiteral("queda")); };
    // AntesDeConfirmar runs once the writes are done and before the commit, so an exception thrown
    // from it must roll back the update and still reach the caller with its own message.
    EXPECT_EQ(recusa({id, m("120"), {}, {}}), QStringLiteral("queda"));
    // The hook stays set on the session; left in place, it would make the real closing below fail
    // as well.
    s.AntesDeConfirmar = nullptr;
    EXPECT_EQ(status(id), QStringLiteral("ABERTO"));
    EXPECT_EQ(colunaCaixa(id, "VLR_TOTAL_RECEBIDO"), Money());
    EXPECT_EQ(colunaCaixa(id, "VLR_CAIXA_DINHEIRO"), Money());
    EXPECT_TRUE(
        conn.scalar(QStringLiteral("SELECT DATA_FECHA_CAIXA FROM CAIXA WHERE ID = :ID"), {{QStringLiteral("ID"), id}}).isNull());

    // Closed once; a second closing (another window, a second press) is refused.
    EXPECT_EQ(s.FecharCaixa({id, m("120"), {}, {}}).Diferenca, Money());
    EXPECT_EQ(recusa({id, m("120"), {}, {}}),
              QStringLiteral("O caixa %1 não está aberto: já foi fechado ou não existe.").arg(id));
    // The refused second closing left the figures of the first untouched.
    EXPECT_EQ(colunaCaixa(id, "VLR_CAIXA_DINHEIRO"), m("120"));
}

// ---------------------------------------------------------------------------------------------
// Two programs on the Firebird server.

TEST(CaixaSessaoServidor, DuasAberturasAoMesmoTempoAbremUmCaixa)
{
    // Two connections waiting on each other's locks need the server. Its absence is a failure in
    // CI, where it would hide the test, and a skip on a developer's machine.
    auto p = zorv::test::bancoAtualizadoServidor();
    if (!p) {
        if (zorv::test::inCI()) FAIL() << zorv::test::serverUnavailableReason().toStdString();
        GTEST_SKIP() << zorv::test::serverUnavailableReason().toStdString();
    }
    // A third connection, apart from the two programs: it watches for the lock while A holds its
    // transaction and B is stuck, and later reads the results.
    Connection adm;
    adm.open(*p);
    const int cofre = adm.scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, SALDO_FINAL) VALUES (1, 'ABERTO', 500) "
                                                "RETURNING CODIGO"))
                          .toInt();
    const TDadosAbertura dados{QDate::currentDate(), m("100"), TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE"), {}};

    // Terminal program A writes its opening and holds it uncommitted until the engine shows
    // program B, trying the same user and terminal, waiting on it; then A commits.
    Connection ca, cb;
    ca.open(*p);
    cb.open(*p);
    // Taken before B starts, because from then on cb is busy in another thread and, while waiting
    // for the lock, cannot answer a query.
    const qint64 idB = zorv::test::anexoDe(cb);
    TCaixaSessao a(ca, contexto()), b(cb, contexto());
    // A poll that does not wait, which lets the lock watcher notice that B has ended without ever
    // blocking. It holds the future by reference, so the future must outlive it.
    const auto terminou = [](const std::future<QString>& f) {
        return [&f] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    };
    // Declared outside the hook on purpose of lifetime: the destructor of a future from std::async
    // waits for its task. Inside the hook, A would wait for B before committing while B waits for
    // A's commit, and neither would go on.
    std::future<QString> resultadoB;
    bool bEsperou = false;
    // Runs on this thread inside A's GravarAbertura, with the opening written but not committed. B
    // is started on another thread, and only when the wait is over does the hook return and let A
    // commit.
    a.AntesDeConfirmar = [&] {
        resultadoB = std::async(std::launch::async, [&]() -> QString {
            try {
                b.GravarAbertura(dados);
                return QStringLiteral("aberto");
            } catch (const TCaixaJaAberto& e) {
                return e.message();
            } catch (const std::exception& e) {
                return QStringLiteral("outro erro: ") + QString::fromUtf8(e.what());
            }
        });
        bEsperou = zorv::test::esperarBloqueio(adm, idB, terminou(resultadoB));
    };
    const int idA = a.GravarAbertura(dados);
    // If the hook never ran there is no task behind the future, and calling get on it would be
    // undefined; the test stops here instead.
    ASSERT_TRUE(resultadoB.valid());
    EXPECT_TRUE(bEsperou) << "B did not wait for A's uncommitted opening";
    const QString mensagemB = resultadoB.get();
    EXPECT_TRUE(mensagemB.startsWith(QStringLiteral("Você já possui um caixa aberto:"))) << mensagemB.toStdString();
    // The message carries A's ID, so B, once released, read the register that A had just committed
    // instead of failing with a bare database error.
    EXPECT_TRUE(mensagemB.contains(QStringLiteral("Código: %1\n").arg(idA))) << mensagemB.toStdString();

    // One register, one movement and one debit from the safe (500 - 100 = 400): B's attempt left
    // nothing behind.
    EXPECT_EQ(adm.scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA WHERE STATUS = 'ABERTO'")).toInt(), 1);
    EXPECT_EQ(adm.scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO")).toInt(), 1);
    EXPECT_EQ(adm.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO")).toInt(), 1);
    EXPECT_EQ(adm.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE")).toMoney(), m("400"));

    // Two closings at once: A holds its closing uncommitted until B is seen waiting for the
    // row; B then finds the register closed.
    std::future<QString> fechamentoB;
    // Reset, or the true left by the opening would hide a closing that did not wait.
    bEsperou = false;
    // Replaces the opening's hook, which would otherwise run again during the closing and start
    // another opening in B.
    a.AntesDeConfirmar = [&] {
        fechamentoB = std::async(std::launch::async, [&]() -> QString {
            try {
                // B's count of 90 differs from A's and is justified, so the missing 10 is not what
                // stops it. If it got through, VLR_DIFERENCA would end as -10, which the last
                // check would catch.
                b.FecharCaixa({idA, m("90"), {}, QStringLiteral("faltou")});
                return QStringLiteral("fechado de novo");
            } catch (const TCaixaNaoAberto& e) {
                return e.message();
            } catch (const std::exception& e) {
                return QStringLiteral("outro erro: ") + QString::fromUtf8(e.what());
            }
        });
        bEsperou = zorv::test::esperarBloqueio(adm, idB, terminou(fechamentoB));
    };
    EXPECT_EQ(a.FecharCaixa({idA, m("100"), {}, {}}).Diferenca, Money());
    ASSERT_TRUE(fechamentoB.valid());
    EXPECT_TRUE(bEsperou) << "B did not wait for A's uncommitted closing";
    EXPECT_EQ(fechamentoB.get(), QStringLiteral("O caixa %1 não está aberto: já foi fechado ou não existe.").arg(idA));
    EXPECT_EQ(
        adm.scalar(QStringLiteral("SELECT VLR_DIFERENCA FROM CAIXA WHERE ID = :ID"), {{QStringLiteral("ID"), idA}}).toMoney(),
        Money());
}

// ---------------------------------------------------------------------------------------------
// A closing killed (SIGKILL) after its update, before its commit.

TEST(CaixaFechamentoMortoFilho, Fecha)
{
    // This is the child's half of the next test, run in a separate process. In an ordinary run the
    // variable is not set and the test skips itself.
    const QString banco = qEnvironmentVariable("ZORV_CAIXA_FILHO_DB");
    if (banco.isEmpty()) GTEST_SKIP() << "run by CaixaFechamentoMorto only";
    zorv::db::ConnectionParams p;
    p.database = banco;
    Connection c;
    c.open(p);
    TCaixaSessao s(c, contexto());
    // Signals the parent at the moment when the update is done and the commit is not. The flush
    // matters because output to a pipe is buffered and the marker might never arrive. The long
    // sleep holds the transaction open until the kill, yet ends by itself if no kill comes.
    s.AntesDeConfirmar = [] {
        std::printf("ESCRITO\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(120));
    };
    // The register expects 100 + 20 = 120, so counting 150 leaves a difference of 30 and needs the
    // justification. Nonzero figures make any trace of this closing visible afterwards.
    s.FecharCaixa({qEnvironmentVariableIntValue("ZORV_CAIXA_FILHO_ID"), m("150"), {}, QStringLiteral("diferença")});
    // Reached only if the closing went through, so the parent takes this word as proof that the
    // kill came too late.
    std::printf("FECHOU\n");
}

TEST(CaixaFechamentoMorto, DeixaOCaixaAberto)
{
    const zorv::db::ConnectionParams p = zorv::test::bancoAtualizado();
    // Declared outside the block because the ID outlives the set-up connection, which is closed
    // before the child opens the same database.
    int id = 0;
    {
        Connection c;
        c.open(p);
        // Inserted directly, without a session, so there is no origin and no counter-entry. The
        // opening 100 counts through VLR_ABRE_CAIXA, and the supply adds 20.
        id = c.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, VLR_ABRE_CAIXA, "
                                     "DATA_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', 100, CURRENT_DATE) RETURNING ID"))
                 .toInt();
        sangriaOuSuprimento(c, id, false, "20");
        c.close();
    }
    const QString saida = zorv::test::matarFilhoAoEscrever(
        QStringLiteral("CaixaFechamentoMortoFilho.Fecha"),
        {{QStringLiteral("ZORV_CAIXA_FILHO_DB"), p.database}, {QStringLiteral("ZORV_CAIXA_FILHO_ID"), QString::number(id)}});
    // Without the marker the child may have died before writing anything, and a register still
    // open would then prove nothing.
    ASSERT_TRUE(saida.contains(QLatin1String("ESCRITO"))) << saida.toStdString();
    EXPECT_FALSE(saida.contains(QLatin1String("FECHOU")));

    Connection c;
    c.open(p);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID"), {{QStringLiteral("ID"), id}}).toString(),
              QStringLiteral("ABERTO"));
    // Had the child's closing survived, the sum would be 120 + 20 + 30 = 170. All three figures
    // would be positive, so they could not cancel out to zero.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT VLR_CAIXA_DINHEIRO + VLR_TOTAL_RECEBIDO + VLR_DIFERENCA FROM CAIXA WHERE ID = :ID"),
                       {{QStringLiteral("ID"), id}})
                  .toMoney(),
              Money());
    // The register is not left locked either: it closes normally.
    TCaixaSessao s(c, contexto());
    // Counting exactly the expected 120 needs no justification, so only a leftover lock or a
    // changed status could make this closing fail.
    const auto r = s.FecharCaixa({id, m("120"), {}, {}});
    EXPECT_EQ(r.Totais.SaldoCalculado, m("120"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID"), {{QStringLiteral("ID"), id}}).toString(),
              QStringLiteral("FECHADO"));
}

} // namespace
