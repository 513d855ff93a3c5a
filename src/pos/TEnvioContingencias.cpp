/*
 * Runs the sending of contingency documents on a worker thread and reports back by signal. Iniciar
 * stores the settings and calls Executar, whose thread opens its own connection and calls Enviar;
 * the finished handler then emits Terminado.
 */
#include "pos/TEnvioContingencias.h"

#include "domain/TEmailVendaPDV.h"
#include "domain/TServicos.h"
#include "platform/core/Exceptions.h"

#include <QThread>

#include <memory>

TEnvioContingencias::TEnvioContingencias(QObject* parent) : QObject(parent) {}

TEnvioContingencias::~TEnvioContingencias()
{
    // The thread object is deleted here because the finished handler will not run for a destroyed
    // receiver.
    if (FThread) {
        FThread->wait();
        delete FThread;
    }
}

void TEnvioContingencias::Iniciar(const zorv::db::ConnectionParams& aParametros, const TConfigNFCe& aConfig)
{
    FParametros = aParametros;
    FConfig = aConfig;
    if (FThread) {
        // Several requests during a run become one further run, with the latest settings.
        FDeNovo = true;
        return;
    }
    Executar();
}

TEnvioContingencias::TResultado TEnvioContingencias::Enviar(zorv::db::Connection& aConexao, const TConfigNFCe& aConfig,
                                                            const TDadosEmpresa& aEmpresa, int aVenda)
{
    TResultado r;
    try {
        TNFCeService servico(aConexao, aConfig);
        servico.OnNFCeError = [&r](const QString& t) { r.Erros << t; };
        if (aVenda > 0) {
            r.Enviadas = servico.EnviarContingencia(aVenda) ? 1 : 0;
            // The final message stands in when the service reported no error of its own.
            if (r.Erros.isEmpty() && !servico.MensagemFinal.isEmpty()) r.Erros << servico.MensagemFinal;
        } else {
            r.Enviadas = servico.EnviarContingencias();
        }
        r.Pendentes = servico.Pendentes;
        if (!servico.VendasResolvidas.isEmpty())
            r.Erros << TEmailVendaPDV(aConexao, aEmpresa, TServicos::ConfiguracaoEmail(aEmpresa))
                           .EnviarAoContador(servico.VendasResolvidas)
                           .Erros;
    } catch (const std::exception& e) {
        r.Erros << zorv::messageOf(e);
    }
    return r;
}

void TEnvioContingencias::Executar()
{
    // Shared by the worker, which fills it, and the finished handler, which reads it after the
    // worker's end, so no lock is needed.
    auto r = std::make_shared<TResultado>();
    // Copies, because Iniciar may replace the members during the run.
    const zorv::db::ConnectionParams parametros = FParametros;
    const TConfigNFCe config = FConfig;
    FThread = QThread::create([r, parametros, config] {
        try {
            zorv::db::Connection propria;
            propria.open(parametros);
            *r = Enviar(propria, config, CarregarDadosEmpresa(propria, config.Empresa));
        } catch (const std::exception& e) {
            r->Erros << zorv::messageOf(e);
        }
    });
    connect(FThread, &QThread::finished, this, [this, r] {
        FThread->deleteLater();
        FThread = nullptr;
        Q_EMIT Terminado(r->Enviadas, r->Pendentes, r->Erros);
        if (FDeNovo) {
            FDeNovo = false;
            Executar();
        }
    });
    FThread->start();
}
