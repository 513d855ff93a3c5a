// An NF-e books only the money its operation moves, against the tax authority's stand-in: a
// sale (and its billing for a future delivery) receives its payment once; an adjustment, a
// return either way, a remittance, the delivery of a sale billed before carry none (the
// document says tPag 90 and bills nothing, nothing is booked, nothing is owed); "another exit"
// or "another entry" (x949) is paid when the note names a payment form and not otherwise; a
// note mixing paid and unpaid operations is refused before its number; an entry note the shop
// issues for a purchase pays its value out of the register or the PIX account, or on terms as
// payables to its person. The cancellation reverses exactly what the issue booked, and the
// money check expects what the operation says.
#include "EmissaoNFeTeste.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "invoices/TEntradaNFe.h"
#include "invoices/TEventosNFe.h"

#include <QSet>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;

class DinheiroNFeTest : public EmissaoNFeTest {
protected:
    void SetUp() override
    {
        EmissaoNFeTest::SetUp();
        // The drawer holds 100,00 from its opening: an entry note paid in cash has it to pay.
        conn.execute(QStringLiteral("UPDATE CAIXA SET VLR_ABRE_CAIXA = 100 WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
    }
    TConfigEventosNFe eventos()
    {
        TConfigEventosNFe c;
        c.Contexto = configuracao().Contexto;
        c.WebServices = configuracao().WebServices;
        return c;
    }
    // The sale's register rows of cash, and of every kind, as signed sums.
    Money dinheiroDaVenda(int v)
    {
        return conn
            .scalar(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO), 0) - COALESCE(SUM(VLR_DEBITO), 0) FROM CAIXA_MOVIMENTO "
                                   "WHERE ID_VENDA = :V AND ESPECIE = 'DINHEIRO'"),
                    {{QStringLiteral("V"), v}})
            .toMoney();
    }
    Money caixaDaVenda(int v)
    {
        return conn
            .scalar(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO), 0) - COALESCE(SUM(VLR_DEBITO), 0) FROM CAIXA_MOVIMENTO "
                                   "WHERE ID_VENDA = :V"),
                    {{QStringLiteral("V"), v}})
            .toMoney();
    }
    int devidas(int v)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'NAO'"), v);
    }
    // The note's payables by their state ("NAO" open, "SIM" paid, "CENCELADO").
    int aPagar(int v, const char* quitado = "NAO")
    {
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V AND QUITADO = :Q"),
                    {{QStringLiteral("V"), v}, {QStringLiteral("Q"), QString::fromLatin1(quitado)}})
            .toInt();
    }
    // An open entry note of 2 x A1 bought from that person (the fixture's customer when 0), on
    // store credit (form 4): CFOP 1102, the shop pays on terms.
    int notaEntrada(int pessoa = 0)
    {
        const int v = notaAberta(4, {{QStringLiteral("OPERACAO"), QStringLiteral("ENTRADA")},
                                     {QStringLiteral("CFOP"), 1102},
                                     {QStringLiteral("ID_CLIENTE"), pessoa > 0 ? pessoa : cli}});
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = 1102 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
        return v;
    }
    // The suppliers the note's payables are owed to, in order ("5" or "5,7").
    QString credores(int v)
    {
        return conn
            .scalar(QStringLiteral("SELECT LIST(DISTINCT FORNECEDOR) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V"),
                    {{QStringLiteral("V"), v}})
            .toString();
    }
    // The stock rows the note wrote.
    int estoqueDaNota(int v) { return contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :V"), v); }
    TEntradaNFe entrada() { return TEntradaNFe(conn, configuracao().Contexto); }
    TContextoFinanceiro financeiro() { return {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}; }
    void conservado()
    {
        const TVerificacaoSaldos s = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(s.Conferem()) << s.Relatorio().toStdString();
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
    // A note of 2 x A1 of that operation, paid by that form (1 cash, 2 debit card, 4 store
    // credit, 5 cheque, 6 PIX), its item of that CFOP.
    int notaDe(const char* operacao, const char* finalidade, int cfop, int forma)
    {
        db::Params extras{{QStringLiteral("OPERACAO"), QString::fromLatin1(operacao)},
                          {QStringLiteral("FINALIDADE"), QString::fromLatin1(finalidade)},
                          {QStringLiteral("CFOP"), cfop}};
        if (QByteArray(finalidade) != "0")
            extras.push_back({QStringLiteral("CHAVE_NFE_REFERENCIADA"),
                              QStringLiteral("35-24/01-12.345.678/0001-95-55-001-000.000.123-100.000.123-9")});
        if (forma == 2)
            extras.insert(extras.end(), {{QStringLiteral("CARTAO_TPBANDEIRA"), 0},
                                         {QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("AUT123")},
                                         {QStringLiteral("CARTAO_CNPJ"), QStringLiteral("11.222.333/0001-81")}});
        const int v = notaAberta(forma, extras);
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = :C WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), cfop}, {QStringLiteral("V"), v}});
        if (forma == 4) parcelas(v);
        return v;
    }
};

