// The three label windows driven offscreen against a database at the program's schema
// version: the queue filled from the product page, searched and emptied, printed on a label
// printer's port, on a PDF file and refused for a PDF printer that does not exist; the layout
// window keeping what is typed until "Gravar", its field limit and its test print; the box
// label window's copies and its two ways out; and each window's rights.
#include "BancoEtiquetas.h"
#include "LabelChecks.h"
#include "PrintChecks.h"
#include "orders/TEtiquetasDados.h"
#include "orders/ui/TFrmConfigEtiqueta.h"
#include "orders/ui/TFrmEtiquetaCaixa.h"
#include "orders/ui/TFrmEtiquetas.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Fixture the label window tests share. It adds to the database fixture a list of the windows a
// test opens, a way to store a layout for a given port, and a login as a second user with chosen
// rights. The tests click the real widgets, then compare message boxes, table contents and the
// bytes written to the port.
class JanelasEtiquetasTest : public test::EtiquetasTest {
protected:
    // The windows go before the base fixture is torn down, so that none outlives what the base set
    // up for it.
    void TearDown() override
    {
        // A window that has already deleted itself left a null QPointer here, and deleting null
        // does nothing, so no window is freed twice.
        for (const QPointer<QWidget>& j : janelas) delete j.data();
        EtiquetasTest::TearDown();
    }
    // Creates the window through the program's own factory, records it for TearDown and shows it.
    // The returned pointer is plain: a test that expects the window to close itself must hold it
    // in a QPointer.
    template <class T>
    T* abrir()
    {
        T* w = TfrmUniversal::Criar<T>();
        janelas << w;
        w->show();
        return w;
    }
    // A layout stored for the tests, printing on `porta`.
    TModeloEtiqueta modelo(const QString& porta, const char* linguagem = "etqZPLII", int colunas = 2,
                           const char* tipo = "PRODUTO")
    {
        // Starts from the defaults of a new layout, so a test names just what it depends on: port,
        // printer language, columns and label type.
        TModeloEtiqueta m = TModeloEtiqueta::Novo();
        m.DESCRICAO = QStringLiteral("GÔNDOLA %1").arg(QString::fromLatin1(tipo));
        m.MODELO = QString::fromLatin1(linguagem);
        m.PORTA = porta;
        m.COLUNAS = colunas;
        m.TIPO_ETIQUETA = QString::fromLatin1(tipo);
        m.AplicarTemplate(QStringLiteral("PADRAO"));
        // Set again after the template, so the requested number of columns holds whatever the
        // template put there.
        m.COLUNAS = colunas;
        // The barcode comes on top of the template's own fields, and together they must stay
        // within the limit of six or AdicionarCampo throws. The tests count the bars this field
        // prints.
        TCampoEtiqueta barras;
        barras.DESCRICAO = QStringLiteral("CÓDIGO DE BARRA");
        barras.LINHA = 13;
        barras.COLUNA = 2;
        m.AdicionarCampo(barras);
        TEtiquetasDados::GravarModelo(conn, m, QStringLiteral("ADMINISTRADOR"));
        return m;
    }
    // Returns the raw bytes, undecoded, because the same helper reads printer commands and PDF
    // files. A file that cannot be opened gives an empty array, so a print that wrote nothing
    // shows up in the caller's label or page count.
    QByteArray ler(const QString& caminho)
    {
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Replaces the session with one for user 2, JOAO, of company 1. An empty `direitos` stores no
    // permission row at all, which is how a test gets a user without access. It returns void
    // because ASSERT_TRUE needs that.
    void entrarComo(const QStringList& direitos, const char* formulario)
    {
        conn.execute(
            QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES (2, 'JOAO', 'JOAO', "
                           "'USUARIO', 1)"));
        // Each right becomes a column and a value: "VISUALIZAR" adds PERMISSAO_VISUALIZAR to the
        // columns and 'SIM' to the values. Column names cannot be bound as parameters, so they are
        // joined into the text, while the form's id is bound as :F.
        if (!direitos.isEmpty()) {
            QString colunas = QStringLiteral("IDFORMULARIO, IDUSUARIO, IDEMPRESA"), valores = QStringLiteral(":F, 2, 1");
            for (const QString& d : direitos) {
                colunas += QStringLiteral(", PERMISSAO_") + d;
                valores += QStringLiteral(", 'SIM'");
            }
            const int id = conn.scalar(QStringLiteral("SELECT IDFORMULARIO FROM FORMULARIO WHERE NOME_FORMULARIO = :N"),
                                       {{QStringLiteral("N"), QString::fromLatin1(formulario)}})
                               .toInt();
            conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (%1) VALUES (%2)").arg(colunas, valores),
                         {{QStringLiteral("F"), id}});
        }
        // The rows above are written before the new session starts, because the session loads the
        // rights and a later change needs CarregarPermissoes.
        SessaoUsuario->EncerrarSessao();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(2, QStringLiteral("JOAO"), QStringLiteral("JOAO")));
    }
    // QPointer, not plain pointers, since some windows delete themselves during the test.
    QList<QPointer<QWidget>> janelas;
};

} // namespace

