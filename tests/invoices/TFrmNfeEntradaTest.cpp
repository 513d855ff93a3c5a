// The supplier NF-e window as a user meets it: importing a file (and the question before a
// note whose signature is not trustworthy), the refusals it shows, the purchase page, the item
// actions (the product search, "Cadastrar" with a product that has the supplier's code and
// through the product register's import mode, unlinking), prices typed in the grid, the
// purchase list, and the window's rights.
#include "ComprasTeste.h"
#include "SefazSettings.h"
#include <gtest/gtest.h>

#include "invoices/ui/TFrmNfeEntrada.h"
#include "invoices/ui/TFrmPesquisaProduto.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/ui/DataGrid.h"
#include "registers/ui/TFrmCadProdutos.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "invoices/TCancelamentoCompra.h"

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

namespace {

class JanelaEntradaTest : public ComprasTest {
protected:
    void SetUp() override
    {
        ComprasTest::SetUp();
        TFrmNfeEntrada::CadastroProduto() = [](const std::function<void(db::Dataset&)>& preencher, QWidget* parent) {
            TProdutoInfo info;
            if (const auto r = TFrmCadProdutos::CadastrarProdutoDaNota(preencher, parent))
                info = {r->Codigo, r->Referencia, r->PrecoVenda, r->MargemLucro, true};
            return info;
        };
    }
    void TearDown() override
    {
        delete janela.data();
        TFrmNfeEntrada::CadastroProduto() = {};
        ComprasTest::TearDown();
    }
    // The window, trusting the test authority that signs the suppliers' notes made here.
    TFrmNfeEntrada* abrir()
    {
        janela = TfrmUniversal::Criar<TFrmNfeEntrada>();
        janela->AutoridadesAssinatura = TestPki::instance().caFile;
        janela->show();
        return janela;
    }
    // Imports the file through "Importa XML".
    void importarPelaJanela(const QString& arquivo)
    {
        janela->EscolherArquivo = [arquivo] { return arquivo; };
        janela->btnImportaXML->click();
    }
    bool mostrou(const QString& AParte)
    {
        const QStringList vistas = mostradas();
        const bool ok = vistas.size() == 1 && vistas[0].contains(AParte);
        if (!ok) ADD_FAILURE() << vistas.join(u'|').toStdString();
        return ok;
    }
    QString celula(int linha, int coluna) { return janela->ModeloItens->index(linha, coluna).data().toString(); }
    // "Baixar Nota pela Chave" with the key PedirTexto gives, until AVistas boxes were shown.
    QStringList baixarPelaChave(int AVistas)
    {
        janela->btnBaixarChave->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return int(script.shown().size()) >= AVistas && !janela->FWorkerOcupado(); }, 30000));
        return mostradas();
    }
    void irPara(int linha) { janela->GridItens->setCurrentIndex(janela->ModeloItens->index(linha, 0)); }

    QPointer<TFrmNfeEntrada> janela;
};

} // namespace

