/*
 * Shows a company's bank movements for a period and opens the dialogs that add to them or detail
 * them. The browser turns its filters into a TFiltroMovimentacoes, loads FLinhas through
 * TMovimentacaoBancaria and draws grid and totals from that list, so a grid row number is also an
 * index into it. The entry and transfer dialogs load their own accounts, validate what was typed,
 * then store it; when one is accepted, the browser reloads accounts and movements. Rules and
 * database work sit in TMovimentacaoBancaria, while this code gathers input, places the focus and
 * reports results.
 */
#include "TFrmMovimentacoesBancarias.h"

#include "GradeFinanceira.h"

#include "domain/TFormatos.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::Money;

namespace {

using programa::conexao;

// The plain boxes of the ledger's windows.
void mensagem(QWidget* parent, const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Movimentações Bancárias"), texto, QMessageBox::Ok,
                         QMessageBox::NoButton, parent);
}
// True only for an explicit Yes. No is the preselected answer, so a hasty Enter does not confirm
// anything.
bool pergunta(QWidget* parent, const QString& texto)
{
    return zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Movimentações Bancárias"), texto,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No, parent)
           == QMessageBox::Yes;
}

// Returns the new button so that the caller can connect its click in the same statement.
QPushButton* botao(QWidget* parent, QBoxLayout* l, const QString& texto, const char* nome)
{
    return zorv::ui::pushButton(parent, nome, texto, l);
}

// Fills an account box with a blank entry carrying code 0, then one entry per account carrying its
// code. The caption is the full description or the short name. Refilling puts the selection back
// on the blank entry and fires currentIndexChanged, so a list that a connected slot reads must be
// assigned before this call.
void preencherContas(QComboBox* cb, const QList<TContaBancaria>& contas, bool descricaoCompleta)
{
    cb->clear();
    cb->addItem(QString(), 0);
    for (const auto& c : contas) cb->addItem(descricaoCompleta ? c.Descricao : c.Nome, c.Codigo);
}

// Looks the balance up in the list already loaded, without asking the database again. The blank
// entry's code 0, or a code not in the list, gives zero.
Money saldoDe(const QList<TContaBancaria>& contas, int conta)
{
    for (const auto& c : contas)
        if (c.Codigo == conta) return c.Saldo;
    return Money();
}

