// The supplier NF-e import: every row and figure of a two-item note with freight and two
// instalments, the addressee checks, importing twice (also from two terminals at once), the
// CFOP conversion, the links by the supplier's code, a failure half-way that leaves nothing,
// the official schema, the signature's verdict and its chain, hostile files, and the key
// import's files.
#include "CaRepositoryStandIn.h"
#include "ComprasTeste.h"
#include "SefazSettings.h"
#include <gtest/gtest.h>

#include "domain/TDadosDashboard.h"
#include "domain/TDinheiroNFe.h"
#include "invoices/TBaixaCompra.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Query.h"
#include "platform/fiscal/CertificateChain.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/FiscalTables.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <fstream>
#include <future>

using namespace zorv;
using namespace zorv::test;
using Motivo = ECompraRecusada::Motivo;

namespace {

// The reason a rule refused, or "" when it did not.
template <class F>
QString recusa(F&& f, Motivo* motivo = nullptr)
{
    try {
        f();
    } catch (const ECompraRecusada& e) {
        if (motivo) *motivo = e.motivo();
        return e.message();
    }
    return {};
}

// The note signed as it is, without the schema check the program's own documents pass: what a
// supplier's system that checks nothing would send.
QByteArray assinadaSemConferir(fiscal::NFe& n)
{
    fiscal::AccessKey::apply(n);
    fiscal::XmlDoc doc = fiscal::XmlDoc::parse(fiscal::NFeXml::write(n));
    fiscal::Signer(fiscal::Certificate::fromPfx(TestPki::instance().clientPfx, TestPki::instance().pfxPassword))
        .sign(fiscal::findElement(doc.root(), "infNFe"));
    return fiscal::serializeNode(doc.root());
}

} // namespace

TEST_F(ComprasTest, ANoteWithFreightAndTwoInstalmentsBecomesOnePurchaseWithEveryFigure)
{
    const int carrier = transportadora();
    QString chave;
    const QString arquivo = arquivoNota(&chave);
    const TNotaEntrada nota = TImportacaoNFeEntrada::LerArquivo(arquivo, ctx());
    EXPECT_TRUE(nota.Assinatura.Confiavel());
    EXPECT_TRUE(nota.Assinatura.CadeiaVerificada());
    EXPECT_EQ(nota.Chave, chave);

    const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conn, ctx(), nota, false);
    EXPECT_TRUE(r.FornecedorNovo);
    EXPECT_EQ(r.Transportadora, carrier);
    EXPECT_EQ(r.Itens, 2);
    EXPECT_EQ(r.ItensVinculados, 0);
    EXPECT_EQ(r.Parcelas, 2);
    // The freight is the emitter's (modFrete 0) and in the instalments: nothing owed to the
    // carrier.
    EXPECT_FALSE(r.FretePagar);

    // The supplier, inserted once with its new code.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR")), 1);
    db::Query f(conn, QStringLiteral("SELECT * FROM CAD_FORNECEDOR WHERE CODIGO = :C"));
    f.bind(QStringLiteral("C"), r.Fornecedor).open();
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.value(QStringLiteral("CPF_CNPJ")).toString(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(f.value(QStringLiteral("TIPO")).toString(), QStringLiteral("J"));
    EXPECT_EQ(f.value(QStringLiteral("NOME")).toString(), QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(f.value(QStringLiteral("RG_IE")).toString(), QStringLiteral("123456789012"));
    EXPECT_EQ(f.value(QStringLiteral("END_IDUF")).toInt(), 35);
    EXPECT_EQ(f.value(QStringLiteral("IDTRANSPORTADORA")).toInt(), carrier);
    EXPECT_EQ(f.value(QStringLiteral("DATA_CADASTRO")).toDate(), QDate(2026, 12, 10));

    // The purchase: TOTAL_NF is the note's vNF.
    db::Query c(conn, QStringLiteral("SELECT * FROM COMPRAS"));
    c.open();
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(QStringLiteral("CODIGO")).toInt(), r.Compra);
    EXPECT_EQ(c.value(QStringLiteral("EMPRESA")).toInt(), 1);
    EXPECT_EQ(c.value(QStringLiteral("FORNECEDOR")).toInt(), r.Fornecedor);
    EXPECT_EQ(c.value(QStringLiteral("NOTAFISCAL")).toString(), QStringLiteral("1234"));
    EXPECT_EQ(c.value(QStringLiteral("MODELO")).toString(), QStringLiteral("55"));
    EXPECT_EQ(c.value(QStringLiteral("SERIE")).toString(), QStringLiteral("1"));
    EXPECT_EQ(c.value(QStringLiteral("CHAVE_NFE")).toString(), chave);
    EXPECT_EQ(c.value(QStringLiteral("DATA")).toDateTime(), emissao());
    EXPECT_EQ(c.value(QStringLiteral("DATAENTRADA")).toDate(), QDate(2026, 12, 10));
    EXPECT_EQ(c.value(QStringLiteral("CFOP")).toInt(), 1102);
    EXPECT_EQ(c.value(QStringLiteral("TRANSPORTADORA")).toInt(), carrier);
    EXPECT_EQ(c.value(QStringLiteral("ID_PLANO_CONTAS")).toInt(), 229);
    EXPECT_EQ(c.value(QStringLiteral("QTDE_PRODUTOS")).toMoney(), m("4"));
    EXPECT_EQ(c.value(QStringLiteral("VALOR_PRODUTOS")).toMoney(), m("35"));
    EXPECT_EQ(c.value(QStringLiteral("VLR_DESCONTO")).toMoney(), m("1"));
    EXPECT_EQ(c.value(QStringLiteral("FRETE_VALOR")).toMoney(), m("7"));
    EXPECT_EQ(c.value(QStringLiteral("TOTAL_NF")).toMoney(), m("41.86"));
    EXPECT_EQ(c.value(QStringLiteral("ORIGEM")).toString(), QStringLiteral("XML"));
    EXPECT_EQ(c.value(QStringLiteral("ATUALIZADO")).toString(), QStringLiteral("NAO"));
    EXPECT_EQ(c.value(QStringLiteral("NFE_ASSINADA")).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(c.value(QStringLiteral("NFE_CADEIA_ICP")).toString(), QStringLiteral("SIM"));
    EXPECT_FALSE(c.next());

    // The items, in the note's order; the freight shared by the items' totals.
    const std::vector<TItemCompra> itens = TItensCompra::LerItens(conn, r.Compra);
    ASSERT_EQ(itens.size(), 2u);
    const TItemCompra& a = itens[0];
    EXPECT_FALSE(a.Vinculado);
    EXPECT_EQ(a.IDProduto, 0);
    EXPECT_EQ(a.Produto, QStringLiteral("FOR-001"));
    EXPECT_EQ(a.CodProdFor, QStringLiteral("FOR-001"));
    EXPECT_EQ(a.Descricao, QStringLiteral("CAFE TORRADO 500G"));
    EXPECT_EQ(a.Und, QStringLiteral("UN"));
    EXPECT_EQ(a.CEAN, QStringLiteral("7891000100103"));
    EXPECT_EQ(a.Quantidade, m("3"));
    EXPECT_EQ(a.VlUnitario, m("10"));
    EXPECT_EQ(a.DescontoVlr, m("1"));
    EXPECT_EQ(a.VlTotal, m("30"));
    EXPECT_EQ(a.CFOP, 5405);
    EXPECT_EQ(a.IDCSOSNICMS, 500);
    EXPECT_EQ(a.CFOPEntrada, 1403);
    EXPECT_EQ(a.IDCSTICMS, 60);
    EXPECT_EQ(a.IDCSTOrigem, 0);
    EXPECT_EQ(a.IDCSTPIS, 1);
    EXPECT_EQ(a.IDCSTCOFINS, 1);
    EXPECT_EQ(a.IDCSTIPI, -1);
    const TItemCompra& b = itens[1];
    EXPECT_EQ(b.Produto, QStringLiteral("FOR-002"));
    EXPECT_EQ(b.VlTotal, m("5"));
    EXPECT_EQ(b.IDNCM, QStringLiteral("01012100")); // the leading zero kept
    EXPECT_EQ(b.CFOP, 5102);
    EXPECT_EQ(b.IDCSOSNICMS, 102);
    EXPECT_EQ(b.CFOPEntrada, 2102);
    EXPECT_EQ(b.IcmsBase, m("5"));
    EXPECT_EQ(b.Icms, m("18"));
    EXPECT_EQ(b.IcmsValor, m("0.9"));
    EXPECT_EQ(b.IpiBase, m("5"));
    EXPECT_EQ(b.Ipi, m("10"));
    EXPECT_EQ(b.IpiValor, m("0.5"));
    EXPECT_EQ(b.IDCSTIPI, 50);

    db::Query i(conn, QStringLiteral("SELECT * FROM COMPRAS_ITENS ORDER BY ID"));
    i.open();
    ASSERT_TRUE(i.next());
    const auto v = [&](const char* col) { return i.value(QString::fromLatin1(col)); };
    EXPECT_EQ(v("PFRETE_VALOR").toMoney(), m("6"));
    EXPECT_EQ(v("PFRETE").toMoney(), m("20"));
    EXPECT_EQ(v("LOTE").toString(), QStringLiteral("L2026-11"));
    EXPECT_EQ(v("LOTE_QTD").toMoney(), m("2.5"));
    EXPECT_EQ(v("VALIDADE").toDate(), QDate(2027, 11, 1));
    EXPECT_EQ(v("LOT_FAB").toDate(), QDate(2026, 11, 1));
    EXPECT_EQ(v("VBCSTRET").toMoney(), m("25"));
    EXPECT_EQ(v("PST").toMoney(), m("18"));
    EXPECT_EQ(v("VICMSSUBSTITUTO").toMoney(), m("2"));
    EXPECT_EQ(v("VICMSSTRET").toMoney(), m("2.5"));
    EXPECT_EQ(v("VBCEFET").toMoney(), m("30"));
    EXPECT_EQ(v("PICMSEFET").toMoney(), m("18"));
    EXPECT_EQ(v("VICMSEFET").toMoney(), m("5.4"));
    EXPECT_EQ(v("FORNECEDOR").toInt(), r.Fornecedor);
    EXPECT_EQ(v("NOTAFISCAL").toString(), QStringLiteral("1234"));
    EXPECT_EQ(v("DATAENTRADA").toDate(), QDate(2026, 12, 10));
    ASSERT_TRUE(i.next());
    EXPECT_EQ(v("PFRETE_VALOR").toMoney(), m("1"));
    EXPECT_EQ(v("PFRETE").toMoney(), m("20"));
    EXPECT_TRUE(v("LOTE").isNull());
    EXPECT_EQ(v("PREDBCST").toMoney(), m("10"));
    EXPECT_EQ(v("VBCST").toMoney(), m("7"));
    EXPECT_EQ(v("PICMSST").toMoney(), m("18"));
    EXPECT_EQ(v("VICMSST").toMoney(), m("0.36"));
    EXPECT_EQ(v("PICMS").toMoney(), m("18"));
    EXPECT_EQ(v("VICMS").toMoney(), m("0.9"));
    EXPECT_EQ(v("IDANP").toString(), QStringLiteral("210203001"));

    // The instalments and the freight payable to the carrier.
    const auto parcelas = TItensCompra::LerContasPagar(conn, r.Compra, QStringLiteral("COMPRA"));
    ASSERT_EQ(parcelas.size(), 2u);
    EXPECT_EQ(parcelas[0].Documento, QStringLiteral("001"));
    EXPECT_EQ(parcelas[0].Vencimento, QDate(2027, 1, 5));
    EXPECT_EQ(parcelas[0].Valor, m("20.93"));
    EXPECT_EQ(parcelas[1].Documento, QStringLiteral("002"));
    EXPECT_EQ(parcelas[1].Vencimento, QDate(2027, 2, 5));
    db::Query p(conn, QStringLiteral("SELECT * FROM FIN_CTAPAGAR WHERE ORIGEM = 'COMPRA' ORDER BY DOCUMENTO"));
    p.open();
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(QStringLiteral("EMPRESA")).toInt(), 1);
    EXPECT_EQ(p.value(QStringLiteral("IDCOMPRA")).toInt(), r.Compra);
    EXPECT_EQ(p.value(QStringLiteral("FORNECEDOR")).toInt(), r.Fornecedor);
    EXPECT_EQ(p.value(QStringLiteral("NOTAFISCAL")).toString(), QStringLiteral("1234"));
    EXPECT_EQ(p.value(QStringLiteral("SERIENF")).toString(), QStringLiteral("1"));
    EXPECT_EQ(p.value(QStringLiteral("DATA")).toDate(), emissao().date());
    EXPECT_EQ(p.value(QStringLiteral("TIPO")).toString(), QStringLiteral("PAGAR"));
    EXPECT_EQ(p.value(QStringLiteral("VALOR_SALDO")).toMoney(), m("20.93"));
    EXPECT_EQ(p.value(QStringLiteral("QUITADO")).toString(), QStringLiteral("NAO"));
    EXPECT_EQ(p.value(QStringLiteral("HISTORICO")).toString(), QStringLiteral("(NOTA FISCAL DE COMPRA: 1234)"));
    EXPECT_EQ(p.value(QStringLiteral("USUARIO_CRIACAO")).toString(), QStringLiteral("ADMINISTRADOR"));
    EXPECT_TRUE(TItensCompra::LerContasPagar(conn, r.Compra, QStringLiteral("FRETE")).empty());
    // What the shop owes for the note is the note's value, once.
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), r.Compra}}),
              m("41.86"));

    // The list's view shows it for the period it was entered in.
    const auto lista = TItensCompra::ConsultaLista(1, QDate(2026, 12, 1), QDate(2026, 12, 31));
    db::Query l(conn, lista.Sql);
    l.bind(lista.Parametros).open();
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(QStringLiteral("FORNECEDOR_NOME")).toString(), QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(l.value(QStringLiteral("VLR_TOTAL")).toMoney(), m("41.86"));
    EXPECT_EQ(l.value(QStringLiteral("BAIXADO")).toString(), QStringLiteral("NAO"));
}

