#pragma once
// The PDF of a fiscal document's XML file, for e-mails and the PDF folders: the DANFE of an
// NF-e, the DANFCe (A4) of an NFC-e. The e-mail routine's DANFE maker
// (TEnvioEmailNF::GerarDanfePdf) and the fiscal windows call it.
//
//   QString pdf = report::writeFiscalPdf(xmlFile, {logo, <root>/NFE/PDF, <root>/NFCe/PDF});
#include <QByteArray>
#include <QString>

#include <functional>

namespace zorv::report {

struct FiscalPdfSettings {
    QString logoPath; // the company's logo (NFE_IMG_LOGO); none when the file is missing
    QString nfeFolder; // where an NF-e's PDF goes; empty: beside its XML
    QString nfceFolder; // where an NFC-e's PDF goes; empty: beside its XML
    bool cancelled = false;
};

// The PDF of the XML bytes. Throws XmlError or ArgumentError for anything but an NF-e or
// NFC-e.
QByteArray fiscalPdf(const QByteArray& xml, const FiscalPdfSettings& settings = {});
// Writes the PDF of the XML file, named after it ("<name>.pdf"), and returns its path.
// Throws InOutError when a file cannot be read or written.
QString writeFiscalPdf(const QString& xmlFile, const FiscalPdfSettings& settings = {});

// A maker of the PDF of XML files for a mail: writeFiscalPdf with these settings, giving the
// PDF's path, or empty when it could not be made (onFailure, when set, told the file and why),
// so the XML can go alone.
std::function<QString(const QString& xmlFile)>
fiscalPdfMaker(FiscalPdfSettings settings, std::function<void(const QString& xmlFile, const QString& error)> onFailure = {});

} // namespace zorv::report
