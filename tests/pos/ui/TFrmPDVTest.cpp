// The sale window driven by keys against a real database: items by barcode, reference and
// search with the quantity and price keys, weighed items (scale file, weighed barcode, weight
// typed by hand), item removal by number and by barcode, pending sales restored and
// discarded, cancelling and leaving, and what each leaves in VENDAS, VENDAS_ITENS and the stock;
// the register opened and closed from the window, the payments of F5, the drawer and the
// certificate-expiry warning.
#include "../ModuloPDVTeste.h"
#include "BancoDominio.h"
#include "SefazSettings.h"
#include "TestPki.h"
#include <gtest/gtest.h>

#include "domain/TCriptografia.h"
#include "domain/TDadosEmpresa.h"
#include "finance/ui/TFrmTitulos.h"
#include "foundation/ui/TFrmPDVPrint.h"
#include "foundation/ui/TUtilitarios.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "foundation/ui/TfrmUniversal.h"
#include "invoices/TEmissaoNFe.h"
#include "invoices/TImpostoNFe.h"
#include "lookup/TFrmEstSearchDialog.h"
#include "orders/TPedidoVendaDados.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Query.h"
#include "platform/devices/ShopBarcode.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalHost.h"
#include "pos/TEnvioContingencias.h"
#include "pos/TParcelasPDV.h"
#include "pos/TVendaPDV.h"
#include "pos/ui/TFrmBuscaPreco.h"
#include "pos/ui/TFrmConsVendedor.h"
#include "pos/ui/TFrmDescontoVenda.h"
#include "pos/ui/TFrmFechamentoCaixa.h"
#include "pos/ui/TFrmGerarParcelaCartao.h"
#include "pos/ui/TFrmManutencaoNFCePDV.h"
#include "pos/ui/TFrmPDV.h"
#include "pos/ui/TFrmPesqProdutoAvancado.h"
#include "pos/ui/TFrmSangria.h"
#include "pos/ui/TPesquisaAdiada.h"
#include "pos/ui/TfrmAberturaCaixa.h"
#include "registers/ui/TFrmCadClientes.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <memory>

using namespace zorv::test;
using zorv::Money;
using zorv::db::Value;
namespace answer = zorv::ui::answer;

namespace {

Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}

// Types the amount into the payment window's amount dialog and presses Enter.
zorv::ui::ModalAnswer valor(const char* texto)
{
    return [texto](QDialog& d) {
        auto* e = d.findChild<QLineEdit*>(QStringLiteral("EditValor"));
        ASSERT_NE(e, nullptr) << "not the amount dialog: " << d.metaObject()->className();
        e->setText(QString::fromLatin1(texto));
        answer::key(Qt::Key_Return)(d);
    };
}

class JanelaPDVTest : public ModuloPDVTest {
protected:
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        // The windows of other subsystems the sale opens, as the program registers them.
        TfrmPrincipal::Modulos().RegistrarJanela<TFrmContaReceber>();
        TfrmPrincipal::Modulos().RegistrarJanela<TFrmCadClientes>();
        modulo.reset(); // the window creates its own
        ModuloPDV = nullptr;
        conn.execute(QStringLiteral(
            "UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('22030000', 'CERVEJAS') MATCHING (CODIGO)"));
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
        QFile::remove(zorv::DataRoot::path(QStringLiteral("Binarios/Zorv.ini")));
    }
    void TearDown() override
    {
        delete janela.data();
        if (sondaDesviada) TUtilitarios::DefinirDestinoCheckInternet(QStringLiteral("1.1.1.1"), 80);
        QFile::remove(zorv::DataRoot::path(QStringLiteral("Binarios/Zorv.ini")));
        ModuloPDVTest::TearDown();
    }

    // A product of company 1 with its NCM registered and a stock balance of 100.
    int prod(const QString& ref, const QString& descricao, const char* preco, const zorv::db::Params& extras = {})
    {
        zorv::db::Params semDescricao = extras;
        for (const auto& [nome, valor] :
             std::vector<std::pair<QString, Value>>{{QStringLiteral("ID_NCM"), QStringLiteral("22030000")},
                                                    {QStringLiteral("ESTOQUESALDO"), Money(100)},
                                                    {QStringLiteral("ATIVO"), QStringLiteral("SIM")},
                                                    {QStringLiteral("ID_CST_ICMS"), 0},
                                                    {QStringLiteral("ID_CST_PIS"), 1},
                                                    {QStringLiteral("ID_CST_COFINS"), 1}})
            if (std::none_of(extras.begin(), extras.end(), [&](const auto& e) { return e.first == nome; }))
                semDescricao.push_back({nome, valor});
        const int codigo = produto(ref, semDescricao);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET DESCRICAO = :D, PRC_VENDA = :P WHERE CODIGO = :C"),
                     {{QStringLiteral("D"), descricao}, {QStringLiteral("P"), m(preco)}, {QStringLiteral("C"), codigo}});
        return codigo;
    }
    void balanca(const QString& modelo, const QString& porta, const QString& mascara = QStringLiteral("2CCCC0PPPPPPDV"))
    {
        QDir().mkpath(zorv::DataRoot::path(QStringLiteral("Binarios")));
        QFile f(zorv::DataRoot::path(QStringLiteral("Binarios/Zorv.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[BALANCA]\r\nModelo=%1\r\nPorta=%2\r\nBaudrate=9600\r\nTimeOut=500\r\nMascaraBalanca=%3\r\n")
                    .arg(modelo, porta, mascara)
                    .toUtf8());
    }
    // antesDeMostrar: for what must be in place before the window's showing starts its work.
    TFrmPDV* abrir(const std::function<void(TFrmPDV*)>& antesDeMostrar = {})
    {
        janela = TfrmUniversal::Criar<TFrmPDV>();
        if (antesDeMostrar) antesDeMostrar(janela);
        janela->show();
        janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        return janela;
    }
    void tecla(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : janela.data();
        QTest::keyClick(alvo, Qt::Key(k), mods);
    }
    // Types into the entry and presses a key there.
    void digitar(const QString& texto, int k = Qt::Key_Return)
    {
        ASSERT_EQ(janela->focusWidget(), janela->EdtProdutoP) << "the entry keeps the focus";
        QTest::keyClicks(janela->EdtProdutoP, texto);
        if (k == '*' || k == '+' || k == '/' || k == '-')
            QTest::keyClick(janela->EdtProdutoP, char(k));
        else if (k)
            QTest::keyClick(janela->EdtProdutoP, Qt::Key(k));
    }
    Money saldo(int p)
    {
        return conn.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}})
            .toMoney();
    }
    // The sale's items as "item reference quantity unit total".
    QStringList itens(int venda)
    {
        zorv::db::Query q(conn,
                          QStringLiteral("SELECT ITEM, REFERENCIA_PRODUTO, QUANTIDADE, VLR_UNIT, VLR_TOTAL FROM VENDAS_ITENS "
                                         "WHERE CODIGO = :V ORDER BY ITEM"));
        q.bind(QStringLiteral("V"), venda).open();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toString().trimmed(), q.value(2).toMoney().format(3, false),
                            q.value(3).toMoney().format(2, false), q.value(4).toMoney().format(2, false));
        return out;
    }
    Value daVenda(int v, const char* coluna)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(coluna)),
                           {{QStringLiteral("V"), v}});
    }
    // The movements of a product as "type quantity".
    QStringList movimentos(int p)
    {
        zorv::db::Query q(
            conn, QStringLiteral("SELECT TIPO_MOVIMENTO, QUANTIDADE FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P ORDER BY ID"));
        q.bind(QStringLiteral("P"), p).open();
        QStringList out;
        while (q.next()) out << q.value(0).toString().trimmed() + u' ' + q.value(1).toMoney().format(3, false);
        return out;
    }
    // F3 on a terminal without a pending sale: the new sale's code.
    // (The company has no certificate: F3 warns that the NFC-e cannot be concluded.)
    int novaVenda()
    {
        script.then(answer::key(Qt::Key_Return));
        tecla(Qt::Key_F3);
        EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Não há Certificado Digital configurado")));
        EXPECT_TRUE(janela->FVendaIniciada);
        return janela->VendaAtual();
    }
    // The company of the test certificate, its terminal printing the DANFCe on the receipt
    // printer written to `porta`.
    void terminalFiscal(const QString& porta)
    {
        conn.execute(
            QStringLiteral("UPDATE CONFIG_EMPRESAS SET CNPJ = '11.222.333/0001-81', INSC_ESTADUAL = '123456789012', "
                           "NFCE_SERIE = '1', END_ENDERECO = 'RUA DAS FLORES', END_NUMERO = '100', END_BAIRRO = 'CENTRO', "
                           "END_CIDADE = 'SAO PAULO', END_IDCIDADE = 3550308, END_CEP = '01001-000' WHERE EMPRESA = 1"));
        conn.execute(
            QStringLiteral("UPDATE CONFIG_TERMINAIS SET MODELOESCPOS = 'ppEscPosEpson', PORTAESCPOS = :P, NFCE_DANFE = 'PDV'"),
            {{QStringLiteral("P"), porta}});
        recarregar();
    }
    // The open window's NFC-e engine talks to the stand-in, which also answers the internet probe.
    void usarSefaz(const SefazStandIn& sefaz)
    {
        ModuloPDV->MotorNFCe.WebServices = standInSettings(sefaz, makeTempDir(QStringLiteral("xml")));
        ModuloPDV->MotorNFCe.NFCe.cscId = QStringLiteral("000001");
        ModuloPDV->MotorNFCe.NFCe.csc = QStringLiteral("CSC-DE-TESTE-DA-EMPRESA-0000000000000");
        TUtilitarios::DefinirDestinoCheckInternet(QStringLiteral("127.0.0.1"), sefaz.port());
        sondaDesviada = true;
    }
    // The total of the sale equals the sum of its items, and the window shows it.
    void confereTotal(int v)
    {
        const Money soma = conn.scalar(QStringLiteral("SELECT COALESCE(SUM(VLR_TOTAL), 0) FROM VENDAS_ITENS WHERE CODIGO = :V"),
                                       {{QStringLiteral("V"), v}})
                               .toMoney();
        EXPECT_EQ(daVenda(v, "TOTAL_NF").toMoney(), soma);
        EXPECT_EQ(janela->lblValorTotal->text(), QStringLiteral("R$ ") + soma.format(2));
    }

    // A fiscal terminal talking to the stand-in, the window open and a new sale with one
    // 8,50 item (ICMS 18 %) entered: the sale's code.
    int vendaFiscalDeUmaCerveja(const SefazStandIn& sefaz, const QString& porta)
    {
        terminalFiscal(porta);
        prod(QStringLiteral("1"), QStringLiteral("CERVEJA"), "8,50",
             {{QStringLiteral("ID_CST_ICMS"), 0}, {QStringLiteral("ALIQ_ICMS"), Money(18)}});
        abrir();
        const int v = novaVenda();
        usarSefaz(sefaz);
        digitar(QStringLiteral("1"));
        return v;
    }

    int caixa = 0;
    bool sondaDesviada = false;
    QPointer<TFrmPDV> janela;
};

