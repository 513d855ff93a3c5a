#pragma once
// The contingency documents of the company sent without anyone asking (TNFCeService::
// EnviarContingencias: oldest first, stopping when the authority does not answer), on a thread
// of its own with an attachment of its own, while the sale window goes on selling. One run at a
// time: a run asked for while one is going starts when it ends. The accountant gets the XML of
// each document a run has authorised. The object waits for a run
// still going when it is destroyed.
#include "domain/TDadosEmpresa.h"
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

    // One run, on the caller's thread: the contingency documents sent, then the accountant of
    // aEmpresa mailed each one the authority took (the conclusion left the accountant out of a
    // document that went out in contingency). With aVenda, that sale's document alone: the
    // NFC-e windows' resend of the selected row.
    struct TResultado {
        int Enviadas = 0;
        int Pendentes = 0;
        QStringList Erros;
    };
    static TResultado Enviar(zorv::db::Connection& aConexao, const TConfigNFCe& aConfig, const TDadosEmpresa& aEmpresa,
                             int aVenda = 0);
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
