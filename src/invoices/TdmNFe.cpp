/*
 * Holds the fiscal engine's configuration for one company, together with the note being issued,
 * its certificate and its signer. SetCertificados gathers new web service settings aside and then
 * puts them in place; GerarNFe calls it and builds the note that AssinarNota signs. Configuring
 * again drops the held note, so no SetCertificados may come between generating and signing. The
 * certificate and signer are made on first use and, for a certificate file, kept while file and
 * password stay the same. Web service progress comes back through a callback stored in the
 * settings.
 */
#include "TdmNFe.h"

#include "domain/TCriptografia.h"
#include "foundation/TEmailEmpresa.h"

#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/TokenStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

TdmNFe* dmNFe = nullptr;

TdmNFe::TdmNFe(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmNFe"));
    dmNFe = this;
    FConfiguracao.uf = QStringLiteral("MA"); // until configured
    FConfiguracao.receiptWaitMs = 0; // no wait before the receipt query until configured
    // The DANFE until a generation chooses the report one: the PDF layout, two decimals in
    // quantities and unit prices.
    DANFE.quantityDecimals = 2;
    DANFE.priceDecimals = 2;
}

TdmNFe::~TdmNFe()
{
    // A module created later may have taken the global pointer; clearing it without this test
    // would lose that one.
    if (dmNFe == this) dmNFe = nullptr;
}

