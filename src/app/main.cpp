// The program's entry point: the splash, the main window and its start-up.
#include "Wiring.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TInfFile.h"
#include "foundation/TLoginUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/ui/TFrmSplash.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TTratamentoErros.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TerminationSignals.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    // Before any thread exists (the database engine's included): see TerminationSignals.h.
    zorv::blockTerminationSignals();
    // Before anything is written: every file and folder under the data root is its owner's
    // alone, those made before included (see DataRoot.h).
    zorv::DataRoot::protect();
    // "zorv --senha-banco <senha>": stores the database server's password, enciphered, in
    // config.ini (see the README), and ends.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--senha-banco") != 0) continue;
        try {
            TInfFile(zorv::DataRoot::configFile()).GravarSenhaBanco(QString::fromLocal8Bit(argv[i + 1]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", qPrintable(zorv::messageOf(e)));
            return 1;
        }
        std::printf("Senha do banco de dados gravada em %s\n", qPrintable(zorv::DataRoot::configFile()));
        return 0;
    }
    // The lock folder before any thread starts; a data root where it cannot be made is shown
    // once the application exists, and ends the program.
    QString erroAmbiente;
    try {
        zorv::DataRoot::prepareFirebirdEnvironment();
    } catch (const std::exception& e) {
        erroAmbiente = zorv::messageOf(e);
    }
    // "zorv --desbloquear-usuario <nome>": lifts a user's block (three wrong passwords) on the
    // machine that holds the database, without the login (see the README), and ends.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--desbloquear-usuario") != 0) continue;
        try {
            if (!erroAmbiente.isEmpty()) throw zorv::InOutError(erroAmbiente);
            std::printf("%s\n", qPrintable(TLoginUsuario::DesbloquearPelaConfiguracao(QString::fromLocal8Bit(argv[i + 1]))));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", qPrintable(zorv::messageOf(e)));
            return 1;
        }
        return 0;
    }
    QApplication app(argc, argv);
    zorv::app::encerrarAoReceberSinais(&app);
    QApplication::setOrganizationName(QStringLiteral("Vureruze"));
    QApplication::setApplicationName(QStringLiteral("Zorv"));
    // What the log and the sessions cannot write or load is told in the boxes.
    TTratamentoErros::InstalarNasRegras();
    if (!erroAmbiente.isEmpty()) {
        const QString texto = QStringLiteral("[Fechando sistema]\r\nA pasta de dados do sistema (%1) não pode ser usada: %2"
                                             "\r\nVerifique se o disco está disponível e se a pasta permite gravação.")
                                  .arg(zorv::DataRoot::root(), erroAmbiente);
        std::fprintf(stderr, "%s\n", qPrintable(QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
        TSistemaMensagens::Erro(texto, QString());
        return 1;
    }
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
