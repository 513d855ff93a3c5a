/*
 * Edits the database connection settings kept by TInfFile, tries them out and stores them.
 * CarregarConfiguracao fills the fields when the form shows, and DadosDigitados decides between
 * "LOCAL" and "REDE" for both the test and the storing. The test runs on SQLConexaoTeste, apart
 * from the program's shared connection, and closes it again after the attempt. FormCreate must run
 * before FormShow, since it creates the FInfFile that loading and storing use. Confirming stores
 * the values and then ends the program, while cancelling just closes the form.
 */
#include "TFrmServidorSistema.h"

#include "TSistemaMensagens.h"
#include "TfrmPrincipal.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The group under which the user name is both read and written; the two calls must agree on it.
const QString kParametros = QStringLiteral("PARAMETROS");

// The main window's shut-down and the end of the program.
void ForcarFechamentoSistema()
{
    // Without a main window there is no shut-down of its own to run, so the event loop is asked to
    // quit directly.
    if (frmPrincipal)
        frmPrincipal->ForcarFechamento();
    else
        QCoreApplication::quit();
}

} // namespace

TFrmServidorSistema::TFrmServidorSistema(QWidget* parent) : TfrmUniversal(parent)
{
    setWindowTitle(QStringLiteral("Conectar Firebird"));
    // Wide enough for the database file's whole path in its usual folder.
    resize(720, 380);
    auto* raiz = new QVBoxLayout(this);

    auto* topo = new QHBoxLayout();
    BtnOk = zorv::ui::named<QPushButton>(QStringLiteral("BtnOk"), this, QStringLiteral("Ok"));
    BtnCancelar = zorv::ui::named<QPushButton>(QStringLiteral("BtnCancelar"), this, QStringLiteral("Cancelar"));
    btnfechar = zorv::ui::named<QPushButton>(QStringLiteral("btnfechar"), this, QStringLiteral("Fechar Sistema"));
    topo->addWidget(BtnOk);
    topo->addWidget(BtnCancelar);
    topo->addWidget(btnfechar);
    topo->addStretch();
    raiz->addLayout(topo);

    PainelMsg = new QLabel(this);
    PainelMsg->setObjectName(QStringLiteral("PainelMsg"));
    raiz->addWidget(PainelMsg);

    auto* campos = new QFormLayout();
    EditServidor = zorv::ui::named<QLineEdit>(QStringLiteral("EditServidor"), this);
    campos->addRow(QStringLiteral("Informe o nome (ou IP)  do servidor"), EditServidor);
    auto* linhaBanco = new QHBoxLayout();
    EditLocalDB = zorv::ui::named<QLineEdit>(QStringLiteral("EditLocalDB"), this);
    BtnFirebird = zorv::ui::named<QPushButton>(QStringLiteral("BtnFirebird"), this, QStringLiteral("..."));
    linhaBanco->addWidget(EditLocalDB, 1);
    linhaBanco->addWidget(BtnFirebird);
    campos->addRow(QStringLiteral("Banco de Dados"), linhaBanco);
    EditPorta = zorv::ui::named<QLineEdit>(QStringLiteral("EditPorta"), this);
    campos->addRow(QStringLiteral("Porta Firewall: "), EditPorta);
    editUsurario = zorv::ui::named<QLineEdit>(QStringLiteral("editUsurario"), this);
    campos->addRow(QStringLiteral("Usuario"), editUsurario);
    EditSenha = zorv::ui::named<QLineEdit>(QStringLiteral("EditSenha"), this);
    EditSenha->setEchoMode(QLineEdit::Password);
    campos->addRow(QStringLiteral("Senha:"), EditSenha);
    raiz->addLayout(campos);

    BtnTestar = zorv::ui::named<QPushButton>(QStringLiteral("BtnTestar"), this, QStringLiteral("Testar conexão..."));
    raiz->addWidget(BtnTestar, 0, Qt::AlignLeft);
    raiz->addStretch();

    connect(BtnOk, &QPushButton::clicked, this, &TFrmServidorSistema::BtnOkClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmServidorSistema::BtnCancelarClick);
    connect(btnfechar, &QPushButton::clicked, this, &TFrmServidorSistema::btnfecharClick);
    connect(BtnTestar, &QPushButton::clicked, this, &TFrmServidorSistema::BtnTestarClick);
    connect(BtnFirebird, &QPushButton::clicked, this, &TFrmServidorSistema::BtnFirebirdClick);
}

TFrmServidorSistema::~TFrmServidorSistema()
{
    // An exception leaving a destructor would terminate the program, so a failing close is
    // swallowed.
    try {
        SQLConexaoTeste.close();
    } catch (...) {}
}

void TFrmServidorSistema::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    // CarregarConfiguracao and GravarConfiguracao use this pointer without testing it, so it has
    // to be set before the form shows or stores.
    FInfFile = std::make_unique<TInfFile>(zorv::DataRoot::configFile());
}

void TFrmServidorSistema::FormShow()
{
    CarregarConfiguracao();
}

void TFrmServidorSistema::CarregarConfiguracao()
{
    const TDadosBancoDados d = FInfFile->CarregarConfigBancoDados();
    EditLocalDB->setText(d.BancoDados);
    EditServidor->setText(d.Endereco);
    EditPorta->setText(QString::number(d.Porta));
    // "SYSDBA" is handed over as the default for a missing user entry.
    editUsurario->setText(FInfFile->LerItemINI(kParametros, QStringLiteral("Usuario"), QStringLiteral("SYSDBA")).toString());
    // The stored password is not shown. An empty field means "keep using the stored one", both in
    // the test and when storing.
    EditSenha->clear();
}

