/*
 * Runs the settlement and reversal of card receivables from two grids, one of open rows and one of
 * settled rows. AtualizarGrades loads both lists and draws row r from list element r, so the
 * actions go from a grid row back to its record by index. A single row is reread and handed to a
 * dialog that posts by itself, while the batch dialog only checks its input and leaves the posting
 * to the window. Marks on open rows exist only as the grid's selection, and the check boxes merely
 * mirror it. After a posting, refused or done, the lists are loaded again, so indexes taken
 * earlier must not be reused.
 */
#include "TFrmControleCartao.h"

#include "GradeFinanceira.h"
#include "LookupFinanceiro.h"
#include "lookup/TIDBEditDialog.h"

#include "domain/TErrosDominio.h"
#include "domain/TFormatos.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::Money;

namespace {

using programa::conexao;

// The parent owns the returned field, so callers keep a plain pointer and never delete it.
QLineEdit* somenteLeitura(QWidget* parent, const char* nome)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    return e;
}

// Each item carries the account code as its data, which is what the dialogs read back on
// confirming.
void preencherContas(QComboBox* cb, const QList<TContaCartao>& contas, int atual)
{
    cb->clear();
    for (const TContaCartao& c : contas) cb->addItem(c.Texto, c.Codigo);
    // An account of 0 leaves the combo with nothing chosen, and so does a code missing from the
    // list, because findData then returns -1. Without this, Qt would leave the first account
    // selected as if the user had picked it.
    cb->setCurrentIndex(atual > 0 ? cb->findData(atual) : -1);
}

