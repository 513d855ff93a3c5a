/*
 * Builds, checks and takes apart the access key of a fiscal document. compose checks the parts,
 * joins them into 43 characters and appends the check digit; split cuts a key back into parts at
 * fixed offsets, so the two must agree on order and widths. apply goes from document to key: it
 * settles cNF, collects the fields with partsOf, composes, and writes the results back. mismatches
 * compares the key a document already carries with the document's own fields. The methods are
 * static and keep no state between calls.
 */
#include "platform/fiscal/AccessKey.h"

#include "platform/core/Cnpj.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/NFeDocument.h"

#include <QRandomGenerator>

namespace zorv::fiscal {

namespace {

// Takes ASCII digits only, and refuses empty text so that a missing part fails its check.
bool allDigits(QStringView text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The characters a key may hold at each place: digits everywhere but the issuer's twelve
// first places (6..17), which an alphanumeric CNPJ fills with 0-9/A-Z.
bool keyCharacters(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Counted from 0. Places 18 and 19 are the check digits of the CNPJ itself and stay
        // numeric.
        const bool issuerPlace = i >= 6 && i < 18;
        // isDigit also accepts the digits of other scripts, hence the limit to ASCII.
        if (!(issuerPlace ? cnpj::isCnpjCharacter(text[i]) : text[i].isDigit() && text[i].unicode() < 128)) return false;
    }
    return !text.isEmpty();
}

// The issuer of a key: a CNPJ as its 14 characters, a CPF as its 11 digits.
QString issuerCharacters(const QString& text)
{
    return cnpj::strip(text);
}

// Pads but does not cut: a value wider than `width` would push all later fields along, so compose
// checks the ranges first.
QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Does not return, so the code after a failed check never runs and needs no else.
[[noreturn]] void badPart(const QString& what)
{
    throw ArgumentError(QStringLiteral("Chave de acesso: %1").arg(what));
}

// Spaces around the number are accepted. Empty text is not a number, so a missing field throws
// here.
int toInt(const QString& text, const char* field)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) badPart(QStringLiteral("o campo %1 (\"%2\") não é numérico").arg(QLatin1String(field), text));
    return v;
}

} // namespace

int AccessKey::checkDigit(QStringView first43)
{
    if (first43.size() != 43 || !keyCharacters(first43))
        throw ArgumentError(QStringLiteral("A chave de acesso sem o dígito deve ter 43 caracteres"));
    return cnpj::modulo11(first43);
}

bool AccessKey::isValid(QStringView key)
{
    // Must come before checkDigit, which throws on malformed text; here such text just gives
    // false.
    if (key.size() != 44 || !keyCharacters(key)) return false;
    return checkDigit(key.left(43)) == cnpj::characterValue(key[43]);
}

QString AccessKey::compose(const AccessKeyParts& p)
{
    if (p.cUF < 10 || p.cUF > 99) badPart(QStringLiteral("código da UF inválido (%1)").arg(p.cUF));
    // The key keeps two digits of the year and split adds 2000, so no other century would survive
    // the round trip.
    if (p.month < 1 || p.month > 12 || p.year < 2000 || p.year > 2099)
        badPart(QStringLiteral("ano e mês de emissão inválidos (%1/%2)").arg(p.month).arg(p.year));
    const QString issuer = issuerCharacters(p.issuer);
    // For a CNPJ only the length and the last two places are tested here. Its first twelve places
    // are tested by checkDigit, which looks at the whole joined text.
    if ((issuer.size() != 14 || !allDigits(QStringView(issuer).right(2))) && (issuer.size() != 11 || !allDigits(issuer)))
        badPart(QStringLiteral("CNPJ/CPF do emitente inválido (\"%1\")").arg(p.issuer));
    if (p.model < 0 || p.model > 99) badPart(QStringLiteral("modelo inválido (%1)").arg(p.model));
    if (p.series < 0 || p.series > 999) badPart(QStringLiteral("série inválida (%1)").arg(p.series));
    if (p.number < 1 || p.number > 999999999) badPart(QStringLiteral("número inválido (%1)").arg(p.number));
    if (p.emissionType < 1 || p.emissionType > 9) badPart(QStringLiteral("tipo de emissão inválido (%1)").arg(p.emissionType));
    if (p.code.size() != 8 || !allDigits(p.code)) badPart(QStringLiteral("código numérico inválido (\"%1\")").arg(p.code));
    // The widths 2+2+2+14+2+3+9+1+8 add up to 43. For May 2024, series 1 and number 123, the
    // pieces are "24", "05", "001" and "000000123".
    const QString first43 = padded(p.cUF, 2) + padded(p.year % 100, 2) + padded(p.month, 2)
                            + issuer.rightJustified(14, QLatin1Char('0')) + padded(p.model, 2) + padded(p.series, 3)
                            + padded(p.number, 9) + QString::number(p.emissionType) + p.code;
    return first43 + QString::number(checkDigit(first43));
}