// Translates the field named by a refusal into the widget of the calling dialog. A field outside
// the first four falls to the history. A dialog lacking one of the widgets passes nullptr, as the
// entry does for the destination, and the focus then stays where it is.
void focar(TCampoLancamento campo, QWidget* data, QWidget* conta, QWidget* destino, QWidget* valor, QWidget* historico)
{
    QWidget* w = campo == TCampoLancamento::Data      ? data
                 : campo == TCampoLancamento::Conta   ? conta
                 : campo == TCampoLancamento::Destino ? destino
                 : campo == TCampoLancamento::Valor   ? valor
                                                      : historico;
    if (w) w->setFocus();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// the browser

TFrmMovimentacoesBancarias::TFrmMovimentacoesBancarias(QWidget* parent) : TfrmUniversal(parent)
{
    // FormCreate hands this name on as the form's code, so it is more than a label for the widget.
    setObjectName(QStringLiteral("FrmMovimentacoesBancarias"));
    setWindowTitle(QStringLiteral("Movimentações Bancárias"));
    resize(1100, 640);
    auto* v = new QVBoxLayout(this);

    auto* filtros = new QGridLayout();
    edtDataInicial = new QDateEdit(this);
    edtDataFinal = new QDateEdit(this);
    for (QDateEdit* d : {edtDataInicial, edtDataFinal}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    edtDataInicial->setObjectName(QStringLiteral("edtDataInicial"));
    edtDataFinal->setObjectName(QStringLiteral("edtDataFinal"));
    cbConta = new QComboBox(this);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    // An account's whole description (bank, branch, account and holder) is longer than the
    // screen: the box is as wide as the line leaves it, the whole text in its tooltip.
    zorv::ui::compactCombo(cbConta);
    cbTipoMovimentacao = new QComboBox(this);
    cbTipoMovimentacao->setObjectName(QStringLiteral("cbTipoMovimentacao"));
    cbTipoMovimentacao->addItems({QStringLiteral("TODOS"), QStringLiteral("CREDITO"), QStringLiteral("DEBITO")});
    cbTipoOperacao = new QComboBox(this);
    cbTipoOperacao->setObjectName(QStringLiteral("cbTipoOperacao"));
    // The filter receives the position here too, not the text.
    cbTipoOperacao->addItems(
        {QStringLiteral("TODOS"), QStringLiteral("ENTRADA"), QStringLiteral("SAÍDA"), QStringLiteral("TRANSFERÊNCIA")});
    chkConciliados = new QCheckBox(QStringLiteral("Apenas Conciliados"), this);
    chkEstornados = new QCheckBox(QStringLiteral("Apenas Estornados"), this);
    const std::pair<const char*, QWidget*> campos[] = {{"Data Inicial", edtDataInicial},
                                                       {"Data Final", edtDataFinal},
                                                       {"Conta", cbConta},
                                                       {"Tipo Movimentação", cbTipoMovimentacao},
                                                       {"Tipo Operação", cbTipoOperacao}};
    // Each field takes one column, with its caption in row 0 and its widget in row 1. After the
    // five fields col is 5, where the two check boxes are stacked; the buttons then take column 6
    // across both rows.
    int col = 0;
    for (const auto& [rotulo, w] : campos) {
        filtros->addWidget(new QLabel(QString::fromUtf8(rotulo), this), 0, col);
        filtros->addWidget(w, 1, col++);
    }
    // Column 2 is the account, which gets the spare width because its descriptions are the
    // longest.
    filtros->setColumnStretch(2, 2);
    filtros->addWidget(chkConciliados, 0, col);
    filtros->addWidget(chkEstornados, 1, col++);
    auto* bf = new QVBoxLayout();
    connect(botao(this, bf, QStringLiteral("Filtrar"), "btnFiltrar"), &QPushButton::clicked, this, [this] { AtualizarDados(); });
    // Clearing also loads again, so the grid does not go on showing rows of the old filters.
    connect(botao(this, bf, QStringLiteral("Limpar"), "btnLimpar"), &QPushButton::clicked, this, [this] {
        LimparFiltros();
        AtualizarDados();
    });
    filtros->addLayout(bf, 0, col, 2, 1);
    v->addLayout(filtros);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Titles, widths and the cells built in AtualizarDados are three parallel lists of twelve. A
    // column added or moved must change in all of them, along with the index that right-aligns the
    // amount.
    const QStringList titulos = {QStringLiteral("Data"),       QStringLiteral("Tipo Mov."),     QStringLiteral("Operação"),
                                 QStringLiteral("Conta"),      QStringLiteral("Conta Destino"), QStringLiteral("Valor"),
                                 QStringLiteral("Pessoa"),     QStringLiteral("Documento"),     QStringLiteral("Forma Pagto"),
                                 QStringLiteral("Conciliado"), QStringLiteral("Estornado"),     QStringLiteral("Histórico")};
    Grid->setColumnCount(int(titulos.size()));
    Grid->setHorizontalHeaderLabels(titulos);
    const int larguras[] = {90, 80, 100, 180, 150, 100, 150, 100, 120, 80, 80, 200};
    for (int i = 0; i < titulos.size(); ++i) Grid->setColumnWidth(i, larguras[i]);
    // The history takes what is left of the width, so its 200 is only a starting value.
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The actions work on one movement at a time, the one LinhaAtual finds from the current row.
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setAlternatingRowColors(true);
    Grid->verticalHeader()->hide();
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { actVerDetalhes(); });
    v->addWidget(Grid, 1);

    auto* totais = new QHBoxLayout();
    lblTotalEntradas = new QLabel(this);
    lblTotalSaidas = new QLabel(this);
    lblSaldoPeriodo = new QLabel(this);
    lblTotalEntradas->setObjectName(QStringLiteral("lblTotalEntradas"));
    lblTotalSaidas->setObjectName(QStringLiteral("lblTotalSaidas"));
    lblSaldoPeriodo->setObjectName(QStringLiteral("lblSaldoPeriodo"));
    totais->addWidget(new QLabel(QStringLiteral("Total Entradas:"), this));
    totais->addWidget(lblTotalEntradas);
    totais->addWidget(new QLabel(QStringLiteral("Total Saídas:"), this));
    totais->addWidget(lblTotalSaidas);
    totais->addWidget(new QLabel(QStringLiteral("Saldo do Período:"), this));
    totais->addWidget(lblSaldoPeriodo);
    totais->addStretch();
    v->addLayout(totais);
    // Holds the reason why the last load was stopped. It is filled even when no box is shown.
    lblAviso = new QLabel(this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setStyleSheet(QStringLiteral("color: red;"));
    v->addWidget(lblAviso);

    auto* acoes = new QHBoxLayout();
    connect(botao(this, acoes, QStringLiteral("Novo Lançamento [F2]"), "btnNovo"), &QPushButton::clicked, this,
            [this] { actNovoLancamento(); });
    connect(botao(this, acoes, QStringLiteral("Transferência [F3]"), "btnTransferencia"), &QPushButton::clicked, this,
            [this] { actTransferencia(); });
    connect(botao(this, acoes, QStringLiteral("Conciliar [F5]"), "btnConciliar"), &QPushButton::clicked, this,
            [this] { actConciliar(); });
    connect(botao(this, acoes, QStringLiteral("Estornar [F6]"), "btnEstornar"), &QPushButton::clicked, this,
            [this] { actEstornar(); });
    connect(botao(this, acoes, QStringLiteral("Ver Detalhes [F7]"), "btnDetalhes"), &QPushButton::clicked, this,
            [this] { actVerDetalhes(); });
    connect(botao(this, acoes, QStringLiteral("Efetivar [F8]"), "btnEfetivar"), &QPushButton::clicked, this,
            [this] { actEfetivar(); });
    connect(botao(this, acoes, QStringLiteral("Atualizar [F9]"), "btnAtualizar"), &QPushButton::clicked, this,
            [this] { actAtualizar(); });
    acoes->addStretch();
    connect(botao(this, acoes, QStringLiteral("Sair [ESC]"), "btnSair"), &QPushButton::clicked, this, [this] { FecharJanela(); });
    v->addLayout(acoes);
}

void TFrmMovimentacoesBancarias::FormCreate()
{
    // The base class does its part first. The company and user are settled before anything is
    // loaded, since the account query needs the company.
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName());
    // Without a selected company the code falls back to company 1, and without a user session to
    // user 0.
    FIdEmpresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    FIdUsuario = SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
    LimparFiltros();
    // Without a connection object nothing is loaded, so the window can still be built.
    if (dmConexao) CarregarContas();
}

void TFrmMovimentacoesBancarias::FormShow()
{
    // The first load passes false, so a reason not to load appears only in the red label and no
    // box interrupts the opening of the window.
    if (dmConexao) AtualizarDados(false);
}

// Collects who is acting and from where for the dialogs that write. It is built afresh on each
// call, and a missing session or connection gives empty texts. The values are positional, so their
// order must follow the members of TContextoFinanceiro.
TContextoFinanceiro TFrmMovimentacoesBancarias::Contexto() const
{
    return {FIdEmpresa, FIdUsuario, SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString(),
            dmConexao ? dmConexao->NomeTerminal : QString()};
}

// Sets the filters to the last thirty days up to today, without loading anything. On 31 March the
// period starts on 1 March. Callers that want the grid to follow must call AtualizarDados
// afterwards.
void TFrmMovimentacoesBancarias::LimparFiltros()
{
    edtDataInicial->setDate(QDate::currentDate().addDays(-30));
    edtDataFinal->setDate(QDate::currentDate());
    cbConta->setCurrentIndex(0);
    cbTipoMovimentacao->setCurrentIndex(0);
    cbTipoOperacao->setCurrentIndex(0);
    chkConciliados->setChecked(false);
    chkEstornados->setChecked(false);
}

// Reloads the accounts with their balances and refills the filter box. A failure is handed to
// LogarExcecao and does not reach the caller; FContas then keeps its earlier content, which on the
// first load is an empty list that AtualizarDados reports.
void TFrmMovimentacoesBancarias::CarregarContas()
{
    try {
        FContas = TMovimentacaoBancaria::Contas(conexao(), FIdEmpresa);
        preencherContas(cbConta, FContas, true);
    } catch (const std::exception& e) {
        TSistemaMensagens::LogarExcecao(e, QStringLiteral("Erro ao carregar contas: ") + zorv::messageOf(e));
    }
}

// Checks the filters, loads the movements and redraws grid and totals. It returns true only when
// all of that was done. On a refusal or an error it returns false, and the previous rows and
// totals stay on screen under the new notice.
bool TFrmMovimentacoesBancarias::AtualizarDados(bool aAvisarEmCaixa)
{
    // Every way of stopping goes through here: the label gets the text in any case, the box only
    // if the caller asked for it.
    const auto avisar = [&](const QString& texto) {
        lblAviso->setText(texto);
        if (aAvisarEmCaixa) mensagem(this, texto);
    };
    // Removes the notice of an earlier attempt, which would otherwise remain above a successful
    // load.
    lblAviso->clear();
    TFiltroMovimentacoes f;
    f.Inicial = edtDataInicial->date();
    f.Final = edtDataFinal->date();
    // An empty text means the period is acceptable. This comes before the account check, so a
    // wrong period is what the user hears of first.
    const QString periodo = TMovimentacaoBancaria::ValidarPeriodo(f);
    if (!periodo.isEmpty()) {
        avisar(periodo);
        edtDataInicial->setFocus();
        return false;
    }
    if (FContas.isEmpty()) {
        avisar(QStringLiteral("Nenhuma conta bancária ativa encontrada. Cadastre uma conta antes de continuar."));
        return false;
    }
    // The blank entry passes 0 as the account.
    f.Conta = cbConta->currentData().toInt();
    f.TipoMovimentacao = cbTipoMovimentacao->currentIndex();
    f.TipoOperacao = cbTipoOperacao->currentIndex();
    f.ApenasConciliados = chkConciliados->isChecked();
    f.ApenasEstornados = chkEstornados->isChecked();
    try {
        // FLinhas is assigned only if Carregar returns. If it throws, the old list still matches
        // the old grid rows.
        FLinhas = TMovimentacaoBancaria::Carregar(conexao(), FIdEmpresa, f);
    } catch (const std::exception& e) {
        avisar(QStringLiteral("Erro ao carregar movimentações: ") + zorv::messageOf(e));
        return false;
    }
    // From here on, row r of the grid is FLinhas[r]. LinhaAtual depends on that, so the grid must
    // not be sorted or have rows inserted on its own.
    Grid->setRowCount(int(FLinhas.size()));
    for (int r = 0; r < FLinhas.size(); ++r) {
        const auto& l = FLinhas.at(r);
        const QString celulas[] = {l.Data.toString(QStringLiteral("dd/MM/yyyy")),
                                   l.TipoMovimentacao,
                                   l.TipoOperacao,
                                   l.Conta,
                                   l.ContaDestino,
                                   l.Valor.format(2),
                                   l.Pessoa,
                                   l.Documento,
                                   l.FormaPagamento,
                                   l.Conciliado,
                                   l.Estornado,
                                   l.Historico};
        for (int c = 0; c < int(std::size(celulas)); ++c) {
            auto* item = new QTableWidgetItem(celulas[c]);
            // Column 5 is the amount, aligned right so that the figures line up.
            if (c == 5) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so reloading
            // needs no clean-up.
            Grid->setItem(r, c, item);
        }
    }
    // Selects the first row so that the actions have a movement to work on right after a load.
    if (!FLinhas.isEmpty()) Grid->selectRow(0);
    // The totals are computed from the rows just loaded, so they follow the filters and not the
    // whole ledger.
    const TTotaisMovimentacao t = TMovimentacaoBancaria::Totais(FLinhas);
    FTotalEntradas = t.Entradas;
    FTotalSaidas = t.Saidas;
    FSaldoPeriodo = t.SaldoPeriodo();
    lblTotalEntradas->setText(TFormatos::TextoReais(FTotalEntradas));
    lblTotalSaidas->setText(TFormatos::TextoReais(FTotalSaidas));
    lblSaldoPeriodo->setText(TFormatos::TextoReais(FSaldoPeriodo));
    // Only a negative balance is red; zero is shown in blue.
    lblSaldoPeriodo->setStyleSheet(FSaldoPeriodo.isNegative() ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    return true;
}

// Gives the movement under the cursor, or nullptr when no row is current or the grid is empty. The
// pointer leads into FLinhas and must not be used after AtualizarDados, which replaces the list.
const TLinhaMovimentacao* TFrmMovimentacoesBancarias::LinhaAtual() const
{
    const int r = Grid->currentRow();
    return r >= 0 && r < FLinhas.size() ? &FLinhas.at(r) : nullptr;
}

void TFrmMovimentacoesBancarias::actNovoLancamento()
{
    // The permission is asked for before the dialog is built, so a refused user gets no form to
    // fill in.
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("incluir lançamentos bancários"))) return;
    TFormLancamentoBancario d(Contexto(), this);
    // Must come before the dialog is run: the constructor only builds the widgets, and this call
    // loads the accounts and the suggested document.
    d.NovoLancamento();
    if (zorv::ui::execModal(d) == QDialog::Accepted) {
        // Accounts go first because the entry may have changed a balance, then the movements, so
        // that the new one appears if the filters admit it.
        CarregarContas();
        AtualizarDados();
    }
}

