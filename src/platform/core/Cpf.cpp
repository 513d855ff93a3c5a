/*
 * Validates a CPF by gathering its digits and recomputing both check digits, the second over ten
 * digits that include the first.
 */
#include "platform/core/Cpf.h"

namespace zorv::cpf {

namespace {

int checkDigit(const QString& digits, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += digits.at(i).digitValue() * (count + 1 - i);
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

} // namespace

bool isValid(const QString& text)
{
    QString d;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            d += c;
        else if (c != u' ' && c != u'.' && c != u'-')
            return false;
    }
    // An empty text already fails the size test, so at(0) is not reached.
    if (d.size() != 11 || d.count(d.at(0)) == d.size()) return false;
    return checkDigit(d, 9) == d.at(9).digitValue() && checkDigit(d, 10) == d.at(10).digitValue();
}

} // namespace zorv::cpf
