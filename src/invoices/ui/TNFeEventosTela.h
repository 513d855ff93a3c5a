#pragma once
// What the three NF-e event dialogs share: the web services' settings (the NF-e data module's,
// after SetCertificados) and the run of the rule off the screen's thread, on a connection of
// its own, under the wait window.
#include "invoices/TEventosNFe.h"
#include "platform/db/Connection.h"

#include <QString>

#include <functional>

class QWidget;

namespace TNFeEventosTela {

// The settings the dialogs use; tests point it at the tax authority's stand-in. Empty: the
// NF-e data module's (dmNFe->SetCertificados(contexto), then its configuration).
std::function<zorv::fiscal::ws::Settings()>& ConfiguracaoSefaz();

// TConfigEventosNFe of the context, with the settings above. Throws when they cannot be had.
TConfigEventosNFe Configuracao(const TContextoOperacao& aContexto);

// Runs aTrabalho with a TEventosNFe on a connection of its own (the parameters of aConexao),
// off the screen's thread, while the wait window shows aTitulo and aTexto; its status texts go
// to the wait window. A failure to connect comes back as the result's message.
TResultadoEventoNFe Executar(QWidget* aPai, zorv::db::Connection& aConexao, const TConfigEventosNFe& aConfig,
                             const QString& aTitulo, const QString& aTexto,
                             const std::function<TResultadoEventoNFe(TEventosNFe&)>& aTrabalho);

// The outcome as the list shows it: Avisar when accepted, Erro otherwise.
void Mostrar(const TResultadoEventoNFe& r);

} // namespace TNFeEventosTela
