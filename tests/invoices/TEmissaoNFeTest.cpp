// The issue of an invoice's NF-e against the tax authority's stand-in: numbered once, sent,
// and only an authorised note closed and booked (result, stock exit, cash or bank row, the
// order invoiced) in one posting; a denied note books nothing; a refused one stays open with
// its number; a lost answer, a duplicate or an unreachable authority settled by the key, never
// by another number; the refusals spend no number. Under ZORV_FISCAL_OUT every authorised
// NF-e is kept as nfe-<key>-procNFe.xml.
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "EmissaoNFeTeste.h"
#include "domain/TBaixaTitulos.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "invoices/TEntradaNFe.h"
#include "invoices/TGeradorNFe.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/ws/SavedDocuments.h"

#include <QElapsedTimer>

#include <future>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;
using Mode = SefazStandIn::Mode;

// The cash note end to end: numbered from the sequence, authorised, stored, its stock taken
// out, one cash row, closed; a second F3 does nothing twice.
TEST_F(EmissaoNFeTest, CashNoteAuthorisedEndToEnd)
{
    const int v = notaAberta(1);
    const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney();
    ASSERT_GT(total, Money());
    TEmissaoNFe e(conn, configuracao());
    EXPECT_TRUE(e.PrimeiraTransmissao(v));
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(sequencia(), 11);
    esperarAutorizada(v, 11);
    EXPECT_EQ(r.Codigo, 100);
    EXPECT_TRUE(textos.contains(QStringLiteral("Enviando dados da NFe..."))) << textos.join(u'|').toStdString();

    db::Query q(conn, QStringLiteral("SELECT TIPO_MOVIMENTO, ESPECIE, VLR_CREDITO, HISTORICO, ID_CAIXA, NOTAFISCAL "
                                     "FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"));
    q.bind(QStringLiteral("V"), v).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A VISTA"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(q.value(2).toMoney(), total);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("ORIGEM: NFE | CÓDIGO DA VENDA: %1 | TIPO DE MOVIMENTAÇÃO: A VISTA").arg(v));
    EXPECT_EQ(q.value(4).toInt(), caixa);
    EXPECT_EQ(q.value(5).toInt(), 11);
    EXPECT_FALSE(q.next());

    const TResultadoNFe outra = emitir(v);
    EXPECT_TRUE(outra.JaFechada);
    EXPECT_EQ(outra.Desfecho, TDesfechoNFe::Autorizada);
    EXPECT_EQ(caixaRows(v), 1);
    EXPECT_EQ(saidas(v), 1);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);
    EXPECT_EQ(sequencia(), 11);
}

// PIX: no cash row, one credit on the company's PIX account (its balance moved with it); the
// imported order becomes invoiced in the same posting.
TEST_F(EmissaoNFeTest, PixGoesToTheBankAndTheOrderIsInvoiced)
{
    const int pedido = conn.scalar(QStringLiteral("INSERT INTO PEDIDOS (EMPRESA, CLIENTE, STATUS) VALUES (1, :C, 'ABERTO') "
                                                  "RETURNING CODIGO"),
                                   {{QStringLiteral("C"), cli}})
                           .toInt();
    const int v = notaAberta(6, {{QStringLiteral("ID_PEDIDO"), pedido}});
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    esperarAutorizada(v, 11);
    EXPECT_EQ(caixaRows(v), 0);
    db::Query q(conn, QStringLiteral("SELECT CTA_CORRENTE, DC, DOCUMENTO, VLR_CREDITO FROM CONTA_CORRENTE_MOVIMENTO "
                                     "WHERE HISTORICO = :H"));
    q.bind(QStringLiteral("H"), QStringLiteral("ORIGEM: NFE | CÓDIGO DA VENDA: %1 | RECEBIMENTO DE PIX").arg(v)).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), contaPix);
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("CREDITO"));
    EXPECT_EQ(q.value(2).toString().trimmed(), QStringLiteral("11"));
    const Money valor = q.value(3).toMoney();
    EXPECT_EQ(valor, coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney());
    EXPECT_FALSE(q.next());
    EXPECT_EQ(coluna(QStringLiteral("CONTA_CORRENTE"), contaPix, "SALDO").toMoney(), valor);
    EXPECT_EQ(coluna(QStringLiteral("PEDIDOS"), pedido, "STATUS").toString().trimmed(), QStringLiteral("FATURADO"));
}

