#pragma once
// The database server settings dialog ("Conectar Firebird"): where the database is (server
// name or address, database file, port, user), a connection test with the typed values and a
// password, and the storing of the values in config.ini. Storing ends the program: the shared
// connection reads its settings only at start.
#include "TfrmUniversal.h"
#include "foundation/TInfFile.h"
#include "platform/db/Connection.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmServidorSistema : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmServidorSistema(QWidget* parent = nullptr);
    ~TFrmServidorSistema() override;

    QPushButton* BtnOk;
    QPushButton* BtnCancelar;
    QPushButton* btnfechar;
    QLabel* PainelMsg;
    QLineEdit* EditServidor;
    QLineEdit* EditLocalDB;
    QPushButton* BtnFirebird;
    QLineEdit* EditPorta;
    QLineEdit* editUsurario;
    QLineEdit* EditSenha;
    QPushButton* BtnTestar;

    void BtnTestarClick();
    void BtnOkClick();
    void BtnCancelarClick();
    void btnfecharClick();
    void BtnFirebirdClick();

    // The settings of the typed values: "REDE" unless the server is empty, "localhost" (any
    // case) or "127.0.0.1"; a port that is not a number is 3050.
    TDadosBancoDados DadosDigitados() const;
    // The connection the test opens for the typed values, user and password.
    zorv::db::ConnectionParams ParametrosTeste() const;

    // The dialog's own connection, used only by the test.
    zorv::db::Connection SQLConexaoTeste;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void CarregarConfiguracao();
    void GravarConfiguracao();
    void Encerrar(int AResultado);

    std::unique_ptr<TInfFile> FInfFile;
};