TEST_F(JanelaEntradaTest, ImportingAFileShowsThePurchaseWithItsItemsAndPayables)
{
    transportadora();
    abrir();
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Compra - Nota de Entrada [XML]"));
    // The captions as written, "\r" drawn as a second line.
    EXPECT_EQ(janela->btnConsulta->text(), QStringLiteral("Consulta\rENTRADAS"));
    EXPECT_EQ(janela->btnLancar->text(), QStringLiteral("Lançar\rENTRADAS"));
    EXPECT_GT(janela->btnConsulta->sizeHint().height(), janela->btnSair->sizeHint().height());
    EXPECT_EQ(janela->PageControl->currentWidget(), janela->TabLancamento);
    importarPelaJanela(arquivoNota());
    // A genuine note signed by a certificate that chains to a trusted root: imported without a
    // question.
    EXPECT_TRUE(mostradas().isEmpty());
    ASSERT_GT(janela->CompraAtual(), 0);
    EXPECT_EQ(janela->edtNotaFiscal->text(), QStringLiteral("1234"));
    EXPECT_EQ(janela->edtDataNF->text(), emissao().date().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(janela->edtFornecedorNome->text(), QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(janela->edtCFOP->text(), QStringLiteral("1102"));
    EXPECT_EQ(janela->edtTransportadoraNome->text(), QStringLiteral("TRANSPORTES TESTE LTDA"));
    EXPECT_EQ(janela->lblAssinatura->text(),
              QStringLiteral("Assinatura digital íntegra, do emitente; cadeia do certificado verificada até a ICP-Brasil."));
    ASSERT_EQ(janela->ModeloItens->rowCount(), 2);
    EXPECT_EQ(celula(0, TModeloItensCompra::ColAut), QStringLiteral("NAO"));
    EXPECT_EQ(celula(0, TModeloItensCompra::ColProduto), QStringLiteral("FOR-001"));
    EXPECT_EQ(celula(0, TModeloItensCompra::ColQtde), QStringLiteral("3"));
    EXPECT_EQ(celula(0, TModeloItensCompra::ColValTotal), QStringLiteral("30,00"));
    EXPECT_EQ(celula(1, TModeloItensCompra::ColIpiValor), QStringLiteral("0,50"));
    EXPECT_EQ(janela->ModeloItens->headerData(TModeloItensCompra::ColPrecoVenda, Qt::Horizontal).toString(),
              QStringLiteral("Pre. Venda"));
    janela->MostrarContasPagar();
    EXPECT_EQ(janela->GridFaturas->model()->rowCount(), 2);
    // The freight is the emitter's and in the instalments: nothing owed to the carrier.
    EXPECT_EQ(janela->GridFrete->model()->rowCount(), 0);
    janela->btnVoltar->click();

    // The same file again.
    importarPelaJanela(arquivoNota());
    EXPECT_TRUE(mostrou(QStringLiteral("Nota Fiscal ja foi importada. Clique no botão \"Procurar\"")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);

    // The list of the period shows it; "Visualizar" opens it.
    janela->btnConsulta->click();
    janela->maskInicio->setText(QDate::currentDate().addDays(-400).toString(QStringLiteral("dd/MM/yyyy")));
    janela->maskFim->setText(QDate::currentDate().addDays(400).toString(QStringLiteral("dd/MM/yyyy")));
    janela->btnFiltrar->click();
    ASSERT_EQ(janela->QryConsultaEntrada->recordCount(), 1);
    janela->AtivarConsultas(false);
    EXPECT_EQ(janela->ModeloItens->rowCount(), 0);
    janela->btnVisualizar->click();
    EXPECT_EQ(janela->PageControl->currentWidget(), janela->TabLancamento);
    EXPECT_EQ(janela->ModeloItens->rowCount(), 2);
}

TEST_F(JanelaEntradaTest, ANoteWithoutATrustworthySignatureIsImportedOnlyWhenTheUserConfirms)
{
    // Signed by a certificate of an authority the window does not know, which names no address
    // to fetch it from: its chain cannot be completed.
    fiscal::NFe n = notaFornecedor();
    const QString arquivo = gravar(assinar(n, TestPki::instance().foreignClientPfx), QStringLiteral("cadeia.xml"));
    abrir();
    script.then(answer::key(Qt::Key_Escape));
    importarPelaJanela(arquivo);
    EXPECT_TRUE(mostrou(QStringLiteral("Assinatura digital não confiável: cadeia de certificação não verificada:")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);

    script.then(answer::key(Qt::Key_Return));
    importarPelaJanela(arquivo);
    // Not trusted, and without the authority's protocol either.
    EXPECT_TRUE(mostrou(QStringLiteral("A compra ficará registrada como não confiável e não autorizada.")));
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_ASSINADA FROM COMPRAS")), QStringLiteral("NAO"));
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_CONFIANCA FROM COMPRAS")), QStringLiteral("CADEIA_NAO_VERIFICADA"));
    EXPECT_TRUE(janela->lblAssinatura->text().startsWith(QStringLiteral("Assinatura digital NÃO CONFIÁVEL")));
    conn.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR"));
    conn.execute(QStringLiteral("DELETE FROM COMPRAS"));

    // Content changed after signing: the same question, with what was found.
    QByteArray alterado = assinar(n);
    alterado.replace("<xProd>CAFE TORRADO 500G</xProd>", "<xProd>CAFE TORRADO 900G</xProd>");
    const QString arquivoAlterado = gravar(alterado, QStringLiteral("alterado.xml"));
    script.then(answer::key(Qt::Key_Return));
    importarPelaJanela(arquivoAlterado);
    EXPECT_TRUE(mostrou(QStringLiteral("A compra ficará registrada como não assinada e não autorizada.")));
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_CONFIANCA FROM COMPRAS")), QStringLiteral("NAO_CONFIAVEL"));

    // Without a signature the note is off the official schema: refused, nothing asked.
    fiscal::NFe semAssinaturaNota = notaFornecedor(QStringLiteral("88"));
    importarPelaJanela(gravar(semAssinatura(semAssinaturaNota), QStringLiteral("sem-assinatura.xml")));
    EXPECT_TRUE(mostrou(QStringLiteral("O XML não segue o schema oficial da NF-e")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);

    // Refusals of the file are shown and nothing is written.
    fiscal::NFe outra = notaFornecedor(QStringLiteral("77"));
    outra.infNFe.dest->CNPJ = QStringLiteral("55444333000122");
    importarPelaJanela(gravar(assinar(outra), QStringLiteral("outro.xml")));
    EXPECT_TRUE(mostrou(QStringLiteral("CNPJ do destinatário no XML não corresponde ao CNPJ da empresa!")));
    importarPelaJanela(gravar("<NFe><infNFe>", QStringLiteral("quebrado.xml")));
    EXPECT_TRUE(mostrou(QStringLiteral("Arquivo XML Inválido")));
    // The reason stays in the log.
    EXPECT_GE(contar(QStringLiteral("SELECT COUNT(*) FROM LOG_SISTEMA WHERE DETALHES CONTAINING 'quebrado.xml'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);
}

TEST_F(JanelaEntradaTest, TheItemsAreLinkedBySearchByTheSuppliersCodeAndByRegisteringThem)
{
    const int forn = fornecedor();
    const int a55 = produto(QStringLiteral("A55"));
    const int x1 = produto(QStringLiteral("X1"), forn, QStringLiteral("FOR-002"));
    abrir();
    importarPelaJanela(arquivoNota());
    ASSERT_EQ(janela->ModeloItens->rowCount(), 2);
    // FOR-002 is X1's supplier code: linked at import.
    EXPECT_EQ(celula(1, TModeloItensCompra::ColAut), QStringLiteral("SIM"));

    // "Pesquisar" opens the search on the item's barcode; the user searches the reference.
    irPara(0);
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto& p = static_cast<TFrmPesquisaProduto&>(d);
            EXPECT_EQ(p.windowTitle(), QStringLiteral("Pesquisa de Produtos"));
            EXPECT_EQ(p.idx, 1);
            EXPECT_EQ(p.edtPesquisa->text(), QStringLiteral("7891000100103"));
            EXPECT_EQ(p.GridProdutos->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral(">>Cód. Barra"));
            p.ClicarTitulo(0);
            EXPECT_EQ(p.GrupoPesquisa->title(), QStringLiteral("F5 | Localizar <<Código>>"));
            p.edtPesquisa->setText(QStringLiteral("a55"));
            p.Pesquisar();
            EXPECT_EQ(p.QryProduto->recordCount(), 1);
        },
        answer::key(Qt::Key_F2)));
    janela->btnPesquisarClick();
    mostradas();
    EXPECT_EQ(celula(0, TModeloItensCompra::ColAut), QStringLiteral("SIM"));
    EXPECT_EQ(celula(0, TModeloItensCompra::ColProduto), QStringLiteral("A55"));
    EXPECT_EQ(celula(0, TModeloItensCompra::ColPrecoVenda), QStringLiteral("13,00"));
    EXPECT_EQ(janela->GridItens->currentIndex().row(), 1); // on to the next item
    EXPECT_EQ(contar(QStringLiteral("SELECT IDPRODUTO FROM COMPRAS_ITENS WHERE CODPRODFOR = 'FOR-001'")), a55);
    irPara(0);
    janela->btnPesquisarClick();
    EXPECT_TRUE(mostrou(QStringLiteral("Produto já vinculado!")));

    // "Desvincular" asks; "Cadastrar" then offers the product with the supplier's code.
    irPara(1);
    script.then(answer::key(Qt::Key_Return));
    janela->btnDesvincularClick();
    mostradas();
    EXPECT_EQ(celula(1, TModeloItensCompra::ColAut), QStringLiteral("NAO"));
    script.then(answer::inspect([](QDialog& d) { EXPECT_EQ(d.windowTitle(), QStringLiteral("Entrada NFe")); },
                                answer::button(QMessageBox::Yes)));
    janela->btnCadastrarClick();
    EXPECT_TRUE(mostrou(QStringLiteral("Já existe produtos com estas informações. Deseja vinculá-lo?")));
    EXPECT_EQ(contar(QStringLiteral("SELECT IDPRODUTO FROM COMPRAS_ITENS WHERE CODPRODFOR = 'FOR-002'")), x1);

    // Without such a product a new one is registered from the item in the register's import mode.
    irPara(1);
    script.then(answer::key(Qt::Key_Return));
    janela->btnDesvincularClick();
    conn.execute(QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('01012100', 'CAVALOS')"));
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET CODIGO_FABRICANTE = NULL WHERE CODIGO = :P"),
                 {{QStringLiteral("P"), x1}});
    mostradas();
    script.then(answer::inspect(
        [](QDialog& d) {
            auto* registro = d.findChild<TFrmCadProdutos*>();
            ASSERT_NE(registro, nullptr);
            EXPECT_TRUE(registro->ModoImportacao());
            EXPECT_EQ(registro->QryCadastro->value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("FOR-002"));
            EXPECT_EQ(registro->QryCadastro->value(QStringLiteral("ID_NCM")).toString(), QStringLiteral("01012100"));
            EXPECT_EQ(registro->QryCadastro->value(QStringLiteral("CFOP_DENTRO_ESTADO")).toInt(), 5102);
            // A Simples Nacional shop: its own PIS and COFINS (49), nothing to type.
            EXPECT_EQ(registro->QryCadastro->value(QStringLiteral("ID_CST_PIS")).toInt(), 49);
            EXPECT_EQ(registro->QryCadastro->value(QStringLiteral("ID_CST_COFINS")).toInt(), 49);
        },
        answer::click(QStringLiteral("Confirmar"))));
    janela->btnCadastrarClick();
    const QStringList vistas = mostradas();
    const int novo = conn.scalar(QStringLiteral("SELECT CODIGO FROM CAD_PRODUTOS WHERE REFERENCIA = 'FOR-002'")).toInt();
    ASSERT_GT(novo, 0) << vistas.join(u'|').toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT IDPRODUTO FROM COMPRAS_ITENS WHERE CODPRODFOR = 'FOR-002'")), novo);
    EXPECT_EQ(celula(1, TModeloItensCompra::ColProduto), QStringLiteral("FOR-002"));
    EXPECT_EQ(
        texto(QStringLiteral("SELECT CODIGO_FABRICANTE FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), novo}}),
        QStringLiteral("FOR-002"));

    // "Desv.Todos" asks with the system's box.
    script.then(answer::button(QMessageBox::Yes));
    janela->btnDesvTodosClick();
    mostradas();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS WHERE ASSOCIAR_AUTO = 'SIM'")), 0);
}

// "Cadastrar" registers the product the shop sells from a supplier's item, with the shop's
// own codes: the origin of a good its supplier imported becomes that of an imported good bought
// in the country (1 -> 2, 6 -> 7), the PIS and COFINS the shop's for its regime. A Simples
// Nacional shop saves each product at once (49: nothing to type, no rate it must not charge); a
// shop of the normal regime gets 01 for a good the supplier taxed (the register asks its rates
// before it saves) and 04 for a monophasic one (the supplier's 03 or 04: no rate to ask).
TEST_F(JanelaEntradaTest, CadastrarGivesTheProductTheShopsOwnCodes)
{
    fornecedor();
    conn.execute(QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) SELECT '09012100', 'CAFE NAO DESCAFEINADO' FROM "
                                "RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM CAD_NCM WHERE CODIGO = '09012100')"));
    abrir();
    const struct {
        int regime;
        const char* prefixo;
        int pisCofins[3];
    } casos[] = {{1, "SN", {49, 49, 49}}, {3, "RN", {1, 4, 4}}};
    int numero = 3100;
    for (const auto& c : casos) {
        SCOPED_TRACE("REGIME_TRIB " + std::to_string(c.regime));
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET REGIME_TRIB = :R WHERE EMPRESA = 1"),
                     {{QStringLiteral("R"), c.regime}});
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        fiscal::NFe n = notaOrigens(QString::number(++numero), QString::fromLatin1(c.prefixo));
        importarPelaJanela(gravar(autorizada(n), QStringLiteral("origens-%1.xml").arg(numero)));
        EXPECT_TRUE(mostradas().isEmpty());
        ASSERT_EQ(janela->ModeloItens->rowCount(), 4);
        // Origins 0, 1 and 6; the supplier's PIS and COFINS 01, 03 and 04.
        const int origens[] = {0, 2, 7};
        for (int linha = 0; linha < 3; ++linha) {
            SCOPED_TRACE("item " + std::to_string(linha + 1));
            irPara(linha);
            script.then(answer::inspect(
                [&](QDialog& d) {
                    auto* registro = d.findChild<TFrmCadProdutos*>();
                    ASSERT_NE(registro, nullptr);
                    db::Dataset& q = *registro->QryCadastro;
                    EXPECT_EQ(q.value(QStringLiteral("ID_CST_ORIGEM")).toInt(), origens[linha]);
                    EXPECT_EQ(q.value(QStringLiteral("ID_CST_PIS")).toInt(), c.pisCofins[linha]);
                    EXPECT_EQ(q.value(QStringLiteral("ID_CST_COFINS")).toInt(), c.pisCofins[linha]);
                    if (c.regime == 3) q.setValue(QStringLiteral("ALIQ_ICMS"), Money(18));
                    if (c.pisCofins[linha] == 1) {
                        // The shop's own rates, which no supplier's note gives.
                        EXPECT_FALSE(registro->btnConfirmarImportacaoClick());
                        q.setValue(QStringLiteral("ALIQ_PIS"), m("1.65"));
                        q.setValue(QStringLiteral("ALIQ_COFINS"), m("7.6"));
                    }
                },
                answer::click(QStringLiteral("Confirmar"))));
            janela->btnCadastrarClick();
            const QStringList vistas = mostradas();
            const QString codigo = QStringLiteral("%1-%2").arg(QLatin1String(c.prefixo)).arg(linha == 2 ? 6 : linha);
            db::Query p(conn, QStringLiteral("SELECT CODIGO, ID_CST_ORIGEM, ID_CST_PIS, ID_CST_COFINS FROM CAD_PRODUTOS "
                                             "WHERE REFERENCIA = :R"));
            p.bind(QStringLiteral("R"), codigo).open();
            ASSERT_TRUE(p.next()) << vistas.join(u'|').toStdString();
            EXPECT_EQ(p.value(1).toInt(), origens[linha]);
            EXPECT_EQ(p.value(2).toInt(), c.pisCofins[linha]);
            EXPECT_EQ(p.value(3).toInt(), c.pisCofins[linha]);
            EXPECT_EQ(contar(QStringLiteral("SELECT IDPRODUTO FROM COMPRAS_ITENS WHERE CODPRODFOR = :C"),
                             {{QStringLiteral("C"), codigo}}),
                      p.value(0).toInt());
            if (c.pisCofins[linha] != 1) {
                // Only the register was shown: saved at once.
                EXPECT_EQ(vistas.size(), 1) << vistas.join(u'|').toStdString();
            } else {
                EXPECT_TRUE(vistas.join(u'|').contains(
                    QStringLiteral("O CST PIS 01 tributa pela alíquota: informe a alíquota do PIS (aba Alíquotas)!")))
                    << vistas.join(u'|').toStdString();
            }
        }
    }
}

TEST_F(JanelaEntradaTest, PricesTypedInTheGridFollowTheOneRule)
{
    abrir();
    importarPelaJanela(arquivoNota());
    QAbstractItemModel* modelo = janela->ModeloItens;
    EXPECT_TRUE(modelo->flags(modelo->index(0, TModeloItensCompra::ColLucro)) & Qt::ItemIsEditable);
    EXPECT_FALSE(modelo->flags(modelo->index(0, TModeloItensCompra::ColValUnit)) & Qt::ItemIsEditable);
    // Item 1: 3 x 10.00 with 1.00 off: a unit cost of 9.6667.
    ASSERT_TRUE(modelo->setData(modelo->index(0, TModeloItensCompra::ColLucro), QStringLiteral("50")));
    QCoreApplication::processEvents();
    EXPECT_EQ(celula(0, TModeloItensCompra::ColPrecoVenda), QStringLiteral("14,50"));
    ASSERT_TRUE(modelo->setData(modelo->index(0, TModeloItensCompra::ColFracQtde), QStringLiteral("12")));
    QCoreApplication::processEvents();
    EXPECT_EQ(celula(0, TModeloItensCompra::ColValorFrac), QStringLiteral("0,8056"));
    EXPECT_EQ(celula(0, TModeloItensCompra::ColPrecoVenda), QStringLiteral("1,21"));
    EXPECT_EQ(valor(QStringLiteral("SELECT PRC_VENDA FROM COMPRAS_ITENS WHERE CODPRODFOR = 'FOR-001'")), m("1.21"));
    ASSERT_TRUE(modelo->setData(modelo->index(0, TModeloItensCompra::ColPrecoVenda), QStringLiteral("1,61")));
    QCoreApplication::processEvents();
    EXPECT_EQ(valor(QStringLiteral("SELECT MG_LUCRO FROM COMPRAS_ITENS WHERE CODPRODFOR = 'FOR-001'")), m("99.851"));

    // A purchase posted meanwhile takes no change: the user is told and sees it as it is.
    conn.execute(QStringLiteral("UPDATE COMPRAS SET ATUALIZADO = 'SIM'"));
    ASSERT_TRUE(modelo->setData(modelo->index(0, TModeloItensCompra::ColLucro), QStringLiteral("10")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(mostrou(QStringLiteral("já foi importada e baixada")));
    EXPECT_FALSE(modelo->flags(modelo->index(0, TModeloItensCompra::ColLucro)) & Qt::ItemIsEditable);
}

// The items whose product the posting would leave without a sale price are shown before the
// purchase is posted: their "Pre. Venda" painted and saying why, listed under the items and on
// the page before "Confirmar Comprar". A margin typed gives the product its price. Before,
// nothing told them apart, and the counter met such a product at 0,00.
TEST_F(JanelaEntradaTest, TheProductsLeftWithoutASalePriceAreShownBeforeThePurchaseIsPosted)
{
    const int forn = fornecedor();
    // FOR-002 is linked at import to a product without a margin or a price.
    produto(QStringLiteral("X1"), forn, QStringLiteral("FOR-002"), 1, Money(), Money());
    abrir();
    importarPelaJanela(arquivoNota());
    mostradas();
    ASSERT_EQ(janela->ModeloItens->rowCount(), 2);
    ASSERT_EQ(celula(1, TModeloItensCompra::ColAut), QStringLiteral("SIM"));
    const auto pintada = [&](int linha) {
        return janela->ModeloItens->index(linha, TModeloItensCompra::ColPrecoVenda).data(Qt::BackgroundRole).isValid();
    };
    EXPECT_FALSE(pintada(0)); // not linked yet: no product to price
    EXPECT_TRUE(pintada(1));
    EXPECT_EQ(janela->ModeloItens->index(1, TModeloItensCompra::ColPrecoVenda).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Sem preço de venda: o PDV não vende o produto enquanto não tiver um preço."));
    const QString aviso = QStringLiteral("Sem preço de venda: o PDV não vende estes produtos enquanto não tiverem um preço. "
                                         "Informe o \"Lucro %\" ou o \"Pre. Venda\" do item, ou o preço no cadastro do "
                                         "produto.\nItem 2 - ACUCAR CRISTAL 1KG (X1)");
    EXPECT_EQ(janela->lblSemPreco->text(), aviso);
    janela->MostrarContasPagar();
    EXPECT_TRUE(janela->lblEstoque->text().endsWith(u'\n' + aviso)) << janela->lblEstoque->text().toStdString();
    janela->btnVoltar->click();

    QAbstractItemModel* modelo = janela->ModeloItens;
    ASSERT_TRUE(modelo->setData(modelo->index(1, TModeloItensCompra::ColLucro), QStringLiteral("50")));
    QCoreApplication::processEvents();
    EXPECT_NE(celula(1, TModeloItensCompra::ColPrecoVenda), QStringLiteral("0,00"));
    EXPECT_FALSE(pintada(1));
    EXPECT_TRUE(janela->lblSemPreco->text().isEmpty());
}

TEST_F(JanelaEntradaTest, TheWindowChecksItsRights)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, FK_EMPRESA) VALUES (7, 'PEDRO', 'PEDRO', 1)"));
    LiberarSessaoUsuario();
    CriarSessaoUsuario();
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO")));
    abrir();
    EXPECT_TRUE(mostrou(QStringLiteral("Você não tem permissão para acessar este cadastro.")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull(); }, 3000));

    const int formulario =
        conn.scalar(QStringLiteral("SELECT IDFORMULARIO FROM FORMULARIO WHERE NOME_FORMULARIO = 'FrmNfeEntrada'")).toInt();
    ASSERT_GT(formulario, 0);
    conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR) "
                                "VALUES (7, 1, :F, 'SIM')"),
                 {{QStringLiteral("F"), formulario}});
    SessaoUsuario->CarregarPermissoes();
    abrir();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_FALSE(janela->btnImportaXML->isEnabled());
    EXPECT_FALSE(janela->btnPesquisar->isEnabled());
    janela->EscolherArquivo = [this] { return arquivoNota(); };
    janela->ImportarXMLArquivo();
    EXPECT_TRUE(mostrou(QStringLiteral("Você não tem permissão para importar notas de entrada.")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
}

TEST_F(JanelaEntradaTest, GravarConfirmarEstornarAndExcluirShowTheirMessages)
{
    const int forn = fornecedor();
    const int cafe = produto(QStringLiteral("CAFE"), forn, QStringLiteral("FOR-001"));
    abrir();
    importarPelaJanela(arquivoNota());
    mostradas();
    ASSERT_GT(janela->CompraAtual(), 0);
    const int compra = janela->CompraAtual();

    // The second item is not linked: "Gravar" and "Confirmar Comprar" name it.
    janela->btnGravar->click();
    EXPECT_TRUE(mostrou(
        QStringLiteral("Este Produto não esta Vinculado ao seu cadastro!\rCodigo: FOR-002\rProduto: ACUCAR CRISTAL 1KG")));
    EXPECT_EQ(janela->PageLancamento->currentWidget(), janela->TabNota);
    produto(QStringLiteral("ACUCAR"), forn, QStringLiteral("FOR-002"));
    irPara(1);
    script.then(answer::button(QMessageBox::Yes));
    janela->btnCadastrar->click();
    mostradas();
    janela->btnGravar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(janela->PageLancamento->currentWidget(), janela->TabContasPagar);
    // CAFE: 3 purchased units of 6 (the product's fraction) each.
    EXPECT_EQ(valor(QStringLiteral("SELECT QTD_SALDO FROM COMPRAS_ITENS WHERE IDPRODUTO = :P"), {{QStringLiteral("P"), cafe}}),
              Money(18));

    // "Confirmar Comprar": the question, then the stock.
    script.then(answer::key(Qt::Key_Escape));
    janela->btnConfirmarComprar->click();
    EXPECT_TRUE(mostrou(QStringLiteral("Baixar Nfe de Entrada\rATENÇÂO: ADMINISTRADOR\rConfirma o a baixa da compra?")));
    EXPECT_EQ(texto(QStringLiteral("SELECT ATUALIZADO FROM COMPRAS")), QStringLiteral("NAO"));
    script.then(answer::key(Qt::Key_Return));
    janela->btnConfirmarComprar->click();
    const QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("Compra foi baixada.")));
    EXPECT_EQ(valor(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), cafe}}),
              Money(18));
    EXPECT_EQ(janela->CompraAtual(), 0);

    // Opened again: posted, read-only; a second posting and a deletion are refused.
    janela->AbrirCompra(compra);
    EXPECT_FALSE(janela->ModeloItens->Editavel());
    janela->btnConfirmarComprar->click();
    EXPECT_TRUE(mostrou(QStringLiteral("Nota Fiscal de Nº: 1234 já foi importada e baixada.")));
    janela->btnExcluir->click();
    EXPECT_TRUE(mostrou(QStringLiteral("já foi importada e baixada.\rNão e possível Excluir este Registro.")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE DOCUMENTO = :D"),
                     {{QStringLiteral("D"), QStringLiteral("ENTRADA-FECHA-%1").arg(compra)}}),
              2);

    // "Estornar", then "Excluir" takes the purchase and its payables.
    script.then(answer::key(Qt::Key_Return));
    janela->btnEstornar->click();
    const QStringList estorno = mostradas();
    ASSERT_EQ(estorno.size(), 2) << estorno.join(u'|').toStdString();
    EXPECT_TRUE(estorno[0].contains(QStringLiteral("Compra | Entrada\rConfirma o estorno da compra?")));
    EXPECT_TRUE(estorno[1].contains(QStringLiteral("Compra foi estornada.")));
    EXPECT_EQ(valor(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), cafe}}),
              Money());
    janela->btnEstornar->click();
    EXPECT_TRUE(mostrou(QStringLiteral("Nota Fiscal 1234 não foi baixada.\nNão é possivel fazer estorno.")));
    script.then(answer::key(Qt::Key_Return));
    janela->btnExcluir->click();
    EXPECT_TRUE(mostrou(QStringLiteral("Compra | Entrada\rExcluir este registro?")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")), 0);
    EXPECT_EQ(janela->CompraAtual(), 0);

    // "Procurar" opens a purchase of the company.
    importarPelaJanela(arquivoNota());
    const int nova = janela->CompraAtual();
    janela->AtivarConsultas(false);
    janela->EscolherCompra = [nova] { return nova; };
    janela->btnProcurar->click();
    EXPECT_EQ(janela->CompraAtual(), nova);
}

TEST_F(JanelaEntradaTest, TheNotesOfTheTaxAuthorityAreFetchedByNsuAndByKey)
{
    SefazStandIn sefaz;
    fornecedor();
    const fiscal::ws::Settings configuracao = standInSettings(sefaz, makeTempDir(QStringLiteral("dfe")), 55);
    // The supplier's notes as the authority (the stand-in) authorised them: the window asks it
    // about each key before importing.
    fiscal::ws::SefazClient autoridade(configuracao);
    const auto autorizada = [&](fiscal::NFe& nota) {
        const fiscal::ws::AuthorisationResult r = autoridade.authorise(assinar(nota));
        EXPECT_TRUE(r.authorised()) << r.xMotivo.toStdString() << r.error.toStdString();
        return r.nfeProc;
    };
    fiscal::NFe n = notaFornecedor(QStringLiteral("321"));
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), autorizada(n));
    const QString chave = n.accessKey();
    abrir();
    janela->ConfiguracaoSefaz = [configuracao] { return configuracao; };
    // Only the user MASTER sets the NSU by hand and reads the answers.
    EXPECT_TRUE(janela->btnAtualizarNSU->isHidden());

    janela->btnConsulta->click();
    janela->btnConsultaNSU->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !mostradas().isEmpty() || contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")) > 0; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !janela->FWorkerOcupado(); }, 30000));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS WHERE CHAVE_NFE = :C"), {{QStringLiteral("C"), chave}}), 1);
    EXPECT_TRUE(janela->MemoLog->toPlainText().contains(QStringLiteral("(Nota Completa) Chave: ") + chave))
        << janela->MemoLog->toPlainText().toStdString();
    mostradas();

    // A key must have 44 digits; a whole note already imported is not imported again.
    janela->PedirTexto = [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("3526")); };
    janela->btnBaixarChave->click();
    EXPECT_TRUE(mostrou(QStringLiteral("Chave de acesso deve ter exatamente 44 dígitos!")));
    janela->PedirTexto = [chave](const QString& titulo, const QString& pergunta) {
        EXPECT_EQ(titulo, QStringLiteral("Download XML Completo"));
        EXPECT_EQ(pergunta, QStringLiteral("Chave da NF-e"));
        return std::optional<QString>(QStringLiteral("  ") + chave + QStringLiteral(" "));
    };
    // The whole note found is offered; the user accepts, and is told it was imported already.
    script.then(answer::button(QMessageBox::Yes)).then(answer::accept());
    QStringList vistas = baixarPelaChave(2);
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("XML completo localizado!"))) << vistas[0].toStdString();
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("Chave: ") + chave)) << vistas[0].toStdString();
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("Deseja importar este XML para o sistema?")));
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("Nota Fiscal ja foi importada."))) << vistas[1].toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);

    // A new note: declined, then accepted.
    fiscal::NFe nova = notaFornecedor(QStringLiteral("322"));
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), autorizada(nova));
    const QString chaveNova = nova.accessKey();
    janela->PedirTexto = [chaveNova](const QString&, const QString&) { return std::optional<QString>(chaveNova); };
    script.then(answer::button(QMessageBox::No)).then(answer::accept());
    vistas = baixarPelaChave(2);
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("Importação cancelada."))) << vistas[1].toStdString();
    EXPECT_TRUE(janela->MemoLog->toPlainText().contains(QStringLiteral("Importação cancelada pelo usuário")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 1);
    script.then(answer::button(QMessageBox::Yes)).then(answer::accept());
    vistas = baixarPelaChave(2);
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("XML importado com sucesso!"))) << vistas[1].toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS WHERE CHAVE_NFE = :C"), {{QStringLiteral("C"), chaveNova}}), 1);

    // A note the import refuses: the user reads why, not "wait for the authority".
    fiscal::NFe alheia = notaFornecedor(QStringLiteral("323"));
    alheia.infNFe.dest->CNPJ = QStringLiteral("55444333000122");
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), autorizada(alheia));
    const QString chaveAlheia = alheia.accessKey();
    janela->PedirTexto = [chaveAlheia](const QString&, const QString&) { return std::optional<QString>(chaveAlheia); };
    script.then(answer::button(QMessageBox::Yes)).then(answer::accept());
    vistas = baixarPelaChave(2);
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(
        vistas[1].contains(QStringLiteral("Erro ao importar: CNPJ do destinatário no XML não corresponde ao CNPJ da empresa!")))
        << vistas[1].toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 2);
}