void TdmNFe::SetCertificados(const TContextoOperacao& aContexto)
{
    if (!aContexto.Empresa.EstaPreenchido()) throw zorv::InvalidOperation(QStringLiteral("Nenhuma empresa selecionada."));
    const TDadosEmpresa& e = aContexto.Empresa;
    // Checked before anything changes: a setting that fails leaves the engine as it was.
    const std::optional<int> ambiente = TGeradorNFe::Ambiente(e.NFE_AMBIENTE);
    if (!ambiente) throw zorv::InvalidOperation(TGeradorNFe::ErroAmbiente(e.NFE_AMBIENTE));
    // New settings are gathered in this local object and replace FConfiguracao in one move, so no
    // value of the previous company is left among them.
    zorv::fiscal::ws::Settings s;
    const TTipoSSL ssl = TServicos::SetCertificadoDigital(s, e.NFE_SSL_TIPO);
    const TTipoTLS tls = TServicos::SetCertificadoSeguranca(s, e.NFE_TSL_TIPO);
    const QByteArray senha = TCriptografia::Descriptografar(e.NFE_CERTIFICADO_SENHA).toUtf8();

    // 1. the notes held cleared; the DANFE portrait
    FNota.reset();
    FContigencia = false;
    // 2. document
    Modelo = 55;
    VersaoLayout = QStringLiteral("4.00");
    VersaoQRCode = QStringLiteral("3.00");
    s.model = 55;
    // 3. certificate: the file read and parsed again only when it, or its password, changed
    const QString arquivo = e.NFE_CERTIFICADO_LOCAL.trimmed();
    const QFileInfo info(arquivo);
    // Size and change time reveal a file replaced under the same name without reading it. The
    // password goes in as hex, so none of its characters can be mistaken for the separator.
    const QString chave = arquivo.isEmpty() || !info.exists() ? QString()
                                                              : QStringLiteral("%1|%2|%3|")
                                                                        .arg(info.absoluteFilePath())
                                                                        .arg(info.size())
                                                                        .arg(info.lastModified().toMSecsSinceEpoch())
                                                                    + QString::fromLatin1(senha.toHex());
    // An empty key never counts as unchanged: without a file, certificate and signer are dropped
    // at each call. The signer has to go with the certificate it was made from.
    if (chave != FChaveCertificado || chave.isEmpty()) {
        FChaveCertificado = chave;
        FCertificado.reset();
        FAssinador.reset();
    }
    s.certificate.password = senha;
    if (!chave.isEmpty()) {
        // A certificate already parsed supplies its own bytes; otherwise the file is read here. If
        // it cannot be opened, pfx stays empty and nothing is thrown at this point.
        if (FCertificado) {
            s.certificate.pfx = FCertificado->pfx();
        } else {
            QFile f(arquivo);
            if (f.open(QIODevice::ReadOnly)) s.certificate.pfx = f.readAll();
        }
    }
    FCertificadoArquivo = arquivo;
    FCertificadoNumSerie = e.NFE_CERTIFICADO_NUMSERIE.trimmed();
    FCNPJ = e.CNPJ;
    // No file and a serial number: the A3 certificate on a token, opened (PIN) when first used.
    if (arquivo.isEmpty() && !FCertificadoNumSerie.isEmpty()) {
        s.certificate.tokenSerial = FCertificadoNumSerie;
        s.certificate.ownerCnpj = e.CNPJ;
    }
    // 4. web services
    s.uf = e.END_UF.trimmed().toUpper();
    s.timeoutMs = 18000;
    s.connectTimeoutMs = 18000;
    // The waits for a receipt add up to at most 5000 + 9 x 3000 = 32000 ms, besides the time the
    // ten queries take.
    s.receiptWaitMs = 5000;
    s.receiptIntervalMs = 3000;
    s.receiptAttempts = 10;
    AjustarAguardaConsultaRet = true;
    Visualizar = false;
    // 5. general
    ExibirErroSchema = false;
    FormatoAlerta = QStringLiteral("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    // 6. folders
    PastasNFe.Geradas = zorv::DataRoot::path(QStringLiteral("NFE/GERADAS"));
    PastasNFe.Inutilizadas = zorv::DataRoot::path(QStringLiteral("NFE/INUTILIZADAS"));
    PastasNFe.Eventos = zorv::DataRoot::path(QStringLiteral("NFE/EVENTOS"));
    PastasNFe.Salvar = zorv::DataRoot::path(QStringLiteral("NFE/SALVAR"));
    PastasNFe.PDF = zorv::DataRoot::path(QStringLiteral("NFE/PDF"));
    PastasNFe.Schemas = zorv::DataRoot::path(QStringLiteral("Schemas/NFe"));
    s.saveDir = PastasNFe.Salvar;
    // 7. environment
    Ambiente = *ambiente;
    s.environment = Ambiente == 1 ? zorv::fiscal::ws::Environment::Production : zorv::fiscal::ws::Environment::Homologation;
    // 8. normal emission; the rejection-938 tag always
    FormaEmissao = 1;
    TagRejeicao938Sempre = true;
    // 9. SSL presets
    TipoSSL = ssl;
    TipoTLS = tls;
    s.caBundleFile = FConfiguracao.caBundleFile;
    // The callback holds a bare pointer to this module and goes along with copies of the settings,
    // so the module has to outlive the services that use them.
    s.onActivity = [this](zorv::fiscal::ws::Activity a) { ACBrNFe1StatusChange(a); };
    FConfiguracao = std::move(s);
    FLogo = e.NFE_IMG_LOGO.trimmed();
    // 10. mail
    SetEmailConfig(aContexto);
}

// A context without a company is passed over in silence, unlike in SetCertificados. The account is
// built before it is moved in, so a throw keeps the previous one.
void TdmNFe::SetEmailConfig(const TContextoOperacao& aContexto)
{
    if (!aContexto.Empresa.EstaPreenchido()) return;
    TEnvioEmailNF email = TEmailEmpresa::Configuracao(aContexto.Empresa);
    FEmail = std::move(email);
}

// A path that is empty, missing, unreadable or a folder clears the logo left by an earlier call.
void TdmNFe::prcDANFELogo()
{
    try {
        const QFileInfo f(FLogo);
        DANFE.logoPath = !FLogo.isEmpty() && f.isFile() && f.isReadable() ? f.absoluteFilePath() : QString();
    } catch (...) {
        DANFE.logoPath.clear();
    }
}

void TdmNFe::ConfigurarDANFEePastas(const QString& aGeradorDANFE)
{
    // The report DANFE, once chosen, stays the engine's DANFE for the life of the module.
    if (aGeradorDANFE == u"FORTESREPORT") DANFE_FortesReport = true;
    // The flag decides, not the parameter: after one call with FORTESREPORT, a call with another
    // value still gives 4 decimals.
    const int casas = DANFE_FortesReport ? 4 : 2;
    DANFE.quantityDecimals = casas;
    DANFE.priceDecimals = casas;
    DANFE.stubAtFoot = true;
    DANFE.systemText = QStringLiteral("Zorv");
}

// DANFE_FortesReport is left alone; the decimals set here last until ConfigurarDANFEePastas sets
// them again.
void TdmNFe::ConfigurarDANFEParaImpressao()
{
    // A reprint always goes through the report DANFE, four decimals in quantities and prices.
    DANFE.stubAtFoot = true;
    DANFE.quantityDecimals = 4;
    DANFE.priceDecimals = 4;
    DANFE.systemText = QStringLiteral("Zorv");
    prcDANFELogo();
}

QString TdmNFe::TextoStatus(zorv::fiscal::ws::Activity aStatus)
{
    using zorv::fiscal::ws::Activity;
    // Distribution has no text of its own, so like Idle it gives the empty string.
    switch (aStatus) {
    case Activity::ServiceStatus: return QStringLiteral("Verificando Status do servico...");
    case Activity::Sending: return QStringLiteral("Enviando dados da NFe...");
    case Activity::Receiving: return QStringLiteral("Recebendo dados da NFe...");
    case Activity::ReceiptQuery: return QStringLiteral("Consultando recibo de lote...");
    case Activity::Querying: return QStringLiteral("Consultando NFe...");
    case Activity::Cancelling: return QStringLiteral("Enviando cancelamento de NFe...");
    case Activity::Voiding: return QStringLiteral("Enviando pedido de inutilização...");
    case Activity::RegisterQuery: return QStringLiteral("Consultando cadastro...");
    case Activity::Mailing: return QStringLiteral("Enviando nota eletrônica por e-mail...");
    case Activity::CorrectionLetter: return QStringLiteral("Enviando carta de correção eletrônica...");
    case Activity::Event: return QStringLiteral("Enviando evento...");
    case Activity::Idle:
    case Activity::Distribution: break;
    }
    return {};
}

void TdmNFe::ACBrNFe1StatusChange(zorv::fiscal::ws::Activity aStatus)
{
    // The web services run on worker threads and tell their steps from there: the progress is
    // told on this object's own (the screen's) thread, in the order the steps came.
    if (QThread::currentThread() != thread()) {
        // The status is captured by value because the worker goes on before the call runs. Queued
        // calls need this thread's event loop, and Qt drops them if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, aStatus] { ACBrNFe1StatusChange(aStatus); }, Qt::QueuedConnection);
        return;
    }
    // Calling an empty std::function would throw, hence the test.
    if (AoProgresso) AoProgresso(TextoStatus(aStatus));
}

// FNota is filled last, after SetCertificados, which clears it too; a failure at an earlier step
// thus leaves no note. If Gerar throws, CodCFOPVenda and the other sale values keep what the
// previous sale left.
void TdmNFe::GerarNFe(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int CodigoVenda,
                      const QString& aTipoOperacao, const QDateTime& aAgora)
{
    FNota.reset();
    try {
        // PrepararGeracao
        prcDANFELogo();
        ConfigurarDANFEePastas(aContexto.Empresa.GeradorDANFE);
        SetCertificados(aContexto);
        TGeradorNFe gerador(aConexao, aContexto.IDEmpresa());
        zorv::fiscal::NFe nota = gerador.Gerar(CodigoVenda, aTipoOperacao, aAgora);
        const TGeradorNFe::Cabecalho& c = gerador.Lido();
        CodCFOPVenda = c.CodCFOPVenda;
        DataEmissao = c.DataEmissao;
        DataSaida = c.DataSaida;
        FinalidadeNFe = c.FinalidadeNFe;
        UsarContingencia = c.UsarContingencia;
        FNota = std::move(nota);
    } catch (const std::exception& e) {
        // Only the text is carried over, so callers cannot tell a configuration error from an
        // invoice error by its type.
        throw zorv::Exception(QStringLiteral("Erro ao gerar NFe: ") + zorv::messageOf(e));
    }
}

zorv::fiscal::Certificate TdmNFe::Certificado()
{
    // If opening throws, FCertificado stays empty and the count unchanged, so the next call tries
    // again. The count rises for a token as well as for a file.
    if (!FCertificado) {
        const QString serie = FCertificadoNumSerie;
        // A file that vanished since the configuration reads as no file.
        const QString arquivo = FChaveCertificado.isEmpty() ? QString() : FCertificadoArquivo;
        FCertificado = arquivo.isEmpty() && !serie.isEmpty()
                           ? zorv::fiscal::TokenStore::shared().open(serie, FCNPJ)
                           : zorv::fiscal::Certificate::fromSettings(arquivo, FConfiguracao.certificate.password, serie);
        ++FCarregamentos;
    }
    return *FCertificado;
}

// The signer is built once and serves later notes until SetCertificados drops it.
zorv::fiscal::SignedDocument TdmNFe::AssinarNota()
{
    if (!FNota) throw zorv::InvalidOperation(QStringLiteral("Nenhuma NF-e gerada para assinar."));
    if (!FAssinador) FAssinador = std::make_shared<zorv::fiscal::Signer>(Certificado());
    return zorv::fiscal::DocumentSigner::sign(*FNota, *FAssinador);
}

// With a module this is more than a read: it sets the module's own DANFE again before copying it.
// Without one, Danfe keeps its default settings.
TConfigDocumentosNFe TdmNFe::ConfiguracaoDocumentos(TdmNFe* aModulo, const TContextoOperacao& aContexto)
{
    TConfigDocumentosNFe d;
    d.Contexto = aContexto;
    d.Email = aModulo ? aModulo->Email() : TEmailEmpresa::Configuracao(aContexto.Empresa);
    if (aModulo) {
        // The DANFE of the note just issued: the engine's, as its generation configures it.
        aModulo->ConfigurarDANFEePastas(aContexto.Empresa.GeradorDANFE);
        aModulo->prcDANFELogo();
        d.Danfe = aModulo->DANFE;
        d.PastaPDF = aModulo->PastasNFe.PDF;
    } else {
        d.PastaPDF = zorv::DataRoot::path(QStringLiteral("NFE/PDF"));
    }
    return d;
}
