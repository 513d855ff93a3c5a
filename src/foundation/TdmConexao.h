#pragma once
// The connection data module: the program's one database connection and its transaction, the
// queries many windows share, and the registration of this computer as a terminal.
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QObject>
#include <memory>

class TInfFile;

class TdmConexao : public QObject {
    Q_OBJECT
public:
    explicit TdmConexao(QObject* owner = nullptr);
    ~TdmConexao() override;

    // The connection and its shared transaction (start/commit/rollback on DBConexao itself).
    zorv::db::Connection DBConexao;
    // This computer's terminal name, set by InicializarTerminal (empty until then).
    QString NomeTerminal;

    // Shared queries.
    zorv::db::Dataset* QryConsulta;
    zorv::db::Dataset* QryExecute;
    zorv::db::Dataset* QryTerminal;
    zorv::db::Dataset* QryNFCe_OFF;
    zorv::db::Dataset* QryCaixaUsuario;
    zorv::db::Dataset* QryConfiguraPermissao;
    zorv::db::Dataset* QryFormularios;

    // Reads the connection settings of `ini` and connects ("LOCAL": embedded engine on the
    // file; "REDE": the Firebird server at Server:Porta). Throws zorv::db::Error.
    void Conectar(const TInfFile& ini);
    // The parameters Conectar uses for the settings of `ini`.
    static zorv::db::ConnectionParams ParametrosConexao(const TInfFile& ini);

    void InicializarTerminal();
    void Desconectar();
    bool EstaConectado() const;
    void IniciarTransacao();
    void ConfirmarTransacao();
    void CancelarTransacao();
    bool EmTransacao() const;

    // The computer's name: the host name, upper case, at most 15 characters.
    static QString Getcomputer();
    // The first IPv4 address of this computer other than the loopback one.
    static QString EnderecoIPLocal();

    // The fixed password the program logs into Firebird with.
    // The default SYSDBA password; config.ini (TInfFile::LerSenhaBanco) may set another.
    static QString SenhaBanco();

private:
    void QryCaixaUsuarioBeforeOpen(zorv::db::Dataset& ds);
    bool TerminalExiste();
    void AtualizarTerminal();
    void InserirTerminal();
};

// The program's instance, created by the main window.
extern TdmConexao* dmConexao;
