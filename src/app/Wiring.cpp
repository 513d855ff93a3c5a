#include "Wiring.h"

#include "finance/TFrmDashboard.h"
#include "finance/TdmDashboard.h"
#include "foundation/TfrmPrincipal.h"
#include "invoices/TdmNFe.h"

namespace zorv::app {

void registrarModulos()
{
    TModulosPrincipal& m = TfrmPrincipal::Modulos();
    m.CriarDmNFe = [](QObject* owner) { return new TdmNFe(owner); };
    m.CriarDmDashboard = [](QObject* owner) { return new TdmDashboard(owner); };
    m.CriarFrmDashboard = [](QWidget* parent) { return new TFrmDashboard(parent); };
}

} // namespace zorv::app
