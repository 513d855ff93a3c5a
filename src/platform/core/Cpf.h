#pragma once
// The CPF: eleven digits, the last two modulo-11 check digits (weights 10..2, then 11..2; a
// remainder below 2 gives 0). Spaces, points and hyphens are ignored; a number of one repeated
// digit ("00000000000") passes the arithmetic but is no real number, so it is refused.
#include <QString>

namespace zorv::cpf {

bool isValid(const QString& text);

} // namespace zorv::cpf