// Rebuilds a grid from ready-made texts; valores holds the column indexes to align right, counted
// from 0.
void preencher(QTableWidget* g, const QList<QStringList>& linhas, const QList<int>& valores)
{
    // Selection belongs to row positions, not to records. If it survived the refill, a mark on old
    // row 3 would land on whatever record now sits in row 3.
    g->clearSelection();
    g->setRowCount(int(linhas.size()));
    for (int r = 0; r < linhas.size(); ++r)
        for (int c = 0; c < linhas.at(r).size(); ++c) {
            // setItem hands the item to the grid, which deletes the one it replaces, so refilling
            // leaks nothing.
            auto* item = new QTableWidgetItem(linhas.at(r).at(c));
            if (valores.contains(c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    // NoUpdate makes row 0 current without selecting it, so a freshly loaded grid has a current
    // row but no marks. Column 1 is used because column 0 of the open grid is the check box.
    if (!linhas.isEmpty()) g->setCurrentCell(0, 1, QItemSelectionModel::NoUpdate);
}

} // namespace

// ---- the single dialog ---------------------------------------------------------------------

TFrmBaixarCartao::TFrmBaixarCartao(TContextoFinanceiro aContexto, TCartaoBaixa aLinha, TModoBaixaCartao aModo, QWidget* parent)
    : QDialog(parent), FContexto(std::move(aContexto)), FLinha(std::move(aLinha))
{
    // The constructor builds the fields, fills them from the row it received, and last sets what
    // the mode allows. Both modes share this layout; nothing is posted until one of the two
    // actions runs.
    setObjectName(QStringLiteral("FrmBaixarCartao"));
    setWindowTitle(QStringLiteral("Baixar de Cartão"));
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Baixa de Parcela Cartão"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    v->addWidget(titulo);
    pnlCampos = new QWidget(this);
    pnlCampos->setObjectName(QStringLiteral("pnlCampos"));
    auto* f = new QFormLayout(pnlCampos);
    edtVencimento = somenteLeitura(pnlCampos, "edtVencimento");
    edtDocumento = somenteLeitura(pnlCampos, "edtDocumento");
    edtValorDocumento = somenteLeitura(pnlCampos, "edtValorDocumento");
    edtValorDocumento->setAlignment(Qt::AlignRight);
    edtTarifa = campoValor(pnlCampos, "edtTarifa");
    edtDataRecebimento = new QDateEdit(pnlCampos);
    edtDataRecebimento->setObjectName(QStringLiteral("edtDataRecebimento"));
    edtDataRecebimento->setCalendarPopup(true);
    edtDataRecebimento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The received value is the net the bank gets: shown, never typed apart from the fee.
    edtValorRecebido = somenteLeitura(pnlCampos, "edtValorRecebido");
    edtValorRecebido->setAlignment(Qt::AlignRight);
    cbEmpresa = new QComboBox(pnlCampos);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    // The combo holds just the company of the context and stays disabled, because the posting
    // takes the company from FContexto and not from this field.
    cbEmpresa->setEnabled(false);
    cbConta = new QComboBox(pnlCampos);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    // The plan's classification text, typed or found with F8; its name beside it.
    const TLookupFinanceiro plano = LookupPlanoContasTexto(pnlCampos, "edtPlanoContas", &conexao());
    // The lookup builds both fields inside its own container; the form row below adds that
    // container, plano.Caixa, so the two stay side by side.
    edtPlanoContas = plano.Codigo;
    edtPlanoContasNome = plano.Nome;
    mmHistorico = new QPlainTextEdit(pnlCampos);
    mmHistorico->setObjectName(QStringLiteral("mmHistorico"));
    f->addRow(QStringLiteral("Vencimento:"), edtVencimento);
    f->addRow(QStringLiteral("Documento:"), edtDocumento);
    f->addRow(QStringLiteral("Valor Documento"), edtValorDocumento);
    f->addRow(QStringLiteral("Tarifa"), edtTarifa);
    f->addRow(QStringLiteral("Data Recebimento"), edtDataRecebimento);
    f->addRow(QStringLiteral("Valor Recebido"), edtValorRecebido);
    f->addRow(QStringLiteral("Empresa Destino"), cbEmpresa);
    f->addRow(QStringLiteral("Conta Bancária"), cbConta);
    f->addRow(QStringLiteral("Plano de Contas"), plano.Caixa);
    f->addRow(QStringLiteral("Histórico"), mmHistorico);
    v->addWidget(pnlCampos);
    auto* botoes = new QHBoxLayout();
    btnBaixar = zorv::ui::pushButton(this, "btnBaixar", QStringLiteral("&Baixar (F4)"), botoes);
    btnEstornar = zorv::ui::pushButton(this, "btnEstornar", QStringLiteral("Estornar (F6)"), botoes);
    btnSair = zorv::ui::pushButton(this, "btnSair", QStringLiteral("Sai&r (Esc)"), botoes);
    // Push buttons in a QDialog are auto-default, so Enter in a field could press one of them.
    // Turning that off keeps Enter from settling or reversing by accident.
    for (QPushButton* b : {btnBaixar, btnEstornar, btnSair}) b->setAutoDefault(false);
    v->addLayout(botoes);
    connect(btnBaixar, &QPushButton::clicked, this, [this] { actBaixar(); });
    connect(btnEstornar, &QPushButton::clicked, this, [this] { actEstornar(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtTarifa, &QLineEdit::editingFinished, this, [this] { CalcularValorLiquido(); });
    // textEdited fires only for typing, not for setText, so filling the fee further down does not
    // recalculate; the explicit call at the end of the constructor does that.
    connect(edtTarifa, &QLineEdit::textEdited, this, [this] { CalcularValorLiquido(); });

    const bool baixar = aModo == TModoBaixaCartao::Baixar;
    edtVencimento->setText(TFormatos::TextoData(FLinha.Vencimento));
    edtDocumento->setText(FLinha.Documento);
    edtValorDocumento->setText(FLinha.Valor.format(2));
    edtTarifa->setText(FLinha.Tarifa.format(2));
    // A settlement proposes today. A reversal shows the recorded payment date, and falls back to
    // today only when the row has no valid one.
    edtDataRecebimento->setDate(baixar || !FLinha.Pagamento.isValid() ? QDate::currentDate() : FLinha.Pagamento);
    edtPlanoContas->setText(FLinha.PlanoConta);
    mmHistorico->setPlainText(FLinha.Historico);
    // A failure here does not stop the dialog from opening; the combos just keep what was loaded
    // before it, possibly nothing.
    try {
        cbEmpresa->addItem(TControleCartao::TextoEmpresa(conexao(), FContexto.Empresa), FContexto.Empresa);
        preencherContas(cbConta, TControleCartao::Contas(conexao(), FContexto.Empresa), FLinha.Conta);
    } catch (const std::exception& e) {
        TSistemaMensagens::LogarExcecao(e, QStringLiteral("Erro ao abrir formulário de baixa"));
    }
    CalcularValorLiquido();
    // Must come after the calculation: a reversal shows the amount recorded as paid, which
    // overwrites the net just computed from the fee.
    if (!baixar) edtValorRecebido->setText(FLinha.ValorPago.format(2));
    btnBaixar->setEnabled(baixar);
    btnEstornar->setEnabled(!baixar);
    // In reversal mode the whole panel is disabled and the fields become a display. The buttons
    // are children of the dialog, not of the panel, so they keep working.
    pnlCampos->setEnabled(baixar);
}

// Derives the received value from the document value and the fee as typed at this moment; it
// writes only to the screen and leaves FLinha untouched.
void TFrmBaixarCartao::CalcularValorLiquido()
{
    edtValorRecebido->setText(TControleCartao::CalcularValorLiquido(FLinha.Valor, centavosDe(edtTarifa)).format(2));
}

// Collects the fields, has them checked, posts, and closes with Accepted only if the posting did
// not throw.
void TFrmBaixarCartao::actBaixar()
{
    // F4 calls this method directly, without going through the button, so the button's enabled
    // state must be tested here or the key would settle a row opened for reversal.
    if (!btnBaixar->isEnabled()) return;
    if (FLinha.Codigo <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Primeiro você deve localize um documento"));
        return;
    }
    CalcularValorLiquido();
    TDadosBaixaCartao d;
    d.Codigo = FLinha.Codigo;
    d.DataPagamento = edtDataRecebimento->date();
    d.Tarifa = centavosDe(edtTarifa);
    // No account chosen is passed on as 0, and Conferir judges it along with the other fields.
    d.Conta = cbConta->currentIndex() < 0 ? 0 : cbConta->currentData().toInt();
    d.PlanoConta = edtPlanoContas->text();
    d.Historico = mmHistorico->toPlainText();
    // Conferir returns a value only when it refuses; the message is shown first, then the focus
    // moves to the field it names, and the dialog stays open for correction.
    if (const auto recusa = TControleCartao::Conferir(FLinha, d)) {
        TSistemaMensagens::Informar(recusa->Mensagem);
        switch (recusa->Campo) {
        case TCampoCartao::DataPagamento: edtDataRecebimento->setFocus(); break;
        // The received value is read-only, so a complaint about it sends the user to the fee, the
        // field from which it is derived.
        case TCampoCartao::ValorPago: edtTarifa->setFocus(); break;
        case TCampoCartao::Conta: cbConta->setFocus(); break;
        case TCampoCartao::Nenhum: break;
        }
        return;
    }
    TResultadoBaixaCartao r;
    try {
        r = TControleCartao::Baixar(conexao(), FContexto, d);
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao baixar documento"), zorv::messageOf(e));
        // Returning without accept keeps the dialog and the typed data on screen, so the user can
        // try again or leave.
        return;
    }
    TSistemaMensagens::Avisar(TControleCartao::MensagemBaixa(r));
    accept();
}

// Reverses by the row's code alone; the fields on screen are not read.
void TFrmBaixarCartao::actEstornar()
{
    // F6 arrives here even when the button is disabled, so this test keeps a row opened for
    // settlement from being reversed.
    if (!btnEstornar->isEnabled()) return;
    if (FLinha.Codigo <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Primeiro você deve localizar um documento"));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Baixa Cartão\rConfirma estorno do documento?"),
                                      QStringLiteral("Confirmação")))
        return;
    TResultadoEstornoCartao r;
    try {
        r = TControleCartao::Estornar(conexao(), FContexto, FLinha.Codigo);
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao estornar documento"), zorv::messageOf(e));
        return;
    }
    TSistemaMensagens::Avisar(TControleCartao::MensagemEstorno(r.Documento));
    accept();
}

// The two function keys are consumed here; everything else goes to QDialog, which is what makes
// Esc close the dialog.
void TFrmBaixarCartao::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F4: actBaixar(); return;
    case Qt::Key_F6: actEstornar(); return;
    default: QDialog::keyPressEvent(e);
    }
}

