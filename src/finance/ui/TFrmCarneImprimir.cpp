/*
 * Drives the instalment booklet screen from search to preview. The constructor prepares a hidden
 * TIDBEditDialog that serves only as the search dialog, and FormCreate gives it a query limited to
 * the selected company. A search yields one CODIGO, which AbrirParcelas turns into the rows of
 * FParcelas and the grid. The booklet is then built from FParcelas as it stands, without a new
 * query, so what is previewed is what was last listed. The buttons and the F8 and F9 keys run the
 * same two methods.
 */
#include "TFrmCarneImprimir.h"

#include "TFrmRelatorioCarne.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::ui::named;

// Builds the widgets and the search dialog without running a query; the company filter is added
// later by FormCreate.
TFrmCarneImprimir::TFrmCarneImprimir(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmCarneImprimir"));
    setWindowTitle(QStringLiteral("Carnês para Pagamento"));
    resize(860, 480);
    auto* v = new QVBoxLayout(this);
    grdBoletos = named<QTableWidget>(QStringLiteral("grdBoletos"), this, 0, 6);
    // The order of these headers must match the order of the celulas array in AbrirParcelas, which
    // fills the columns by position.
    grdBoletos->setHorizontalHeaderLabels({QStringLiteral("Cliente"), QStringLiteral("Data"), QStringLiteral("Vencimento"),
                                           QStringLiteral("Documento"), QStringLiteral("Noa Fiscal"), QStringLiteral("Valor")});
    grdBoletos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBoletos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBoletos->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdBoletos->verticalHeader()->hide();
    v->addWidget(grdBoletos, 1);
    auto* botoes = new QHBoxLayout();
    btnProcurar = zorv::ui::pushButton(this, "btnProcurar", QStringLiteral("F8 - Procurar... "), botoes);
    btnGerar = zorv::ui::pushButton(this, "btnGerar", QStringLiteral("F9 - Gerar Carnês.."), botoes);
    botoes->addStretch();
    btnFechar = zorv::ui::pushButton(this, "btnFechar", QStringLiteral("Fechar"), botoes);
    v->addLayout(botoes);

    // Stays null when there is no data module; the form can still be built, and AbrirParcelas then
    // lists nothing.
    zorv::db::Connection* c = dmConexao ? &dmConexao->DBConexao : nullptr;
    edtProcurar = new TIDBEditDialog(this);
    edtProcurar->setObjectName(QStringLiteral("edtProcurar"));
    edtProcurar->hide();
    edtProcurar->SetConnection(c);
    edtProcurar->SetConnectionDialog(c);
    edtProcurar->DialogCaption = QStringLiteral("Pesquisa");
    edtProcurar->DialogWidth = 900;
    // CODIGO is also the field btnProcurarClick reads from the chosen row, so the two names have
    // to change together.
    edtProcurar->SQLdbCampoParametro = QStringLiteral("CODIGO");
    auto& campos = edtProcurar->SearchDialogFieldList();
    // Names, document, bank number and seller are searched with scContains; the invoice number,
    // dates and value use scEqual.
    campos.Add(QStringLiteral("NOME_CLIENTE"), QStringLiteral("NOME_CLIENTE"), QStringLiteral("CLIENTE:"), 40, {}, 0, ftString,
               true, scContains);
    campos.Add(QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO:"), 15, {}, 0, ftString, true,
               scContains);
    campos.Add(QStringLiteral("NOTAFISCAL"), QStringLiteral("NOTAFISCAL"), QStringLiteral("NOTA FISCAL:"), 12, {}, 0, ftString,
               true, scEqual);
    campos.Add(QStringLiteral("NOSSONUMERO"), QStringLiteral("NOSSONUMERO"), QStringLiteral("NOSSO NUMERO:"), 15, {}, 0, ftString,
               true, scContains);
    campos.Add(QStringLiteral("NOME_VENDEDOR"), QStringLiteral("NOME_VENDEDOR"), QStringLiteral("VENDEDOR:"), 30, {}, 0, ftString,
               true, scContains);
    campos.Add(QStringLiteral("DATA"), QStringLiteral("DATA"), QStringLiteral("DATA:"), 12, {}, 0, ftDate, false, scEqual);
    campos.Add(QStringLiteral("VENCIMENTO"), QStringLiteral("VENCIMENTO"), QStringLiteral("VENCIMENTO:"), 12, {}, 0, ftDate,
               false, scEqual);
    campos.Add(QStringLiteral("VALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR:"), 12, QStringLiteral("###,##0.00"), 0,
               ftFloat, false, scEqual);

    connect(btnProcurar, &QPushButton::clicked, this, [this] { btnProcurarClick(); });
    connect(btnGerar, &QPushButton::clicked, this, [this] { btnGerarClick(); });
    connect(btnFechar, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
}

// Gives 0 when no company is selected, and that 0 goes into the queries as the company filter.
int TFrmCarneImprimir::Empresa() const
{
    return SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
}

// The search query takes the company once, here, while AbrirParcelas and btnGerarClick ask for it
// on each call.
void TFrmCarneImprimir::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName());
    // The search lists the company's instalments only.
    edtProcurar->SearchQuery = TRelatoriosReceber::ConsultaPesquisaCarne(Empresa());
}