void TFrmMovimentacoesBancarias::actTransferencia()
{
    // A transfer creates movements, so it asks for the same INCLUIR right as an entry.
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("transferir entre contas"))) return;
    // Unlike the entry, this dialog loads its accounts in its constructor and needs no further
    // call before it runs.
    TFormTransferenciaBancaria d(Contexto(), this);
    if (zorv::ui::execModal(d) == QDialog::Accepted) {
        CarregarContas();
        AtualizarDados();
    }
}

void TFrmMovimentacoesBancarias::actConciliar()
{
    const auto* l = LinhaAtual();
    if (!l) return mensagem(this, QStringLiteral("Selecione uma movimentação para conciliar."));
    if (l->Conciliado == u"SIM") return mensagem(this, QStringLiteral("Esta movimentação já está conciliada."));
    mensagem(this, QStringLiteral("Funcionalidade em desenvolvimento: Conciliar"));
}

void TFrmMovimentacoesBancarias::actEstornar()
{
    const auto* l = LinhaAtual();
    if (!l) return mensagem(this, QStringLiteral("Selecione uma movimentação para estornar."));
    if (l->Estornado == u"SIM") return mensagem(this, QStringLiteral("Esta movimentação já foi estornada."));
    if (pergunta(this, QStringLiteral("Confirma o estorno desta movimentação?")))
        mensagem(this, QStringLiteral("Funcionalidade em desenvolvimento: Estornar"));
}

