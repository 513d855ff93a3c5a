/*
 * Builds a static PIX code as a chain of id, length and value fields. pixStaticPayload cleans the
 * texts, refuses unusable input, joins the fields in ascending id order and closes them with the
 * CRC from pixCrc16. The cleaned texts hold only printable ASCII, so a length in characters is
 * also a length in bytes.
 */
#include "platform/fiscal/PixBrCode.h"

#include "platform/core/Exceptions.h"

namespace zorv::fiscal {

namespace {

// field("59", "ANA") gives "5903ANA". The value must not exceed 99 characters, or the length would
// take three digits.
QString field(const char* id, const QString& value)
{
    return QLatin1String(id) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

QString alphanumeric(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) out += c;
    return out;
}

} // namespace

quint16 pixCrc16(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (const char ch : data) {
        // The cast to quint8 keeps bytes above 0x7F from being sign-extended where char is signed.
        crc ^= quint16(quint8(ch)) << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString pixPlainText(const QString& text)
{
    QString out;
    // Form D splits an accented letter into its base and a combining mark, which is then skipped:
    // "São" becomes "Sao".
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) out += c;
    }
    return out;
}

QString pixStaticPayload(const PixStatic& pix)
{
    const QString key = pixPlainText(pix.key).trimmed();
    // The second trim removes a blank that the cut may leave at the end.
    const QString name = pixPlainText(pix.name).trimmed().left(25).trimmed();
    const QString city = pixPlainText(pix.city).trimmed().left(15).trimmed();
    if (key.isEmpty()) throw ArgumentError(QStringLiteral("Chave PIX não informada."));
    if (name.isEmpty()) throw ArgumentError(QStringLiteral("Nome do recebedor PIX não informado."));
    if (city.isEmpty()) throw ArgumentError(QStringLiteral("Cidade do recebedor PIX não informada."));
    if (pix.amount < Money()) throw ArgumentError(QStringLiteral("Valor do PIX não pode ser negativo."));

    QString account = field("00", QStringLiteral("br.gov.bcb.pix")) + field("01", key);
    // The fixed part takes 18 characters and the key 4 more than its length, so a key of up to 77
    // fits.
    if (account.size() > 99) throw ArgumentError(QStringLiteral("Chave PIX longa demais: %1").arg(key));
    // The 4 is the description's own id and length. A 77-character key leaves -4, and left() with
    // a negative count returns the whole text, so room is tested again before use.
    const int room = 99 - account.size() - 4;
    const QString description = pixPlainText(pix.description).trimmed().left(room).trimmed();
    if (room > 0 && !description.isEmpty()) account += field("02", description);

    QString txid = alphanumeric(pix.txid).left(25);
    if (txid.isEmpty()) txid = QStringLiteral("***");
    QString cep;
    for (const QChar c : pix.cep)
        if (c.isDigit()) cep += c;

    QString payload = field("00", QStringLiteral("01")) + field("26", account) + field("52", QStringLiteral("0000"))
                      + field("53", QStringLiteral("986"));
    if (pix.amount > Money()) payload += field("54", pix.amount.rounded(2).toPlainString(2));
    payload += field("58", QStringLiteral("BR")) + field("59", name) + field("60", city);
    if (cep.size() == 8) payload += field("61", cep);
    payload += field("62", field("05", txid));
    // The CRC also covers its own id and length, so they are appended before it is computed.
    payload += QStringLiteral("6304");
    return payload + QStringLiteral("%1").arg(pixCrc16(payload.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace zorv::fiscal