// What the authority answers, and what is left: only 100 closes and books.
TEST_F(EmissaoNFeTest, EachAnswerLeavesTheNoteAsItShould)
{
    struct Caso {
        const char* nome;
        Mode modo;
        int timeoutMs;
        TDesfechoNFe desfecho;
        const char* codigo; // NFE_SITUACAOCODIGO stored
        const char* situacao; // STATUS
    };
    const Caso casos[] = {
        {"denied 302", Mode::Denied, 5000, TDesfechoNFe::Denegada, "302", "DENEGADO"},
        {"rejected 225", Mode::SchemaRejection, 5000, TDesfechoNFe::Rejeitada, "225", "ABERTO"},
        {"transport error", Mode::Stalled, 700, TDesfechoNFe::Pendente, "1", "ABERTO"},
        {"unreachable", Mode::Unavailable, 5000, TDesfechoNFe::Pendente, "1", "ABERTO"},
    };
    // The status service does not answer either: nothing is sent, the number is kept.
    {
        const int v = notaAberta(1);
        sefaz.pushMode(Svc::Status, Mode::Stalled);
        const TResultadoNFe r = emitir(v, configuracao(700));
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Pendente) << r.Mensagem.toStdString();
        EXPECT_EQ(sefaz.count(Svc::Authorisation), 0);
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("11"));
        EXPECT_TRUE(col(v, "NFE_CHAVEACESSO").isEmpty());
        EXPECT_EQ(caixaRows(v), 0);
        // The authority back: the same number, authorised.
        ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("11"));
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
    }
    int numero = 11;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = notaAberta(1);
        sefaz.pushMode(Svc::Authorisation, c.modo);
        const TResultadoNFe r = emitir(v, configuracao(c.timeoutMs));
        ++numero;
        EXPECT_EQ(r.Desfecho, c.desfecho) << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Mensagem.isEmpty());
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QString::number(numero));
        EXPECT_EQ(col(v, "NFE_SITUACAOCODIGO"), QString::fromLatin1(c.codigo));
        EXPECT_EQ(col(v, "STATUS"), QString::fromLatin1(c.situacao));
        EXPECT_EQ(col(v, "NFE_CHAVEACESSO").size(), 44);
        EXPECT_EQ(caixaRows(v), 0);
        EXPECT_EQ(saidas(v), 0);
        EXPECT_EQ(estoque(), Money(50));
        if (c.desfecho == TDesfechoNFe::Denegada) {
            // Spent: a second F3 sends nothing.
            const int envios = sefaz.count(Svc::Authorisation);
            EXPECT_TRUE(emitir(v).JaFechada);
            EXPECT_EQ(sefaz.count(Svc::Authorisation), envios);
            continue;
        }
        // Sent again (fixed, or the authority back): the same number and key, authorised,
        // booked once.
        const QString chave = col(v, "NFE_CHAVEACESSO");
        const TResultadoNFe de_novo = emitir(v);
        ASSERT_EQ(de_novo.Desfecho, TDesfechoNFe::Autorizada) << de_novo.Mensagem.toStdString();
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QString::number(numero));
        EXPECT_EQ(col(v, "NFE_CHAVEACESSO"), chave);
        EXPECT_EQ(caixaRows(v), 1);
        // put the stock back for the next case's figures
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
    }
    EXPECT_EQ(sequencia(), numero);
}

// The pending notes of the list: the authority was unreachable; later they are sent again,
// each asked by its key first, with the same number.
TEST_F(EmissaoNFeTest, PendingNotesAreSentLaterWithTheSameNumber)
{
    const int a = notaAberta(1), b = notaAberta(5);
    sefaz.setMode(Svc::Authorisation, Mode::Unavailable);
    EXPECT_EQ(emitir(a).Desfecho, TDesfechoNFe::Pendente);
    EXPECT_EQ(emitir(b).Desfecho, TDesfechoNFe::Pendente);
    TEmissaoNFe e(conn, configuracao());
    EXPECT_EQ(e.Pendentes(), (std::vector<int>{a, b}));
    sefaz.setMode(Svc::Authorisation, Mode::Normal);
    const std::vector<TResultadoNFe> r = e.EnviarPendentes();
    ASSERT_EQ(r.size(), 2u);
    for (const TResultadoNFe& x : r) guardar(x);
    EXPECT_EQ(r[0].Desfecho, TDesfechoNFe::Autorizada) << r[0].Mensagem.toStdString();
    EXPECT_EQ(r[1].Desfecho, TDesfechoNFe::Autorizada) << r[1].Mensagem.toStdString();
    EXPECT_EQ(col(a, "NUMERO_NOTAFISCAL"), QStringLiteral("11"));
    EXPECT_EQ(col(b, "NUMERO_NOTAFISCAL"), QStringLiteral("12"));
    EXPECT_GE(sefaz.count(Svc::ProtocolQuery), 2); // each key asked before it was sent again
    EXPECT_TRUE(e.Pendentes().empty());
    EXPECT_EQ(sequencia(), 12);
    db::Query q(conn, QStringLiteral("SELECT ESPECIE FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"));
    q.bind(QStringLiteral("V"), b).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("CHEQUE"));
}

// The answer lost (a time-out after the authority processed it), and a terminal that sent
// the document and went down before storing anything (204): both settled by the key, with the
// protocol the authority holds; one number.
TEST_F(EmissaoNFeTest, LostAnswerAndDuplicateAreSettledByTheKey)
{
    {
        const int v = notaAberta(1);
        sefaz.pushMode(Svc::Authorisation, Mode::Timeout);
        const TResultadoNFe r = emitir(v, configuracao(700));
        ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        esperarAutorizada(v, 11);
        EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);
    }
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"), {{QStringLiteral("P"), prod}});
    {
        const int v = notaAberta(1, {{QStringLiteral("NUMERO_NOTAFISCAL"), 12}});
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_SEQUENCIA = 12 WHERE EMPRESA = 1"));
        const TConfigEmissaoNFe c = configuracao();
        // The first terminal's document, sent a minute earlier: authorised, nothing stored.
        fiscal::NFe doc = TGeradorNFe(conn, 1).Gerar(v, QStringLiteral("SAIDA"), QDateTime::currentDateTime().addSecs(-60));
        const fiscal::Signer signer(
            fiscal::Certificate::fromPfx(c.WebServices.certificate.pfx, c.WebServices.certificate.password));
        const fiscal::SignedDocument s = fiscal::DocumentSigner::sign(doc, signer);
        ASSERT_TRUE(fiscal::ws::SefazClient(c.WebServices).authorise(s.xml).authorised());

        const TResultadoNFe r = emitir(v, c);
        ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        esperarAutorizada(v, 12);
        EXPECT_EQ(col(v, "NFE_CHAVEACESSO"), s.accessKey);
        // the stored document is the one authorised first
        EXPECT_TRUE(lerArquivo(col(v, "NFE_ARQUIVO")).contains(fiscal::ws::digestOf(s.xml).toLatin1()));
        EXPECT_EQ(sequencia(), 12);
    }
}