// Makes a pending movement count in the account's balance. Permission, selection, current state
// and the user's consent are checked in that order, and only then is the database touched.
void TFrmMovimentacoesBancarias::actEfetivar()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("efetivar lançamentos bancários"))) return;
    const auto* l = LinhaAtual();
    if (!l) return mensagem(this, QStringLiteral("Selecione uma movimentação para efetivar."));
    // The state comes from the loaded row, so it is as old as the last load.
    if (l->Conciliado == u"SIM") return mensagem(this, QStringLiteral("Esta movimentação já está efetivada."));
    if (!pergunta(this, QStringLiteral("Efetivar esta movimentação e atualizar o saldo da conta?"))) return;
    try {
        // The row's id is used here for the last time; the reload below makes the pointer invalid.
        TMovimentacaoBancaria::Efetivar(conexao(), FIdEmpresa, l->ID);
    } catch (const std::exception& e) {
        mensagem(this, QStringLiteral("Erro ao efetivar movimentação: ") + zorv::messageOf(e));
        // After a failure nothing is reloaded, and the grid keeps its rows and selection.
        return;
    }
    mensagem(this, QStringLiteral("Movimentação efetivada com sucesso!"));
    // The balance of the account has changed, so the accounts are read again before the movements.
    CarregarContas();
    AtualizarDados();
}