// ---- the batch dialog ----------------------------------------------------------------------

TFrmBaixarCartaoLote::TFrmBaixarCartaoLote(const QList<TContaCartao>& aContas, QWidget* parent) : QDialog(parent)
{
    // The caller must set the four public sums and then call CarregarDados before showing the
    // dialog; the constructor leaves the figures blank.
    setObjectName(QStringLiteral("FrmBaixarCartaoLote"));
    setWindowTitle(QStringLiteral("Baixa em Lote - Cartões"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout();
    edtDataPagamento = new QDateEdit(QDate::currentDate(), this);
    edtDataPagamento->setObjectName(QStringLiteral("edtDataPagamento"));
    edtDataPagamento->setCalendarPopup(true);
    edtDataPagamento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cbConta = new QComboBox(this);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    // With 0 as the current account the combo opens with nothing chosen, so the account is a
    // deliberate pick.
    preencherContas(cbConta, aContas, 0);
    edtValorBanco = campoValor(this, "edtValorBanco");
    edtQuantidade = somenteLeitura(this, "edtQuantidade");
    edtValorBruto = somenteLeitura(this, "edtValorBruto");
    edtTotalTaxas = somenteLeitura(this, "edtTotalTaxas");
    edtValorLiquido = somenteLeitura(this, "edtValorLiquido");
    edtDiferenca = somenteLeitura(this, "edtDiferenca");
    for (QLineEdit* e : {edtQuantidade, edtValorBruto, edtTotalTaxas, edtValorLiquido, edtDiferenca})
        e->setAlignment(Qt::AlignRight);
    f->addRow(QStringLiteral("Data do Pagamento:"), edtDataPagamento);
    f->addRow(QStringLiteral("Conta Bancária:"), cbConta);
    f->addRow(QStringLiteral("Valor Recebido no Banco:"), edtValorBanco);
    f->addRow(QStringLiteral("Quantidade Selecionada:"), edtQuantidade);
    f->addRow(QStringLiteral("Valor Bruto Total:"), edtValorBruto);
    f->addRow(QStringLiteral("Total de Taxas:"), edtTotalTaxas);
    f->addRow(QStringLiteral("Valor Líquido Total:"), edtValorLiquido);
    f->addRow(QString(), edtDiferenca);
    v->addLayout(f);
    auto* botoes = new QHBoxLayout();
    btnConfirmar = zorv::ui::pushButton(this, "btnConfirmar", QStringLiteral("Confirmar"), botoes);
    btnCancelar = zorv::ui::pushButton(this, "btnCancelar", QStringLiteral("Cancelar"), botoes);
    btnConfirmar->setDefault(true);
    v->addLayout(botoes);
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { actConfirmar(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires on setText, unlike textEdited, so the difference follows both the
    // typing and the value proposed by CarregarDados.
    connect(edtValorBanco, &QLineEdit::textChanged, this, [this] { AtualizarDiferenca(); });
}

Money TFrmBaixarCartaoLote::ValorBanco() const
{
    return centavosDe(edtValorBanco);
}

void TFrmBaixarCartaoLote::CarregarDados()
{
    edtQuantidade->setText(QString::number(FQuantidade));
    edtValorBruto->setText(FValorBruto.format(2));
    edtTotalTaxas->setText(FTotalTaxas.format(2));
    edtValorLiquido->setText(FValorLiquido.format(2));
    edtValorBanco->setText(FValorLiquido.format(2));
    // Setting the bank value normally refreshes the difference through the signal, but Qt emits
    // nothing when the text is unchanged. This call covers that case.
    AtualizarDiferenca();
}

// Subtracts the selected net from the bank value, so a shortfall is negative: 970.00 received
// against a net of 975.50 shows a difference of -5.50.
void TFrmBaixarCartaoLote::AtualizarDiferenca()
{
    const Money diferenca = ValorBanco() - FValorLiquido;
    edtDiferenca->setText(diferenca.format(2));
    // The colour uses the same TemDiferenca test as actConfirmar, so the red figure and the
    // confirmation question go together.
    edtDiferenca->setStyleSheet(TControleCartao::TemDiferenca(ValorBanco(), FValorLiquido) ? QStringLiteral("color: red;")
                                                                                           : QStringLiteral("color: green;"));
}

// Validates and closes, but posts nothing. BaixarEmLote reads the fields after the dialog is
// accepted, so they must still hold the values checked here.
void TFrmBaixarCartaoLote::actConfirmar()
{
    TDadosLoteCartao d;
    d.DataPagamento = edtDataPagamento->date();
    d.Conta = cbConta->currentIndex() < 0 ? 0 : cbConta->currentData().toInt();
    d.ValorBanco = ValorBanco();
    if (const auto recusa = TControleCartao::ConferirLote(d)) {
        TSistemaMensagens::Informar(recusa->Mensagem);
        switch (recusa->Campo) {
        case TCampoCartao::DataPagamento: edtDataPagamento->setFocus(); break;
        case TCampoCartao::Conta: cbConta->setFocus(); break;
        // Refusals that name neither the date nor the account put the focus on the bank value.
        default: edtValorBanco->setFocus(); break;
        }
        return;
    }
    // The question is asked only when there is a difference; answering no returns to the dialog
    // with the data intact.
    if (TControleCartao::TemDiferenca(d.ValorBanco, FValorLiquido)
        && !TSistemaMensagens::Confirmar(TControleCartao::PerguntaDiferenca(d.ValorBanco, FValorLiquido),
                                         QStringLiteral("Confirmação")))
        return;
    accept();
}

// ---- the window ----------------------------------------------------------------------------

TFrmControleCartao::TFrmControleCartao(QWidget* parent) : TfrmUniversal(parent)
{
    // Builds the window without touching the database; the first load waits for FormCreate, when
    // the company is known.
    setObjectName(QStringLiteral("FrmControleCartao"));
    setWindowTitle(QStringLiteral("Controle de Cartão de Credito e Debito"));
    resize(1000, 600);
    auto* v = new QVBoxLayout(this);
    auto* meio = new QHBoxLayout();
    auto* esquerda = new QVBoxLayout();
    connect(zorv::ui::pushButton(this, "btnCartao", QStringLiteral("Cartão"), esquerda), &QPushButton::clicked, this,
            [this] { MostrarPagina(Cartao); });
    connect(zorv::ui::pushButton(this, "btnHistorico", QStringLiteral("Histórico"), esquerda), &QPushButton::clicked, this,
            [this] { MostrarPagina(Historico); });
    esquerda->addStretch();
    connect(zorv::ui::pushButton(this, "btnSair", QStringLiteral("Sair | Esc."), esquerda), &QPushButton::clicked, this,
            [this] { FecharJanela(); });
    meio->addLayout(esquerda);

    Paginas = new QStackedWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    GridCartao =
        gradeFinanceira(Paginas, "GridCartao",
                        {QStringLiteral("☑"), QStringLiteral("Nota Nº"), QStringLiteral("Data Venda"), QStringLiteral("Número"),
                         QStringLiteral("NSU"), QStringLiteral("Bandeira"), QStringLiteral("Tipo"), QStringLiteral("Histórico"),
                         QStringLiteral("Vencimento"), QStringLiteral("Tarifa"), QStringLiteral("Total")});
    // Several rows are marked at once (Ctrl/Shift + click, a click on the check box, Ctrl+A).
    GridCartao->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridCartao->setStyleSheet(
        QStringLiteral("QTableWidget::item:selected { background-color: rgb(204, 228, 255); color: black; }"));
    // Mouse events of a scroll area arrive at its viewport, not at the grid, so the filter has to
    // sit there to see the clicks.
    GridCartao->viewport()->installEventFilter(this);
    GridHistorico = gradeFinanceira(Paginas, "GridHistorico",
                                    {QStringLiteral("Nota Nº"), QStringLiteral("Data Venda"), QStringLiteral("Número"),
                                     QStringLiteral("NSU"), QStringLiteral("Bandeira"), QStringLiteral("Tipo"),
                                     QStringLiteral("Histórico"), QStringLiteral("Vencimento"), QStringLiteral("Tarifa"),
                                     QStringLiteral("Recebimento"), QStringLiteral("Valor Recebido")});
    // The pages must be added in the order of the Pagina enum, since MostrarPagina uses its value
    // as the stack index: Cartao is 0, Historico is 1.
    Paginas->addWidget(GridCartao);
    Paginas->addWidget(GridHistorico);
    meio->addWidget(Paginas, 1);
    v->addLayout(meio, 1);
    // Each change of selection, by mouse, keyboard or code, redraws the check boxes through this
    // one connection.
    connect(GridCartao->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { MostrarMarcas(); });

    auto* acoes = new QHBoxLayout();
    btnIncluir = zorv::ui::pushButton(this, "btnIncluir", QStringLiteral("Incluir"), acoes);
    btnBaixar = zorv::ui::pushButton(this, "btnBaixar", QStringLiteral("Baixar"), acoes);
    btnEstornar = zorv::ui::pushButton(this, "btnEstornar", QStringLiteral("Estornar"), acoes);
    btnVisualizar = zorv::ui::pushButton(this, "btnVisualizar", QStringLiteral("Visualizar"), acoes);
    // Card rows are born at the counter; the settlement dialogs show each row.
    btnIncluir->setEnabled(false);
    btnVisualizar->setEnabled(false);
    acoes->addStretch();
    v->addLayout(acoes);
    connect(btnBaixar, &QPushButton::clicked, this, [this] { actBaixar(); });
    connect(btnEstornar, &QPushButton::clicked, this, [this] { actEstornar(); });
}

void TFrmControleCartao::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName());
    // Company 1 stands in when there is no session or no company selected. The value is fixed here
    // for the life of the window and used by the later reads and postings.
    FIdEmpresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    // Without a database connection the window stays empty, as the page display below would
    // trigger a query.
    if (!dmConexao) return;
    MostrarPagina(Cartao);
}

// Packs who is posting, for which company and from which terminal. A missing session yields user 0
// and an empty name instead of a null access.
TContextoFinanceiro TFrmControleCartao::Contexto() const
{
    return {FIdEmpresa, SessaoUsuario ? SessaoUsuario->UsuarioID() : 0, SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString(),
            dmConexao ? dmConexao->NomeTerminal : QString()};
}

// Reloads both lists and redraws both grids, then sets the buttons. Grid row r must stay equal to
// list element r, so neither side may be sorted or filtered alone.
void TFrmControleCartao::AtualizarGrades()
{
    // Clearing first means a failed query shows an empty grid instead of old rows. If only the
    // second query fails, the open rows are still shown.
    FCartao.clear();
    FHistorico.clear();
    try {
        FCartao = TControleCartao::Listar(conexao(), FIdEmpresa, false);
        FHistorico = TControleCartao::Listar(conexao(), FIdEmpresa, true);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao carregar os cartões: ") + zorv::messageOf(e));
    }
    QList<QStringList> linhas;
    // The empty first text is needed: it creates the column 0 item on which MostrarMarcas draws
    // the check box.
    for (const TCartaoReceber& c : FCartao)
        linhas << QStringList{QString(),
                              c.NotaFiscal,
                              TFormatos::TextoData(c.Emissao),
                              c.Documento,
                              c.NSU,
                              c.Bandeira,
                              c.Especie,
                              c.Historico,
                              TFormatos::TextoData(c.Vencimento),
                              c.Tarifa.format(2),
                              c.Valor.format(2)};
    preencher(GridCartao, linhas, {9, 10});
    // The new items have no check state yet, and a refill with nothing selected emits no
    // selectionChanged, so the boxes must be drawn explicitly.
    MostrarMarcas();
    linhas.clear();
    for (const TCartaoReceber& c : FHistorico)
        linhas << QStringList{c.NotaFiscal,         TFormatos::TextoData(c.Emissao),
                              c.Documento,          c.NSU,
                              c.Bandeira,           c.Tipo,
                              c.Historico,          TFormatos::TextoData(c.Vencimento),
                              c.Tarifa.format(2),   TFormatos::TextoData(c.Pagamento),
                              c.ValorPago.format(2)};
    // This grid has no check box column, so the fee sits at index 8 instead of 9, and the received
    // value comes after the receipt date at 10.
    preencher(GridHistorico, linhas, {8, 10});
    if (!FHistorico.isEmpty()) GridHistorico->selectRow(0);
    btnBaixar->setEnabled(FPagina == Cartao && !FCartao.isEmpty());
    btnEstornar->setEnabled(FPagina == Historico && !FHistorico.isEmpty());
}

// Switches page and lets only the button that fits it be enabled, and only if that page has rows.
void TFrmControleCartao::MostrarPagina(Pagina aPagina)
{
    FPagina = aPagina;
    Paginas->setCurrentIndex(aPagina);
    btnBaixar->setEnabled(FPagina == Cartao && !FCartao.isEmpty());
    btnEstornar->setEnabled(FPagina == Historico && !FHistorico.isEmpty());
    // Queries only when both lists are empty, so changing pages normally reuses the loaded rows.
    // AtualizarGrades then sets the buttons again, since they were computed above from empty
    // lists.
    if (FCartao.isEmpty() && FHistorico.isEmpty()) AtualizarGrades();
}

// Copies the selection onto the check boxes, one way only. With rows 0 and 2 selected in a grid of
// four, boxes 0 and 2 are ticked and 1 and 3 are cleared.
void TFrmControleCartao::MostrarMarcas()
{
    const QModelIndexList marcadas = GridCartao->selectionModel()->selectedRows();
    QSet<int> linhas;
    for (const QModelIndex& i : marcadas) linhas.insert(i.row());
    for (int r = 0; r < GridCartao->rowCount(); ++r)
        if (QTableWidgetItem* item = GridCartao->item(r, 0)) {
            item->setCheckState(linhas.contains(r) ? Qt::Checked : Qt::Unchecked);
            // Without this flag Qt would toggle the box by itself on a click, and it could then
            // disagree with the selection.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
}

void TFrmControleCartao::MarcarTodos()
{
    if (FPagina != Cartao || GridCartao->rowCount() == 0) return;
    GridCartao->clearSelection();
    GridCartao->selectAll();
    // Moves the current cell to the first row while NoUpdate leaves all rows marked.
    GridCartao->setCurrentCell(0, 1, QItemSelectionModel::NoUpdate);
}

QList<TCartaoReceber> TFrmControleCartao::Marcados() const
{
    QList<int> linhas;
    for (const QModelIndex& i : GridCartao->selectionModel()->selectedRows()) linhas << i.row();
    // selectedRows follows the order in which rows were selected, not their place in the grid, so
    // the rows are sorted before being turned into records.
    std::sort(linhas.begin(), linhas.end());
    QList<TCartaoReceber> r;
    for (int l : linhas)
        if (l >= 0 && l < FCartao.size()) r << FCartao.at(l);
    return r;
}

void TFrmControleCartao::actBaixar()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("baixar cartões"))) return;
    if (FCartao.isEmpty()) return;
    // One mark is not a batch: with none or one, the current row goes to the single dialog. Right
    // after a load that is row 0, as preencher makes it current without marking it.
    if (Marcados().size() >= 2) {
        BaixarEmLote();
        return;
    }
    const int r = GridCartao->currentRow();
    if (r < 0 || r >= FCartao.size()) return;
    try {
        // The row is read again by its code, because the list may be older than the database; an
        // empty result means it is no longer found.
        const auto linha = TControleCartao::Ler(conexao(), FIdEmpresa, FCartao.at(r).Codigo);
        if (!linha) {
            TSistemaMensagens::Avisar(QStringLiteral("Registro não encontrado!"));
        } else {
            TFrmBaixarCartao d(Contexto(), *linha, TModoBaixaCartao::Baixar, this);
            zorv::ui::execModal(d);
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao abrir formulário de baixa"), zorv::messageOf(e));
    }
    // Runs even after a cancelled dialog or an error, so the grids show the stored state again.
    AtualizarGrades();
}

void TFrmControleCartao::BaixarEmLote()
{
    // The marks are read once, before the dialog, so the sums shown and the codes posted come from
    // the same rows.
    const QList<TCartaoReceber> marcados = Marcados();
    const TSomaCartoes soma = TControleCartao::Somar(marcados);
    if (soma.Quantidade == 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Nenhum registro selecionado!"));
        return;
    }
    // Declared outside the block so that it outlives the dialog; the dialog is destroyed before
    // the posting starts.
    TDadosLoteCartao d;
    {
        QList<TContaCartao> contas;
        try {
            contas = TControleCartao::Contas(conexao(), FIdEmpresa);
        } catch (const std::exception& e) {
            // A failure to read the accounts still opens the dialog, only with an empty account
            // list.
            TSistemaMensagens::LogarExcecao(e, QStringLiteral("Baixa em Lote - Cartões"));
        }
        TFrmBaixarCartaoLote dlg(contas, this);
        dlg.FQuantidade = soma.Quantidade;
        dlg.FValorBruto = soma.Bruto;
        dlg.FTotalTaxas = soma.Taxas;
        dlg.FValorLiquido = soma.Liquido;
        dlg.CarregarDados();
        // Cancelling returns before the reload, which keeps the marks for another try.
        if (zorv::ui::execModal(dlg) != QDialog::Accepted) return;
        d.DataPagamento = dlg.edtDataPagamento->date();
        d.Conta = dlg.cbConta->currentData().toInt();
        d.ValorBanco = dlg.ValorBanco();
        // The selected net travels with the bank value, so BaixarLote receives both sides of any
        // difference.
        d.LiquidoSelecionado = soma.Liquido;
    }
    for (const TCartaoReceber& c : marcados) d.Codigos << c.Codigo;
    if (d.Codigos.isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Erro ao obter códigos dos registros selecionados!"));
        return;
    }
    try {
        const TResultadoLoteCartao r = TControleCartao::BaixarLote(conexao(), Contexto(), d);
        TSistemaMensagens::Avisar(TControleCartao::MensagemLote(r));
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao baixar em lote"), zorv::messageOf(e));
    }
    // Reached after success and failure alike, so a failed batch also loses its marks and has to
    // be marked again.
    GridCartao->clearSelection();
    AtualizarGrades();
}

void TFrmControleCartao::actEstornar()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("estornar cartões"))) return;
    if (FHistorico.isEmpty()) return;
    const int r = GridHistorico->currentRow();
    if (r < 0 || r >= FHistorico.size()) return;
    // A copy, not a reference: AtualizarGrades clears FHistorico, and the batch text handed to
    // EstornarLote must not depend on that list.
    const TCartaoReceber atual = FHistorico.at(r);
    // A batch field that is empty or only spaces means a single settlement; otherwise the row
    // cannot be reversed alone here and its whole batch is taken.
    if (!atual.Lote.trimmed().isEmpty()) {
        EstornarLote(atual.Lote);
        return;
    }
    try {
        const auto linha = TControleCartao::Ler(conexao(), FIdEmpresa, atual.Codigo);
        if (!linha) {
            TSistemaMensagens::Avisar(QStringLiteral("Registro não encontrado!"));
        } else {
            TFrmBaixarCartao d(Contexto(), *linha, TModoBaixaCartao::Estornar, this);
            zorv::ui::execModal(d);
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao abrir formulário de baixa"), zorv::messageOf(e));
    }
    AtualizarGrades();
}

