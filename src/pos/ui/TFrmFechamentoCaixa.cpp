/*
 * Closes the operator's open cash register: shows its totals, takes the counted balance and stores
 * the closing. FormCreate finds the register and keeps its id in FIdCaixa, FormShow loads the
 * totals through CarregarDados, and btnFecharCaixaClick checks the input and calls FecharCaixa.
 * FSaldoCalculado, set by CarregarDados, is the figure the counted balance is compared with, both
 * for the difference shown and for demanding a justification. An id of 0 means no register, and
 * loading and closing both refuse it. FFechado becomes true only after a successful closing and is
 * what Executar returns.
 */
#include "TFrmFechamentoCaixa.h"

#include "foundation/TGerenciadorLog.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TJanelaModal.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/core/Exceptions.h"
#include "pos/ui/TSessaoPDV.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using zorv::Money;

namespace {

// Builds a session on the shared connection with the current user context for each call, so
// nothing is held between calls. Without a connection it throws InvalidOperation, so callers
// invoke it inside their try blocks.
TCaixaSessao sessaoCaixa()
{
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("A conexão com o banco de dados não foi criada."));
    return TCaixaSessao(dmConexao->DBConexao, ContextoCaixaDaSessao());
}

// Makes a field that only displays a figure: it cannot be edited and is skipped by Tab, so the
// keyboard goes to the fields the operator fills in. The parent owns it.
QLineEdit* valorSomenteLeitura(QWidget* parent, const char* nome)
{
    auto* e = new QLineEdit(QStringLiteral("0,00"), parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Every entry goes out at error level under the current user, so this is meant for failures and
// not for ordinary steps.
void logar(const QString& acao, const QString& detalhes)
{
    TGerenciadorLog::LogarSistema(ContextoCaixaDaSessao().UsuarioID, QStringLiteral("FINANCEIRO"),
                                  QStringLiteral("FECHAMENTO_CAIXA"), acao, detalhes, TNivelLog::nlError);
}

} // namespace

TFrmFechamentoCaixa::TFrmFechamentoCaixa(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmFechamentoCaixa"));
    setWindowTitle(QStringLiteral("Fechamento de Caixa"));
    auto* v = new QVBoxLayout(this);

    auto* gbSelecao = new QGroupBox(QStringLiteral(" Seleção do Caixa "), this);
    auto* hs = new QHBoxLayout(gbSelecao);
    hs->addWidget(new QLabel(QStringLiteral("Caixa"), gbSelecao));
    cmbCaixa = new QComboBox(gbSelecao);
    cmbCaixa->setObjectName(QStringLiteral("cmbCaixa"));
    cmbCaixa->setMinimumWidth(320);
    hs->addWidget(cmbCaixa, 1);
    hs->addWidget(new QLabel(QStringLiteral("Data de Fechamento"), gbSelecao));
    dtpDataFechamento = new QDateEdit(QDate::currentDate(), gbSelecao);
    dtpDataFechamento->setObjectName(QStringLiteral("dtpDataFechamento"));
    dtpDataFechamento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The closing is stored with the day it happens.
    dtpDataFechamento->setEnabled(false);
    hs->addWidget(dtpDataFechamento);
    btnCarregarDados = new QPushButton(QStringLiteral("Carregar Dados"), gbSelecao);
    btnCarregarDados->setObjectName(QStringLiteral("btnCarregarDados"));
    hs->addWidget(btnCarregarDados);
    v->addWidget(gbSelecao);

    auto* ident = new QFormLayout();
    edtIdCaixa = new QLineEdit(this);
    edtIdCaixa->setObjectName(QStringLiteral("edtIdCaixa"));
    edtOperador = new QLineEdit(this);
    edtOperador->setObjectName(QStringLiteral("edtOperador"));
    for (QLineEdit* e : {edtIdCaixa, edtOperador}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    ident->addRow(QStringLiteral("Operação de Caixa Aberto:"), edtIdCaixa);
    ident->addRow(QStringLiteral("Operador:"), edtOperador);
    v->addLayout(ident);

    auto* gbFormas = new QGroupBox(QStringLiteral(" Detalhamento por Forma de Pagamento "), this);
    auto* gf = new QGridLayout(gbFormas);
    edtDinheiro = valorSomenteLeitura(gbFormas, "edtDinheiro");
    edtCheques = valorSomenteLeitura(gbFormas, "edtCheques");
    edtCartaoDebito = valorSomenteLeitura(gbFormas, "edtCartaoDebito");
    edtCartaoCredito = valorSomenteLeitura(gbFormas, "edtCartaoCredito");
    edtPIX = valorSomenteLeitura(gbFormas, "edtPIX");
    edtOutros = valorSomenteLeitura(gbFormas, "edtOutros");
    const std::pair<const char*, QLineEdit*> formas[] = {{"Dinheiro", edtDinheiro},
                                                         {"Cheques", edtCheques},
                                                         {"Cartão Débito", edtCartaoDebito},
                                                         {"Cartão Crédito", edtCartaoCredito},
                                                         {"PIX", edtPIX},
                                                         {"Outros", edtOutros}};
    // Each payment form takes two grid rows, the label above its field, three forms to a line. For
    // i = 4 (PIX), i / 3 is 1 and i % 3 is 1, so the label goes to row 2, column 1 and the field
    // to row 3, column 1. The bound 6 must follow the size of formas.
    for (int i = 0; i < 6; ++i) {
        // The captions hold accented letters, so they are read as UTF-8; the object names are
        // plain ASCII.
        gf->addWidget(new QLabel(QString::fromUtf8(formas[i].first), gbFormas), (i / 3) * 2, i % 3);
        gf->addWidget(formas[i].second, (i / 3) * 2 + 1, i % 3);
    }
    v->addWidget(gbFormas);

    auto* gbObs = new QGroupBox(QStringLiteral(" Observações do Fechamento "), this);
    auto* ho = new QVBoxLayout(gbObs);
    memObservacoes = new QPlainTextEdit(gbObs);
    memObservacoes->setObjectName(QStringLiteral("memObservacoes"));
    memObservacoes->setMaximumHeight(60);
    ho->addWidget(memObservacoes);
    v->addWidget(gbObs);

    auto* baixo = new QHBoxLayout();
    auto* gbResumo = new QGroupBox(QStringLiteral(" Resumo da Movimentação "), this);
    auto* fr = new QFormLayout(gbResumo);
    edtSaldoInicial = valorSomenteLeitura(gbResumo, "edtSaldoInicial");
    edtTotalEntradas = valorSomenteLeitura(gbResumo, "edtTotalEntradas");
    edtTotalSaidas = valorSomenteLeitura(gbResumo, "edtTotalSaidas");
    edtSaldoCalculado = valorSomenteLeitura(gbResumo, "edtSaldoCalculado");
    fr->addRow(QStringLiteral("Saldo Inicial"), edtSaldoInicial);
    fr->addRow(QStringLiteral("Total Entradas"), edtTotalEntradas);
    fr->addRow(QStringLiteral("Total Saídas"), edtTotalSaidas);
    fr->addRow(QStringLiteral("Saldo Calculado"), edtSaldoCalculado);
    baixo->addWidget(gbResumo);

    auto* gbConf = new QGroupBox(QStringLiteral(" Conferência do Fechamento "), this);
    auto* fc = new QFormLayout(gbConf);
    edtSaldoInformado = new QLineEdit(gbConf);
    edtSaldoInformado->setObjectName(QStringLiteral("edtSaldoInformado"));
    edtSaldoInformado->setAlignment(Qt::AlignRight);
    // The filter is what limits the keys accepted in this field; see eventFilter.
    edtSaldoInformado->installEventFilter(this);
    fc->addRow(QStringLiteral("Saldo Informado"), edtSaldoInformado);
    lblDiferenca = new QLabel(QStringLiteral("0,00"), gbConf);
    lblDiferenca->setObjectName(QStringLiteral("lblDiferenca"));
    lblDiferenca->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont negrito = lblDiferenca->font();
    negrito.setBold(true);
    lblDiferenca->setFont(negrito);
    fc->addRow(QStringLiteral("Diferença"), lblDiferenca);
    memJustificativa = new QPlainTextEdit(gbConf);
    memJustificativa->setObjectName(QStringLiteral("memJustificativa"));
    memJustificativa->setMaximumHeight(60);
    fc->addRow(QStringLiteral("Justificativa (se houver)"), memJustificativa);
    baixo->addWidget(gbConf);
    v->addLayout(baixo);

    auto* botoes = new QHBoxLayout();
    botoes->addStretch();
    btnFecharCaixa = new QPushButton(QStringLiteral("Fechar Caixa"), this);
    btnFecharCaixa->setObjectName(QStringLiteral("btnFecharCaixa"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    for (QPushButton* b : {btnFecharCaixa, btnCancelar, btnFechar}) {
        // In a dialog, an auto-default button can be pressed by Enter; with this off, Enter in the
        // counted balance does not start a closing or a cancel.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    v->addLayout(botoes);

    connect(btnCarregarDados, &QPushButton::clicked, this, &TFrmFechamentoCaixa::btnCarregarDadosClick);
    connect(btnFecharCaixa, &QPushButton::clicked, this, &TFrmFechamentoCaixa::btnFecharCaixaClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmFechamentoCaixa::btnCancelarClick);
    connect(btnFechar, &QPushButton::clicked, this, &TFrmFechamentoCaixa::btnFecharClick);
    // editingFinished comes on Enter or when the field loses the focus, so the difference is not
    // recomputed at each key. It does not come from setText, which is why CarregarDados calls
    // CalcularDiferenca itself.
    connect(edtSaldoInformado, &QLineEdit::editingFinished, this, &TFrmFechamentoCaixa::edtSaldoInformadoExit);
}

// Shows the window modally and returns whether the register was closed. The answer is taken from
// the window's own Fechado and not from the dialog result, so the way the window ended does not
// matter.
bool TFrmFechamentoCaixa::Executar(QWidget* parent)
{
    return ExecutarJanelaModal(
        parent, [](QWidget* h) { return new TFrmFechamentoCaixa(h); }, [](const TFrmFechamentoCaixa& j) { return j.Fechado(); });
}

// Prepares the form and then looks for the register. A failure while configuring is logged and
// shown but does not stop the search, which has its own error handling.
void TFrmFechamentoCaixa::FormCreate()
{
    TfrmUniversal::FormCreate();
    try {
        Inicializar(TTipoFormulario::tfProcesso, QStringLiteral("fcFinCaixa"));
        // Starts with no register; only a successful CarregarCaixaAtual gives it an id.
        FIdCaixa = 0;
        FIdEmpresa = ContextoCaixaDaSessao().Empresa;
        dtpDataFechamento->setDate(QDate::currentDate());
    } catch (const std::exception& e) {
        logar(QStringLiteral("ERRO_CONFIGURAR"), QStringLiteral("Erro ao configurar formulário: ") + zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao configurar formulário de fechamento"));
    }
    CarregarCaixaAtual();
}

// Finds the register this user may close and fills in its identification. The totals are not read
// here: FormShow does that once FIdCaixa is known.
void TFrmFechamentoCaixa::CarregarCaixaAtual()
{
    try {
        const auto caixa = sessaoCaixa().CaixaParaFechar();
        cmbCaixa->clear();
        // Finding none leaves FIdCaixa as it was, at the 0 set by FormCreate, so FormShow skips
        // the totals and the buttons answer with a warning.
        if (!caixa) {
            TSistemaMensagens::Avisar(QStringLiteral("Nenhum caixa aberto encontrado para o usuário atual."));
            return;
        }
        FIdCaixa = caixa->ID;
        // The id goes in first and the three texts in one arg call, which replaces them in a
        // single pass, so a percent sign in the terminal name is not taken for a place marker. The
        // id is also stored as the data of the combo item.
        cmbCaixa->addItem(
            QStringLiteral("CAIXA %1 - %2 (ABERTO EM %3 %4)")
                .arg(caixa->ID)
                .arg(caixa->Terminal, caixa->DataAbertura.toString(QStringLiteral("yyyy-MM-dd")), caixa->HoraAbertura),
            caixa->ID);
        cmbCaixa->setCurrentIndex(0);
        // The combo holds just this one register and serves as a display; the id used for loading
        // and closing is FIdCaixa, not the combo's selection.
        cmbCaixa->setEnabled(false);
        edtIdCaixa->setText(QString::number(caixa->ID));
        edtOperador->setText(ContextoCaixaDaSessao().NomeUsuario);
    } catch (const std::exception& e) {
        logar(QStringLiteral("ERRO_CARREGAR_CAIXA"), QStringLiteral("Erro ao carregar caixa atual: ") + zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao carregar dados do caixa"));
    }
}

// Resets every figure and note before loading, so that a load that fails or is skipped leaves
// zeros and not the figures of an earlier show.
void TFrmFechamentoCaixa::FormShow()
{
    try {
        for (QLineEdit* e : {edtDinheiro, edtCheques, edtCartaoDebito, edtCartaoCredito, edtPIX, edtOutros, edtSaldoInicial,
                             edtTotalEntradas, edtTotalSaidas, edtSaldoCalculado})
            e->setText(QStringLiteral("0,00"));
        edtSaldoInformado->clear();
        // Blank means nothing has been compared yet, whereas 0,00 would read as a count that
        // matches.
        lblDiferenca->setText(QString());
        memObservacoes->clear();
        memJustificativa->clear();
        // The totals are shown at once: a closing never depends on a button pressed first.
        if (FIdCaixa > 0) CarregarDados(false);
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao exibir formulário"));
    }
}

void TFrmFechamentoCaixa::btnCarregarDadosClick()
{
    CarregarDados(true);
}

// Reads the totals of the register and shows them, returning false when there is no register or
// the reading fails. aAvisar only decides whether success is announced: true for the button, false
// for the loads the form starts by itself. Errors are logged and shown here and do not reach the
// caller.
bool TFrmFechamentoCaixa::CarregarDados(bool aAvisar)
{
    if (FIdCaixa == 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Nenhum caixa selecionado."));
        return false;
    }
    try {
        // Payments a kill left unposted count in the totals the operator confers.
        sessaoCaixa().RegistrarPagamentosPendentes(FIdCaixa);
        // Must come after the pending payments are registered; in the other order they would be
        // absent from the figures shown.
        const TTotaisCaixa t = sessaoCaixa().CalcularTotais(FIdCaixa);
        // Kept as Money because the comparisons use this value and not the formatted text of the
        // field.
        FSaldoCalculado = t.SaldoCalculado;
        edtSaldoInicial->setText(TFormatos::TextoValor(t.SaldoInicial));
        edtTotalEntradas->setText(TFormatos::TextoValor(t.Entradas));
        edtTotalSaidas->setText(TFormatos::TextoValor(t.Saidas));
        edtSaldoCalculado->setText(TFormatos::TextoValor(t.SaldoCalculado));
        edtDinheiro->setText(TFormatos::TextoValor(t.Dinheiro));
        edtCheques->setText(TFormatos::TextoValor(t.Cheques));
        edtCartaoDebito->setText(TFormatos::TextoValor(t.Debito));
        edtCartaoCredito->setText(TFormatos::TextoValor(t.Credito));
        edtPIX->setText(TFormatos::TextoValor(t.PIX));
        edtOutros->setText(TFormatos::TextoValor(t.Outros));
        // The counted balance starts as the calculated one; the operator types what was counted.
        edtSaldoInformado->setText(edtSaldoCalculado->text());
        // The counted balance has just been overwritten, so anything typed there before a reload
        // is gone and the difference must be worked out again.
        CalcularDiferenca();
        if (aAvisar) TSistemaMensagens::Informar(QStringLiteral("Dados carregados com sucesso!"));
        edtSaldoInformado->setFocus();
        return true;
    } catch (const std::exception& e) {
        logar(QStringLiteral("ERRO_CARREGAR_DADOS"), QStringLiteral("Erro ao carregar dados do caixa: ") + zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao carregar dados do caixa"));
        return false;
    }
}

// Shows counted minus calculated, so a shortage is negative and a surplus positive. With 150,00
// counted and 152,50 calculated the difference is minus 2,50, in red; only an exact match is
// green. It changes the label alone and decides nothing about the closing.
void TFrmFechamentoCaixa::CalcularDiferenca()
{
    try {
        // An empty field is not a count of zero: the label goes blank instead of showing the whole
        // balance as missing.
        if (edtSaldoInformado->text().trimmed().isEmpty()) {
            lblDiferenca->setText(QString());
            return;
        }
        const Money diferenca = TUtilitarios::StringParaFloat(edtSaldoInformado->text()) - FSaldoCalculado;
        lblDiferenca->setText(TFormatos::TextoValor(diferenca));
        lblDiferenca->setStyleSheet(diferenca.isZero() ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao calcular diferença"));
    }
}

void TFrmFechamentoCaixa::edtSaldoInformadoExit()
{
    CalcularDiferenca();
}

// Checks in order that there is a register, a counted balance and, for a difference, a
// justification; each failed check warns and returns with nothing stored. Only after the operator
// confirms is FecharCaixa called. The window closes on success alone.
void TFrmFechamentoCaixa::btnFecharCaixaClick()
{
    if (FIdCaixa == 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Nenhum caixa carregado!"));
        return;
    }
    if (edtSaldoInformado->text().trimmed().isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Informe o saldo contado no caixa (Saldo Informado)."));
        edtSaldoInformado->setFocus();
        return;
    }
    // Brings the label up to date with the text being confirmed, even if the field has not
    // reported the end of its editing.
    CalcularDiferenca();
    const Money informado = TUtilitarios::StringParaFloat(edtSaldoInformado->text());
    // The comparison is exact, so a single centavo calls for a justification, and one made of
    // spaces counts as empty. A justification typed without a difference is passed on all the
    // same.
    if (informado != FSaldoCalculado && memJustificativa->toPlainText().trimmed().isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Há diferença no caixa! Informe a justificativa."));
        memJustificativa->setFocus();
        return;
    }
    if (!TSistemaMensagens::Confirmar(
            QStringLiteral("Confirma o fechamento do caixa com saldo de R$ %1?").arg(TFormatos::TextoValor(informado)),
            QStringLiteral("Confirmação")))
        return;
    try {
        // Sends the counted balance and both notes but not the calculated balance or the
        // difference shown on screen.
        sessaoCaixa().FecharCaixa({FIdCaixa, informado, memObservacoes->toPlainText(), memJustificativa->toPlainText()});
    } catch (const zorv::InvalidOperation& e) {
        // Refused (an open sale, closed elsewhere, a difference that moved since the figures
        // were shown): show why, with the figures of now.
        TSistemaMensagens::Avisar(e.message());
        // Reloading also puts the new calculated balance in the counted field, so the operator has
        // to type the count again. The observations and the justification are kept.
        CarregarDados(false);
        return;
    } catch (const std::exception& e) {
        // After any other failure the figures and the typed text stay as they are and the window
        // remains open, so the closing can be tried again.
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao fechar caixa"));
        return;
    }
    // Set before Terminar, because Executar reads it once the window has ended.
    FFechado = true;
    TSistemaMensagens::Sucesso(QStringLiteral("Caixa fechado com sucesso!"));
    Terminar(QDialog::Accepted);
}

// Asks first, unlike btnFecharClick; when the answer is no, the window stays with all that was
// typed.
void TFrmFechamentoCaixa::btnCancelarClick()
{
    if (TSistemaMensagens::Confirmar(QStringLiteral("Deseja cancelar o fechamento?"), QStringLiteral("Confirmação")))
        Terminar(QDialog::Rejected);
}

// Leaves without asking and without storing anything. Esc takes this path as well, through
// FormKeyDown.
void TFrmFechamentoCaixa::btnFecharClick()
{
    Terminar(QDialog::Rejected);
}

void TFrmFechamentoCaixa::Terminar(int aResultado)
{
    // The modal host gets the result first; when finish returns false the window is simply closed,
    // and aResultado goes nowhere else.
    if (!zorv::ui::ModalHost::finish(this, aResultado)) close();
}

bool TFrmFechamentoCaixa::FormKeyDown(QKeyEvent* AEvento)
{
    if (AEvento->key() == Qt::Key_Escape) {
        btnFecharClick();
        // Returning true marks the key as handled, so Esc does not also reach the base class.
        return true;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

// Limits what is typed in the counted balance to digits, comma and point, by swallowing other
// printable keys. A minus sign is among those swallowed, so a negative count cannot be typed.
bool TFrmFechamentoCaixa::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSaldoInformado && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Arrows give no text, and Backspace or Ctrl combinations give none that is printable, so
        // editing and shortcut keys pass through to the field.
        if (!t.isEmpty() && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            if (!c.isDigit() && c != u',' && c != u'.') return true;
        }
    }
    return TfrmUniversal::eventFilter(watched, event);
}