TEST_F(JanelaEntradaTest, ANoteNotShownAuthorisedIsImportedOnlyWhenTheUserConfirms)
{
    // Signed by the supplier but without the authority's protocol.
    fiscal::NFe n = notaFornecedor(QStringLiteral("80"));
    const QString arquivo = gravar(assinar(n), QStringLiteral("sem-protocolo.xml"));
    abrir();
    script.then(answer::key(Qt::Key_Escape));
    importarPelaJanela(arquivo);
    const QStringList pergunta = mostradas();
    ASSERT_EQ(pergunta.size(), 1);
    EXPECT_TRUE(pergunta[0].contains(QStringLiteral("A autorização desta NF-e pela SEFAZ não foi comprovada:")));
    EXPECT_TRUE(pergunta[0].contains(QStringLiteral("O arquivo não traz o protocolo de autorização da SEFAZ (protNFe).")));
    EXPECT_TRUE(pergunta[0].contains(QStringLiteral("A compra ficará registrada como não autorizada.")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);

    script.then(answer::key(Qt::Key_Return));
    importarPelaJanela(arquivo);
    mostradas();
    ASSERT_GT(janela->CompraAtual(), 0);
    EXPECT_EQ(texto(QStringLiteral("SELECT NFE_AUTORIZADA FROM COMPRAS")), QStringLiteral("NAO"));
    EXPECT_TRUE(janela->lblAutorizacao->text().startsWith(QStringLiteral("Autorização da NF-e NÃO COMPROVADA")))
        << janela->lblAutorizacao->text().toStdString();

    // With its protocol: no question, and the purchase says it was authorised.
    fiscal::NFe autorizada = notaFornecedor(QStringLiteral("81"));
    const QByteArray xml = assinar(autorizada);
    importarPelaJanela(gravar(comProtocolo(xml, autorizada.accessKey()), QStringLiteral("autorizada.xml")));
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_TRUE(janela->lblAutorizacao->text().startsWith(QStringLiteral("NF-e autorizada. Autorizada pela SEFAZ: protocolo")))
        << janela->lblAutorizacao->text().toStdString();
}

TEST_F(JanelaEntradaTest, ANoteTheAuthorityReportsCancelledIsAskedAbout)
{
    SefazStandIn sefaz;
    const fiscal::ws::Settings configuracao = standInSettings(sefaz, makeTempDir(QStringLiteral("consulta")), 55);
    fiscal::ws::SefazClient autoridade(configuracao);
    fiscal::NFe n = notaFornecedor(QStringLiteral("82"));
    const fiscal::ws::AuthorisationResult r = autoridade.authorise(assinar(n));
    ASSERT_TRUE(r.authorised()) << r.xMotivo.toStdString() << r.error.toStdString();
    const QString arquivo = gravar(r.nfeProc, QStringLiteral("cancelada.xml"));
    abrir();
    janela->ConfiguracaoSefaz = [configuracao] { return configuracao; };

    // Still authorised: imported without a question.
    importarPelaJanela(arquivo);
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::ProtocolQuery), 1);
    EXPECT_TRUE(janela->lblAutorizacao->text().contains(QStringLiteral("Consulta à SEFAZ: autorizada")))
        << janela->lblAutorizacao->text().toStdString();
    conn.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR"));
    conn.execute(QStringLiteral("DELETE FROM COMPRAS"));

    // Cancelled by its emitter since: the question says so.
    ASSERT_TRUE(
        autoridade
            .sendEvent(fiscal::ws::EventRequest::cancellation(n.accessKey(), QStringLiteral("11222333000181"), r.protocol.nProt,
                                                              QStringLiteral("Nota emitida com erro de valor")))
            .registered());
    script.then(answer::key(Qt::Key_Escape));
    importarPelaJanela(arquivo);
    const QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("A SEFAZ informa que a NF-e foi cancelada"))) << vistas[0].toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
}