TEST_F(ComprasTest, WithoutARegisteredCarrierOrBillingThereIsNoPayable)
{
    // The carrier of the note is not registered: no carrier code, no freight payable (never
    // the carrier of an earlier purchase).
    fiscal::NFe n = notaFornecedor();
    n.infNFe.cobr.reset();
    const QString arquivo = gravar(assinar(n), QStringLiteral("sem-cobr.xml"));
    const TResultadoImportacao r = importar(arquivo);
    EXPECT_EQ(r.Transportadora, 0);
    EXPECT_FALSE(r.FretePagar);
    EXPECT_EQ(r.Parcelas, 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")), 0);
    EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT TRANSPORTADORA FROM COMPRAS")).isNull());
}

TEST_F(ComprasTest, ANoteOfAnotherAddresseeIsRefusedBeforeAnythingIsWritten)
{
    struct Caso {
        const char* nome;
        std::function<void(fiscal::NFe&)> mudar;
        Motivo motivo;
        const char* inicio;
    };
    const Caso casos[] = {
        {"another CNPJ", [](fiscal::NFe& n) { n.infNFe.dest->CNPJ = QStringLiteral("55444333000122"); },
         Motivo::OutroDestinatario,
         "CNPJ do destinatário no XML não corresponde ao CNPJ da empresa!\r\nCNPJ Empresa: 99.888.777/0001-66\r\n"
         "CNPJ XML: 55444333000122\r\nProcesso cancelado."},
        // The company only an authorised reader of a note addressed to someone else.
        {"only an authorised reader",
         [](fiscal::NFe& n) {
             n.infNFe.dest->CNPJ = QStringLiteral("55444333000122");
             n.infNFe.autXML = {{QStringLiteral("99888777000166"), {}, {}}};
         },
         Motivo::OutroDestinatario, "CNPJ do destinatário"},
        {"another IE", [](fiscal::NFe& n) { n.infNFe.dest->IE = QStringLiteral("111111111111"); }, Motivo::OutraInscricao,
         "Inscrição Estadual do destinatário no XML não corresponde à IE da empresa!\r\nIE Empresa: 987.654.321.098\r\n"
         "IE XML: 111111111111\r\nProcesso cancelado."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fiscal::NFe n = notaFornecedor();
        caso.mudar(n);
        const QString arquivo = gravar(assinar(n), QStringLiteral("outro.xml"));
        Motivo motivo{};
        const QString texto = recusa([&] { TImportacaoNFeEntrada::LerArquivo(arquivo, ctx()); }, &motivo);
        EXPECT_EQ(motivo, caso.motivo);
        EXPECT_TRUE(texto.startsWith(QString::fromUtf8(caso.inicio))) << texto.toStdString();
        // The key import checks the addressee too.
        const QString nomeChave = n.accessKey() + QStringLiteral("-nfe.xml");
        QDir().mkpath(DataRoot::path(QStringLiteral("ENTRADA")));
        QFile::remove(DataRoot::path(QStringLiteral("ENTRADA/") + nomeChave));
        ASSERT_TRUE(QFile::copy(arquivo, DataRoot::path(QStringLiteral("ENTRADA/") + nomeChave)));
        motivo = {};
        const QString recusaChave = recusa([&] { TImportacaoNFeEntrada::ImportarXMLChave(conn, ctx(), nomeChave, {}); }, &motivo);
        EXPECT_EQ(motivo, caso.motivo) << recusaChave.toStdString();
        QFile::remove(DataRoot::path(QStringLiteral("ENTRADA/") + nomeChave));
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR")), 0);

    // An addressee without IE is not compared; punctuation is ignored. The official schema of
    // layout 4.00 takes no "ISENTO" as the addressee's IE, in any case: such a note is refused
    // before its addressee is looked at.
    for (const char* ie : {"", "987654321098", "ISENTO", "isento"}) {
        fiscal::NFe n = notaFornecedor();
        n.infNFe.dest->IE = QString::fromLatin1(ie);
        if (n.infNFe.dest->IE.isEmpty()) n.infNFe.dest->indIEDest = QStringLiteral("9");
        const QByteArray xml = assinadaSemConferir(n);
        if (n.infNFe.dest->IE.toUpper() == u"ISENTO") {
            Motivo m{};
            EXPECT_TRUE(recusa([&] { TImportacaoNFeEntrada::LerXml(xml, ctx()); }, &m).contains(QStringLiteral("schema")));
            EXPECT_EQ(m, Motivo::ArquivoInvalido);
        } else {
            EXPECT_NO_THROW(TImportacaoNFeEntrada::LerXml(xml, ctx())) << ie;
        }
    }
    // Not an NF-e at all.
    Motivo motivo{};
    EXPECT_EQ(
        recusa([&] { TImportacaoNFeEntrada::LerXml("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", ctx()); },
               &motivo),
        QStringLiteral("Arquivo não é uma NF-e. Processo cancelado."));
    EXPECT_EQ(motivo, Motivo::NaoENFe);
}

TEST_F(ComprasTest, ANoteIsImportedOnce)
{
    QString chave;
    const QString arquivo = arquivoNota(&chave);
    importar(arquivo);
    const int itens = contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS"));
    Motivo motivo{};
    EXPECT_EQ(recusa([&] { importar(arquivo); }, &motivo),
              QStringLiteral("Nota Fiscal ja foi importada. Clique no botão \"Procurar\""));
    EXPECT_EQ(motivo, Motivo::JaImportada);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS")), itens);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")), 2);

    // The database refuses a second purchase with the key whoever writes it.
    EXPECT_THROW(
        conn.execute(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, CHAVE_NFE) VALUES (1, :C)"), {{QStringLiteral("C"), chave}}),
        db::Error);
    // Purchases entered by hand without a key repeat freely.
    conn.execute(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, CHAVE_NFE, ORIGEM) VALUES (1, '', 'MANUAL')"));
    conn.execute(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, CHAVE_NFE, ORIGEM) VALUES (1, '', 'MANUAL')"));
    conn.execute(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, ORIGEM) VALUES (1, 'MANUAL')"));

    // Another file of the same supplier, number and series (another key) is the same note.
    fiscal::NFe outra = notaFornecedor();
    outra.infNFe.ide.cNF = QStringLiteral("90807060");
    const QString arquivoOutro = gravar(assinar(outra), QStringLiteral("outra-chave.xml"));
    motivo = {};
    recusa([&] { importar(arquivoOutro); }, &motivo);
    EXPECT_EQ(motivo, Motivo::JaImportada);
}

TEST_F(ComprasTest, TwoTerminalsImportingTheSameNoteAtOnceLeaveOnePurchase)
{
    const QString arquivo = arquivoNota();
    const TNotaEntrada nota = TImportacaoNFeEntrada::LerArquivo(arquivo, ctx());
    std::atomic<int> prontos{0};
    const auto terminal = [&] {
        db::Connection c;
        c.open(params);
        ++prontos;
        while (prontos < 2) QThread::yieldCurrentThread();
        try {
            TImportacaoNFeEntrada::Importar(c, ctx(), nota, false);
            return QStringLiteral("ok");
        } catch (const ECompraRecusada& e) {
            return e.message();
        }
    };
    auto a = std::async(std::launch::async, terminal);
    auto b = std::async(std::launch::async, terminal);
    QStringList resultados = {a.get(), b.get()};
    resultados.sort();
    EXPECT_EQ(resultados,
              (QStringList{QStringLiteral("Nota Fiscal ja foi importada. Clique no botão \"Procurar\""), QStringLiteral("ok")}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS")), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR")), 1);
}

TEST_F(ComprasTest, AFailureOnTheSecondItemLeavesNothing)
{
    // The database refuses the second item (a rule of its own, as a full disk or a broken
    // constraint would).
    conn.execute(QStringLiteral("CREATE EXCEPTION E_ITEM_RECUSADO 'item recusado pelo banco'"));
    conn.execute(QStringLiteral("CREATE TRIGGER TRG_TESTE_ITEM FOR COMPRAS_ITENS BEFORE INSERT AS BEGIN "
                                "IF (NEW.CODPRODFOR = 'FOR-002') THEN EXCEPTION E_ITEM_RECUSADO; END"));
    transportadora();
    Motivo motivo{};
    const QString texto = recusa([&] { importar(arquivoNota()); }, &motivo);
    EXPECT_EQ(motivo, Motivo::Falha);
    // The item is named, and the user told that nothing was imported.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Erro geral na importação Produto: ACUCAR CRISTAL 1KG (item 2) ")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("item recusado pelo banco"))) << texto.toStdString();
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\nA NF-e não foi importada: nenhum dado foi gravado."))) << texto.toStdString();
    for (const char* tabela : {"COMPRAS", "COMPRAS_ITENS", "FIN_CTAPAGAR", "CAD_FORNECEDOR"})
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))), 0) << tabela;
}

TEST_F(ComprasTest, AFailureOnAnInstalmentOrTheFreightNamesItAndLeavesNothing)
{
    conn.execute(QStringLiteral("CREATE EXCEPTION E_CONTA_RECUSADA 'conta recusada pelo banco'"));
    transportadora();
    const struct {
        const char* nome;
        const char* condicao; // of the payable the database refuses
        const char* inicio;
    } casos[] = {
        {"the second instalment", "NEW.DOCUMENTO = '002'", "Erro ao grava os dados da Fatura: 002 "},
        {"the freight payable", "NEW.ORIGEM = 'FRETE'", "Erro ao grava os dados do Frete: "},
    };
    // The shop hires the carrier and the instalments leave the freight out: a freight payable.
    fiscal::NFe n = notaFornecedor();
    n.infNFe.transp.modFrete = QStringLiteral("1");
    for (auto& dup : n.infNFe.cobr->dup) dup.vDup = d("17.43");
    const QString arquivo = gravar(autorizada(n), QStringLiteral("frete-fob.xml"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        conn.execute(QStringLiteral("CREATE OR ALTER TRIGGER TRG_TESTE_CONTA FOR FIN_CTAPAGAR BEFORE INSERT AS BEGIN "
                                    "IF (%1) THEN EXCEPTION E_CONTA_RECUSADA; END")
                         .arg(QLatin1String(caso.condicao)));
        Motivo motivo{};
        const QString texto = recusa([&] { importar(arquivo); }, &motivo);
        EXPECT_EQ(motivo, Motivo::Falha);
        EXPECT_TRUE(texto.startsWith(QString::fromUtf8(caso.inicio))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("conta recusada pelo banco"))) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(QStringLiteral("A NF-e não foi importada: nenhum dado foi gravado."))) << texto.toStdString();
        for (const char* tabela : {"COMPRAS", "COMPRAS_ITENS", "FIN_CTAPAGAR", "CAD_FORNECEDOR"})
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))), 0) << tabela;
    }
}

TEST_F(ComprasTest, TheCfopConversionTable)
{
    const struct {
        const char* xml;
        int cfop, csosn, entrada;
    } casos[] = {{"5101", 5102, 102, 1102}, {"5102", 5102, 102, 1102}, {"6101", 5102, 102, 2102}, {"6102", 5102, 102, 2102},
                 {"5401", 5405, 500, 1403}, {"5403", 5405, 500, 1403}, {"5405", 5405, 500, 1403}, {"6401", 5405, 500, 2403},
                 {"6403", 5405, 500, 2403}, {"6405", 5405, 500, 2403}, {"5949", 5102, 102, 1102}, {"", 5102, 102, 1102}};
    for (const auto& c : casos) {
        const auto r = TImportacaoNFeEntrada::ConverterCFOP(QString::fromLatin1(c.xml));
        EXPECT_EQ(r.CFOP, c.cfop) << c.xml;
        EXPECT_EQ(r.CSOSN, c.csosn) << c.xml;
        EXPECT_EQ(r.CFOPEntrada, c.entrada) << c.xml;
        EXPECT_TRUE(r.MovimentaEstoque) << c.xml;
    }
}

TEST(CompraRegrasTest, TheNoteOperationDecidesWhetherItsGoodsEnterStock)
{
    const struct {
        int cfop;
        bool estoque;
        int entrada;
    } casos[] = {
        // Goods sold to the shop, delivered to it, transferred, consigned or given to it.
        {5102, true, 1102},
        {6102, true, 2102},
        {5405, true, 1403},
        {5116, true, 1117}, // the delivery of a sale for future delivery
        {5117, true, 1117},
        {6116, true, 2117},
        {6117, true, 2117},
        {5120, true, 1121}, // a sale to order, from the seller that delivers it
        {5152, true, 1152},
        {5917, true, 1917},
        {5910, true, 1910},
        {5949, true, 1102},
        // Billed now, delivered later: the delivery note enters the goods.
        {5922, false, 1922},
        {6922, false, 2922},
        // Goods that stay the sender's, or that are the shop's own coming back.
        {5912, false, 1912},
        {5913, false, 1913},
        {5915, false, 1915},
        {5916, false, 1916},
        {5918, false, 1918},
        {5202, false, 1202},
        {6202, false, 2202},
        {5411, false, 1411},
        {5923, false, 1923},
        {5114, false, 1113}, // goods sent before in consignment, billed now
        {5905, false, 1905},
        {5908, false, 1908},
        {5551, false, 1551},
        {5933, false, 1933},
        {1102, false, 1949}, // the emitter's own entry: nothing was sold to the shop
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cfop);
        const TConversaoCFOP r = TTabelaCFOP::Converter(c.cfop);
        EXPECT_EQ(r.MovimentaEstoque, c.estoque) << r.Natureza.toStdString();
        EXPECT_EQ(r.CFOPEntrada, c.entrada);
        EXPECT_FALSE(r.Natureza.isEmpty());
    }
    // Every exit operation of the official table is converted to an entry operation the table
    // holds, and said in words.
    const std::vector<TConversaoCFOP> tabela = TTabelaCFOP::Tabela();
    EXPECT_GT(tabela.size(), 250u);
    for (const TConversaoCFOP& c : tabela) {
        SCOPED_TRACE(c.CFOPNota);
        EXPECT_FALSE(c.Descricao.isEmpty());
        EXPECT_FALSE(TTabelaCFOP::Descricao(c.CFOPEntrada).isEmpty()) << c.CFOPEntrada;
        EXPECT_EQ(c.CFOPEntrada / 1000, c.CFOPNota / 1000 - 4);
        EXPECT_FALSE(c.Natureza.startsWith(QStringLiteral("CFOP fora da tabela"))) << "no kind for an official code";
    }
}