// Refused before anything is numbered or sent.
TEST_F(EmissaoNFeTest, RefusalsSpendNoNumber)
{
    struct Caso {
        const char* nome;
        int forma;
        db::Params extras;
        TPendenciaNFe pendencia;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"return without referenced key",
         1,
         {{QStringLiteral("FINALIDADE"), QStringLiteral("3")}, {QStringLiteral("CFOP"), 5202}},
         TPendenciaNFe::ChaveReferenciada,
         "Informe a chave referenciada"},
        {"credit card without brand",
         3,
         {{QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("AUT123")}},
         TPendenciaNFe::Cartao,
         "Lancar tados do cartão"},
        {"credit card without authorisation",
         3,
         {{QStringLiteral("CARTAO_TPBANDEIRA"), 1}},
         TPendenciaNFe::Cartao,
         "Lancar tados do cartão"},
        {"store credit without instalments", 4, {}, TPendenciaNFe::Parcelas, "Por favor, gere as parcelas do faturamento."},
        // the default consumer owes nothing: no receivable is made for it
        {"store credit for the default consumer",
         4,
         {{QStringLiteral("ID_CLIENTE"), cliente({{QStringLiteral("NOME"), QStringLiteral("CONSUMIDOR FINAL")}})}},
         TPendenciaNFe::Dados,
         "\"CONSUMIDOR FINAL\" é o consumidor padrão: não pode comprar a prazo (crediário, cheque ou parcelas).\r\n"
         "Informe o cliente que vai pagar, cadastrado com nome e CPF/CNPJ."},
        {"cash without register", 1, {{QStringLiteral("ID_CAIXA"), Value()}}, TPendenciaNFe::Dados, nullptr},
        // the last: the company refuses negative stock and has 1 of the 2 units
        {"stock short",
         1,
         {},
         TPendenciaNFe::Dados,
         "Estoque insuficiente para o produto \"PRODUTO A1\".\r\nDisponível: 1,0000, na nota: 2,0000."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (QByteArray(c.nome) == "stock short") {
            empresa(QStringLiteral("CONF_ESTOQUENEGATIVO = 'NAO'"));
            conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 1 WHERE CODIGO = :P"),
                         {{QStringLiteral("P"), prod}});
        }
        const int v = notaAberta(c.forma, c.extras);
        // A return of goods returns the goods of a purchase.
        if (QByteArray(c.nome) == "return without referenced key")
            conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = 5202 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada);
        EXPECT_EQ(r.Pendencia, c.pendencia);
        if (c.mensagem) {
            EXPECT_EQ(r.Mensagem, QString::fromUtf8(c.mensagem));
        }
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("ABERTO"));
        EXPECT_EQ(caixaRows(v), 0);
        EXPECT_EQ(saidas(v), 0);
        if (c.pendencia == TPendenciaNFe::Cartao) {
            EXPECT_EQ(col(v, "CARTAO_TPINTEGRA"), QStringLiteral("1"));
        }
    }
    EXPECT_EQ(sequencia(), 10);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 0);
}