TEST_F(JanelaEntradaTest, ThePurchaseShowsWhichItemsEnterStockBeforeItIsPosted)
{
    const int forn = fornecedor();
    const int cafe = produto(QStringLiteral("CAFE"), forn, QStringLiteral("FOR-001"));
    const int acucar = produto(QStringLiteral("ACUCAR"), forn, QStringLiteral("FOR-002"));
    // The coffee is only billed here (simples faturamento); the sugar is sold and delivered.
    fiscal::NFe n = notaFornecedor(QStringLiteral("90"));
    n.infNFe.det[0].prod.CFOP = QStringLiteral("5922");
    const QByteArray xml = assinar(n);
    abrir();
    importarPelaJanela(gravar(comProtocolo(xml, n.accessKey()), QStringLiteral("faturamento.xml")));
    mostradas();
    ASSERT_EQ(janela->ModeloItens->rowCount(), 2);
    EXPECT_EQ(janela->ModeloItens->headerData(TModeloItensCompra::ColEstoque, Qt::Horizontal).toString(),
              QStringLiteral("Estoque"));
    EXPECT_EQ(celula(0, TModeloItensCompra::ColEstoque), QStringLiteral("NAO"));
    EXPECT_EQ(celula(1, TModeloItensCompra::ColEstoque), QStringLiteral("SIM"));
    EXPECT_TRUE(janela->ModeloItens->index(0, TModeloItensCompra::ColEstoque)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("CFOP 5922: Simples faturamento")));

    janela->btnGravar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(janela->PageLancamento->currentWidget(), janela->TabContasPagar);
    EXPECT_TRUE(
        janela->lblEstoque->text().startsWith(QStringLiteral("Entram no estoque: 1 de 2 itens.\nNão entram no estoque:\n"
                                                             "Item 1 - CAFE TORRADO 500G: CFOP 5922: Simples faturamento")))
        << janela->lblEstoque->text().toStdString();

    script.then(answer::key(Qt::Key_Return));
    janela->btnConfirmarComprar->click();
    const QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("Compra foi baixada.")));
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("Não entraram no estoque:"))) << vistas[1].toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), cafe}}),
              Money());
    EXPECT_EQ(valor(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), acucar}}),
              Money(6));

    // The conversion table says what every supplier's CFOP becomes.
    script.then(answer::inspect(
        [](QDialog& d) {
            auto* grade = d.findChild<QTableWidget*>(QStringLiteral("GridCFOP"));
            ASSERT_NE(grade, nullptr);
            EXPECT_GT(grade->rowCount(), 250);
            bool achou = false;
            for (int i = 0; i < grade->rowCount(); ++i)
                if (grade->item(i, 0)->text() == u"5922") {
                    achou = true;
                    EXPECT_EQ(grade->item(i, 3)->text(), QStringLiteral("NAO"));
                    EXPECT_TRUE(grade->item(i, 4)->text().startsWith(QStringLiteral("1922 - Lançamento efetuado a título de "
                                                                                    "simples faturamento")));
                }
            EXPECT_TRUE(achou);
        },
        answer::accept()));
    janela->btnTabelaCFOP->click();
    EXPECT_EQ(script.shown().size(), 1u);
    mostradas();
}