// What an NF-e the shop issues does to its stock, by the note's purpose (finNFe), direction
// (tpNF) and the item's operation, from the same table as the purchase import's rule.
TEST(CompraRegrasTest, AnIssuedNoteMovesStockByItsPurposeOperationAndDirection)
{
    using M = TMovimentoEstoqueNFe;
    const struct {
        int finNFe, tpNF, cfop;
        M movimento;
    } casos[] = {
        // Sales, their delivery, transfers, bonuses, the shop's own losses: out.
        {1, 1, 5102, M::Saida},
        {1, 1, 6102, M::Saida},
        {1, 1, 5405, M::Saida},
        {1, 1, 5656, M::Saida},
        {1, 1, 5152, M::Saida},
        {1, 1, 5910, M::Saida},
        {1, 1, 5927, M::Saida},
        {1, 1, 5949, M::Saida},
        {1, 1, 7102, M::Saida},
        {1, 1, 7504, M::Saida}, // exported from the export lot (5504 moved nothing)
        // A complementary or adjustment note: nothing, whatever its operation.
        {2, 1, 5102, M::Nenhum},
        {3, 1, 5102, M::Nenhum},
        {2, 0, 1202, M::Nenhum},
        {3, 0, 1102, M::Nenhum},
        // Billed now, delivered later: the delivery moves the goods, the billing nothing.
        {1, 1, 5922, M::Nenhum},
        {1, 1, 6922, M::Nenhum},
        {1, 1, 5116, M::Saida},
        {1, 1, 5117, M::Saida},
        {1, 1, 6116, M::Saida},
        {1, 1, 6117, M::Saida},
        // Sale to order: the first seller's sale moves its goods; the remittance on the buyer's
        // behalf and the intermediary's own sale nothing.
        {1, 1, 5118, M::Saida},
        {1, 1, 5923, M::Nenhum},
        {1, 1, 5120, M::Nenhum},
        // Remittances of goods that stay the shop's, and returns of others' goods: nothing.
        {1, 1, 5912, M::Nenhum},
        {1, 1, 5913, M::Nenhum},
        {1, 1, 5915, M::Nenhum},
        {1, 1, 5916, M::Nenhum},
        {1, 1, 5905, M::Nenhum},
        {1, 1, 5504, M::Nenhum},
        // Consignment: the consignor's goods leave when billed; the consignee returns what it entered.
        {1, 1, 5917, M::Nenhum},
        {1, 1, 5113, M::Saida},
        {1, 1, 5918, M::Saida},
        {1, 1, 5919, M::Nenhum},
        // Returns of what the shop bought: out.
        {4, 1, 5202, M::Saida},
        {4, 1, 6411, M::Saida},
        // Services, energy, fixed assets, consumption materials: nothing.
        {1, 1, 5933, M::Nenhum},
        {1, 1, 5253, M::Nenhum},
        {1, 1, 5551, M::Nenhum},
        {1, 1, 5556, M::Nenhum},
        // The shop's own entry notes: a customer's return, a producer's goods, an import.
        {4, 0, 1202, M::Entrada},
        {4, 0, 2202, M::Entrada},
        {4, 0, 1411, M::Entrada},
        {1, 0, 1102, M::Entrada},
        {1, 0, 3102, M::Entrada},
        {1, 0, 1117, M::Entrada},
        {1, 0, 1949, M::Entrada},
        {1, 0, 1922, M::Nenhum},
        {1, 0, 1913, M::Nenhum},
        {1, 0, 1916, M::Nenhum},
        {1, 0, 1556, M::Nenhum},
        // A code of the other direction (refused by the authority) or no code: nothing.
        {1, 1, 1202, M::Nenhum},
        {1, 0, 5102, M::Nenhum},
        {1, 1, 0, M::Nenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("finNFe %1, tpNF %2, CFOP %3").arg(c.finNFe).arg(c.tpNF).arg(c.cfop).toStdString());
        EXPECT_EQ(TTabelaCFOP::MovimentoEmissao(c.finNFe, c.tpNF, c.cfop), c.movimento);
    }

    // A remittance and its return move alike on both sides, both or neither: when the shop
    // sends, its remittance moves its goods exactly when the receiver's return, imported as a
    // purchase, or the return the shop notes itself brings them back; when the shop receives,
    // its purchase enters the goods exactly when its return takes them out.
    const struct {
        int remessa, retorno, retornoEntrada; // retorno 0: no exit code of the return
    } pares[] = {
        {5912, 5913, 1913}, {5915, 5916, 1916}, {5917, 5918, 1918}, {5905, 5906, 1906}, {5908, 5909, 1909},
        {5920, 5921, 1921}, {5901, 5902, 1902}, {5663, 5664, 1664}, {5554, 5555, 1554}, {5914, 0, 1914},
        {5904, 0, 1904},    {5414, 0, 1414},    {5657, 0, 1657},    {5504, 0, 1505},    {5451, 5453, 1453},
    };
    for (const auto& p : pares) {
        SCOPED_TRACE(p.remessa);
        const bool sai = TTabelaCFOP::MovimentoEmissao(1, 1, p.remessa) == M::Saida;
        EXPECT_EQ(TTabelaCFOP::MovimentoEmissao(1, 0, p.retornoEntrada) == M::Entrada, sai);
        if (p.retorno == 0) continue;
        EXPECT_EQ(TTabelaCFOP::Converter(p.retorno).MovimentaEstoque, sai);
        EXPECT_EQ(TTabelaCFOP::MovimentoEmissao(1, 1, p.retorno) == M::Saida, TTabelaCFOP::Converter(p.remessa).MovimentaEstoque);
    }
}

// The money of the shop's own note comes from the same rows as its stock: where the two part
// (a billing that moves no goods but is paid, a delivery or a bonus that moves goods and is not,
// a service or a fixed asset paid with no goods of the stock) each row says both.
TEST(TabelaCFOPTest, TheSameRowsSayWhetherTheShopsOwnNoteCarriesAPayment)
{
    using M = TMovimentoEstoqueNFe;
    const struct {
        int tpNF, cfop;
        M estoque;
        bool pagamento;
    } casos[] = {
        {1, 5102, M::Saida, true},    {1, 5922, M::Nenhum, true},  {1, 5116, M::Saida, false},   {1, 6117, M::Saida, false},
        {1, 5910, M::Saida, false},   {1, 5915, M::Nenhum, false}, {1, 5912, M::Nenhum, false},  {1, 5929, M::Nenhum, false},
        {1, 5202, M::Saida, false},   {1, 5933, M::Nenhum, true},  {1, 5931, M::Nenhum, false},  {1, 5551, M::Nenhum, true},
        {1, 5504, M::Nenhum, false},  {1, 7504, M::Saida, true},   {1, 5999, M::Saida, true},    {0, 1102, M::Entrada, true},
        {0, 1202, M::Entrada, false}, {0, 1922, M::Nenhum, true},  {0, 1117, M::Entrada, false}, {0, 1556, M::Nenhum, true},
        {0, 1552, M::Nenhum, false},  {0, 1932, M::Nenhum, true},  {0, 1949, M::Entrada, true},  {1, 1202, M::Nenhum, false},
        {0, 5102, M::Nenhum, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("tpNF %1, CFOP %2").arg(c.tpNF).arg(c.cfop).toStdString());
        EXPECT_EQ(TTabelaCFOP::MovimentoEmissao(1, c.tpNF, c.cfop), c.estoque);
        EXPECT_EQ(TTabelaCFOP::PagamentoEmissao(c.tpNF, c.cfop), c.pagamento);
        // The note's money is the table's answer, on the side of its direction.
        const TSentidoDinheiroNFe esperado = !c.pagamento  ? TSentidoDinheiroNFe::Nenhum
                                             : c.tpNF == 1 ? TSentidoDinheiroNFe::Recebe
                                                           : TSentidoDinheiroNFe::Paga;
        EXPECT_EQ(TDinheiroNFe::Sentido(1, c.tpNF, c.cfop), esperado);
        // An adjustment or a return of goods carries no payment whatever the operation.
        EXPECT_EQ(TDinheiroNFe::Sentido(3, c.tpNF, c.cfop), TSentidoDinheiroNFe::Nenhum);
        EXPECT_EQ(TDinheiroNFe::Sentido(4, c.tpNF, c.cfop), TSentidoDinheiroNFe::Nenhum);
    }
}

// "Another exit" and "another entry" (x949), and a code the table does not hold, may or may not
// be paid: with a payment form the note is, without one it is not. Every other operation is what
// the table says, whatever the form. A note whose items' operations are paid and unpaid mixes
// them (an x949 item paid with a form, unpaid without), and is named with the codes of each.
TEST(TabelaCFOPTest, AnOperationThatMayOrMayNotBePaidFollowsThePaymentForm)
{
    using S = TSentidoDinheiroNFe;
    const struct {
        int tpNF, cfop;
        bool opcional;
    } casos[] = {
        {1, 5949, true},  {1, 6949, true},  {0, 1949, true},  {0, 2949, true},  {1, 5999, true},  {1, 5102, false},
        {1, 5915, false}, {0, 1102, false}, {0, 1202, false}, {1, 1949, false}, {0, 5949, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("tpNF %1, CFOP %2").arg(c.tpNF).arg(c.cfop).toStdString());
        EXPECT_EQ(TTabelaCFOP::PagamentoOpcional(c.tpNF, c.cfop), c.opcional);
        const S lado = !TTabelaCFOP::PagamentoEmissao(c.tpNF, c.cfop) ? S::Nenhum : c.tpNF == 1 ? S::Recebe : S::Paga;
        EXPECT_EQ(TDinheiroNFe::Sentido(1, c.tpNF, c.cfop, true), lado);
        EXPECT_EQ(TDinheiroNFe::Sentido(1, c.tpNF, c.cfop, false), c.opcional ? S::Nenhum : lado);
        EXPECT_EQ(TDinheiroNFe::Sentido(4, c.tpNF, c.cfop, true), S::Nenhum);
    }
    const struct {
        int finNFe, tpNF;
        std::vector<int> cfops;
        bool comForma;
        const char* mistura; // the codes named, "" when the note does not mix
    } notas[] = {
        {1, 1, {5102, 5915}, true, "(5102) e sem pagamento (5915)"},
        {1, 1, {5102, 5915}, false, "(5102) e sem pagamento (5915)"},
        {1, 1, {5102, 5949}, true, ""},
        {1, 1, {5102, 5949}, false, "(5102) e sem pagamento (5949)"},
        {1, 1, {5949, 5915}, true, "(5949) e sem pagamento (5915)"},
        {1, 1, {5949, 5915}, false, ""},
        {1, 1, {5102, 5405, 5102, 5910, 5152}, true, "(5102, 5405) e sem pagamento (5910, 5152)"},
        {1, 0, {1102, 1949}, false, "(1102) e sem pagamento (1949)"},
        {4, 1, {5202, 5102}, true, ""},
        {1, 1, {5915, 5917}, true, ""},
    };
    for (const auto& n : notas) {
        QStringList codigos;
        for (int c : n.cfops) codigos << QString::number(c);
        SCOPED_TRACE(QStringLiteral("finNFe %1, %2, %3").arg(n.finNFe).arg(codigos.join(u'+')).arg(n.comForma).toStdString());
        const QString m = TDinheiroNFe::Mistura(n.finNFe, n.tpNF, n.cfops, n.comForma);
        EXPECT_EQ(m, *n.mistura ? QStringLiteral("A nota mistura operações com pagamento %1: emita-as em notas separadas.")
                                      .arg(QString::fromUtf8(n.mistura))
                                : QString());
    }
}