// Purpose x operation x payment form: the register's cash, its other rows, the PIX account and
// the receivables after the issue, the document's pag group, and all of it back after the
// cancellation.
TEST_F(DinheiroNFeTest, ANoteBooksOnlyTheMoneyItsOperationMoves)
{
    enum Dinheiro { Nada, Recebe, Paga };
    struct Caso {
        const char* nome;
        const char* operacao;
        const char* finalidade;
        int cfop;
        int forma;
        Dinheiro caixa; // the register's rows of the sale (cash or the form's own kind)
        Dinheiro banco; // the PIX account
        int devidas; // receivables owed after the issue
        const char* tPag;
    } casos[] = {
        {"venda em dinheiro", "SAIDA", "0", 5102, 1, Recebe, Nada, 0, "01"},
        {"venda no PIX", "SAIDA", "0", 5102, 6, Nada, Recebe, 0, "20"},
        {"venda no cartão de débito", "SAIDA", "0", 5102, 2, Recebe, Nada, 0, "04"},
        {"venda no cheque", "SAIDA", "0", 5102, 5, Recebe, Nada, 0, "02"},
        {"venda no crediário", "SAIDA", "0", 5102, 4, Nada, Nada, 2, "05"},
        {"complementar de venda em dinheiro", "SAIDA", "1", 5102, 1, Recebe, Nada, 0, "01"},
        {"ajuste em dinheiro", "SAIDA", "2", 5102, 1, Nada, Nada, 0, "90"},
        {"simples faturamento em dinheiro", "SAIDA", "0", 5922, 1, Recebe, Nada, 0, "01"},
        {"entrega da venda futura em dinheiro", "SAIDA", "0", 5117, 1, Nada, Nada, 0, "90"},
        {"remessa para conserto em dinheiro", "SAIDA", "0", 5915, 1, Nada, Nada, 0, "90"},
        {"remessa para demonstração no crediário", "SAIDA", "0", 5912, 4, Nada, Nada, 0, "90"},
        {"devolução ao fornecedor em dinheiro", "SAIDA", "3", 5202, 1, Nada, Nada, 0, "90"},
        {"devolução ao fornecedor no PIX", "SAIDA", "3", 5202, 6, Nada, Nada, 0, "90"},
        {"devolução do cliente em dinheiro", "ENTRADA", "3", 1202, 1, Nada, Nada, 0, "90"},
        {"compra de produtor em dinheiro", "ENTRADA", "0", 1102, 1, Paga, Nada, 0, "01"},
        {"compra de produtor no PIX", "ENTRADA", "0", 1102, 6, Nada, Paga, 0, "20"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
        const int v = notaDe(c.operacao, c.finalidade, c.cfop, c.forma);
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        const auto sinal = [&](Dinheiro d) { return d == Recebe ? total : d == Paga ? -total : Money(); };
        const Money pixAntes = saldoPix();
        const Money gavetaAntes = gaveta(caixa);

        const TResultadoNFe r = emitir(v);
        ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        EXPECT_EQ(caixaDaVenda(v), sinal(c.caixa));
        EXPECT_EQ(dinheiroDaVenda(v), c.forma == 1 ? sinal(c.caixa) : Money());
        EXPECT_EQ(gaveta(caixa), gavetaAntes + dinheiroDaVenda(v));
        EXPECT_EQ(saldoPix(), pixAntes + sinal(c.banco));
        EXPECT_EQ(devidas(v), c.devidas);
        const QByteArray documento = lerArquivo(col(v, "NFE_ARQUIVO"));
        EXPECT_TRUE(documento.contains("<tPag>" + QByteArray(c.tPag) + "</tPag>")) << documento.toStdString();
        // A note that carries no payment bills nothing either: no invoice, no duplicates.
        EXPECT_EQ(documento.contains("<cobr>"), QByteArray(c.tPag) != "90") << documento.toStdString();
        if (QByteArray(c.tPag) == "90") {
            EXPECT_TRUE(documento.contains("<vPag>0.00</vPag>"));
        }
        conservado();

        const TResultadoEventoNFe cancelada = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("nota emitida por engano"));
        ASSERT_TRUE(cancelada.Ok) << cancelada.Mensagem.toStdString();
        EXPECT_EQ(caixaDaVenda(v), Money());
        EXPECT_EQ(gaveta(caixa), gavetaAntes);
        EXPECT_EQ(saldoPix(), pixAntes);
        EXPECT_EQ(devidas(v), 0);
        conservado();
    }
}

// An entry note the shop pays is paid in cash from the register, by PIX, or on terms (its
// payables, below): the shop's own card or cheque, which no finance row pays, is refused before
// the number, said why; and the cash must be in the drawer.
TEST_F(DinheiroNFeTest, AnEntryNoteThePurchaserPaysIsPaidInCashOrByPix)
{
    struct Caso {
        const char* nome;
        int forma;
        Money abertura;
        QString mensagem;
    } casos[] = {
        {"cartão de débito", 2, Money(100),
         QStringLiteral("Nesta NF-e de entrada a loja paga o valor da nota: cartão e cheque da loja não têm lançamento no "
                        "financeiro.\r\nUse Dinheiro (sai do caixa), PIX (sai da conta do PIX) ou uma forma a prazo (as "
                        "parcelas vão para Contas a Pagar).")},
        {"cheque", 5, Money(100),
         QStringLiteral("Nesta NF-e de entrada a loja paga o valor da nota: cartão e cheque da loja não têm lançamento no "
                        "financeiro.\r\nUse Dinheiro (sai do caixa), PIX (sai da conta do PIX) ou uma forma a prazo (as "
                        "parcelas vão para Contas a Pagar).")},
        {"dinheiro que a gaveta não tem", 1, Money(5), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.execute(QStringLiteral("UPDATE CAIXA SET VLR_ABRE_CAIXA = :A WHERE ID = :C"),
                     {{QStringLiteral("A"), c.abertura}, {QStringLiteral("C"), caixa}});
        const int v = notaDe("ENTRADA", "0", 1102, c.forma);
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        const int enviadas = sefaz.count(Svc::Authorisation);
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Mensagem, c.mensagem.isEmpty() ? QStringLiteral("O caixa %1 tem R$ 5,00 em dinheiro: não pode pagar R$ %2 "
                                                                    "desta NF-e de entrada.\r\nFaça um suprimento no caixa e "
                                                                    "transmita a nota novamente.")
                                                         .arg(caixa)
                                                         .arg(total.format(2))
                                                   : c.mensagem);
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
        EXPECT_EQ(sefaz.count(Svc::Authorisation), enviadas);
        EXPECT_EQ(caixaDaVenda(v), Money());
    }
}