namespace {

// Cuts by position and checks nothing, so callers must first make sure of 44 key characters. It is
// apart from parse so that mismatches can still compare the parts of a key whose check digit is
// wrong. A CPF issuer comes back with its three leading zeros.
AccessKeyParts split(QStringView key)
{
    AccessKeyParts p;
    p.cUF = key.mid(0, 2).toInt();
    p.year = 2000 + key.mid(2, 2).toInt();
    p.month = key.mid(4, 2).toInt();
    p.issuer = key.mid(6, 14).toString();
    p.model = key.mid(20, 2).toInt();
    p.series = key.mid(22, 3).toInt();
    p.number = key.mid(25, 9).toInt();
    p.emissionType = key.mid(34, 1).toInt();
    p.code = key.mid(35, 8).toString();
    return p;
}

} // namespace

AccessKeyParts AccessKey::parse(QStringView key)
{
    if (key.size() != 44 || !keyCharacters(key))
        throw ArgumentError(QStringLiteral("A chave de acesso deve ter 44 caracteres: %1").arg(key.toString()));
    if (!isValid(key))
        throw ArgumentError(QStringLiteral("Chave de acesso com dígito verificador inválido: %1").arg(key.toString()));
    return split(key);
}

bool AccessKey::isForbiddenCode(QStringView code, int number)
{
    if (code.size() != 8 || !allDigits(code)) return true;
    // A document number may have nine digits and cNF has eight, so the last eight are compared:
    // 123456789 forbids "23456789".
    if (code == padded(number % 100000000, 8)) return true;
    bool repeated = true;
    bool ascending = true;
    bool descending = true;
    for (qsizetype i = 1; i < code.size(); ++i) {
        const int prev = code[i - 1].unicode() - '0';
        const int cur = code[i].unicode() - '0';
        repeated = repeated && cur == prev;
        // Runs wrap around, so "78901234" is ascending. Adding 9 modulo 10 on the next line steps
        // down by one without going negative.
        ascending = ascending && cur == (prev + 1) % 10;
        descending = descending && cur == (prev + 9) % 10;
    }
    return repeated || ascending || descending;
}

QString AccessKey::randomCode(int number)
{
    // At most 31 of the 100 million codes are refused (ten repeated, ten ascending, ten descending
    // and the number), so a second draw is rare.
    for (;;) {
        const QString code = padded(QRandomGenerator::system()->bounded(100000000), 8);
        if (!isForbiddenCode(code, number)) return code;
    }
}

AccessKeyParts AccessKey::partsOf(const NFe& document)
{
    const Ide& ide = document.infNFe.ide;
    AccessKeyParts p;
    p.cUF = toInt(ide.cUF, "cUF");
    const QString dh = ide.dhEmi.trimmed();
    // Only the leading "YYYY-MM" matters: "2024-05-10" gives year 2024 and month 5. The length
    // test comes first because dh[4] needs that character to exist.
    if (dh.size() < 7 || dh[4] != QLatin1Char('-')) badPart(QStringLiteral("data de emissão inválida (\"%1\")").arg(ide.dhEmi));
    p.year = toInt(dh.left(4), "dhEmi");
    p.month = toInt(dh.mid(5, 2), "dhEmi");
    const Emit& issuer = document.infNFe.emitente;
    // The CNPJ wins when both are filled.
    p.issuer = !issuer.CNPJ.isEmpty() ? issuer.CNPJ : issuer.CPF;
    p.model = toInt(ide.mod, "mod");
    p.series = toInt(ide.serie, "serie");
    p.number = toInt(ide.nNF, "nNF");
    p.emissionType = toInt(ide.tpEmis, "tpEmis");
    p.code = ide.cNF;
    return p;
}