TEST_F(JanelaPDVTest, FiveItemsByBarcodeReferenceAndSearchWithTheQuantityAndPriceKeys)
{
    const int a = prod(QStringLiteral("1001"), QStringLiteral("CERVEJA LATA"), "4,99",
                       {{QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000100103")}});
    const int x = prod(QStringLiteral("12"), QStringLiteral("PARAFUSO"), "0,35");
    const int y = prod(QStringLiteral("120"), QStringLiteral("ARRUELA 12MM"), "0,10");
    const int z = prod(QStringLiteral("3003"), QStringLiteral("SUCO UVA"), "7,00");
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7896543210987')"),
                 {{QStringLiteral("P"), z}});
    const int w = prod(QStringLiteral("4004"), QStringLiteral("FEIJAO CARIOCA"), "8,49");
    TFrmPDV* j = abrir();
    EXPECT_EQ(j->lblTipoDFe->text(), QStringLiteral("NFC-e"));

    // Entry is closed until F3.
    EXPECT_FALSE(j->EdtProdutoP->isEnabled());
    const int v = novaVenda();
    ASSERT_GT(v, 0);
    for (const auto& [coluna, esperado] :
         std::vector<std::pair<const char*, QString>>{{"STATUS", QStringLiteral("ABERTO")},
                                                      {"TIPO_NF", QStringLiteral("NFCE")},
                                                      {"MODELO", QStringLiteral("65")},
                                                      {"SERIE", QStringLiteral("7")},
                                                      {"OPERACAO", QStringLiteral("SAIDA")},
                                                      {"CUPOM", QStringLiteral("SIM")},
                                                      {"NFE_SITUACAOCODIGO", QStringLiteral("A")},
                                                      {"NOME_TERMINAL", QStringLiteral("CAIXA01")},
                                                      {"NUMERO_NOTAFISCAL", QStringLiteral("0")},
                                                      {"CFOP", QStringLiteral("5102")}})
        EXPECT_EQ(daVenda(v, coluna).toString().trimmed(), esperado) << coluna;
    EXPECT_EQ(daVenda(v, "ID_CAIXA").toInt(), caixa);
    EXPECT_EQ(daVenda(v, "ID_USUARIO").toInt(), 1);

    // A scanned EAN-13 adds its product at once, without a single description search.
    digitar(QStringLiteral("7891000100103"));
    EXPECT_EQ(j->FPesquisasExecutadas, 0);
    // "3*" then the exact reference "12": PARAFUSO, never "ARRUELA 12MM" that sorts first.
    digitar(QStringLiteral("3"), '*');
    EXPECT_EQ(j->lblQtde->text(), QStringLiteral("3"));
    digitar(QStringLiteral("12"));
    // "6,50+" then a second barcode of the product.
    digitar(QStringLiteral("6,50"), '+');
    digitar(QStringLiteral("7896543210987"));
    // The description search, after the pause in typing.
    digitar(QStringLiteral("feij"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->GridPesquisa->isVisible(); }, 3000));
    EXPECT_EQ(j->FPesquisasExecutadas, 1);
    EXPECT_EQ(j->Modulo()->QryPesqProd.recordCount(), 1);
    digitar(QString());
    // Seven characters before "*" are no quantity: nothing stays pending.
    mostradas();
    digitar(QStringLiteral("1234567"), '*');
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Quantidade inválida.")));
    digitar(QStringLiteral("120"));
    // A search that finds nothing adds nothing and says nothing.
    digitar(QStringLiteral("NADA DISSO"));

    EXPECT_EQ(itens(v).join(u'|').toStdString(),
              (QStringList{QStringLiteral("1 1001 1,000 4,99 4,99"), QStringLiteral("2 12 3,000 0,35 1,05"),
                           QStringLiteral("3 3003 1,000 6,50 6,50"), QStringLiteral("4 4004 1,000 8,49 8,49"),
                           QStringLiteral("5 120 1,000 0,10 0,10")})
                  .join(u'|')
                  .toStdString());
    EXPECT_EQ(mostradas().join(u'|').toStdString(), "");
    // The grid's "CÓDIGO" is each item's barcode, also the one its product keeps only among
    // its barcodes (as a product registered by hand does).
    QAbstractItemModel* grade = j->GridItens->model();
    QStringList codigos;
    for (int r = 0; r < grade->rowCount(); ++r)
        for (int c = 0; c < grade->columnCount(); ++c)
            if (grade->headerData(c, Qt::Horizontal).toString() == QStringLiteral("CÓDIGO"))
                codigos << grade->index(r, c).data().toString().trimmed();
    EXPECT_EQ(codigos.join(u'|'), QStringLiteral("7891000100103||7896543210987||"));
    for (const auto& [p, s] : std::vector<std::pair<int, const char*>>{{a, "99"}, {x, "97"}, {y, "99"}, {z, "99"}, {w, "99"}})
        EXPECT_EQ(saldo(p), m(s)) << p;
    EXPECT_EQ(daVenda(v, "QTDE_PRODUTOS").toInt(), 5);
    EXPECT_EQ(daVenda(v, "VALOR_PRODUTOS").toMoney(), m("21,13"));
    confereTotal(v);
    EXPECT_EQ(j->lblQtde->text(), QStringLiteral("1"));
    EXPECT_EQ(j->lblTotalItem->text(), QStringLiteral("0,10"));
    EXPECT_EQ(j->focusWidget(), j->EdtProdutoP);
}

// The counter's items on a 1024x768 screen: the description shows whole, the item number and
// the figures take only the width they need.
TEST_F(JanelaPDVTest, TheDescriptionTakesTheWidthTheNumbersLeave)
{
    prod(QStringLiteral("2001"), QStringLiteral("CADERNO UNIVERSITARIO 10 MATERIAS 200 FOLHAS"), "24,90");
    TFrmPDV* j = abrir();
    j->resize(1024, 768);
    ASSERT_GT(novaVenda(), 0);
    digitar(QStringLiteral("2001"));
    QCoreApplication::processEvents();
    QTableView* grade = j->GridItens;
    QAbstractItemModel* modelo = grade->model();
    ASSERT_EQ(modelo->rowCount(), 1);
    int descricao = -1, item = -1;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
        if (titulo == QStringLiteral("DESCRIÇÃO")) descricao = c;
        if (titulo == QStringLiteral("ITEM")) item = c;
    }
    ASSERT_GE(descricao, 0);
    ASSERT_GE(item, 0);
    const QString texto = modelo->index(0, descricao).data().toString();
    EXPECT_GE(grade->columnWidth(descricao), grade->fontMetrics().horizontalAdvance(texto)) << texto.toStdString();
    EXPECT_LE(grade->columnWidth(item), 2 * grade->fontMetrics().horizontalAdvance(QStringLiteral("ITEM")));
}

TEST_F(JanelaPDVTest, RefusedItemsWriteNothing)
{
    const int pouco =
        prod(QStringLiteral("50"), QStringLiteral("POUCO ESTOQUE"), "1", {{QStringLiteral("ESTOQUESALDO"), Money(2)}});
    const int semNcm =
        prod(QStringLiteral("51"), QStringLiteral("SEM NCM"), "1", {{QStringLiteral("ID_NCM"), QStringLiteral("99999999")}});
    const int semIbs = prod(QStringLiteral("52"), QStringLiteral("SEM IBS"), "1");
    const int semPis = prod(QStringLiteral("53"), QStringLiteral("SEM PIS"), "1", {{QStringLiteral("ID_CST_PIS"), Value()}});
    const int semCst = prod(QStringLiteral("54"), QStringLiteral("SEM CST"), "1", {{QStringLiteral("ID_CST_ICMS"), Value()}});
    // A stock exit the database refuses.
    const int travado = prod(QStringLiteral("55"), QStringLiteral("ESTOQUE TRAVADO"), "1");
    conn.execute(QStringLiteral("CREATE EXCEPTION E_FALHA_ESTOQUE 'falha injetada no estoque'"));
    conn.execute(QStringLiteral("CREATE TRIGGER TRG_FALHA_ESTOQUE FOR MOV_ESTOQUE BEFORE INSERT AS BEGIN "
                                "IF (NEW.PRODUTO_CODIGO = %1) THEN EXCEPTION E_FALHA_ESTOQUE; END")
                     .arg(travado));
    empresa(QStringLiteral("CONF_ESTOQUENEGATIVO = 'NAO'"));
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    struct Caso {
        const char* entrada;
        int produto;
        const char* mensagem;
        const char* reforma;
    };
    const Caso casos[] = {
        {"3*50", pouco, "Disponível: 2,000, Solicitado: 3,000", "NAO"},
        {"51", semNcm, "Corrija no cadastro do produto.", "NAO"},
        // A product its NFC-e could not carry, refused as it enters, not at the conclusion.
        {"53", semPis, "Produto: SEM PIS\n\nCST do PIS não configurado ou inválido!", "NAO"},
        {"54", semCst, "Produto: SEM CST\n\nCST do ICMS não configurado!", "NAO"},
        // The item refused after its stock exit was checked: the exit goes back with it, and
        // the refusal is told in its own words.
        {"52", semIbs, "Produto \"SEM IBS\" sem configuração de IBS/CBS.", "SIM"},
        {"55", travado, "Erro ao atualizar estoque. Tente novamente.", "NAO"},
    };
    for (const Caso& c : casos) {
        empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = :R"), {{QStringLiteral("R"), QString::fromLatin1(c.reforma)}});
        mostradas();
        const QString entrada = QString::fromLatin1(c.entrada);
        const int estrela = entrada.indexOf(u'*');
        if (estrela > 0) digitar(entrada.left(estrela), '*');
        digitar(entrada.mid(estrela + 1));
        // One box per refusal.
        const QStringList caixas = mostradas();
        EXPECT_EQ(caixas.size(), 1) << c.entrada << ": " << caixas.join(u'|').toStdString();
        EXPECT_TRUE(caixas.join(u'|').contains(QString::fromUtf8(c.mensagem))) << c.entrada;
        EXPECT_TRUE(movimentos(c.produto).isEmpty()) << c.entrada;
    }
    EXPECT_TRUE(itens(v).isEmpty());
    EXPECT_EQ(j->FItemID, 0);
}

// A refused item is told once its posting is undone: while its box waits on the cashier no
// transaction of this terminal is open, and another terminal changes the product's row at once.
// Whether the item was entered or weighed again (its first weight coming back to stock).
TEST_F(JanelaPDVTest, RefusalsAreToldOnceThePostingIsUndone)
{
    const int queijo = prod(QStringLiteral("77"), QStringLiteral("QUEIJO PRATO KG"), "10,00",
                            {{QStringLiteral("BALANCA"), QStringLiteral("SIM")}});
    const int semIbs = prod(QStringLiteral("52"), QStringLiteral("SEM IBS"), "1");
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    const auto peso = [](const char* texto) {
        return answer::inspect(
            [texto](QDialog& d) { QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("EditPeso")), texto); },
            answer::key(Qt::Key_Return));
    };
    script.then(peso("0,5"));
    digitar(QStringLiteral("77"));
    ASSERT_EQ(itens(v), QStringList{QStringLiteral("1 77 0,500 10,00 5,00")});
    mostradas();

    // The tax reform now wants the products' setting: neither the new weight nor a new item goes in.
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    struct Visto {
        bool transacao = true;
        bool livre = false;
        QString texto;
    };
    const auto olhar = [&](Visto& visto, int produto) {
        return answer::inspect(
            [&visto, produto, this](QDialog& d) {
                visto.transacao = dm->DBConexao.inTransaction();
                visto.livre = produtoLivre(params, produto);
                for (const QLabel* l : d.findChildren<QLabel*>()) visto.texto += l->text() + u' ';
            },
            answer::accept());
    };
    Visto pesado, novo;
    script.then(peso("0,7")).then(olhar(pesado, queijo));
    digitar(QString(), '/');
    EXPECT_TRUE(pesado.texto.contains(QStringLiteral("sem configuração de IBS/CBS"))) << pesado.texto.toStdString();
    EXPECT_FALSE(pesado.transacao);
    EXPECT_TRUE(pesado.livre) << "the box waited with the weighed product's row held";
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 77 0,500 10,00 5,00")});
    EXPECT_EQ(saldo(queijo), m("99,5"));

    mostradas();
    script.then(olhar(novo, semIbs));
    digitar(QStringLiteral("52"));
    EXPECT_TRUE(novo.texto.contains(QStringLiteral("sem configuração de IBS/CBS"))) << novo.texto.toStdString();
    EXPECT_FALSE(novo.transacao);
    EXPECT_TRUE(novo.livre) << "the box waited with the product's row held";
    EXPECT_TRUE(movimentos(semIbs).isEmpty());
    EXPECT_EQ(itens(v).size(), 1);
    EXPECT_EQ(j->focusWidget(), j->EdtProdutoP);
}

TEST_F(JanelaPDVTest, WeighedItemsFromTheScaleFileAndFromAWeighedBarcode)
{
    const QString arquivo = makeTempDir() + QStringLiteral("/peso.txt");
    const auto pesar = [&](const char* gramas) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x02") + gramas + "\x03");
    };
    balanca(QStringLiteral("balToledo"), arquivo);
    const int k = prod(QStringLiteral("77"), QStringLiteral("QUEIJO PRATO KG"), "9,99",
                       {{QStringLiteral("BALANCA"), QStringLiteral("SIM")}});
    const int s =
        prod(QStringLiteral("78"), QStringLiteral("BANANA KG"), "3,00", {{QStringLiteral("BALANCA"), QStringLiteral("S")}});
    prod(QStringLiteral("79"), QStringLiteral("PAO UNIDADE"), "0,50");
    TFrmPDV* j = abrir();
    const int v = novaVenda();

    // The weight read from the scale; 0,333 kg x 9,99 = 3,32667 is 3,33 on the item and in the total.
    pesar("00333");
    digitar(QStringLiteral("77"));
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 77 0,333 9,99 3,33")});
    EXPECT_EQ(j->lblQtde->text(), QStringLiteral("0,333"));
    confereTotal(v);

    // "/" weighs the item again: the first weight comes back to stock, the new one leaves.
    pesar("00500");
    digitar(QString(), '/');
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 77 0,500 9,99 5,00")});
    EXPECT_EQ(saldo(k), m("99,5"));
    EXPECT_EQ(movimentos(k), (QStringList{QStringLiteral("S 0,333"), QStringLiteral("E 0,333"), QStringLiteral("S 0,500")}));

    // A product flagged "S" is weighed by the same rule as "SIM"; a scale that answers
    // "unstable" adds nothing.
    pesar("IIIII");
    mostradas();
    digitar(QStringLiteral("78"));
    EXPECT_TRUE(movimentos(s).isEmpty());
    pesar("01250");
    digitar(QStringLiteral("78"));
    EXPECT_EQ(itens(v).value(1), QStringLiteral("2 78 1,250 3,00 3,75"));
    pesar("02000");
    digitar(QString(), '/');
    EXPECT_EQ(itens(v).value(1), QStringLiteral("2 78 2,000 3,00 6,00"));
    EXPECT_EQ(saldo(s), m("98"));

    // A weighed barcode carries its product and weight: no scale reading.
    QFile::remove(arquivo);
    QString codigo = QStringLiteral("200770001250");
    codigo += QString::number(zorv::devices::gtinDigito(codigo));
    digitar(codigo);
    EXPECT_EQ(itens(v).value(2), QStringLiteral("3 77 1,250 9,99 12,49"));

    // "/" on an item sold by the unit.
    digitar(QStringLiteral("79"));
    mostradas();
    digitar(QString(), '/');
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Peso não se aplica a esse produto.")));
    EXPECT_EQ(itens(v).size(), 4);
    confereTotal(v);
}

TEST_F(JanelaPDVTest, WeightTypedByHandAndCancelledWritesNoZeroExit)
{
    const int k = prod(QStringLiteral("77"), QStringLiteral("QUEIJO PRATO KG"), "10,00",
                       {{QStringLiteral("BALANCA"), QStringLiteral("sim")}});
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    script.then(answer::key(Qt::Key_Escape));
    digitar(QStringLiteral("77"));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.last().title, QStringLiteral("Peso do Produto"));
    script.clear();
    EXPECT_TRUE(itens(v).isEmpty());
    EXPECT_TRUE(movimentos(k).isEmpty());

    // While the dialog is open the window takes no key: F6 and F3 start nothing.
    script.then(answer::inspect(
        [&](QDialog& d) {
            QTest::keyClick(j, Qt::Key_F6);
            QTest::keyClick(j, Qt::Key_F3);
            QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("EditPeso")), "0,75x");
        },
        answer::key(Qt::Key_Return)));
    digitar(QStringLiteral("77"));
    ASSERT_EQ(script.shown().size(), 1u) << "only the weight was asked";
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 77 0,750 10,00 7,50")});
    EXPECT_EQ(saldo(k), m("99,25"));
    EXPECT_EQ(j->focusWidget(), j->EdtProdutoP);
}

