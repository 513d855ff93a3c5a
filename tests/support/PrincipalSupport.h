#pragma once
// A main window started as the program starts it, offscreen, on a fresh copy of the template
// database with one company, logged in as the super user and shown active. For the tests of
// the main window's actions and of the windows they open; needs zorv_foundation linked.
//
// The windows the actions open are registered by RegistrarJanelas before the main window is
// built (its actions read the registry then); the registry is restored afterwards.
#include "DbSupport.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "platform/core/DataRoot.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace zorv::test {

class PrincipalTest : public ::testing::Test {
protected:
    virtual void RegistrarJanelas(TModulosPrincipal& AModulos) { Q_UNUSED(AModulos); }

    void SetUp() override
    {
        TfrmPrincipal::PausaEtapaMs() = 0;
        modulosAntes = TfrmPrincipal::Modulos();
        RegistrarJanelas(TfrmPrincipal::Modulos());
        CriarSessaoUsuario();
        CriarSessaoEmpresa();
        QFile::remove(DataRoot::configFile());
        QDir().mkpath(DataRoot::path(QStringLiteral("DB")));
        QFile::remove(DataRoot::defaultDatabase());
        ASSERT_TRUE(QFile::copy(freshDatabase().database, DataRoot::defaultDatabase()));
        {
            db::ConnectionParams p;
            p.database = DataRoot::defaultDatabase();
            db::Connection c;
            c.open(p);
            c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (RAZAO_SOCIAL) VALUES ('LOJA DO TESTE LTDA')"));
        }
        principal = std::make_unique<TfrmPrincipal>();
        ASSERT_TRUE(principal->Inicializar());
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        // The update check of the first showing would reach the internet: it never ticks here.
        principal->Timer2()->blockSignals(true);
        QSignalSpy pronto(principal.get(), &TfrmPrincipal::PrimeiraExibicaoConcluida);
        principal->show();
        ASSERT_TRUE(pronto.wait(20000));
        principal->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
        abas = principal->PageControl();
        script.clear();
    }

    void TearDown() override
    {
        principal.reset();
        TfrmPrincipal::Modulos() = modulosAntes;
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
    }

    // The texts of the dialogs shown since the last call, one entry per dialog.
    QStringList textosMostrados()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }

    // The window of the active tab.
    QWidget* janelaAtiva() const { return principal->FormularioDaAba(abas->currentWidget()); }

    ui::ModalScript script;
    std::unique_ptr<TfrmPrincipal> principal;
    QTabWidget* abas = nullptr;
    TModulosPrincipal modulosAntes;
};

} // namespace zorv::test