TEST_F(ComprasTest, ItemsAreLinkedByTheSupplierCodeOfThatSupplierInTheCompany)
{
    const int forn = fornecedor();
    const int outroFornecedor = conn.scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, CPF_CNPJ) VALUES ('OUTRO', "
                                                           "'55444333000122') RETURNING CODIGO"))
                                    .toInt();
    const int cafe = produto(QStringLiteral("A55"), forn, QStringLiteral("FOR-001"));
    produto(QStringLiteral("B77"), outroFornecedor, QStringLiteral("FOR-002")); // another supplier's code
    conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL')"));
    produto(QStringLiteral("C88"), forn, QStringLiteral("FOR-002"), 2); // another company's product
    const TResultadoImportacao r = importar(arquivoNota());
    EXPECT_FALSE(r.FornecedorNovo);
    EXPECT_EQ(r.Fornecedor, forn);
    EXPECT_EQ(r.ItensVinculados, 1);
    const auto itens = TItensCompra::LerItens(conn, r.Compra);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_TRUE(itens[0].Vinculado);
    EXPECT_EQ(itens[0].IDProduto, cafe);
    EXPECT_EQ(itens[0].Produto, QStringLiteral("A55"));
    EXPECT_EQ(itens[0].CodProdFor, QStringLiteral("FOR-001"));
    EXPECT_EQ(itens[0].MgLucro, m("30"));
    EXPECT_EQ(itens[0].PrcVenda, m("13"));
    EXPECT_EQ(itens[0].QtdeFracionado, m("6"));
    EXPECT_EQ(itens[0].VlrFracionado, m("1.6111")); // (10.00 - 1.00 / 3) / 6
    EXPECT_FALSE(itens[1].Vinculado);
    EXPECT_EQ(itens[1].IDProduto, 0);
    EXPECT_EQ(itens[1].Produto, QStringLiteral("FOR-002"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR")), 2);
}

TEST_F(ComprasTest, TheSignatureIsJudgedForIntegrityAndTheChainIsRecorded)
{
    const auto apagarCompras = [this] {
        conn.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR"));
        conn.execute(QStringLiteral("DELETE FROM COMPRAS"));
    };
    const TestPki& pki = TestPki::instance();
    struct Caso {
        const char* nome;
        QByteArray xml;
        QString autoridades;
        bool confiavel;
        bool cadeia;
        const char* confianca; // NFE_CONFIANCA of the purchase
    };
    // Each with the authority's protocol for its key and signature, so that only the signature
    // is judged here.
    const auto autorizado = [](fiscal::NFe& n, const QByteArray& assinado) { return comProtocolo(assinado, n.accessKey()); };
    fiscal::NFe genuina = notaFornecedor(QStringLiteral("1"));
    const QByteArray xmlGenuino = autorizado(genuina, assinar(genuina));
    // (A changed description: a changed figure no longer adds up and is refused before.)
    QByteArray alterado = xmlGenuino;
    alterado.replace("<xProd>CAFE TORRADO 500G</xProd>", "<xProd>CAFE TORRADO 900G</xProd>");
    ASSERT_NE(alterado, xmlGenuino);
    fiscal::NFe porOutro = notaFornecedor(QStringLiteral("5"));
    fiscal::NFe autoassinada = notaFornecedor(QStringLiteral("6"));
    const QByteArray xmlPorOutro = assinar(porOutro, pki.otherCompanyPfx);
    const QByteArray xmlAutoassinado = assinar(autoassinada, pki.selfMadeClientPfx);
    fiscal::NFe deOutraAC = notaFornecedor(QStringLiteral("7"));
    const QByteArray xmlDeOutraAC = assinar(deOutraAC, pki.foreignClientPfx);
    const std::vector<Caso> casos = {
        // Verified up to the authority given.
        {"genuine, chain verified", xmlGenuino, pki.caFile, true, true, "CONFIAVEL"},
        // A genuine certificate whose issuing authority is neither among the roots nor at
        // hand: its chain is not verified, as a certificate of an unknown authority would be,
        // so it is not trusted either and goes through the confirmation.
        {"genuine, issuer not at hand", xmlGenuino, QString(), false, false, "CADEIA_NAO_VERIFICADA"},
        {"content changed after signing", alterado, pki.caFile, false, true, "NAO_CONFIAVEL"},
        {"signed by another company", autorizado(porOutro, xmlPorOutro), pki.caFile, false, true, "NAO_CONFIAVEL"},
        {"self-signed certificate naming the supplier", autorizado(autoassinada, xmlAutoassinado), QString(), false, false,
         "NAO_CONFIAVEL"},
        // A certificate in the supplier's name from an authority nobody vouches for: said in
        // the same words as a genuine one whose chain could not be completed, none of which
        // call it the emitter's.
        {"another authority's certificate naming the supplier", autorizado(deOutraAC, xmlDeOutraAC), pki.caFile, false, false,
         "CADEIA_NAO_VERIFICADA"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TContextoCompra c = ctx();
        c.Autoridades = caso.autoridades;
        const TNotaEntrada nota = TImportacaoNFeEntrada::LerXml(caso.xml, c);
        EXPECT_EQ(nota.Assinatura.Confiavel(), caso.confiavel) << nota.Assinatura.Problemas.join(u'|').toStdString();
        EXPECT_EQ(nota.Assinatura.CadeiaVerificada(), caso.cadeia);
        EXPECT_EQ(nota.Assinatura.Problemas.isEmpty(), caso.confiavel);
        EXPECT_EQ(nota.Assinatura.Confianca(), QString::fromLatin1(caso.confianca));
        if (caso.confiavel) {
            const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conn, c, nota, false);
            EXPECT_EQ(TItensCompra::LerCompra(conn, 1, r.Compra).Confianca, QStringLiteral("CONFIAVEL"));
            apagarCompras();
            continue;
        }
        // Not imported without the user's confirmation; imported and marked with it.
        Motivo motivo{};
        recusa([&] { TImportacaoNFeEntrada::Importar(conn, c, nota, false); }, &motivo);
        EXPECT_EQ(motivo, Motivo::AssinaturaNaoConfirmada);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
        const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conn, c, nota, true);
        const TCompra compra = TItensCompra::LerCompra(conn, 1, r.Compra);
        EXPECT_FALSE(compra.Assinada);
        EXPECT_EQ(compra.Confianca, QString::fromLatin1(caso.confianca));
        // Only a verified chain makes the signature the emitter's: the words never say so
        // otherwise.
        const QString inicio = nota.Assinatura.CadeiaNaoVerificada()
                                   ? QStringLiteral("Assinatura digital íntegra, porém não confiável: cadeia de certificação "
                                                    "não verificada; não se pode afirmar que seja do emitente: ")
                                   : QStringLiteral("Assinatura digital não confiável: ");
        EXPECT_TRUE(compra.Assinatura.startsWith(inicio)) << compra.Assinatura.toStdString();
        EXPECT_FALSE(compra.Assinatura.contains(QStringLiteral("do emitente,"))) << compra.Assinatura.toStdString();
        EXPECT_FALSE(nota.Avisos().join(u' ').contains(QStringLiteral("do emitente,")));
        apagarCompras();
    }
}

// A note off the official schema is refused before its signature is checked: here one without
// a signature, which the schema requires.
TEST_F(ComprasTest, ANoteOffTheSchemaIsRefusedBeforeItsSignatureIsChecked)
{
    fiscal::NFe naoAssinada = notaFornecedor(QStringLiteral("4"));
    Motivo motivo{};
    const QString texto = recusa([&] { TImportacaoNFeEntrada::LerXml(ComprasTest::semAssinatura(naoAssinada), ctx()); }, &motivo);
    EXPECT_EQ(motivo, Motivo::ArquivoInvalido);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Arquivo XML Inválido\r\nO XML não segue o schema oficial da NF-e "
                                                "(nfe_v4.00.xsd):\r\n")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Signature"))) << texto.toStdString();
}

// A supplier's certificate issued under an intermediate authority that is not shipped: the
// note is trusted once the intermediate is fetched from the address the certificate names
// (a local repository), and goes through the confirmation while it cannot be. The attack: a
// genuine note whose total is changed and that is signed again with a certificate in the
// supplier's name from an authority of the attacker's own, which the repository publishes
// too; it is never imported without the user's confirmation, and the purchase says why.
TEST_F(ComprasTest, TrustNeedsAChainToARootFetchedWhenMissing)
{
    QDir(fiscal::IntermediateCache::defaultDir()).removeRecursively();
    CaRepositoryStandIn repositorio;
    const IssuedChain cadeia = TestPki::instance().issueChain(repositorio.url(QStringLiteral("ac-intermediaria.p7b")),
                                                              repositorio.url(QStringLiteral("ac-propria.cer")));
    repositorio.publish(QStringLiteral("ac-intermediaria.p7b"), cadeia.intermediatePkcs7);
    repositorio.publish(QStringLiteral("ac-propria.cer"), cadeia.rogueRootDer);
    TContextoCompra c = ctx();
    // The supplier's root, and the test authority's root that the protocol's signer chains to.
    c.Autoridades = raizes({cadeia.rootFile, TestPki::instance().caFile});
    const auto apagarCompras = [this] {
        conn.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR"));
        conn.execute(QStringLiteral("DELETE FROM COMPRAS"));
    };

    fiscal::NFe nota = notaFornecedor(QStringLiteral("21"));
    // With the authority's protocol: only the signature's chain is judged here.
    const QByteArray assinada = assinar(nota, cadeia.leafPfx);
    const QByteArray genuina = comProtocolo(assinada, nota.accessKey());

    // Offline: not verified, confirmed by the user, recorded so.
    c.BuscarAutoridades = false;
    const TNotaEntrada semCadeia = TImportacaoNFeEntrada::LerXml(genuina, c);
    EXPECT_TRUE(semCadeia.Assinatura.Integra);
    EXPECT_FALSE(semCadeia.Assinatura.Confiavel());
    EXPECT_TRUE(semCadeia.Assinatura.CadeiaNaoVerificada());
    EXPECT_TRUE(semCadeia.Assinatura.Resumo().contains(QStringLiteral("não confiável: cadeia de certificação não verificada")))
        << semCadeia.Assinatura.Resumo().toStdString();
    Motivo motivo{};
    recusa([&] { TImportacaoNFeEntrada::Importar(conn, c, semCadeia, false); }, &motivo);
    EXPECT_EQ(motivo, Motivo::AssinaturaNaoConfirmada);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
    const int confirmada = TImportacaoNFeEntrada::Importar(conn, c, semCadeia, true).Compra;
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_CONFIANCA FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), confirmada}}),
              QStringLiteral("CADEIA_NAO_VERIFICADA"));
    EXPECT_EQ(repositorio.count(QStringLiteral("ac-intermediaria.p7b")), 0);
    apagarCompras();

    // Online: the intermediate is fetched, verified and kept; the note is trusted.
    c.BuscarAutoridades = true;
    const TNotaEntrada comCadeia = TImportacaoNFeEntrada::LerXml(genuina, c);
    EXPECT_TRUE(comCadeia.Assinatura.Confiavel()) << comCadeia.Assinatura.Problemas.join(u'|').toStdString();
    EXPECT_EQ(repositorio.count(QStringLiteral("ac-intermediaria.p7b")), 1);
    const int confiavel = TImportacaoNFeEntrada::Importar(conn, c, comCadeia, false).Compra;
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_CONFIANCA FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), confiavel}}),
              QStringLiteral("CONFIAVEL"));
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_ASSINADA FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), confiavel}}),
              QStringLiteral("SIM"));
    apagarCompras();

    // The attack: the content changed (consistently), signed again under the attacker's
    // authority.
    const QString id = QStringLiteral("NFe") + nota.accessKey();
    QByteArray alterada = assinada;
    alterada.replace("<xProd>CAFE TORRADO 500G</xProd>", "<xProd>CAFE TORRADO 900G</xProd>");
    ASSERT_NE(alterada, assinada);
    const QByteArray forjada = fiscal::Signer(fiscal::Certificate::fromPfx(cadeia.rogueLeafPfx, TestPki::instance().pfxPassword))
                                   .signElement(alterada, id);
    const TNotaEntrada ataque = TImportacaoNFeEntrada::LerXml(forjada, c);
    EXPECT_TRUE(ataque.Assinatura.Integra); // the attacker's signature holds over his content
    EXPECT_FALSE(ataque.Assinatura.Confiavel());
    EXPECT_FALSE(ataque.Assinatura.Resumo().startsWith(QStringLiteral("Assinatura digital íntegra, do emitente.")));
    EXPECT_EQ(repositorio.count(QStringLiteral("ac-propria.cer")), 1);
    EXPECT_FALSE(fiscal::IntermediateCache().contains(cadeia.rogueRootDer));
    recusa([&] { TImportacaoNFeEntrada::Importar(conn, c, ataque, false); }, &motivo);
    EXPECT_EQ(motivo, Motivo::AssinaturaNaoConfirmada);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
    // The same against the shipped roots: the attacker's chain leads nowhere either.
    c.Autoridades.clear();
    EXPECT_FALSE(TImportacaoNFeEntrada::LerXml(forjada, c).Assinatura.Confiavel());
}

namespace {

// The peak of this process's resident memory since the last reset, in bytes.
qint64 picoMemoria()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:")) return linha.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}
qint64 memoriaAtual()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}
bool zerarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

