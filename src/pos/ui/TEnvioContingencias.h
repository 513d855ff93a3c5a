#pragma once
// The contingency documents of the company sent without anyone asking (TNFCeService::
// EnviarContingencias: oldest first, stopping when the authority does not answer), on a thread
// of its own with an attachment of its own, while the sale window goes on selling. One run at a
// time: a run asked for while one is going starts when it ends. The object waits for a run
// still going when it is destroyed.
#include "platform/db/Connection.h"
#include "pos/TNFCeService.h"

#include <QObject>
#include <QStringList>

class QThread;

class TEnvioContingencias : public QObject {
    Q_OBJECT
public:
    explicit TEnvioContingencias(QObject* parent = nullptr);
    ~TEnvioContingencias() override;

    void Iniciar(const zorv::db::ConnectionParams& aParametros, const TConfigNFCe& aConfig);
    bool EmAndamento() const { return FThread != nullptr; }

Q_SIGNALS:
    // On the object's thread, after each run.
    void Terminado(int aEnviadas, int aPendentes, const QStringList& aErros);

private:
    void Executar();

    QThread* FThread = nullptr;
    bool FDeNovo = false;
    zorv::db::ConnectionParams FParametros;
    TConfigNFCe FConfig;
};
