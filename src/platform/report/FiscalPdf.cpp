/*
 * Picks the page layout for a fiscal XML by parsing it and asking whether it is an NFC-e, then
 * hands the same bytes to that layout, which does its own reading. The PDF goes back as bytes or
 * into a file; the maker wraps the file route and turns exceptions into an empty path.
 */
#include "platform/report/FiscalPdf.h"

#include "platform/core/Exceptions.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/report/Danfce.h"
#include "platform/report/Danfe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace zorv::report {

namespace {

bool isNfce(const QByteArray& xml)
{
    return fiscal::NFeXml::readNFe(xml).isNFCe();
}

std::unique_ptr<PagedDocument> documentOf(const QByteArray& xml, const FiscalPdfSettings& s)
{
    if (isNfce(xml)) {
        DanfceSettings d;
        d.logoPath = s.logoPath;
        d.cancelled = s.cancelled;
        return std::make_unique<Danfce>(xml, d);
    }
    DanfeSettings d;
    d.logoPath = s.logoPath;
    d.cancelled = s.cancelled;
    return std::make_unique<Danfe>(xml, d);
}

} // namespace

QByteArray fiscalPdf(const QByteArray& xml, const FiscalPdfSettings& s)
{
    // The temporary document lives until the end of this expression, so the reference stays valid
    // while toPdf paints.
    return toPdf(*documentOf(xml, s));
}

QString writeFiscalPdf(const QString& xmlFile, const FiscalPdfSettings& s)
{
    QFile in(xmlFile);
    if (!in.open(QIODevice::ReadOnly))
        throw InOutError(QStringLiteral("Não foi possível ler o XML %1: %2").arg(xmlFile, in.errorString()));
    const QByteArray xml = in.readAll();
    const QFileInfo info(xmlFile);
    const QString folder = isNfce(xml) ? s.nfceFolder : s.nfeFolder;
    // Only the last suffix is replaced: "nota.v1.xml" becomes "nota.v1.pdf".
    const QString path =
        QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.completeBaseName() + QStringLiteral(".pdf"));
    writePdf(*documentOf(xml, s), path);
    return path;
}

std::function<QString(const QString&)> fiscalPdfMaker(FiscalPdfSettings settings,
                                                      std::function<void(const QString&, const QString&)> onFailure)
{
    // The lambda owns the settings and the callback, so it can outlive the caller's copies.
    return [settings = std::move(settings), onFailure = std::move(onFailure)](const QString& xmlFile) {
        try {
            return writeFiscalPdf(xmlFile, settings);
        } catch (const std::exception& e) {
            if (onFailure) onFailure(xmlFile, messageOf(e));
            return QString();
        }
    };
}

} // namespace zorv::report