TEST_F(JanelasEtiquetasTest, TheQueueIsFilledSearchedPrintedAndEmptied)
{
    produto(QStringLiteral("CAFÉ 500G"), QStringLiteral("7891000100011"), "18,90");
    produto(QStringLiteral("AÇÚCAR 1KG"), QStringLiteral("7891000100028"), "4,79");
    auto* w = abrir<TFrmEtiquetas>();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabImpressao);
    EXPECT_EQ(w->QryImpressao->recordCount(), 0);

    w->btnPesquisar->click();
    ASSERT_EQ(w->PageControl1->currentWidget(), w->TabProdutos);
    ASSERT_EQ(w->QryProdutos->recordCount(), 2);
    // Adding with no row selected must warn and queue nothing; the count of six further down would
    // be off if it had added something.
    w->GridProdutos->clearSelection();
    w->btnAdicionar->click();
    // Each entry is a box's text followed by the captions of its buttons. Reading the list also
    // empties it, so every check sees just the boxes shown since the one before.
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Selecione pelo menos um produto para adicionar OK")});
    w->GridProdutos->selectAll();
    // The quantity applies to each selected product: 2 products times 3 gives the 6 queue rows
    // expected below, one row per label.
    w->edtQuantidade->setText(QStringLiteral("3"));
    w->btnAdicionar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabImpressao);
    EXPECT_EQ(w->QryImpressao->recordCount(), 6);

    // A search text is only ever a value: a code that is no number finds nothing, quietly.
    w->edtLocalizar->setText(QStringLiteral("ABC' OR 1=1"));
    // The filter follows the text as it changes, without a button. The quote must neither break
    // the query nor match all rows.
    EXPECT_EQ(w->QryImpressao->recordCount(), 0);
    w->cbBuscaFila->setCurrentIndex(int(TBuscaFila::bfDescricao));
    w->edtLocalizar->setText(QStringLiteral("AÇ"));
    // "AÇ" matches AÇÚCAR 1KG alone, which has three of the six rows.
    EXPECT_EQ(w->QryImpressao->recordCount(), 3);
    w->edtLocalizar->clear();
    EXPECT_EQ(w->QryImpressao->recordCount(), 6);
    EXPECT_TRUE(mostradas().isEmpty());

    // No layout is stored yet, so printing stops at the message and the confirmation panel stays
    // closed.
    w->btnImprimir->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Configure etiqueta! OK")});
    EXPECT_FALSE(w->PanelEtiqueta->isVisible());

    // On a label printer's port: six labels two across, three rows printed once each.
    const QString porta = test::makeTempDir() + QStringLiteral("/lp0");
    // The port is an ordinary file path, so what would go to the printer can be read back. The
    // layout is stored while the window is open and must be found by the next click.
    modelo(porta);
    w->btnImprimir->click();
    ASSERT_TRUE(w->PanelEtiqueta->isVisible());
    w->btnConfirmar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_FALSE(w->PanelEtiqueta->isVisible());
    const test::LabelStream lido = test::parseZpl(ler(porta));
    EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
    // One printed label is a whole row of the roll: 6 queue rows over 2 columns make 3.
    EXPECT_EQ(lido.labels, 3);
    // The queue holds three labels of CAFÉ 500G, so its price appears three times across the rows.
    EXPECT_EQ(lido.texts().count(QStringLiteral("R$ 18,90")), 3);
    // The command carries the first 12 digits of 7891000100028; the last one, 8, is the check
    // digit and is left out.
    EXPECT_EQ(lido.barcodes().count(QStringLiteral("EAN-13:789100010002")), 3);

    // A port naming a PDF printer this computer does not have; a PDF file.
    const auto reimprimir = [&](const QString& p) {
        // Changes the port straight in the table, behind the open window, so the check holds only
        // if the window reads the layout again on printing. The queue is still full because
        // printing leaves its rows in place.
        conn.execute(QStringLiteral("UPDATE ETIQUETAS SET PORTA = :P"), {{QStringLiteral("P"), p}});
        w->btnImprimir->click();
        w->btnConfirmar->click();
    };
    reimprimir(QStringLiteral("RAW:PDF"));
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Impressora PDF não encontrada! OK")});
    const QString pdf = test::makeTempDir() + QStringLiteral("/etiquetas.pdf");
    reimprimir(pdf);
    EXPECT_TRUE(mostradas().isEmpty());
    // The page count is checked when pdfinfo can be used; the PDF has one page for each row of two
    // labels.
    if (test::requirePrintTool(QStringLiteral("pdfinfo"))) {
        EXPECT_EQ(test::pdfPages(ler(pdf)), 3);
    }

    // Emptying asks first; "No" keeps the queue.
    script.then(answer::button(QMessageBox::No));
    // The answer is scripted before the click, since the question is modal and the click does not
    // return until it is answered.
    w->btnLimpar->click();
    EXPECT_EQ(w->QryImpressao->recordCount(), 6);
    script.then(answer::button(QMessageBox::Yes));
    w->btnLimpar->click();
    // The box list was not read after the "No", so both questions are in it.
    EXPECT_EQ(mostradas(), (QStringList{QStringLiteral("Tem certeza que Deseja Limpar a Impressao? &Yes &No"),
                                        QStringLiteral("Tem certeza que Deseja Limpar a Impressao? &Yes &No")}));
    EXPECT_EQ(w->QryImpressao->recordCount(), 0);
    // The table is counted as well as the window's dataset, to show the rows were deleted and not
    // just hidden.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_IMPRESSAO")), 0);
}

