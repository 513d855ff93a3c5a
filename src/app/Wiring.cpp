#include "Wiring.h"

#include "finance/TFrmDashboard.h"
#include "finance/TdmDashboard.h"
#include "foundation/TfrmPrincipal.h"
#include "invoices/TdmNFe.h"
#include "registers/TFrmCadEmpresa.h"

namespace zorv::app {

void registrarModulos()
{
    TModulosPrincipal& m = TfrmPrincipal::Modulos();
    m.CriarDmNFe = [](QObject* owner) { return new TdmNFe(owner); };
    m.CriarDmDashboard = [](QObject* owner) { return new TdmDashboard(owner); };
    m.CriarFrmDashboard = [](QWidget* parent) { return new TFrmDashboard(parent); };
    m.CadastrarEmpresa = [] { return TFrmCadEmpresa::CadastrarPrimeiraEmpresa(); };
}

} // namespace zorv::app