TEST_F(JanelaPDVTest, ItemsRemovedByNumberAndByBarcodeReturnTheirStockOnce)
{
    const int a = prod(QStringLiteral("1"), QStringLiteral("COM CODIGO"), "2,00",
                       {{QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000100103")}});
    const int b = prod(QStringLiteral("2"), QStringLiteral("SEM CODIGO"), "3,00");
    const int c = prod(QStringLiteral("3"), QStringLiteral("OUTRO"), "5,00");
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    for (const char* r : {"1", "2", "3"}) digitar(QString::fromLatin1(r));

    // F4, item 2 (a product without barcode), confirmed with F5: its stock back once, item 3
    // becomes 2.
    const auto numero = [](const char* n) {
        return answer::inspect([n](QDialog& d) { QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("EditNumItem")), n); },
                               answer::key(Qt::Key_F5));
    };
    script.then(numero("2"));
    tecla(Qt::Key_F4);
    EXPECT_EQ(itens(v), (QStringList{QStringLiteral("1 1 1,000 2,00 2,00"), QStringLiteral("2 3 1,000 5,00 5,00")}));
    EXPECT_EQ(movimentos(b), (QStringList{QStringLiteral("S 1,000"), QStringLiteral("E 1,000")}));
    EXPECT_EQ(saldo(b), Money(100));
    // A number not in the sale does nothing.
    script.then(numero("9"));
    tecla(Qt::Key_F4);
    EXPECT_EQ(itens(v).size(), 2);

    // F11: an unknown barcode says so; the item's barcode, confirmed with F5, removes it.
    const auto leitor = [](const char* codigo, int confirmacao) {
        return answer::inspect(
            [codigo](QDialog& d) {
                QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("EditCodigo")), codigo);
                QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("EditCodigo")), Qt::Key_Return);
            },
            answer::key(confirmacao));
    };
    script.then(leitor("123", Qt::Key_F5)).then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_F11);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral(" Produto não encontrado ")));
    EXPECT_EQ(itens(v).size(), 2);
    script.then(leitor("7891000100103", Qt::Key_F5));
    tecla(Qt::Key_F11);
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 3 1,000 5,00 5,00")});
    EXPECT_EQ(saldo(a), Money(100));
    EXPECT_EQ(saldo(c), m("99"));

    // The next item follows the renumbered ones.
    digitar(QStringLiteral("2"));
    EXPECT_EQ(itens(v).value(1), QStringLiteral("2 2 1,000 3,00 3,00"));
    EXPECT_EQ(j->FItemID, 2);
    confereTotal(v);
}

// The dialogs that remove an item show it and ask: Enter shows the item the number or the barcode
// names and asks for F5, and only "F5 - Confirmar" (the key or the button) removes it; Esc leaves
// it in the sale. Before, F5 did nothing there and Enter removed the item at once.
TEST_F(JanelaPDVTest, TheRemoveDialogsShowTheItemAndRemoveItOnlyOnF5)
{
    prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "2,00",
         {{QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000100103")}});
    prod(QStringLiteral("2"), QStringLiteral("FEIJAO"), "3,00");
    abrir();
    const int v = novaVenda();
    digitar(QStringLiteral("1"));
    digitar(QStringLiteral("2"));
    mostradas();
    const auto rotulo = [](QDialog& d) {
        const auto* l = d.findChild<QLabel*>(QStringLiteral("lblItem"));
        return l ? l->text() : QStringLiteral("(no item shown)");
    };
    // What the dialog shows after each key, and the items the sale holds meanwhile.
    struct Passo {
        int tecla; // 0: type texto
        const char* texto;
        const char* mostra; // the start of lblItem's text after the key
        int itens;
    };
    const auto dialogo = [&](const char* edit, std::vector<Passo> passos, zorv::ui::ModalAnswer fim) {
        return answer::inspect(
            [=, this](QDialog& d) {
                auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(edit));
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->text(), QStringLiteral("F5 - Confirmar"));
                for (const Passo& p : passos) {
                    SCOPED_TRACE(std::string(p.texto) + " " + std::to_string(p.tecla));
                    if (p.tecla)
                        QTest::keyClick(e, Qt::Key(p.tecla));
                    else
                        QTest::keyClicks(e, p.texto);
                    if (*p.mostra)
                        EXPECT_TRUE(rotulo(d).startsWith(QString::fromUtf8(p.mostra))) << rotulo(d).toStdString();
                    else
                        EXPECT_TRUE(rotulo(d).isEmpty()) << rotulo(d).toStdString();
                    EXPECT_EQ(itens(v).size(), p.itens);
                    EXPECT_TRUE(d.isVisible());
                }
            },
            std::move(fim));
    };
    const char* pede = "Item 2: FEIJAO\n1,000 x R$ 3,00 = R$ 3,00\nPressione F5 para confirmar a exclusão deste item";

    // F4: the item shows as its number is typed; Enter asks; Esc leaves it.
    script.then(dialogo(
        "EditNumItem",
        {{0, "2", "Item 2: FEIJAO\n1,000 x R$ 3,00 = R$ 3,00", 2}, {Qt::Key_Return, "", pede, 2}, {Qt::Key_Return, "", pede, 2}},
        answer::key(Qt::Key_Escape)));
    tecla(Qt::Key_F4);
    EXPECT_EQ(itens(v).size(), 2);
    // A number not in the sale is said in the dialog, which stays open.
    script.then(dialogo(
        "EditNumItem",
        {{0, "9", "", 2}, {Qt::Key_Return, "", "A venda não tem o item 9.", 2}, {Qt::Key_F5, "", "A venda não tem o item 9.", 2}},
        answer::key(Qt::Key_Escape)));
    tecla(Qt::Key_F4);
    EXPECT_EQ(itens(v).size(), 2);
    // Enter, then F5: removed.
    script.then(dialogo("EditNumItem", {{0, "2", "Item 2", 2}, {Qt::Key_Return, "", pede, 2}}, answer::key(Qt::Key_F5)));
    tecla(Qt::Key_F4);
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 1 1,000 2,00 2,00")});
    digitar(QStringLiteral("2"));

    // F11: the scanner's Enter shows the item and asks; Esc leaves it; the button removes it.
    const char* arroz = "Item 1: ARROZ\n1,000 x R$ 2,00 = R$ 2,00\nPressione F5 para confirmar a exclusão deste item";
    script.then(
        dialogo("EditCodigo", {{0, "7891000100103", "", 2}, {Qt::Key_Return, "", arroz, 2}}, answer::key(Qt::Key_Escape)));
    tecla(Qt::Key_F11);
    EXPECT_EQ(itens(v).size(), 2);
    script.then(dialogo("EditCodigo", {{0, "7891000100103", "", 2}, {Qt::Key_Return, "", arroz, 2}},
                        answer::click(QStringLiteral("F5 - Confirmar"))));
    tecla(Qt::Key_F11);
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 2 1,000 3,00 3,00")});
    confereTotal(v);
}

// F4 on an item whose stock the database will not take back: the item stays with its stock
// out, and one box says so.
TEST_F(JanelaPDVTest, AnItemWhoseStockCannotReturnStaysAndIsToldInOneBox)
{
    const int a = prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "2,00");
    conn.execute(QStringLiteral("CREATE EXCEPTION E_FALHA_ESTORNO 'falha injetada no estorno'"));
    conn.execute(QStringLiteral("CREATE TRIGGER TRG_FALHA_ESTORNO FOR MOV_ESTOQUE BEFORE INSERT AS BEGIN "
                                "IF (NEW.PRODUTO_CODIGO = %1 AND NEW.TIPO_MOVIMENTO = 'E') THEN EXCEPTION E_FALHA_ESTORNO; END")
                     .arg(a));
    abrir();
    const int v = novaVenda();
    digitar(QStringLiteral("1"));
    mostradas();
    script
        .then(answer::inspect([](QDialog& d) { QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("EditNumItem")), "1"); },
                              answer::key(Qt::Key_F5)))
        .then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_F4);
    QStringList caixas;
    for (const auto& m : script.shown())
        if (m.className == QStringLiteral("TFrmAvisoSistema")) caixas << m.title + u' ' + m.texts.join(u' ');
    ASSERT_EQ(caixas.size(), 1) << caixas.join(u'|').toStdString();
    EXPECT_TRUE(caixas[0].contains(QStringLiteral("Erro ao estornar estoque do item cancelado."))) << caixas[0].toStdString();
    EXPECT_TRUE(caixas[0].contains(QStringLiteral("Cancelamento de Item"))) << caixas[0].toStdString();
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 1 1,000 2,00 2,00")});
    EXPECT_EQ(saldo(a), m("99"));
}

TEST_F(JanelaPDVTest, APendingSaleIsRestoredWithoutItsPaymentsOrDiscardedAloneWithItsRows)
{
    const int a = prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "20,00");
    // Another operator's open sale on this terminal is never this operator's.
    const int outra = venda(2);
    abrir();
    const int v = novaVenda();
    EXPECT_NE(v, outra);
    digitar(QStringLiteral("2"), '*');
    digitar(QStringLiteral("1"));
    // Payments recorded while the payment window was open, then the power went off.
    conn.execute(
        QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = 40, VLR_PIX = 10, VALORCHEQUE = 5, VALORPRAZO = 5 WHERE CODIGO = :V"),
        {{QStringLiteral("V"), v}});
    const auto pagamentos = [&] {
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, VALOR) VALUES (1, :V, 20)"),
                     {{QStringLiteral("V"), v}});
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, VALOR, ESPECIE) VALUES (1, :V, 20, 'CARTAO CREDITO')"),
            {{QStringLiteral("V"), v}});
    };
    pagamentos();
    delete janela.data();

    // Restored: its items, no payments left anywhere.
    TFrmPDV* j = abrir();
    script.then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_F3);
    ASSERT_TRUE(j->FVendaIniciada);
    EXPECT_EQ(j->VendaAtual(), v);
    EXPECT_EQ(j->Modulo()->QryVendaItem.recordCount(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1").arg(v)), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = %1").arg(v)), 0);
    for (const char* c : {"VALORRECEBIDO", "VLR_PIX", "VALORCHEQUE", "VALORPRAZO"})
        EXPECT_EQ(daVenda(v, c).toMoney(), Money()) << c;
    EXPECT_EQ(j->lblValorTotal->text(), QStringLiteral("R$ 40,00"));
    delete janela.data();

    // Discarded: its stock back, its rows gone, the other operator's sale kept, a new sale made.
    pagamentos();
    j = abrir();
    script.then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_F3);
    ASSERT_TRUE(j->FVendaIniciada);
    EXPECT_NE(j->VendaAtual(), v);
    EXPECT_TRUE(daVenda(v, "CODIGO").isNull());
    EXPECT_TRUE(itens(v).isEmpty());
    EXPECT_EQ(saldo(a), Money(100));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1").arg(v)), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = %1").arg(v)), 0);
    EXPECT_EQ(daVenda(outra, "STATUS").toString(), QStringLiteral("ABERTO"));
}

TEST_F(JanelaPDVTest, CancellingAndLeavingTakeTheSaleAndItsStockAndTheRegisterStaysOpenMeanwhile)
{
    const int a = prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "20,00");
    TFrmPDV* j = abrir();
    int v = novaVenda();
    digitar(QStringLiteral("1"));

    // The register does not close under an open sale.
    mostradas();
    tecla(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Conclua ou cancele a venda antes de fechar o caixa.")));

    // F6: No keeps it, Yes deletes it and returns its stock.
    script.then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_F6);
    EXPECT_TRUE(j->FVendaIniciada);
    script.then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_F6);
    EXPECT_FALSE(j->FVendaIniciada);
    EXPECT_TRUE(daVenda(v, "CODIGO").isNull());
    EXPECT_EQ(saldo(a), Money(100));
    EXPECT_FALSE(j->EdtProdutoP->isEnabled());

    // Esc with an open sale: No keeps window and sale, Yes cancels it and closes.
    v = novaVenda();
    digitar(QStringLiteral("1"));
    script.then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_Escape);
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(daVenda(v, "STATUS").toString(), QStringLiteral("ABERTO"));
    script.then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull() || !janela->isVisible(); }, 2000));
    EXPECT_TRUE(daVenda(v, "CODIGO").isNull());
    EXPECT_EQ(saldo(a), Money(100));
}

TEST_F(JanelaPDVTest, DiscountCustomerAndSellerOfTheOpenSale)
{
    prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "10,00");
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    // The discount starts from the item's own unit price (8,00 typed with "+").
    digitar(QStringLiteral("8"), '+');
    digitar(QStringLiteral("1"));
    j->AplicarDescontoItem(m("10"));
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 1 1,000 8,00 7,20")});
    EXPECT_EQ(daVenda(v, "VLR_DESCONTO").toMoney(), m("0,80"));
    confereTotal(v);

    // A document of no registered customer is kept on the sale without a customer.
    j->AplicarDocumentoCliente(QStringLiteral("52998224725"));
    EXPECT_EQ(daVenda(v, "CLIENTE_CPFCNPJ").toString(), QStringLiteral("52998224725"));
    EXPECT_TRUE(daVenda(v, "ID_CLIENTE").isNull());
    EXPECT_EQ(j->lbStatus->text(), QStringLiteral("[CPF foi informado pelo Cliente]"));
    j->GravarVendedor(7, QStringLiteral("JOANA"));
    EXPECT_EQ(daVenda(v, "ID_VENDEDOR").toInt(), 7);
    EXPECT_EQ(j->lbVendedor->text(), QStringLiteral("Vendedor:JOANA"));
}