TEST_F(JanelasEtiquetasTest, MarkedProductsAndTheFunctionKeys)
{
    // The two products differ in the last argument, the label mark, so just DETERGENTE should be
    // queued.
    produto(QStringLiteral("DETERGENTE"), {}, "2,50", 1, "LIMPEZA", "SIM");
    produto(QStringLiteral("SABAO"), {}, "3", 1, "LIMPEZA", "NAO");
    auto* w = abrir<TFrmEtiquetas>();
    QTest::keyClick(w->edtLocalizar, Qt::Key_F2);
    ASSERT_EQ(w->PageControl1->currentWidget(), w->TabProdutos);
    w->edtQuantidade->setText(QStringLiteral("2"));
    w->btnAdicionarMarcados->click();
    // One marked product times a quantity of 2, with no row selected in the grid.
    EXPECT_EQ(w->QryImpressao->recordCount(), 2);
    QTest::keyClick(w->edtLocalizar, Qt::Key_F2);
    // The first run took the mark off the product, so the second finds none and the queue stays at
    // two rows.
    w->btnAdicionarMarcados->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Nenhum produto marcado para etiqueta. OK")});
    EXPECT_EQ(w->QryImpressao->recordCount(), 2);
}

TEST_F(JanelasEtiquetasTest, EachLabelWindowChecksItsRights)
{
    entrarComo({}, "FrmEtiquetas");
    // The refused window deletes itself, hence the QPointer; qWaitFor keeps the event loop running
    // until that has happened.
    QPointer<TFrmEtiquetas> semDireito = abrir<TFrmEtiquetas>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return semDireito.isNull(); }));
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Você não tem permissão para acessar esta tela. OK")});

    // Grants viewing alone on the three forms, so each window opens but its add, delete and print
    // actions must still be refused.
    conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDFORMULARIO, IDUSUARIO, IDEMPRESA, PERMISSAO_VISUALIZAR) "
                                "SELECT IDFORMULARIO, 2, 1, 'SIM' FROM FORMULARIO WHERE NOME_FORMULARIO IN "
                                "('FrmEtiquetas', 'FrmEtiquetaCaixa', 'FrmConfigEtiqueta')"));
    // The session loaded its rights at login and would not notice the new rows without this.
    SessaoUsuario->CarregarPermissoes();
    produto(QStringLiteral("CAFÉ"), {}, "1");
    auto* w = abrir<TFrmEtiquetas>();
    w->btnPesquisar->click();
    w->GridProdutos->selectAll();
    w->btnAdicionar->click();
    // No answer is scripted for the emptying question: the right is checked first, so the question
    // must not appear. Printing likewise reports the missing right and not the missing layout.
    w->btnLimpar->click();
    w->btnImprimir->click();
    EXPECT_EQ(mostradas(), (QStringList{QStringLiteral("Você não tem permissão para incluir registros. OK"),
                                        QStringLiteral("Você não tem permissão para excluir registros. OK"),
                                        QStringLiteral("Você não tem permissão para imprimir. OK")}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_IMPRESSAO")), 0);

    auto* config = abrir<TFrmConfigEtiqueta>();
    config->btnNovo->click();
    auto* caixa = abrir<TFrmEtiquetaCaixa>();
    // No invoice has been looked up, yet the message is about the right, which shows that the
    // right is checked first here too.
    caixa->btnImprimir->click();
    EXPECT_EQ(mostradas(), (QStringList{QStringLiteral("Você não tem permissão para incluir registros. OK"),
                                        QStringLiteral("Você não tem permissão para imprimir. OK")}));
    // The refused "new" must leave the window on its list page.
    EXPECT_EQ(config->PageControl->currentWidget(), config->TabLista);
}

TEST_F(JanelasEtiquetasTest, TheLayoutWindowKeepsWhatIsTypedUntilItIsStored)
{
    auto* w = abrir<TFrmConfigEtiqueta>();
    ASSERT_EQ(w->PageControl->currentWidget(), w->TabLista);
    w->btnNovo->click();
    ASSERT_EQ(w->PageControl->currentWidget(), w->TabConfiguracoes);
    EXPECT_EQ(w->edtDescricao->text(), QStringLiteral("Nova Etiqueta Elgin L42 Pro"));
    // The printer settings show names a person reads; their codes are what is stored.
    EXPECT_EQ(w->cbOrigem->currentText(), QStringLiteral("Topo"));
    EXPECT_EQ(w->cbOrigem->currentData().toString(), QStringLiteral("ogTop"));
    EXPECT_EQ(w->edtLargura->text(), QStringLiteral("50"));
    EXPECT_EQ(w->cbModelo->currentText(), QStringLiteral("ZPL II"));
    EXPECT_EQ(w->cbModelo->currentData().toString(), QStringLiteral("etqZPLII"));
    for (const QComboBox* lista : {w->cbModelo, w->cbBackFeed, w->cbDPI, w->cbOrigem, w->cbPagCodigo})
        for (int i = 0; i < lista->count(); ++i) {
            // Matches a stored code such as "etqZPLII" or "dpi203": a known prefix followed by a
            // capital or a digit. A readable caption such as "ZPL II" does not match.
            static const QRegularExpression codigo(QStringLiteral("^(etq|bf|dpi|og|pce)[A-Z0-9]"));
            EXPECT_FALSE(codigo.match(lista->itemText(i)).hasMatch()) << lista->itemText(i).toStdString();
        }

    // A new layout starts without fields, so the first attempt to store it is refused and the
    // window stays on the settings page.
    w->btnGravar->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Configure pelo menos um campo para a etiqueta. OK")});
    w->btnIncluirCampo->click();
    // Grid column 2 is the field's LINHA and column 3 its FONTES, as the stored values checked
    // below confirm.
    w->GridCampos->item(0, 2)->setText(QStringLiteral("7"));
    w->GridCampos->item(0, 3)->setText(QStringLiteral("4"));
    w->btnVisualizar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_FALSE(w->lblPreview->pixmap().isNull()) << "the preview shows the sample row";
    w->btnIncluirCampo->click();
    ASSERT_EQ(w->GridCampos->rowCount(), 2);
    EXPECT_EQ(w->GridCampos->item(0, 2)->text(), QStringLiteral("7")) << "a field edit survives the next field";
    // Column 0 holds a combo box as a cell widget, so the name is set there and not on a table
    // item. Storing must turn the name into the queue column PRECO_ATACADO.
    qobject_cast<QComboBox*>(w->GridCampos->cellWidget(1, 0))->setCurrentText(QStringLiteral("PREÇO ATACADO"));
    // Two rows are there already: four clicks fill the grid to six and the fifth is refused, which
    // gives exactly one message.
    for (int i = 0; i < 5; ++i) w->btnIncluirCampo->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Máximo de 6 campos por etiqueta! OK")});
    EXPECT_EQ(w->GridCampos->rowCount(), 6);
    // Removes row 5 and then row 4, the last one each time, so the two edited rows keep their
    // places and four fields are left to store.
    w->GridCampos->setCurrentCell(5, 1);
    w->btnExcluirCampo->click();
    w->GridCampos->setCurrentCell(4, 1);
    w->btnExcluirCampo->click();
    // Typed with a decimal comma and expected back from the database as the number 62.5.
    w->edtLargura->setText(QStringLiteral("62,5"));
    w->btnGravar->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Configuração salva com sucesso! OK")});
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabLista);
    ASSERT_EQ(w->GridLista->rowCount(), 1);

    // Read again from the database by the code in the list's first column, so the checks below are
    // on what was stored and not on what the window still holds.
    const TModeloEtiqueta gravado = TEtiquetasDados::CarregarModelo(conn, w->GridLista->item(0, 0)->text().toInt());
    EXPECT_EQ(gravado.LARGURA, 62.5);
    EXPECT_EQ(gravado.ORIGEM, QStringLiteral("ogTop"));
    EXPECT_EQ(gravado.MODELO, QStringLiteral("etqZPLII"));
    EXPECT_EQ(gravado.DPI, QStringLiteral("dpi203"));
    EXPECT_EQ(gravado.BACKFEED, QStringLiteral("bfOn"));
    EXPECT_EQ(gravado.PAG_CODIGO, QStringLiteral("pce850"));
    ASSERT_EQ(gravado.Campos.size(), 4u);
    EXPECT_EQ(gravado.Campos[0].LINHA, 7);
    EXPECT_EQ(gravado.Campos[0].FONTES, QStringLiteral("4"));
    EXPECT_EQ(gravado.Campos[1].CAMPO, QStringLiteral("PRECO_ATACADO"));

    // "Cancelar" forgets what was typed.
    w->btnAlterar->click();
    w->edtDescricao->setText(QStringLiteral("OUTRA"));
    w->btnCancelar->click();
    // The stored name is unchanged, so the typing had reached the window alone.
    EXPECT_EQ(TEtiquetasDados::CarregarModelo(conn, gravado.CODIGO).DESCRICAO, QStringLiteral("Nova Etiqueta Elgin L42 Pro"));

    // A number that is none is named before anything happens.
    w->btnAlterar->click();
    // The last character is the letter O, not a zero. The message must name the field and repeat
    // the text as typed.
    w->edtAltura->setText(QStringLiteral("3O"));
    w->btnGravar->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Valor inválido para Altura: 3O OK")});
}

