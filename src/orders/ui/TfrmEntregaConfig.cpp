/*
 * Edits the delivery of one sales order in a dialog and stores it. FormCreate fills the route and
 * courier lists, CarregarDadosCliente brings the customer's address, and BuscarRota picks a route
 * from the CEP and district, after which CalcularValorEntrega shows that route's fee. Confirmar
 * collects the controls into a TEntrega through Entrega, validates and saves it, and only then
 * copies the saved values into the result fields and closes. FFechando is shared by Confirmar and
 * Cancelar, so once one of them has begun closing the dialog, the other does nothing.
 */
#include "TfrmEntregaConfig.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

using zorv::Money;
using zorv::db::Connection;
using Falha = TEntregaDados::TFalha;

namespace {

// The delivery belongs to the order: the order windows' rights apply to it.
const QString kFormulario = QStringLiteral("FrmPedidoVendas");

// Sizes of the delivery's columns (names, short codes).
constexpr int kNome = 200;
constexpr int kCodigo = 50;
constexpr int kTexto = 4000;

// Builds a named text box limited to tamanho characters. Upper case is the default; the CEP and
// the fee, which hold figures, switch it off.
QLineEdit* caixa(QWidget* pai, const char* nome, int tamanho, bool maiusculas = true)
{
    auto* e = zorv::ui::named<QLineEdit>(QString::fromLatin1(nome), pai);
    e->setMaxLength(tamanho);
    if (maiusculas) zorv::ui::upperCase(e);
    return e;
}

} // namespace