TEST_F(JanelaPDVTest, TheRegisterOpensFromTheWindowAndClosesOnlyWithoutAnOpenSale)
{
    prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "20,00");
    conn.execute(QStringLiteral("DELETE FROM CAIXA"));
    TFrmPDV* j = abrir();
    const auto enter = answer::key(Qt::Key_Return);
    // The opening dialog with no opening balance, confirmed with F2.
    const auto abertura = answer::inspect(
        [](QDialog& d) {
            auto* w = d.findChild<TfrmAberturaCaixa*>();
            ASSERT_TRUE(w);
            w->edtSaldoInicial->setText(QStringLiteral("0,00"));
            QTest::keyClick(w->edtSaldoInicial, Qt::Key_F2);
        },
        [](QDialog&) {});

    // F3 with the register closed says so and offers the opening; cancelled, nothing starts.
    script.then(enter).then(enter).then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_F3);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Caixa está fechado: Abra o Caixa")));
    EXPECT_FALSE(j->FVendaIniciada);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA")), 0);

    // Opened there, the sale starts on it.
    script.then(enter).then(enter).then(abertura).then(enter).then(enter);
    tecla(Qt::Key_F3);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Caixa aberto com sucesso!")));
    ASSERT_TRUE(j->FVendaIniciada);
    const int id = conn.scalar(QStringLiteral("SELECT ID FROM CAIXA WHERE STATUS = 'ABERTO' AND ID_USUARIO = 1")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(daVenda(j->VendaAtual(), "ID_CAIXA").toInt(), id);
    EXPECT_TRUE(j->lbCaixa->text().contains(QString::number(id))) << j->lbCaixa->text().toStdString();
    digitar(QStringLiteral("1"));

    // Shift+A under the open sale: refused, no dialog.
    tecla(Qt::Key_A, Qt::ShiftModifier);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Conclua ou cancele a venda antes de fechar o caixa.")));

    // Once the sale is cancelled, Shift+A closes the register with the count typed.
    script.then(enter);
    tecla(Qt::Key_F6);
    ASSERT_FALSE(j->FVendaIniciada);
    script
        .then(answer::inspect(
            [](QDialog& d) {
                auto* w = d.findChild<TFrmFechamentoCaixa*>();
                ASSERT_TRUE(w);
                w->edtSaldoInformado->setText(QStringLiteral("0,00"));
                w->edtSaldoInformadoExit();
                w->btnFecharCaixa->click();
            },
            [](QDialog&) {}))
        .then(enter)
        .then(enter);
    tecla(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Caixa fechado com sucesso!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID"), {{QStringLiteral("ID"), id}}).toString(),
              QStringLiteral("FECHADO"));
    EXPECT_EQ(j->FSituacaoCaixa, QStringLiteral("FECHADO"));
}

TEST_F(JanelaPDVTest, F5StoresThePaymentsThatCoverTheSaleAndClearsTheRest)
{
    prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "20,00");
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    const auto enter = answer::key(Qt::Key_Return);
    // Nothing to receive yet.
    tecla(Qt::Key_F5);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Não há valor a receber na venda.")));
    digitar(QStringLiteral("2"), '*');
    digitar(QStringLiteral("1"));

    // Too little: the payment window does not close on it; leaving it clears what was taken.
    script
        .then(answer::inspect(
            [](QDialog& d) {
                QTest::keyClick(&d, Qt::Key_F1);
                QTest::keyClick(&d, Qt::Key_F5);
            },
            answer::key(Qt::Key_Escape)))
        .then(valor("10"))
        .then(enter) // "Valor pago é insuficiente para concluir venda."
        .then(enter); // "Deseja Cancelar o pagamento?"
    tecla(Qt::Key_F5);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Valor pago é insuficiente para concluir venda.")));
    EXPECT_EQ(daVenda(v, "VALORRECEBIDO").toMoney(), Money());
    EXPECT_FALSE(j->FPagamentoIniciado);
    EXPECT_TRUE(j->FVendaIniciada);

    // Cash with change: stored in the sale. The product's ICMS CST was taken out of its
    // register after it entered the sale, so its NFC-e is refused before a number is drawn:
    // the sale stays open with its payments.
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ID_CST_ICMS = NULL WHERE REFERENCIA = '1'"));
    script.then(answer::inspect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F1); }, answer::key(Qt::Key_F5))).then(valor("50"));
    tecla(Qt::Key_F5);
    ASSERT_EQ(script.shown().size(), 3u) << mostradas().join(u'|').toStdString();
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("CST do ICMS não configurado!")))
        << script.last().texts.join(u' ').toStdString();
    EXPECT_EQ(daVenda(v, "NUMERO_NOTAFISCAL").toInt(), 0);
    for (const auto& [coluna, esperado] : std::vector<std::pair<const char*, const char*>>{
             {"VALORRECEBIDO", "50"}, {"VALORDINHEIRO", "40"}, {"TROCO", "10"}, {"VALORCARTAODEBITO", "0"}, {"VLR_PIX", "0"}})
        EXPECT_EQ(daVenda(v, coluna).toMoney(), m(esperado)) << coluna;
    EXPECT_EQ(daVenda(v, "STATUS").toString(), QStringLiteral("ABERTO"));
    EXPECT_TRUE(j->FVendaIniciada);
    EXPECT_TRUE(j->FPagamentoIniciado);
    mostradas();

    // With payments taken an item is not removed.
    tecla(Qt::Key_F4);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Exclua todos pagamentos realizados antes de cancelar item.")));
    EXPECT_EQ(itens(v).size(), 1);
}

// F5 to an authorised NFC-e: the conclusion runs off the screen's thread on its own
// attachment, the sale is stored, printed and posted, and the window is ready for the next.
TEST_F(JanelaPDVTest, F5ConcludesTheSaleWithItsAuthorisedNFCeAndStartsAfresh)
{
    SefazStandIn sefaz;
    const QString porta = makeTempDir() + QStringLiteral("/impressora.bin");
    const int v = vendaFiscalDeUmaCerveja(sefaz, porta);
    TFrmPDV* j = janela;

    script.then(answer::inspect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F1); }, answer::key(Qt::Key_F5))).then(valor("10"));
    tecla(Qt::Key_F5);
    EXPECT_EQ(script.shown().size(), 2u) << mostradas().join(u'|').toStdString();
    EXPECT_EQ(daVenda(v, "STATUS").toString(), QStringLiteral("TRANSMITIDO"));
    EXPECT_TRUE(sefaz.isAuthorised(daVenda(v, "NFE_CHAVEACESSO").toString()));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"),
                          {{QStringLiteral("V"), v}})
                  .toMoney(),
              m("8,50"));
    QFile impresso(porta);
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    EXPECT_TRUE(impresso.readAll().contains("CERVEJA"));
    EXPECT_FALSE(j->FVendaIniciada);
    EXPECT_EQ(j->VendaAtual(), 0);
}

// What fails once the NFC-e is issued keeps its own box, and the sale is concluded all the
// same: the payments not posted (the register closed by another terminal while the customer
// paid) under "Erro de Registro", the XML the accountant's mail server refuses under "EMAIL",
// and nothing under "Erro Crítico".
TEST_F(JanelaPDVTest, FailuresAfterTheIssueKeepTheirOwnBoxes)
{
    SefazStandIn sefaz;
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET EMAIL_SMTPHOST = '127.0.0.1', EMAIL_SMTPPORTA = 1, "
                                "EMAIL_USUARIO = 'loja@example.com', EMAIL_ENVIA_XML = 'SIM', "
                                "EMAIL_ENVIA_XML_EMAIL = 'contador@example.com' WHERE EMPRESA = 1"));
    const int v = vendaFiscalDeUmaCerveja(sefaz, makeTempDir() + QStringLiteral("/impressora.bin"));
    TFrmPDV* j = janela;
    mostradas();
    script
        .then(answer::inspect(
            [&](QDialog& d) {
                QTest::keyClick(&d, Qt::Key_F1);
                conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO' WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
            },
            answer::key(Qt::Key_F5)))
        .then(valor("10"));
    tecla(Qt::Key_F5);
    EXPECT_EQ(daVenda(v, "STATUS").toString().trimmed(), QStringLiteral("TRANSMITIDO"));
    EXPECT_FALSE(j->FVendaIniciada);
    // The heading the box shows over the text it holds; "" when no box holds it.
    const auto titulo = [&](const QString& texto) {
        for (const auto& s : script.shown())
            if (s.texts.join(u' ').contains(texto))
                for (const char* t : {"Erro de Registro", "EMAIL", "Erro Crítico"})
                    if (s.texts.contains(QString::fromUtf8(t))) return QString::fromUtf8(t);
        return QString();
    };
    const QString registro = titulo(QStringLiteral("Falha ao registrar movimentação de caixa. Verifique os logs."));
    const QString email = titulo(QStringLiteral("Erro ao enviar e-mail da NFC-e: "));
    const QString todas = mostradas().join(u'|');
    EXPECT_EQ(registro, QStringLiteral("Erro de Registro")) << todas.toStdString();
    EXPECT_EQ(email, QStringLiteral("EMAIL")) << todas.toStdString();
    EXPECT_FALSE(todas.contains(QStringLiteral("Ocorreu um erro nas etapas finais da venda."))) << todas.toStdString();
    EXPECT_FALSE(todas.contains(QStringLiteral("via PIX"))) << "no PIX in this sale";
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 0);
}

// F5 paid by a debit card through the payment window's own dialogs: the amount, the card
// dialog's form, brand and NSU, its instalment kept; the NFC-e authorised with the card's
// group, the card receivable left for the finance window and the register's debit row.
TEST_F(JanelaPDVTest, F5ConcludesASaleByDebitCardThroughThePaymentDialogs)
{
    SefazStandIn sefaz;
    const QString porta = makeTempDir() + QStringLiteral("/impressora.bin");
    const int v = vendaFiscalDeUmaCerveja(sefaz, porta);
    TFrmPDV* j = janela;

    script.then(answer::inspect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F2); }, answer::key(Qt::Key_F5)))
        .then(valor("8,50"))
        .then([](QDialog& d) {
            auto* c = qobject_cast<TFrmGerarParcelaCartao*>(&d);
            ASSERT_NE(c, nullptr) << d.metaObject()->className();
            c->cbxFormaPagto->setCurrentIndex(0);
            c->cbxBandeira->setCurrentIndex(c->cbxBandeira->findText(QStringLiteral("MASTERCARD")));
            c->edtNSU->setText(QStringLiteral("445566"));
            QTest::keyClick(&d, Qt::Key_F3);
            QTest::keyClick(&d, Qt::Key_F5);
        });
    tecla(Qt::Key_F5);
    EXPECT_EQ(script.pending(), 0) << mostradas().join(u'|').toStdString();
    EXPECT_EQ(daVenda(v, "STATUS").toString(), QStringLiteral("TRANSMITIDO"));
    EXPECT_TRUE(sefaz.isAuthorised(daVenda(v, "NFE_CHAVEACESSO").toString()));
    QFile xml(daVenda(v, "NFE_ARQUIVO").toString().trimmed());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray proc = xml.readAll();
    EXPECT_TRUE(proc.contains("<detPag><indPag>0</indPag><tPag>04</tPag><vPag>8.50</vPag><card><tpIntegra>2</tpIntegra>"
                              "<tBand>02</tBand><cAut>445566</cAut></card></detPag>"))
        << proc.constData();
    EXPECT_FALSE(proc.contains("<vTroco>"));
    const zorv::db::Params p{{QStringLiteral("V"), v}, {QStringLiteral("N"), daVenda(v, "NUMERO_NOTAFISCAL").toInt()}};
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V AND NOTAFISCAL = :N AND VALOR = 8.5 "
                                    "AND QUITADO = 'NAO' AND ESPECIE = 'CARTAO DEBITO' AND CARTAO_NSU = '445566'"),
                     p),
              1);
    EXPECT_EQ(daVenda(v, "VALORCARTAODEBITO").toMoney(), m("8,50"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND ESPECIE = 'C-DEBITO'"),
                    {{QStringLiteral("V"), v}})
            .toMoney(),
        m("8,50"));
    EXPECT_FALSE(j->FVendaIniciada);
}

// F6 on a sale whose NFC-e was refused after its key was stored: the authority is asked by the
// key, does not know it, and the sale keeps its number for voiding instead of being deleted.
TEST_F(JanelaPDVTest, CancellingASaleWithAKeyAsksTheAuthorityAndKeepsItsNumber)
{
    SefazStandIn sefaz;
    terminalFiscal(makeTempDir() + QStringLiteral("/impressora.bin"));
    const int p = prod(QStringLiteral("1"), QStringLiteral("CERVEJA"), "8,50",
                       {{QStringLiteral("ID_CST_ICMS"), 0}, {QStringLiteral("ALIQ_ICMS"), Money(18)}});
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    usarSefaz(sefaz);
    digitar(QStringLiteral("1"));
    sefaz.setMode(SefazStandIn::Service::Authorisation, SefazStandIn::Mode::SchemaRejection);
    script.then(answer::inspect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F1); }, answer::key(Qt::Key_F5))).then(valor("10"));
    tecla(Qt::Key_F5);
    ASSERT_TRUE(j->FVendaIniciada);
    const QString chave = daVenda(v, "NFE_CHAVEACESSO").toString().trimmed();
    ASSERT_FALSE(chave.isEmpty());
    EXPECT_EQ(saldo(p), Money(99));
    mostradas();

    script.then(answer::key(Qt::Key_Return)); // "Deseja cancelar venda atual?"
    tecla(Qt::Key_F6);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("deve ser inutilizado")));
    EXPECT_FALSE(j->FVendaIniciada);
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::ProtocolQuery), 1);
    EXPECT_EQ(daVenda(v, "STATUS").toString().trimmed(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(daVenda(v, "NFE_CHAVEACESSO").toString().trimmed(), chave);
    EXPECT_EQ(saldo(p), Money(100));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = %1").arg(v)), 0);
}

TEST_F(JanelaPDVTest, TheDrawerOpensOnAFiscalTerminalThatAllowsIt)
{
    const QString porta = makeTempDir() + QStringLiteral("/impressora.bin");
    for (const char* abre : {"NAO", "SIM"}) {
        conn.execute(
            QStringLiteral("UPDATE CONFIG_TERMINAIS SET ABRIRGAVETA = :A, MODELOESCPOS = 'ppEscPosEpson', PORTAESCPOS = :P"),
            {{QStringLiteral("A"), QString::fromLatin1(abre)}, {QStringLiteral("P"), porta}});
        recarregar();
        TFrmPDV* j = abrir();
        j->findChild<QPushButton*>(QStringLiteral("btnAbrirGaveta"))->click();
        QFile f(porta);
        if (QByteArray(abre) == "NAO") {
            EXPECT_FALSE(f.exists());
        } else {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains(QByteArray("\x1bp\x00", 3)));
        }
        delete janela.data();
    }
}