// A store-credit note whose instalment was received in the register before it was sent: its
// payment form can no longer be changed, and a note whose form was changed anyway (a database
// written before) is not sent, the received instalment never deleted and its money not booked
// again. Before, the header saved, and the issue deleted the paid instalment and booked the
// total in cash once more (40,00 in for a sale of 20,00).
TEST_F(EmissaoNFeTest, AReceivedInstalmentIsNeverDeletedNorItsMoneyBookedAgain)
{
    const int v = notaAberta(4);
    const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
    const int parcela =
        conn.scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, NOTAFISCAL, DATA, VALOR, VALOR_SALDO, "
                                   "PARCELA, DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO) VALUES (1, :V, :C, :V, CURRENT_DATE, "
                                   ":VALOR, :VALOR, 1, :D, CURRENT_DATE + 30, 'NAO', 'CREDITOLOJA', 'RECEBER') RETURNING CODIGO"),
                    {{QStringLiteral("V"), v},
                     {QStringLiteral("C"), cli},
                     {QStringLiteral("VALOR"), total},
                     {QStringLiteral("D"), QStringLiteral("%1/001").arg(v)}})
            .toInt();
    TDadosBaixa baixa;
    baixa.Lado = TLadoTitulo::Receber;
    baixa.Codigo = parcela;
    baixa.DataPagamento = QDate::currentDate();
    baixa.Valores.Valor = total;
    baixa.Valores.ValorPago = total;
    baixa.Destino = TDestinoBaixa::Caixa;
    baixa.Caixa = caixa;
    baixa.NomePessoa = QStringLiteral("CLIENTE");
    TBaixaTitulos::Baixar(conn, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}, baixa);
    const int linhasCaixa = contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :V"), caixa);
    const auto parcelaIntacta = [&] {
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE CODIGO = :V AND QUITADO = 'SIM'"), parcela),
                  1);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :V"), caixa), linhasCaixa);
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
    };
    const QString recebida = QStringLiteral("A parcela %1/001 desta NF-e já foi recebida (R$ %2)").arg(v).arg(total.format(2));

    // The header with cash as its payment form is refused, the reason said.
    TEntradaNFe entrada(conn, configuracao().Contexto);
    TCabecalhoNFe cabecalho = entrada.Ler(v).Cabecalho;
    cabecalho.FormaPagto = 1;
    try {
        entrada.GravarCabecalho(v, cabecalho);
        ADD_FAILURE() << "the payment form changed under a received instalment";
    } catch (const zorv::InvalidOperation& e) {
        EXPECT_TRUE(e.message().startsWith(recebida + QStringLiteral(": a forma de pagamento não pode ser mudada.")))
            << e.message().toStdString();
    }
    EXPECT_EQ(col(v, "ID_FORMAPAGTO"), QStringLiteral("4"));
    parcelaIntacta();

    // Changed anyway: the note is not sent and nothing is deleted or booked.
    conn.execute(QStringLiteral("UPDATE VENDAS SET ID_FORMAPAGTO = 1 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    const TResultadoNFe r = emitir(v);
    EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Pendencia, TPendenciaNFe::Parcelas);
    EXPECT_TRUE(r.Mensagem.startsWith(recebida)) << r.Mensagem.toStdString();
    EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
    EXPECT_EQ(caixaRows(v), 0);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 0);
    parcelaIntacta();
    // Nor does the routine that deletes a sale's receivables take a received one.
    EXPECT_THROW(TMovimentosFinanceiros::SQLExcluirCtaReceber(conn, 1, v), TErroValorInvalido);
    parcelaIntacta();
}

// The company's negative-stock setting means the same at the counter (the item rule the point of
// sale calls before an item enters) and on the NF-e: left empty or NULL it refuses 2 units of a
// product with 1 in stock on both; "SIM" lets both through.
TEST_F(EmissaoNFeTest, NegativeStockSettingMeansTheSameAtTheCounterAndOnTheNFe)
{
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 1 WHERE CODIGO = :P"), {{QStringLiteral("P"), prod}});
    db::Dataset produto(&conn);
    produto.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :P"));
    produto.bind(QStringLiteral("P"), prod).open();
    struct Caso {
        const char* nome;
        Value armazenado;
        bool permite;
    };
    const Caso casos[] = {{"empty", QStringLiteral(""), false}, {"NULL", Value(), false}, {"SIM", QStringLiteral("SIM"), true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QStringLiteral("CONF_ESTOQUENEGATIVO = :V"), {{QStringLiteral("V"), c.armazenado}});
        const TConfigEmissaoNFe config = configuracao();
        bool balcaoRecusou = false;
        try {
            TItensVenda(conn, config.Contexto).VerificarEstoqueItem(produto, Money(2));
        } catch (const TErroEstoque& e) {
            balcaoRecusou = true;
            EXPECT_EQ(e.message(),
                      QStringLiteral("Estoque insuficiente para o produto \"A1\".\rDisponível: 1,000, Solicitado: 2,000"));
            EXPECT_EQ(e.Titulo(), QStringLiteral("ESTOQUE INSUFICIENTE"));
        }
        const TResultadoNFe r = emitir(notaAberta(1), config);
        EXPECT_EQ(balcaoRecusou, !c.permite);
        EXPECT_EQ(r.Desfecho, c.permite ? TDesfechoNFe::Autorizada : TDesfechoNFe::Recusada) << r.Mensagem.toStdString();
    }
}

// A card-paid note with its brand and authorisation number typed is sent (VISA is brand 0 of
// the card brands); the store-credit note's instalments carry its number once it has one.
TEST_F(EmissaoNFeTest, CardNoteIsSentAndInstalmentsCarryTheNumber)
{
    const int v = notaAberta(
        3, {{QStringLiteral("CARTAO_TPBANDEIRA"), 0}, {QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("AUT123")}});
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(coluna(QStringLiteral("CAIXA_MOVIMENTO"), v, "ESPECIE", QStringLiteral("ID_VENDA")).toString().trimmed(),
              QStringLiteral("C-CREDITO"));

    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"), {{QStringLiteral("P"), prod}});
    const int p = notaAberta(4);
    const Money total = coluna(QStringLiteral("VENDAS"), p, "TOTAL_NF").toMoney();
    for (int i = 1; i <= 2; ++i)
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, NOTAFISCAL, DATA, VALOR, VALOR_SALDO, "
                           "PARCELA, DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO) VALUES (1, :V, :C, :V, CURRENT_DATE, "
                           ":VALOR, :VALOR, :I, :D, :VENC, 'NAO', 'CREDITOLOJA', 'RECEBER')"),
            {{QStringLiteral("V"), p},
             {QStringLiteral("C"), cli},
             {QStringLiteral("VALOR"), i == 1 ? total.rounded(2) - Money(5) : Money(5)},
             {QStringLiteral("I"), i},
             {QStringLiteral("VENC"), QDate::currentDate().addDays(30 * i)},
             {QStringLiteral("D"), QStringLiteral("%1/%2").arg(p).arg(i, 3, 10, QLatin1Char('0'))}});
    const TResultadoNFe rp = emitir(p);
    ASSERT_EQ(rp.Desfecho, TDesfechoNFe::Autorizada) << rp.Mensagem.toStdString();
    EXPECT_EQ(caixaRows(p), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND NOTAFISCAL = '12'"), p), 2);
}

