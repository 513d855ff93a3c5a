/*
 * Runs the dialog that moves money between a cash origin and a destination, leaving the loading,
 * the checks and the posting to TMovimentacaoContas. The constructor only builds and connects the
 * widgets; the caller then sets the origin and calls Executar, which fills labels and combos
 * before showing the window. Each change of direction or destination rebuilds the history text,
 * and Confirmar gathers the fields, validates them, asks, posts and closes. The destination combo
 * and FListaDestinos share their positions, so the combo's index is what finds the chosen record.
 */
#include "TfrmMovimentacaoContas.h"

#include "foundation/TGerenciadorLog.h"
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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmMovimentacaoContas::TfrmMovimentacaoContas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovimentacaoContas"));
    setWindowTitle(QStringLiteral("Movimentação entre Contas"));
    // User and company are read from the session once, here, and Movimentacao passes these copies
    // on; a session that changes later does not reach an open dialog. Without a session the user
    // is 0, and without a selected company the company is 1.
    FIdUsuario = SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
    FIdEmpresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    auto* v = new QVBoxLayout(this);
    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lblTitulo->setFont(f);
    v->addWidget(lblTitulo);

    auto* gOrigem = new QGroupBox(QStringLiteral("Origem"), this);
    auto* vo = new QVBoxLayout(gOrigem);
    lblOrigem = new QLabel(gOrigem);
    lblOrigem->setObjectName(QStringLiteral("lblOrigem"));
    lblSaldo = new QLabel(gOrigem);
    lblSaldo->setObjectName(QStringLiteral("lblSaldo"));
    vo->addWidget(lblOrigem);
    vo->addWidget(lblSaldo);
    v->addWidget(gOrigem);

    auto* gTipo = new QGroupBox(QStringLiteral("Tipo de Movimento"), this);
    auto* ht = new QHBoxLayout(gTipo);
    rbSangria = new QRadioButton(QStringLiteral("Sangria (Saída)"), gTipo);
    rbSangria->setObjectName(QStringLiteral("rbSangria"));
    // Checked before the connections below are made, so the initial choice does not run
    // GerarHistorico while the other widgets do not exist yet.
    rbSangria->setChecked(true);
    rbSuprimento = new QRadioButton(QStringLiteral("Suprimento (Entrada)"), gTipo);
    rbSuprimento->setObjectName(QStringLiteral("rbSuprimento"));
    ht->addWidget(rbSangria);
    ht->addWidget(rbSuprimento);
    v->addWidget(gTipo);

    auto* gDestino = new QGroupBox(QStringLiteral("Destino"), this);
    auto* hd = new QHBoxLayout(gDestino);
    cbDestino = new QComboBox(gDestino);
    cbDestino->setObjectName(QStringLiteral("cbDestino"));
    cbDestino->setMinimumWidth(360);
    hd->addWidget(cbDestino);
    v->addWidget(gDestino);

    auto* gDados = new QGroupBox(QStringLiteral("Dados da Movimentação"), this);
    auto* form = new QFormLayout(gDados);
    edtValor = new QLineEdit(gDados);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setAlignment(Qt::AlignRight);
    // Sends the key presses of the amount field through eventFilter before the field itself
    // handles them.
    edtValor->installEventFilter(this);
    form->addRow(QStringLiteral("Valor:"), edtValor);
    cbEspecie = new QComboBox(gDados);
    cbEspecie->setObjectName(QStringLiteral("cbEspecie"));
    form->addRow(QStringLiteral("Espécie:"), cbEspecie);
    dtData = new QDateEdit(QDate::currentDate(), gDados);
    dtData->setObjectName(QStringLiteral("dtData"));
    dtData->setCalendarPopup(true);
    dtData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Data:"), dtData);
    edtDocumento = new QLineEdit(gDados);
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtDocumento->setMaxLength(30);
    form->addRow(QStringLiteral("Documento:"), edtDocumento);
    edtHistorico = new QLineEdit(gDados);
    edtHistorico->setObjectName(QStringLiteral("edtHistorico"));
    // Read-only because GerarHistorico overwrites it at each change; Dados does not read it back,
    // so text set here would not reach the posting.
    edtHistorico->setReadOnly(true);
    form->addRow(QStringLiteral("Histórico:"), edtHistorico);
    v->addWidget(gDados);

    auto* botoes = new QHBoxLayout();
    botoes->addStretch();
    btnConfirmar = zorv::ui::pushButton(this, "btnConfirmar", QStringLiteral("Confirmar"), botoes);
    btnCancelar = zorv::ui::pushButton(this, "btnCancelar", QStringLiteral("Cancelar"), botoes);
    v->addLayout(botoes);

    // One radio button is enough: the two share a parent and exclude each other, so choosing
    // Suprimento unchecks Sangria and fires this signal. Connecting both would build the text
    // twice for one click.
    connect(rbSangria, &QRadioButton::toggled, this, &TfrmMovimentacaoContas::GerarHistorico);
    connect(cbDestino, &QComboBox::currentIndexChanged, this, &TfrmMovimentacaoContas::GerarHistorico);
    connect(btnConfirmar, &QPushButton::clicked, this, &TfrmMovimentacaoContas::btnConfirmarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmMovimentacaoContas::btnCancelarClick);
}

