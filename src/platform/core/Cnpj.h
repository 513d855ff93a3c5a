#pragma once
// The CNPJ, numeric or alphanumeric: twelve characters 0-9/A-Z then two numeric check digits.
// Every modulo-11 check digit of the fiscal documents (CNPJ, access key) gives a character the
// value of its code minus 48, so the digits keep their value and 'A' is worth 17.
#include <QString>
#include <QStringView>

namespace zorv::cnpj {

// The value of a character in a check digit: its code minus 48.
int characterValue(QChar c);
// The modulo-11 check digit of `text` with weights 2..9 from the right, cycling (a remainder
// of 0 or 1 gives 0). `text` must hold only 0-9 and A-Z.
int modulo11(QStringView text);

// True for a character a CNPJ may hold in its first twelve places (0-9, A-Z).
bool isCnpjCharacter(QChar c);
// The characters of a CNPJ as typed: punctuation (spaces, points, hyphens, slashes) dropped
// and letters upper-cased; empty when the text holds anything else.
QString strip(const QString& text);
// Fourteen characters (after strip), the last two digits, both check digits right, and not
// one repeated character.
bool isValid(const QString& text);
// "12.ABC.345/01DE-35" for a text of fourteen CNPJ characters; the text as it was otherwise.
QString format(const QString& text);

} // namespace zorv::cnpj
