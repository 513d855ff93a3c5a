#pragma once
// The NF-e data module: the fiscal engine configured from the company settings, with its
// DANFE and mail parts. Created by the main window after the connection module, before the
// dashboard module; creating it opens nothing.
//
// SetCertificados applies the session's company record (SessaoEmpresa->DadosEmpresa()) as it
// is at the moment of the call: whoever changes the company's settings reloads the session
// first and then calls it.
#include "foundation/TUtilitarios.h"

#include "platform/fiscal/ws/SefazClient.h"

#include <QObject>

class TdmNFe : public QObject {
    Q_OBJECT
public:
    explicit TdmNFe(QObject* owner = nullptr);
    ~TdmNFe() override;

    // Configures the web-service settings (state, environment, the A1 certificate file and
    // its deciphered password, the SSL/TLS presets) and the mail account. A password that
    // cannot be deciphered or an unknown SSL kind throws, leaving the previous configuration.
    // The certificate file is read here when it exists; a missing file fails only when the
    // engine is used.
    void SetCertificados();
    // The mail part of SetCertificados.
    void SetEmailConfig();

    const zorv::fiscal::ws::Settings& Configuracao() const { return FConfiguracao; }
    const TEnvioEmailNF& Email() const { return FEmail; }
    // The A1 file and the store serial number configured.
    const QString& CertificadoArquivo() const { return FCertificadoArquivo; }
    const QString& CertificadoNumSerie() const { return FCertificadoNumSerie; }
    // Set by SetCertificados; cleared there (normal emission).
    bool FContigencia = false;

private:
    zorv::fiscal::ws::Settings FConfiguracao;
    TEnvioEmailNF FEmail;
    QString FCertificadoArquivo;
    QString FCertificadoNumSerie;
};

extern TdmNFe* dmNFe;