QStringList AccessKey::mismatches(const NFe& document)
{
    const QString key = document.accessKey();
    if (key.isEmpty()) return {QStringLiteral("Id \"%1\" não é \"NFe\" seguido de 44 algarismos").arg(document.infNFe.Id)};
    QStringList problems;
    if (!keyCharacters(key))
        return {QStringLiteral("Id \"%1\" não é \"NFe\" seguido de uma chave de 44 caracteres").arg(document.infNFe.Id)};
    // A wrong check digit is noted without stopping, so that the list also names the parts that
    // differ.
    if (!isValid(key)) problems << QStringLiteral("dígito verificador incorreto");
    const AccessKeyParts k = split(key);
    const Ide& ide = document.infNFe.ide;
    const Emit& issuer = document.infNFe.emitente;
    const auto differ = [&](bool wrong, const QString& what) {
        if (wrong) problems << what;
    };
    const QString dh = ide.dhEmi.trimmed();
    // Unlike partsOf, these conversions do not throw: a field that is no number is compared as 0.
    differ(ide.cUF.trimmed().toInt() != k.cUF, QStringLiteral("UF (cUF %1, chave %2)").arg(ide.cUF).arg(k.cUF));
    differ(dh.mid(2, 2).toInt() != k.year % 100 || dh.mid(5, 2).toInt() != k.month,
           QStringLiteral("ano e mês (dhEmi %1)").arg(ide.dhEmi));
    // Padded to 14 places so that a CPF lines up with the zeros the key holds in front of it.
    const QString docIssuer =
        issuerCharacters(!issuer.CNPJ.isEmpty() ? issuer.CNPJ : issuer.CPF).rightJustified(14, QLatin1Char('0'));
    differ(docIssuer != k.issuer, QStringLiteral("emitente (%1, chave %2)").arg(docIssuer, k.issuer));
    differ(ide.mod.trimmed().toInt() != k.model, QStringLiteral("modelo (%1, chave %2)").arg(ide.mod).arg(k.model));
    differ(ide.serie.trimmed().toInt() != k.series, QStringLiteral("série (%1, chave %2)").arg(ide.serie).arg(k.series));
    differ(ide.nNF.trimmed().toInt() != k.number, QStringLiteral("número (%1, chave %2)").arg(ide.nNF).arg(k.number));
    differ(ide.tpEmis.trimmed().toInt() != k.emissionType,
           QStringLiteral("tipo de emissão (%1, chave %2)").arg(ide.tpEmis).arg(k.emissionType));
    differ(ide.cNF.trimmed().rightJustified(8, QLatin1Char('0')) != k.code,
           QStringLiteral("código numérico (%1, chave %2)").arg(ide.cNF, k.code));
    differ(ide.cDV.trimmed() != key.right(1), QStringLiteral("cDV (%1, chave %2)").arg(ide.cDV, key.right(1)));
    return problems;
}

QString AccessKey::apply(NFe& document, bool newCode)
{
    Ide& ide = document.infNFe.ide;
    // An existing cNF is kept unless newCode is set, so calling apply again on an unchanged
    // document gives the same key. The code must be settled before composing, since it is part of
    // the key.
    if (newCode || ide.cNF.isEmpty()) ide.cNF = randomCode(toInt(ide.nNF, "nNF"));
    const QString key = compose(partsOf(document));
    // Written only once the key is complete. If a part is refused above, cDV and Id keep their old
    // values, though a newly drawn cNF is already stored.
    ide.cDV = key.right(1);
    document.infNFe.Id = QStringLiteral("NFe") + key;
    return key;
}

} // namespace zorv::fiscal
