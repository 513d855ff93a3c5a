#pragma once
// The NF-e data module: the fiscal engine configured from the company settings, with its
// DANFE and mail parts, and the NF-e built from an invoice. Created by the main window after
// the connection module, before the dashboard module; creating it opens nothing.
//
// The module reads no session of the program: SetCertificados applies the company record of
// the context its caller gives (a window gives its session's, ContextoDaSessao()) as it is at
// the moment of the call, and GerarNFe reads the invoice on the connection it is given.
// Whoever changes the company's settings reloads its context first and then calls
// SetCertificados. Every user of the engine calls it first.
#include "domain/TServicos.h"
#include "invoices/TDocumentosNFe.h"
#include "invoices/TGeradorNFe.h"

#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/report/Danfe.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TdmNFe : public QObject {
    Q_OBJECT
public:
    explicit TdmNFe(QObject* owner = nullptr);
    ~TdmNFe() override;

    // The NF-e folders under the data root (the old "C:\Zorv\NFE\..." and "C:\Zorv\Schemas\NFe").
    struct Pastas {
        QString Geradas, Inutilizadas, Eventos, Salvar, PDF, Schemas;
    };

    // Configures, in this order: the notes held cleared and the DANFE portrait; model 55,
    // layout 4.00, QR code 3.00; the A1 certificate (file, deciphered password, store serial);
    // the web services (state, 18000 ms, 5000 ms before asking for a receipt, 3000 ms between
    // asks, 10 asks); the alert format; the folders; the environment (NFE_AMBIENTE "0"
    // production, "1" or "2" homologation); normal emission; the SSL/TLS presets; the mail
    // account. An NFE_AMBIENTE that is empty or of another value ("Ambiente da NF-e não
    // configurado ou inválido: ..."), a password that cannot be deciphered or an unknown SSL
    // kind ("Tipo de SSL não reconhecido: ...") throw, leaving the previous configuration.
    // The certificate is parsed once per file and password (and file change): a call with
    // the same ones keeps the parsed one. A context without a company throws "Nenhuma empresa
    // selecionada.".
    void SetCertificados(const TContextoOperacao& aContexto);
    // The mail part of SetCertificados: the mail account of the context's company.
    void SetEmailConfig(const TContextoOperacao& aContexto);
    // The DANFE's logo: NFE_IMG_LOGO when that file exists, else none; never fails.
    void prcDANFELogo();
    // The DANFE of a generation, by the company's GeradorDANFE: "FORTESREPORT" chooses the
    // report DANFE (four decimals in quantities and unit prices), which then stays for the life
    // of the module; otherwise the PDF DANFE (two decimals). Receipt stub at the foot.
    void ConfigurarDANFEePastas(const QString& aGeradorDANFE);
    // The DANFE prepared for a reprint: the report DANFE (four decimals) with the logo.
    void ConfigurarDANFEParaImpressao();

    // The text the wait window "Enviando NF-e" shows for an activity of the engine ("" for
    // idle, which closes it).
    static QString TextoStatus(zorv::fiscal::ws::Activity aStatus);
    // Tells the engine's activity (TextoStatus) to AoProgresso, on this object's thread.
    void ACBrNFe1StatusChange(zorv::fiscal::ws::Activity aStatus);
    // Where the activity goes: the program shows it in the wait window "Enviando NF-e" (an
    // empty text closes it); none by default.
    std::function<void(const QString& aTexto)> AoProgresso;

    // Builds the NF-e of invoice CodigoVenda of the context's company, read on aConexao
    // (TGeradorNFe), after SetCertificados(aContexto); it becomes the note held (Nota()).
    // aTipoOperacao "SAIDA" or "ENTRADA". Any failure throws "Erro ao gerar NFe: " + the
    // reason, and no note is held.
    void GerarNFe(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int CodigoVenda,
                  const QString& aTipoOperacao, const QDateTime& aAgora = QDateTime::currentDateTime());
    // The note held (note 0 of the engine's list): the last one generated, none after
    // SetCertificados.
    const std::optional<zorv::fiscal::NFe>& Nota() const { return FNota; }
    // The note held, signed with the company's certificate and validated against the schema.
    // The document keeps its key and signature. Throws when there is no note or the
    // certificate cannot sign.
    zorv::fiscal::SignedDocument AssinarNota();

    // The certificate of the company last configured (SetCertificados), parsed on first use
    // after each change of file or password. Throws CertificateError.
    zorv::fiscal::Certificate Certificado();
    // How many times a certificate file was parsed (each change of file or password once).
    int CarregamentosCertificado() const { return FCarregamentos; }

    const zorv::fiscal::ws::Settings& Configuracao() const { return FConfiguracao; }
    // What follows an authorisation (TDocumentosNFe): the mail account, the DANFE as a reprint
    // has it and its PDF folder, from the module when there is one, else from the company.
    static TConfigDocumentosNFe ConfiguracaoDocumentos(TdmNFe* aModulo, const TContextoOperacao& aContexto);
    const TEnvioEmailNF& Email() const { return FEmail; }
    // The A1 file and the store serial number configured.
    const QString& CertificadoArquivo() const { return FCertificadoArquivo; }
    const QString& CertificadoNumSerie() const { return FCertificadoNumSerie; }

    // What SetCertificados set besides the web services.
    int Modelo = 55;
    QString VersaoLayout = QStringLiteral("4.00");
    QString VersaoQRCode = QStringLiteral("3.00");
    int Ambiente = 2; // tpAmb: 1 production, 2 homologation
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    bool ExibirErroSchema = false;
    bool Visualizar = false;
    bool AjustarAguardaConsultaRet = true;
    bool TagRejeicao938Sempre = true;
    QString QuebraDeLinha = QStringLiteral("|");
    int FormaEmissao = 1; // tpEmis 1: normal
    TTipoSSL TipoSSL = TTipoSSL::WinCrypt;
    TTipoTLS TipoTLS = TTipoTLS::LT_all;
    Pastas PastasNFe;
    zorv::report::DanfeSettings DANFE; // the DANFE of the NF-e

    // Set by SetCertificados; cleared there (normal emission).
    bool FContigencia = false;
    // The report DANFE chosen by a generation (see ConfigurarDANFEePastas).
    bool DANFE_FortesReport = false;
    // The values of the sale last generated.
    int CodCFOPVenda = 0;
    QDateTime DataEmissao;
    QDateTime DataSaida;
    int FinalidadeNFe = 0;
    bool UsarContingencia = false;

private:
    zorv::fiscal::ws::Settings FConfiguracao;
    TEnvioEmailNF FEmail;
    QString FCertificadoArquivo;
    QString FCertificadoNumSerie;
    QString FCNPJ; // the configured company's, which an A3 certificate must belong to
    QString FLogo;
    std::optional<zorv::fiscal::NFe> FNota;
    // The certificate kept between calls: its key (file, size, change time, password).
    QString FChaveCertificado;
    std::optional<zorv::fiscal::Certificate> FCertificado;
    std::shared_ptr<zorv::fiscal::Signer> FAssinador;
    int FCarregamentos = 0;
};

extern TdmNFe* dmNFe;
