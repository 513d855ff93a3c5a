/*
 * Builds and runs the modal window that registers the first company as one CONFIG_EMPRESAS row.
 * The text boxes reach the row through the data binder, while the person type, tax regime and logo
 * go through field links: a change in the row calls a Mostrar method, and a choice by the user
 * goes back through EscreverCampo. The CNPJ, CEP and city look-ups first push the typed text into
 * the row and then fill the row, not the boxes. Saving runs its checks in a fixed order and closes
 * the window only when none of them fails and nothing throws. CadastrarPrimeiraEmpresa drives it
 * all: it opens an empty dataset, appends a row and waits for the dialog's result.
 */
#include "TFrmCadEmpresa.h"

#include "CadastroPessoas.h"
#include "TPainelEndereco.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/LookupErrors.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "registers/DocumentosFiscais.h"
#include "registers/TConfiguracaoEmpresa.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QValidator>

// Set by the constructor and cleared by the destructor; null while no window exists.
TFrmCadEmpresa* FrmCadEmpresa = nullptr;

namespace {

// The exact texts stored in TIPO. MostrarTipo compares them case-sensitively, so changing one here
// would make rows already stored show as the other type.
const QString kTipoJuridica = QStringLiteral("JURIDICA");
const QString kTipoFisica = QStringLiteral("FISICA");

void Aviso(QWidget* parent, const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Warning, QStringLiteral("Aviso"), texto, QMessageBox::Ok, QMessageBox::NoButton, parent);
}

// The Windows-style box titled "Atenção" with the warning icon (look-up failures).
void Atencao(QWidget* parent, const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Warning, QStringLiteral("Atenção"), texto, QMessageBox::Ok, QMessageBox::NoButton, parent);
}

} // namespace