TfrmEntregaConfig::TfrmEntregaConfig(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("frmEntregaConfig"));
    setWindowTitle(QStringLiteral("Configuração de Entrega"));
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Configuração de Entrega"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    v->addWidget(titulo);

    // ---- address ----
    GrpEndereco = zorv::ui::named<QGroupBox>(QStringLiteral("GrpEndereco"), this, QStringLiteral("Endereço de Entrega"));
    auto* ge = new QGridLayout(GrpEndereco);
    edtCEP = caixa(GrpEndereco, "edtCEP", kCodigo, false);
    // At most eight characters typed; a CEP loaded with its dash keeps its nine.
    edtCEP->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^.{0,8}$")), edtCEP));
    edtEndereco = caixa(GrpEndereco, "edtEndereco", kTexto);
    edtBairro = caixa(GrpEndereco, "edtBairro", kNome);
    edtUF = caixa(GrpEndereco, "edtUF", kCodigo);
    // UF cannot be typed; CarregarDadosCliente fills it from the customer's address.
    edtUF->setReadOnly(true);
    edtReferencia = caixa(GrpEndereco, "edtReferencia", kTexto);
    edtCidade = caixa(GrpEndereco, "edtCidade", kNome);
    zorv::ui::labelled(ge, 0, 0, QStringLiteral("CEP"), edtCEP);
    zorv::ui::labelled(ge, 0, 1, QStringLiteral("Endereço"), edtEndereco, 3);
    zorv::ui::labelled(ge, 1, 0, QStringLiteral("Bairro"), edtBairro, 2);
    zorv::ui::labelled(ge, 1, 2, QStringLiteral("Cidade"), edtCidade);
    zorv::ui::labelled(ge, 1, 3, QStringLiteral("UF"), edtUF);
    zorv::ui::labelled(ge, 2, 0, QStringLiteral("Ponto de Referência:"), edtReferencia, 4);
    ge->setColumnStretch(1, 1);
    ge->setColumnStretch(2, 1);
    v->addWidget(GrpEndereco);

    // ---- contact ----
    GrpContato = zorv::ui::named<QGroupBox>(QStringLiteral("GrpContato"), this, QStringLiteral("Contato"));
    auto* gc = new QGridLayout(GrpContato);
    edtContato = caixa(GrpContato, "edtContato", kNome);
    edtTelefone = caixa(GrpContato, "edtTelefone", kCodigo);
    zorv::ui::labelled(gc, 0, 0, QStringLiteral("Contato"), edtContato);
    zorv::ui::labelled(gc, 0, 1, QStringLiteral("Telefone"), edtTelefone);
    gc->setColumnStretch(0, 2);
    gc->setColumnStretch(1, 1);
    v->addWidget(GrpContato);

    // ---- route and fee ----
    GrpRota = zorv::ui::named<QGroupBox>(QStringLiteral("GrpRota"), this, QStringLiteral("Rota e Valor"));
    auto* gr = new QGridLayout(GrpRota);
    cbRota = zorv::ui::named<QComboBox>(QStringLiteral("cbRota"), GrpRota);
    btnBuscarRota = zorv::ui::named<QPushButton>(QStringLiteral("btnBuscarRota"), GrpRota, QStringLiteral("btnBuscarRota"));
    btnBuscarRota->setAutoDefault(false);
    edtValorEntrega = caixa(GrpRota, "edtValorEntrega", 20, false);
    // Up to twelve digits or dots, then an optional comma with at most two decimals: "1.234,56"
    // can be typed, "1234,567" cannot. The pattern also lets through text that is no number, such
    // as a lone comma, which is why Confirmar parses the box again.
    edtValorEntrega->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9.]{0,12}(,[0-9]{0,2})?$")), edtValorEntrega));
    edtValorEntrega->setAlignment(Qt::AlignRight);
    memObservacao = zorv::ui::named<QPlainTextEdit>(QStringLiteral("memObservacao"), GrpRota);
    memObservacao->setFixedHeight(60);
    zorv::ui::labelled(gr, 0, 0, QStringLiteral("Rota"), cbRota, 2);
    gr->addWidget(btnBuscarRota, 1, 2);
    zorv::ui::labelled(gr, 0, 3, QStringLiteral("Valor Entrega"), edtValorEntrega);
    zorv::ui::labelled(gr, 1, 0, QStringLiteral("Observação"), memObservacao, 4);
    gr->setColumnStretch(0, 1);
    gr->setColumnStretch(1, 1);
    v->addWidget(GrpRota);

    // ---- delivery type ----
    GrpTipo = zorv::ui::named<QGroupBox>(QStringLiteral("GrpTipo"), this, QStringLiteral("Tipo de Entrega"));
    auto* gt = new QGridLayout(GrpTipo);
    rbImediata = zorv::ui::named<QRadioButton>(QStringLiteral("rbImediata"), GrpTipo, QStringLiteral("Entrega Imediata"));
    rbAgendada = zorv::ui::named<QRadioButton>(QStringLiteral("rbAgendada"), GrpTipo, QStringLiteral("Entrega Agendada"));
    lblData = zorv::ui::named<QLabel>(QStringLiteral("lblData"), GrpTipo, QStringLiteral("Data:"));
    dtpData = zorv::ui::named<QDateEdit>(QStringLiteral("dtpData"), GrpTipo);
    dtpData->setCalendarPopup(true);
    dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lblHora = zorv::ui::named<QLabel>(QStringLiteral("lblHora"), GrpTipo, QStringLiteral("Hora:"));
    dtpHora = zorv::ui::named<QTimeEdit>(QStringLiteral("dtpHora"), GrpTipo);
    dtpHora->setDisplayFormat(QStringLiteral("HH:mm"));
    cbEntregador = zorv::ui::named<QComboBox>(QStringLiteral("cbEntregador"), GrpTipo);
    gt->addWidget(rbImediata, 0, 0);
    gt->addWidget(rbAgendada, 0, 1);
    gt->addWidget(lblData, 1, 0);
    gt->addWidget(dtpData, 1, 1);
    gt->addWidget(lblHora, 1, 2);
    gt->addWidget(dtpHora, 1, 3);
    gt->addWidget(new QLabel(QStringLiteral("Entregador"), GrpTipo), 2, 0);
    gt->addWidget(cbEntregador, 2, 1, 1, 3);
    v->addWidget(GrpTipo);

    // ---- buttons ----
    auto* botoes = new QHBoxLayout();
    btnConfirmar = zorv::ui::named<QPushButton>(QStringLiteral("btnConfirmar"), this, QStringLiteral("F2 (Confirmar)"));
    btnCancelar = zorv::ui::named<QPushButton>(QStringLiteral("btnCancelar"), this, QStringLiteral("Esc (Cancelar)"));
    for (QPushButton* b : {btnConfirmar, btnCancelar}) {
        // In a QDialog an auto-default button can be pressed by Enter typed in a text box; with
        // this off, Enter there does not confirm or cancel.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    botoes->insertStretch(0, 1);
    v->addLayout(botoes);
    // A fixed-size dialog.
    v->setSizeConstraint(QLayout::SetFixedSize);

    // The date picker on tomorrow, the time picker on 14:00, immediate delivery.
    dtpData->setDate(QDate::currentDate().addDays(1));
    dtpHora->setTime(QTime(14, 0));
    rbImediata->setChecked(true);
    // setChecked does not emit clicked, and the connections are made further down, so the pickers'
    // enabled state and the type fields have to be set by this direct call.
    AtualizarTipoEntrega();
    MostrarValor(Money());

    // Upper case for the notes too, as the other boxes.
    connect(memObservacao, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memObservacao->toPlainText();
        const QString u = t.toUpper();
        // Text already in upper case is left alone, which keeps the cursor and the undo history
        // while typing capitals.
        if (u == t) return;
        const int posicao = memObservacao->textCursor().position();
        // setPlainText would emit textChanged again and re-enter this handler.
        const QSignalBlocker bloqueio(memObservacao);
        memObservacao->setPlainText(u);
        QTextCursor c = memObservacao->textCursor();
        // setPlainText sends the cursor back to the start, so its place is restored. The cap keeps
        // it inside the new text, whose length can differ: "ß" becomes "SS".
        c.setPosition(std::min(posicao, int(u.size())));
        memObservacao->setTextCursor(c);
    });
    connect(btnBuscarRota, &QPushButton::clicked, this, [this] { BuscarRota(); });
    // activated comes only from the operator's choice, not from setCurrentIndex. NovoRegistro can
    // therefore clear the combos without a query, and BuscarRota has to ask for the fee itself.
    connect(cbRota, qOverload<int>(&QComboBox::activated), this, [this] { CalcularValorEntrega(); });
    connect(cbEntregador, qOverload<int>(&QComboBox::activated), this, [this] { CalcularValorEntrega(); });
    connect(rbImediata, &QRadioButton::clicked, this, [this] { AtualizarTipoEntrega(); });
    connect(rbAgendada, &QRadioButton::clicked, this, [this] { AtualizarTipoEntrega(); });
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    // Lets eventFilter see the CEP box lose focus, which starts the route search.
    edtCEP->installEventFilter(this);
}