// Looks the batch up first, so the question can be built from its data, and posts only after a
// yes.
void TFrmControleCartao::EstornarLote(const QString& aLote)
{
    TLoteCartao lote;
    try {
        lote = TControleCartao::InfoLote(conexao(), FIdEmpresa, aLote);
    } catch (const TErroNaoEncontrado& e) {
        TSistemaMensagens::Avisar(e.message());
        return;
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao estornar lote"), zorv::messageOf(e));
        return;
    }
    if (!TSistemaMensagens::Confirmar(TControleCartao::PerguntaEstornoLote(lote), QStringLiteral("Confirmação"))) return;
    try {
        // Posts with the identifier returned by InfoLote, not with the text taken from the grid
        // row.
        const TResultadoEstornoLote r = TControleCartao::EstornarLote(conexao(), Contexto(), lote.Lote);
        TSistemaMensagens::Avisar(TControleCartao::MensagemEstornoLote(r));
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao estornar lote"), zorv::messageOf(e));
    }
    AtualizarGrades();
}

bool TFrmControleCartao::FormKeyDown(QKeyEvent* AEvento)
{
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+A goes to the base class. On the history
    // page the key is still consumed, though MarcarTodos does nothing there.
    if (AEvento->key() == Qt::Key_A && AEvento->modifiers() == Qt::ControlModifier) {
        MarcarTodos();
        return true;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

bool TFrmControleCartao::eventFilter(QObject* o, QEvent* e)
{
    // A click on the check box column marks or unmarks its row, leaving the others marked.
    if (o == GridCartao->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        const QModelIndex i = GridCartao->indexAt(m->position().toPoint());
        // Clicks with Ctrl or Shift, or on other columns, are left to the grid's own extended
        // selection.
        if (i.isValid() && i.column() == 0 && m->modifiers() == Qt::NoModifier) {
            // Toggles the full row, since selectedRows counts only rows selected in every column.
            // With rows 0 and 2 marked, a click on the box of row 2 leaves just row 0 marked.
            GridCartao->selectionModel()->select(i, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            // The clicked row becomes current even when it was just unmarked, without disturbing
            // the marks.
            GridCartao->selectionModel()->setCurrentIndex(GridCartao->model()->index(i.row(), 1), QItemSelectionModel::NoUpdate);
            // Consuming the press is essential: passed on, a plain click in extended selection
            // would drop the other marks and select this row alone.
            return true;
        }
    }
    return TfrmUniversal::eventFilter(o, e);
}