TEST_F(JanelaEntradaTest, AnItemWithoutGtinIsLinkedByItsDescription)
{
    const int biscoito = produto(QStringLiteral("B1"));
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET DESCRICAO = 'BISCOITO MAIZENA 200G' WHERE CODIGO = :P"),
                 {{QStringLiteral("P"), biscoito}});
    abrir();
    importarPelaJanela(arquivoNota());
    mostradas();
    // Item 2 says "SEM GTIN": the search starts empty, by the description its header names.
    irPara(1);
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto& p = static_cast<TFrmPesquisaProduto&>(d);
            EXPECT_EQ(p.idx, 2);
            EXPECT_TRUE(p.edtPesquisa->text().isEmpty());
            EXPECT_EQ(p.GridProdutos->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral(">>Descrição"));
            EXPECT_EQ(p.GridProdutos->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Cód. Barra"));
            EXPECT_EQ(p.GrupoPesquisa->title(), QStringLiteral("Descrição"));
            p.edtPesquisa->setText(QStringLiteral("biscoito"));
            p.Pesquisar();
            EXPECT_EQ(p.QryProduto->recordCount(), 1);
        },
        answer::key(Qt::Key_F2)));
    janela->btnPesquisarClick();
    mostradas();
    EXPECT_EQ(celula(1, TModeloItensCompra::ColProduto), QStringLiteral("B1"));
}