TfrmEntregaConfig::~TfrmEntregaConfig() = default;

// The shared connection, still owned by dmConexao, or null when that module does not exist.
// Callers test for null before they dereference it.
Connection* TfrmEntregaConfig::Conexao() const
{
    return dmConexao ? &dmConexao->DBConexao : nullptr;
}

TContextoPedido TfrmEntregaConfig::Contexto() const
{
    TContextoPedido c;
    // Without a session or a selected company the delivery is recorded under company 1.
    c.Empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    c.Usuario = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
    return c;
}

void TfrmEntregaConfig::FormCreate()
{
    TfrmUniversal::FormCreate();
    // Ties the dialog to the order form's rights, which PodeIncluir and PodeAlterar are then asked
    // for in Confirmar.
    Inicializar(TTipoFormulario::tfProcesso, kFormulario);
    try {
        CarregarListas();
        // Reached only when both lists were loaded; after a failure the error is logged and shown,
        // and FPronto keeps its earlier value.
        FPronto = true;
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_ABRIR_ENTREGA"), zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Configuração de Entrega"));
    }
}

void TfrmEntregaConfig::CarregarListas()
{
    if (!Conexao()) throw zorv::DatabaseError(QStringLiteral("Conexão com banco de dados não está ativa"));
    // Both lists are read before either combo is cleared, so a failing query leaves the combos as
    // they were.
    const std::vector<TRotaEntrega> rotas = TEntregaDados::ListarRotas(*Conexao());
    const std::vector<TEntregador> entregadores = TEntregaDados::ListarEntregadores(*Conexao());
    cbRota->clear();
    // The code travels as the item's data; RotaAtual, Entrega and BuscarRota's findData work with
    // it, not with the position or the name.
    for (const TRotaEntrega& r : rotas) cbRota->addItem(r.Nome, r.Codigo);
    // QComboBox selects the first item added to an empty list. Going back to -1 makes the operator
    // choose, instead of saving the first route unnoticed.
    cbRota->setCurrentIndex(-1);
    cbEntregador->clear();
    for (const TEntregador& e : entregadores) cbEntregador->addItem(e.Nome, e.Codigo);
    cbEntregador->setCurrentIndex(-1);
}

