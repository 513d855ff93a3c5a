#include "TEmailEmpresa.h"

#include "TGerenciadorLog.h"
#include "domain/TDadosEmpresa.h"
#include "platform/core/DataRoot.h"
#include "platform/report/FiscalPdf.h"

TEnvioEmailNF TEmailEmpresa::Configuracao(const TDadosEmpresa& aEmpresa)
{
    // The customer's DANFE: written into the PDF folders ("C:\Zorv\NFE\PDF" and
    // "C:\Zorv\NFCe\PDF" of the old program) with the company's logo. A DANFE that cannot
    // be made is logged and the XML goes alone, rather than no mail at all.
    zorv::report::FiscalPdfSettings pdf;
    pdf.logoPath = aEmpresa.NFE_IMG_LOGO.trimmed();
    pdf.nfeFolder = zorv::DataRoot::path(QStringLiteral("NFE/PDF"));
    pdf.nfceFolder = zorv::DataRoot::path(QStringLiteral("NFCe/PDF"));
    return TServicos::ConfiguracaoEmail(
        aEmpresa, zorv::report::fiscalPdfMaker(pdf, [](const QString& aArquivoXml, const QString& aErro) {
            TGerenciadorLog::LogarSistema(0, QStringLiteral("NFE"), QStringLiteral("EMAIL"), QStringLiteral("DANFE_PDF_ERRO"),
                                          QStringLiteral("DANFE não gerado para %1: %2").arg(aArquivoXml, aErro),
                                          TNivelLog::nlError);
        }));
}