// The state's service reports itself stopped (108): nothing is sent and the note stays pending,
// the state's virtual authoriser offered. Issued there (SP: SVC-AN), the document has tpEmis 6,
// dhCont and xJust, a key of its own and a valid signature, and is authorised and booked once.
// A note whose first document may be at the state is never re-keyed: it waits until the state
// says it holds none; a virtual authoriser stopped too leaves the note pending.
TEST_F(EmissaoNFeTest, StoppedStateServiceSendsTheNoteToTheVirtualAuthoriser)
{
    SefazStandIn svc;
    TConfigEmissaoNFe c = configuracao(700);
    c.WebServices = standInSettings(sefaz, pasta + QStringLiteral("/xml"), 55, &svc);
    c.WebServices.timeoutMs = 700;

    // A first document sent to the state with no answer: its key is kept, its fate unknown.
    const int v = notaAberta(1);
    sefaz.pushMode(Svc::Authorisation, Mode::Stalled);
    ASSERT_EQ(emitir(v, c).Desfecho, TDesfechoNFe::Pendente);
    const QString primeira = col(v, "NFE_CHAVEACESSO");
    ASSERT_EQ(primeira.size(), 44);
    EXPECT_EQ(primeira.mid(34, 1), QStringLiteral("1"));

    // The state stopped and its query unreachable: no offer, and the contingency refused.
    sefaz.setMode(Svc::Status, Mode::Unavailable);
    sefaz.setMode(Svc::ProtocolQuery, Mode::Unavailable);
    TResultadoNFe r = emitir(v, c);
    EXPECT_EQ(r.Desfecho, TDesfechoNFe::Pendente);
    EXPECT_EQ(r.TipoEmissaoSVC, 0);
    r = emitir(v, c, TFormaEmissaoNFe::ContingenciaSVC);
    EXPECT_EQ(r.Desfecho, TDesfechoNFe::Pendente);
    EXPECT_EQ(col(v, "NFE_CHAVEACESSO"), primeira);

    // The state answers the query (it holds no such document) and its status (108): the offer.
    sefaz.setMode(Svc::ProtocolQuery, Mode::Normal);
    const int enviosEstado = sefaz.count(Svc::Authorisation);
    r = emitir(v, c);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Pendente) << r.Mensagem.toStdString();
    EXPECT_EQ(r.TipoEmissaoSVC, 6);
    EXPECT_EQ(r.AutorizadorSVC, QStringLiteral("SVC-AN"));
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("SVC-AN"))) << r.Mensagem.toStdString();
    EXPECT_EQ(sefaz.count(Svc::Authorisation), enviosEstado);

    // The virtual authoriser stopped too: pending, nothing sent anywhere.
    svc.pushMode(Svc::Status, Mode::Unavailable);
    r = emitir(v, c, TFormaEmissaoNFe::ContingenciaSVC);
    EXPECT_EQ(r.Desfecho, TDesfechoNFe::Pendente);
    EXPECT_EQ(svc.count(Svc::Authorisation), 0);

    // In operation: issued there, re-keyed and signed again.
    r = emitir(v, c, TFormaEmissaoNFe::ContingenciaSVC);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    const QString chave = col(v, "NFE_CHAVEACESSO");
    EXPECT_NE(chave, primeira);
    EXPECT_EQ(chave.left(34), primeira.left(34)); // the same state, month, issuer, series and number
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("6"));
    EXPECT_TRUE(svc.isAuthorised(chave));
    EXPECT_FALSE(sefaz.isAuthorised(chave));
    EXPECT_EQ(sefaz.count(Svc::Authorisation), enviosEstado);
    EXPECT_EQ(col(v, "NFE_PROTOCOLOUSO"), svc.protocolOf(chave));
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("11"));
    EXPECT_EQ(sequencia(), 11);
    EXPECT_EQ(caixaRows(v), 1);
    EXPECT_EQ(saidas(v), 1);
    const QString arquivo = col(v, "NFE_ARQUIVO");
    const QByteArray proc = lerArquivo(arquivo);
    EXPECT_TRUE(proc.contains("<tpEmis>6</tpEmis>"));
    EXPECT_TRUE(proc.contains("<dhCont>"));
    EXPECT_TRUE(proc.contains(
        QStringLiteral("<xJust>SEFAZ SP com o serviço de autorização paralisado; NF-e emitida no SVC-AN.</xJust>").toUtf8()));
    EXPECT_EQ(xmlsecVerifyErrors(arquivo, QStringLiteral("infNFe")), QString());
}

