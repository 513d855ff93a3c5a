/*
 * Keeps the program's one database connection: it turns the settings into connection parameters,
 * opens the database, wraps the transaction calls and prepares the datasets that windows share.
 * Conectar has to succeed before the shared queries or the transaction methods have a database to
 * work on. Everything that goes through DBConexao shares one transaction, so a commit or rollback
 * made here covers all work pending on it.
 */
#include "TdmConexao.h"
#include "TConexaoPrograma.h"

#include "TGerenciadorLog.h"
#include "TInfFile.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Services.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHostInfo>
#include <QNetworkInterface>

using zorv::db::Dataset;

// The constructor does not set this pointer, so it stays null until the creating code assigns it.
TdmConexao* dmConexao = nullptr;

// Throws when the module does not exist, but does not check that the connection is open. The
// reference is valid only while the module lives.
zorv::db::Connection& programa::conexao()
{
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("A conexão com o banco de dados não foi criada."));
    return dmConexao->DBConexao;
}

namespace {

// Runs fn and turns its failure into a zorv::db::Error whose text starts with the prefix. Only the
// text is carried over, not the original's gdscode or SQL codes.
template <typename Fn>
void rethrowWith(const QString& prefix, Fn fn)
{
    try {
        fn();
    } catch (const zorv::Exception& e) {
        throw zorv::db::Error(prefix + e.message());
    } catch (const std::exception& e) {
        throw zorv::db::Error(prefix + QString::fromUtf8(e.what()));
    }
}

} // namespace

TdmConexao::TdmConexao(QObject* owner) : QObject(owner)
{
    // The datasets are children of this object. Qt deletes them in the QObject base destructor,
    // after the DBConexao member is gone, so a dataset must not need the connection while it is
    // destroyed.
    auto make = [this](const QString& sql) {
        auto* ds = new Dataset(&DBConexao, this);
        ds->setSql(sql);
        return ds;
    };
    QryConsulta = make({});
    QryExecute = make({});
    QryTerminal = make(QStringLiteral("select * from CONFIG_TERMINAIS\norder by NOME"));
    // Both ends of the period count: on 31 March it covers 1 March to 31 March.
    QryNFCe_OFF = make(QStringLiteral("select V.numero_notafiscal from VENDAS V where\n"
                                      "V.NFE_SITUACAOCODIGO='0' and V.emissao>=(current_date-30)  and V.emissao<=current_date"));
    // Of several open registers the latest opening date wins, and the higher ID breaks a tie.
    QryCaixaUsuario = make(QStringLiteral(
        "select ID, ID_USUARIO, DATA_ABRE_CAIXA, HORA_ABRE_CAIXA, VLR_ABRE_CAIXA, NOME_TERMINAL from CAIXA\n"
        "where STATUS = 'ABERTO' and ID_USUARIO = :ID_USUARIO and EMPRESA = :EMPRESA and NOME_TERMINAL = :NOME_TERMINAL\n"
        "order by DATA_ABRE_CAIXA desc, ID desc\nrows 1"));
    QryConfiguraPermissao = make(QStringLiteral(
        "select PERMISSAO_USUARIO.IDPERMISSAO_USUARIO, PERMISSAO_USUARIO.IDFORMULARIO, PERMISSAO_USUARIO.IDUSUARIO,\n"
        "PERMISSAO_USUARIO.IDEMPRESA, PERMISSAO_USUARIO.PERMISSAO_INCLUIR, PERMISSAO_USUARIO.PERMISSAO_EXCLUIR,\n"
        "PERMISSAO_USUARIO.PERMISSAO_EDITAR, PERMISSAO_USUARIO.PERMISSAO_VISUALIZAR, FORMULARIO.NOME_FORMULARIO,\n"
        "FORMULARIO.TITULO_FORMULARIO from PERMISSAO_USUARIO\n"
        "left outer join FORMULARIO on FORMULARIO.IDFORMULARIO = PERMISSAO_USUARIO.IDFORMULARIO\n"
        "where PERMISSAO_USUARIO.IDUSUARIO = :IDUSUARIO"));
    // The rows join two tables, so the table to be written and its key are named explicitly.
    QryConfiguraPermissao->setUpdateTable(QStringLiteral("PERMISSAO_USUARIO"), {QStringLiteral("IDPERMISSAO_USUARIO")});
    QryFormularios = make(QStringLiteral(
        "select IDFORMULARIO, NOME_FORMULARIO, TITULO_FORMULARIO, CATEGORIA, STATUS_FORMULARIO, ORDEM_EXIBICAO\n"
        "from FORMULARIO where STATUS_FORMULARIO = 'ATIVO'\norder by CATEGORIA, ORDEM_EXIBICAO, TITULO_FORMULARIO"));
    QryFormularios->setUpdateTable(QStringLiteral("FORMULARIO"), {QStringLiteral("IDFORMULARIO")});
    // Binding at open time makes every opening use the company, user and terminal of that moment.
    QryCaixaUsuario->beforeOpen = [this](Dataset& ds) { QryCaixaUsuarioBeforeOpen(ds); };
}