TEST_F(ComprasTest, HostileFilesAreRefusedInBoundedMemory)
{
    const QString inicio = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    struct Caso {
        const char* nome;
        std::function<void(QFile&)> escrever;
        const char* trecho;
    };
    // The supplier's note, signed, with 250 nested elements in its additional information,
    // each declaring 100 namespaces: within the size, node and attribute limits, it kept the
    // signature check busy for minutes.
    fiscal::NFe inundada = notaFornecedor(QStringLiteral("41"));
    QByteArray xmlInundado = assinar(inundada);
    {
        QByteArray abre, fecha;
        for (int k = 0; k < 250; ++k) {
            abre += "<x" + QByteArray::number(k);
            for (int j = 0; j < 100; ++j)
                abre +=
                    " xmlns:p" + QByteArray::number(k) + "_" + QByteArray::number(j) + "=\"urn:z:" + QByteArray::number(j) + "\"";
            abre += ">";
            fecha.prepend("</x" + QByteArray::number(k) + ">");
        }
        xmlInundado.insert(xmlInundado.indexOf("<infCpl>"), abre + fecha);
    }
    // A quantity the schema forbids (negative), signed as it is.
    fiscal::NFe negativa = notaFornecedor(QStringLiteral("42"));
    negativa.infNFe.det[0].prod.qCom = d("-3.0000");
    const std::vector<Caso> casos = {
        {"a DOCTYPE with entities",
         [&](QFile& f) {
             f.write(inicio.toUtf8() + "<!DOCTYPE NFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><NFe>&b;</NFe>");
         },
         "DOCTYPE"},
        {"an external entity",
         [&](QFile& f) { f.write(inicio.toUtf8() + "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><NFe>&x;</NFe>"); },
         "DOCTYPE"},
        {"a file of 100 MB",
         [&](QFile& f) {
             f.write(inicio.toUtf8() + "<NFe>");
             const QByteArray bloco(1024 * 1024, ' ');
             for (int i = 0; i < 100; ++i) f.write(bloco);
             f.write("</NFe>");
         },
         "MB"},
        {"1,000,000 elements",
         [&](QFile& f) {
             f.write(inicio.toUtf8() + "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">");
             const QByteArray elementos = QByteArray("<a/>").repeated(1000);
             for (int i = 0; i < 1000; ++i) f.write(elementos);
             f.write("</NFe>");
         },
         "elementos"},
        {"a namespace flood in a signed note",
         [&](QFile& f) { f.write(fiscal::withXmlDeclaration(comProtocolo(xmlInundado, inundada.accessKey()))); }, "namespaces"},
        {"a negative quantity", [&](QFile& f) { f.write(fiscal::withXmlDeclaration(assinadaSemConferir(negativa))); },
         "prod/qCom ]"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = pasta + QStringLiteral("/hostil.xml");
        {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            caso.escrever(f);
        }
        const bool medir = zerarPico();
        const qint64 antes = memoriaAtual();
        Motivo motivo{};
        QElapsedTimer relogio;
        relogio.start();
        const QString texto = recusa([&] { TImportacaoNFeEntrada::LerArquivo(arquivo, ctx()); }, &motivo);
        const qint64 ms = relogio.elapsed();
        std::printf("%s: refused in %lld ms\n", caso.nome, ms);
        EXPECT_LT(ms, 1000);
        EXPECT_EQ(motivo, Motivo::ArquivoInvalido);
        // The window's text, the reason on the line after it.
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Arquivo XML Inválido\r\n"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromLatin1(caso.trecho))) << texto.toStdString();
        if (medir) {
            EXPECT_LT(picoMemoria() - antes, 200LL * 1024 * 1024) << "peak above 200 MB";
        }
        QFile::remove(arquivo);
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
}

TEST_F(ComprasTest, TheKeyImportFindsTheFetchedFile)
{
    QString chave;
    const QString arquivo = arquivoNota(&chave);
    const QString nome = chave + QStringLiteral("-nfe.xml");
    Motivo motivo{};
    EXPECT_EQ(recusa([&] { TImportacaoNFeEntrada::ImportarXMLChave(conn, ctx(), nome, {}); }, &motivo),
              QStringLiteral("Arquivo XML não encontrado: ") + nome);
    EXPECT_EQ(motivo, Motivo::ArquivoNaoEncontrado);
    EXPECT_TRUE(TImportacaoNFeEntrada::ArquivoDaChave(QStringLiteral("curto.xml")).isEmpty());

    // Where the distribution saves it: by the emitter's CNPJ, year and month of the key.
    const QString pastaChave =
        DataRoot::path(QStringLiteral("ENTRADA/%1/20%2/%3").arg(chave.mid(6, 14), chave.mid(2, 2), chave.mid(4, 2)));
    QDir().mkpath(pastaChave);
    ASSERT_TRUE(QFile::copy(arquivo, pastaChave + QLatin1Char('/') + nome));
    EXPECT_EQ(TImportacaoNFeEntrada::ArquivoDaChave(nome), pastaChave + QLatin1Char('/') + nome);
    const TResultadoImportacao r = TImportacaoNFeEntrada::ImportarXMLChave(conn, ctx(), nome, {});
    EXPECT_GT(r.Compra, 0);
    EXPECT_EQ(texto(QStringLiteral("SELECT CHAVE_NFE FROM COMPRAS")), chave);

    // A damaged file is refused as an invalid NF-e.
    const QString danificado = QStringLiteral("%1-nfe.xml").arg(QString(44, u'9'));
    QFile f(DataRoot::path(QStringLiteral("ENTRADA/") + danificado));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<nfeProc><NFe>");
    f.close();
    const QString recusaDanificado = recusa([&] { TImportacaoNFeEntrada::ImportarXMLChave(conn, ctx(), danificado, {}); });
    EXPECT_TRUE(recusaDanificado.startsWith(QStringLiteral("Arquivo NF-e Inválido\r\n"))) << recusaDanificado.toStdString();

    // Fetched again: the key import's own text.
    Motivo duplicada{};
    EXPECT_EQ(recusa([&] { TImportacaoNFeEntrada::ImportarXMLChave(conn, ctx(), nome, {}); }, &duplicada),
              QStringLiteral("Nota Fiscal ja foi importada."));
    EXPECT_EQ(duplicada, Motivo::JaImportada);
}

TEST(CompraRegrasTest, TheFreightIsSharedByTheItemsTotalsToTheCentavo)
{
    const auto m = [](const char* t) { return Money::parse(QString::fromLatin1(t), true); };
    using V = std::vector<Money>;
    EXPECT_EQ(TImportacaoNFeEntrada::RatearFrete(m("7"), V{m("30"), m("5")}), (V{m("6"), m("1")}));
    EXPECT_EQ(TImportacaoNFeEntrada::RatearFrete(m("10"), V{m("1"), m("1"), m("1")}), (V{m("3.33"), m("3.33"), m("3.34")}));
    // Items of no value share it equally; no freight or no item: nothing to divide.
    EXPECT_EQ(TImportacaoNFeEntrada::RatearFrete(m("1"), V{Money(), Money()}), (V{m("0.5"), m("0.5")}));
    EXPECT_EQ(TImportacaoNFeEntrada::RatearFrete(Money(), V{m("3")}), (V{Money()}));
    EXPECT_TRUE(TImportacaoNFeEntrada::RatearFrete(m("5"), V{}).empty());
    EXPECT_EQ(TImportacaoNFeEntrada::FormatarDocumento(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(TImportacaoNFeEntrada::FormatarDocumento(QStringLiteral("12345678909")), QStringLiteral("123.456.789-09"));
}

TEST_F(ComprasTest, FiguresNegativeOrBeyondTheColumnsAreRefusedNamingTheItem)
{
    struct Caso {
        const char* nome;
        std::function<void(fiscal::NFe&)> mudar;
        const char* trecho;
        bool peloSchema = false; // refused by the official schema first: trecho is the element
    };
    const std::vector<Caso> casos = {
        // 9999999999.99 x 100000 (both within the schema) is 999999999999000: beyond the
        // 922337203685477.5807 a NUMERIC(18,4) holds (it used to wrap to a negative total).
        {"an item total beyond the columns",
         [](fiscal::NFe& n) {
             auto& p = n.infNFe.det[1].prod;
             p.vUnCom = p.vUnTrib = d("9999999999.99");
             p.qCom = p.qTrib = d("100000.0000");
         },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nValor total (vUnCom x qCom) (9999999999.99 x 100000.0000) acima do que o "
         "sistema guarda"},
        {"a quantity of 1e11 at 9.99e12",
         [](fiscal::NFe& n) {
             auto& p = n.infNFe.det[0].prod;
             p.vUnCom = p.vUnTrib = d("9990000000000");
             p.qCom = p.qTrib = d("100000000000");
         },
         "prod/qCom", true},
        {"a negative quantity",
         [](fiscal::NFe& n) {
             auto& p = n.infNFe.det[1].prod;
             p.qCom = p.qTrib = d("-3.0000");
         },
         "prod/qCom", true},
        {"a negative discount", [](fiscal::NFe& n) { n.infNFe.det[0].prod.vDesc = d("-1.00"); }, "prod/vDesc", true},
        {"an instalment beyond the columns", [](fiscal::NFe& n) { n.infNFe.cobr->dup[1].vDup = d("999999999999999.99"); },
         "/vDup", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fiscal::NFe n = notaFornecedor();
        caso.mudar(n);
        // A figure the official schema refuses (a negative one, or more digits than it allows)
        // never reaches the figures' check; one within the schema is judged by it.
        Motivo motivo{};
        // (The signer itself refuses a note off the schema: those go unsigned, which the schema
        // refuses too, with the figure's element among its findings.)
        const QString texto =
            recusa([&] { TImportacaoNFeEntrada::LerXml(caso.peloSchema ? semAssinatura(n) : assinar(n), ctx()); }, &motivo);
        if (caso.peloSchema) {
            EXPECT_EQ(motivo, Motivo::ArquivoInvalido) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("O XML não segue o schema oficial da NF-e"))) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QString::fromLatin1(caso.trecho))) << texto.toStdString();
            continue;
        }
        EXPECT_EQ(motivo, Motivo::ValorInvalido) << texto.toStdString();
        EXPECT_TRUE(texto.startsWith(QString::fromUtf8(caso.trecho))) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(QStringLiteral("A NF-e não foi importada: nenhum dado foi gravado."))) << texto.toStdString();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR")), 0);

    // An item total as large as a note can carry (vProd and vNF have 13 digits before the
    // point), its figures adding up, is imported as it is.
    fiscal::NFe n = notaFornecedor();
    auto& p = n.infNFe.det[1].prod;
    p.vUnCom = p.vUnTrib = d("999999999.9000");
    p.qCom = p.qTrib = d("10000.0000");
    p.vProd = d("9999999999000.00");
    auto& p1 = n.infNFe.det[0].prod;
    p1.qCom = p1.qTrib = d("0.0001");
    p1.vProd = d("0.00");
    n.infNFe.total.ICMSTot.vProd = d("9999999999000.00");
    n.infNFe.total.ICMSTot.vNF = d("9999999999006.86");
    const TResultadoImportacao r =
        TImportacaoNFeEntrada::Importar(conn, ctx(), TImportacaoNFeEntrada::LerXml(assinar(n), ctx()), true);
    EXPECT_EQ(valor(QStringLiteral("SELECT VL_TOTAL FROM COMPRAS_ITENS WHERE CODIGO = :C AND CODPRODFOR = 'FOR-002'"),
                    {{QStringLiteral("C"), r.Compra}}),
              m("9999999999000"));
    EXPECT_EQ(valor(QStringLiteral("SELECT TOTAL_NF FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), r.Compra}}),
              m("9999999999006.86"));
}

// A supplier's note whose figures do not add up, or whose codes no table holds, is refused
// before anything is written, naming the item or the part of the note and the figure.
TEST_F(ComprasTest, TheFiguresOfANoteMustAddUpBeforeAnythingIsWritten)
{
    struct Caso {
        const char* nome;
        std::function<void(fiscal::NFe&)> mudar;
        const char* trecho; // the start of the refusal
        bool aoImportar = false; // refused by the checks against the tables, not by the reading
        bool protocolo = true; // the note carries its authorisation protocol
    };
    const std::vector<Caso> casos = {
        {"an instalment of 9.999.999,99 on a note of 41,86", [](fiscal::NFe& n) { n.infNFe.cobr->dup[1].vDup = d("9999999.99"); },
         "Faturas da NF-e (cobr/dup)\r\nAs parcelas somam 10.000.020,92, mais que o valor total da NF-e (vNF) 41,86"},
        {"vNF 1.000.000,00 on items of 35,00", [](fiscal::NFe& n) { n.infNFe.total.ICMSTot.vNF = d("1000000.00"); },
         "Totais da NF-e\r\nValor total da NF-e (vNF) 1.000.000,00 difere de vProd - vDesc + vST + vFCPST + vFrete + vSeg + "
         "vOutro + vII + vIPI + vIPIDevol (41,86)"},
        {"other charges in the total that no item has",
         [](fiscal::NFe& n) {
             n.infNFe.total.ICMSTot.vOutro = d("999958.14");
             n.infNFe.total.ICMSTot.vNF = d("1000000.00");
         },
         "Totais da NF-e\r\nOutras despesas (vOutro) 999.958,14 difere da soma dos itens (0,00)"},
        {"a products total that is not the items'",
         [](fiscal::NFe& n) {
             n.infNFe.total.ICMSTot.vProd = d("1000000.00");
             n.infNFe.total.ICMSTot.vNF = d("1000006.86");
         },
         "Totais da NF-e\r\nValor dos produtos (vProd) 1.000.000,00 difere da soma dos itens (35,00)"},
        {"an item's vProd that is not qCom x vUnCom", [](fiscal::NFe& n) { n.infNFe.det[0].prod.vProd = d("300.00"); },
         "Item 1 - Produto: CAFE TORRADO 500G\r\nValor do produto (vProd) 300,00 difere de qCom x vUnCom (3.0000 x "
         "10.0000000000 = 30,0000)"},
        {"a quantity of zero",
         [](fiscal::NFe& n) {
             auto& p = n.infNFe.det[1].prod;
             p.qCom = p.qTrib = d("0.0000");
         },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nQuantidade (qCom) 0.0000: deve ser maior que zero"},
        {"CFOP 7999", [](fiscal::NFe& n) { n.infNFe.det[1].prod.CFOP = QStringLiteral("7999"); },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nCFOP 7999 não consta da tabela oficial de CFOP"},
        {"CFOP 1000", [](fiscal::NFe& n) { n.infNFe.det[0].prod.CFOP = QStringLiteral("1000"); },
         "Item 1 - Produto: CAFE TORRADO 500G\r\nCFOP 1000 não consta da tabela oficial de CFOP"},
        {"an entry of the emitter (1102)", [](fiscal::NFe& n) { n.infNFe.det[0].prod.CFOP = QStringLiteral("1102"); },
         "Item 1 - Produto: CAFE TORRADO 500G\r\nCFOP 1102 (Compra para comercialização) não é uma operação que a nota de "
         "um fornecedor para esta loja traga"},
        {"an export (7102)", [](fiscal::NFe& n) { n.infNFe.det[1].prod.CFOP = QStringLiteral("7102"); },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nCFOP 7102"},
        // Freight the items do not carry is in no item's cost: it was taken into the payables
        // (2.000.034,86 on goods of 35,00).
        {"freight of 1.000.000,00 only in the total",
         [](fiscal::NFe& n) {
             for (auto& det : n.infNFe.det) det.prod.vFrete = fiscal::Decimal();
             n.infNFe.total.ICMSTot.vFrete = d("1000000.00");
             n.infNFe.total.ICMSTot.vNF = d("1000034.86");
             for (auto& dup : n.infNFe.cobr->dup) dup.vDup = d("500017.43");
         },
         "Totais da NF-e\r\nFrete (vFrete) 1.000.000,00 difere da soma dos itens (0,00)"},
        {"services of 999.965,00 without an item of service",
         [](fiscal::NFe& n) {
             auto& issqn = n.infNFe.total.ISSQNtot.emplace();
             issqn.vServ = d("999965.00");
             issqn.dCompet = emissao().date().toString(Qt::ISODate);
             n.infNFe.total.ICMSTot.vNF = d("1000006.86");
         },
         "Totais da NF-e\r\nServiços (ISSQNtot/vServ) 999.965,00 sem nenhum item de serviço (ISSQN) na nota"},
        {"an IPI of 999.999,50 on a base of 5,00",
         [](fiscal::NFe& n) {
             n.infNFe.det[1].imposto.IPI->tax.vIPI = d("999999.50");
             n.infNFe.total.ICMSTot.vIPI = d("999999.50");
             n.infNFe.total.ICMSTot.vNF = d("1000040.86");
         },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nIPI (vIPI) 999.999,50 difere da base 5,00 à alíquota de 10.00% (0,50)"},
        {"an ICMS-ST of 500,00 on a base of 7,00",
         [](fiscal::NFe& n) {
             n.infNFe.det[1].imposto.ICMS->vICMSST = d("500.00");
             n.infNFe.total.ICMSTot.vST = d("500.00");
             n.infNFe.total.ICMSTot.vNF = d("541.50");
         },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nICMS-ST (vICMSST) 500,00 difere da base 7,00 à alíquota de 18.00% menos o "
         "ICMS próprio 0,90 (0,36)"},
        {"an FCP-ST of 300,00 on a base of 7,00",
         [](fiscal::NFe& n) {
             auto& icms = *n.infNFe.det[1].imposto.ICMS;
             icms.vBCFCPST = d("7.00");
             icms.pFCPST = d("2.00");
             icms.vFCPST = d("300.00");
             n.infNFe.total.ICMSTot.vFCPST = d("300.00");
             n.infNFe.total.ICMSTot.vNF = d("341.86");
         },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nFCP-ST (vFCPST) 300,00 difere da base 7,00 à alíquota de 2.00% (0,14)"},
        {"a selective tax in the total that no item has",
         [](fiscal::NFe& n) {
             n.infNFe.total.ISTot.emplace().vIS = d("100.00");
             n.infNFe.total.ICMSTot.vNF = d("141.86");
         },
         "Totais da NF-e\r\nImposto Seletivo (ISTot/vIS) 100,00 difere da soma dos itens (0,00)"},
        {"a quantity of zero on a note that is not complementary",
         [](fiscal::NFe& n) {
             auto& p = n.infNFe.det[1].prod;
             p.qCom = p.qTrib = d("0.0000");
             p.vUnCom = p.vUnTrib = d("0.00");
         },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nQuantidade (qCom) 0.0000: deve ser maior que zero"},
        {"CFOP 5999 (not in the table) on a note whose authorisation is not verified",
         [](fiscal::NFe& n) { n.infNFe.det[1].prod.CFOP = QStringLiteral("5999"); },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG: CFOP 5999\r\nO CFOP não consta da tabela de CFOP do sistema (a tabela em vigor "
         "até 31.05.2022), e a autorização da NF-e pela SEFAZ não foi comprovada",
         true, false},
        {"NCM 99999999", [](fiscal::NFe& n) { n.infNFe.det[1].prod.NCM = QStringLiteral("99999999"); },
         "Item 2 - Produto: ACUCAR CRISTAL 1KG\r\nNCM 99999999 não consta da tabela NCM do sistema. Importe a tabela IBPT e "
         "atualize os NCM (\"F7 | Atualizar NCM\" no cadastro de NCM), ou cadastre o código 99999999 no cadastro de NCM, e "
         "importe a nota de novo",
         true},
        {"NCM 00000000", [](fiscal::NFe& n) { n.infNFe.det[0].prod.NCM = QStringLiteral("00000000"); },
         "Item 1 - Produto: CAFE TORRADO 500G\r\nNCM 00000000 não consta da tabela NCM", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fiscal::NFe n = notaFornecedor();
        caso.mudar(n);
        const QByteArray assinada = assinar(n);
        const QByteArray xml = caso.protocolo ? comProtocolo(assinada, n.accessKey()) : assinada;
        Motivo motivo{};
        const QString texto = recusa(
            [&] {
                const TNotaEntrada nota = TImportacaoNFeEntrada::LerXml(xml, ctx());
                ASSERT_TRUE(caso.aoImportar) << "read without a word";
                // Told before the user is asked to trust the note.
                const QString antes = recusa([&] { TImportacaoNFeEntrada::ConferirTabelas(conn, nota); });
                EXPECT_EQ(antes.left(40), QString::fromUtf8(caso.trecho).left(40));
                TImportacaoNFeEntrada::Importar(conn, ctx(), nota, true);
            },
            &motivo);
        EXPECT_EQ(motivo, Motivo::ValorInvalido) << texto.toStdString();
        EXPECT_TRUE(texto.startsWith(QString::fromUtf8(caso.trecho))) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(QStringLiteral("A NF-e não foi importada: nenhum dado foi gravado."))) << texto.toStdString();
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR")), 0);
    }

    // "00", the layout's code of an item that is not goods, is accepted, and so are LED lamps,
    // a code of the official table the IBPT tables lack.
    fiscal::NFe n = notaFornecedor();
    n.infNFe.det[0].prod.NCM = QStringLiteral("85395200");
    n.infNFe.det[1].prod.NCM = QStringLiteral("00");
    const QByteArray assinada = assinar(n);
    const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(
        conn, ctx(), TImportacaoNFeEntrada::LerXml(comProtocolo(assinada, n.accessKey()), ctx()), true);
    EXPECT_GT(r.Compra, 0);
}

TEST_F(ComprasTest, OnlyANoteShownAuthorisedIsImportedWithoutAQuestion)
{
    fiscal::NFe n = notaFornecedor(QStringLiteral("70"));
    const QByteArray xml = assinar(n);
    const QString chave = n.accessKey();
    const QString outraChave = QString(chave).replace(25, 9, QStringLiteral("999999999"));
    struct Caso {
        const char* nome;
        QByteArray arquivo;
        TSituacaoAutorizacao situacao;
        const char* motivo; // the start of what was found
    };
    const std::vector<Caso> casos = {
        {"authorised (100)", comProtocolo(xml, chave), TSituacaoAutorizacao::Autorizada, "Autorizada pela SEFAZ: protocolo "},
        {"authorised late (150)", comProtocolo(xml, chave, {}, "150", "Autorizado o uso da NF-e, autorização fora de prazo"),
         TSituacaoAutorizacao::Autorizada, "Autorizada pela SEFAZ"},
        {"no protocol", xml, TSituacaoAutorizacao::SemProtocolo, "O arquivo não traz o protocolo de autorização"},
        {"the protocol of another key", comProtocolo(xml, outraChave), TSituacaoAutorizacao::ProtocoloInvalido,
         "O protocolo de autorização é de outra chave"},
        {"the protocol of other content", comProtocolo(xml, chave, "bm90IHRoZSBkaWdlc3Q="),
         TSituacaoAutorizacao::ProtocoloInvalido, "O protocolo de autorização não corresponde ao conteúdo da NF-e"},
        {"use denied (302)", comProtocolo(xml, chave, {}, "302", "Uso Denegado: Irregularidade fiscal do destinatario"),
         TSituacaoAutorizacao::Denegada, "Uso denegado pela SEFAZ (302"},
        {"a refusal, not an authorisation", comProtocolo(xml, chave, {}, "539", "Rejeicao: Duplicidade de NF-e"),
         TSituacaoAutorizacao::ProtocoloInvalido, "O protocolo não é de autorização (539"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TNotaEntrada nota = TImportacaoNFeEntrada::LerXml(caso.arquivo, ctx());
        EXPECT_EQ(nota.Autorizacao.Situacao, caso.situacao);
        EXPECT_TRUE(nota.Autorizacao.Motivo.startsWith(QString::fromUtf8(caso.motivo))) << nota.Autorizacao.Motivo.toStdString();
        const bool autorizada = caso.situacao == TSituacaoAutorizacao::Autorizada;
        EXPECT_EQ(nota.PrecisaConfirmacao(), !autorizada);
        if (!autorizada) {
            // Not imported without the user's confirmation.
            Motivo motivo{};
            const QString texto = recusa([&] { TImportacaoNFeEntrada::Importar(conn, ctx(), nota, false); }, &motivo);
            EXPECT_EQ(motivo, Motivo::AutorizacaoNaoConfirmada);
            EXPECT_TRUE(texto.contains(nota.Autorizacao.Motivo)) << texto.toStdString();
            EXPECT_TRUE(nota.Avisos().join(u'|').contains(nota.Autorizacao.Motivo));
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
        }
        // The purchase records what was found.
        const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conn, ctx(), nota, !autorizada);
        const TCompra compra = TItensCompra::LerCompra(conn, 1, r.Compra);
        EXPECT_EQ(compra.Autorizada, autorizada);
        EXPECT_EQ(compra.Protocolo, nota.Autorizacao.Protocolo);
        EXPECT_TRUE(compra.Autorizacao.contains(nota.Autorizacao.Motivo)) << compra.Autorizacao.toStdString();
        conn.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR"));
        conn.execute(QStringLiteral("DELETE FROM COMPRAS"));
    }
}

// The protocol is the authority's word only when the authority signed it: its signature is
// verified against the authority's certificate (one of its servers, chained to a trusted root),
// and its digVal against the digest recomputed from the note. Anything else is not verified
// and the import asks, as it asks for a signature.
TEST_F(ComprasTest, TheProtocolIsJudgedByTheAuthoritysSignature)
{
    const TestPki& pki = TestPki::instance();
    fiscal::NFe n = notaFornecedor(QStringLiteral("73"));
    const QByteArray xml = assinar(n);
    const QString chave = n.accessKey();
    const QString digest = QString::fromLatin1(digestDe(xml));
    const QString id = QStringLiteral("ID135260000012345");
    const QByteArray infProt = "<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infProt Id=\""
                               + id.toLatin1() + "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>"
                               + chave.toLatin1() + "</chNFe><dhRecbto>" + recebimento().toLatin1()
                               + "</dhRecbto><nProt>135260000012345</nProt><digVal>" + digest.toLatin1()
                               + "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    const auto nfeProc = [](const QByteArray& nfe, const QByteArray& prot) {
        return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe + prot + "</nfeProc>";
    };
    const QByteArray doFornecedor =
        fiscal::Signer(fiscal::Certificate::fromPfx(pki.clientPfx, pki.pfxPassword)).signElement(infProt, id);
    QByteArray adulterado = authorityProtocol(QStringLiteral("2"), chave, recebimento(), QStringLiteral("135260000012345"),
                                              digest, 302, QStringLiteral("Uso Denegado: Irregularidade fiscal do emitente"));
    adulterado.replace("<cStat>302</cStat><xMotivo>Uso Denegado: Irregularidade fiscal do emitente</xMotivo>",
                       "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>");
    QByteArray outroConteudo = xml;
    outroConteudo.replace("<xProd>CAFE TORRADO 500G</xProd>", "<xProd>CAFE TORRADO 900G</xProd>");
    ASSERT_NE(outroConteudo, xml);

    struct Caso {
        const char* nome;
        QByteArray arquivo;
        QString autoridades;
        TSituacaoAutorizacao situacao;
        const char* motivo; // a part of what was found
    };
    const std::vector<Caso> casos = {
        {"signed by the authority", comProtocolo(xml, chave), pki.caFile, TSituacaoAutorizacao::Autorizada,
         "Autorizada pela SEFAZ: protocolo 135260000012345"},
        {"written by the supplier, unsigned", nfeProc(xml, infProt), pki.caFile, TSituacaoAutorizacao::NaoVerificada,
         "não pôde ser verificado: O protocolo de autorização não traz a assinatura digital da SEFAZ."},
        {"signed by the supplier's own certificate", nfeProc(xml, doFornecedor), pki.caFile, TSituacaoAutorizacao::NaoVerificada,
         "foi assinado por um certificado que não é de um servidor da SEFAZ"},
        {"a denial turned into an authorisation after signing", nfeProc(xml, adulterado), pki.caFile,
         TSituacaoAutorizacao::NaoVerificada, "A assinatura do protocolo de autorização é inválida"},
        {"the authority's certificate not chained to a trusted root", comProtocolo(xml, chave), QString(),
         TSituacaoAutorizacao::NaoVerificada, "não pôde ser verificado"},
        {"the note changed after the authority's protocol", comProtocolo(outroConteudo, chave, digestDe(xml)), pki.caFile,
         TSituacaoAutorizacao::ProtocoloInvalido, "não corresponde ao conteúdo da NF-e"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TContextoCompra c = ctx();
        c.Autoridades = caso.autoridades;
        c.BuscarAutoridades = false;
        const TNotaEntrada nota = TImportacaoNFeEntrada::LerXml(caso.arquivo, c);
        EXPECT_EQ(nota.Autorizacao.Situacao, caso.situacao) << nota.Autorizacao.Motivo.toStdString();
        EXPECT_TRUE(nota.Autorizacao.Motivo.contains(QString::fromUtf8(caso.motivo))) << nota.Autorizacao.Motivo.toStdString();
        const bool autorizada = caso.situacao == TSituacaoAutorizacao::Autorizada;
        EXPECT_EQ(nota.PrecisaConfirmacao(), !autorizada || !nota.Assinatura.Confiavel());
        if (autorizada) continue;
        Motivo motivo{};
        recusa([&] { TImportacaoNFeEntrada::Importar(conn, c, nota, false); }, &motivo);
        EXPECT_TRUE(motivo == Motivo::AutorizacaoNaoConfirmada || motivo == Motivo::AssinaturaNaoConfirmada);
        EXPECT_TRUE(nota.Avisos().join(u'|').contains(QStringLiteral("A autorização desta NF-e pela SEFAZ não foi comprovada")));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
    }

    // The digest is the one recomputed from the document: a genuine note's is its DigestValue.
    EXPECT_EQ(TImportacaoNFeEntrada::LerXml(xml, ctx()).Digest, digest);
    // The authority's signature, checked by an independent tool (xmlsec1, trusting the test CA).
    const QString arquivo = gravar(comProtocolo(xml, chave), QStringLiteral("protocolo-assinado.xml"));
    QByteArray saida;
    EXPECT_EQ(runTool(QStringLiteral("xmlsec1"),
                      {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infProt"),
                       QStringLiteral("--trusted-pem"), pki.caFile, QStringLiteral("--node-xpath"),
                       QStringLiteral("//*[local-name()='protNFe']/*[local-name()='Signature']"), arquivo},
                      &saida),
              0)
        << saida.toStdString();
}

TEST_F(ComprasTest, TheAuthorityIsAskedWhetherTheKeyIsStillAuthorised)
{
    // The supplier's note authorised at the authority (the stand-in) and then cancelled.
    SefazStandIn sefaz;
    fiscal::ws::SefazClient cliente(standInSettings(sefaz, makeTempDir(QStringLiteral("consulta")), 55));
    fiscal::NFe n = notaFornecedor(QStringLiteral("71"));
    const QByteArray xml = assinar(n);
    const QString chave = n.accessKey();
    const fiscal::ws::AuthorisationResult autorizacao = cliente.authorise(xml);
    ASSERT_TRUE(autorizacao.authorised()) << autorizacao.xMotivo.toStdString() << autorizacao.error.toStdString();
    const QByteArray comProtocoloDaSefaz = autorizacao.nfeProc;

    // Authorised, the authority agrees: no question.
    TNotaEntrada nota = TImportacaoNFeEntrada::LerXml(comProtocoloDaSefaz, ctx());
    ASSERT_TRUE(nota.Autorizacao.Autorizada()) << nota.Autorizacao.Motivo.toStdString();
    TImportacaoNFeEntrada::ConferirConsulta(nota, cliente.query(chave));
    EXPECT_TRUE(nota.Autorizacao.Consultada);
    EXPECT_TRUE(nota.Autorizacao.Autorizada()) << nota.Autorizacao.Consulta.toStdString();
    EXPECT_FALSE(nota.PrecisaConfirmacao());

    // A file without the protocol: the authority's answer shows it authorised with this content.
    TNotaEntrada semProtocolo = TImportacaoNFeEntrada::LerXml(xml, ctx());
    ASSERT_EQ(semProtocolo.Autorizacao.Situacao, TSituacaoAutorizacao::SemProtocolo);
    TImportacaoNFeEntrada::ConferirConsulta(semProtocolo, cliente.query(chave));
    EXPECT_TRUE(semProtocolo.Autorizacao.Autorizada()) << semProtocolo.Autorizacao.Consulta.toStdString();
    EXPECT_EQ(semProtocolo.Autorizacao.Protocolo, autorizacao.protocol.nProt);

    // Cancelled after it was authorised: the file's protocol is genuine, the question is asked.
    const fiscal::ws::EventResult cancelamento = cliente.sendEvent(fiscal::ws::EventRequest::cancellation(
        chave, QStringLiteral("11222333000181"), autorizacao.protocol.nProt, QStringLiteral("Nota emitida com erro de valor")));
    ASSERT_TRUE(cancelamento.registered()) << cancelamento.xMotivo.toStdString() << cancelamento.error.toStdString();
    TNotaEntrada cancelada = TImportacaoNFeEntrada::LerXml(comProtocoloDaSefaz, ctx());
    TImportacaoNFeEntrada::ConferirConsulta(cancelada, cliente.query(chave));
    EXPECT_EQ(cancelada.Autorizacao.Situacao, TSituacaoAutorizacao::Cancelada);
    EXPECT_TRUE(cancelada.PrecisaConfirmacao());
    EXPECT_TRUE(cancelada.Avisos().join(u'|').contains(QStringLiteral("A SEFAZ informa que a NF-e foi cancelada")))
        << cancelada.Avisos().join(u'|').toStdString();
    Motivo motivo{};
    recusa([&] { TImportacaoNFeEntrada::Importar(conn, ctx(), cancelada, false); }, &motivo);
    EXPECT_EQ(motivo, Motivo::AutorizacaoNaoConfirmada);
    const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conn, ctx(), cancelada, true);
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_AUTORIZADA FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), r.Compra}}),
              QStringLiteral("NAO"));
    EXPECT_TRUE(texto(QStringLiteral("SELECT NFE_AUTORIZACAO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), r.Compra}})
                    .startsWith(QStringLiteral("NF-e cancelada.")));
    // Imported cancelled: nothing to pay for it, and it never enters stock.
    EXPECT_TRUE(r.Cancelada);
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_CANCELADA FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), r.Compra}}),
              QStringLiteral("SIM"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), r.Compra}}),
              0);
    EXPECT_TRUE(r.Avisos.join(u'|').contains(QStringLiteral("foi cancelada pelo emitente")));

    // A key the authority does not know.
    fiscal::NFe desconhecida = notaFornecedor(QStringLiteral("72"));
    const QByteArray xmlDesconhecida = assinar(desconhecida);
    TNotaEntrada nunca = TImportacaoNFeEntrada::LerXml(comProtocolo(xmlDesconhecida, desconhecida.accessKey()), ctx());
    ASSERT_TRUE(nunca.Autorizacao.Autorizada());
    TImportacaoNFeEntrada::ConferirConsulta(nunca, cliente.query(desconhecida.accessKey()));
    EXPECT_EQ(nunca.Autorizacao.Situacao, TSituacaoAutorizacao::Desconhecida) << nunca.Autorizacao.Consulta.toStdString();
    EXPECT_TRUE(nunca.PrecisaConfirmacao());

    // No answer: the file decides, and the purchase says the authority was not asked.
    fiscal::ws::QueryResult semResposta;
    semResposta.error = QStringLiteral("sem conexão");
    TNotaEntrada offline = TImportacaoNFeEntrada::LerXml(comProtocoloDaSefaz, ctx());
    TImportacaoNFeEntrada::ConferirConsulta(offline, semResposta);
    EXPECT_TRUE(offline.Autorizacao.Autorizada());
    EXPECT_FALSE(offline.Autorizacao.Consultada);
    EXPECT_TRUE(offline.Autorizacao.Resumo().contains(QStringLiteral("A SEFAZ não pôde ser consultada: sem conexão")));
}

