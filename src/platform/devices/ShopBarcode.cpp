/*
 * Validates GTINs and splits the barcodes of weighed goods, both with the check digit from
 * gtinDigito. splitWeighedBarcode walks the mask and the barcode side by side and gathers digits
 * according to the mask letter at each place.
 */
#include "platform/devices/ShopBarcode.h"

namespace zorv::devices {

int gtinDigito(QStringView aDigitos)
{
    int soma = 0;
    int peso = 3;
    for (qsizetype i = aDigitos.size() - 1; i >= 0; --i) {
        soma += (aDigitos[i].unicode() - '0') * peso;
        peso = peso == 3 ? 1 : 3;
    }
    // "1234567" sums to 21+6+15+4+9+2+3 = 60, so its digit is 0; the outer % 10 turns 10 into 0.
    return (10 - soma % 10) % 10;
}

namespace {

bool soDigitos(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return !s.isEmpty();
}

} // namespace

bool gtinValido(const QString& aCodigo)
{
    QString s = aCodigo;
    s.remove(u'.').remove(u'/').remove(u'-');
    const auto n = s.size();
    if ((n != 8 && n != 12 && n != 13 && n != 14) || !soDigitos(s)) return false;
    return gtinDigito(QStringView(s).left(n - 1)) == s.back().unicode() - '0';
}

std::optional<WeighedBarcode> splitWeighedBarcode(const QString& aCodigo, const QString& aMascara)
{
    const QString codigo = aCodigo.trimmed();
    // "DV" is the one check digit.
    const QString mascara = aMascara.trimmed().toUpper().replace(QStringLiteral("DV"), QStringLiteral("D"));
    // Lengths are compared after DV has shrunk to D, so "2CCCC0TTTTTTDV" stands for 13 digits.
    if (codigo.size() != mascara.size() || !soDigitos(codigo) || !mascara.contains(u'C')) return std::nullopt;
    QString produto, total, peso;
    bool digito = false;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar m = mascara[i];
        const QChar c = codigo[i];
        if (m.isDigit()) {
            if (m != c) return std::nullopt;
        } else if (m == u'C') {
            produto += c;
        } else if (m == u'T') {
            total += c;
        } else if (m == u'P') {
            peso += c;
        } else if (m == u'D') {
            // Only notes that a check is wanted. The check reads the last digit of the barcode, so
            // D belongs at the end of the mask.
            digito = true;
        } else {
            return std::nullopt;
        }
    }
    if (digito && gtinDigito(QStringView(codigo).left(codigo.size() - 1)) != codigo.back().unicode() - '0') return std::nullopt;
    WeighedBarcode r;
    r.codigo = produto;
    if (!total.isEmpty()) r.total = Money::fromCents(total.toLongLong());
    // "001234" grams becomes 1.234 kg.
    if (!peso.isEmpty()) r.peso = Money::fromScaledInteger(peso.toLongLong(), 3);
    return r;
}

} // namespace zorv::devices