// Two terminals press F3 on the same open note. Terminal A holds its numbering uncommitted
// (the hook before its commit) until terminal B, on a connection of its own, is seen by the
// engine's monitoring tables waiting on a lock of the numbering (the note's row, or the
// sequence); then A commits. One number is spent, the note keeps A's, B sends nothing and says
// another terminal is transmitting it. (Without the lock and the guard B's wait ended in a
// second number drawn and written over A's.) A card note: its checks write nothing on the row.
TEST_F(EmissaoNFeTest, TwoTerminalsNumberOneNoteOnce)
{
    const int v = notaAberta(
        3, {{QStringLiteral("CARTAO_TPBANDEIRA"), 0}, {QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("AUT9")}});
    const TConfigEmissaoNFe c = configuracao();
    db::Connection terminalB, monitor;
    terminalB.open(conn.params());
    monitor.open(conn.params());
    const qint64 idB = terminalB.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt64();
    TEmissaoNFe a(conn, c), b(terminalB, c);
    std::future<TResultadoNFe> fb;
    bool bEsperou = false;
    a.AntesDeConfirmarNumeracao = [&] {
        fb = std::async(std::launch::async, [&] { return b.Emitir(v); });
        QElapsedTimer relogio;
        relogio.start();
        while (!bEsperou && relogio.elapsed() < 60000 && fb.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            bEsperou = monitor
                           .scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = :A "
                                                  "AND MON$STATE = 1 AND (MON$SQL_TEXT CONTAINING 'WITH LOCK' "
                                                  "OR MON$SQL_TEXT CONTAINING 'NFE_SEQUENCIA')"),
                                   {{QStringLiteral("A"), idB}})
                           .toInt()
                       > 0;
    };
    const TResultadoNFe ra = a.Emitir(v);
    ASSERT_TRUE(fb.valid());
    const TResultadoNFe rb = fb.get();
    ASSERT_TRUE(bEsperou) << "terminal B never waited on terminal A's numbering: no race happened";
    guardar(ra);
    EXPECT_EQ(ra.Desfecho, TDesfechoNFe::Autorizada) << ra.Mensagem.toStdString();
    EXPECT_EQ(rb.Desfecho, TDesfechoNFe::Recusada) << rb.Mensagem.toStdString();
    EXPECT_TRUE(rb.Mensagem.contains(QStringLiteral("está sendo transmitida por outro terminal"))) << rb.Mensagem.toStdString();
    EXPECT_EQ(rb.Numero, 11);
    EXPECT_EQ(sequencia(), 11);
    esperarAutorizada(v, 11);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);
    EXPECT_EQ(caixaRows(v), 1);
}

// Sent, and the answer lost while the authority authorised it: the note keeps its items,
// values, customer and instalments as sent (every change refused with the reason) until the
// authority is asked by the key; then it is closed with the authorised document, and what is
// booked is what that document states.
TEST_F(EmissaoNFeTest, ASentNoteStaysAsSentUntilItsFateIsKnown)
{
    produto(QStringLiteral("B2"), {{QStringLiteral("ESTOQUESALDO"), Money(50)}});
    const int v = notaAberta(1);
    sefaz.pushMode(Svc::Authorisation, Mode::Timeout); // processed (authorised), answered too late
    sefaz.setMode(Svc::ProtocolQuery, Mode::Unavailable); // and the look-up by the key unanswered
    const TResultadoNFe r = emitir(v, configuracao(700));
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Pendente) << r.Mensagem.toStdString();
    const QString chave = col(v, "NFE_CHAVEACESSO");
    ASSERT_EQ(chave.size(), 44);
    ASSERT_TRUE(sefaz.isAuthorised(chave));
    EXPECT_EQ(col(v, "NFE_SITUACAOCODIGO"), QStringLiteral("1"));

    TContextoOperacao contexto = configuracao().Contexto;
    TEntradaNFe entrada(conn, contexto);
    const TDadosNotaNFe nota = entrada.Ler(v);
    EXPECT_FALSE(nota.Editavel());
    EXPECT_EQ(nota.SomenteLeitura, TNotaNFe::SomenteLeitura(QStringLiteral("ABERTO"), chave, QStringLiteral("1"), 11));
    EXPECT_TRUE(nota.SomenteLeitura.contains(chave)) << nota.SomenteLeitura.toStdString();
    struct Tentativa {
        const char* nome;
        std::function<void()> fazer;
    };
    TCabecalhoNFe outro = nota.Cabecalho;
    outro.Cliente = cliente({{QStringLiteral("NOME"), QStringLiteral("OUTRO CLIENTE LTDA")}});
    const Tentativa tentativas[] = {
        {"quantity typed",
         [&] {
             entrada.AlterarItem(v, 1, {5102, Money(5), Money()});
         }},
        {"item added", [&] { entrada.ValidarProduto(v, QStringLiteral("B2")); }},
        {"item deleted", [&] { entrada.ExcluirItem(v, 1); }},
        {"customer changed", [&] { entrada.GravarCabecalho(v, outro); }},
        {"card typed", [&] { entrada.GravarCartao(v, 0, QStringLiteral("AUT1"), QString()); }},
        {"instalments deleted", [&] { entrada.ExcluirParcelas(v); }},
        {"items computed again", [&] { TNotaNFe(conn, v).Recalcular(); }},
    };
    for (const Tentativa& t : tentativas) {
        try {
            t.fazer();
            ADD_FAILURE() << t.nome << ": accepted on a note whose fate is not known";
        } catch (const zorv::Exception& e) {
            EXPECT_EQ(e.message(), nota.SomenteLeitura) << t.nome;
        }
    }
    const TResultadoParcelas parcelas = entrada.GerarParcelas(v);
    EXPECT_FALSE(parcelas.Gerou);
    EXPECT_EQ(parcelas.Mensagem, nota.SomenteLeitura);
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "QUANTIDADE").toMoney(), Money(2));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), v), 1);
    EXPECT_EQ(col(v, "ID_CLIENTE"), QString::number(cli));

    // F3 asks by the key: the authorised document is the note's, booked as it states.
    sefaz.setMode(Svc::ProtocolQuery, Mode::Normal);
    const TResultadoNFe f = emitir(v);
    ASSERT_EQ(f.Desfecho, TDesfechoNFe::Autorizada) << f.Mensagem.toStdString();
    esperarAutorizada(v, 11);
    const fiscal::NFe doc = fiscal::NFeXml::readNFe(lerArquivo(col(v, "NFE_ARQUIVO")));
    EXPECT_EQ(coluna(QStringLiteral("CAIXA_MOVIMENTO"), v, "VLR_CREDITO", QStringLiteral("ID_VENDA")).toMoney(),
              doc.infNFe.total.ICMSTot.vNF.toMoney());
    EXPECT_EQ(doc.infNFe.det.at(0).prod.qCom.toMoney(), Money(2));
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);
}