TEST_F(ComprasTest, TheTotalIsTheNotesValueWhichTheDashboardAddsUpWithTheSales)
{
    // TOTAL_NF is vNF, not the products alone: what the shop owes for the note (its payables add
    // up to it) and what the dashboard's purchases show beside the sales' totals. The products
    // (the note's vProd) are VALOR_PRODUTOS.
    const int forn = fornecedor();
    const int cafe = produto(QStringLiteral("CAFE"), forn, QStringLiteral("FOR-001"));
    const int acucar = produto(QStringLiteral("ACUCAR"), forn, QStringLiteral("FOR-002"));
    const TResultadoImportacao r = importar(arquivoNota());
    ASSERT_EQ(r.ItensVinculados, 2);
    EXPECT_GT(cafe + acucar, 0);
    const TCompra compra = TItensCompra::LerCompra(conn, 1, r.Compra);
    EXPECT_EQ(compra.TotalNF, m("41.86"));
    EXPECT_EQ(compra.ValorProdutos, m("35"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C AND ORIGEM = 'COMPRA'"),
                    {{QStringLiteral("C"), r.Compra}}),
              compra.TotalNF);
    TBaixaCompra::ConfirmarCompra(conn, ctx(), r.Compra);
    const TDashboard painel = TDadosDashboard::Carregar(conn, 1, emissao().date());
    EXPECT_TRUE(painel.Erros.isEmpty());
    EXPECT_EQ(painel.ComprasMesAtual, m("41.86"));
    const auto meses = TDemonstrativos::UltimosDozeMeses(conn, 1, emissao().date());
    ASSERT_FALSE(meses.isEmpty());
    EXPECT_EQ(meses.last().Compras, m("41.86"));
}