// An NCM missing from the table is told, with what to do, before the user is asked to trust a
// note (this one carries no authorisation protocol): nothing is asked, nothing is written.
TEST_F(JanelaEntradaTest, AnNcmMissingFromTheTableIsToldBeforeTheTrustQuestion)
{
    abrir();
    fiscal::NFe n = notaFornecedor();
    n.infNFe.det[1].prod.NCM = QStringLiteral("99999999");
    importarPelaJanela(gravar(assinar(n), QStringLiteral("ncm-desconhecido.xml")));
    EXPECT_TRUE(mostrou(QStringLiteral("NCM 99999999 não consta da tabela NCM do sistema. Importe a tabela IBPT")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS")), 0);
}

// A purchase whose note its issuer cancelled is shown so, with the reason, for the user to
// decide what becomes of it.
TEST_F(JanelaEntradaTest, APurchaseWhoseNoteWasCancelledIsShownCancelledWithItsReason)
{
    abrir();
    importarPelaJanela(arquivoNota());
    const int compra = janela->CompraAtual();
    ASSERT_GT(compra, 0);
    TCancelamentoNFe c;
    c.Chave = janela->Compra().Chave;
    c.Motivo = QStringLiteral("Nota emitida com valor errado");
    const TResultadoCancelamento r = TCancelamentoCompra::Registrar(conn, 1, c);
    EXPECT_EQ(r.Compra, compra);
    janela->AbrirCompra(compra);
    EXPECT_TRUE(janela->Compra().Cancelada);
    EXPECT_TRUE(janela->lblAutorizacao->text().startsWith(
        QStringLiteral("NF-e CANCELADA PELO EMITENTE: Nota emitida com valor errado. A compra não pode ser lançada no estoque")))
        << janela->lblAutorizacao->text().toStdString();
    // Its instalments are kept, cancelled.
    EXPECT_EQ(janela->GridFaturas->model()->rowCount(), 2);
}