TEST_F(JanelaPDVTest, TheCertificateExpiryIsWarnedWithin30DaysAndAfter)
{
    const auto& pki = TestPki::instance();
    for (const QString& arquivo : {pki.clientPfxFile, pki.expiredClientPfxFile}) {
        empresa(QStringLiteral("NFE_CERTIFICADO_LOCAL = :C, NFE_CERTIFICADO_SENHA = :S"),
                {{QStringLiteral("C"), arquivo},
                 {QStringLiteral("S"), TCriptografia::Criptografar(QString::fromLatin1(pki.pfxPassword))}});
        mostradas();
        std::unique_ptr<QSignalSpy> verificou;
        abrir([&](TFrmPDV* j) { verificou = std::make_unique<QSignalSpy>(j->Timer2, &QTimer::timeout); });
        if (arquivo == pki.clientPfxFile) {
            // Valid for a year: nothing said once the one-second timer ran. The spy was
            // connected after the window's own slot, which runs the whole check: when the spy
            // hears the timeout, the check has ended.
            ASSERT_TRUE(verificou->count() > 0 || verificou->wait(10000));
            EXPECT_EQ(mostradas().join(u'|').toStdString(), "");
        } else {
            const auto aviso = [&] {
                for (const auto& s : script.shown())
                    if (s.texts.contains(QStringLiteral("Vncimento do certificado digital"))) return s.texts.join(u' ');
                return QString();
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return !aviso().isEmpty(); }, 3000)) << mostradas().join(u'|').toStdString();
            EXPECT_TRUE(aviso().contains(QStringLiteral("O certificado digital vencerá em: -01 dias."))) << aviso().toStdString();
        }
        delete janela.data();
    }
}

// Each key of the window opens its dialog, and what the dialog answers reaches the sale: F9
// the customer's document (a wrong CPF told, the alphanumeric CNPJ taken, Esc changing
// nothing), F2 the seller (Esc without moving keeps the sale's), Shift+D the discount shown as
// stored, F8 the product chosen into the entry, Shift+L the price, F7 the cash summary, Shift+C
// the customer register. The keys whose windows this version lacks say so.
TEST_F(JanelaPDVTest, TheKeysOpenTheirDialogsAndTheirAnswersReachTheSale)
{
    prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "25,00");
    prod(QStringLiteral("2"), QStringLiteral("FEIJAO"), "9,00");
    conn.execute(QStringLiteral("INSERT INTO CAD_COLABORADOR (NOME, CLASSIFICACAO) VALUES ('JOANA', 'VENDEDOR')"));
    conn.execute(QStringLiteral("INSERT INTO CAD_COLABORADOR (NOME, CLASSIFICACAO) VALUES ('MARCOS', 'VENDEDOR')"));
    const int joana = conn.scalar(QStringLiteral("SELECT CODIGO FROM CAD_COLABORADOR WHERE NOME = 'JOANA'")).toInt();
    const int marcos = conn.scalar(QStringLiteral("SELECT CODIGO FROM CAD_COLABORADOR WHERE NOME = 'MARCOS'")).toInt();
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    digitar(QStringLiteral("1"));
    ASSERT_EQ(itens(v), QStringList{QStringLiteral("1 1 1,000 25,00 25,00")});
    // For a dialog the inspection already closed.
    const zorv::ui::ModalAnswer fechado = [](QDialog& d) { EXPECT_FALSE(d.isVisible()); };
    // Types into the dialog's edit, which keeps the focus; returns it for the next keys.
    const auto editar = [](QDialog& d, const char* nome, const QString& texto) -> QLineEdit* {
        auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nome));
        EXPECT_NE(e, nullptr) << nome << " in " << d.metaObject()->className();
        if (!e) return nullptr;
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, texto);
        return e;
    };

    // F9: a CPF with a wrong digit is told and the dialog stays; a CNPJ with letters is taken.
    script
        .then(answer::inspect(
            [&](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Informar CPF/CNPJ"));
                QLineEdit* e = editar(d, "EditDocumento", QStringLiteral("52998224726"));
                ASSERT_NE(e, nullptr);
                QTest::keyClick(e, Qt::Key_Return);
                EXPECT_TRUE(d.isVisible());
                editar(d, "EditDocumento", QStringLiteral("12abc34501de35"));
            },
            answer::key(Qt::Key_Return)))
        .then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_F9);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("CPF inválido.")));
    EXPECT_EQ(daVenda(v, "CLIENTE_CPFCNPJ").toString(), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(j->lbStatus->text(), QStringLiteral("[CPF foi informado pelo Cliente]"));
    // Cancelled, the dialog gives no document: the sale is left without customer and document.
    script.then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_F9);
    EXPECT_TRUE(daVenda(v, "CLIENTE_CPFCNPJ").isNull());
    EXPECT_TRUE(daVenda(v, "ID_CLIENTE").isNull());
    EXPECT_TRUE(j->lbStatus->text().isEmpty()) << j->lbStatus->text().toStdString();

    // F2: whatever way the list closes, its current row is the sale's seller. Esc at once takes
    // the row it starts on (JOANA, first by name); "MAR" and Esc takes MARCOS; "JO" and Enter
    // chooses JOANA; Esc without typing keeps the sale's seller, the row the list stands on.
    script.then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_F2);
    EXPECT_EQ(daVenda(v, "ID_VENDEDOR").toInt(), joana);
    EXPECT_EQ(j->lbVendedor->text(), QStringLiteral("Vendedor:JOANA"));
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* lista = qobject_cast<TFrmConsVendedor*>(&d);
            ASSERT_NE(lista, nullptr);
            EXPECT_EQ(lista->QryVendedores->recordCount(), 2);
            editar(d, "EditPesquisa", QStringLiteral("MAR"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista->QryVendedores->recordCount() == 1; }, 3000));
        },
        answer::key(Qt::Key_Escape)));
    tecla(Qt::Key_F2);
    EXPECT_EQ(daVenda(v, "ID_VENDEDOR").toInt(), marcos);
    EXPECT_EQ(j->lbVendedor->text(), QStringLiteral("Vendedor:MARCOS"));
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* lista = qobject_cast<TFrmConsVendedor*>(&d);
            EXPECT_EQ(lista->QryVendedores->value(QStringLiteral("CODIGO")).toInt(), marcos) << "the list on the sale's seller";
            editar(d, "EditPesquisa", QStringLiteral("JO"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista->QryVendedores->recordCount() == 1; }, 3000));
        },
        answer::key(Qt::Key_Return)));
    tecla(Qt::Key_F2);
    EXPECT_EQ(daVenda(v, "ID_VENDEDOR").toInt(), joana);
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* lista = qobject_cast<TFrmConsVendedor*>(&d);
            EXPECT_EQ(lista->QryVendedores->value(QStringLiteral("CODIGO")).toInt(), joana) << "the list on the sale's seller";
        },
        answer::key(Qt::Key_Escape)));
    tecla(Qt::Key_F2);
    EXPECT_EQ(daVenda(v, "ID_VENDEDOR").toInt(), joana);

    // Shift+D: 30,00 is above the item's 25,00; 2,50 is 10 %, stored as shown.
    script
        .then(answer::inspect(
            [&](QDialog& d) {
                auto* desconto = qobject_cast<TFrmDescontoVenda*>(&d);
                ASSERT_NE(desconto, nullptr);
                EXPECT_EQ(desconto->lblReceber->text(), QStringLiteral("A Receber: R$ 25,00"));
                QTest::keyClick(editar(d, "EditDescontoValor", QStringLiteral("30")), Qt::Key_F5);
                EXPECT_TRUE(desconto->EditDescontoValor->text().isEmpty());
                QTest::keyClick(editar(d, "EditDescontoValor", QStringLiteral("2,5")), Qt::Key_F5);
                EXPECT_EQ(desconto->EditDesconto->text(), QStringLiteral("10,00"));
                EXPECT_EQ(desconto->EditDescontoValor->text(), QStringLiteral("2,50"));
                EXPECT_EQ(desconto->lblReceber->text(), QStringLiteral("A Receber: R$ 22,50"));
                EXPECT_EQ(d.result(), QDialog::Accepted);
            },
            fechado))
        .then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_D, Qt::ShiftModifier);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Limite é R$ 25,00")));
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 1 1,000 25,00 22,50")});
    confereTotal(v);

    // F8: FEIJAO chosen in the list; Enter in the entry adds it.
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* pesquisa = qobject_cast<TFrmPesqProdutoAvancado*>(&d);
            ASSERT_NE(pesquisa, nullptr);
            EXPECT_EQ(pesquisa->QryProdutos->recordCount(), 2);
            QTest::keyClick(editar(d, "EditDescricao", QStringLiteral("FEI")), Qt::Key_F8);
            ASSERT_EQ(pesquisa->QryProdutos->recordCount(), 1);
            QTest::keyClick(pesquisa->GridProdutos, Qt::Key_Return);
        },
        fechado));
    tecla(Qt::Key_F8);
    EXPECT_EQ(j->EdtProdutoP->text(), QStringLiteral("2"));
    digitar(QString());
    EXPECT_EQ(itens(v).size(), 2);

    // Shift+L: the price of what is scanned or typed; nothing written.
    QString produto, preco;
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* busca = qobject_cast<TFrmBuscaPreco*>(&d);
            ASSERT_NE(busca, nullptr);
            editar(d, "EditBusca", QStringLiteral("arr"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !busca->lblPreco->text().isEmpty(); }, 3000));
            produto = busca->lblProduto->text();
            preco = busca->lblPreco->text();
        },
        answer::key(Qt::Key_Escape)));
    tecla(Qt::Key_L, Qt::ShiftModifier);
    EXPECT_TRUE(produto.endsWith(QStringLiteral(" - ARROZ"))) << produto.toStdString();
    EXPECT_EQ(preco, QStringLiteral("R$ 25,00"));

    // F7: the cash summary of the open register in the receipt preview.
    QString resumo;
    script.then(answer::inspect([&](QDialog& d) { resumo = qobject_cast<TFrmPDVPrint*>(&d)->Texto(); }, answer::reject()));
    tecla(Qt::Key_F7);
    EXPECT_TRUE(resumo.contains(QStringLiteral(">> RESUMO FINANCEIRO <<"))) << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(QStringLiteral("RESUMO FINANCEIRO")));

    // Shift+C: the customer register, modal.
    bool cadastro = false;
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* host = qobject_cast<zorv::ui::ModalHost*>(&d);
            cadastro = host && qobject_cast<TFrmCadClientes*>(host->content());
        },
        answer::reject()));
    tecla(Qt::Key_C, Qt::ShiftModifier);
    EXPECT_TRUE(cadastro);
    mostradas();

    // F10: the supply dialog of the operator's open register, modal; leaving it posts nothing.
    bool suprimento = false;
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* host = qobject_cast<zorv::ui::ModalHost*>(&d);
            suprimento = host && qobject_cast<TFrmSuprimento*>(host->content());
        },
        answer::key(Qt::Key_Escape)));
    tecla(Qt::Key_F10);
    EXPECT_TRUE(suprimento);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE TIPO_MOVIMENTO = 'SUPRIMENTO'")).toInt(), 0);
    mostradas();

    // Shift+R: the receivables window, modal over the sale.
    bool receber = false;
    script.then(answer::inspect(
        [&receber](QDialog& d) {
            auto* host = qobject_cast<zorv::ui::ModalHost*>(&d);
            receber = host && qobject_cast<TFrmContaReceber*>(host->content());
        },
        answer::reject()));
    tecla(Qt::Key_R, Qt::ShiftModifier);
    EXPECT_TRUE(receber);
    mostradas();

    EXPECT_EQ(script.pending(), 0);
}