// Empties the address, contact, notes, route, courier and fee, and forgets the saved delivery's
// code. The order, the customer, the delivery type and the pickers keep their values.
void TfrmEntregaConfig::NovoRegistro()
{
    for (QLineEdit* e : {edtCEP, edtEndereco, edtBairro, edtUF, edtReferencia, edtCidade, edtContato, edtTelefone}) e->clear();
    memObservacao->clear();
    cbRota->setCurrentIndex(-1);
    cbEntregador->setCurrentIndex(-1);
    FValorEntrega = Money();
    MostrarValor(FValorEntrega);
    FCodigoEntrega = 0;
}

// Copies the customer's address and contact into the boxes, replacing what they held. With no
// customer, no connection, a failed query or no address found, the boxes stay untouched. The
// reference point and the notes are not part of the customer's data and are left alone.
void TfrmEntregaConfig::CarregarDadosCliente()
{
    if (FCodigoCliente <= 0 || !Conexao()) return;
    std::optional<TEnderecoEntrega> e;
    try {
        e = TEntregaDados::EnderecoCliente(*Conexao(), FCodigoCliente);
    } catch (const std::exception& erro) {
        TSistemaMensagens::TratarErro(erro, QStringLiteral("Configuração de Entrega"));
        return;
    }
    if (!e) return;
    edtEndereco->setText(e->Endereco.toUpper());
    edtBairro->setText(e->Bairro.toUpper());
    edtCEP->setText(e->CEP);
    edtCidade->setText(e->Cidade.toUpper());
    edtUF->setText(e->UF.toUpper());
    edtContato->setText(e->Contato.toUpper());
    edtTelefone->setText(e->Telefone.toUpper());
}

// The selected route's code, or 0 when none is selected; CalcularValorEntrega takes 0 as "no
// route" and shows a zero fee.
int TfrmEntregaConfig::RotaAtual() const
{
    return cbRota->currentIndex() >= 0 ? cbRota->currentData().toInt() : 0;
}

void TfrmEntregaConfig::MostrarValor(Money AValor)
{
    edtValorEntrega->setText(AValor.format(2, false));
}

void TfrmEntregaConfig::Aviso(const QString& ATexto)
{
    zorv::ui::messageBox(QMessageBox::Information, windowTitle(), ATexto);
}

// Looks up a route by the CEP and the district as they stand in the boxes, selects it and
// refreshes the fee. When nothing is found or the query fails, the operator is told and the
// current route and fee remain.
void TfrmEntregaConfig::BuscarRota()
{
    if (!Conexao()) return;
    std::optional<TRotaEncontrada> r;
    try {
        r = TEntregaDados::BuscarRota(*Conexao(), edtCEP->text(), edtBairro->text());
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Configuração de Entrega"));
        return;
    }
    if (!r) {
        Aviso(QStringLiteral("Nenhuma rota encontrada para este CEP/Bairro."));
        return;
    }
    // findData gives -1 when the code is not in the combo.
    int indice = cbRota->findData(r->Codigo);
    if (indice < 0) {
        // A route activated after the dialog listed them.
        cbRota->addItem(r->Nome, r->Codigo);
        indice = cbRota->count() - 1;
    }
    cbRota->setCurrentIndex(indice);
    // Needed here because setCurrentIndex does not emit activated; without it the new route would
    // show the previous route's fee.
    CalcularValorEntrega();
}

