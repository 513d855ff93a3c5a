/*
 * Runs a batch of contingency sends on a worker thread and reports the counts and errors back on
 * the object's thread. Iniciar stores the parameters and Executar copies them into the thread; the
 * worker writes only to a shared Resultado, which is read after the thread has finished.
 */
#include "pos/ui/TEnvioContingencias.h"

#include "platform/core/Exceptions.h"

#include <QThread>

#include <memory>

namespace {

struct Resultado {
    int enviadas = 0;
    int pendentes = 0;
    QStringList erros;
};

} // namespace

TEnvioContingencias::TEnvioContingencias(QObject* parent) : QObject(parent) {}

TEnvioContingencias::~TEnvioContingencias()
{
    // The finished handler can no longer run for an object being destroyed, so the thread is
    // waited for and deleted here.
    if (FThread) {
        FThread->wait();
        delete FThread;
    }
}

void TEnvioContingencias::Iniciar(const zorv::db::ConnectionParams& aParametros, const TConfigNFCe& aConfig)
{
    FParametros = aParametros;
    FConfig = aConfig;
    // The parameters are already replaced, so the next run uses the latest ones; several requests
    // during one run make a single rerun.
    if (FThread) {
        FDeNovo = true;
        return;
    }
    Executar();
}

void TEnvioContingencias::Executar()
{
    auto r = std::make_shared<Resultado>();
    const zorv::db::ConnectionParams parametros = FParametros;
    const TConfigNFCe config = FConfig;
    FThread = QThread::create([r, parametros, config] {
        try {
            zorv::db::Connection propria;
            propria.open(parametros);
            TNFCeService servico(propria, config);
            servico.OnNFCeError = [r](const QString& t) { r->erros << t; };
            r->enviadas = servico.EnviarContingencias();
            r->pendentes = servico.Pendentes;
        } catch (const std::exception& e) {
            r->erros << zorv::messageOf(e);
        }
    });
    connect(FThread, &QThread::finished, this, [this, r] {
        FThread->deleteLater();
        FThread = nullptr;
        Q_EMIT Terminado(r->enviadas, r->pendentes, r->erros);
        if (FDeNovo) {
            FDeNovo = false;
            Executar();
        }
    });
    FThread->start();
}