// Opens the details of the current row, from the button, F7 or a double click. The dialog runs
// only if the movement could be read; otherwise ExibirDetalhes has already told the user why.
void TFrmMovimentacoesBancarias::actVerDetalhes()
{
    const auto* l = LinhaAtual();
    if (!l) return mensagem(this, QStringLiteral("Selecione uma movimentação para ver os detalhes."));
    TFormDetalheMovimentacao d(this);
    if (d.ExibirDetalhes(FIdEmpresa, l->ID)) zorv::ui::execModal(d);
}

void TFrmMovimentacoesBancarias::actAtualizar()
{
    // Accounts are read before the movements because AtualizarDados stops when there are none. An
    // account registered meanwhile is thus found by the same refresh.
    CarregarContas();
    // Says what happened: a refresh stopped by a check has shown its reason already.
    if (AtualizarDados()) mensagem(this, QStringLiteral("Dados atualizados com sucesso!"));
}

// Maps the function keys to the same actions as the buttons. Returning true marks the key as
// handled; the rest, Esc included, is left to the base class.
bool TFrmMovimentacoesBancarias::FormKeyDown(QKeyEvent* e)
{
    // Combinations with Ctrl or Alt are not taken as the plain key, so Ctrl+F5 goes to the base
    // class. Shift is not filtered out, and Shift+F5 acts like F5.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return TfrmUniversal::FormKeyDown(e);
    switch (e->key()) {
    case Qt::Key_F2: actNovoLancamento(); return true;
    case Qt::Key_F3: actTransferencia(); return true;
    case Qt::Key_F5: actConciliar(); return true;
    case Qt::Key_F6: actEstornar(); return true;
    case Qt::Key_F7: actVerDetalhes(); return true;
    case Qt::Key_F8: actEfetivar(); return true;
    case Qt::Key_F9: actAtualizar(); return true;
    default: return TfrmUniversal::FormKeyDown(e);
    }
}

// ---------------------------------------------------------------------------------------------
// the entry

TFormLancamentoBancario::TFormLancamentoBancario(TContextoFinanceiro aContexto, QWidget* parent)
    : QDialog(parent), FContexto(std::move(aContexto))
{
    // Only the widgets are made here. The account box stays empty until NovoLancamento fills it.
    setObjectName(QStringLiteral("FormLancamentoBancario"));
    setWindowTitle(QStringLiteral("Lançamento Bancário"));
    auto* f = new QFormLayout(this);
    edtData = new QDateEdit(QDate::currentDate(), this);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setCalendarPopup(true);
    edtData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cbConta = new QComboBox(this);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    lblSaldo = new QLabel(QStringLiteral("R$ 0,00"), this);
    lblSaldo->setObjectName(QStringLiteral("lblSaldo"));
    rbCredito = new QRadioButton(QStringLiteral("Entrada (Crédito)"), this);
    rbDebito = new QRadioButton(QStringLiteral("Saída (Débito)"), this);
    rbCredito->setObjectName(QStringLiteral("rbCredito"));
    rbDebito->setObjectName(QStringLiteral("rbDebito"));
    // Both radio buttons have the same parent and so exclude each other. One is checked from the
    // start, which means SalvarLancamento always finds a direction.
    rbCredito->setChecked(true);
    auto* tipo = new QHBoxLayout();
    tipo->addWidget(rbCredito);
    tipo->addWidget(rbDebito);
    edtValor = campoValor(this, "edtValor");
    edtDocumento = new QLineEdit(this);
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtHistorico = new QLineEdit(this);
    edtHistorico->setObjectName(QStringLiteral("edtHistorico"));
    // The history is limited while typing. A QPlainTextEdit has no such limit, so the notes are
    // cut when they are saved.
    edtHistorico->setMaxLength(200);
    mmObservacoes = new QPlainTextEdit(this);
    mmObservacoes->setObjectName(QStringLiteral("mmObservacoes"));
    chkEfetivar = new QCheckBox(QStringLiteral("Efetivar (Atualizar Saldo)"), this);
    chkEfetivar->setObjectName(QStringLiteral("chkEfetivar"));
    // An entry takes effect on the balance unless the user clears this box.
    chkEfetivar->setChecked(true);
    f->addRow(QStringLiteral("Data"), edtData);
    f->addRow(QStringLiteral("Conta"), cbConta);
    f->addRow(QStringLiteral("Saldo Atual"), lblSaldo);
    f->addRow(QStringLiteral("Tipo de Movimentação"), tipo);
    f->addRow(QStringLiteral("Valor"), edtValor);
    f->addRow(QStringLiteral("Documento"), edtDocumento);
    f->addRow(QStringLiteral("Histórico"), edtHistorico);
    f->addRow(QStringLiteral("Observações"), mmObservacoes);
    f->addRow(chkEfetivar);
    auto* b = new QHBoxLayout();
    connect(botao(this, b, QStringLiteral("Salvar"), "btnSalvar"), &QPushButton::clicked, this, [this] { SalvarLancamento(); });
    connect(botao(this, b, QStringLiteral("Cancelar"), "btnCancelar"), &QPushButton::clicked, this, [this] { reject(); });
    f->addRow(b);
    // Shows the balance of the chosen account from FContas as it is at that moment. NovoLancamento
    // therefore assigns the list before it fills the box.
    connect(cbConta, &QComboBox::currentIndexChanged, this,
            [this] { lblSaldo->setText(TFormatos::TextoReais(saldoDe(FContas, cbConta->currentData().toInt()))); });
}