// Reads the fee of the selected route and shows it, replacing any amount typed by hand. Having no
// route sets it to zero, while a missing connection or a failed query leaves the fee unchanged.
void TfrmEntregaConfig::CalcularValorEntrega()
{
    const int rota = RotaAtual();
    if (rota <= 0) {
        FValorEntrega = Money();
        MostrarValor(FValorEntrega);
        return;
    }
    if (!Conexao()) return;
    try {
        // A route that no longer exists leaves the fee as it was.
        if (const std::optional<Money> valor = TEntregaDados::ValorEntrega(*Conexao(), rota)) {
            FValorEntrega = *valor;
            MostrarValor(FValorEntrega);
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Configuração de Entrega"));
    }
}

// Enables the date and time pickers only for a scheduled delivery and notes the type, date and
// hour at that moment. Later changes in the pickers do not come through here: Entrega reads them
// afresh, and Confirmar overwrites these fields with what was saved.
void TfrmEntregaConfig::AtualizarTipoEntrega()
{
    const bool agendada = rbAgendada->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblData), static_cast<QWidget*>(dtpData), static_cast<QWidget*>(lblHora),
                       static_cast<QWidget*>(dtpHora)})
        w->setEnabled(agendada);
    if (agendada) {
        FTipoEntrega = entrega::TipoAgendada;
        FDataAgendada = dtpData->date();
        FHoraAgendada = dtpHora->time();
    } else {
        FTipoEntrega = entrega::TipoImediata;
        FDataAgendada = QDate::currentDate();
        FHoraAgendada = QTime::currentTime();
    }
}

void TfrmEntregaConfig::SairCEP()
{
    // The dash is removed from a copy, so the box keeps it. "12345-678" leaves eight characters
    // and starts the search; "1234567" leaves seven and does not.
    if (edtCEP->text().remove(u'-').size() == 8) BuscarRota();
}

// Takes a snapshot of the controls, with texts trimmed and 0 standing for no route or no courier.
// It neither validates nor changes the dialog, so Confirmar can check and save the same values.
TEntrega TfrmEntregaConfig::Entrega() const
{
    TEntrega e;
    e.Pedido = FCodigoPedido;
    e.Cliente = FCodigoCliente;
    e.Rota = RotaAtual();
    e.Entregador = cbEntregador->currentIndex() >= 0 ? cbEntregador->currentData().toInt() : 0;
    e.Endereco.Endereco = edtEndereco->text().trimmed();
    e.Endereco.Bairro = edtBairro->text().trimmed();
    e.Endereco.CEP = edtCEP->text().trimmed();
    e.Endereco.Cidade = edtCidade->text().trimmed();
    e.Endereco.UF = edtUF->text().trimmed();
    e.Endereco.Contato = edtContato->text().trimmed();
    e.Endereco.Telefone = edtTelefone->text().trimmed();
    e.Referencia = edtReferencia->text().trimmed();
    e.Observacoes = memObservacao->toPlainText().trimmed();
    // An amount that cannot be parsed becomes zero here, so this result alone does not show a
    // typing error; Confirmar tests the box's text separately.
    e.ValorEntrega = Money::tryParse(edtValorEntrega->text()).value_or(Money());
    e.Agendada = rbAgendada->isChecked();
    // An immediate delivery carries the present date and hour, whatever the disabled pickers show.
    e.DataAgendada = e.Agendada ? dtpData->date() : QDate::currentDate();
    e.HoraAgendada = e.Agendada ? dtpHora->time() : QTime::currentTime();
    return e;
}

