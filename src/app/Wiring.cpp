#include "Wiring.h"

#include "finance/TFrmDashboard.h"
#include "finance/TdmDashboard.h"
#include "foundation/TFrmAtualiza.h"
#include "foundation/TFrmServidorSistema.h"
#include "foundation/TfrmBackup.h"
#include "foundation/TfrmPrincipal.h"
#include "invoices/TdmNFe.h"
#include "registers/TFrmCadContaCorrente.h"
#include "registers/TFrmCadEmpresa.h"
#include "registers/TFrmCadFormaPagto.h"
#include "registers/TFrmCadGrupos.h"
#include "registers/TFrmCadPlanoContas.h"
#include "registers/TFrmCadProdutos.h"
#include "registers/TFrmCadTabelaPreco.h"
#include "registers/TfrmCadBancos.h"

namespace zorv::app {

void registrarModulos()
{
    TModulosPrincipal& m = TfrmPrincipal::Modulos();
    m.CriarDmNFe = [](QObject* owner) { return new TdmNFe(owner); };
    m.CriarDmDashboard = [](QObject* owner) { return new TdmDashboard(owner); };
    m.CriarFrmDashboard = [](QWidget* parent) { return new TFrmDashboard(parent); };
    m.CadastrarEmpresa = [] { return TFrmCadEmpresa::CadastrarPrimeiraEmpresa(); };

    // The windows the main window's actions open (foundation/TAcaoPrincipal.cpp says which
    // action opens which class). Registering a window here enables its action, its menu item
    // and its tool-bar button; update the list of enabled actions in
    // tests/app/AcoesPrincipalTest.cpp with it.
    m.RegistrarJanela<TFrmCadTabelaPreco>();
    m.RegistrarJanela<TFrmCadProdutos>();
    m.RegistrarJanela<TfrmCadBancos>();
    m.RegistrarJanela<TFrmCadFormaPagto>();
    m.RegistrarJanela<TFrmCadContaCorrente>();
    m.RegistrarJanela<TFrmCadPlanoContas>();
    m.RegistrarJanela<TFrmCadGrupos>();
    m.RegistrarJanela<TFrmCadSubGrupo>();
    m.RegistrarJanela<TfrmBackup>();
    m.RegistrarJanela<TFrmServidorSistema>();
    m.RegistrarJanela<TFrmAtualiza>();
}

} // namespace zorv::app