void TFrmServidorSistema::BtnFirebirdClick()
{
    QFileDialog dlg(this, QString(), EditLocalDB->text(), QStringLiteral("Firebird (*.fdb);;Todos (*.*)"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (zorv::ui::execModal(dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        EditLocalDB->setText(dlg.selectedFiles().first());
}

TDadosBancoDados TFrmServidorSistema::DadosDigitados() const
{
    TDadosBancoDados d;
    d.Endereco = EditServidor->text();
    d.BancoDados = EditLocalDB->text();
    bool ok = false;
    d.Porta = EditPorta->text().trimmed().toInt(&ok);
    // An empty or non-numeric port becomes 3050, while " 3051 " is trimmed and read as 3051.
    if (!ok) d.Porta = 3050;
    const QString servidor = EditServidor->text().trimmed();
    // Trimming and lower-casing serve this decision alone; Endereco keeps the text as typed. "
    // LocalHost " and an empty field give "LOCAL", a name such as "servidor1" gives "REDE".
    const bool local = servidor.isEmpty() || servidor.toLower() == u"localhost" || servidor == u"127.0.0.1";
    d.TipoConexao = local ? QStringLiteral("LOCAL") : QStringLiteral("REDE");
    return d;
}

zorv::db::ConnectionParams TFrmServidorSistema::ParametrosTeste() const
{
    // The same kind of connection the program will open with these settings.
    const TDadosBancoDados d = DadosDigitados();
    zorv::db::ConnectionParams p;
    p.tipoConexao = d.TipoConexao;
    p.host = EditServidor->text();
    p.port = EditPorta->text().trimmed().toInt();
    p.database = EditLocalDB->text();
    p.user = editUsurario->text();
    p.password = EditSenha->text();
    // The password is looked for in three places: the field, then the stored one, then
    // TdmConexao::SenhaBanco(). The test of FInfFile lets this method run before FormCreate as
    // well.
    if (p.password.isEmpty()) {
        const QString guardada = FInfFile ? FInfFile->LerSenhaBanco() : QString();
        p.password = guardada.isEmpty() ? TdmConexao::SenhaBanco() : guardada;
    }
    return p;
}

void TFrmServidorSistema::BtnTestarClick()
{
    try {
        // Drops whatever an earlier test left open; a failure here must not prevent the new
        // attempt.
        SQLConexaoTeste.close();
    } catch (...) {}
    const zorv::db::ConnectionParams p = ParametrosTeste();
    PainelMsg->setText(QStringLiteral("aguarde, conectando ao servidor remoto..."));
    // Lets the waiting text be painted before open holds up this thread. User input is left out,
    // so a second click cannot start another test or close the form from inside this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        SQLConexaoTeste.open(p);
        PainelMsg->clear();
        TSistemaMensagens::Avisar(QStringLiteral("Sucesso na conexão com servidor"));
        SQLConexaoTeste.close();
    } catch (const std::exception& e) {
        // The connection may be half open after a failure, or still open if the error came after
        // connecting. A second error while closing is ignored so that the message reports the
        // first one.
        try {
            SQLConexaoTeste.close();
        } catch (...) {}
        TSistemaMensagens::Informar(
            QStringLiteral(" Verificar: \r\n - nome ou IP do servidor\r\n - firewall do Windows/Linux (liberar a porta 3050)\r\n"
                           " - nome do banco de dados\r\n - Usuário e Senha do banco de dados\r\n\r\n Erro: ")
                + zorv::messageOf(e),
            QStringLiteral("Falha na conexão com o servidor"));
    }
    // Both outcomes end here, so the waiting text is gone after a failure too.
    PainelMsg->clear();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmServidorSistema::GravarConfiguracao()
{
    FInfFile->GravarConfigBancoDados(DadosDigitados());
    // A blank user name leaves the stored one in place instead of overwriting it with nothing.
    if (!editUsurario->text().trimmed().isEmpty())
        FInfFile->GravarItemINI(kParametros, QStringLiteral("Usuario"), editUsurario->text());
    // A password typed here is the one the program logs in with, kept enciphered; left empty,
    // the stored one (or the default) stays.
    if (!EditSenha->text().isEmpty()) FInfFile->GravarSenhaBanco(EditSenha->text());
}

void TFrmServidorSistema::Encerrar(int AResultado)
{
    // When finish answers false, the form closes itself instead, and AResultado is then not passed
    // on.
    if (!zorv::ui::ModalHost::finish(this, AResultado)) Close();
}

void TFrmServidorSistema::BtnOkClick()
{
    // The right is checked before anything is written; a refusal leaves the form open with the
    // typed values.
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("alterar as configurações do servidor"))) return;
    GravarConfiguracao();
    TSistemaMensagens::Informar(QStringLiteral("Execute-o novamente, para carregar as configurações adequadas."),
                                QStringLiteral("O Sistema será fechado."));
    // The order matters: the values are stored and the user is told first, then this form's modal
    // run ends, and the shut-down comes last so that it does not start underneath an open dialog.
    Encerrar(QDialog::Accepted);
    ForcarFechamentoSistema();
}

void TFrmServidorSistema::BtnCancelarClick()
{
    Encerrar(QDialog::Rejected);
}

void TFrmServidorSistema::btnfecharClick()
{
    // Ends the program without storing the typed values and, unlike BtnOkClick, without checking a
    // right.
    Encerrar(QDialog::Rejected);
    ForcarFechamentoSistema();
}