TFrmCadEmpresa::TFrmCadEmpresa(zorv::db::Connection* conexao, QWidget* parent) : QDialog(parent)
{
    // If a second window is created, the reference moves to the newer one, which is why the
    // destructor compares before clearing.
    FrmCadEmpresa = this;
    setObjectName(QStringLiteral("FrmCadEmpresa"));
    setWindowTitle(QStringLiteral("Cadastro Empresa Nova"));
    // The parameter itself is replaced, so the dataset, the city look-up and FConexao all end up
    // on the same connection.
    if (!conexao && dmConexao) conexao = &dmConexao->DBConexao;
    FConexao = conexao;

    QryCadEmpresa = new zorv::db::Dataset(conexao, this);
    QryCadEmpresa->setObjectName(QStringLiteral("QryCadEmpresa"));
    QryCadEmpresa->setSql(QStringLiteral("SELECT * FROM CONFIG_EMPRESAS\nWHERE EMPRESA = :EMPRESA"));
    // The key -1 stands for no company: the query has a value for its parameter from the start and
    // is meant to find no row.
    QryCadEmpresa->bind(QStringLiteral("EMPRESA"), -1);
    QryCadEmpresa->setUpdateTable(QStringLiteral("CONFIG_EMPRESAS"), {QStringLiteral("EMPRESA")});
    // Supplies the starting values of a new row, so it has to be in place before
    // CadastrarPrimeiraEmpresa appends one.
    QryCadEmpresa->onNewRecord = TConfiguracaoEmpresa::ValoresPrimeiraEmpresa;
    dsCadEmpresa = new zorv::ui::DataBinder(QryCadEmpresa, this);

    auto* raiz = new QVBoxLayout(this);

    // Top panel: the kind of register.
    auto* grpTipo = new QGroupBox(QStringLiteral("Tipo de Cadastro"), this);
    auto* lTipo = new QHBoxLayout(grpTipo);
    rbJuridica = new QRadioButton(QStringLiteral("Juridica"), grpTipo);
    rbFisica = new QRadioButton(QStringLiteral("Física"), grpTipo);
    lTipo->addWidget(rbJuridica);
    lTipo->addWidget(rbFisica);
    lTipo->addStretch();
    FTipo = new QButtonGroup(this);
    FTipo->addButton(rbJuridica);
    FTipo->addButton(rbFisica);
    raiz->addWidget(grpTipo);

    // The fields.
    auto* grpCampos = new QGroupBox(this);
    auto* g = new QGridLayout(grpCampos);
    // Adds a label with its box below it. Each logical line takes two grid rows: linha 3 puts the
    // label in row 6 and the box in row 7. A positive caso forces upper case, a negative one lower
    // case, and 0 leaves the text as typed.
    auto caixa = [&](const QString& rotulo, int linha, int coluna, int largura = 1, int caso = 1) {
        auto* e = new QLineEdit(grpCampos);
        if (caso != 0) ForcarCaixa(e, caso > 0);
        auto* l = new QLabel(rotulo, grpCampos);
        l->setBuddy(e);
        g->addWidget(l, linha * 2, coluna, 1, largura);
        g->addWidget(e, linha * 2 + 1, coluna, 1, largura);
        return e;
    };
    // Tab and Enter follow the order in which the controls are created, as no tab order is set;
    // moving one of these lines also changes where the focus goes next.
    edtEmpresa = caixa(QStringLiteral("ID Empresa"), 0, 0);
    edtEmpresa->setReadOnly(true);
    edtRazaoSocial = caixa(QStringLiteral("Razão Social"), 0, 1, 3);
    edtNomeFantasia = caixa(QStringLiteral("Nome fantasia:"), 1, 0, 2);
    edtCNPJ = caixa(QStringLiteral("CNPJ"), 1, 2);
    // The CNPJ box was placed at linha 1, column 2, so its label sits in grid row 2, column 2. The
    // label is kept because its text switches between CNPJ and CPF; if the box moves, this
    // position must move with it, or the wrong item, or none, is found.
    lblCNPJ = qobject_cast<QLabel*>(g->itemAtPosition(2, 2)->widget());
    btnConsultarCNPJ = new QPushButton(QStringLiteral("Consultar"), grpCampos);
    btnConsultarCNPJ->setObjectName(QStringLiteral("btnConsultarCNPJ"));
    // Row 3 is the box row of linha 1 (1 * 2 + 1), which puts the button beside the CNPJ box.
    g->addWidget(btnConsultarCNPJ, 3, 3);
    edtIE = caixa(QStringLiteral("I.E."), 2, 0);
    edtIM = caixa(QStringLiteral("I.M."), 2, 1);
    edtCNAE = caixa(QStringLiteral("CNAE"), 2, 2);
    edtFone = caixa(QStringLiteral("Fone"), 2, 3);
    edtSite = caixa(QStringLiteral("Site da Empresa"), 3, 0, 2, -1);
    edtEmail = caixa(QStringLiteral("E - mail da Empresa"), 3, 2, 2, -1);
    edtCEP = caixa(QStringLiteral("CEP"), 4, 0);
    btnBuscarCEP = new QPushButton(QStringLiteral("Buscar CEP"), grpCampos);
    btnBuscarCEP->setObjectName(QStringLiteral("btnBuscarCEP"));
    // Row 9 is the box row of linha 4, next to the CEP box.
    g->addWidget(btnBuscarCEP, 9, 1);
    edtEndereco = caixa(QStringLiteral("Endereço"), 4, 2);
    edtNumero = caixa(QStringLiteral("Número"), 4, 3);
    edtComplemento = caixa(QStringLiteral("Complemento"), 5, 0, 2);
    edtBairro = caixa(QStringLiteral("Bairro"), 5, 2);
    edtUF = caixa(QStringLiteral("&UF"), 5, 3);
    edtUF->setMaxLength(2);
    // The state is never typed: it comes from the chosen city or from a look-up, so the box also
    // stays out of the focus order.
    edtUF->setReadOnly(true);
    edtUF->setFocusPolicy(Qt::NoFocus);
    edtNomeCidade = new QLineEdit(grpCampos);
    edtNomeCidade->setEnabled(false);
    edtCidade = CriarLookupCidade(grpCampos, edtNomeCidade, conexao);
    edtCidade->setObjectName(QStringLiteral("edtCidade"));
    auto* lCidade = new QLabel(QStringLiteral("Cód. Cidade [IBGE] | Cidade"), grpCampos);
    lCidade->setBuddy(edtCidade);
    // Placed by hand because the look-up is not a plain box; rows 12 and 13 are what linha 6 would
    // take, just after the address lines ending in row 11.
    g->addWidget(lCidade, 12, 0, 1, 4);
    g->addWidget(edtCidade, 13, 0);
    g->addWidget(edtNomeCidade, 13, 1, 1, 3);
    btnLogo = new QPushButton(QStringLiteral("Logo na NF-e"), grpCampos);
    imgLogo = new QLabel(grpCampos);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(160, 80);
    imgLogo->setFrameShape(QFrame::Box);
    imgLogo->setAlignment(Qt::AlignCenter);
    // The numbers show whole in their usual form.
    zorv::ui::widthForText(edtCNPJ, QStringLiteral("00.000.000/0000-00"));
    zorv::ui::widthForText(edtCEP, QStringLiteral("00000-000"));
    zorv::ui::widthForText(edtFone, QStringLiteral("(00) 00000-0000"));
    zorv::ui::widthForText(edtCidade, QStringLiteral("0000000"));
    g->addWidget(btnLogo, 14, 0);
    g->addWidget(imgLogo, 14, 1, 1, 2);
    raiz->addWidget(grpCampos);

    auto* grpRegime = new QGroupBox(QStringLiteral("Regime Tributário"), this);
    auto* lRegime = new QVBoxLayout(grpRegime);
    rbRegime1 = new QRadioButton(QStringLiteral("1 - Simples Nacional"), grpRegime);
    rbRegime2 = new QRadioButton(QStringLiteral("2 - Simples Nacional - excesso de sublimite da receita bruta"), grpRegime);
    rbRegime3 = new QRadioButton(QStringLiteral("3 - Regime Normal"), grpRegime);
    FRegime = new QButtonGroup(this);
    // The button ids 1 to 3 are the very values stored in REGIME_TRIB: the click handler writes
    // the id and MostrarRegime finds the button by it. The order of this list therefore matters.
    int id = 1;
    for (QRadioButton* rb : {rbRegime1, rbRegime2, rbRegime3}) {
        lRegime->addWidget(rb);
        FRegime->addButton(rb, id++);
    }
    raiz->addWidget(grpRegime);

    // Footer.
    auto* rodape = new QHBoxLayout;
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar e Sair"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnGravar = new QPushButton(QStringLiteral("&Gravar e Sair"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    // In a dialog, push buttons are auto-default, so Enter in a box could press one of them. Here
    // Enter has to move to the next control instead.
    for (QPushButton* b : {btnCancelar, btnGravar, btnLogo, btnConsultarCNPJ, btnBuscarCEP}) b->setAutoDefault(false);
    // Without focus of their own, these buttons do not take it from the box when clicked, so a
    // click on the CNPJ button does not first run the check made on leaving the box. Tab and Enter
    // skip them too.
    for (QPushButton* b : {btnConsultarCNPJ, btnBuscarCEP}) b->setFocusPolicy(Qt::NoFocus);
    rodape->addStretch();
    rodape->addWidget(btnCancelar);
    rodape->addWidget(btnGravar);
    raiz->addLayout(rodape);

    // Bindings.
    const std::pair<QLineEdit*, const char*> campos[] = {
        {edtEmpresa, "EMPRESA"},
        {edtRazaoSocial, "RAZAO_SOCIAL"},
        {edtNomeFantasia, "NOME_FANTASIA"},
        {edtCNPJ, "CNPJ"},
        {edtIE, "INSC_ESTADUAL"},
        {edtIM, "INSC_MUNICIPAL"},
        {edtCNAE, "ATIVIDADE_CNAE"},
        {edtFone, "TELEFONE"},
        {edtSite, "SITE"},
        {edtEmail, "EMAIL"},
        {edtCEP, "END_CEP"},
        {edtEndereco, "END_ENDERECO"},
        {edtNumero, "END_NUMERO"},
        {edtComplemento, "END_COMPLEMENTO"},
        {edtBairro, "END_BAIRRO"},
        {edtUF, "END_UF"},
    };
    for (const auto& [edit, campo] : campos) dsCadEmpresa->bind(edit, QString::fromLatin1(campo));
    dsCadEmpresa->binding(edtEmpresa)->setReadOnly(true);
    dsCadEmpresa->binding(edtUF)->setReadOnly(true);
    edtCidade->SetDataSource(QryCadEmpresa);
    edtCidade->SetDataField(QStringLiteral("END_IDCIDADE"));
    // Typing a code and leaving, or picking a city from the list, both end in the same method, so
    // the state is filled either way.
    edtCidade->OnExit = [this](QObject*) { edtCidadeExit(); };
    edtCidade->OnSelect = [this](QObject*) { edtCidadeExit(); };

    // The type, the regime and the logo have no text box to bind; each link reports changes of its
    // field, and the connected method redraws the control from the row.
    FLinkTipo = new zorv::ui::FieldLink(QryCadEmpresa, QStringLiteral("TIPO"), this);
    connect(FLinkTipo, &zorv::ui::FieldLink::dataChanged, this, &TFrmCadEmpresa::MostrarTipo);
    FLinkRegime = new zorv::ui::FieldLink(QryCadEmpresa, QStringLiteral("REGIME_TRIB"), this);
    connect(FLinkRegime, &zorv::ui::FieldLink::dataChanged, this, &TFrmCadEmpresa::MostrarRegime);
    FLinkLogo = new zorv::ui::FieldLink(QryCadEmpresa, QStringLiteral("IMG_LOGO"), this);
    connect(FLinkLogo, &zorv::ui::FieldLink::dataChanged, this, &TFrmCadEmpresa::MostrarLogo);

    // Qt sends the clicked signals for a click but not for setChecked, so showing a value from the
    // row does not arrive here as a choice of the user.
    connect(FTipo, &QButtonGroup::buttonClicked, this, [this] { TipoCadastroClick(); });
    connect(FRegime, &QButtonGroup::idClicked, this, [this](int regime) {
        if (!FMostrando) EscreverCampo(QStringLiteral("REGIME_TRIB"), regime);
    });
    connect(btnLogo, &QPushButton::clicked, this, &TFrmCadEmpresa::btnLogoClick);
    connect(btnConsultarCNPJ, &QPushButton::clicked, this, &TFrmCadEmpresa::btnConsultarCNPJClick);
    connect(btnBuscarCEP, &QPushButton::clicked, this, &TFrmCadEmpresa::btnBuscarCEPClick);
    connect(btnGravar, &QPushButton::clicked, this, &TFrmCadEmpresa::btnGravarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmCadEmpresa::btnCancelarClick);

    // Enter moves on; the CNPJ and CEP boxes are checked as they are left. Installed after the
    // bindings, so these run before the bindings see the key or the focus leaving.
    for (QWidget* w : findChildren<QWidget*>())
        if (!qobject_cast<QPushButton*>(w)) w->installEventFilter(this);

    // Run once by hand so that one type is selected and the label agrees with it before the first
    // change of the row is reported.
    MostrarTipo();
}