TdmConexao::~TdmConexao()
{
    // The datasets hold no Firebird objects; closing detaches cleanly.
    try {
        // An exception leaving a destructor would end the program, so a failed close is swallowed.
        DBConexao.close();
    } catch (...) {}
    if (dmConexao == this) dmConexao = nullptr;
}

QString TdmConexao::SenhaBanco()
{
    return QStringLiteral("Pedra@2741");
}

// Only "REDE", in any case and with outer spaces ignored, selects the server: " rede " gives REDE,
// while an empty or misspelt value gives LOCAL.
zorv::db::ConnectionParams TdmConexao::ParametrosConexao(const TInfFile& ini)
{
    const TDadosBancoDados d = ini.CarregarConfigBancoDados();
    zorv::db::ConnectionParams p;
    p.tipoConexao = d.TipoConexao.trimmed().toUpper() == u"REDE" ? QStringLiteral("REDE") : QStringLiteral("LOCAL");
    p.host = d.Endereco;
    p.port = d.Porta;
    p.database = d.BancoDados;
    p.user = QStringLiteral("SYSDBA");
    // config.ini may hold another password (enciphered); installed systems rely on the default.
    const QString senha = ini.LerSenhaBanco();
    p.password = senha.isEmpty() ? SenhaBanco() : senha;
    return p;
}

void TdmConexao::Conectar(const TInfFile& ini)
{
    const zorv::db::ConnectionParams p = ParametrosConexao(ini);
    // Closing first lets Conectar be called again with other settings.
    DBConexao.close();
    // Override cursors need a QGuiApplication; without one the connection is made with no cursor
    // change.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        // A restore over the database killed half-way left it shut down, or a file beside it:
        // finished here, before anyone works on it. When that fails the database may still
        // open (a file left that this user cannot remove); if it does not, both are said.
        QString falhaRestore;
        try {
            for (const QString& feito : zorv::db::Services(p).finishInterruptedReplace(p.database))
                TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("BANCO_DADOS"),
                                              QStringLiteral("RESTORE_INTERROMPIDO"), feito, TNivelLog::nlWarn);
        } catch (const std::exception& e) {
            // The failure is kept rather than thrown, so that opening the database is still tried.
            falhaRestore = zorv::messageOf(e);
            TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("BANCO_DADOS"),
                                          QStringLiteral("RESTORE_INTERROMPIDO"), falhaRestore, TNivelLog::nlError);
        }
        try {
            DBConexao.open(p);
        } catch (const zorv::db::Error& e) {
            if (falhaRestore.isEmpty()) throw;
            // The combined message needs a new error object, so the codes and the explanation are
            // copied for callers that inspect them.
            zorv::db::Error erro(e.message() + QStringLiteral("\nUm restore do banco foi interrompido e não pôde ser concluído: ")
                                     + falhaRestore,
                                 e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
            erro.setExplanation(e.explanation());
            throw erro;
        }
    } catch (...) {
        // Qt stacks override cursors, so the one set above must be removed on the failing path
        // too.
        if (gui) QGuiApplication::restoreOverrideCursor();
        throw;
    }
    if (gui) QGuiApplication::restoreOverrideCursor();
}

void TdmConexao::Desconectar()
{
    rethrowWith(QStringLiteral("Erro ao desconectar do banco: "), [&] {
        if (!DBConexao.isOpen()) return;
        // Work not yet committed is discarded before the connection closes.
        if (DBConexao.inTransaction()) DBConexao.rollback();
        DBConexao.close();
    });
}

bool TdmConexao::EstaConectado() const
{
    return DBConexao.isOpen();
}

void TdmConexao::IniciarTransacao()
{
    rethrowWith(QStringLiteral("Erro ao iniciar transação: "), [&] {
        // There is no nesting: a second start joins the running transaction, the first
        // ConfirmarTransacao commits the work of both callers, and the second one finds nothing to
        // do.
        if (!DBConexao.inTransaction()) DBConexao.startTransaction();
    });
}

void TdmConexao::ConfirmarTransacao()
{
    rethrowWith(QStringLiteral("Erro ao confirmar transação: "), [&] {
        if (DBConexao.inTransaction()) DBConexao.commit();
    });
}

void TdmConexao::CancelarTransacao()
{
    rethrowWith(QStringLiteral("Erro ao cancelar transação: "), [&] {
        if (DBConexao.inTransaction()) DBConexao.rollback();
    });
}

bool TdmConexao::EmTransacao() const
{
    return DBConexao.inTransaction();
}

QString TdmConexao::Getcomputer()
{
    QString name = QHostInfo::localHostName();
    if (name.isEmpty()) name = QSysInfo::machineHostName();
    // A fully qualified name keeps its first label, as the Windows computer name would.
    name = name.section(u'.', 0, 0);
    // "caixa-01.loja.local" becomes "CAIXA-01", and "estacao-financeiro-02" is cut to
    // "ESTACAO-FINANCE".
    return name.toUpper().left(15);
}

QString TdmConexao::EnderecoIPLocal()
{
    // With several network adapters, the order in which Qt lists the addresses decides which one
    // is returned.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return QStringLiteral("127.0.0.1");
}
