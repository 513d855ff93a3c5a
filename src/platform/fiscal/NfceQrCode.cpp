/*
 * Builds the text of the NFC-e QR code as a run of fields separated by '|'. dataFor gathers the
 * values from a document into NfceQrData, parameter checks them and assembles the fields for
 * version 2 or 3, and text puts the base URL in front. Version 2 closes with a hash that depends
 * on the CSC, while version 3 closes with a certificate signature, and only when offline. Unusable
 * input throws FiscalError, so no partial text is returned.
 */
#include "platform/fiscal/NfceQrCode.h"

#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeDocument.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace zorv::fiscal {

namespace {

// Cuts the day out of the text without converting the date, so no time zone shift can change it:
// "2026-12-05T23:30:00-03:00" gives "05", though it is already the 6th in UTC.
QString dayOf(const QString& dhEmi)
{
    // "2026-12-05T10:00:00-03:00" -> "05"
    if (dhEmi.size() < 10 || dhEmi[4] != QLatin1Char('-') || dhEmi[7] != QLatin1Char('-'))
        throw FiscalError(QStringLiteral("Data de emissão inválida para o QR Code da NFC-e: \"%1\".").arg(dhEmi));
    return dhEmi.mid(8, 2);
}

QString totalOf(const Decimal& vNF)
{
    if (!vNF.isValid())
        throw FiscalError(QStringLiteral("Valor total inválido para o QR Code da NFC-e: \"%1\".").arg(vNF.text()));
    return vNF.format(2, 2);
}

QString tokenId(const QString& cscId)
{
    bool ok = false;
    // Going through a number drops the leading zeros: "000001" becomes "1". Text that is not a
    // number, a negative value or one beyond 64 bits is refused below.
    const qlonglong id = cscId.trimmed().toLongLong(&ok);
    if (!ok || id < 0) throw FiscalError(QStringLiteral("Identificador do CSC (token) da NFC-e inválido: \"%1\".").arg(cscId));
    return QString::number(id);
}

} // namespace

QrCodeVersion qrCodeVersionFromSetting(int setting)
{
    return setting == 3 ? QrCodeVersion::V3 : QrCodeVersion::V2;
}

QString NfceQrCode::hashV2(const QString& text, const QString& csc)
{
    // Text and CSC are joined with no separator. toHex gives lower-case digits, hence the toUpper.
    return QString::fromLatin1(QCryptographicHash::hash((text + csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

QString NfceQrCode::parameter(const NfceQrData& data)
{
    // Only the shape: the check digit is the authority's business (and the official
    // manual's own example key has a wrong one).
    static const QRegularExpression keyShape(QStringLiteral("^[0-9]{6}[0-9A-Z]{12}[0-9]{26}$"));
    // 6 + 12 + 26 makes 44 characters, with capital letters allowed only in positions 7 to 18. The
    // empty string that NFe::accessKey gives for a malformed Id fails here too.
    if (!keyShape.match(data.accessKey).hasMatch())
        throw FiscalError(QStringLiteral("Chave de acesso inválida para o QR Code da NFC-e: \"%1\".").arg(data.accessKey));
    const QString amb = QString::number(data.tpAmb);
    if (data.version == QrCodeVersion::V3) {
        QString text = data.accessKey + QStringLiteral("|3|") + amb;
        if (!data.offline) return text;
        // Without a recipient the last two fields are empty but their separators stay, so the text
        // ends in "||" and the field positions do not move.
        text += QLatin1Char('|') + dayOf(data.dhEmi) + QLatin1Char('|') + totalOf(data.vNF) + QLatin1Char('|')
                + data.recipientType + QLatin1Char('|') + data.recipientId;
        if (!data.certificate || data.certificate->isNull())
            throw FiscalError(QStringLiteral("O QR Code versão 3 da NFC-e em contingência exige o certificado digital."));
        // The signature covers the text as it is now; a field appended after this point would not
        // be signed.
        const QByteArray signature = data.certificate->signSha1(text.toUtf8());
        return text + QLatin1Char('|') + QString::fromLatin1(signature.toBase64());
    }
    // Both values are needed online as well as offline. The CSC is trimmed here and again for the
    // hash, so blanks around it do not change the result.
    if (data.csc.trimmed().isEmpty() || data.cscId.trimmed().isEmpty())
        throw FiscalError(QStringLiteral("Informe o CSC e o identificador do CSC (token) para emitir a NFC-e."));
    QString text = data.accessKey + QStringLiteral("|2|") + amb;
    if (data.offline) {
        if (data.digestValue.isEmpty())
            throw FiscalError(QStringLiteral("O QR Code da NFC-e em contingência exige o documento assinado."));
        // The characters of the base64 text are hex-encoded, not the bytes they stand for: "ab="
        // becomes "61623d".
        text += QLatin1Char('|') + dayOf(data.dhEmi) + QLatin1Char('|') + totalOf(data.vNF) + QLatin1Char('|')
                + QString::fromLatin1(data.digestValue.toLatin1().toHex());
    }
    text += QLatin1Char('|') + tokenId(data.cscId);
    return text + QLatin1Char('|') + hashV2(text, data.csc.trimmed());
}

QString NfceQrCode::text(const QString& baseUrl, const NfceQrData& data)
{
    return baseUrl + QStringLiteral("?p=") + parameter(data);
}

// Copies values without checking them; parameter does that later. The certificate is kept as a
// plain pointer, so it must outlive the returned data.
NfceQrData NfceQrCode::dataFor(const NFe& document, QrCodeVersion version, const QString& digestValue, const QString& cscId,
                               const QString& csc, const Certificate* certificate)
{
    const Ide& ide = document.infNFe.ide;
    NfceQrData data;
    data.accessKey = document.accessKey();
    data.version = version;
    data.tpAmb = ide.tpAmb.toInt();
    data.offline = ide.tpEmis == QLatin1String("9");
    data.dhEmi = ide.dhEmi;
    data.vNF = document.infNFe.total.ICMSTot.vNF;
    data.digestValue = digestValue;
    data.cscId = cscId;
    data.csc = csc;
    data.certificate = certificate;
    // The first identifier that is filled in wins, in the order CNPJ, CPF, foreign id. If there is
    // none, type and id both stay empty.
    if (const auto& dest = document.infNFe.dest) {
        if (!dest->CNPJ.isEmpty()) {
            data.recipientType = QStringLiteral("1");
            data.recipientId = dest->CNPJ;
        } else if (!dest->CPF.isEmpty()) {
            data.recipientType = QStringLiteral("2");
            data.recipientId = dest->CPF;
        } else if (!dest->idEstrangeiro.isEmpty()) {
            data.recipientType = QStringLiteral("3");
            data.recipientId = dest->idEstrangeiro;
        }
    }
    return data;
}

} // namespace zorv::fiscal