// F12: an order chosen in the search is imported into a new sale as one posting: its lines at
// the order's prices and discounts with their stock exits, its customer, seller and payment
// form. An order short of stock leaves nothing of it; a sale already open refuses the import.
TEST_F(JanelaPDVTest, F12ImportsAnOrderWholeOrNothing)
{
    const int arroz = prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "25,00");
    const int feijao = prod(QStringLiteral("2"), QStringLiteral("FEIJAO"), "9,00");
    const int cliente = conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, CPF_CNPJ, END_UF) VALUES ('JOAO', "
                                                   "'529.982.247-25', 'SP') RETURNING CODIGO"))
                            .toInt();
    conn.execute(QStringLiteral("INSERT INTO CAD_COLABORADOR (NOME, CLASSIFICACAO) VALUES ('JOANA', 'VENDEDOR')"));
    const int joana = conn.scalar(QStringLiteral("SELECT CODIGO FROM CAD_COLABORADOR WHERE NOME = 'JOANA'")).toInt();
    const TContextoPedido ctx{1, QStringLiteral("ADMINISTRADOR")};
    const auto pedido = [&](int qtdeFeijao) {
        TPedidoVendaDados::TCabecalho h;
        h.Cliente = cliente;
        h.Vendedor = joana;
        h.FormaPagto = conn.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CAD_FORMAPAGTO")).toInt();
        h.Codigo = TPedidoVendaDados::GravarCabecalho(conn, ctx, h);
        TPedidoVendaDados::AdicionarProduto(conn, ctx, h.Codigo, arroz);
        const auto linha = TPedidoVendaDados::AdicionarProduto(conn, ctx, h.Codigo, feijao);
        TPedidoVendaDados::AlterarItem(conn, ctx, h.Codigo, linha.Item, Money(qtdeFeijao), Money(10));
        TPedidoVendaDados::Finalizar(conn, ctx, h);
        return h.Codigo;
    };
    const int curto = pedido(150); // more beans than the 100 in stock
    const int bom = pedido(2);
    empresa(QStringLiteral("CONF_ESTOQUENEGATIVO = 'NAO'"));
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PERMITE_ESTOQUE_NEGATIVO = 'NAO'"));
    TFrmPDV* j = abrir();
    const auto escolher = [](int codigo) {
        return answer::inspect(
            [codigo](QDialog& dlg) {
                auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
                d.edtValue01->setText(QString::number(codigo));
                d.SearchClick();
            },
            answer::click(QStringLiteral("btnOK")));
    };
    const auto enter = answer::key(Qt::Key_Return);

    // Short of stock: refused whole; the new sale is open and empty, the rice's stock untouched.
    script.then(enter).then(escolher(curto)).then(enter).then(enter);
    tecla(Qt::Key_F12);
    const QString recusa = mostradas().join(u'|');
    EXPECT_TRUE(recusa.contains(QStringLiteral("PEDIDO.......: %1").arg(curto))) << recusa.toStdString();
    EXPECT_TRUE(recusa.contains(QStringLiteral("estoque"), Qt::CaseInsensitive)) << recusa.toStdString();
    EXPECT_FALSE(recusa.contains(QStringLiteral("Pedido importado com sucesso."))) << recusa.toStdString();
    ASSERT_TRUE(j->FVendaIniciada) << recusa.toStdString();
    const int vazia = j->VendaAtual();
    EXPECT_TRUE(itens(vazia).isEmpty());
    EXPECT_TRUE(daVenda(vazia, "ID_PEDIDO").isNull());
    EXPECT_EQ(saldo(arroz), Money(100));
    EXPECT_EQ(saldo(feijao), Money(100));

    // A sale open: the import is refused.
    script.then(enter).then(enter);
    tecla(Qt::Key_F12);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Venda já foi iniciada.")));
    script.then(enter);
    tecla(Qt::Key_F6);
    ASSERT_FALSE(j->FVendaIniciada);
    mostradas();

    // The good order: its lines, customer and seller in the sale, its stock out.
    script.then(enter).then(escolher(bom)).then(enter).then(enter);
    tecla(Qt::Key_F12);
    const QString feito = mostradas().join(u'|');
    EXPECT_TRUE(feito.contains(QStringLiteral("Pedido importado com sucesso."))) << feito.toStdString();
    const int v = j->VendaAtual();
    ASSERT_GT(v, 0);
    EXPECT_EQ(itens(v), (QStringList{QStringLiteral("1 1 1,000 25,00 25,00"), QStringLiteral("2 2 2,000 9,00 16,20")}));
    EXPECT_EQ(daVenda(v, "ID_PEDIDO").toInt(), bom);
    EXPECT_EQ(daVenda(v, "ID_CLIENTE").toInt(), cliente);
    EXPECT_EQ(daVenda(v, "ID_VENDEDOR").toInt(), joana);
    EXPECT_EQ(daVenda(v, "ID_FORMAPAGTO").toInt(), conn.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CAD_FORMAPAGTO")).toInt());
    EXPECT_EQ(saldo(arroz), Money(99));
    EXPECT_EQ(saldo(feijao), Money(98));
    confereTotal(v);
}

// The sale window as it opens, before any click: its keys work at once (the window holds the
// focus while no sale is open), and the keys of its folded panels are in sight.
TEST_F(JanelaPDVTest, KeysWorkBeforeAnyClickAndThePanelsKeysAreInSight)
{
    conn.execute(QStringLiteral("DELETE FROM CAIXA")); // the register closed
    janela = TfrmUniversal::Criar<TFrmPDV>();
    janela->resize(1024, 768);
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    script.clear();

    // No sale yet: the entry is off, and the window itself has the keys.
    EXPECT_FALSE(janela->EdtProdutoP->isEnabled());
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr) << "no widget has the focus: keys go nowhere until a click";
    EXPECT_TRUE(foco == janela || janela->isAncestorOf(foco));

    // F3 pressed where the keyboard sends it: the register is closed, and the window says so.
    script.then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Escape));
    QTest::keyClick(foco, Qt::Key_F3);
    ASSERT_FALSE(script.shown().empty()) << "F3 did nothing";
    QStringList textos;
    for (const auto& m : script.shown()) textos << m.texts.join(u'|');
    EXPECT_TRUE(textos.join(u'\n').contains(QStringLiteral("Caixa está fechado: Abra o Caixa")))
        << textos.join(u'\n').toStdString();
    script.clear();
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    // Shift+A opens the register's dialog just as well.
    script.then(answer::reject());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ShiftModifier);
    EXPECT_FALSE(script.shown().empty()) << "Shift+A did nothing";
    script.clear();

    // Every key of the folded panels, as their buttons caption it, shows while they are folded.
    ASSERT_FALSE(janela->PnlProdutos->isVisible());
    QStringList vistas;
    for (const QLabel* l : janela->PnlTeclas->findChildren<QLabel*>())
        if (l->isVisible()) vistas << l->text();
    for (const char* tecla : {"Deleta Item | F4", "Deleta P/ Leitor | F11", "Desc. Item | Shilf+D", "Busca Preço | Shilf+L",
                              "Abrir | Fechar | Shilf+A", "Resumo Caixa | F7", "Suprimento | F10", "Informar CPF | F9",
                              "Cad. Clientes | Shilf+C", "Receber Conta | Shilf+R"})
        EXPECT_TRUE(vistas.contains(QString::fromUtf8(tecla))) << tecla;
    // The window, keys in sight included, fits a 1024x768 screen.
    EXPECT_LE(janela->minimumSizeHint().width(), 1024);
    EXPECT_LE(janela->minimumSizeHint().height(), 768);
}

} // namespace

// A sale concluded in contingency (the authority did not answer) is sent in the background once
// the sale is over and authorised, while the window goes on; Shift+I lists it, and cancelling it
// there goes through the authority and reverses its cash.
TEST_F(JanelaPDVTest, ContingencySaleIsSentInTheBackgroundAndCancelledFromTheIssuedList)
{
    SefazStandIn sefaz;
    terminalFiscal(makeTempDir() + QStringLiteral("/impressora.bin"));
    prod(QStringLiteral("1"), QStringLiteral("CERVEJA"), "8,50",
         {{QStringLiteral("ID_CST_ICMS"), 0}, {QStringLiteral("ALIQ_ICMS"), Money(18)}});
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    usarSefaz(sefaz);
    ModuloPDV->MotorNFCe.WebServices.timeoutMs = 600;
    digitar(QStringLiteral("1"));
    sefaz.pushMode(SefazStandIn::Service::Authorisation, SefazStandIn::Mode::Stalled);
    script.then(answer::inspect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F1); }, answer::key(Qt::Key_F5))).then(valor("10"));
    tecla(Qt::Key_F5);
    // No answer in time, and none by the key: contingency, with no error box a cashier could
    // take for a failed sale.
    const QString ditas = mostradas().join(u'|');
    EXPECT_FALSE(ditas.contains(QStringLiteral("Falha ao processar NFC-e"))) << ditas.toStdString();
    ASSERT_FALSE(j->FVendaIniciada);
    ASSERT_NE(j->EnvioContingencias(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return daVenda(v, "STATUS").toString().trimmed() == u"TRANSMITIDO"; }, 20000))
        << daVenda(v, "STATUS").toString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !j->EnvioContingencias()->EmAndamento(); }, 10000));
    const QString chave = daVenda(v, "NFE_CHAVEACESSO").toString().trimmed();
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("9"));
    EXPECT_TRUE(sefaz.isAuthorised(chave));

    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* lista = qobject_cast<TFrmManutencaoNFCePDV*>(&d);
            ASSERT_NE(lista, nullptr);
            ASSERT_EQ(lista->Linhas().size(), 1);
            EXPECT_EQ(lista->Linhas().first().Codigo, v);
            lista->Grid->selectRow(0);
            QTest::mouseClick(lista->btnCancelar, Qt::LeftButton);
        },
        answer::reject()));
    script.then(answer::inspect(
        [](QDialog& d) {
            d.findChild<QPlainTextEdit*>(QStringLiteral("dbMemoJustificar"))
                ->setPlainText(QStringLiteral("Cliente desistiu da compra"));
        },
        answer::click(QStringLiteral("btnConfirmar"))));
    script.then(answer::key(Qt::Key_Return)); // "Tem certeza que deseja CANCELAR?"
    script.then(answer::key(Qt::Key_Return)); // "Venda cancelada com sucesso."
    tecla(Qt::Key_I, Qt::ShiftModifier);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Venda cancelada com sucesso.")));
    EXPECT_EQ(daVenda(v, "STATUS").toString().trimmed(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(daVenda(v, "NFE_SITUACAOCODIGO").toString().trimmed(), QStringLiteral("3"));
    EXPECT_EQ(sefaz.eventCount(chave), 1);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VLR_CREDITO) - SUM(VLR_DEBITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"),
                          {{QStringLiteral("V"), v}})
                  .toMoney(),
              Money());
}

// The product box types what is typed: with a name being typed, Shift and a letter is the
// capital letter, never the window's key ("AGUA" opens no register dialog); with the box empty
// the letter is the window's key. The counter's search ignores accents and case: "biscoito
// maca" finds "BISCOITO MAÇÃ", and Enter adds it.
TEST_F(JanelaPDVTest, ShiftTypesCapitalsInTheEntryAndTheSearchIgnoresAccentsAndCase)
{
    prod(QStringLiteral("10"), QStringLiteral("BISCOITO MAÇÃ"), "4,50");
    prod(QStringLiteral("11"), QStringLiteral("AGUA MINERAL"), "2,00");
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    mostradas();

    QTest::keyClick(j->EdtProdutoP, Qt::Key_A);
    for (Qt::Key k : {Qt::Key_G, Qt::Key_U, Qt::Key_A, Qt::Key_D, Qt::Key_I, Qt::Key_L, Qt::Key_C, Qt::Key_R})
        QTest::keyClick(j->EdtProdutoP, k, Qt::ShiftModifier);
    EXPECT_EQ(j->EdtProdutoP->text(), QStringLiteral("AGUADILCR"));
    EXPECT_TRUE(script.shown().empty()) << mostradas().join(u'|').toStdString();
    tecla(Qt::Key_Delete);
    EXPECT_TRUE(j->EdtProdutoP->text().isEmpty());

    // The box empty: Shift+L is the price lookup.
    bool busca = false;
    script.then(answer::inspect([&](QDialog& d) { busca = qobject_cast<TFrmBuscaPreco*>(&d) != nullptr; }, answer::reject()));
    tecla(Qt::Key_L, Qt::ShiftModifier);
    EXPECT_TRUE(busca);
    EXPECT_TRUE(j->EdtProdutoP->text().isEmpty());
    mostradas();

    const int antes = j->FPesquisasExecutadas;
    digitar(QStringLiteral("biscoito maca"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->FPesquisasExecutadas > antes; }, 3000));
    const zorv::db::Dataset& achados = j->Modulo()->QryPesqProd;
    ASSERT_EQ(achados.recordCount(), 1);
    EXPECT_EQ(achados.value(QStringLiteral("DESCRICAO")).toString().trimmed(), QStringLiteral("BISCOITO MAÇÃ"));
    digitar(QString());
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 10 1,000 4,50 4,50")});
}

// Delete is the window's key: it clears the entry, the pending price and quantity from
// anywhere in the window, the box disabled as well.
TEST_F(JanelaPDVTest, DeleteClearsThePendingQuantityAndPriceFromTheWindow)
{
    TFrmPDV* j = abrir();
    ASSERT_FALSE(j->EdtProdutoP->isEnabled());
    j->EditQtde->setText(QStringLiteral("5"));
    j->EditValorVenda->setText(QStringLiteral("3,00"));
    j->lblQtde->setText(QStringLiteral("5"));
    QTest::keyClick(j, Qt::Key_Delete);
    EXPECT_EQ(j->EditQtde->text(), QStringLiteral("1"));
    EXPECT_TRUE(j->EditValorVenda->text().isEmpty());
    EXPECT_EQ(j->lblQtde->text(), QStringLiteral("1"));
}

// Leaving with an open sale asks also when it has no item: No keeps the window and the sale,
// Yes cancels the sale (its row goes) and closes.
TEST_F(JanelaPDVTest, LeavingWithAnEmptySaleAsksAsWithItems)
{
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    mostradas();
    script.then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_Escape);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Existe uma Venda pendente tem certeza que deseja SAIR DO PDV?")));
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(daVenda(v, "STATUS").toString().trimmed(), QStringLiteral("ABERTO"));
    script.then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull() || !janela->isVisible(); }, 2000));
    EXPECT_TRUE(daVenda(v, "CODIGO").isNull());
}

