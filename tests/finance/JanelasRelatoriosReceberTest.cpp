// The receivables report dialog and the booklet window driven as a user would (offscreen): the
// dialog's defaults and its "all" boxes, a code typed showing its name, the filter it hands the
// report, a date that is not one, the preview of the report, and a failure of the database
// told in Portuguese without the statement; the booklet searched with F8 among the company's
// instalments, listing the chosen sale's, and previewed with F9.
#include "../registers/BancoProdutos.h"
#include <gtest/gtest.h>

#include "finance/ui/TFrmCarneImprimir.h"
#include "finance/ui/TFrmRelCtaReceber.h"
#include "foundation/TSessaoEmpresa.h"
#include "lookup/TFrmEstSearchDialog.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/RadioGroup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

using namespace zorv;
using zorv::Money;

namespace {

// Each test runs against a real database seeded in SetUp, opens one window through abrir and
// drives it with clicks and key presses. A modal dialog blocks the action that opens it, so its
// answer is queued in script before that action, and what the dialog showed is asserted
// afterwards. The window, the session and the base fixture are torn down in that order.
class JanelasRelatoriosReceberTest : public test::ProdutosTest {
protected:
    void SetUp() override
    {
        test::ProdutosTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the inserts would still run on a failed fixture.
        if (HasFatalFailure()) return;
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'MERCADO CENTRAL LTDA')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL NORTE')"));
        conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ, BLOQUEADO) "
                                    "VALUES (12, 'JOAO DA SILVA', '123.456.789-09', 'NAO')"));
        CriarSessaoEmpresa();
        // The company rows must exist before one is made active. Company 1 is the one the report
        // filter carries and the booklet search is limited to.
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    void TearDown() override
    {
        // Windows go before the session and database they were opened on. A QPointer is null when
        // its window was not opened or is already gone, and deleting null does nothing.
        delete relatorio.data();
        delete carne.data();
        LiberarSessaoEmpresa();
        test::ProdutosTest::TearDown();
    }
    template <class T>
    T* abrir(QPointer<T>& janela)
    {
        // Storing the window in the fixture's member is what lets TearDown delete it, even when an
        // assertion ends the test early. Waiting for activation matters because the focus checks
        // and key presses need an active window.
        janela = TfrmUniversal::Criar<T>();
        janela->show();
        janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        return janela;
    }
    void parcela(int empresa, int idvenda, const char* doc, int dias, int valor)
    {
        // The customer and invoice number are fixed, so rows differ only by company, sale,
        // document, due date and amount. :VALOR fills both the amount and the balance, which
        // leaves the whole instalment open.
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, IDVENDA, NOTAFISCAL, DOCUMENTO, DATA, "
                                    "VENCIMENTO, VALOR, VALOR_SALDO, QUITADO, ESPECIE) VALUES (:E, 12, :V, '555', :D, "
                                    "CURRENT_DATE, :VENC, :VALOR, :VALOR, 'NAO', 'CREDITOLOJA')"),
                     {{QStringLiteral("E"), empresa},
                      {QStringLiteral("V"), idvenda},
                      {QStringLiteral("D"), QString::fromUtf8(doc)},
                      {QStringLiteral("VENC"), QDate::currentDate().addDays(dias)},
                      {QStringLiteral("VALOR"), Money(valor)}});
    }
    // The title of the preview the next action shows, and whether it offers the PDF.
    void esperarPrevia(QString* titulo, bool* comPdf)
    {
        // Call it before the action that opens the preview. Both pointers are written while the
        // dialog is up, so the targets must outlive that action. comPdf is only ever set to true,
        // so the caller starts it at false.
        script.then(ui::answer::inspect(
            [titulo, comPdf](QDialog& d) {
                EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&d), nullptr);
                *titulo = d.windowTitle();
                for (QToolBar* barra : d.findChildren<QToolBar*>())
                    for (QAction* a : barra->actions())
                        if (a->text() == u"Documento PDF") *comPdf = true;
            },
            ui::answer::reject()));
    }

    QPointer<TFrmRelCtaReceber> relatorio;
    QPointer<TFrmCarneImprimir> carne;
};

