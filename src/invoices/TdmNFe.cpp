#include "TdmNFe.h"

#include "domain/TCriptografia.h"
#include "foundation/TSessaoEmpresa.h"

#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"

#include <QFile>

TdmNFe* dmNFe = nullptr;

TdmNFe::TdmNFe(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmNFe"));
    dmNFe = this;
    FConfiguracao.uf = QStringLiteral("MA");   // until configured
}

TdmNFe::~TdmNFe()
{
    if (dmNFe == this) dmNFe = nullptr;
}

void TdmNFe::SetCertificados()
{
    if (!SessaoEmpresa) throw zorv::InvalidOperation(QStringLiteral("Nenhuma empresa selecionada."));
    const TDadosEmpresa& e = SessaoEmpresa->DadosEmpresa();
    zorv::fiscal::ws::Settings s;
    s.model = 55;
    s.uf = e.END_UF.trimmed().toUpper();
    bool numero = false;
    const int ambiente = e.NFE_AMBIENTE.trimmed().toInt(&numero);
    // 0 production, 1 homologation (a text that is no number counts as 0).
    s.environment = numero && ambiente == 1 ? zorv::fiscal::ws::Environment::Homologation
                                            : zorv::fiscal::ws::Environment::Production;
    s.certificate.password = TCriptografia::Descriptografar(e.NFE_CERTIFICADO_SENHA).toUtf8();
    const QString arquivo = e.NFE_CERTIFICADO_LOCAL.trimmed();
    if (!arquivo.isEmpty()) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) s.certificate.pfx = f.readAll();
    }
    s.saveDir = zorv::DataRoot::path(QStringLiteral("NFE/XML"));
    TUtilitarios::SetCertificadoDigital(s, e.NFE_SSL_TIPO);
    TUtilitarios::SetCertificadoSeguranca(s, e.NFE_TSL_TIPO);
    s.caBundleFile = FConfiguracao.caBundleFile;
    FConfiguracao = std::move(s);
    FCertificadoArquivo = arquivo;
    FCertificadoNumSerie = e.NFE_CERTIFICADO_NUMSERIE.trimmed();
    FContigencia = false;
    SetEmailConfig();
}

void TdmNFe::SetEmailConfig()
{
    if (!SessaoEmpresa) return;
    TEnvioEmailNF email = TUtilitarios::ConfiguracaoEmail(SessaoEmpresa->DadosEmpresa());
    FEmail = std::move(email);
}