// The quantity typed before a code stays pending until the item is added ("-" clears it), and the
// "Qtd" box shows it throughout: "3*" then an EAN-13 (scanned or typed) sells three, as "3*" then a
// short code does; a weighed barcode still takes its weight from the code. Before, the 13
// characters set the quantity back to 1 (one unit sold of the three taken), and a short code
// showed 1 in the box while three were sold. A text longer than the codes it is compared with
// ("2x7891000000038") finds nothing and says nothing; before, the engine's "string right
// truncation" reached the cashier.
TEST_F(JanelaPDVTest, TheQuantityTypedBeforeACodeStaysUntilTheItemIsAdded)
{
    balanca(QStringLiteral("balNenhum"), QString());
    const int a = prod(QStringLiteral("1"), QStringLiteral("COM CODIGO"), "2,00",
                       {{QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000100103")}});
    prod(QStringLiteral("77"), QStringLiteral("QUEIJO PRATO KG"), "9,99", {{QStringLiteral("BALANCA"), QStringLiteral("SIM")}});
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    mostradas();
    const auto pendente = [&](const char* qtd) {
        EXPECT_EQ(j->EditQtde->text(), QString::fromLatin1(qtd));
        EXPECT_EQ(j->lblQtde->text(), QString::fromLatin1(qtd));
    };

    // "3*", the EAN-13 typed (as a scanner types it), Enter.
    digitar(QStringLiteral("3"), '*');
    pendente("3");
    for (const QChar c : QStringLiteral("7891000100103")) {
        QTest::keyClicks(j->EdtProdutoP, QString(c));
        pendente("3");
    }
    tecla(Qt::Key_Return);
    EXPECT_EQ(j->lblQtde->text(), QStringLiteral("3"));
    EXPECT_EQ(j->EditQtde->text(), QStringLiteral("1"));

    // "3*" then the short code: the box says 3 before Enter.
    digitar(QStringLiteral("3"), '*');
    digitar(QStringLiteral("1"), 0);
    pendente("3");
    tecla(Qt::Key_Return);

    // "-" clears what was pending.
    digitar(QStringLiteral("5"), '*');
    pendente("5");
    digitar(QString(), '-');
    pendente("1");
    digitar(QStringLiteral("7891000100103"));

    // A weighed barcode sells the weight it carries, whatever was pending.
    digitar(QStringLiteral("3"), '*');
    QString pesado = QStringLiteral("200770001250");
    pesado += QString::number(zorv::devices::gtinDigito(pesado));
    digitar(pesado);

    // A text longer than a barcode: nothing found, nothing said.
    digitar(QStringLiteral("2x7891000000038"));
    EXPECT_EQ(mostradas().join(u'|').toStdString(), "");

    EXPECT_EQ(itens(v), (QStringList{QStringLiteral("1 1 3,000 2,00 6,00"), QStringLiteral("2 1 3,000 2,00 6,00"),
                                     QStringLiteral("3 1 1,000 2,00 2,00"), QStringLiteral("4 77 1,250 9,99 12,49")}));
    EXPECT_EQ(saldo(a), m("93"));
    confereTotal(v);
}

// The code typed at the counter sells the product of that code: after barcodes and references,
// the product's own code is an exact match. A text that names no product exactly sells a row of
// the search only when the search found that one product or the cashier chose the row (moved to
// it with the arrows, or clicked it); with several rows and none chosen, Enter leaves the list
// open and adds nothing. Before, "3*" then "4" (TORNEIRA's code) sold 3 x "CHAVE PHILLIPS 1/4 X
// 6", the first description holding a "4", and "8" (BALDE, 14,90) sold "1-12-882 ROL" at 290,00.
TEST_F(JanelaPDVTest, TheCodeTypedSellsItsProductAndASearchRowOnlyWhenChosen)
{
    const auto comCodigo = [&](int codigo, const char* ref, const char* descricao, const char* preco) {
        return prod(QString::fromLatin1(ref), QString::fromUtf8(descricao), preco, {{QStringLiteral("CODIGO"), codigo}});
    };
    comCodigo(4, "T100", "TORNEIRA 1/2", "35,00");
    comCodigo(8, "B200", "BALDE", "14,90");
    comCodigo(21, "CH146", "CHAVE PHILLIPS 1/4 X 6", "12,50");
    comCodigo(22, "CH316", "CHAVE DE FENDA 3/16", "9,80");
    comCodigo(23, "R882", "1-12-882 ROL 8MM", "290,00");
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    mostradas();
    // The keys go to the entry, where the cashier types them.
    const auto tecle = [&](Qt::Key k) { QTest::keyClick(j->EdtProdutoP, k); };

    // "3*" then the code 4; then the code 8.
    digitar(QStringLiteral("3"), '*');
    digitar(QStringLiteral("4"));
    digitar(QStringLiteral("8"));
    EXPECT_EQ(itens(v).join(u'|').toStdString(), "1 T100 3,000 35,00 105,00|2 B200 1,000 14,90 14,90");

    // "chave" finds two products: Enter with none chosen adds nothing, the list and the text stay.
    const auto pesquisar = [&](const QString& texto) {
        const int antes = j->FPesquisasExecutadas;
        digitar(texto, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return j->FPesquisasExecutadas > antes && j->GridPesquisa->isVisible(); }, 3000));
        ASSERT_EQ(j->Modulo()->QryPesqProd.recordCount(), 2);
    };
    pesquisar(QStringLiteral("chave"));
    tecle(Qt::Key_Return);
    EXPECT_EQ(itens(v).size(), 2);
    EXPECT_TRUE(j->GridPesquisa->isVisible());
    EXPECT_EQ(j->EdtProdutoP->text(), QStringLiteral("CHAVE"));
    // Moved to the second row (the list is by description): Enter sells it.
    tecle(Qt::Key_Down);
    tecle(Qt::Key_Return);
    EXPECT_FALSE(j->GridPesquisa->isVisible());
    EXPECT_TRUE(j->EdtProdutoP->text().isEmpty());

    // The first row clicked, then Enter.
    pesquisar(QStringLiteral("chave"));
    tecle(Qt::Key_Return);
    EXPECT_EQ(itens(v).size(), 3);
    const QModelIndex primeira = j->GridPesquisa->model()->index(0, 1);
    QTest::mouseClick(j->GridPesquisa->viewport(), Qt::LeftButton, {}, j->GridPesquisa->visualRect(primeira).center());
    tecle(Qt::Key_Return);

    // Typing again after a choice asks for a new one.
    pesquisar(QStringLiteral("chav"));
    tecle(Qt::Key_Down);
    digitar(QStringLiteral("e"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->GridPesquisa->isVisible(); }, 3000));
    tecle(Qt::Key_Return);
    EXPECT_EQ(itens(v).size(), 4);
    tecle(Qt::Key_Delete);

    // A pasted emoji names no product and is searched for nothing: nothing sold, nothing said.
    const int antes = j->FPesquisasExecutadas;
    j->EdtProdutoP->insert(QString::fromUtf8("\xF0\x9F\x98\x80"));
    if (!j->EdtProdutoP->text().isEmpty()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return j->FPesquisasExecutadas > antes; }, 3000));
        tecle(Qt::Key_Return);
    }

    EXPECT_EQ(itens(v).join(u'|').toStdString(), "1 T100 3,000 35,00 105,00|2 B200 1,000 14,90 14,90|"
                                                 "3 CH146 1,000 12,50 12,50|4 CH316 1,000 9,80 9,80");
    EXPECT_EQ(mostradas().join(u'|').toStdString(), "");
    confereTotal(v);
}

// The code typed sells its product or nothing: a code, barcode or reference of an inactive
// product says so with its description, digits that name no product say none was found, and
// neither sells another product in its place. Before, BALDE (8) inactive, "8" sold the only row
// its search found, "1-12-882 ROL 8MM" at 290,00, and said nothing. A text that is not a code
// still sells the one product its search finds, and with several waits for the cashier's choice.
TEST_F(JanelaPDVTest, ACodeOfAnInactiveOrUnknownProductSellsNothingAndSaysWhy)
{
    const auto comCodigo = [&](int codigo, const char* ref, const char* descricao, const char* preco, const char* ativo) {
        return prod(QString::fromLatin1(ref), QString::fromUtf8(descricao), preco,
                    {{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("ATIVO"), QString::fromLatin1(ativo)}});
    };
    comCodigo(4, "T100", "TORNEIRA 1/2", "35,00", "SIM");
    comCodigo(8, "B200", "BALDE", "14,90", "NAO");
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET CODIGO_BARRA = '7891000200202' WHERE CODIGO = 8"));
    comCodigo(21, "CH146", "CHAVE PHILLIPS 1/4 X 6", "12,50", "SIM");
    comCodigo(22, "CH316", "CHAVE DE FENDA 3/16", "9,80", "SIM");
    comCodigo(23, "R882", "1-12-882 ROL 8MM", "290,00", "SIM");
    comCodigo(30, "E300", "ESCADA", "80,00", "NAO");
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (30, '7891000300308')"));
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    mostradas();
    const QString inativo = QStringLiteral("\rNada foi adicionado à venda.");
    const struct {
        const char* texto;
        const char* vendido; // the item added, "" none
        const char* diz; // the box shown, "" none
    } casos[] = {
        {"4", "T100 1,000 35,00 35,00", ""},
        {"8", "", "O produto \"BALDE\" (código 8) está inativo no cadastro de produtos."},
        {"7891000200202", "", "O produto \"BALDE\" (código 8) está inativo no cadastro de produtos."},
        {"7891000300308", "", "O produto \"ESCADA\" (código 30) está inativo no cadastro de produtos."},
        {"B200", "", "O produto \"BALDE\" (código 8) está inativo no cadastro de produtos."},
        {"882", "", "Nenhum produto tem o código, o código de barras ou a referência \"882\"."},
        {"7891000999996", "", "Nenhum produto tem o código, o código de barras ou a referência \"7891000999996\"."},
        {"ROL 8", "R882 1,000 290,00 290,00", ""}, // a description with one match
        {"CHAVE", "", ""}, // several: the list waits for a choice
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const int antes = int(itens(v).size());
        digitar(QString::fromLatin1(c.texto));
        const QStringList caixas = mostradas();
        if (*c.diz) {
            ASSERT_EQ(caixas.size(), 1) << caixas.join(u'|').toStdString();
            EXPECT_TRUE(caixas[0].contains(QString::fromUtf8(c.diz) + inativo)) << caixas[0].toStdString();
        } else {
            EXPECT_TRUE(caixas.isEmpty()) << caixas.join(u'|').toStdString();
        }
        if (*c.vendido) {
            ASSERT_EQ(itens(v).size(), antes + 1);
            EXPECT_EQ(itens(v).last(), QStringLiteral("%1 %2").arg(antes + 1).arg(QLatin1String(c.vendido)));
        } else {
            EXPECT_EQ(itens(v).size(), antes);
        }
        EXPECT_EQ(j->EdtProdutoP->text().isEmpty(), QByteArray(c.texto) != "CHAVE");
        tecla(Qt::Key_Delete);
    }
    // The titles say which.
    const auto titulo = [&] { return script.last().title + u' ' + script.last().texts.join(u' '); };
    digitar(QStringLiteral("8"));
    EXPECT_TRUE(titulo().contains(QStringLiteral("Produto inativo"))) << titulo().toStdString();
    digitar(QStringLiteral("882"));
    EXPECT_TRUE(titulo().contains(QStringLiteral("Produto não encontrado"))) << titulo().toStdString();
    mostradas();
    // Digits, then a row chosen in the list: the cashier's choice sells.
    digitar(QStringLiteral("882"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->GridPesquisa->isVisible(); }, 3000));
    QTest::keyClick(j->EdtProdutoP, Qt::Key_Down);
    QTest::keyClick(j->EdtProdutoP, Qt::Key_Return);
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(itens(v).join(u'|').toStdString(),
              "1 T100 1,000 35,00 35,00|2 R882 1,000 290,00 290,00|3 R882 1,000 290,00 290,00");
    confereTotal(v);
}

// A product without a price is refused as it is named, with its description and the reason,
// whichever way it is named, before a weight is asked and before the stock moves; a price typed
// with "+" sells it. Before, it entered the sale at 0,00 without a word, and the sale was refused
// only at its conclusion, after the payments.
TEST_F(JanelaPDVTest, AProductWithoutAPriceIsRefusedAsItIsNamed)
{
    balanca(QStringLiteral("balNenhum"), QString(), QStringLiteral("2CCCC0TTTTTTDV"));
    const int parafuso = prod(QStringLiteral("61"), QStringLiteral("PARAFUSO SEXTAVADO"), "0,00");
    const int queijo = prod(QStringLiteral("0062"), QStringLiteral("QUEIJO MINAS KG"), "0,00",
                            {{QStringLiteral("BALANCA"), QStringLiteral("SIM")}});
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    mostradas();
    QString etiqueta = QStringLiteral("200620001234");
    etiqueta += QString::number(zorv::devices::gtinDigito(etiqueta));
    const struct {
        QString texto;
        const char* descricao;
        int produto;
    } casos[] = {
        {QStringLiteral("61"), "PARAFUSO SEXTAVADO", parafuso},
        {QStringLiteral("SEXTAV"), "PARAFUSO SEXTAVADO", parafuso}, // by its description
        {QStringLiteral("0062"), "QUEIJO MINAS KG", queijo}, // weighed: no weight is asked
        {etiqueta, "QUEIJO MINAS KG", queijo}, // a label with its price: the kilo has none
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        digitar(c.texto);
        ASSERT_EQ(script.shown().size(), 1u) << mostradas().join(u'|').toStdString();
        QString caixa = script.last().title + u' ';
        caixa += mostradas().join(u'|');
        EXPECT_TRUE(caixa.contains(QStringLiteral("Produto sem preço"))) << caixa.toStdString();
        EXPECT_TRUE(caixa.contains(QStringLiteral("O produto \"%1\" está sem preço de venda (R$ 0,00): um item não entra na "
                                                  "venda sem preço.\rCadastre o preço de venda do produto. Nada foi "
                                                  "adicionado à venda.")
                                       .arg(QLatin1String(c.descricao))))
            << caixa.toStdString();
        EXPECT_TRUE(movimentos(c.produto).isEmpty());
    }
    EXPECT_TRUE(itens(v).isEmpty());
    EXPECT_EQ(j->FItemID, 0);
    // A price typed before the code sells it at that price.
    digitar(QStringLiteral("7,50"), '+');
    digitar(QStringLiteral("61"));
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 61 1,000 7,50 7,50")});
    confereTotal(v);
}