// Validates, saves and closes; true only when the delivery was stored. Each refusal returns false
// with the dialog still open. FFechando is tested first so that a second F2 or click during
// closing cannot save again.
bool TfrmEntregaConfig::Confirmar()
{
    if (FFechando || !Conexao()) return false;
    // Either right is enough, since the same dialog serves a new delivery and a changed one.
    if (!PodeIncluir() && !PodeAlterar()) {
        ExibirMensagem(QStringLiteral("Você não tem permissão para configurar a entrega do pedido."), QStringLiteral("ERRO"));
        return false;
    }
    const TEntrega e = Entrega();
    // Stops a mistyped fee from being saved as the zero that Entrega put in its place. An empty
    // box passes this test.
    if (!Money::tryParse(edtValorEntrega->text()) && !edtValorEntrega->text().trimmed().isEmpty()) {
        Aviso(QStringLiteral("Valor da entrega inválido!"));
        edtValorEntrega->setFocus();
        return false;
    }
    const Falha falha = TEntregaDados::Validar(e, QDate::currentDate());
    if (falha != Falha::Nenhuma) {
        Aviso(TEntregaDados::Mensagem(falha));
        // Puts the cursor where the correction is due; a failure without a case of its own would
        // show just its message.
        switch (falha) {
        case Falha::SemEndereco: edtEndereco->setFocus(); break;
        case Falha::SemBairro: edtBairro->setFocus(); break;
        case Falha::SemRota: cbRota->setFocus(); break;
        case Falha::DataAnterior: dtpData->setFocus(); break;
        case Falha::Nenhuma: break;
        }
        return false;
    }
    try {
        FCodigoEntrega = TEntregaDados::Gravar(*Conexao(), Contexto(), e);
    } catch (const EEntregaRecusada& r) {
        // A refusal is shown with its own text as a plain notice, while other failures go through
        // the general error handling.
        Aviso(r.message());
        return false;
    } catch (const std::exception& erro) {
        // The dialog stays open with what was typed.
        TSistemaMensagens::TratarErro(erro, QStringLiteral("Configuração de Entrega"));
        return false;
    }
    // Set only after Gravar has succeeded, so on acceptance these fields match the stored
    // delivery.
    FRotaSelecionada = e.Rota;
    FValorEntrega = e.ValorEntrega;
    FTipoEntrega = e.Agendada ? entrega::TipoAgendada : entrega::TipoImediata;
    FDataAgendada = e.DataAgendada;
    FHoraAgendada = e.HoraAgendada;
    FFechando = true;
    // finish ends the dialog with its result; when it returns false, the window is closed by
    // FecharJanela instead.
    if (!zorv::ui::ModalHost::finish(this, QDialog::Accepted)) FecharJanela();
    return true;
}

// Closes without saving. Fee, type and date fields altered while editing are not put back, so
// after a rejection they need not match a stored delivery.
void TfrmEntregaConfig::Cancelar()
{
    if (FFechando) return;
    FFechando = true;
    if (!zorv::ui::ModalHost::finish(this, QDialog::Rejected)) FecharJanela();
}

bool TfrmEntregaConfig::FormKeyDown(QKeyEvent* AEvento)
{
    // Keys of the numeric keypad carry KeypadModifier and are accepted too; combinations such as
    // Shift+F2 go on to the base form.
    if (AEvento->modifiers() == Qt::NoModifier || AEvento->modifiers() == Qt::KeypadModifier) {
        if (AEvento->key() == Qt::Key_Escape) {
            Cancelar();
            return true;
        }
        if (AEvento->key() == Qt::Key_F2) {
            Confirmar();
            // The key counts as handled even when Confirmar refused, so the base form does not act
            // on it as well.
            return true;
        }
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

bool TfrmEntregaConfig::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == edtCEP && AEvento->type() == QEvent::FocusOut) {
        // Leaving the box for another control of the dialog (not for a box it opens).
        const auto motivo = static_cast<QFocusEvent*>(AEvento)->reason();
        // A message box or another application taking over gives ActiveWindowFocusReason.
        // Searching then could show the "no route" notice merely because the operator switched
        // windows.
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason) SairCEP();
    }
    // The event still goes on to the base form, so the search does not replace the box's normal
    // handling of lost focus.
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}
