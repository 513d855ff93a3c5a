#include "Wiring.h"

#include "finance/TFrmDashboard.h"
#include "finance/TdmDashboard.h"
#include "foundation/TfrmPrincipal.h"
#include "invoices/TdmNFe.h"
#include "registers/TFrmCadEmpresa.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/TerminationSignals.h"
#include "platform/db/Engine.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zorv::app {

void registrarModulos()
{
    TModulosPrincipal& m = TfrmPrincipal::Modulos();
    m.CriarDmNFe = [](QObject* owner) { return new TdmNFe(owner); };
    m.CriarDmDashboard = [](QObject* owner) { return new TdmDashboard(owner); };
    m.CriarFrmDashboard = [](QWidget* parent) { return new TFrmDashboard(parent); };
    m.CadastrarEmpresa = [] { return TFrmCadEmpresa::CadastrarPrimeiraEmpresa(); };
}

namespace {

void encerrarPorSinal(int sinal)
{
    static bool encerrando = false;
    if (encerrando) return;
    encerrando = true;
    const auto passo = [](const auto& fn) {
        try {
            fn();
        } catch (...) {
        }
    };
    passo([&] {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("SINAL"), QStringLiteral("ENCERRAMENTO"),
                                      QStringLiteral("Sinal %1 (%2) recebido: encerrando o sistema")
                                          .arg(sinal)
                                          .arg(QString::fromLocal8Bit(strsignal(sinal))),
                                      TNivelLog::nlInfo);
    });
    if (frmPrincipal) {
        passo([] { frmPrincipal->EncerrarPorSinal(); });
    } else {
        // Before the main window exists (splash, update) or after it is gone.
        passo([] {
            if (SessaoUsuario && SessaoUsuario->EstaLogado()) SessaoUsuario->EncerrarSessao();
        });
        passo([] {
            if (dmConexao) dmConexao->Desconectar();
        });
    }
    passo([] { TGerenciadorLog::FlushLogs(); });
    zorv::db::shutdownEngine();
    std::fflush(nullptr);
    // The windows and dialogs still open have nothing left to save: end here, whatever loop
    // is running.
    ::_exit(0);
}

} // namespace

void encerrarAoReceberSinais(QObject* parent)
{
    auto* sinais = new zorv::TerminationSignals(parent);
    QObject::connect(sinais, &zorv::TerminationSignals::received, sinais, &encerrarPorSinal);
}

} // namespace zorv::app