// F9 on a sale whose store credit is written: the instalments belong to the sale's customer.
// Cancelled (no document), the sale keeps its customer and the cashier is told why; another
// identified customer takes the sale and its instalments at once.
TEST_F(JanelaPDVTest, F9OnASaleWithStoreCreditMovesItOrIsRefused)
{
    prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "100,00");
    const int forma = conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ATIVO) "
                                                 "VALUES ('CREDIARIO', 'FPCREDITOLOJA', 'SIM') RETURNING CODIGO"))
                          .toInt();
    conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:F, 30)"), {{QStringLiteral("F"), forma}});
    const auto cliente = [&](const char* nome, const char* documento) {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, CPF_CNPJ, ATIVO) VALUES (:N, :D, 'SIM') RETURNING CODIGO"),
                    {{QStringLiteral("N"), QString::fromLatin1(nome)}, {QStringLiteral("D"), QString::fromLatin1(documento)}})
            .toInt();
    };
    const int joao = cliente("JOAO", "123.456.789-09");
    const int maria = cliente("MARIA", "111.444.777-35");
    TFrmPDV* j = abrir();
    const int v = novaVenda();
    digitar(QStringLiteral("1"));
    TContextoVenda ctx{1, QStringLiteral("CAIXA01"), 1, {}};
    TRecebiveisPDV r(conn, ctx);
    r.DefinirClienteForma(v, joao, forma);
    r.GerarCrediario(v, Money(100));
    mostradas();
    const auto donos = [&] {
        return conn
            .scalar(QStringLiteral("SELECT LIST(DISTINCT COALESCE(CLIENTE, 0)) FROM FIN_CTARECEBER WHERE IDVENDA = :V"),
                    {{QStringLiteral("V"), v}})
            .toString();
    };
    const auto documento = [](const char* texto) {
        return answer::inspect(
            [texto](QDialog& d) {
                auto* e = d.findChild<QLineEdit*>(QStringLiteral("EditDocumento"));
                ASSERT_NE(e, nullptr);
                e->setText(QString::fromLatin1(texto));
            },
            answer::key(Qt::Key_Return));
    };

    // Cancelled: no customer for the instalments, refused.
    script.then(answer::key(Qt::Key_Escape)).then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_F9);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("devidas pelo cliente")));
    EXPECT_EQ(daVenda(v, "ID_CLIENTE").toInt(), joao);
    EXPECT_EQ(donos().toStdString(), std::to_string(joao));

    // Another identified customer: the sale and the instalments are hers.
    script.then(documento("11144477735"));
    tecla(Qt::Key_F9);
    EXPECT_EQ(daVenda(v, "ID_CLIENTE").toInt(), maria);
    EXPECT_EQ(donos().toStdString(), std::to_string(maria));
    EXPECT_EQ(j->lbStatus->text(), QStringLiteral("CLIENTE: MARIA"));
    EXPECT_EQ(mostradas().size(), 1) << "the document dialog only";
}

// A pending sale whose document has a key keeps its payments when restored (a card's NSU
// among them): the authority may hold the document authorised with them, and they stay until
// it answers for that key.
TEST_F(JanelaPDVTest, ARestoredSaleWithAKeyKeepsItsPayments)
{
    prod(QStringLiteral("1"), QStringLiteral("ARROZ"), "20,00");
    abrir();
    const int v = novaVenda();
    digitar(QStringLiteral("1"));
    conn.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = 20, VALORCARTAODEBITO = 20, NUMERO_NOTAFISCAL = 501, "
                                "NFE_CHAVEACESSO = '35261211222333000181650010000005011000005019' WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), v}});
    conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, VALOR, ESPECIE, CARTAO_NSU) "
                                "VALUES (1, :V, 20, 'CARTAO DEBITO', '445566')"),
                 {{QStringLiteral("V"), v}});
    delete janela.data();

    // At the start the authority is asked by the key; it cannot be reached here, which is told.
    script.then(answer::key(Qt::Key_Return));
    TFrmPDV* j = abrir();
    mostradas();
    ASSERT_EQ(daVenda(v, "STATUS").toString().trimmed(), QStringLiteral("ABERTO"));
    script.then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Return));
    tecla(Qt::Key_F3);
    ASSERT_EQ(j->VendaAtual(), v);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = %1 AND CARTAO_NSU = '445566'").arg(v)), 1);
    EXPECT_EQ(daVenda(v, "VALORRECEBIDO").toMoney(), Money(20));
    EXPECT_EQ(daVenda(v, "VALORCARTAODEBITO").toMoney(), Money(20));
    EXPECT_TRUE(j->FPagamentoIniciado);
}

// An NF-e left pending on this terminal and user (sent while the authority could not be
// reached) is the NF-e list's, never the counter's: F3 starts a sale of its own without
// offering to restore it, leaving the window cancels only the counter's sale and returns only
// the stock its items took out, and no message speaks of a reserved NFC-e number. Sent again
// from the NF-e list once the authority answers, the note is authorised with its items and
// totals as they were typed.
TEST_F(JanelaPDVTest, AnNFeLeftPendingIsNeverTheCountersSaleAndIsSentLaterWhole)
{
    SefazStandIn sefaz;
    terminalFiscal(makeTempDir() + QStringLiteral("/impressora.bin"));
    empresa(QStringLiteral("RAZAO_SOCIAL = 'MERCADO CENTRAL LTDA', NOME_FANTASIA = 'MERCADO CENTRAL', "
                           "TELEFONE = '(11) 3333-4444', NFE_MODELO = 55, NFE_SERIE = 1, NFE_AMBIENTE = '1', "
                           "PLA_CONTAS_VENDASPADRAO = 7"));
    const zorv::db::Params fiscal = {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5102},
                                     {QStringLiteral("CFOP_FORA_ESTADO"), 6102},
                                     {QStringLiteral("ID_CST_ORIGEM"), 0},
                                     {QStringLiteral("ALIQ_ICMS"), Money(18)},
                                     {QStringLiteral("ALIQ_PIS"), m("1,65")},
                                     {QStringLiteral("ALIQ_COFINS"), m("7,6")},
                                     {QStringLiteral("UNIDADE"), QStringLiteral("UN")}};
    const int papel = prod(QStringLiteral("PAPEL"), QStringLiteral("PAPEL SULFITE A4"), "32,90", fiscal);
    const int cola = prod(QStringLiteral("7891000100011"), QStringLiteral("COLA BRANCA"), "4,90", fiscal);
    const int cliente =
        conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, TIPO, CPF_CNPJ, INSC_ESTADUAL, CONTRIBUINTE_ICMS, "
                                   "END_ENDERECO, END_NUMERO, END_BAIRRO, END_IDCIDADE, END_CIDADE, END_UF, END_CEP) VALUES "
                                   "('PAPELARIA CLIENTE LTDA', 'JURIDICA', '12.345.678/0001-95', '110.042.490.114', '1', "
                                   "'AVENIDA PAULISTA', '1000', 'BELA VISTA', 3550308, 'SAO PAULO', 'SP', '01310-100') "
                                   "RETURNING CODIGO"))
            .toInt();
    // The note as its entry leaves it on this terminal and user: 5 x paper, paid in cash.
    const int nota =
        conn.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, EMISSAO, "
                                   "DATA_ENTRADASAIDA, OPERACAO, FINALIDADE, STATUS, NFE_SITUACAOCODIGO, ID_CLIENTE, CFOP, "
                                   "ID_FORMAPAGTO, FRETE, ID_USUARIO, NOME_TERMINAL, ID_CAIXA) VALUES (1, 'NFE', '55', '1', 0, "
                                   "CURRENT_DATE, CURRENT_DATE, 'SAIDA', '0', 'ABERTO', '1', :C, 5102, 1, 9, 1, 'CAIXA01', :X) "
                                   "RETURNING CODIGO"),
                    {{QStringLiteral("C"), cliente}, {QStringLiteral("X"), caixa}})
            .toInt();
    {
        TNotaNFe n(conn, nota);
        n.InserirItens({TNovoItemNFe(QStringLiteral("PAPEL"), Money(5))});
        ASSERT_EQ(n.Aviso(), QString());
    }
    const QStringList itensDaNota = itens(nota);
    ASSERT_EQ(itensDaNota, QStringList{QStringLiteral("1 PAPEL 5,000 32,90 164,50")});
    ASSERT_EQ(daVenda(nota, "TOTAL_NF").toMoney(), m("164,50"));
    TConfigEmissaoNFe config;
    config.Contexto.Empresa = CarregarDadosEmpresa(conn, 1);
    config.Contexto.Terminal = QStringLiteral("CAIXA01");
    config.Contexto.Usuario = 1;
    config.Contexto.NomeUsuario = QStringLiteral("ADMINISTRADOR");
    const QString pastaNFe = makeTempDir(QStringLiteral("nfe"));
    config.WebServices = standInSettings(sefaz, pastaNFe, 55);
    TConfigEmissaoNFe semRede = config;
    semRede.WebServices.dataDir =
        unreachableEndpointTable(sefaz, makeTempDir(QStringLiteral("endpoints")), QStringLiteral("sefaz.invalid:443"));
    const TResultadoNFe pendente = TEmissaoNFe(conn, semRede).Emitir(nota);
    ASSERT_EQ(pendente.Desfecho, TDesfechoNFe::Pendente) << pendente.Mensagem.toStdString();
    EXPECT_TRUE(pendente.Mensagem.contains(QStringLiteral("Nada foi enviado. A NF-e nº 1 continua pendente")))
        << pendente.Mensagem.toStdString();
    ASSERT_EQ(daVenda(nota, "STATUS").toString().trimmed(), QStringLiteral("ABERTO"));

    // The counter on the same terminal and user: a sale of its own, the glue scanned, then "Sair".
    TFrmPDV* j = abrir();
    mostradas();
    script.then(answer::key(Qt::Key_Return)); // no certificate: F3 says so
    tecla(Qt::Key_F3);
    const QString ditasF3 = mostradas().join(u'|');
    EXPECT_TRUE(ditasF3.contains(QStringLiteral("Não há Certificado Digital configurado"))) << ditasF3.toStdString();
    EXPECT_FALSE(ditasF3.contains(QStringLiteral("Há uma venda pendente"))) << ditasF3.toStdString();
    ASSERT_TRUE(j->FVendaIniciada);
    const int v = j->VendaAtual();
    EXPECT_NE(v, nota);
    digitar(QStringLiteral("7891000100011"));
    EXPECT_EQ(itens(v), QStringList{QStringLiteral("1 7891000100011 1,000 4,90 4,90")});
    EXPECT_EQ(j->Modulo()->QryVendaItem.recordCount(), 1);
    EXPECT_EQ(saldo(cola), Money(99));
    script.then(answer::key(Qt::Key_Return)); // "Existe uma Venda pendente tem certeza que deseja SAIR DO PDV?"
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull() || !janela->isVisible(); }, 2000));
    const QString ditas = mostradas().join(u'|');
    EXPECT_FALSE(ditas.contains(QStringLiteral("inutilizad"))) << ditas.toStdString();
    EXPECT_FALSE(ditas.contains(QStringLiteral("NFC-e nº"))) << ditas.toStdString();
    EXPECT_TRUE(daVenda(v, "CODIGO").isNull());
    EXPECT_EQ(saldo(cola), Money(100));
    // The note as it was: open, its number, its item and total; no stock moved for it.
    EXPECT_EQ(daVenda(nota, "STATUS").toString().trimmed(), QStringLiteral("ABERTO"));
    EXPECT_EQ(daVenda(nota, "NUMERO_NOTAFISCAL").toInt(), 1);
    EXPECT_EQ(daVenda(nota, "TOTAL_NF").toMoney(), m("164,50"));
    EXPECT_EQ(itens(nota), itensDaNota);
    EXPECT_EQ(saldo(papel), Money(100));
    delete janela.data();

    // The NF-e list's F12 when the authority answers: authorised whole, its stock taken then.
    const std::vector<TResultadoNFe> enviadas = TEmissaoNFe(conn, config).EnviarPendentes();
    ASSERT_EQ(enviadas.size(), 1u);
    ASSERT_EQ(enviadas[0].Desfecho, TDesfechoNFe::Autorizada) << enviadas[0].Mensagem.toStdString();
    EXPECT_EQ(enviadas[0].Numero, 1);
    EXPECT_TRUE(sefaz.isAuthorised(enviadas[0].Chave));
    EXPECT_EQ(daVenda(nota, "STATUS").toString().trimmed(), QStringLiteral("FECHADO"));
    EXPECT_EQ(itens(nota), itensDaNota);
    EXPECT_EQ(saldo(papel), Money(95));
    QFile xml(daVenda(nota, "NFE_ARQUIVO").toString().trimmed());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray proc = xml.readAll();
    EXPECT_EQ(proc.count("<det nItem="), 1);
    for (const char* trecho :
         {"<xProd>PAPEL SULFITE A4</xProd>", "<qCom>5.0000</qCom>", "<vProd>164.50</vProd>", "<vNF>164.50</vNF>"})
        EXPECT_TRUE(proc.contains(trecho)) << trecho;
}

// The internet probe answers but the authority's name does not resolve (a router without an
// upstream, a captive portal): F5 concludes the sale in contingency at once, its DANFCe printed,
// with no error box a cashier could take for a failed sale.
TEST_F(JanelaPDVTest, AnOfflineSaleConcludesInContingencyAtOnceWithoutAnErrorBox)
{
    SefazStandIn sefaz;
    const QString porta = makeTempDir() + QStringLiteral("/impressora.bin");
    const int v = vendaFiscalDeUmaCerveja(sefaz, porta);
    TFrmPDV* j = janela;
    ModuloPDV->MotorNFCe.WebServices.dataDir =
        unreachableEndpointTable(sefaz, makeTempDir(QStringLiteral("endpoints")), QStringLiteral("sefaz.invalid:443"));
    mostradas();
    script.then(answer::inspect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F1); }, answer::key(Qt::Key_F5))).then(valor("10"));
    QElapsedTimer relogio;
    relogio.start();
    tecla(Qt::Key_F5);
    const qint64 ms = relogio.elapsed();
    // The payment window and its amount, and nothing else.
    EXPECT_EQ(script.shown().size(), 2u) << mostradas().join(u'|').toStdString();
    EXPECT_FALSE(j->FVendaIniciada);
    EXPECT_EQ(daVenda(v, "STATUS").toString().trimmed(), QStringLiteral("CONTIGENCIA"));
    EXPECT_EQ(daVenda(v, "NFE_TRANSMITIDO").toString().trimmed(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), 0);
    QFile impresso(porta);
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    EXPECT_TRUE(impresso.readAll().toUpper().contains("CONTING"));
    RecordProperty("conclusao_offline_ms", int(ms));
    std::cout << "offline sale concluded " << ms << " ms after F5\n";
    EXPECT_LT(ms, 3000);
}