TEST_F(ComprasTest, TheFreightOfEachItemIsTheOneTheNoteGives)
{
    // The emitter shared its freight its own way (not by the items' totals): each item keeps its
    // own vFrete.
    fiscal::NFe n = notaFornecedor();
    n.infNFe.det[0].prod.vFrete = d("3.50");
    n.infNFe.det[1].prod.vFrete = d("3.50");
    const TResultadoImportacao r = importar(gravar(assinar(n), QStringLiteral("frete-por-item.xml")));
    const auto fretes = [&] {
        db::Query q(conn, QStringLiteral("SELECT PFRETE_VALOR, PFRETE FROM COMPRAS_ITENS WHERE CODIGO = :C ORDER BY ID"));
        q.bind(QStringLiteral("C"), r.Compra).open();
        QStringList v;
        while (q.next()) v << q.value(0).toMoney().toPlainString(2) + u'/' + q.value(1).toMoney().toPlainString(4);
        return v;
    }();
    EXPECT_EQ(fretes, (QStringList{QStringLiteral("3.50/11.6667"), QStringLiteral("3.50/70.0000")}));
}

TEST_F(ComprasTest, EachItemKeepsTheNotesOperationAndWhetherItEntersStock)
{
    fiscal::NFe n = notaFornecedor();
    n.infNFe.det[0].prod.CFOP = QStringLiteral("5922");
    const TResultadoImportacao r = importar(gravar(assinar(n), QStringLiteral("operacoes.xml")));
    const auto itens = TItensCompra::LerItens(conn, r.Compra);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].CFOPNota, 5922);
    EXPECT_FALSE(itens[0].MovimentaEstoque);
    EXPECT_EQ(itens[0].CFOPEntrada, 1922);
    EXPECT_EQ(itens[1].CFOPNota, 6102);
    EXPECT_TRUE(itens[1].MovimentaEstoque);
}

// The shop owes a note's freight once: in what it pays the supplier, or to the carrier it hired
// when the supplier's instalments leave the freight out. Only then (modFrete 1, instalments of
// vNF less the freight) is there a payable to the carrier.
TEST_F(ComprasTest, TheShopOwesTheFreightOfANoteOnce)
{
    const int carrier = transportadora();
    const struct {
        const char* modFrete;
        bool foraDasParcelas; // the instalments add up to vNF less the freight
        bool fretePagar;
    } casos[] = {
        {"0", false, false}, {"0", true, false}, {"1", false, false}, {"1", true, true},  {"2", false, false},
        {"2", true, false},  {"3", true, false}, {"4", true, false},  {"9", true, false},
    };
    int numero = 500;
    for (const auto& caso : casos) {
        SCOPED_TRACE(
            QStringLiteral("modFrete %1, frete %2 das parcelas")
                .arg(QLatin1String(caso.modFrete), caso.foraDasParcelas ? QStringLiteral("fora") : QStringLiteral("dentro"))
                .toStdString());
        fiscal::NFe n = notaFornecedor(QString::number(++numero));
        n.infNFe.transp.modFrete = QString::fromLatin1(caso.modFrete);
        if (caso.foraDasParcelas)
            for (auto& dup : n.infNFe.cobr->dup) dup.vDup = d("17.43");
        EXPECT_EQ(TImportacaoNFeEntrada::FreteATransportadora(n.infNFe), caso.fretePagar ? m("7") : Money());
        const TResultadoImportacao r = importar(gravar(autorizada(n), QStringLiteral("frete-%1.xml").arg(numero)));
        EXPECT_EQ(r.FretePagar, caso.fretePagar);
        const auto frete = TItensCompra::LerContasPagar(conn, r.Compra, QStringLiteral("FRETE"));
        const Money parcelas = caso.foraDasParcelas ? m("34.86") : m("41.86");
        EXPECT_EQ(valor(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C AND ORIGEM = 'COMPRA'"),
                        {{QStringLiteral("C"), r.Compra}}),
                  parcelas);
        if (caso.fretePagar) {
            ASSERT_EQ(frete.size(), 1u);
            EXPECT_EQ(frete[0].Documento, QStringLiteral("FRETE-%1").arg(numero));
            EXPECT_EQ(frete[0].Valor, m("7"));
            EXPECT_EQ(frete[0].Vencimento, QDate(2026, 12, 10));
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C AND ORIGEM = 'FRETE' AND "
                                            "FORNECEDOR = :T AND HISTORICO = :H"),
                             {{QStringLiteral("C"), r.Compra},
                              {QStringLiteral("T"), carrier},
                              {QStringLiteral("H"), QStringLiteral("FRETE/DESPESA (NOTA FISCAL DE COMPRA: %1)").arg(numero)}}),
                      1);
        } else {
            EXPECT_TRUE(frete.empty());
        }
        // What the shop owes for the note, all payables together, is never above its value.
        EXPECT_LE(
            valor(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), r.Compra}}),
            m("41.86"));
    }
}

