// The program's entry point: start-up wiring only.
#include "platform/core/DataRoot.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char** argv)
{
    zorv::DataRoot::prepareFirebirdEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorv"));
    QApplication::setOrganizationName(QStringLiteral("Vureruze"));

    zorv::IniFile ini(zorv::DataRoot::configFile());
    zorv::db::ConnectionParams p;
    p.tipoConexao = ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("TipoConexao"), QStringLiteral("LOCAL"));
    p.host = ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Server"), QStringLiteral("localhost"));
    p.port = ini.readInteger(QStringLiteral("PARAMETROS"), QStringLiteral("Porta"), 3050);
    p.database = ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Database"), zorv::DataRoot::defaultDatabase());
    p.password = QStringLiteral("Pedra@2741");

    zorv::db::Connection conn;
    try {
        conn.open(p);
    } catch (const zorv::Exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Erro"), e.message());
        return 1;
    }

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Zorv - Sistema de Gestão Comercial"));
    w.showMaximized();
    return app.exec();
}