// The money check (at the posting's commit, and over the whole database) expects what the
// note's operation says: a remittance, a return or an adjustment that books money, a purchase
// booked as money received or a sale as money paid out, are refused; what the operation moves
// goes through.
TEST_F(DinheiroNFeTest, TheMoneyCheckExpectsWhatTheOperationMoves)
{
    struct Caso {
        const char* nome;
        const char* operacao;
        const char* finalidade;
        int cfop;
        bool credito; // the row books money received (else paid out)
        bool aceito;
    } casos[] = {
        {"venda recebida", "SAIDA", "0", 5102, true, true},
        {"venda paga", "SAIDA", "0", 5102, false, false},
        {"remessa para conserto recebida", "SAIDA", "0", 5915, true, false},
        {"entrega da venda futura recebida", "SAIDA", "0", 5116, true, false},
        {"ajuste recebido", "SAIDA", "2", 5102, true, false},
        {"devolução do cliente recebida", "ENTRADA", "3", 1202, true, false},
        {"compra recebida", "ENTRADA", "0", 1102, true, false},
        {"compra paga", "ENTRADA", "0", 1102, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = notaDe(c.operacao, c.finalidade, c.cfop, 1);
        conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'FECHADO' WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        TLancamentoCaixa l;
        l.Empresa = 1;
        l.Caixa = caixa;
        l.TipoMovimento = QStringLiteral("A VISTA");
        l.DC = c.credito ? QStringLiteral("CREDITO") : QStringLiteral("DEBITO");
        (c.credito ? l.Credito : l.Debito) = total;
        l.Especie = QStringLiteral("DINHEIRO");
        l.Historico = QStringLiteral("ORIGEM: NFE | CÓDIGO DA VENDA: %1").arg(v);
        l.Venda = v;
        l.Origem = TOrigemLancamento::Venda;
        l.IdOrigem = v;
        bool recusado = false;
        try {
            db::TransactionGuard posting(conn);
            TSaldosFinanceiros::LancarCaixa(conn, l);
            posting.commit();
        } catch (const TErroLancamentoDesequilibrado& e) {
            recusado = true;
            EXPECT_TRUE(e.message().contains(QStringLiteral("venda %1").arg(v))) << e.message().toStdString();
        }
        EXPECT_EQ(recusado, !c.aceito);
        EXPECT_EQ(caixaDaVenda(v), c.aceito ? (c.credito ? total : -total) : Money());
        if (c.aceito) {
            conservado();
        } else {
            // The same row written past the commit's check: the whole database's check names it.
            conn.execute(
                QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (EMPRESA, ID_CAIXA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, "
                               "VLR_DEBITO, ESPECIE, EFETIVADO, STATUS_MOVIMENTO, ID_VENDA, ORIGEM, ID_ORIGEM) VALUES "
                               "(1, :C, CURRENT_DATE, 'A VISTA', :DC, :CR, :DB, 'DINHEIRO', 'SIM', 'ATIVO', :V, 'VENDA', "
                               ":V)"),
                {{QStringLiteral("C"), caixa},
                 {QStringLiteral("DC"), l.DC},
                 {QStringLiteral("CR"), l.Credito},
                 {QStringLiteral("DB"), l.Debito},
                 {QStringLiteral("V"), v}});
            const TConservacao t = TConservacaoDinheiro::Verificar(conn);
            EXPECT_FALSE(t.Conserva());
            EXPECT_TRUE(t.Relatorio().contains(QStringLiteral("venda %1 (FECHADO)").arg(v))) << t.Relatorio().toStdString();
            conn.execute(QStringLiteral("DELETE FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}});
        }
        conn.execute(QStringLiteral("DELETE FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}});
    }
    conservado();
}

// A cash note saved on a register that was closed (and its cash counted) before the note was
// transmitted: the register is never written again. Without a register of his own the issuer is
// told before the number; with one, the payment goes there and the note with it.
TEST_F(DinheiroNFeTest, ANoteWhoseRegisterClosedIsPaidIntoTheIssuersOpenRegister)
{
    const int v = notaDe("SAIDA", "0", 5102, 1);
    const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
    conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO', VLR_CAIXA_DINHEIRO = 100 WHERE ID = :C"),
                 {{QStringLiteral("C"), caixa}});

    const TResultadoNFe semCaixa = emitir(v);
    EXPECT_EQ(semCaixa.Desfecho, TDesfechoNFe::Recusada) << semCaixa.Mensagem.toStdString();
    EXPECT_EQ(semCaixa.Mensagem, QStringLiteral("A NF-e não tem caixa aberto para receber o pagamento.\r\n"
                                                "Abra o caixa deste terminal e grave a nota novamente."));
    EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));

    const int novo = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                                "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                         .toInt();
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :V"), caixa), 0);
    EXPECT_EQ(gaveta(caixa), Money(100));
    EXPECT_EQ(gaveta(novo), total);
    EXPECT_EQ(col(v, "ID_CAIXA"), QString::number(novo));
    conservado();
}

// A note that mixes an operation that is paid (a sale, 5102, 20,00) with one that is not (1.000,00
// of goods sent for repair, in consignment, as a bonus or in a transfer) is refused before its
// number, whatever its payment form, said why: nothing is numbered, sent, booked, owed or taken
// out of the stock, and "Gerar" writes no instalments for it. Its sale on a note of its own
// books only the sale's 20,00, and the cancellation takes it back.
TEST_F(DinheiroNFeTest, ANoteMixingPaidAndUnpaidOperationsIsRefusedBeforeItsNumber)
{
    enum Dinheiro { Gaveta, Cartao, Pix, Crediario, Nenhuma };
    const struct {
        const char* nome;
        int forma;
        Dinheiro dinheiro;
    } formas[] = {{"dinheiro", 1, Gaveta},
                  {"PIX", 6, Pix},
                  {"cartão de débito", 2, Cartao},
                  {"crediário", 4, Crediario},
                  {"sem forma de pagamento", 0, Nenhuma}};
    produto(QStringLiteral("B1"), {{QStringLiteral("PRC_VENDA"), Money(1000)}, {QStringLiteral("ESTOQUESALDO"), Money(50)}});
    TEntradaNFe e = entrada();
    for (const int semPagamento : {5915, 5917, 5910, 5152})
        for (const auto& f : formas) {
            SCOPED_TRACE(QStringLiteral("5102 + %1, %2").arg(semPagamento).arg(QString::fromUtf8(f.nome)).toStdString());
            const int v = notaDe("SAIDA", "0", 5102, f.forma);
            ASSERT_EQ(itens(v, {TNovoItemNFe(QStringLiteral("B1"), Money(1))}), QString());
            conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = :C WHERE CODIGO = :V AND ITEM = 2"),
                         {{QStringLiteral("C"), semPagamento}, {QStringLiteral("V"), v}});
            EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2), m("1020.00"));
            const QString mistura = QStringLiteral("A nota mistura operações com pagamento (5102) e sem pagamento (%1): "
                                                   "emita-as em notas separadas.")
                                        .arg(semPagamento);
            if (f.forma == 4) {
                // "Gerar" writes nothing for it; instalments written before the second item stay as
                // they were, the open note's.
                e.ExcluirParcelas(v);
                const TResultadoParcelas p = e.GerarParcelas(v);
                EXPECT_FALSE(p.Gerou);
                EXPECT_EQ(p.Mensagem, mistura);
                EXPECT_EQ(e.SomarParcelas(v), Money());
                parcelas(v);
            }
            const int devidasAntes = devidas(v);
            const Money pixAntes = saldoPix();
            const int enviadas = sefaz.count(Svc::Authorisation);
            const int numeradas = sequencia();

            const TResultadoNFe r = emitir(v);
            EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada) << r.Mensagem.toStdString();
            EXPECT_EQ(r.Mensagem, mistura);
            EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
            EXPECT_EQ(col(v, "STATUS"), QStringLiteral("ABERTO"));
            EXPECT_EQ(sequencia(), numeradas);
            EXPECT_EQ(sefaz.count(Svc::Authorisation), enviadas);
            EXPECT_EQ(caixaRows(v), 0);
            EXPECT_EQ(bancoRows(v), 0);
            EXPECT_EQ(saldoPix(), pixAntes);
            EXPECT_EQ(devidas(v), devidasAntes);
            EXPECT_EQ(estoqueDaNota(v), 0);
            conservado();

            // The sale alone, on its own note, books the sale's value.
            e.ExcluirItem(v, 2);
            const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
            EXPECT_EQ(total, m("20.00"));
            if (f.forma == 4) {
                e.ExcluirParcelas(v);
                ASSERT_TRUE(e.GerarParcelas(v).Gerou);
            }
            const TResultadoNFe venda = emitir(v);
            if (f.dinheiro == Nenhuma) {
                // A sale carries a payment: without a form it is not issued.
                EXPECT_EQ(venda.Desfecho, TDesfechoNFe::Recusada);
                EXPECT_EQ(venda.Mensagem, QStringLiteral("Forma de pagamento não informada."));
                conservado();
                continue;
            }
            ASSERT_EQ(venda.Desfecho, TDesfechoNFe::Autorizada) << venda.Mensagem.toStdString();
            EXPECT_EQ(caixaDaVenda(v), f.dinheiro == Gaveta || f.dinheiro == Cartao ? total : Money());
            EXPECT_EQ(dinheiroDaVenda(v), f.dinheiro == Gaveta ? total : Money());
            EXPECT_EQ(saldoPix(), pixAntes + (f.dinheiro == Pix ? total : Money()));
            EXPECT_EQ(devidas(v), f.dinheiro == Crediario ? 1 : 0);
            const QByteArray documento = lerArquivo(col(v, "NFE_ARQUIVO"));
            EXPECT_TRUE(documento.contains("<vPag>20.00</vPag>")) << documento.toStdString();
            conservado();
            const TResultadoEventoNFe cancelada =
                TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("nota emitida por engano"));
            ASSERT_TRUE(cancelada.Ok) << cancelada.Mensagem.toStdString();
            EXPECT_EQ(caixaDaVenda(v), Money());
            EXPECT_EQ(saldoPix(), pixAntes);
            EXPECT_EQ(devidas(v), 0);
            conservado();
        }
}