bool TFrmCarneImprimir::FormKeyDown(QKeyEvent* AEvento)
{
    // With Ctrl or Alt held, the keys go straight to the base class. Shift is not tested, so
    // Shift+F8 searches too.
    if (!(AEvento->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (AEvento->key() == Qt::Key_F8) {
            btnProcurarClick();
            return true;
        }
        if (AEvento->key() == Qt::Key_F9) {
            btnGerarClick();
            return true;
        }
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

// If the read throws, FParcelas and the grid keep their former content, because the assignment
// comes after the query; the exception is left to the caller.
void TFrmCarneImprimir::AbrirParcelas(int ACodigo)
{
    FParcelas =
        dmConexao ? TRelatoriosReceber::ParcelasCarne(dmConexao->DBConexao, Empresa(), ACodigo) : std::vector<TParcelaCarne>{};
    grdBoletos->setRowCount(int(FParcelas.size()));
    const QString fd = QStringLiteral("dd/MM/yyyy");
    for (int i = 0; i < int(FParcelas.size()); ++i) {
        const TParcelaCarne& p = FParcelas[std::size_t(i)];
        const QString celulas[] = {p.NomeCliente, p.Data.toString(fd), p.Vencimento.toString(fd),
                                   p.Documento,   p.NotaFiscal,        p.Valor.format(2)};
        for (int k = 0; k < 6; ++k) {
            auto* item = new QTableWidgetItem(celulas[k]);
            if (k == 5) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces.
            grdBoletos->setItem(i, k, item);
        }
    }
}

void TFrmCarneImprimir::btnProcurarClick()
{
    try {
        // Cancelling the search leaves the current list untouched.
        if (!edtProcurar->Execute()) return;
        AbrirParcelas(edtProcurar->ResultFieldAsInteger(QStringLiteral("CODIGO")));
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_PESQUISA_CARNE"), zorv::messageOf(e));
        // The log gets the full message, but the user sees it only for a TErroDominio; other
        // failures show a general text.
        const QString motivo = dynamic_cast<const TErroDominio*>(&e) ? zorv::messageOf(e)
                                                                     : QStringLiteral("não foi possível pesquisar as parcelas.");
        TSistemaMensagens::Informar(QStringLiteral("Erro ao pesquisar carnês: ") + motivo, QStringLiteral("Erro"));
    }
}

// With nothing listed, the report is still opened with an empty FParcelas.
void TFrmCarneImprimir::btnGerarClick()
{
    try {
        const QString cedente = dmConexao ? TRelatoriosReceber::RazaoSocial(dmConexao->DBConexao, Empresa()) : QString();
        // The report object is a temporary, destroyed as soon as Visualizar returns.
        TFrmRelatorioCarne(FParcelas, cedente).Visualizar(this);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_GERAR_CARNE"), zorv::messageOf(e));
        TSistemaMensagens::Informar(QStringLiteral("Erro ao gerar relatório: ") + zorv::messageOf(e), QStringLiteral("Erro"));
    }
}