// "Not found" (217) and a rejection of the content open the note to be corrected: the
// corrected note is what is sent and booked.
TEST_F(EmissaoNFeTest, NotFoundOrRejectedOpensTheNoteToCorrections)
{
    TEntradaNFe entrada(conn, configuracao().Contexto);
    // Sent with no answer, never processed: read-only.
    const int v = notaAberta(1);
    sefaz.pushMode(Svc::Authorisation, Mode::Stalled);
    ASSERT_EQ(emitir(v, configuracao(700)).Desfecho, TDesfechoNFe::Pendente);
    EXPECT_FALSE(entrada.Ler(v).Editavel());
    // Asked by the key: not found; the service's status unanswered, nothing sent: open again.
    sefaz.pushMode(Svc::Status, Mode::Stalled);
    const TResultadoNFe r = emitir(v, configuracao(700));
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Pendente) << r.Mensagem.toStdString();
    EXPECT_EQ(col(v, "NFE_SITUACAOCODIGO"), QStringLiteral("217"));
    EXPECT_TRUE(entrada.Ler(v).Editavel()) << entrada.Ler(v).SomenteLeitura.toStdString();
    entrada.AlterarItem(v, 1, {5102, Money(3), Money()});
    const TResultadoNFe f = emitir(v);
    ASSERT_EQ(f.Desfecho, TDesfechoNFe::Autorizada) << f.Mensagem.toStdString();
    EXPECT_EQ(estoque(), Money(47));
    EXPECT_TRUE(lerArquivo(col(v, "NFE_ARQUIVO")).contains("<qCom>3.0000</qCom>"));

    // Rejected (225): open to be corrected at once.
    const int w = notaAberta(1);
    sefaz.pushMode(Svc::Authorisation, Mode::SchemaRejection);
    ASSERT_EQ(emitir(w).Desfecho, TDesfechoNFe::Rejeitada);
    EXPECT_TRUE(entrada.Ler(w).Editavel());
    entrada.AlterarItem(w, 1, {5102, Money(1), Money()});
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), w, "QUANTIDADE").toMoney(), Money(1));
}

// Authorised by the authority, and the posting that records it fails: the user is told the
// note was authorised and will be finished, the cause is logged, nothing is booked; the NF-e
// list's opening finishes it from the saved document (nothing asked of the authority), and a
// second note so left is finished by its next F3. Booked once each.
TEST_F(EmissaoNFeTest, AuthorisedButNotRecordedIsFinishedLater)
{
    QList<TEventoLog> log;
    TConfigEmissaoNFe c = configuracao();
    c.Contexto.Log = [&log](const TEventoLog& e) { log << e; };
    auto falhando = [&](int v) {
        TEmissaoNFe e(conn, c);
        e.AntesDeConfirmarConclusao = [] { throw zorv::InvalidOperation(QStringLiteral("conexão perdida")); };
        return e.Emitir(v);
    };
    const int v = notaAberta(1);
    const TResultadoNFe r = falhando(v);
    EXPECT_EQ(r.Desfecho, TDesfechoNFe::Pendente);
    EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("A NF-e nº 11 foi autorizada pela SEFAZ (protocolo ")))
        << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("conexão perdida")));
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("na próxima transmissão (F3) ou ao abrir a lista de NF-e")));
    EXPECT_FALSE(r.Mensagem.contains(QStringLiteral("Erro ao transmitir")));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].Acao, QStringLiteral("NFE_AUTORIZADA_SEM_REGISTRO"));
    EXPECT_EQ(log[0].Nivel, TNivelLog::nlError);
    EXPECT_TRUE(log[0].Detalhes.contains(QStringLiteral("conexão perdida")));
    const QString chave = col(v, "NFE_CHAVEACESSO");
    EXPECT_TRUE(sefaz.isAuthorised(chave));
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_EQ(caixaRows(v), 0);
    EXPECT_EQ(saidas(v), 0);

    const int consultas = sefaz.count(Svc::ProtocolQuery);
    const std::vector<TResultadoNFe> concluidas = TEmissaoNFe(conn, c).ConcluirAutorizadas();
    ASSERT_EQ(concluidas.size(), 1u);
    EXPECT_EQ(concluidas[0].Venda, v);
    EXPECT_EQ(sefaz.count(Svc::ProtocolQuery), consultas);
    esperarAutorizada(v, 11);
    EXPECT_EQ(caixaRows(v), 1);
    EXPECT_TRUE(TEmissaoNFe(conn, c).ConcluirAutorizadas().empty());
    EXPECT_EQ(caixaRows(v), 1);

    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"), {{QStringLiteral("P"), prod}});
    const int w = notaAberta(1);
    ASSERT_EQ(falhando(w).Desfecho, TDesfechoNFe::Pendente);
    const TResultadoNFe f = emitir(w);
    ASSERT_EQ(f.Desfecho, TDesfechoNFe::Autorizada) << f.Mensagem.toStdString();
    esperarAutorizada(w, 12);
    EXPECT_EQ(caixaRows(w), 1);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 2);
}