// A note's purpose and its items' operations agree, as the authority checks them: a return of
// goods (finalidade "3", finNFe 4) carries only returns of goods (else rejection 327: 100 units of
// a sale would leave the stock and nothing be received or owed); a return goes only on a note of
// return or on a complementary one (else rejection 328). A note the authority would refuse is
// refused before its number, naming the rejection and the codes: nothing numbered, sent, booked,
// owed or moved in the stock, its instalments left as they were. Every purpose x every class of
// operation (a sale, a return, a remittance; a purchase and a customer's return on an entry
// note), in cash and, on an exit, in store credit.
TEST_F(DinheiroNFeTest, ANotesPurposeCarriesOnlyTheOperationsItAllows)
{
    const struct {
        const char* classe;
        const char* operacao;
        int cfop;
        int rejeicao[4]; // by finalidade "0" to "3" (finNFe 1 to 4): 0 issued, else the rejection
    } casos[] = {
        {"venda", "SAIDA", 5102, {0, 0, 0, 327}},
        {"devolução ao fornecedor", "SAIDA", 5202, {328, 0, 328, 0}},
        {"remessa para conserto", "SAIDA", 5915, {0, 0, 0, 327}},
        {"compra de produtor", "ENTRADA", 1102, {0, 0, 0, 327}},
        {"devolução do cliente", "ENTRADA", 1202, {328, 0, 328, 0}},
    };
    for (const auto& c : casos)
        for (int finalidade = 0; finalidade < 4; ++finalidade)
            for (const int forma : {1, 4}) {
                // An entry note on terms owes payables, which "Gerar" writes (another test).
                if (forma == 4 && QByteArray(c.operacao) == "ENTRADA") continue;
                const int rejeicao = c.rejeicao[finalidade];
                SCOPED_TRACE(QStringLiteral("%1 (%2), finalidade %3, forma %4")
                                 .arg(QString::fromUtf8(c.classe))
                                 .arg(c.cfop)
                                 .arg(finalidade)
                                 .arg(forma)
                                 .toStdString());
                conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 100 WHERE CODIGO = :P"),
                             {{QStringLiteral("P"), prod}});
                const int v = notaDe(c.operacao, QByteArray::number(finalidade).constData(), c.cfop, forma);
                const int parcelasAntes = contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), v);
                const int numeradas = sequencia();
                const int enviadas = sefaz.count(Svc::Authorisation);
                const Money gavetaAntes = gaveta(caixa);

                const TResultadoNFe r = emitir(v);
                if (rejeicao == 0) {
                    EXPECT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
                    continue;
                }
                EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada) << r.Mensagem.toStdString();
                EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("A SEFAZ rejeita esta NF-e (rejeição %1): ").arg(rejeicao)))
                    << r.Mensagem.toStdString();
                EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("o CFOP %1 ").arg(c.cfop))) << r.Mensagem.toStdString();
                EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
                EXPECT_EQ(col(v, "STATUS"), QStringLiteral("ABERTO"));
                EXPECT_EQ(sequencia(), numeradas);
                EXPECT_EQ(sefaz.count(Svc::Authorisation), enviadas);
                EXPECT_EQ(caixaRows(v), 0);
                EXPECT_EQ(gaveta(caixa), gavetaAntes);
                EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), v), parcelasAntes);
                EXPECT_EQ(estoqueDaNota(v), 0);
                EXPECT_EQ(estoque(), Money(100));
            }
    conservado();

    // The whole text, and a note of two operations: only the code that does not fit is named,
    // before anything else the note would be refused for (here, mixing a sale with a return).
    const struct {
        const char* finalidade;
        int outro;
        QString mensagem;
    } mistas[] = {
        {"3", 5102,
         QStringLiteral("A SEFAZ rejeita esta NF-e (rejeição 327): uma nota de devolução só leva CFOP de devolução de "
                        "mercadoria, e o CFOP 5102 não é de devolução.\r\nUse nos itens o CFOP de devolução da operação "
                        "(1202, 2202, 5202, 6202...) ou escolha outra finalidade. Nada foi enviado nem lançado.")},
        {"0", 5102,
         QStringLiteral("A SEFAZ rejeita esta NF-e (rejeição 328): o CFOP 5202 é de devolução de mercadoria e só pode ir "
                        "numa nota de finalidade DEVOLUÇÃO (ou COMPLEMENTAR).\r\nEscolha a finalidade DEVOLUÇÃO e informe "
                        "a chave da nota devolvida, ou use outro CFOP nos itens. Nada foi enviado nem lançado.")},
    };
    produto(QStringLiteral("B1"), {{QStringLiteral("ESTOQUESALDO"), Money(50)}});
    for (const auto& c : mistas) {
        SCOPED_TRACE(c.finalidade);
        const int v = notaDe("SAIDA", c.finalidade, 5202, 1);
        ASSERT_EQ(itens(v, {TNovoItemNFe(QStringLiteral("B1"), Money(1))}), QString());
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = :C WHERE CODIGO = :V AND ITEM = 2"),
                     {{QStringLiteral("C"), c.outro}, {QStringLiteral("V"), v}});
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada);
        EXPECT_EQ(r.Mensagem, c.mensagem);
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
        EXPECT_EQ(estoqueDaNota(v), 0);
    }
}

