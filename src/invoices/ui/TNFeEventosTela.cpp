/*
 * Prepares the settings of an NF-e event, runs the event on a worker with its own database
 * connection and shows the outcome. A dialog calls Configuracao first, passes its result to
 * Executar and gives what comes back to Mostrar. Configuracao may throw, while Executar turns
 * exceptions from the work into a result with a message.
 */
#include "invoices/ui/TNFeEventosTela.h"

#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "invoices/TdmNFe.h"
#include "platform/core/Exceptions.h"

#include <QWidget>

namespace TNFeEventosTela {

std::function<zorv::fiscal::ws::Settings()>& ConfiguracaoSefaz()
{
    // One function object for the whole program, returned by reference so that assigning to it
    // replaces the source of the settings.
    static std::function<zorv::fiscal::ws::Settings()> f;
    return f;
}

TConfigEventosNFe Configuracao(const TContextoOperacao& aContexto)
{
    TConfigEventosNFe c;
    c.Contexto = aContexto;
    if (ConfiguracaoSefaz()) {
        c.WebServices = ConfiguracaoSefaz()();
    } else {
        if (!dmNFe) throw zorv::InvalidOperation(QStringLiteral("o módulo de NF-e não está disponível."));
        // SetCertificados has to come before the configuration is read, which is copied
        // afterwards.
        dmNFe->SetCertificados(aContexto);
        c.WebServices = dmNFe->Configuracao();
        // The wait window follows the rule's texts, from its own thread.
        c.WebServices.onActivity = nullptr;
    }
    c.WebServices.model = 55;
    return c;
}

TResultadoEventoNFe Executar(QWidget* aPai, zorv::db::Connection& aConexao, const TConfigEventosNFe& aConfig,
                             const QString& aTitulo, const QString& aTexto,
                             const std::function<TResultadoEventoNFe(TEventosNFe&)>& aTrabalho)
{
    TResultadoEventoNFe r;
    // Read before the work starts, so the worker opens its connection from a copy and leaves
    // aConexao alone.
    const zorv::db::ConnectionParams params = aConexao.params();
    try {
        EsperarForaDaTela(aPai, aTitulo, aTexto, [&](zorv::ui::WorkStatus& status) {
            zorv::db::Connection propria;
            propria.open(params);
            TEventosNFe eventos(propria, aConfig);
            eventos.OnStatusChange = [&status](const QString& t) { status.text(t); };
            r = aTrabalho(eventos);
        });
    } catch (const std::exception& e) {
        // Drops whatever the work had already stored, leaving only the failure's message.
        r = TResultadoEventoNFe{};
        r.Mensagem = zorv::messageOf(e);
    }
    return r;
}

void Mostrar(const TResultadoEventoNFe& r)
{
    if (r.Ok)
        TSistemaMensagens::Sucesso(r.Mensagem, r.Titulo);
    else
        TSistemaMensagens::Erro(r.Mensagem, r.Titulo);
}

} // namespace TNFeEventosTela