// Prepares the dialog for a new entry: accounts with their short names, the next document number
// and the focus on the date. An error is shown but not passed on, so the dialog still opens.
void TFormLancamentoBancario::NovoLancamento()
{
    setWindowTitle(QStringLiteral("NOVO LANÇAMENTO BANCÁRIO"));
    try {
        FContas = TMovimentacaoBancaria::Contas(conexao(), FContexto.Empresa);
        preencherContas(cbConta, FContas, false);
        // Only a suggestion: the field stays editable, and what it holds at saving time is what
        // gets stored.
        edtDocumento->setText(TMovimentacaoBancaria::ProximoDocumento(conexao()));
        if (FContas.isEmpty())
            mensagem(this, QStringLiteral("Nenhuma conta bancária ativa encontrada. Cadastre uma conta antes de continuar."));
    } catch (const std::exception& e) {
        mensagem(this, QStringLiteral("Erro ao carregar contas: ") + zorv::messageOf(e));
    }
    edtData->setFocus();
}

// Gathers the fields, has them validated, stores them and closes. A refusal before or during the
// store shows its own words and moves the cursor to the field concerned. In every failing case the
// dialog stays open with what was typed.
void TFormLancamentoBancario::SalvarLancamento()
{
    TDadosLancamento d;
    d.Data = edtData->date();
    d.Conta = cbConta->currentData().toInt();
    d.Credito = rbCredito->isChecked();
    // The amount goes on as typed; reading it as a number is left to TMovimentacaoBancaria.
    d.Valor = edtValor->text();
    d.Documento = edtDocumento->text();
    d.Historico = edtHistorico->text();
    // Cuts the notes to their first 500 characters without telling the user.
    d.Observacoes = mmObservacoes->toPlainText().left(500);
    d.Efetivar = chkEfetivar->isChecked();
    // A result here is a refusal, with its message and field; an empty one lets the entry through.
    // Today's date is passed in, so the check does not read the clock itself.
    if (const auto r = TMovimentacaoBancaria::ValidarLancamento(d, QDate::currentDate())) {
        mensagem(this, r->Mensagem);
        focar(r->Campo, edtData, cbConta, nullptr, edtValor, edtHistorico);
        return;
    }
    try {
        TMovimentacaoBancaria::Lancar(conexao(), FContexto, d);
    } catch (const ERecusaLancamento& e) {
        mensagem(this, e.Recusa.Mensagem);
        focar(e.Recusa.Campo, edtData, cbConta, nullptr, edtValor, edtHistorico);
        return;
    } catch (const std::exception& e) {
        mensagem(this, QStringLiteral("Erro ao salvar lançamento: ") + zorv::messageOf(e));
        return;
    }
    mensagem(this, QStringLiteral("Lançamento salvo com sucesso!"));
    // Reports Accepted, which makes the browser reload. It does not pass through reject, so no
    // question about cancelling appears.
    accept();
}