// "Another exit" and "another entry" (x949) may or may not be paid: the payment form says so.
// Without one the document says tPag 90, bills nothing and nothing is booked; with one the note
// books what the form says, as a sale or a purchase does. After the cancellation nothing is
// left, and the money check agrees each time. Beside a sale, an x949 item without a payment
// form is an operation without payment: the note is refused as mixed.
TEST_F(DinheiroNFeTest, AnOperationThatMayOrMayNotBePaidFollowsItsPaymentForm)
{
    enum Dinheiro { Nada, Recebe, Paga };
    const struct Caso {
        const char* nome;
        const char* operacao;
        int cfop;
        int forma;
        Dinheiro caixa, banco;
        int devidas;
        const char* tPag;
    } casos[] = {
        {"outra saída sem forma de pagamento", "SAIDA", 5949, 0, Nada, Nada, 0, "90"},
        {"outra saída em dinheiro", "SAIDA", 5949, 1, Recebe, Nada, 0, "01"},
        {"outra saída no PIX", "SAIDA", 5949, 6, Nada, Recebe, 0, "20"},
        {"outra saída no crediário", "SAIDA", 5949, 4, Nada, Nada, 2, "05"},
        {"outra entrada sem forma de pagamento", "ENTRADA", 1949, 0, Nada, Nada, 0, "90"},
        {"outra entrada em dinheiro", "ENTRADA", 1949, 1, Paga, Nada, 0, "01"},
        {"outra entrada no PIX", "ENTRADA", 1949, 6, Nada, Paga, 0, "20"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
        const int v = notaDe(c.operacao, "0", c.cfop, c.forma);
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        const auto sinal = [&](Dinheiro d) { return d == Recebe ? total : d == Paga ? -total : Money(); };
        const Money pixAntes = saldoPix();

        const TResultadoNFe r = emitir(v);
        ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        EXPECT_EQ(caixaDaVenda(v), sinal(c.caixa));
        EXPECT_EQ(saldoPix(), pixAntes + sinal(c.banco));
        EXPECT_EQ(devidas(v), c.devidas);
        const QByteArray documento = lerArquivo(col(v, "NFE_ARQUIVO"));
        EXPECT_TRUE(documento.contains("<tPag>" + QByteArray(c.tPag) + "</tPag>")) << documento.toStdString();
        const bool paga = QByteArray(c.tPag) != "90";
        EXPECT_EQ(documento.contains("<cobr>"), paga) << documento.toStdString();
        EXPECT_TRUE(documento.contains(paga ? "<vPag>" + total.format(2).replace(u',', u'.').toLatin1() + "</vPag>"
                                            : QByteArray("<vPag>0.00</vPag>")))
            << documento.toStdString();
        conservado();

        const TResultadoEventoNFe cancelada = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("nota emitida por engano"));
        ASSERT_TRUE(cancelada.Ok) << cancelada.Mensagem.toStdString();
        EXPECT_EQ(caixaDaVenda(v), Money());
        EXPECT_EQ(saldoPix(), pixAntes);
        EXPECT_EQ(devidas(v), 0);
        conservado();
    }

    // Beside a sale: paid with the sale's form, unpaid (and so refused) without one.
    produto(QStringLiteral("B1"), {{QStringLiteral("ESTOQUESALDO"), Money(50)}});
    for (const int forma : {1, 0}) {
        SCOPED_TRACE(forma);
        const int v = notaDe("SAIDA", "0", 5102, forma);
        ASSERT_EQ(itens(v, {TNovoItemNFe(QStringLiteral("B1"), Money(1))}), QString());
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = 5949 WHERE CODIGO = :V AND ITEM = 2"),
                     {{QStringLiteral("V"), v}});
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        const TResultadoNFe r = emitir(v);
        if (forma == 1) {
            ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
            EXPECT_EQ(dinheiroDaVenda(v), total);
        } else {
            EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada);
            EXPECT_EQ(r.Mensagem, QStringLiteral("A nota mistura operações com pagamento (5102) e sem pagamento (5949): "
                                                 "emita-as em notas separadas."));
            EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
            EXPECT_EQ(caixaRows(v), 0);
        }
        conservado();
    }
}

