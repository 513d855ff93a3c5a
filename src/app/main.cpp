// The program's entry point: the splash, the main window and its start-up.
#include "Wiring.h"
#include "foundation/TFrmSplash.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TfrmPrincipal.h"
#include "platform/core/DataRoot.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

int main(int argc, char** argv)
{
    zorv::DataRoot::prepareFirebirdEnvironment();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vureruze"));
    QApplication::setApplicationName(QStringLiteral("Zorv"));
    zorv::app::registrarModulos();
    CriarSessaoUsuario();
    CriarSessaoEmpresa();

    auto* splash = new TFrmSplash();
    splash->show();
    splash->LblBarraTitulo->setText(QStringLiteral("SISTEMA DE GESTÃO COMERCIAL - CARREGANDO..."));
    QCoreApplication::processEvents();
    QApplication::setApplicationDisplayName(QStringLiteral("Zorv - Sistema para controle financeiro e emissao de notas fiscais"));

    int rc = 0;
    {
        TfrmPrincipal principal;
        if (principal.Inicializar()) {
            QCoreApplication::processEvents();
            // Without a window manager "maximised" is only a hint: take the screen first.
            if (const QScreen* screen = principal.screen()) principal.setGeometry(screen->availableGeometry());
            principal.showMaximized();
            rc = QApplication::exec();
        } else {
            rc = principal.CodigoSaida();
        }
    }
    delete FrmSplash;
    LiberarSessaoEmpresa();
    LiberarSessaoUsuario();
    TGerenciadorLog::FlushLogs();
    return rc;
}