TFrmCadEmpresa::~TFrmCadEmpresa()
{
    // Leaves the reference alone when a newer window has already taken it over.
    if (FrmCadEmpresa == this) FrmCadEmpresa = nullptr;
}

bool TFrmCadEmpresa::CadastrarPrimeiraEmpresa(zorv::db::Connection* conexao, QWidget* parent)
{
    TFrmCadEmpresa janela(conexao, parent);
    // The order matters: the key is bound while the dataset is closed, the query is opened with
    // it, and only an open dataset can take the appended row. The append also triggers the
    // starting values set in the constructor.
    janela.QryCadEmpresa->close();
    janela.QryCadEmpresa->bind(QStringLiteral("EMPRESA"), -1);
    janela.QryCadEmpresa->open();
    janela.QryCadEmpresa->append();
    // The window lives on the stack and is destroyed on return, together with its dataset; only
    // the dialog's result leaves this method.
    return zorv::ui::execModal(janela) == QDialog::Accepted;
}

void TFrmCadEmpresa::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // Starts the user on the first box to fill in, instead of on the type buttons, which come
    // first in the focus order.
    edtRazaoSocial->setFocus();
}

bool TFrmCadEmpresa::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        auto* w = qobject_cast<QWidget*>(objeto);
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && w && w->window() == this && !qobject_cast<QPlainTextEdit*>(w)
            && !qobject_cast<QTextEdit*>(w) && w->property("tag").toInt() != 999) {
            // Enter acts like Tab, except in multi-line editors and in controls whose "tag"
            // property is 999. Returning true consumes the key, so neither the control nor the
            // dialog handles it again.
            focusNextChild();
            return true;
        }
    } else if (evento->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent*>(evento)->reason();
        // Only a move inside the window is a leaving of the box: another window taking the
        // focus (a message box) is not, and the two buttons run their own checks.
        QWidget* destino = QApplication::focusWidget();
        // Focus moving from the CNPJ box to the I.E. box counts as leaving, and so does focus
        // going to no widget at all. Going to Cancelar does not, so an invalid number cannot hold
        // up someone who wants to give up; Gravar repeats the CNPJ check itself.
        const bool saida = motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && destino != btnGravar
                           && destino != btnCancelar && (!destino || destino->window() == this);
        if (saida && objeto == edtCNPJ) {
            edtCNPJExit();
        } else if (saida && objeto == edtCEP) {
            edtCEPExit();
        }
    }
    // The focus event is passed on even after a check, so the control and its binding still see
    // the focus leave.
    return QDialog::eventFilter(objeto, evento);
}

