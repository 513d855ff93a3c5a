// An NF-e books only the money its operation moves, against the tax authority's stand-in: a
// sale (and its billing for a future delivery) receives its payment once; an adjustment, a
// return either way, a remittance, the delivery of a sale billed before carry none (the
// document says tPag 90, nothing is booked, nothing is owed); an entry note the shop issues for
// a purchase pays its value out of the register or the PIX account. The cancellation reverses
// exactly what the issue booked, and the money check expects what the operation says.
#include "EmissaoNFeTeste.h"
#include <gtest/gtest.h>

#include "domain/TConservacaoDinheiro.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "invoices/TEventosNFe.h"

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

// An entry note the shop pays is paid now, in cash from the register or by PIX: a payment on
// terms or by card is refused before the number, said why; and the cash must be in the drawer.
TEST_F(DinheiroNFeTest, AnEntryNoteThePurchaserPaysIsPaidInCashOrByPix)
{
    struct Caso {
        const char* nome;
        int forma;
        Money abertura;
        QString mensagem;
    } casos[] = {
        {"crediário", 4, Money(100),
         QStringLiteral("Nesta NF-e de entrada a loja paga o valor da nota: a forma de pagamento deve ser Dinheiro (sai do "
                        "caixa) ou PIX (sai da conta do PIX).\r\nUma compra a prazo é lançada em Contas a Pagar.")},
        {"cartão de débito", 2, Money(100),
         QStringLiteral("Nesta NF-e de entrada a loja paga o valor da nota: a forma de pagamento deve ser Dinheiro (sai do "
                        "caixa) ou PIX (sai da conta do PIX).\r\nUma compra a prazo é lançada em Contas a Pagar.")},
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