TEST_F(JanelasRelatoriosReceberTest, ReportDialogGathersItsFilterAndPreviewsTheReport)
{
    TFrmRelCtaReceber* w = abrir(relatorio);
    const QDate hoje = QDate::currentDate();
    EXPECT_EQ(w->edtDataIni->text(), hoje.addDays(-90).toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(w->edtDataFim->text(), hoje.addDays(90).toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(w->rgRelatorios->button(0)->text(), QStringLiteral("&Extrato de Contas a Receber"));
    EXPECT_EQ(w->rgRelatorios->itemIndex(), 0);
    const std::pair<QCheckBox*, TIDBEditDialog*> pares[] = {
        {w->chkClientes, w->edtCliente},  {w->chkRepres, w->edtVendedor},       {w->chkFormaPagto, w->edtFormaPagto},
        {w->chkCarteira, w->edtCarteira}, {w->chkContaCaixa, w->edtContaCaixa}, {w->chkContaBancaria, w->edtContaCorrente}};
    // Each "all" box starts checked, and a checked box keeps its lookup disabled. The trace names
    // the pair that failed.
    for (const auto& [chk, edt] : pares) {
        SCOPED_TRACE(chk->objectName().toStdString());
        EXPECT_TRUE(chk->isChecked());
        EXPECT_FALSE(edt->isEnabled());
    }

    // Unchecking "Todos os Clientes" enables its lookup and focuses it; a code shows its name.
    w->chkClientes->click();
    EXPECT_TRUE(w->edtCliente->isEnabled());
    // Focus and the customer's name may arrive through the event loop, hence the waits of up to
    // two seconds instead of immediate checks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->edtCliente->hasFocus(); }, 2000));
    QTest::keyClicks(w->edtCliente, QStringLiteral("12"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->edtNomeCliente->text() == u"JOAO DA SILVA"; }, 2000));
    w->rgOrdem->setItemIndex(2);
    w->rgRestricao->setItemIndex(1);
    // The radio positions reach the filter in two ways: position 2 of rgOrdem stays a number,
    // while position 1 of rgRestricao becomes the text SIM.
    TFiltroRelatorioReceber f = w->Filtro();
    EXPECT_EQ(f.Empresa, 1);
    EXPECT_EQ(f.DataIni, hoje.addDays(-90));
    EXPECT_FALSE(f.ChkClientes);
    EXPECT_EQ(f.Cliente, QStringLiteral("12"));
    EXPECT_TRUE(f.ChkRepres);
    EXPECT_EQ(f.AgruparIndex, 2);
    EXPECT_EQ(f.RestricaoCredito, QStringLiteral("SIM"));
    // Checking the box again drops the customer filter for the reports that follow.
    w->chkClientes->click();
    EXPECT_FALSE(w->edtCliente->isEnabled());

    // A date that is not one stops the report.
    w->edtDataIni->setText(QStringLiteral("31/02/2025"));
    // The acceptance answers the error message, which is then looked for among the texts shown.
    script.then(ui::answer::accept());
    w->btnImprimir->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("'31/02/2025' não é uma data válida")));

    // The open-titles report in its preview, with the PDF.
    w->edtDataIni->setText(hoje.addDays(-90).toString(QStringLiteral("dd/MM/yyyy")));
    // A valid date has to be back in the field before this, or the previous error would stop the
    // report again.
    w->rgRelatorios->setItemIndex(1);
    QString titulo;
    bool comPdf = false;
    esperarPrevia(&titulo, &comPdf);
    w->btnImprimir->click();
    EXPECT_EQ(titulo, QStringLiteral("Contas a Receber"));
    EXPECT_TRUE(comPdf);

    // The database refusing the read: a Portuguese message, never the statement.
    conn.execute(QStringLiteral("DROP VIEW VIEW_FIN_CTARECEBER"));
    script.then(ui::answer::accept());
    w->btnImprimir->click();
    const QString texto = mostradas().join(u'|');
    EXPECT_TRUE(texto.contains(QStringLiteral("Erro ao gerar relatório: Não foi possível ler os títulos a receber")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("SELECT"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("VIEW_FIN_CTARECEBER"))) << texto.toStdString();
}

TEST_F(JanelasRelatoriosReceberTest, BookletSearchesTheCompanysInstalmentsAndListsTheChosenSale)
{
    parcela(1, 555, "555/001", 30, 100);
    parcela(1, 555, "555/002", 60, 100);
    parcela(1, 555, "555/003", 90, 100);
    // It carries the same sale, document and customer as the first instalment, so only the company
    // tells them apart.
    parcela(2, 555, "555/001", 30, 777);
    TFrmCarneImprimir* w = abrir(carne);
    EXPECT_EQ(w->grdBoletos->rowCount(), 0);

    // F9 before any search previews an empty booklet.
    QString titulo;
    bool comPdf = false;
    esperarPrevia(&titulo, &comPdf);
    QTest::keyClick(w, Qt::Key_F9);
    EXPECT_EQ(titulo, QStringLiteral("Carnês para Pagamento"));

    // Starting at -1 tells a search dialog that did not appear from one that found nothing.
    int listadas = -1;
    script.then(ui::answer::inspect(
        [&listadas](QDialog& dlg) {
            // The cast is unchecked and relies on F8 opening this dialog type. The lower-case text
            // has to find JOAO DA SILVA, and the count is read before btnOK closes the dialog.
            auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
            d.edtValue01->setText(QStringLiteral("joao"));
            d.SearchClick();
            listadas = d.SearchDataSet->recordCount();
        },
        ui::answer::click(QStringLiteral("btnOK"))));
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_EQ(listadas, 3) << "the other company's instalment is not offered";
    // Fatal, because item() returns null for a missing row and the loop below dereferences it.
    ASSERT_EQ(w->grdBoletos->rowCount(), 3);
    QStringList docs;
    for (int i = 0; i < 3; ++i) docs << w->grdBoletos->item(i, 3)->text();
    // The latest due date comes first: 90, 60, then 30 days ahead.
    EXPECT_EQ(docs, QStringList({"555/003", "555/002", "555/001"}));
    EXPECT_EQ(w->grdBoletos->item(0, 5)->text(), QStringLiteral("100,00"));

    // Cleared so that the title left by the first preview cannot satisfy the check below.
    titulo.clear();
    esperarPrevia(&titulo, &comPdf);
    QTest::keyClick(w, Qt::Key_F9);
    EXPECT_EQ(titulo, QStringLiteral("Carnês para Pagamento"));
    EXPECT_TRUE(comPdf);
}

} // namespace