void TFrmCadEmpresa::EscreverCampo(const QString& campo, const zorv::db::Value& valor)
{
    // Nothing is written, and no error is raised, when the dataset is closed or has no row to
    // edit.
    if (!QryCadEmpresa->isActive()) return;
    // A row already being inserted or edited is used as it is; only a row merely being shown is
    // put into edit first.
    if (!QryCadEmpresa->isEditing()) {
        if (QryCadEmpresa->isEmpty()) return;
        QryCadEmpresa->edit();
    }
    QryCadEmpresa->setValue(campo, valor);
}

zorv::db::Value TFrmCadEmpresa::ValorTipo() const
{
    // Anything other than a checked "Física" counts as JURIDICA, the same default MostrarTipo uses
    // when reading.
    return rbFisica->isChecked() ? kTipoFisica : kTipoJuridica;
}

void TFrmCadEmpresa::TipoCadastroClick()
{
    lblCNPJ->setText(rbFisica->isChecked() ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
    // The label follows every change, but the row is written only for a choice of the user, not
    // while MostrarTipo is setting the buttons.
    if (!FMostrando) zorv::lookup::guarded(this, [this] { EscreverCampo(QStringLiteral("TIPO"), ValorTipo()); });
}

void TFrmCadEmpresa::MostrarTipo()
{
    // Raised while the buttons are set from the row, so that the handlers do not write the shown
    // value back into it.
    FMostrando = true;
    const bool fisica = FLinkTipo->value().toString() == kTipoFisica;
    (fisica ? rbFisica : rbJuridica)->setChecked(true);
    lblCNPJ->setText(fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
    FMostrando = false;
}

void TFrmCadEmpresa::MostrarRegime()
{
    FMostrando = true;
    const zorv::db::Value v = FLinkRegime->value();
    // A stored 2 finds the second button; a null, or a number outside 1 to 3, finds none and
    // clears the choice below.
    QAbstractButton* b = v.isNull() ? nullptr : FRegime->button(v.toInt());
    if (b) {
        b->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while all of them are cleared and then restored.
        FRegime->setExclusive(false);
        for (QAbstractButton* rb : FRegime->buttons()) rb->setChecked(false);
        FRegime->setExclusive(true);
    }
    FMostrando = false;
}

void TFrmCadEmpresa::MostrarLogo()
{
    QPixmap imagem;
    const zorv::db::Value v = FLinkLogo->value();
    // A null field and bytes Qt cannot decode both end in an empty box. The picture is shrunk or
    // enlarged to fit 160 x 80 without distortion: 400 x 400 is shown as 80 x 80. Only the display
    // is scaled, not the stored bytes.
    if (!v.isNull() && imagem.loadFromData(v.toByteArray()))
        imgLogo->setPixmap(imagem.scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgLogo->clear();
}

bool TFrmCadEmpresa::edtCNPJExit()
{
    const QString texto = edtCNPJ->text();
    // Lets the user pass through an empty box; btnGravarClick is what insists on a number.
    if (texto.isEmpty()) return true;
    const bool fisica = rbFisica->isChecked();
    const auto tipo = fisica ? zorv::registers::TipoDocumento::CPF : zorv::registers::TipoDocumento::CNPJ;
    const QString formatado = zorv::registers::formatarDocumento(tipo, texto);
    // Written back only when the form changes, so a number already well formed does not mark the
    // row as modified. With "Jurídica", 14 plain digits become 00.000.000/0000-00.
    if (formatado != texto) {
        edtCNPJ->setText(formatado);
        // QLineEdit treats setText as a change by the program and resets its modified flag, so the
        // binding has to be told that there is a new text to store.
        if (auto* b = dsCadEmpresa->binding(edtCNPJ)) b->setModified();
    }
    if (!zorv::registers::documentoValido(tipo, formatado)) {
        Aviso(this, QStringLiteral("%1 inválido ou não informado!").arg(fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ")));
        // Brings the user back to the box; the false result is what stops btnGravarClick, while
        // the focus handler ignores it.
        edtCNPJ->setFocus();
        return false;
    }
    return true;
}

void TFrmCadEmpresa::edtCEPExit()
{
    const QString texto = edtCEP->text();
    if (texto.isEmpty()) return;
    // A text that is no CEP is left as typed (refused when saved).
    const QString formatado = zorv::registers::formatarCEP(texto);
    // An empty result means the text could not be read as a CEP. Otherwise 01001000, for example,
    // becomes 01001-000, and the binding is told as for the CNPJ.
    if (!formatado.isEmpty() && formatado != texto) {
        edtCEP->setText(formatado);
        if (auto* b = dsCadEmpresa->binding(edtCEP)) b->setModified();
    }
}

void TFrmCadEmpresa::btnConsultarCNPJClick()
{
    // The result is written into the row, so there must be one in insert or edit.
    if (!QryCadEmpresa->isEditing()) return;
    TCNPJService* servico = TCNPJService::GetInstance();
    const QString cnpj = edtCNPJ->text().trimmed();
    if (cnpj.isEmpty()) {
        Aviso(this, QStringLiteral("Informe o CNPJ para consultar."));
        edtCNPJ->setFocus();
        return;
    }
    if (!servico->ValidarCNPJ(cnpj)) {
        Aviso(this, QStringLiteral("CNPJ inválido!"));
        edtCNPJ->setFocus();
        return;
    }
    // Prevents a second request while this one is running. It is enabled again after the guarded
    // block, so a failed look-up, which only leaves the lambda, does not leave the button dead.
    btnConsultarCNPJ->setEnabled(false);
    zorv::lookup::guarded(this, [&] {
        // Typed text still waiting in the boxes goes into the row first, so the data from the
        // service is applied on top of it and not the other way round.
        QryCadEmpresa->updateRecord();
        const TCNPJDados r = zorv::registers::consultarCNPJ(this, *conexao(), cnpj);
        if (!r.Sucesso) {
            Atencao(this, r.MensagemErro);
            return;
        }
        // Tells the shared look-up code which fields of this table take the document, the name and
        // the phone.
        zorv::registers::CamposConsultaCNPJ campos;
        campos.documento = QStringLiteral("CNPJ");
        campos.nome = QStringLiteral("RAZAO_SOCIAL");
        campos.fone = QStringLiteral("TELEFONE");
        // A city the table does not have leaves END_IDCIDADE as it was (never 0).
        if (!zorv::registers::aplicarConsultaCNPJ(*conexao(), *QryCadEmpresa, r, campos))
            Aviso(this, QStringLiteral("Cidade não encontrada: ") + r.Cidade + u'/' + r.UF);
        TSistemaMensagens::Sucesso(QStringLiteral("CNPJ consultado com sucesso!"), windowTitle());
    });
    btnConsultarCNPJ->setEnabled(true);
}

void TFrmCadEmpresa::btnBuscarCEPClick()
{
    // An empty box is ignored without a message: unlike the CNPJ, the CEP is not demanded here.
    if (!QryCadEmpresa->isEditing() || edtCEP->text().trimmed().isEmpty()) return;
    zorv::lookup::guarded(this, [&] {
        // As in the CNPJ look-up, pending text is stored before the service's address is applied.
        QryCadEmpresa->updateRecord();
        const TCEPDados r = zorv::registers::consultarCEP(this, *conexao(), edtCEP->text().trimmed());
        if (!r.Sucesso) {
            Atencao(this, r.MensagemCompleta());
            return;
        }
        if (!zorv::registers::aplicarConsultaCEP(*conexao(), *QryCadEmpresa, r))
            Aviso(this, QStringLiteral("Cidade não encontrada no cadastro: ") + r.Cidade + u'/' + r.UF);
        // The house number is what a CEP does not tell, so the user goes on from there, also after
        // the warning about the city.
        edtNumero->setFocus();
    });
}

void TFrmCadEmpresa::edtCidadeExit()
{
    if (!QryCadEmpresa->isEditing()) return;
    zorv::lookup::guarded(this, [&] {
        // The code just typed may still be only in the control; it has to be in the row before
        // END_IDCIDADE is read.
        QryCadEmpresa->updateRecord();
        const zorv::db::Value codigo = QryCadEmpresa->value(QStringLiteral("END_IDCIDADE"));
        if (codigo.isNull()) return;
        if (const auto cidade = zorv::registers::buscarCidade(*conexao(), codigo.toInt())) {
            zorv::registers::aplicarCidade(*QryCadEmpresa, *cidade);
        } else {
            // An unknown code must not keep the state of the previous city: ValidarIE would check
            // against the wrong state. The null END_IDUF also reads as 0, which makes the save
            // refuse the row.
            QryCadEmpresa->setValue(QStringLiteral("END_IDUF"), zorv::db::Value());
            QryCadEmpresa->setValue(QStringLiteral("END_UF"), zorv::db::Value());
        }
    });
}

bool TFrmCadEmpresa::ValidarIE()
{
    const QString ie = edtIE->text().trimmed();
    // The registration is optional; only one that was typed is checked.
    if (ie.isEmpty()) return true;
    // The rules differ by state, and the state is read from the row, not from the box, so the city
    // has to be applied before this runs.
    const QString uf = QryCadEmpresa->value(QStringLiteral("END_UF")).toString();
    if (!zorv::registers::ieValida(ie, uf)) {
        zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"), QStringLiteral("Isncrição Estadua Invalida!"),
                             QMessageBox::Ok, QMessageBox::NoButton, this);
        edtIE->setFocus();
        return false;
    }
    const QString forma = zorv::registers::formatarIE(ie, uf);
    // Compared with the untrimmed text, so stray spaces around a correct number are also enough to
    // rewrite it.
    if (forma != edtIE->text()) {
        edtIE->setText(forma);
        if (auto* b = dsCadEmpresa->binding(edtIE)) b->setModified();
    }
    return true;
}

zorv::db::Connection* TFrmCadEmpresa::conexao() const
{
    return FConexao;
}

void TFrmCadEmpresa::btnLogoClick()
{
    QFileDialog dialogo(this, QStringLiteral("Logo na NF-e"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setNameFilters({QStringLiteral("Imagens (*.gif *.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png)"),
                            QStringLiteral("GIF (*.gif)"), QStringLiteral("JPEG (*.jpg *.jpeg)"),
                            QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("Ícone (*.ico)"),
                            QStringLiteral("Metafile (*.emf *.wmf)"), QStringLiteral("PNG (*.png)")});
    // Cancelling leaves the current logo untouched; the list is tested for being empty because
    // constFirst needs at least one entry.
    if (zorv::ui::execModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    CarregarLogo(dialogo.selectedFiles().constFirst());
}

bool TFrmCadEmpresa::CarregarLogo(const QString& arquivo)
{
    // The exception for an unreadable file is thrown inside the guard, which shows it and turns it
    // into the false result.
    return zorv::lookup::guarded(this, [&] {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw zorv::Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(arquivo, f.errorString()));
        // The file's bytes are stored as read, in their own format; decoding happens only in
        // MostrarLogo.
        EscreverCampo(QStringLiteral("IMG_LOGO"), f.readAll());
    });
}

void TFrmCadEmpresa::btnGravarClick()
{
    // A company without its legal name and document could never be told apart at the login nor
    // issue a document: neither is optional here.
    if (edtRazaoSocial->text().trimmed().isEmpty()) {
        Aviso(this, QStringLiteral("Informe a Razão Social."));
        edtRazaoSocial->setFocus();
        return;
    }
    if (edtCNPJ->text().trimmed().isEmpty()) {
        Aviso(this, QStringLiteral("%1 inválido ou não informado!").arg(lblCNPJ->text()));
        edtCNPJ->setFocus();
        return;
    }
    // The CNPJ box is checked as it is left; the button does not leave it behind unchecked.
    if (!edtCNPJExit()) return;
    // A refused check leaves the lambda with a plain return, which the guard counts as success.
    // This flag tells that case apart from a save that went through; gravou becomes false only
    // when something was thrown.
    bool valido = true;
    const bool gravou = zorv::lookup::guarded(this, [&] {
        // With nothing being inserted or edited there is nothing to write, and the window still
        // closes with OK.
        if (!QryCadEmpresa->isEditing()) return;
        // The checks below read the row, so the boxes are stored into it first, which also gives
        // ValidarIE the current state.
        QryCadEmpresa->updateRecord();
        if (!ValidarIE()) {
            valido = false;
            return;
        }
        // Without its IBGE city and state the company could issue no fiscal document.
        if (QryCadEmpresa->value(QStringLiteral("END_IDCIDADE")).toInt() <= 0
            || QryCadEmpresa->value(QStringLiteral("END_IDUF")).toInt() <= 0) {
            Aviso(this, QStringLiteral("Informe a cidade da empresa (Cód. Cidade [IBGE])."));
            edtCidade->setFocus();
            valido = false;
            return;
        }
        // The regime decides the CRT of every document: it is chosen, never assumed.
        if (QryCadEmpresa->value(QStringLiteral("REGIME_TRIB")).toInt() <= 0) {
            Aviso(this, QStringLiteral("Escolha o Regime Tributário da empresa."));
            rbRegime1->setFocus();
            valido = false;
            return;
        }
        // The last check before writing; it yields the offending field with its message, and only
        // the message is shown.
        if (const auto fora = zorv::registers::campoInvalido(*QryCadEmpresa)) {
            zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"), fora->second, QMessageBox::Ok,
                                 QMessageBox::NoButton, this);
            valido = false;
            return;
        }
        // The only write to the database in this window. If it throws, the guard shows the error
        // and the window stays open with what was typed.
        TConfiguracaoEmpresa::GravarEmpresaComCofre(*conexao(), *QryCadEmpresa);
    });
    if (!valido) return;
    // Accepting is what makes CadastrarPrimeiraEmpresa return true, so it must come only after the
    // write.
    if (gravou) accept();
}

void TFrmCadEmpresa::btnCancelarClick()
{
    zorv::lookup::guarded(this, [this] {
        if (QryCadEmpresa->isEditing()) QryCadEmpresa->cancel();
    });
    // Outside the guard, so the window closes even when dropping the row fails.
    reject();
}