// An entry note the shop issues for a purchase from a person, on terms: "Gerar" writes its
// instalments as payables to that person (the supplier register's row of the customer's
// CPF/CNPJ, written from the customer's register the first time and found again after), none
// as a receivable. They are not paid before the note is authorised; the document carries them
// as its duplicates; nothing leaves the register. The note's cancellation cancels them, and is
// refused, before the authority is asked, while one of them is paid.
TEST_F(DinheiroNFeTest, AnEntryNoteOnTermsOwesItsPersonTheInstalments)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (4, 60)"));
    const auto fornecedores = [&] {
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR WHERE CPF_CNPJ = '12.345.678/0001-95' "
                                   "AND NOME = 'CLIENTE CONTRIBUINTE LTDA'"))
            .toInt();
    };
    const auto pagarPrimeira = [&](int v) {
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Pagar;
        d.Codigo = conn.scalar(QStringLiteral("SELECT CODIGO FROM FIN_CTAPAGAR WHERE ID_VENDA = :V AND PARCELA = 1"),
                               {{QStringLiteral("V"), v}})
                       .toInt();
        d.DataPagamento = QDate::currentDate();
        d.Valores.ValorPago =
            conn.scalar(QStringLiteral("SELECT VALOR FROM FIN_CTAPAGAR WHERE CODIGO = :C"), {{QStringLiteral("C"), d.Codigo}})
                .toMoney();
        d.Destino = TDestinoBaixa::Caixa;
        d.Caixa = caixa;
        return TBaixaTitulos::Baixar(conn, financeiro(), d);
    };
    TEntradaNFe e = entrada();
    const int v = notaEntrada();
    const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);

    // Without its instalments the note is not issued.
    const TResultadoNFe semParcelas = emitir(v);
    EXPECT_EQ(semParcelas.Desfecho, TDesfechoNFe::Recusada);
    EXPECT_EQ(semParcelas.Mensagem, QStringLiteral("Por favor, gere as parcelas do faturamento."));
    EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));

    EXPECT_EQ(fornecedores(), 0);
    const TResultadoParcelas p = e.GerarParcelas(v);
    ASSERT_TRUE(p.Gerou) << p.Mensagem.toStdString();
    ASSERT_EQ(p.Parcelas.size(), 2u);
    EXPECT_EQ(fornecedores(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), v), 0);
    EXPECT_EQ(aPagar(v), 2);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}})
                  .toMoney(),
              total);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR P JOIN CAD_FORNECEDOR F ON F.CODIGO = P.FORNECEDOR "
                                    "WHERE P.ID_VENDA = :V AND F.CPF_CNPJ = '12.345.678/0001-95'"),
                     v),
              2);
    EXPECT_EQ(e.SomarParcelas(v), total);
    EXPECT_EQ(e.Parcelas(v).size(), 2u);

    // Not paid before the note is authorised.
    try {
        pagarPrimeira(v);
        ADD_FAILURE() << "a payable of a note not yet authorised was paid";
    } catch (const TErroValorInvalido& erro) {
        EXPECT_EQ(erro.message(), QStringLiteral("O documento %1/001 é de uma NF-e de entrada ainda não autorizada (venda %1): "
                                                 "ele só pode ser pago depois de autorizada a nota.")
                                      .arg(v));
    }
    EXPECT_EQ(aPagar(v), 2);

    const Money gavetaAntes = gaveta(caixa);
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    const QByteArray documento = lerArquivo(col(v, "NFE_ARQUIVO"));
    EXPECT_TRUE(documento.contains("<tPag>05</tPag>")) << documento.toStdString();
    EXPECT_EQ(documento.count("<dup>"), 2) << documento.toStdString();
    EXPECT_EQ(caixaRows(v), 0);
    EXPECT_EQ(gaveta(caixa), gavetaAntes);
    EXPECT_EQ(aPagar(v), 2);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V AND NOTAFISCAL = :N"),
                          {{QStringLiteral("V"), v}, {QStringLiteral("N"), col(v, "NUMERO_NOTAFISCAL")}})
                  .toInt(),
              2);
    conservado();

    // The cancellation cancels what the note owed.
    const TResultadoEventoNFe cancelada = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("nota emitida por engano"));
    ASSERT_TRUE(cancelada.Ok) << cancelada.Mensagem.toStdString();
    EXPECT_EQ(aPagar(v), 0);
    EXPECT_EQ(aPagar(v, "CENCELADO"), 2);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT SUM(VALOR_SALDO) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}})
            .toMoney(),
        Money());
    conservado();

    // A second note to the same person finds the supplier written the first time; one of its
    // instalments paid keeps it from being cancelled, until the payment is reversed.
    const int outra = notaEntrada();
    ASSERT_TRUE(e.GerarParcelas(outra).Gerou);
    EXPECT_EQ(fornecedores(), 1);
    ASSERT_EQ(emitir(outra).Desfecho, TDesfechoNFe::Autorizada);
    const Money primeira = e.Parcelas(outra).at(0).Valor;
    const TResultadoBaixa paga = pagarPrimeira(outra);
    EXPECT_TRUE(paga.Quitado);
    EXPECT_EQ(gaveta(caixa), gavetaAntes - primeira);
    conservado();
    const int cancelamentos = sefaz.count(Svc::Event);
    const TResultadoEventoNFe recusada = TEventosNFe(conn, eventos()).Cancelar(outra, QStringLiteral("nota emitida por engano"));
    EXPECT_FALSE(recusada.Ok);
    EXPECT_EQ(recusada.Mensagem, QStringLiteral("A parcela %1/001 desta NF-e de entrada já foi paga (R$ %2): a nota não pode "
                                                "ser cancelada.\r\nEstorne antes o pagamento em Contas a Pagar.")
                                     .arg(outra)
                                     .arg(primeira.format(2)));
    EXPECT_EQ(sefaz.count(Svc::Event), cancelamentos);
    EXPECT_EQ(col(outra, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(aPagar(outra, "SIM"), 1);
    EXPECT_EQ(aPagar(outra), 1);
    conservado();

    TDadosEstorno estorno;
    estorno.Lado = TLadoTitulo::Pagar;
    estorno.Codigo = conn.scalar(QStringLiteral("SELECT CODIGO FROM FIN_CTAPAGAR WHERE ID_VENDA = :V AND PARCELA = 1"),
                                 {{QStringLiteral("V"), outra}})
                         .toInt();
    estorno.Caixa = caixa;
    TBaixaTitulos::Estornar(conn, financeiro(), estorno);
    const TResultadoEventoNFe depois = TEventosNFe(conn, eventos()).Cancelar(outra, QStringLiteral("nota emitida por engano"));
    ASSERT_TRUE(depois.Ok) << depois.Mensagem.toStdString();
    EXPECT_EQ(aPagar(outra, "CENCELADO"), 2);
    EXPECT_EQ(gaveta(caixa), gavetaAntes);
    conservado();

    // A note whose use is denied documents no purchase: its person is owed nothing.
    const int negada = notaEntrada();
    ASSERT_TRUE(e.GerarParcelas(negada).Gerou);
    sefaz.pushMode(Svc::Authorisation, SefazStandIn::Mode::Denied);
    EXPECT_EQ(emitir(negada).Desfecho, TDesfechoNFe::Denegada);
    EXPECT_EQ(aPagar(negada), 0);
    EXPECT_EQ(aPagar(negada, "CENCELADO"), 2);
    conservado();
}

// The person of an entry note on terms is whoever its header names when it is issued: a change
// of the header's customer takes the payables to the new person's supplier row (his CPF's
// digits, whatever its mask) in the same posting, so the note is authorised naming him and owes
// him; a note whose payables are owed to someone else (its person changed around the header)
// is refused before its number, nothing sent; the change is refused, nothing changed, while a
// payable was paid, and when the new person is nobody or the default consumer.
TEST_F(DinheiroNFeTest, AnEntryNotesPayablesAreOwedToThePersonItsHeaderNames)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (4, 60)"));
    TEntradaNFe e = entrada();
    const int jose = cliente({{QStringLiteral("NOME"), QStringLiteral("JOSE")},
                              {QStringLiteral("TIPO"), QStringLiteral("FISICA")},
                              {QStringLiteral("CPF_CNPJ"), QStringLiteral("111.444.777-35")},
                              {QStringLiteral("INSC_ESTADUAL"), Value()},
                              {QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("9")}});
    // JOSE is in the supplier register already, his CPF stored without its mask.
    const int fornecedorJose =
        inserir(QStringLiteral("CAD_FORNECEDOR"),
                {{QStringLiteral("NOME"), QStringLiteral("JOSE")}, {QStringLiteral("CPF_CNPJ"), QStringLiteral("11144477735")}});
    const auto trocar = [&](int v, int pessoa) {
        TCabecalhoNFe c = e.Ler(v).Cabecalho;
        c.Cliente = pessoa;
        e.GravarCabecalho(v, c);
    };

    const int v = notaEntrada();
    ASSERT_TRUE(e.GerarParcelas(v).Gerou);
    const QString contribuinte = credores(v);
    ASSERT_NE(contribuinte, QString::number(fornecedorJose));
    trocar(v, jose);
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "ID_CLIENTE").toInt(), jose);
    EXPECT_EQ(credores(v), QString::number(fornecedorJose));
    EXPECT_EQ(aPagar(v), 2);
    conservado();
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    const QByteArray documento = lerArquivo(col(v, "NFE_ARQUIVO"));
    EXPECT_TRUE(documento.contains("<CPF>11144477735</CPF>")) << documento.toStdString();
    EXPECT_EQ(documento.count("<dup>"), 2);
    EXPECT_EQ(credores(v), QString::number(fornecedorJose));
    conservado();

    // The person changed around the header (a bare write of the note's customer): the payables
    // are CLIENTE CONTRIBUINTE LTDA's and the note JOSE's, so it is not issued and spends no
    // number; saved again through the header, they follow JOSE and the note goes.
    const int contornada = notaEntrada();
    ASSERT_TRUE(e.GerarParcelas(contornada).Gerou);
    conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CLIENTE = :J WHERE CODIGO = :V"),
                 {{QStringLiteral("J"), jose}, {QStringLiteral("V"), contornada}});
    const int numero = sequencia();
    const int envios = sefaz.count(Svc::Authorisation);
    const TResultadoNFe recusada = emitir(contornada);
    EXPECT_EQ(recusada.Desfecho, TDesfechoNFe::Recusada);
    EXPECT_EQ(recusada.Mensagem,
              QStringLiteral("A parcela %1/001 desta NF-e de entrada é devida a CLIENTE CONTRIBUINTE LTDA (12.345.678/0001-95), "
                             "e a pessoa da nota é JOSE (111.444.777-35): o valor seria pago a outra pessoa.\r\nGrave a nota "
                             "novamente (as parcelas passam à pessoa da nota) ou exclua as parcelas e gere-as de novo.")
                  .arg(contornada));
    EXPECT_EQ(col(contornada, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
    EXPECT_EQ(sequencia(), numero);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), envios);
    trocar(contornada, jose);
    EXPECT_EQ(credores(contornada), QString::number(fornecedorJose));
    EXPECT_EQ(emitir(contornada).Desfecho, TDesfechoNFe::Autorizada);
    conservado();

    // Refusals: nothing changes, neither the note's person nor whom its payables are owed to.
    const int consumidor = cliente({{QStringLiteral("NOME"), QStringLiteral("CONSUMIDOR FINAL")},
                                    {QStringLiteral("CPF_CNPJ"), Value()},
                                    {QStringLiteral("INSC_ESTADUAL"), Value()}});
    struct Caso {
        const char* nome;
        int pessoa;
        bool paga; // the first payable paid, as a program that let it be paid before the authorisation left it
        const char* mensagem; // %1 the note
    };
    const Caso casos[] = {
        {"a paid payable", jose, true,
         "A parcela %1/001 desta NF-e de entrada já foi paga (R$ 10,00) a CLIENTE CONTRIBUINTE LTDA (12.345.678/0001-95): a "
         "pessoa da nota não pode ser trocada.\r\nEstorne antes o pagamento em Contas a Pagar. Nada foi alterado."},
        {"nobody", 0, false,
         "Esta NF-e de entrada tem parcelas a pagar à pessoa da nota: troque-a por outra pessoa identificada, nunca por "
         "nenhuma nem pelo consumidor padrão.\r\nPara tirar a pessoa, exclua antes as parcelas na aba de pagamento. Nada "
         "foi alterado."},
        {"the default consumer", consumidor, false,
         "Esta NF-e de entrada tem parcelas a pagar à pessoa da nota: troque-a por outra pessoa identificada, nunca por "
         "nenhuma nem pelo consumidor padrão.\r\nPara tirar a pessoa, exclua antes as parcelas na aba de pagamento. Nada "
         "foi alterado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int n = notaEntrada();
        ASSERT_TRUE(e.GerarParcelas(n).Gerou);
        if (c.paga)
            conn.execute(QStringLiteral("UPDATE FIN_CTAPAGAR SET VALOR_PAGO = 10, DATA_PAGTO = CURRENT_DATE, QUITADO = 'SIM' "
                                        "WHERE ID_VENDA = :V AND PARCELA = 1"),
                         {{QStringLiteral("V"), n}});
        try {
            trocar(n, c.pessoa);
            ADD_FAILURE() << "the person was changed";
        } catch (const TErroValorInvalido& erro) {
            EXPECT_EQ(erro.message(), QString::fromUtf8(c.mensagem).arg(n));
        }
        EXPECT_EQ(coluna(QStringLiteral("VENDAS"), n, "ID_CLIENTE").toInt(), cli);
        EXPECT_EQ(credores(n), contribuinte);
    }
}