TEST_F(JanelasEtiquetasTest, TheTestPrintAsksTheCopiesAndPrintsTheFieldNames)
{
    const QString porta = test::makeTempDir() + QStringLiteral("/lp0");
    const TModeloEtiqueta m = modelo(porta, "etqEpl2", 3);
    auto* w = abrir<TFrmConfigEtiqueta>();
    w->btnAlterar->click();
    ASSERT_EQ(w->PageControl->currentWidget(), w->TabConfiguracoes);
    EXPECT_EQ(w->cbPorta->currentText(), porta);
    // Builds an answer that types the text into the copies dialog and then accepts it. The cast
    // relies on that dialog being a QInputDialog.
    const auto copias = [](const char* texto) {
        return answer::inspect([texto](QDialog& d) { static_cast<QInputDialog&>(d).setTextValue(QString::fromLatin1(texto)); },
                               answer::accept());
    };
    // Zero, text and a negative number must each be turned down, so the boxes come in pairs: the
    // question, then the refusal.
    for (const char* ruim : {"0", "abc", "-1"}) {
        script.then(copias(ruim));
        w->btnImprimir->click();
    }
    EXPECT_EQ(
        mostradas(),
        (QStringList{QStringLiteral("Informe o numero de cópias OK Cancel"), QStringLiteral("Número de cópias inválido. OK"),
                     QStringLiteral("Informe o numero de cópias OK Cancel"), QStringLiteral("Número de cópias inválido. OK"),
                     QStringLiteral("Informe o numero de cópias OK Cancel"), QStringLiteral("Número de cópias inválido. OK")}));
    // The copies are checked before the port is opened, as opening it would have created the file.
    EXPECT_FALSE(QFile::exists(porta)) << "nothing printed";

    script.then(copias("2"));
    w->btnImprimir->click();
    EXPECT_EQ(mostradas().last(), QStringLiteral("Etiqueta impressa com sucesso! OK"));
    // The parser needs the layout's code page, CP850, to turn the bytes back into accented text
    // such as DESCRIÇÃO.
    const test::LabelStream lido = test::parseEpl(ler(porta), false, QStringLiteral("CP850"));
    EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
    EXPECT_EQ(lido.labels, 2) << "one row of three samples, twice";
    EXPECT_EQ(lido.texts().count(QStringLiteral("DESCRIÇÃO")), 3);
    // The sample code 9788543105932 without its check digit, once in each of the three columns.
    EXPECT_EQ(lido.barcodes().count(QStringLiteral("EAN-13:978854310593")), 3);
    // At 203 dpi a millimetre is about 8 dots, so 2 mm gives 16; any left margin would push it
    // further.
    EXPECT_EQ(lido.fields[0].x, 16) << "the test print starts at the roll's edge: column 2 mm";

    // A printer that cannot be opened: said so, then as any failed test print.
    w->cbPorta->setEditText(test::makeTempDir() + QStringLiteral("/sem/pasta/lp0"));
    // The folders in the new port do not exist, so the file cannot be created and opening the port
    // fails.
    script.then(copias("1"));
    w->btnImprimir->click();
    const QStringList caixas = mostradas();
    // Box 0 is the copies question and boxes 1 and 2 are the two errors. The size is asserted
    // first because the entries are then read by index.
    ASSERT_EQ(caixas.size(), 3) << caixas.join(u'|').toStdString();
    EXPECT_TRUE(caixas[1].startsWith(QStringLiteral("Erro ao ativar impressora: Não foi possível abrir a porta da impressora ")))
        << caixas[1].toStdString();
    EXPECT_TRUE(caixas[2].startsWith(QStringLiteral("Erro ao imprimir etiqueta: Não foi possível abrir a porta da impressora ")))
        << caixas[2].toStdString();
}