// The styles of genuine notes import with the checks of their figures: discounts, freight per
// item, IPI, ICMS-ST, FCP-ST, insurance and other costs per item, instalments below vNF, the
// selective tax (IS) in vNF as the program's own NF-e carries it (NT 2025.002), and services of
// items of service.
TEST_F(ComprasTest, TheStylesOfGenuineNotesStillImport)
{
    struct Caso {
        const char* nome;
        std::function<void(fiscal::NFe&)> mudar;
        const char* vNF;
    };
    const std::vector<Caso> casos = {
        {"discount, freight per item, IPI and ICMS-ST", [](fiscal::NFe&) {}, "41.86"},
        {"instalments below vNF (part paid in advance)",
         [](fiscal::NFe& n) {
             for (auto& dup : n.infNFe.cobr->dup) dup.vDup = d("10.00");
         },
         "41.86"},
        {"FCP-ST",
         [](fiscal::NFe& n) {
             auto& icms = *n.infNFe.det[1].imposto.ICMS;
             icms.vBCFCPST = d("7.00");
             icms.pFCPST = d("2.00");
             icms.vFCPST = d("0.14");
             n.infNFe.total.ICMSTot.vFCPST = d("0.14");
             n.infNFe.total.ICMSTot.vNF = d("42.00");
         },
         "42.00"},
        {"insurance and other costs per item",
         [](fiscal::NFe& n) {
             n.infNFe.det[0].prod.vSeg = d("1.50");
             n.infNFe.det[1].prod.vOutro = d("2.00");
             n.infNFe.total.ICMSTot.vSeg = d("1.50");
             n.infNFe.total.ICMSTot.vOutro = d("2.00");
             n.infNFe.total.ICMSTot.vNF = d("45.36");
         },
         "45.36"},
        {"IPI of a rounded base (0,005 below the rate)",
         [](fiscal::NFe& n) {
             auto& ipi = n.infNFe.det[1].imposto.IPI->tax;
             ipi.pIPI = d("9.90");
             ipi.vIPI = d("0.49"); // 5,00 x 9,9 % = 0,495, rounded by the emitter down
             n.infNFe.total.ICMSTot.vIPI = d("0.49");
             n.infNFe.total.ICMSTot.vNF = d("41.85");
             n.infNFe.cobr->dup[1].vDup = d("20.92");
         },
         "41.85"},
        {"the selective tax (IS) of a drinks supplier in vNF",
         [](fiscal::NFe& n) {
             fiscal::Det& det = n.infNFe.det[1];
             det.imposto.IS = fiscal::isGroup(
                 {QStringLiteral("000"), QStringLiteral("000001"), m("5"), m("10"), m("0.5"), det.prod.uTrib, det.prod.qTrib});
             n.infNFe.total.ISTot.emplace().vIS = d("0.50");
             n.infNFe.total.ICMSTot.vNF = d("42.36");
         },
         "42.36"},
    };
    int numero = 600;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fiscal::NFe n = notaFornecedor(QString::number(++numero));
        caso.mudar(n);
        TResultadoImportacao r;
        const QString texto =
            recusa([&] { r = importar(gravar(autorizada(n), QStringLiteral("genuina-%1.xml").arg(numero)), false); });
        EXPECT_TRUE(texto.isEmpty()) << texto.toStdString();
        EXPECT_GT(r.Compra, 0);
        EXPECT_EQ(valor(QStringLiteral("SELECT TOTAL_NF FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), r.Compra}}),
                  m(caso.vNF));
    }
}

// The shipped CFOP table is the one in force until 31.05.2022: a later code is taken on a note
// whose authorisation was verified (the authority accepted it), with a warning naming the
// table's date; on a note whose authorisation is not verified it stays refused (see
// TheFiguresOfANoteMustAddUpBeforeAnythingIsWritten).
TEST_F(ComprasTest, ACfopTheTableLacksIsTakenOnAVerifiedNoteWithAWarning)
{
    EXPECT_EQ(fiscal::FiscalTables::cfopTableInForceUntil(), QDate(2022, 5, 31));
    fiscal::NFe n = notaFornecedor();
    n.infNFe.det[1].prod.CFOP = QStringLiteral("5999");
    const TNotaEntrada nota = TImportacaoNFeEntrada::LerXml(autorizada(n), ctx());
    ASSERT_TRUE(nota.Autorizacao.Autorizada());
    const QString aviso = QStringLiteral("Item 2 - Produto: ACUCAR CRISTAL 1KG: CFOP 5999 não consta da tabela de CFOP do "
                                         "sistema (a tabela em vigor até 31.05.2022); aceito porque a autorização da NF-e pela "
                                         "SEFAZ foi comprovada.");
    EXPECT_EQ(TImportacaoNFeEntrada::ConferirTabelas(conn, nota), QStringList{aviso});
    const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conn, ctx(), nota, false);
    EXPECT_EQ(r.Avisos, QStringList{aviso});
    const auto itens = TItensCompra::LerItens(conn, r.Compra);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[1].CFOPNota, 5999);
    EXPECT_TRUE(itens[1].MovimentaEstoque); // as a purchase, the table's "any other" code
}

// A complementary note (finNFe 2) complements a value or a tax of goods that came with another
// note: its items may have quantity zero, and it moves no stock when posted.
TEST_F(ComprasTest, AComplementaryNoteMayHaveItemsOfQuantityZeroAndMovesNoStock)
{
    const int f = fornecedor();
    const int cafe = produto(QStringLiteral("CAFE"), f, QStringLiteral("FOR-001"));
    const int acucar = produto(QStringLiteral("ACUCAR"), f, QStringLiteral("FOR-002"));
    fiscal::NFe n = notaFornecedor();
    n.infNFe.ide.finNFe = QStringLiteral("2");
    auto& p = n.infNFe.det[1].prod;
    p.qCom = p.qTrib = d("0.0000"); // 5,00 of value complemented on the sugar
    const TResultadoImportacao r = importar(gravar(autorizada(n), QStringLiteral("complementar.xml")));
    const auto itens = TItensCompra::LerItens(conn, r.Compra);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[1].Quantidade, Money());
    EXPECT_EQ(itens[1].VlTotal, m("5"));
    EXPECT_FALSE(itens[0].MovimentaEstoque);
    EXPECT_FALSE(itens[1].MovimentaEstoque);
    TBaixaCompra::Gravar(conn, ctx(), r.Compra);
    const TBaixaCompra::TResultadoBaixa b = TBaixaCompra::ConfirmarCompra(conn, ctx(), r.Compra);
    EXPECT_EQ(b.Itens, 0);
    EXPECT_EQ(b.NaoMovimentados.size(), 2);
    for (const int produto : {cafe, acucar})
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"),
                         {{QStringLiteral("P"), produto}}),
                  0);
}

// From 2027 the IBS and the CBS are charged on top of the price: the note states them in
// IBSCBSTot and its value with them in vNFTot (vNF + IBS + CBS), which its bill may follow.
// Such a note is imported with its instalments, and the purchase's total is what the shop pays;
// instalments above vNFTot, or a vNFTot that is not vNF plus the note's IBS and CBS, are
// refused.
TEST_F(ComprasTest, ANoteOf2027IsPaidWithItsIbsAndCbs)
{
    // CBS 8,80 %, IBS 0,05 % of the state and 0,05 % of the municipality on each item's value
    // less its discount: 29,00 gives 0,01 + 0,01 + 2,55 and 5,00 gives 0,44 of CBS; vNF 41,86,
    // vNFTot 44,87.
    const auto nota2027 = [](const QString& numero, int parcelas = 2) {
        fiscal::NFe n = notaFornecedor(numero);
        for (fiscal::Det& det : n.infNFe.det) {
            const Money base = det.prod.vProd.toMoney() - (det.prod.vDesc.isNull() ? Money() : det.prod.vDesc.toMoney());
            det.imposto.IBSCBS = fiscal::ibsCbsGroup(
                {QStringLiteral("000"), QStringLiteral("000001"), base, m("0.05"), m("0.05"), m("8.8"), Money(), Money()});
        }
        fecharTotais(n, parcelas);
        return n;
    };
    {
        const fiscal::NFe n = nota2027(QStringLiteral("2027"));
        ASSERT_EQ(n.infNFe.total.ICMSTot.vNF.toMoney(), m("41.86"));
        ASSERT_EQ(n.infNFe.total.vNFTot.toMoney(), m("44.87"));
    }
    fiscal::NFe n = nota2027(QStringLiteral("2027"));
    TResultadoImportacao r;
    const QString texto = recusa([&] { r = importar(gravar(autorizada(n), QStringLiteral("nota-2027.xml")), false); });
    ASSERT_TRUE(texto.isEmpty()) << texto.toStdString();
    EXPECT_EQ(r.Parcelas, 2);
    const auto parcelas = TItensCompra::LerContasPagar(conn, r.Compra, QStringLiteral("COMPRA"));
    ASSERT_EQ(parcelas.size(), 2u);
    EXPECT_EQ(parcelas[0].Valor, m("22.44"));
    EXPECT_EQ(parcelas[1].Valor, m("22.43"));
    const TCompra compra = TItensCompra::LerCompra(conn, 1, r.Compra);
    EXPECT_EQ(compra.TotalNF, m("44.87"));
    EXPECT_EQ(compra.ValorProdutos, m("35"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), r.Compra}}),
              compra.TotalNF);

    // The freight the shop hired apart from a bill of vNFTot less the freight.
    fiscal::NFe fob = nota2027(QStringLiteral("2028"), 1);
    fob.infNFe.transp.modFrete = QStringLiteral("1");
    fob.infNFe.cobr->dup[0].vDup = d("37.87");
    EXPECT_EQ(TImportacaoNFeEntrada::FreteATransportadora(fob.infNFe), m("7"));

    struct Caso {
        const char* nome;
        std::function<void(fiscal::NFe&)> mudar;
        const char* trecho;
    };
    const std::vector<Caso> casos = {
        {"instalments a centavo above vNFTot", [](fiscal::NFe& x) { x.infNFe.cobr->dup[1].vDup = d("22.44"); },
         "Faturas da NF-e (cobr/dup)\r\nAs parcelas somam 44,88, mais que o valor total da NF-e com IBS e CBS (vNFTot) 44,87"},
        {"a vNFTot of 1.000.044,87",
         [](fiscal::NFe& x) {
             x.infNFe.total.vNFTot = d("1000044.87");
             x.infNFe.cobr->dup[1].vDup = d("1000022.43");
         },
         "Totais da NF-e\r\nValor total da NF-e com IBS e CBS (vNFTot) 1.000.044,87 difere de vNF + IBS + CBS (44,87)"},
        {"a vNFTot below vNF", [](fiscal::NFe& x) { x.infNFe.total.vNFTot = d("10.00"); },
         "Totais da NF-e\r\nValor total da NF-e com IBS e CBS (vNFTot) 10,00 difere de vNF + IBS + CBS (44,87)"},
    };
    int numero = 2100;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fiscal::NFe x = nota2027(QString::number(++numero));
        caso.mudar(x);
        Motivo motivo{};
        const QString recusada =
            recusa([&] { importar(gravar(autorizada(x), QStringLiteral("nota-%1.xml").arg(numero))); }, &motivo);
        EXPECT_EQ(motivo, Motivo::ValorInvalido) << recusada.toStdString();
        EXPECT_TRUE(recusada.startsWith(QString::fromUtf8(caso.trecho))) << recusada.toStdString();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);
}

// The purchase keeps the note's own figures: each item's vProd, the products' total (vProd), the
// discounts and the note's value. 990 items (the most a note holds), each written by the
// supplier one centavo above qCom x vUnCom (1 x 5,00; vProd 5,01, within the centavo the layout
// allows an item): the items, the products and what the shop owes are the note's 4.959,90, not
// 990 x 5,00.
TEST_F(ComprasTest, ThePurchaseKeepsTheNotesOwnFigures)
{
    fiscal::NFe n = notaFornecedor(QStringLiteral("990"));
    auto& det = n.infNFe.det;
    det.clear();
    for (int k = 1; k <= 990; ++k) {
        fiscal::Det item = itemNota(k, QStringLiteral("PAR-%1").arg(k), QStringLiteral("PARAFUSO %1").arg(k), 0, 1, "5.00");
        item.prod.vProd = d("5.01");
        det.push_back(std::move(item));
    }
    det[0].prod.vDesc = d("0.50");
    fecharTotais(n, 3);
    ASSERT_EQ(n.infNFe.total.ICMSTot.vProd.toMoney(), m("4959.9"));
    ASSERT_EQ(n.infNFe.total.ICMSTot.vNF.toMoney(), m("4959.4"));
    const TResultadoImportacao r = importar(gravar(autorizada(n), QStringLiteral("nota-990.xml")), false);
    ASSERT_EQ(r.Itens, 990);
    const TCompra compra = TItensCompra::LerCompra(conn, 1, r.Compra);
    EXPECT_EQ(compra.ValorProdutos, m("4959.9"));
    EXPECT_EQ(compra.VlrDesconto, m("0.5"));
    EXPECT_EQ(compra.TotalNF, m("4959.4"));
    EXPECT_EQ(compra.QtdeProdutos, m("990"));
    const db::Params p{{QStringLiteral("C"), r.Compra}};
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS WHERE CODIGO = :C AND VL_TOTAL = 5.01 AND "
                                    "VL_UNITARIO = 5"),
                     p),
              990);
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(VL_TOTAL) FROM COMPRAS_ITENS WHERE CODIGO = :C"), p), compra.ValorProdutos);
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), p), compra.TotalNF);
    // The grid shows the item's own value.
    EXPECT_EQ(TItensCompra::LerItens(conn, r.Compra).front().VlTotal, m("5.01"));
}