// A note the NF-e list's opening finishes where the certificate is not at hand (a token pulled
// out since the note was sent) is recorded all the same, without the certificate's serial, and
// the log says why.
TEST_F(EmissaoNFeTest, FinishedWithoutTheCertificateTheNoteIsRecordedAndTheMissingSerialLogged)
{
    const TConfigEmissaoNFe c = configuracao();
    const int v = notaAberta(1);
    {
        TEmissaoNFe e(conn, c);
        e.AntesDeConfirmarConclusao = [] { throw zorv::InvalidOperation(QStringLiteral("conexão perdida")); };
        ASSERT_EQ(e.Emitir(v).Desfecho, TDesfechoNFe::Pendente);
    }
    QList<TEventoLog> log;
    TConfigEmissaoNFe semCertificado = c;
    semCertificado.WebServices.certificate = {};
    semCertificado.Contexto.Log = [&log](const TEventoLog& e) { log << e; };
    ASSERT_EQ(TEmissaoNFe(conn, semCertificado).ConcluirAutorizadas().size(), 1u);
    esperarAutorizada(v, 11);
    EXPECT_TRUE(col(v, "NFE_CERTIFICADO").isEmpty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].Acao, QStringLiteral("NFE_CERTIFICADO_SERIE"));
    EXPECT_EQ(log[0].Nivel, TNivelLog::nlWarn);
    EXPECT_TRUE(log[0].Detalhes.contains(QStringLiteral("Certificado digital não configurado.")))
        << log[0].Detalhes.toStdString();
}

// A store-credit note refused once by the authority (it has its number and key), its payment
// form changed to cash, sent again: authorised, the cash in the register, and the instalments
// of the form left behind gone: the note is owed once. With one of them received the change is
// refused, as before the number.
TEST_F(EmissaoNFeTest, ANumberedNoteWhosePaymentFormChangesIsOwedOnce)
{
    for (const bool recebida : {false, true}) {
        SCOPED_TRACE(recebida ? "uma parcela recebida" : "nenhuma parcela recebida");
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
        const int v = notaAberta(4);
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        int primeira = 0;
        for (int i = 1; i <= 2; ++i) {
            const int p =
                conn.scalar(
                        QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, NOTAFISCAL, DATA, VALOR, "
                                       "VALOR_SALDO, PARCELA, DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO) VALUES (1, :V, :C, "
                                       ":V, CURRENT_DATE, :VALOR, :VALOR, :I, :D, :VENC, 'NAO', 'CREDITOLOJA', 'RECEBER') "
                                       "RETURNING CODIGO"),
                        {{QStringLiteral("V"), v},
                         {QStringLiteral("C"), cli},
                         {QStringLiteral("VALOR"), i == 1 ? total - Money(5) : Money(5)},
                         {QStringLiteral("I"), i},
                         {QStringLiteral("VENC"), QDate::currentDate().addDays(30 * i)},
                         {QStringLiteral("D"), QStringLiteral("%1/%2").arg(v).arg(i, 3, 10, QLatin1Char('0'))}})
                    .toInt();
            if (i == 1) primeira = p;
        }
        sefaz.pushMode(Svc::Authorisation, Mode::SchemaRejection);
        ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Rejeitada);
        ASSERT_GT(col(v, "NUMERO_NOTAFISCAL").toInt(), 0);
        if (recebida) {
            TDadosBaixa baixa;
            baixa.Lado = TLadoTitulo::Receber;
            baixa.Codigo = primeira;
            baixa.DataPagamento = QDate::currentDate();
            baixa.Valores.Valor = total - Money(5);
            baixa.Valores.ValorPago = total - Money(5);
            baixa.Destino = TDestinoBaixa::Caixa;
            baixa.Caixa = caixa;
            baixa.NomePessoa = QStringLiteral("CLIENTE");
            TBaixaTitulos::Baixar(conn, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}, baixa);
        }
        conn.execute(QStringLiteral("UPDATE VENDAS SET ID_FORMAPAGTO = 1 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});

        const TResultadoNFe r = emitir(v);
        if (recebida) {
            EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada) << r.Mensagem.toStdString();
            EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("A parcela %1/001 desta NF-e já foi recebida").arg(v)))
                << r.Mensagem.toStdString();
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), v), 2);
            EXPECT_EQ(caixaRows(v), 0);
        } else {
            ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), v), 0);
            EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND "
                                                 "ESPECIE = 'DINHEIRO'"),
                                  {{QStringLiteral("V"), v}})
                          .toMoney(),
                      total);
            EXPECT_TRUE(lerArquivo(col(v, "NFE_ARQUIVO")).contains("<tPag>01</tPag>"));
        }
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
}