TEST_F(JanelasEtiquetasTest, BoxLabelsTakeTheVolumesAsCopies)
{
    const int cliente = conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, DDD_FONE, FONE, END_CIDADE, END_UF) VALUES "
                                                   "('JOSÉ DA SILVA', '11', '5555-1234', 'SÃO PAULO', 'SP') RETURNING CODIGO"))
                            .toInt();
    // The same note number goes in for two companies with different volumes, 3 and 5. The copies
    // field shows which of the two the window found.
    for (const auto& [empresa, volumes] : {std::pair{1, 3}, std::pair{2, 5}})
        conn.execute(
            QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, NUMERO_NOTAFISCAL, EMISSAO, ID_CLIENTE, FRETE_QUANTIDADE, "
                           "TOTAL_NF, STATUS) VALUES (:E, 'NFE', 777, CURRENT_DATE, :C, :V, 99, 'FECHADO')"),
            {{QStringLiteral("E"), empresa}, {QStringLiteral("C"), cliente}, {QStringLiteral("V"), volumes}});
    auto* w = abrir<TFrmEtiquetaCaixa>();
    EXPECT_EQ(w->QryNota->recordCount(), 0);
    // Printing before a note has been looked up must stop at a message.
    w->btnImprimir->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Procure a nota fiscal das etiquetas. OK")});

    w->AbrirNota(777);
    ASSERT_EQ(w->QryNota->recordCount(), 1);
    EXPECT_EQ(w->QryNota->value(QStringLiteral("CLIENTE_FONE_FORMATADO")).toString(), QStringLiteral("(11) 5555-1234"));
    // The copies start as the note's volumes, 3 for company 1; a 5 would mean the other company's
    // note was taken.
    EXPECT_EQ(w->edtCopias->text(), QStringLiteral("3")) << "the company's own note 777";

    // Without a box label layout: the print preview of three pages.
    script.then(answer::reject());
    // Rejecting the scripted dialog closes the preview without printing.
    w->btnImprimir->click();
    // The script's own record is read here because it also holds the dialog's class name. It is
    // cleared afterwards so that the preview does not turn up in the next list of boxes.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].className, QStringLiteral("QPrintPreviewDialog"));
    script.clear();

    // With one: its label printer, as many copies as "Cópias:" says.
    const QString porta = test::makeTempDir() + QStringLiteral("/lp0");
    // The label type "CAIXA" is what makes the window take this layout instead of the preview.
    modelo(porta, "etqTSPL", 1, "CAIXA");
    w->edtCopias->setText(QStringLiteral("2"));
    w->btnImprimir->click();
    EXPECT_TRUE(mostradas().isEmpty());
    const test::LabelStream lido = test::parseTspl(ler(porta));
    EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
    // The typed 2 decides the number of labels, while the text on them still gives the note's 3
    // volumes.
    EXPECT_EQ(lido.labels, 2);
    EXPECT_TRUE(lido.texts().contains(QStringLiteral("QTDE VOLUMES: 3")));
    EXPECT_TRUE(lido.texts().contains(QStringLiteral("LOJA MODELO LTDA")));
    // An empty copies field is refused and does not fall back to the note's volumes.
    w->edtCopias->clear();
    w->btnImprimir->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Informe o número de cópias. OK")});
}