// A person without a CPF/CNPJ (a producer "ISENTO", none typed) is owed on a supplier row written
// for him, found again by him, never on another person's row that holds the same word (or none).
TEST_F(DinheiroNFeTest, APersonWithoutADocumentIsOwedOnASupplierRowOfHisOwn)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (4, 60)"));
    TEntradaNFe e = entrada();
    const int outroIsento = inserir(QStringLiteral("CAD_FORNECEDOR"), {{QStringLiteral("NOME"), QStringLiteral("OUTRO ISENTO")},
                                                                       {QStringLiteral("CPF_CNPJ"), QStringLiteral("ISENTO")}});
    const int semDocumento =
        inserir(QStringLiteral("CAD_FORNECEDOR"), {{QStringLiteral("NOME"), QStringLiteral("FORNECEDOR SEM DOCUMENTO")}});
    QSet<QString> vistos = {QString::number(outroIsento), QString::number(semDocumento)};
    for (const char* documento : {"ISENTO", "", "isento"}) {
        SCOPED_TRACE(documento);
        const QString nome = QStringLiteral("PRODUTOR %1").arg(vistos.size());
        const int produtor = cliente({{QStringLiteral("NOME"), nome},
                                      {QStringLiteral("TIPO"), QStringLiteral("FISICA")},
                                      {QStringLiteral("CPF_CNPJ"), *documento ? Value(QString::fromLatin1(documento)) : Value()},
                                      {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("ISENTO")},
                                      {QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("9")}});
        const int v = notaEntrada(produtor);
        const TResultadoParcelas p = e.GerarParcelas(v);
        ASSERT_TRUE(p.Gerou) << p.Mensagem.toStdString();
        const QString credor = credores(v);
        EXPECT_FALSE(vistos.contains(credor)) << "owed to another person's row " << credor.toStdString();
        vistos.insert(credor);
        EXPECT_EQ(coluna(QStringLiteral("CAD_FORNECEDOR"), credor.toInt(), "NOME").toString(), nome);
        EXPECT_EQ(coluna(QStringLiteral("CAD_FORNECEDOR"), credor.toInt(), "ID_CLIENTE").toInt(), produtor);
        // His next note finds his row.
        const int outra = notaEntrada(produtor);
        ASSERT_TRUE(e.GerarParcelas(outra).Gerou);
        EXPECT_EQ(credores(outra), credor);
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
}