// Builds a fresh object on the shared connection for each use. It throws when there is no
// connection, so both callers call it inside their try blocks, where the failure becomes a
// message.
TMovimentacaoContas TfrmMovimentacaoContas::Movimentacao() const
{
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("A conexão com o banco de dados não foi criada."));
    return TMovimentacaoContas(dmConexao->DBConexao, FIdEmpresa, FIdUsuario, TGerenciadorLog::Registrador());
}

bool TfrmMovimentacaoContas::Executar()
{
    if (FTipoOrigem == TTipoOrigem::toNaoDefinido) {
        TSistemaMensagens::Informar(QStringLiteral("Tipo de origem não foi definido!"));
        return false;
    }
    // Loading comes entirely before the window is shown, so a failure in it leaves no half-filled
    // dialog on screen.
    try {
        const TMovimentacaoContas m = Movimentacao();
        const TOrigemInfo o = m.CarregarOrigem(FTipoOrigem, FIdOrigem);
        lblTitulo->setText(o.Titulo);
        lblOrigem->setText(o.Legenda);
        FSaldoAtual = o.Saldo;
        lblSaldo->setText(QStringLiteral("Saldo Atual: R$ ") + o.Saldo.format(2));
        cbEspecie->clear();
        cbEspecie->addItems(TMovimentacaoContas::Especies());
        cbEspecie->setCurrentIndex(0);
        FListaDestinos = m.CarregarDestinos(FTipoOrigem);
        // Clearing and refilling would emit currentIndexChanged and run GerarHistorico on a partly
        // filled combo. The signals stay blocked meanwhile, and the single call below builds the
        // text from the final state.
        cbDestino->blockSignals(true);
        cbDestino->clear();
        for (const TDestinoInfo& d : FListaDestinos) cbDestino->addItem(d.NomeDestino);
        // With no destinations the index stays -1, which GerarHistorico and Dados both allow for.
        cbDestino->setCurrentIndex(0);
        cbDestino->blockSignals(false);
        GerarHistorico();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro: ") + zorv::messageOf(e));
        return false;
    }
    return zorv::ui::execModal(*this) == QDialog::Accepted;
}

void TfrmMovimentacaoContas::GerarHistorico()
{
    // The index is checked against the list, not only the combo; with -1 the text is built with an
    // empty destination name.
    const int i = cbDestino->currentIndex();
    edtHistorico->setText(
        TMovimentacaoContas::GerarHistorico(rbSangria->isChecked(), FTipoOrigem, FIdOrigem,
                                            i >= 0 && i < FListaDestinos.size() ? FListaDestinos.at(i).NomeDestino : QString()));
}

// Takes a copy of the fields in the member order of TDadosMovimentacao, so the two must change
// together. The amount goes as typed text, and a missing destination as a default TDestinoInfo.
TDadosMovimentacao TfrmMovimentacaoContas::Dados() const
{
    const int i = cbDestino->currentIndex();
    return {FTipoOrigem,
            FIdOrigem,
            rbSangria->isChecked(),
            i >= 0 && i < FListaDestinos.size() ? FListaDestinos.at(i) : TDestinoInfo{},
            edtValor->text(),
            cbEspecie->currentText(),
            dtData->date(),
            edtDocumento->text()};
}

void TfrmMovimentacaoContas::btnConfirmarClick()
{
    // One copy serves both validation and posting, so what is posted is what was checked.
    const TDadosMovimentacao d = Dados();
    try {
        // Validated before the question, so the user is not asked to confirm data that would be
        // refused. On an error the dialog stays open with its fields intact.
        TMovimentacaoContas::ValidarMovimentacao(d);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro: ") + zorv::messageOf(e));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Confirma a movimentação?"))) return;
    try {
        Movimentacao().ExecutarMovimentacao(d);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro: ") + zorv::messageOf(e));
        // A failed posting also keeps the dialog open; accept is reached only after
        // ExecutarMovimentacao returns without throwing, which is what makes Executar return true.
        return;
    }
    TSistemaMensagens::Sucesso(QStringLiteral("Movimentação realizada com sucesso!"));
    accept();
}

void TfrmMovimentacaoContas::btnCancelarClick()
{
    if (TSistemaMensagens::Confirmar(QStringLiteral("Deseja cancelar a movimentação?"))) reject();
}

bool TfrmMovimentacaoContas::eventFilter(QObject* watched, QEvent* event)
{
    // The amount takes digits, "," "." and Backspace; other printable keys are dropped.
    if (watched == edtValor && event->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        // Returning true swallows the key. "7" and "," pass and "a" is dropped; arrows carry no
        // text and Backspace's character is not printable, so both reach the field.
        if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit() && t.at(0) != u',' && t.at(0) != u'.') return true;
    }
    return QDialog::eventFilter(watched, event);
}