// QDialog sends Esc and the closing of the window through here as well as the Cancelar button, so
// all three ask first. The qualified call to the base is what closes the dialog; an unqualified
// one would come back to this question.
void TFormLancamentoBancario::reject()
{
    if (pergunta(this, QStringLiteral("Deseja realmente cancelar?"))) QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// the transfer

TFormTransferenciaBancaria::TFormTransferenciaBancaria(TContextoFinanceiro aContexto, QWidget* parent)
    : QDialog(parent), FContexto(std::move(aContexto))
{
    // Builds the form and loads the accounts in one go, so the dialog is ready to run once
    // constructed.
    setObjectName(QStringLiteral("FormTransferenciaBancaria"));
    setWindowTitle(QStringLiteral("Transferência entre Contas"));
    auto* f = new QFormLayout(this);
    edtData = new QDateEdit(QDate::currentDate(), this);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setCalendarPopup(true);
    edtData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cbOrigem = new QComboBox(this);
    cbOrigem->setObjectName(QStringLiteral("cbOrigem"));
    cbDestino = new QComboBox(this);
    cbDestino->setObjectName(QStringLiteral("cbDestino"));
    lblSaldoOrigem = new QLabel(QStringLiteral("R$ 0,00"), this);
    lblSaldoDestino = new QLabel(QStringLiteral("R$ 0,00"), this);
    edtValor = campoValor(this, "edtValor");
    // A preset history that the user may overwrite.
    edtHistorico = new QLineEdit(QStringLiteral("Transferência entre contas"), this);
    edtHistorico->setObjectName(QStringLiteral("edtHistorico"));
    edtHistorico->setMaxLength(200);
    mmObservacoes = new QPlainTextEdit(this);
    f->addRow(QStringLiteral("Data"), edtData);
    f->addRow(QStringLiteral("Conta de Origem"), cbOrigem);
    f->addRow(QStringLiteral("Saldo da Origem"), lblSaldoOrigem);
    f->addRow(QStringLiteral("Conta de Destino"), cbDestino);
    f->addRow(QStringLiteral("Saldo do Destino"), lblSaldoDestino);
    f->addRow(QStringLiteral("Valor"), edtValor);
    f->addRow(QStringLiteral("Histórico"), edtHistorico);
    f->addRow(QStringLiteral("Observações"), mmObservacoes);
    f->addRow(new QLabel(
        QStringLiteral("Serão criadas duas movimentações: \r\numa de DÉBITO na origem e outra de CRÉDITO no destino"), this));
    auto* b = new QHBoxLayout();
    connect(botao(this, b, QStringLiteral("Transferir"), "btnTransferir"), &QPushButton::clicked, this,
            [this] { ExecutarTransferencia(); });
    connect(botao(this, b, QStringLiteral("Cancelar"), "btnCancelar"), &QPushButton::clicked, this, [this] { reject(); });
    f->addRow(b);
    // An exception is caught here so that the dialog is still constructed, with whatever the boxes
    // received. The messages of this block appear before the dialog itself does.
    try {
        FContas = TMovimentacaoBancaria::Contas(conexao(), FContexto.Empresa);
        // Both boxes are filled from the same list, and the two balance labels look their figures
        // up in it.
        preencherContas(cbOrigem, FContas, false);
        preencherContas(cbDestino, FContas, false);
        if (FContas.isEmpty()) mensagem(this, QStringLiteral("Nenhuma conta bancária ativa encontrada."));
    } catch (const std::exception& e) {
        mensagem(this, QStringLiteral("Erro ao carregar contas: ") + zorv::messageOf(e));
    }
    // Connected after the filling, so the labels keep their initial zero until the user picks an
    // account.
    connect(cbOrigem, &QComboBox::currentIndexChanged, this,
            [this] { lblSaldoOrigem->setText(TFormatos::TextoReais(saldoDe(FContas, cbOrigem->currentData().toInt()))); });
    connect(cbDestino, &QComboBox::currentIndexChanged, this,
            [this] { lblSaldoDestino->setText(TFormatos::TextoReais(saldoDe(FContas, cbDestino->currentData().toInt()))); });
}

// Follows the same path as saving an entry: gather, validate, store, close. The two movements
// announced on the form are requested by a single call to Transferir, and the dialog closes only
// when that call returns.
void TFormTransferenciaBancaria::ExecutarTransferencia()
{
    TDadosTransferencia d;
    d.Data = edtData->date();
    d.Origem = cbOrigem->currentData().toInt();
    d.Destino = cbDestino->currentData().toInt();
    d.Valor = edtValor->text();
    d.Historico = edtHistorico->text();
    d.Observacoes = mmObservacoes->toPlainText().left(500);
    // Checks what was typed before the database is involved. The origin plays the part of the
    // account when the focus is placed, and here the destination has a widget too.
    if (const auto r = TMovimentacaoBancaria::ValidarTransferencia(d, QDate::currentDate())) {
        mensagem(this, r->Mensagem);
        focar(r->Campo, edtData, cbOrigem, cbDestino, edtValor, edtHistorico);
        return;
    }
    try {
        TMovimentacaoBancaria::Transferir(conexao(), FContexto, d);
    } catch (const ERecusaLancamento& e) {
        // Refused as the origin's balance is now ("Saldo insuficiente na conta de origem."):
        // its own words, the cursor on the amount.
        mensagem(this, e.Recusa.Mensagem);
        focar(e.Recusa.Campo, edtData, cbOrigem, cbDestino, edtValor, edtHistorico);
        return;
    } catch (const std::exception& e) {
        mensagem(this, QStringLiteral("Erro ao executar transferência: ") + zorv::messageOf(e));
        return;
    }
    mensagem(this, QStringLiteral("Transferência realizada com sucesso!"));
    accept();
}

// Asks before closing, whichever way the user cancels; a finished transfer goes through accept and
// is not asked about.
void TFormTransferenciaBancaria::reject()
{
    if (pergunta(this, QStringLiteral("Deseja realmente cancelar?"))) QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// the details

TFormDetalheMovimentacao::TFormDetalheMovimentacao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDetalheMovimentacao"));
    setWindowTitle(QStringLiteral("Detalhes da Movimentação"));
    auto* v = new QVBoxLayout(this);
    // The labels start with placeholders, and ExibirDetalhes puts the movement's data in them.
    lblTipo = new QLabel(QStringLiteral("-"), this);
    lblValor = new QLabel(QStringLiteral("R$ 0,00"), this);
    lblEfetivado = new QLabel(QStringLiteral("-"), this);
    lblTexto = new QLabel(QStringLiteral("-"), this);
    lblTipo->setObjectName(QStringLiteral("lblTipo"));
    lblValor->setObjectName(QStringLiteral("lblValor"));
    lblEfetivado->setObjectName(QStringLiteral("lblEfetivado"));
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    for (QLabel* l : {lblTipo, lblValor, lblEfetivado, lblTexto}) v->addWidget(l);
    auto* b = new QHBoxLayout();
    connect(botao(this, b, QStringLiteral("Editar"), "btnEditar"), &QPushButton::clicked, this,
            [this] { mensagem(this, QStringLiteral("Funcionalidade de edição em desenvolvimento.")); });
    connect(botao(this, b, QStringLiteral("Imprimir"), "btnImprimir"), &QPushButton::clicked, this,
            [this] { mensagem(this, QStringLiteral("Funcionalidade de impressão em desenvolvimento.")); });
    // Closing uses accept, but the browser does not look at the result since nothing is changed
    // here.
    connect(botao(this, b, QStringLiteral("Fechar"), "btnFechar"), &QPushButton::clicked, this, [this] { accept(); });
    v->addLayout(b);
}

// Reads one movement and fills the labels. False means that it could not be read or does not
// exist; the user has then been told, and the caller should not run the dialog.
bool TFormDetalheMovimentacao::ExibirDetalhes(int aEmpresa, int AIdMovimento)
{
    FIdMovimento = AIdMovimento;
    std::optional<TDetalheMovimentacao> d;
    try {
        d = TMovimentacaoBancaria::Detalhe(conexao(), aEmpresa, AIdMovimento);
    } catch (const std::exception& e) {
        mensagem(this, QStringLiteral("Erro ao carregar detalhes: ") + zorv::messageOf(e));
        return false;
    }
    // An empty result is no error of the database, just no movement for this company and id, so it
    // gets a message of its own.
    if (!d) {
        mensagem(this, QStringLiteral("Movimentação não encontrada."));
        return false;
    }
    // Any value other than CREDITO is shown as a debit, and this one test sets caption, colour and
    // amount together.
    const bool credito = d->DC == u"CREDITO";
    const QString cor = credito ? QStringLiteral("green") : QStringLiteral("red");
    lblTipo->setText(credito ? QStringLiteral("ENTRADA (Crédito)") : QStringLiteral("SAÍDA (Débito)"));
    lblTipo->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(cor));
    // Credit and debit are separate fields of the record, and the direction decides which one is
    // shown.
    lblValor->setText(TFormatos::TextoReais(credito ? d->Credito : d->Debito));
    lblValor->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt; color: %1;").arg(cor));
    const bool efetivado = d->Efetivado == u"SIM";
    lblEfetivado->setText(efetivado ? QStringLiteral("SIM (Conciliado)") : QStringLiteral("NÃO (Pendente)"));
    lblEfetivado->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(efetivado ? u"green" : u"red"));
    // Puts a dash in place of an empty text.
    const auto ou = [](const QString& s) { return s.isEmpty() ? QStringLiteral("-") : s; };
    // Each arg call fills the lowest markers still open: the first takes %1, the next eight texts
    // take %2 to %9, and the last four take %10 to %13. A new line in the text therefore needs its
    // marker number and its argument in matching positions. A user id of 7 reads "Usuário ID: 7",
    // while 0 gives a dash.
    lblTexto->setText(QStringLiteral("ID Movimentação: %1\nData: %2\nConta Bancária: %3 - Banco: %4 | Ag: %5 | CC: %6\n"
                                     "Documento: %7\nHistórico: %8\nObservações: %9\nUsuário: %10\nTerminal: %11\n"
                                     "Data Criação: %12\nData Atualização: %13")
                          .arg(d->Codigo)
                          .arg(d->Data.toString(QStringLiteral("dd/MM/yyyy")), d->Conta, d->Banco, d->Agencia, d->ContaCorrente,
                               d->Documento, d->Historico,
                               d->Observacoes.isEmpty() ? QStringLiteral("Sem observações") : d->Observacoes)
                          .arg(d->Usuario > 0 ? QStringLiteral("Usuário ID: %1").arg(d->Usuario) : QStringLiteral("-"),
                               ou(d->Terminal), d->Criacao.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                               d->Atualizacao.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))));
    return true;
}