// An NF-e on store credit whose use the authority denies documents no sale: what its customer
// still owed is cancelled with the denial, as the note's cancellation would (a receipt already
// made stays as it is, its balance cancelled with the rest); nothing is left for the check.
TEST_F(DinheiroNFeTest, ADeniedStoreCreditNoteLeavesNothingOwed)
{
    const int v = notaAberta(4);
    parcelas(v);
    TDadosBaixa d;
    d.Lado = TLadoTitulo::Receber;
    d.Codigo = conn.scalar(QStringLiteral("SELECT CODIGO FROM FIN_CTARECEBER WHERE IDVENDA = :V AND PARCELA = 1"),
                           {{QStringLiteral("V"), v}})
                   .toInt();
    d.DataPagamento = QDate::currentDate();
    d.Valores.ValorPago = Money(2);
    d.Destino = TDestinoBaixa::Caixa;
    d.Caixa = caixa;
    d.GerarParcela = true;
    ASSERT_GT(TBaixaTitulos::Baixar(conn, financeiro(), d).Parcela, 0);
    EXPECT_EQ(devidas(v), 2);

    sefaz.pushMode(Svc::Authorisation, SefazStandIn::Mode::Denied);
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Denegada) << r.Mensagem.toStdString();
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("DENEGADO"));
    EXPECT_EQ(devidas(v), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'CENCELADO' "
                                    "AND MOTIVO_BAIXA = 999 AND VALOR_SALDO = 0"),
                     v),
              2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'SIM' "
                                    "AND VALOR_PAGO = 2"),
                     v),
              1);
    const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
    EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
}
